// The shared block operations' scale loop (out = x g, in cache) beside memcpy of the same
// block: the loop reads and writes as much memory as the copy does.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_util.h"
#include "dsp/yvectorprimitives.h"
#include "peer_compare.h"

namespace {

// The scale beside memcpy on blocks in cache. At 4096 samples the two blocks (and the lines
// their misalignment adds) overfill the first-level cache, so lines are written after they
// left it: memcpy's string copy writes whole lines without reading them first, and the scale
// keeps up by prefetching its output lines for writing (ywide_loops.h).
void BM_ScaleVsMemcpy(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const std::vector<float> x = benchutil::Noise<float>(size_t(n), 9);
  std::vector<float> out(static_cast<size_t>(n));
  // Enough repeats that a side's time is well above the clock's resolution.
  const int32_t repeats = std::max(int32_t{1}, (1 << 22) / n);
  const auto ours = [&] {
    for (int32_t r = 0; r < repeats; ++r) {
      ScaleFloats(out.data(), x.data(), n, 0.5f);
      benchmark::ClobberMemory();
    }
  };
  const auto peer = [&] {
    for (int32_t r = 0; r < repeats; ++r) {
      std::memcpy(out.data(), x.data(), size_t(n) * sizeof(float));
      benchmark::ClobberMemory();
    }
  };
  // Seconds of audio: the samples scaled, at 48 kHz.
  benchutil::CompareWithPeer(state, double(repeats) * n / 48000.0, ours, peer);
}
BENCHMARK(BM_ScaleVsMemcpy)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
