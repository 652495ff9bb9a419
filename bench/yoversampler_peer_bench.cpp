// The oversampler's linear-phase FIR, up and down at 2x, 4x and 8x around a stereo 48 kHz
// stream in host blocks of 256, beside libsoxr at its high quality (single-threaded), which
// rejects images and aliases at least as well. The stand-in for the processor copies the
// upsampled block to the block that goes down, on both sides.
#ifdef OMBRIVOX_BENCH_SOXR
#include <soxr.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_util.h"
#include "dsp/yoversampler.h"
#include "peer_compare.h"

namespace {

// Sends the same noise up and back down through two converters and hands both loops to
// CompareWithPeer as lambdas. Filter state on both sides lives outside the lambdas, so each pass
// carries on from the history the last one left. The output samples are not compared; the shared
// buffer only keeps the work from being optimised away.
constexpr int32_t kRate = 48000;
constexpr int32_t kBlock = 256;
constexpr int32_t kChannels = 2;

// Owns one mono resampler for each direction. The destructor deletes both handles, so a copied
// pair would delete them twice.
struct SoxrPair {
  soxr_t up = nullptr;
  soxr_t down = nullptr;
  SoxrPair(int32_t factor) {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    // The product is formed in double; at factor 8 the pair converts between 48000 and 384000 Hz.
    up = soxr_create(kRate, double{kRate} * factor, 1, &error, &io, &quality, &runtime);
    down = soxr_create(double{kRate} * factor, kRate, 1, &error, &io, &quality, &runtime);
  }
  ~SoxrPair() {
    soxr_delete(up);
    soxr_delete(down);
  }
};

void BM_OversamplerVsSoxr(benchmark::State& state) {
  benchutil::FlushDenormals();
  const int32_t factor = static_cast<int32_t>(state.range(0));
  const int32_t high = kBlock * factor;

  YOversampler oversampler;
  oversampler.Set(kRate, factor, true);
  YOversamplerState channels[kChannels];
  for (YOversamplerState& channel : channels) {
    oversampler.ResetState(channel);
    channel.Reserve(high);
  }
  SoxrPair peers[kChannels] = {SoxrPair(factor), SoxrPair(factor)};

  std::vector<float> input[kChannels] = {benchutil::Noise<float>(kRate, 1, 0.5),
                                         benchutil::Noise<float>(kRate, 2, 0.5)};
  std::vector<float> output(kRate);
  // Room for 64 samples beyond the nominal block, because the count soxr returns varies from call
  // to call.
  std::vector<float> up(high + 64);
  std::vector<float> processed(high + 64);

  const auto ours = [&] {
    for (int32_t c = 0; c < kChannels; ++c) {
      YOversamplerState& channel = channels[c];
      // 48000 / 256 is 187.5, so 187 blocks run and the last 128 samples are not used.
      for (int32_t at = 0; at + kBlock <= kRate; at += kBlock) {
        oversampler.Upsample(channel, input[c].data() + at, kBlock);
        std::memcpy(channel.output.data, channel.upsampled.data, size_t(high) * 4);
        oversampler.Downsample(channel, output.data() + at, kBlock, false);
      }
    }
    benchmark::DoNotOptimize(output.data());
  };
  const auto peer = [&] {
    for (int32_t c = 0; c < kChannels; ++c) {
      for (int32_t at = 0; at + kBlock <= kRate; at += kBlock) {
        size_t made = 0;
        size_t used = 0;
        soxr_process(peers[c].up, input[c].data() + at, kBlock, &used, up.data(), up.size(),
                     &made);
        // Passes on just what soxr delivered: made can be below high, even zero, while its filter
        // fills.
        std::memcpy(processed.data(), up.data(), made * 4);
        size_t back = 0;
        soxr_process(peers[c].down, processed.data(), made, &used, output.data() + at, kBlock,
                     &back);
      }
    }
    benchmark::DoNotOptimize(output.data());
  };
  benchutil::CompareWithPeer(state, 1.0, ours, peer);
}
BENCHMARK(BM_OversamplerVsSoxr)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
#endif
