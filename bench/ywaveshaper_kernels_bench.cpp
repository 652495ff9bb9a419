// Waveshaper kernels beside a plain scalar loop of the same transfer: one kernel per kind of
// curve (four-lane arithmetic, lane-by-lane library call, refined reciprocal), the folding
// knee and the anti-aliased step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench_util.h"
#include "dsp/ywaveshaper.h"

namespace {

using benchutil::TimeBlock;

// Each case configures a YWaveshaper through Record and times it twice over the same Signal:
// RunKernel calls the record's blockKernel, while RunScalar runs a hand-written loop that reads
// its settings from an identical record. The loops work on the magnitude of the input and leave
// sign, asymmetry and dry/wet mix to Output; the anti-aliased one does all of this itself and
// carries state between blocks.
constexpr int kBlock = 1024;

std::vector<float> Signal() { return benchutil::Noise<float>(kBlock, 7, 1.4f); }

YWaveshaper Record(int32_t shape, double amount, bool antiAliased) {
  YWaveshaper w;
  w.SetShape(shape, amount, true, antiAliased);
  w.mix = 0.8f;
  w.asymmetry = 0.3f;
  return w;
}

void RunKernel(benchmark::State& state, int32_t shape, double amount, bool antiAliased) {
  const YWaveshaper w = Record(shape, amount, antiAliased);
  const std::vector<float> in = Signal();
  std::vector<float> out(kBlock);
  // Created outside the timed lambda, so whatever the kernel stores here carries over from block
  // to block.
  YWaveshaperState channel;
  TimeBlock(state, kBlock, [&] {
    w.blockKernel(&w, &channel, in.data(), out.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
  });
}

// ---- the scalar loops ----

float Cubic(float u) {
  const float u2 = u * u;
  return u - (0.15f * u2 * u + 0.15f * u2);
}
float Sine(float u) { return std::sin(u); }
float RationalTanh(float u) {
  const float u2 = u * u;
  return u * (u2 + 27.0f) / (9.0f * u2 + 27.0f);
}
float Arctan(float u) { return std::atan(u); }

// Reflects values above 1 back into [0, 1] as a triangle of period 2: 1.25 has n = 1 and gives
// 0.75, while 2.25 has n = 2 and gives 0.25. z must not be negative.
float Fold(float z) {
  if (z <= 1.0f) return z;
  const int32_t n = static_cast<int32_t>(z);  // the benchmark's inputs stay in range
  const float r = z - static_cast<float>(n);
  return (n & 1) != 0 ? 1.0f - r : r;
}

inline float Output(const YWaveshaper& w, float x, float y) {
  const float s = std::copysign(y, x);
  // m is squared, so the asymmetry term has the same sign for both halves of the wave and makes
  // them differ. With mix 0.8 and asymmetry 0.3, y = 0.7 gives 0.6696 for x = 0.5 and -0.6504 for
  // x = -0.5.
  const float m = std::min(std::fabs(s - x), std::fabs(s));
  return x * (1.0f - w.mix) + (s + w.asymmetry * (m * m)) * w.mix;
}

template <float (*f)(float)>
void ScalarPlain(const YWaveshaper& w, const float* in, float* out, int n) {
  for (int i = 0; i < n; ++i) {
    const float x = in[i];
    const float v = std::fabs(x);
    const float y = v >= 1.0f ? w.ceiling : f(v * w.drive) * w.inverseDrive * w.gain;
    out[i] = Output(w, x, y);
  }
}

template <float (*f)(float)>
void ScalarKnee(const YWaveshaper& w, const float* in, float* out, int n) {
  for (int i = 0; i < n; ++i) {
    const float x = in[i];
    const float v = std::fabs(x);
    float y;
    if (v < w.amount) {
      y = v * w.gain;
    } else if (v >= 1.0f) {
      y = w.ceiling;
    } else {
      // Only the part above the knee is shaped, then amount is added back. As RationalTanh(0) is
      // 0, this meets the straight segment at v = amount without a jump.
      y = (f((v - w.amount) * w.drive) * w.inverseDrive + w.amount) * w.gain;
    }
    out[i] = Output(w, x, y);
  }
}

template <float (*f)(float)>
void ScalarFolded(const YWaveshaper& w, const float* in, float* out, int n) {
  for (int i = 0; i < n; ++i) {
    const float x = in[i];
    // Needs no ceiling branch, because Fold already brings the magnitude into [0, 1].
    out[i] = Output(w, x, f(Fold(std::fabs(x)) * w.drive) * w.inverseDrive * w.gain);
  }
}

void ScalarAntiAliasedTanh(const YWaveshaper& w, YWaveshaperState& st, const float* in, float* out,
                           int n) {
  double lastInput = st.lastInput, lastF = st.lastAntiderivative, q = st.lastOutput;
  for (int i = 0; i < n; ++i) {
    const float x = in[i];
    const double b = static_cast<double>(x) * 3.141592653589793;
    const bool beyond = std::fabs(x) > 1.0f;
    // F is the antiderivative of tanh, log(cosh), continued beyond |x| = 1 as a straight line of
    // slope tanh(pi). The constant offset makes both pieces meet at about 2.4503.
    const double F = beyond ? 0.99627207622075 * std::fabs(b) - 0.6795698613736127
                            : std::log(std::cosh(std::fabs(b)));
    const double step = b - lastInput;
    // The output is the mean of the curve between the previous and current input: from 0 to x =
    // 0.5 it is 0.920 / 1.571 = 0.586. When the step is almost zero the quotient breaks down, so
    // the curve is evaluated directly.
    q = std::fabs(step) > 1e-10 ? (F - lastF) / step
                                : (beyond ? std::copysign(0.99627207622075, b) : std::tanh(b));
    lastInput = b;
    lastF = F;
    const float s = static_cast<float>(q) * w.gain;
    const float d = s - x;
    const float m = std::min(std::fabs(d), std::fabs(s));
    // The same blend as Output, rearranged around the difference d.
    out[i] = x + w.mix * (d + w.asymmetry * (m * m));
  }
  st.lastInput = lastInput;
  st.lastAntiderivative = lastF;
  st.lastOutput = q;
}

template <typename Loop>
void RunScalar(benchmark::State& state, const YWaveshaper& w, Loop loop) {
  const std::vector<float> in = Signal();
  std::vector<float> out(kBlock);
  TimeBlock(state, kBlock, [&] {
    loop(w, in.data(), out.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
  });
}

// ---- cases ----

void BM_WaveshaperCubicKernel(benchmark::State& s) { RunKernel(s, YWaveshaper::Cubic, 0.0, false); }
void BM_WaveshaperCubicScalar(benchmark::State& s) {
  RunScalar(s, Record(YWaveshaper::Cubic, 0.0, false), ScalarPlain<Cubic>);
}
void BM_WaveshaperSineKernel(benchmark::State& s) { RunKernel(s, YWaveshaper::Sine, 0.0, false); }
void BM_WaveshaperSineScalar(benchmark::State& s) {
  RunScalar(s, Record(YWaveshaper::Sine, 0.0, false), ScalarPlain<Sine>);
}
void BM_WaveshaperRationalTanhKneeKernel(benchmark::State& s) {
  RunKernel(s, YWaveshaper::RationalTanh, 0.2, false);
}
void BM_WaveshaperRationalTanhKneeScalar(benchmark::State& s) {
  RunScalar(s, Record(YWaveshaper::RationalTanh, 0.2, false), ScalarKnee<RationalTanh>);
}
void BM_WaveshaperFoldedArctanKernel(benchmark::State& s) {
  RunKernel(s, YWaveshaper::FoldedArctan, 0.0, false);
}
void BM_WaveshaperFoldedArctanScalar(benchmark::State& s) {
  RunScalar(s, Record(YWaveshaper::FoldedArctan, 0.0, false), ScalarFolded<Arctan>);
}
void BM_WaveshaperTanhAntiAliasedKernel(benchmark::State& s) {
  RunKernel(s, YWaveshaper::Tanh, 0.0, true);
}
void BM_WaveshaperTanhAntiAliasedScalar(benchmark::State& s) {
  // Captured by reference so the filter state survives from block to block, as in RunKernel.
  YWaveshaperState channel;
  RunScalar(s, Record(YWaveshaper::Tanh, 0.0, true),
            [&channel](const YWaveshaper& w, const float* in, float* out, int n) {
              ScalarAntiAliasedTanh(w, channel, in, out, n);
            });
}

BENCHMARK(BM_WaveshaperCubicKernel);
BENCHMARK(BM_WaveshaperCubicScalar);
BENCHMARK(BM_WaveshaperSineKernel);
BENCHMARK(BM_WaveshaperSineScalar);
BENCHMARK(BM_WaveshaperRationalTanhKneeKernel);
BENCHMARK(BM_WaveshaperRationalTanhKneeScalar);
BENCHMARK(BM_WaveshaperFoldedArctanKernel);
BENCHMARK(BM_WaveshaperFoldedArctanScalar);
BENCHMARK(BM_WaveshaperTanhAntiAliasedKernel);
BENCHMARK(BM_WaveshaperTanhAntiAliasedScalar);

}  // namespace
