#include "dsp/yoversampler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "noise.h"
#include "reference_script.h"

namespace {

// The processor of the tests: the oversampled signal, untouched.
void PassThrough(YOversamplerState& state) {
  std::copy(state.upsampled.begin(), state.upsampled.end(), state.output.begin());
}

// The base-rate response to a unit impulse at sample 0, total samples long, fed in blocks.
std::vector<float> ImpulseResponse(YOversampler& o, int32_t total, int32_t block) {
  YOversamplerState state;
  o.ResetState(state);
  std::vector<float> in(total, 0.0f), out(total, 0.0f);
  in[0] = 1.0f;
  for (int32_t start = 0; start < total; start += block) {
    const int32_t n = std::min(block, total - start);
    o.Upsample(state, in.data() + start, n);
    PassThrough(state);
    o.Downsample(state, out.data() + start, n, false);
  }
  return out;
}

// The oversampled response of the way up alone to a unit impulse, total oversampled samples.
std::vector<float> UpResponse(YOversampler& o, int32_t total) {
  YOversamplerState state;
  o.ResetState(state);
  const int32_t n = total / o.factor;
  std::vector<float> in(n, 0.0f);
  in[0] = 1.0f;
  o.Upsample(state, in.data(), n);
  return std::vector<float>(state.upsampled.begin(), state.upsampled.end());
}

std::string Join(const std::vector<float>& values) { return testutil::Join(values, " ", 9); }

// Runs script with the path of a file holding data; the output lines as numbers.
std::vector<std::vector<double>> RunWithData(const char* script, const std::string& data) {
  return testutil::ParseLines(testutil::RunReferenceOnText(script, data));
}

TEST(OversamplerTest, Construction) {
  YOversampler o;
  EXPECT_EQ(o.flags, 3);
  EXPECT_TRUE(o.IsLinearPhase());
  EXPECT_EQ(o.factor, 1);
  EXPECT_EQ(o.baseRate, 0.0);
  EXPECT_EQ(o.sectionCount, 10);
  EXPECT_EQ(o.fir.GetKernelLength(), 0);
  EXPECT_EQ(o.fir.GetFFTSize(), 0);
  EXPECT_EQ(o.fir.window.type, kWindowHann);
  EXPECT_EQ(o.fir.window.parameter, 170.0);
  EXPECT_TRUE(o.fir.fft.divideInverse);
  EXPECT_EQ(o.fir.fft.scale, 1.0f);
  for (const YBiquad& s : o.sections) EXPECT_EQ(s.type, YBiquadType::Peak);
  EXPECT_EQ(o.GetLatency(), 0);
  EXPECT_EQ(o.GetTailLength(), 0);
}

TEST(OversamplerTest, SetChangesOnlyOnADifference) {
  YOversampler o;
  EXPECT_TRUE(o.Set(44100, 2, true));
  EXPECT_EQ(o.fir.GetKernelLength(), 513);
  const float* spectrum = o.fir.spectrum.data;
  EXPECT_FALSE(o.Set(44100 + 5e-11, 2, true));
  EXPECT_EQ(o.baseRate, 44100.0);
  EXPECT_EQ(o.fir.spectrum.data, spectrum);  // not redesigned
  EXPECT_TRUE(o.Set(44100 + 1e-9, 2, true));
  EXPECT_TRUE(o.Set(44100, 4, true));
  EXPECT_EQ(o.fir.GetKernelLength(), 1025);
  EXPECT_TRUE(o.Set(44100, 4, false));
  EXPECT_FALSE(o.IsLinearPhase());
  EXPECT_EQ(o.flags, 1);  // only the linear-phase bit follows the choice
  EXPECT_FALSE(o.Set(44100, 4, false));
  EXPECT_EQ(o.sections[0].sampleRate, 176400.0);
  EXPECT_TRUE(o.Set(44100, 4, true));
  EXPECT_EQ(o.flags, 3);
}

TEST(OversamplerTest, LinearPhaseDesignLatencyAndTail) {
  struct Case {
    double rate;
    int32_t factor;
    int32_t taps, fftSize, latency, tail;
  };
  // c = round(factor rate / 187.5), taken to the nearer of the powers of two around it.
  const Case cases[] = {
      {44100, 2, 513, 1024, 768, 256},   // c 470: 512 is nearer than 256
      {48000, 2, 513, 1024, 768, 256},   // c 512 exactly
      {48000, 4, 1025, 2048, 768, 256},  // (1025 + 2048) / 2 x 2 / 4
      {44100, 3, 513, 1024, 512, 171},   // c 706: 512 is nearer than 1024
      {44100, 4, 1025, 2048, 768, 256},  // c 941
      {48000, 5, 1025, 2048, 614, 205},  // c 1280: the delay 3072 / 5 rounds down
      {96000, 8, 4097, 8192, 1536, 512},
      {8000, 2, 65, 128, 96, 32},        // c 85: 64 is nearer than 128
      {384000, 16, 32769, 65536, 6144, 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " x" + std::to_string(c.factor));
    YOversampler o;
    ASSERT_TRUE(o.Set(c.rate, c.factor, true));
    EXPECT_EQ(o.fir.GetKernelLength(), c.taps);
    EXPECT_EQ(o.fir.effectiveLength, c.taps);
    EXPECT_EQ(o.fir.GetFFTSize(), c.fftSize);
    EXPECT_EQ(o.GetLatency(), c.latency);
    EXPECT_EQ(o.GetTailLength(), c.tail);
  }
}

TEST(OversamplerTest, IIRDesignLatencyAndTail) {
  for (const int32_t factor : {2, 4, 8}) {
    SCOPED_TRACE(factor);
    YOversampler o;
    ASSERT_TRUE(o.Set(44100, factor, false));
    EXPECT_EQ(o.sectionCount, 10);
    EXPECT_EQ(o.sections[0].pairing, 1);
    for (int32_t k = 0; k < 10; ++k) {
      EXPECT_EQ(o.sections[k].type, YBiquadType::LowPass);
      EXPECT_NEAR(o.sections[k].frequency, 20000.0, 1e-9);
      EXPECT_EQ(o.sections[k].sampleRate, 44100.0 * factor);
      EXPECT_EQ(o.sections[k].q, ButterworthQTable[9].q[k]);
      EXPECT_EQ(o.sections[k].gain, 0.0);
    }
    EXPECT_EQ(o.GetLatency(), 0);
    EXPECT_EQ(o.GetTailLength(), 1024);
    EXPECT_EQ(o.fir.GetKernelLength(), 0);  // the FIR is never designed for the IIR
  }
}

// The reported latency is where an impulse comes out, for every block size; the way up puts
// factor x the input at every factor-th sample before filtering.
TEST(OversamplerTest, LatencyIsTheDelayOfAnImpulse) {
  struct Case {
    double rate;
    int32_t factor;
  };
  for (const Case& c : {Case{44100, 2}, Case{48000, 2}, Case{44100, 3}, Case{48000, 4},
                        Case{48000, 5}, Case{96000, 8}, Case{8000, 2}}) {
    SCOPED_TRACE(std::to_string(c.rate) + " x" + std::to_string(c.factor));
    YOversampler o;
    o.Set(c.rate, c.factor, true);
    const int32_t latency = o.GetLatency();
    for (const int32_t block : {1, 37, 64, 512, 4096}) {
      SCOPED_TRACE(block);
      const std::vector<float> out = ImpulseResponse(o, 2 * latency + 200, block);
      const auto peak = std::max_element(out.begin(), out.end(),
                                         [](float a, float b) { return std::fabs(a) < std::fabs(b); });
      EXPECT_EQ(peak - out.begin(), latency);
      // Nothing comes out before the kernel's first tap arrives.
      const int32_t first = (o.fir.GetFFTSize() + 1) / c.factor;  // the two block delays
      for (int32_t i = 0; i < first - 1; ++i) ASSERT_EQ(out[i], 0.0f) << i;
    }
  }
}

// The linear-phase kernel is the windowed sinc numpy builds in float64, and the filters
// deliver what that design promises: with Kaiser's estimate of the transition width for 170
// dB and this length, the ripple up to the pass edge and the attenuation from the stop edge
// to the oversampled Nyquist frequency (float arithmetic bounds what can show there).
TEST(OversamplerTest, LinearPhasePassbandAndStopbandAgreeWithNumpy) {
  struct Case {
    double rate;
    int32_t factor;
  };
  const Case cases[] = {{44100, 2}, {48000, 2}, {48000, 4}, {44100, 3}, {96000, 8}, {8000, 2}};
  std::string data;
  for (const Case& c : cases) {
    YOversampler o;
    o.Set(c.rate, c.factor, true);
    const int32_t L = o.fir.GetKernelLength();
    const int32_t M = o.fir.GetFFTSize();
    data += std::to_string(c.rate) + " " + std::to_string(c.factor) + " " + std::to_string(L) +
            " " + std::to_string(M) + " " + std::to_string(o.GetLatency()) + "\n";
    data += Join(UpResponse(o, (L + M + 64) / c.factor * c.factor)) + "\n";
    data += Join(ImpulseResponse(o, 2 * o.GetLatency() + 64, 256)) + "\n";
  }
  const std::vector<std::vector<double>> results = RunWithData("oversampler_linear_phase.py", data);
  ASSERT_EQ(results.size(), std::size(cases)) << "the python reference did not run";
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(std::to_string(cases[k].rate) + " x" + std::to_string(cases[k].factor));
    const std::vector<double>& r = results[k];
    ASSERT_EQ(r.size(), 10u);
    const double kernelError = r[0], before = r[1], after = r[2];
    const double designRipple = r[3], ripple = r[4];
    const double designAttenuation = r[5], attenuation = r[6];
    const double throughRipple = r[7], phase = r[8];
    // Tolerances: the taps are floats (about 6e-8 relative) and go through a float FFT
    // convolution; 1e-5 dB is about 1e-6 relative.
    EXPECT_LT(kernelError, 3e-7);
    EXPECT_LT(before, 1e-7);
    EXPECT_LT(after, 3e-7);
    EXPECT_LT(designRipple, 1e-6);        // the float64 design is flat to 165 dB and more
    EXPECT_LT(ripple, 1e-5);              // flat within float precision
    EXPECT_GT(designAttenuation, 160.0);  // what 170 dB Kaiser promises, less the estimate's slack
    EXPECT_GT(attenuation, 125.0);        // float taps and float arithmetic floor near -130 dB
    EXPECT_LT(throughRipple, 2e-5);       // both ways
    EXPECT_LT(phase, 1e-5);               // linear phase: a pure delay of (L - 1 + M) / factor
  }
}

// The IIR is the 20th-order Butterworth scipy designs, both ways, with the stuffing gain up
// front: its response matches scipy's to float precision, which also holds its promise (flat
// to the cut-off, -3 dB there, 20 x 6 dB per octave beyond).
TEST(OversamplerTest, IIRAgreesWithScipyButterworth) {
  const int32_t factors[] = {2, 4, 8};
  std::string data;
  for (const int32_t factor : factors) {
    YOversampler o;
    o.Set(44100, factor, false);
    const std::vector<float> up = UpResponse(o, 8192 * factor);
    // The first sample is the stuffing gain through every section's b0.
    double b0 = factor;
    for (const YBiquad& s : o.sections) b0 *= s.b0;
    EXPECT_NEAR(up[0], b0, 1e-5 * std::fabs(b0)) << factor;
    data += "44100 " + std::to_string(factor) + "\n" + Join(up) + "\n" +
            Join(ImpulseResponse(o, 2048, 100)) + "\n";
  }
  const std::vector<std::vector<double>> results = RunWithData("oversampler_iir.py", data);
  ASSERT_EQ(results.size(), std::size(factors)) << "the python reference did not run";
  for (size_t k = 0; k < std::size(factors); ++k) {
    SCOPED_TRACE(factors[k]);
    const std::vector<double>& r = results[k];
    ASSERT_EQ(r.size(), 6u);
    // Tolerances: float sections against float64 ones, the unit impulse near 1.
    EXPECT_LT(r[0], 2e-7);              // the way up
    EXPECT_LT(r[1], 2e-7);              // up and down at the base rate
    EXPECT_LT(r[2], 1e-5);              // flat (1e-11 dB in theory) to half the cut-off
    EXPECT_NEAR(r[3], -3.0103, 1e-4);   // half power at the cut-off
    EXPECT_LT(r[4], 0.05);              // the Butterworth shape down to -100 dB
    EXPECT_GT(r[5], 120.0);             // an octave up: 120 dB and more
  }
}

TEST(OversamplerTest, AnySplitGivesTheSameSignal) {
  const std::vector<float> signal = testutil::Noise<float>(3000, 7);
  for (const bool linear : {true, false}) {
    SCOPED_TRACE(linear);
    YOversampler o;
    o.Set(48000, 4, linear);
    std::vector<std::vector<float>> outputs;
    for (const int32_t block : {3000, 1, 13, 128, 1000}) {
      YOversamplerState state;
      o.ResetState(state);
      std::vector<float> out(signal.size(), 0.0f);
      for (size_t start = 0; start < signal.size(); start += block) {
        const int32_t n = static_cast<int32_t>(std::min<size_t>(block, signal.size() - start));
        o.Upsample(state, signal.data() + start, n);
        EXPECT_EQ(state.upsampled.count, 4 * n);
        EXPECT_EQ(state.output.count, 4 * n);
        for (int32_t i = 0; i < 4 * n; ++i) ASSERT_EQ(state.output[i], 0.0f);
        PassThrough(state);
        o.Downsample(state, out.data() + start, n, false);
      }
      outputs.push_back(out);
    }
    for (size_t b = 1; b < outputs.size(); ++b) {
      for (size_t i = 0; i < signal.size(); ++i) {
        ASSERT_NEAR(outputs[b][i], outputs[0][i], 1e-5) << "split " << b << " sample " << i;
      }
    }
  }
}

// The FIR written out as the plain convolution it stands for, in double: the zero-stuffed
// input (times the factor) through the kernel, delayed by half the FFT size, and the same on
// the way down, of which every factor-th sample is kept. The power-of-two factors run the
// polyphase form (factor 2 one pair of phases, the others several), 3 the FIR at the
// oversampled rate; every block split must agree, odd ones and single samples too.
TEST(OversamplerTest, LinearPhaseIsTheDelayedConvolutionWithTheKernel) {
  const std::vector<float> signal = testutil::Noise<float>(2500, 11);
  const int32_t total = static_cast<int32_t>(signal.size());
  for (const int32_t factor : {2, 3, 4, 8, 16}) {
    YOversampler o;
    o.Set(48000, factor, true);
    const std::vector<float> h(o.fir.kernel.begin(), o.fir.kernel.end());
    const int32_t delay = o.fir.GetFFTSize() / 2;
    const int32_t m = total * factor;
    std::vector<double> stuffed(m, 0.0), up(m, 0.0), down(total, 0.0);
    for (int32_t i = 0; i < total; ++i) stuffed[i * factor] = double{signal[i]} * factor;
    for (int32_t t = delay; t < m; ++t) {
      double sum = 0.0;
      for (int32_t k = 0; k < static_cast<int32_t>(h.size()) && t - delay - k >= 0; ++k) {
        sum += h[k] * stuffed[t - delay - k];
      }
      up[t] = sum;
    }
    for (int32_t i = 0; i < total; ++i) {
      double sum = 0.0;
      const int32_t t = i * factor - delay;
      for (int32_t k = 0; k < static_cast<int32_t>(h.size()) && t - k >= 0; ++k) {
        sum += h[k] * up[t - k];
      }
      down[i] = sum;
    }
    for (const int32_t block : {1, 37, 100, 256, 2500}) {
      SCOPED_TRACE("factor " + std::to_string(factor) + " block " + std::to_string(block));
      YOversamplerState state;
      o.ResetState(state);
      std::vector<float> gotUp, gotDown(total, 0.0f);
      for (int32_t start = 0; start < total; start += block) {
        const int32_t n = std::min(block, total - start);
        o.Upsample(state, signal.data() + start, n);
        gotUp.insert(gotUp.end(), state.upsampled.begin(), state.upsampled.end());
        PassThrough(state);
        o.Downsample(state, gotDown.data() + start, n, false);
      }
      ASSERT_EQ(static_cast<int32_t>(gotUp.size()), m);
      for (int32_t t = 0; t < m; ++t) ASSERT_NEAR(gotUp[t], up[t], 2e-5) << "up " << t;
      for (int32_t i = 0; i < total; ++i) ASSERT_NEAR(gotDown[i], down[i], 2e-5) << "down " << i;
    }
  }
}

TEST(OversamplerTest, BufferHandlingAddAndSilence) {
  for (const bool linear : {true, false}) {
    SCOPED_TRACE(linear);
    YOversampler o;
    o.Set(44100, 2, linear);
    YOversamplerState state;
    state.Reserve(1024);
    const float* reserved = state.upsampled.data;
    o.ResetState(state);
    // A null input leaves the way up silent and unfiltered.
    o.Upsample(state, nullptr, 300);
    EXPECT_EQ(state.upsampled.data, reserved);  // no allocation within the reserve
    ASSERT_EQ(state.upsampled.count, 600);
    for (const float v : state.upsampled) ASSERT_EQ(v, 0.0f);
    // ClearOutput sizes and zeros; add mode adds onto what is there.
    o.ClearOutput(state, 5);
    ASSERT_EQ(state.output.count, 10);
    for (const float v : state.output) EXPECT_EQ(v, 0.0f);
    float out[5] = {1, 2, 3, 4, 5};
    o.Downsample(state, out, 5, true);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(out[i], i + 1.0f);
    o.Downsample(state, out, 5, false);
    for (const float v : out) EXPECT_EQ(v, 0.0f);
  }
  // Factor 1: the buffers carry the signal through unchanged; the rest does nothing.
  YOversampler off;
  EXPECT_FALSE(off.Set(0, 1, true));
  YOversamplerState state;
  const float in[3] = {1.0f, -0.25f, 0.5f};
  off.Upsample(state, in, 3);
  ASSERT_EQ(state.upsampled.count, 3);
  PassThrough(state);
  float out[3] = {7, 7, 7};
  off.Downsample(state, out, 3, false);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], -0.25f);
  EXPECT_EQ(out[2], 0.5f);
  off.Downsample(state, out, 3, true);
  EXPECT_EQ(out[1], -0.5f);
}

// NaN and infinity pass through without a crash, and ResetState brings a channel back.
TEST(OversamplerTest, BadSamplesAndBadSettings) {
  for (const bool linear : {true, false}) {
    SCOPED_TRACE(linear);
    YOversampler o;
    o.Set(8000, 2, linear);
    YOversamplerState state;
    const float bad[4] = {std::nanf(""), INFINITY, -INFINITY, 1.0f};
    float out[4];
    for (int32_t i = 0; i < 4; ++i) {
      o.Upsample(state, bad, 4);
      PassThrough(state);
      o.Downsample(state, out, 4, false);
    }
    o.ResetState(state);
    const std::vector<float> response = ImpulseResponse(o, 400, 50);
    for (const float v : response) ASSERT_TRUE(std::isfinite(v));
    o.Upsample(state, bad, 0);
    o.Upsample(state, bad, -2);
    o.Downsample(state, out, 0, false);
    EXPECT_EQ(state.upsampled.count, 0);
  }
  // Rates that are not positive numbers design nothing and filter nothing.
  for (const double rate : {0.0, -44100.0, std::nan(""), double{INFINITY}}) {
    YOversampler o;
    o.Set(rate, 2, true);
    EXPECT_EQ(o.fir.GetKernelLength(), 0);
    YOversamplerState state;
    const float in[2] = {1.0f, 0.5f};
    o.Upsample(state, in, 2);
    PassThrough(state);
    float out[2];
    o.Downsample(state, out, 2, false);
    EXPECT_EQ(out[0], 2.0f);  // the stuffing gain, unfiltered
  }
}

}  // namespace
