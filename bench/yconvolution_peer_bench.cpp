// The zero-latency convolution of one 48 kHz channel with impulses of 2 s and 10 s, host blocks
// of 64, 256 and 1024, larger stages on the worker pool, beside zita-convolver 4 with its
// smallest partition at the host block (a latency of one block) and process(true), which
// waits for its own threads every block. Both sides count the CPU time of every thread.
#ifdef OMBRIVOX_BENCH_ZITA
#include <zita-convolver.h>

#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_util.h"
#include "dsp/yconvolution.h"
#include "peer_compare.h"

namespace {

constexpr int32_t kRate = 48000;

void BM_ConvolutionVsZita(benchmark::State& state) {
  benchutil::FlushDenormals();
  const int32_t length = static_cast<int32_t>(state.range(0)) * kRate;
  const int32_t block = static_cast<int32_t>(state.range(1));
  std::vector<float> impulse = benchutil::Noise<float>(size_t(length), 3, 0.01);

  YConvolution::Filter filter(6);
  YConvolution::Initialize(filter, impulse.data(), length, true);
  YConvolution::State channel;
  YConvolution::InitializeState(filter, channel);

  Convproc zita;
  const uint32_t largest = std::min<uint32_t>(Convproc::MAXPART, 8192);
  if (zita.configure(1, 1, uint32_t(length), uint32_t(block), uint32_t(block), largest, 0.0f) !=
          0 ||
      zita.impdata_create(0, 0, 1, impulse.data(), 0, length) != 0 ||
      zita.start_process(0, SCHED_OTHER) != 0) {
    state.SkipWithError("zita-convolver did not start");
    return;
  }

  const std::vector<float> input = benchutil::Noise<float>(size_t(kRate), 5);
  std::vector<float> output(static_cast<size_t>(kRate));
  const int32_t blocks = kRate / block;
  const auto ours = [&] {
    for (int32_t b = 0; b < blocks; ++b) {
      const int32_t at = b * block;
      YConvolution::ProcessChannel(filter, channel, input.data() + at, output.data() + at, block);
    }
    // Runs still on the pool belong to this side's time.
    for (YConvolution::FFTStage* stage : channel.stages) stage->WaitForRun();
    benchmark::DoNotOptimize(output.data());
  };
  const auto peer = [&] {
    for (int32_t b = 0; b < blocks; ++b) {
      const int32_t at = b * block;
      std::memcpy(zita.inpdata(0), input.data() + at, size_t(block) * 4);
      zita.process(true);
      std::memcpy(output.data() + at, zita.outdata(0), size_t(block) * 4);
    }
    benchmark::DoNotOptimize(output.data());
  };
  benchutil::CompareWithPeer(state, double(blocks * block) / kRate, ours, peer);
  zita.stop_process();
  while (!zita.check_stop()) sched_yield();
  zita.cleanup();
}
BENCHMARK(BM_ConvolutionVsZita)
    ->ArgsProduct({{2, 10}, {64, 256, 1024}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
#endif
