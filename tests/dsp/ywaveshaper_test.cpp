#include "dsp/ywaveshaper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dsp/kernels/ykernels.h"
#include "dsp/ywaveshaper_reference.h"

namespace {

using testutil::WaveshaperCase;

// The first sample whose bits differ, or -1; any NaN matches any NaN. An infinite input gives
// a NaN in the anti-aliased step, and which NaN (its sign) comes out is the compiler's choice:
// an addition of two NaNs passes on its first operand's, and the optimiser may swap the
// operands of an addition differently in each form it inlines the step into.
int64_t FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (std::isnan(a[i]) && std::isnan(b[i])) continue;
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<int64_t>(i);
  }
  return a.size() == b.size() ? -1 : static_cast<int64_t>(std::min(a.size(), b.size()));
}

// Restores the global setting when a test ends.
class SettingGuard {
 public:
  SettingGuard() : saved_(SaturationAntialiasing()) {}
  ~SettingGuard() { SetSaturationAntialiasing(saved_); }

 private:
  bool saved_;
};

YWaveshaper Configured(int32_t shape, double amount, bool normalize, bool allowAntiAliasing,
                       float mix = 1.0f, float asymmetry = 0.0f) {
  YWaveshaper w;
  w.SetShape(shape, amount, normalize, allowAntiAliasing);
  w.mix = mix;
  w.asymmetry = asymmetry;
  return w;
}

float Sample(const YWaveshaper& w, float x) {
  YWaveshaperState state;
  return w.processSample(&w, &state, x);
}

float KernelSample(const YWaveshaper& w, float x) {
  YWaveshaperState state;
  float out = 0;
  w.blockKernel(&w, &state, &x, &out, 1);
  return out;
}

// Every field that SetShape writes.
std::vector<double> Fields(const YWaveshaper& w) {
  return {w.mix,      w.amount, w.asymmetry, static_cast<double>(w.shape), w.antiAliased ? 1.0 : 0.0,
          w.normalize ? 1.0 : 0.0, w.curveEnd, w.gain, w.ceiling, w.drive, w.inverseDrive,
          w.foldScale};
}

// ---- construction and SetShape ----

TEST(WaveshaperTest, ConstructionPassesSamplesThroughUntilAShapeIsSet) {
  YWaveshaper w;
  EXPECT_EQ(w.mix, 1.0f);
  EXPECT_EQ(w.amount, 0.0f);
  EXPECT_EQ(w.asymmetry, 0.0f);
  EXPECT_EQ(w.shape, -1);
  EXPECT_TRUE(w.antiAliased);
  EXPECT_TRUE(w.normalize);
  for (const float v : {w.curveEnd, w.gain, w.ceiling, w.drive, w.inverseDrive, w.foldScale}) {
    EXPECT_EQ(v, 0.0f);
  }
  // SetShape(-1, 0, on, allowed) matches the constructed fields and returns at once; the
  // record must still be safe to run.
  w.SetShape(-1, 0.0, true, true);
  const float in[3] = {0.5f, -2.0f, 7.0f};
  float out[3] = {};
  YWaveshaperState state;
  w.blockKernel(&w, &state, in, out, 3);
  EXPECT_EQ(0, std::memcmp(in, out, sizeof(in)));
  EXPECT_EQ(w.processSample(&w, &state, 0.5f), 0.5f);
}

TEST(WaveshaperTest, ShapeConstantsAtAmountZero) {
  struct Row {
    int32_t shape;
    float drive, inverse, curveEnd, normalisedGain;
  };
  const Row rows[] = {
      {0, 1.5707964f, 0.63661975f, 0.63661975f, 1.5707964f},
      {1, 1.1941919f, 0.83738637f, 0.60695708f, 1.6475629f},
      {2, 1.0f, 0.5f, 0.5f, 2.0f},
      {3, 1.0f, 1.0f, 0.5f, 2.0f},
      {4, 3.1415927f, 0.31830987f, 0.31712324f, 3.1533482f},
      {5, 3.0f, 0.33333334f, 0.33333334f, 3.0f},
      {6, 6.2831855f, 0.15915494f, 0.22488038f, 4.4468086f},
      {7, 1.1941919f, 0.83738637f, 0.60695708f, 1.6475629f},
      {8, 6.2831855f, 0.15915494f, 0.22488038f, 4.4468086f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.shape);
    const YWaveshaper on = Configured(r.shape, 0.0, true, false);
    EXPECT_EQ(on.drive, r.drive);
    EXPECT_EQ(on.inverseDrive, r.inverse);
    EXPECT_FLOAT_EQ(on.curveEnd, r.curveEnd);
    EXPECT_FLOAT_EQ(on.gain, r.normalisedGain);
    EXPECT_EQ(on.ceiling, 1.0f);
    EXPECT_EQ(on.foldScale, 1.0f);
    const YWaveshaper off = Configured(r.shape, 0.0, false, false);
    EXPECT_EQ(off.gain, 1.0f);
    EXPECT_FLOAT_EQ(off.ceiling, r.curveEnd);
  }
}

TEST(WaveshaperTest, KneeAmountsSetTheScales) {
  struct Case {
    double amount;
    bool knee;
    float drive, inverseDrive, foldScale;  // before the shape's constants (shape 3: none)
  };
  const Case cases[] = {
      {1e-8, false, 1.0f, 1.0f, 1.0f},  // exactly 1e-8 is no knee
      {0.5, true, 2.0f, 0.5f, 2.0f},
      {0.75, true, 4.0f, 0.25f, 4.0f},
      {0.999999, true, 1000000.0f, static_cast<float>(1.0 - 0.999999), 100000.0f},
      {0.9999999999, true, 1.0f, static_cast<float>(1.0 - 0.9999999999), 1.0f},
      {1.5, true, 1.0f, -0.5f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    const YWaveshaper w = Configured(YWaveshaper::Rational, c.amount, true, true);
    EXPECT_EQ(w.amount, static_cast<float>(c.amount));
    EXPECT_FLOAT_EQ(w.drive, c.drive);
    EXPECT_FLOAT_EQ(w.inverseDrive, c.inverseDrive);
    EXPECT_FLOAT_EQ(w.foldScale, c.foldScale);
    // Anti-aliasing needs no knee.
    EXPECT_EQ(w.antiAliased, !c.knee);
    EXPECT_EQ(w.blockKernel, YVectorKernels::GetWaveshaperKernel(!c.knee, c.knee, false, 3));
  }
}

TEST(WaveshaperTest, SetShapeReturnsAtOnceWhenNothingChanges) {
  SettingGuard guard;
  SetSaturationAntialiasing(true);
  YWaveshaper w = Configured(YWaveshaper::Tanh, 0.25, true, false, 0.4f, 0.3f);
  // Marks in the derived fields show whether SetShape rewrote them.
  w.gain = 123.0f;
  w.ceiling = -5.0f;
  const std::vector<double> before = Fields(w);
  w.SetShape(YWaveshaper::Tanh, 0.25, true, false);
  w.SetShape(YWaveshaper::Tanh, 0.25 + 1e-12, true, false);  // the same float
  w.SetShape(YWaveshaper::Tanh, 0.25, true, true);  // the knee rules anti-aliasing out anyway
  EXPECT_EQ(Fields(w), before);

  // Any effective change reconfigures, and mix and asymmetry stay the owner's.
  w.SetShape(YWaveshaper::Tanh, 0.25, false, false);
  EXPECT_EQ(w.gain, 1.0f);
  EXPECT_EQ(w.mix, 0.4f);
  EXPECT_EQ(w.asymmetry, 0.3f);
}

TEST(WaveshaperTest, TheGlobalSettingCountsAtTheNextSetShape) {
  SettingGuard guard;
  SetSaturationAntialiasing(false);
  YWaveshaper w = Configured(YWaveshaper::Sine, 0.0, true, true);
  EXPECT_FALSE(w.antiAliased);
  EXPECT_EQ(w.blockKernel, YVectorKernels::GetWaveshaperKernel(false, false, false, 0));
  EXPECT_FLOAT_EQ(w.gain, 1.5707964f);

  SetSaturationAntialiasing(true);
  EXPECT_FALSE(w.antiAliased);
  w.SetShape(YWaveshaper::Sine, 0.0, true, true);
  EXPECT_TRUE(w.antiAliased);
  EXPECT_EQ(w.blockKernel, YVectorKernels::GetWaveshaperKernel(true, false, false, 0));
  // The anti-aliased quotient is a value of sin itself: the gain carries the inverse.
  EXPECT_FLOAT_EQ(w.gain, 1.5707964f * 0.63661975f);

  // Codes 7 and up never anti-alias.
  w.SetShape(YWaveshaper::FoldedCubic, 0.0, true, true);
  EXPECT_FALSE(w.antiAliased);
}

// ---- the transfer ----

TEST(WaveshaperTest, EdgeValuesOfTheTransfer) {
  struct Case {
    const char* what;
    int32_t shape;
    double amount;
    bool normalize;
    float mix, asymmetry, x, expected;
  };
  const Case cases[] = {
      {"sine, half scale", 0, 0.0, true, 1, 0, 0.5f, 0.70710678f},
      {"sine, negative half scale", 0, 0.0, true, 1, 0, -0.5f, -0.70710678f},
      {"sine, full scale is exactly 1", 0, 0.0, true, 1, 0, 1.0f, 1.0f},
      {"sine, beyond full scale", 0, 0.0, true, 1, 0, -3.0f, -1.0f},
      {"parabola saturates at 0.5 unnormalised", 2, 0.0, false, 1, 0, 1.5f, 0.5f},
      {"arctangent saturates at its end value unnormalised", 6, 0.0, false, 1, 0, 4.0f, 0.22488038f},
      {"asymmetry adds the squared term", 0, 0.0, true, 1, 0.5f, -2.0f, -0.5f},
      {"knee: the value at full scale is 1", 4, 0.5, true, 1, 0, 1.0f, 1.0f},
      {"knee: and stays 1 above", 4, 0.5, true, 1, 0, 9.0f, 1.0f},
      {"dry mix", 5, 0.0, true, 0, 0.7f, 0.3f, 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const YWaveshaper w = Configured(c.shape, c.amount, c.normalize, false, c.mix, c.asymmetry);
    EXPECT_NEAR(Sample(w, c.x), c.expected, 1e-6);
    EXPECT_NEAR(KernelSample(w, c.x), c.expected, 1e-6);
  }
  // The bare curve before the output stage.
  const YWaveshaper sine = Configured(YWaveshaper::Sine, 0.0, true, false);
  YWaveshaperState state;
  EXPECT_NEAR(sine.shapeSample(&sine, &state, 0.5f) * sine.gain, 0.70710678f, 1e-6);
}

TEST(WaveshaperTest, KneeIsLinearBelowTheAmountAndJoinsTheCurveSmoothly) {
  for (const int32_t shape : {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
    SCOPED_TRACE(shape);
    const YWaveshaper w = Configured(shape, 0.5, true, false);
    for (const float x : {0.0f, 0.1f, 0.3f, -0.45f, 0.4999f}) {
      EXPECT_FLOAT_EQ(Sample(w, x), w.gain * x);
    }
    // The slope just above the amount is still the linear gain.
    const float h = 1.0f / 1024.0f;
    EXPECT_NEAR((Sample(w, 0.5f + h) - Sample(w, 0.5f)) / h, w.gain, 0.01 * w.gain);
    EXPECT_NEAR(Sample(w, 1.0f), 1.0f, 1e-6);
  }
}

TEST(WaveshaperTest, FoldingShapesFoldBeyondFullScale) {
  const YWaveshaper w = Configured(YWaveshaper::FoldedCubic, 0.0, true, false);
  const float half = Sample(w, 0.5f);
  // Equal up to the rounding of x + (s - x), the output stage at mix 1.
  EXPECT_FLOAT_EQ(Sample(w, 1.5f), half);
  EXPECT_FLOAT_EQ(Sample(w, 2.5f), half);
  EXPECT_FLOAT_EQ(Sample(w, -2.5f), -half);
  EXPECT_EQ(Sample(w, 2.0f), 0.0f);
  EXPECT_EQ(KernelSample(w, 2.5f), KernelSample(w, 0.5f));
}

TEST(WaveshaperTest, CodesOutsideTheTablePassThrough) {
  for (const int32_t shape : {9, 100, -7}) {
    SCOPED_TRACE(shape);
    const YWaveshaper w = Configured(shape, 0.0, true, true, 0.3f, 0.8f);
    EXPECT_EQ(w.curveEnd, 1.0f);
    EXPECT_EQ(w.gain, 1.0f);
    EXPECT_EQ(w.ceiling, 1.0f);
    const std::vector<float> in = {0.5f, -2.0f, 1e9f, 0.0f, -0.125f};
    std::vector<float> out(in.size(), 3.0f);
    YWaveshaperState state;
    w.blockKernel(&w, &state, in.data(), out.data(), static_cast<int32_t>(in.size()));
    EXPECT_EQ(out, in);
    std::fill(out.begin(), out.end(), 3.0f);
    w.processBlock(&w, &state, in.data(), out.data(), static_cast<int32_t>(in.size()));
    EXPECT_EQ(out, in);
    EXPECT_EQ(w.processSample(&w, &state, -2.0f), -2.0f);
    EXPECT_EQ(w.shapeSample(&w, &state, -2.0f), -2.0f);
  }
}

// The per-sample operations against the float64 model, every shape in every mode it can
// take; the block kernels must agree with them up to single-precision rounding.
TEST(WaveshaperTest, PerSampleOperationsAgreeWithTheFloat64ModelAndTheKernels) {
  struct Config {
    int32_t shape;
    double amount;
    bool normalize, allow;
    float mix, asymmetry;
  };
  std::vector<Config> configs;
  for (int32_t shape = 0; shape <= 8; ++shape) {
    configs.push_back({shape, 0.0, shape % 2 == 0, false, 1.0f, 0.4f});
    configs.push_back({shape, 0.3, true, false, 0.7f, -0.25f});
    if (shape <= 6) configs.push_back({shape, 0.0, shape % 2 == 1, true, 0.8f, 0.3f});
  }
  const std::vector<float> signal = testutil::WaveshaperSignal(600, 41);
  std::vector<WaveshaperCase> references;
  for (const Config& c : configs) {
    WaveshaperCase r;
    r.shape = c.shape;
    r.amount = c.amount;
    r.normalize = c.normalize;
    r.aa = c.allow;
    r.fold = c.shape >= 7;
    r.mix = c.mix;
    r.asymmetry = c.asymmetry;
    r.perSample = true;
    r.input = signal;
    references.push_back(r);
  }
  const std::vector<std::vector<double>> expected = testutil::WaveshaperReference(references);
  ASSERT_EQ(expected.size(), configs.size()) << "the python reference did not run";

  // Tolerance: 2e-6 relative to max(1, |x|, |reference|), the model being float64.
  constexpr double kTolerance = 2e-6;
  for (size_t k = 0; k < configs.size(); ++k) {
    const Config& c = configs[k];
    SCOPED_TRACE("shape " + std::to_string(c.shape) + " amount " + std::to_string(c.amount) +
                 (c.allow ? " anti-aliased" : ""));
    const YWaveshaper w = Configured(c.shape, c.amount, c.normalize, c.allow, c.mix, c.asymmetry);
    ASSERT_EQ(w.antiAliased, c.allow);
    YWaveshaperState sampleState;
    std::vector<float> perSample(signal.size());
    int failures = 0;
    for (size_t i = 0; i < signal.size(); ++i) {
      perSample[i] = w.processSample(&w, &sampleState, signal[i]);
      if (failures < 5 && !testutil::AgreesWith(perSample[i], expected[k][i], kTolerance, signal[i])) {
        ADD_FAILURE() << "sample " << i << " x " << signal[i] << ": " << perSample[i]
                      << ", reference " << expected[k][i];
        ++failures;
      }
    }
    // processBlock is processSample over the block, anti-aliased included.
    std::vector<float> block(signal.size());
    YWaveshaperState blockState;
    w.processBlock(&w, &blockState, signal.data(), block.data(), static_cast<int32_t>(block.size()));
    EXPECT_EQ(FirstDifference(block, perSample), -1);
    // The kernel: bit for bit when anti-aliased (one sample at a time in double); else within
    // single-precision rounding (its asymmetry here is positive or applies in both).
    std::vector<float> kernel(signal.size());
    YWaveshaperState kernelState;
    w.blockKernel(&w, &kernelState, signal.data(), kernel.data(), static_cast<int32_t>(kernel.size()));
    if (c.allow) {
      EXPECT_EQ(FirstDifference(kernel, perSample), -1);
    } else if (c.asymmetry > 0) {
      for (size_t i = 0; i < signal.size(); ++i) {
        EXPECT_TRUE(testutil::AgreesWith(kernel[i], perSample[i], kTolerance, signal[i]))
            << "sample " << i << ": " << kernel[i] << " " << perSample[i];
      }
    }
  }
}

// ---- anti-aliasing ----

TEST(WaveshaperTest, AntiAliasedOutputDoesNotDependOnHowTheSignalIsSplit) {
  std::mt19937 random(20240611);
  std::uniform_real_distribution<float> level(-1.6f, 1.6f);
  std::vector<float> signal(4099);
  for (float& x : signal) x = level(random);
  for (int32_t shape = 0; shape <= 6; ++shape) {
    SCOPED_TRACE(shape);
    const YWaveshaper w = Configured(shape, 0.0, true, true, 0.85f, 0.3f);
    ASSERT_TRUE(w.antiAliased);
    std::vector<float> whole(signal.size());
    YWaveshaperState one;
    w.blockKernel(&w, &one, signal.data(), whole.data(), static_cast<int32_t>(signal.size()));
    for (int trial = 0; trial < 12; ++trial) {
      std::vector<float> split(signal.size());
      YWaveshaperState state;
      size_t start = 0;
      while (start < signal.size()) {
        // Runs of 0 to 300 samples; a run of 0 is a call with count 0.
        const size_t n = std::min(signal.size() - start, static_cast<size_t>(random() % 301));
        w.blockKernel(&w, &state, signal.data() + start, split.data() + start,
                      static_cast<int32_t>(n));
        start += n;
      }
      ASSERT_EQ(0, std::memcmp(whole.data(), split.data(), whole.size() * sizeof(float)))
          << "trial " << trial;
    }
  }
}

TEST(WaveshaperTest, AntiAliasedConstantInputSettlesOnTheCurve) {
  for (int32_t shape = 0; shape <= 6; ++shape) {
    SCOPED_TRACE(shape);
    const YWaveshaper w = Configured(shape, 0.0, true, true);
    const YWaveshaper plain = Configured(shape, 0.0, true, false);
    YWaveshaperState state;
    // The first sample after a reset, when it is 0, gives 0.
    EXPECT_EQ(w.processSample(&w, &state, 0.0f), 0.0f);
    // A constant input: from its second sample on the curve's own value (the plain
    // transfer), repeated.
    float first = 0;
    for (int i = 0; i < 5; ++i) {
      const float out = w.processSample(&w, &state, 0.6f);
      if (i == 0) first = out;
      if (i >= 1) {
        EXPECT_NEAR(out, Sample(plain, 0.6f), 2e-6);
      }
    }
    EXPECT_NE(first, Sample(plain, 0.6f));  // the step itself is the mean over 0..0.6
    // Silence after a signal is silence, not a held offset.
    w.processSample(&w, &state, 0.9f);
    w.processSample(&w, &state, 0.0f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w.processSample(&w, &state, 0.0f), 0.0f);
  }
}

TEST(WaveshaperTest, AntiAliasedRecoversFromNaNAndInfinity) {
  for (int32_t shape = 0; shape <= 6; ++shape) {
    SCOPED_TRACE(shape);
    const YWaveshaper w = Configured(shape, 0.0, true, true, 1.0f, 0.2f);
    const std::vector<float> in = {0.3f,   INFINITY, 0.0f, 0.0f, 0.0f, std::nanf(""), 0.4f, 0.4f,
                                   -INFINITY, -INFINITY, 0.5f, 0.5f, 0.5f};
    std::vector<float> out(in.size());
    YWaveshaperState state;
    w.blockKernel(&w, &state, in.data(), out.data(), static_cast<int32_t>(in.size()));
    // Silence two samples after the infinity is silent again.
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(out[4], 0.0f);
    // One sample after the NaN the output is finite; a held input settles on the curve.
    EXPECT_TRUE(std::isfinite(out[6]));
    EXPECT_TRUE(std::isfinite(out[7]));
    EXPECT_TRUE(std::isfinite(out[11]));
    EXPECT_EQ(out[11], out[12]);
    EXPECT_TRUE(std::isfinite(state.lastInput));
    EXPECT_TRUE(std::isfinite(state.lastAntiderivative));
    EXPECT_TRUE(std::isfinite(state.lastOutput));
  }
}

}  // namespace
