// The FFT layer's real forward plus inverse transform (inverse divided by N) beside FFTW3
// called directly with the same plan flags (FFTW_ESTIMATE), out of place on aligned arrays,
// its round trip divided by N as well. Each side transforms one second of 48 kHz audio in
// frames of N.
#include <fftw3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_util.h"
#include "dsp/yfft.h"
#include "peer_compare.h"

namespace {

constexpr int32_t kRate = 48000;

void BM_FFTVsFftw(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const int32_t frames = std::max(kRate / n, 1);
  const std::vector<float> signal = benchutil::Noise<float>(size_t(n), 7);

  YFFT fft;
  fft.divideInverse = true;
  fft.SetSize(n);
  fft.AllocateWorkBuffer();
  auto* data = static_cast<float*>(fftwf_malloc(sizeof(float) * size_t(n)));
  auto* real = static_cast<float*>(fftwf_malloc(sizeof(float) * size_t(n)));
  auto* spectrum = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * size_t(n / 2 + 1)));
  const fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, real, spectrum, FFTW_ESTIMATE);
  const fftwf_plan inverse = fftwf_plan_dft_c2r_1d(n, spectrum, real, FFTW_ESTIMATE);
  std::memcpy(data, signal.data(), sizeof(float) * size_t(n));
  std::memcpy(real, signal.data(), sizeof(float) * size_t(n));
  const float scale = 1.0f / static_cast<float>(n);

  const auto ours = [&] {
    for (int32_t f = 0; f < frames; ++f) {
      fft.Forward(data);
      fft.Inverse(data);
    }
    benchmark::DoNotOptimize(data);
  };
  const auto peer = [&] {
    for (int32_t f = 0; f < frames; ++f) {
      fftwf_execute_dft_r2c(forward, real, spectrum);
      fftwf_execute_dft_c2r(inverse, spectrum, real);
      for (int32_t i = 0; i < n; ++i) real[i] *= scale;
    }
    benchmark::DoNotOptimize(real);
  };
  benchutil::CompareWithPeer(state, double(frames) * n / kRate, ours, peer);
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(inverse);
  fftwf_free(data);
  fftwf_free(real);
  fftwf_free(spectrum);
}
BENCHMARK(BM_FFTVsFftw)->RangeMultiplier(4)->Range(256, 65536)->Unit(benchmark::kMillisecond);

}  // namespace
