// The distortion module: its parameters and texts, the amp's transfer curve against an
// independent Hermite spline, the gate curve, every destroyer stage, the chain's order and
// gains, a NaN or infinite input, per-context states and the module inside the modular host.
#include "modules/ydistortion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include "modular/yaudiopluginmodular.h"
#include "modular/yprocessor.h"
#include "module_rig.h"
#include "module_state_rig.h"
#include "reference_script.h"
#include "text_util.h"

using moduletest::ModuleRig;
using moduletest::SetByValue;

namespace {

constexpr double kPi = 3.141592653589793;

// A rig whose distortion passes everything but the stage a test switches on: gate Off, amp
// simulator, destroyer and equaliser off.
struct Rig : ModuleRig {
  explicit Rig(double rate = 48000, int32_t channels = 2, const char* product = "Test")
      : ModuleRig("Distortion", rate, channels, 1, 1, product) {
    SetByValue(D().GateThreshold, -120);
    SetByValue(D().AmpSimulator, 0);
    SetByValue(D().Destroyer, 0);
    SetByValue(D().Equalizer, 0);
    plugin->UpdateIfParametersChanged();
  }
  YDistortion& D() { return As<YDistortion>(); }
  // Runs both channels of x (the same signal) in blocks of `block` samples; channel 0 back.
  std::vector<float> Run(const std::vector<float>& x, int32_t block = 512) {
    std::vector<float> y(x.size());
    for (size_t at = 0; at < x.size(); at += static_cast<size_t>(block)) {
      const int32_t n = static_cast<int32_t>(std::min(x.size() - at, static_cast<size_t>(block)));
      Buses in(1, n), out(1, n);
      for (int32_t i = 0; i < n; ++i) in[0][i] = in[1][i] = x[at + static_cast<size_t>(i)];
      Process(in.Get(), out.Get(), n);
      std::copy(out[0].begin(), out[0].end(), y.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return y;
  }
};

std::vector<float> Sine(double frequency, double rate, int32_t n, double amplitude) {
  std::vector<float> x(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) x[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(2 * kPi * frequency * i / rate));
  return x;
}

// The magnitude of harmonic k of a signal that holds a whole number of periods.
double Harmonic(const std::vector<float>& x, size_t first, double cycles, int32_t k) {
  std::complex<double> sum = 0;
  const size_t n = x.size() - first;
  for (size_t i = 0; i < n; ++i) sum += static_cast<double>(x[first + i]) * std::polar(1.0, -2 * kPi * k * cycles * i / n);
  return std::abs(sum) * 2 / n;
}

// Both poles of a section inside the unit circle: |a2| < 1 and |a1| < 1 + a2.
bool Stable(const YBiquad& f) {
  const double a1 = -f.fa1;
  const double a2 = -f.fa2;
  return std::fabs(a2) < 1 && std::fabs(a1) < 1 + a2;
}

}  // namespace

TEST(YDistortion, TheCurveMatchesAnIndependentHermiteSplineInsideAndBeyondFullScale) {
  std::vector<double> u;
  for (int32_t i = -150; i <= 150; ++i) u.push_back(i / 60.0);
  struct Case {
    double harshness, bias, imperfection, s1, s2;
  } cases[] = {{0.2, 0, 0.2, 0.3, -0.7}, {1, 0, 0, 0, 0}, {0.7, 0.6, 0, 0, 0}, {0.5, -0.3, 1, -0.9, 0.4},
               {0, 1, 0.5, 1, 1}};
  for (const Case& c : cases) {
    YDistortionCurve curve;
    YDistortionCurve::Build(curve, c.harshness, c.bias, c.imperfection, c.s1, c.s2);
    const std::vector<double> expected = testutil::RunReferenceOnArrays<double>(
        "distortion_curve.py", {u},
        {std::to_string(c.harshness), std::to_string(c.bias), std::to_string(c.imperfection), std::to_string(c.s1),
         std::to_string(c.s2)});
    ASSERT_EQ(expected.size(), u.size());
    for (size_t i = 0; i < u.size(); ++i) EXPECT_NEAR(curve.Evaluate(u[i]), expected[i], 1e-9) << u[i];
  }
  // The edges: the identity at rest, the saturation at full harshness, and a NaN that stays
  // within the eight segments.
  YDistortionCurve identity;
  YDistortionCurve::Build(identity, 0, 0, 0, 0, 0);
  for (double x : {-3.0, -1.0, -0.4, 0.0, 0.25, 0.9, 1.0, 2.5}) EXPECT_NEAR(identity.Evaluate(x), x, 1e-12);
  YDistortionCurve hard;
  YDistortionCurve::Build(hard, 1, 0, 0, 0, 0);
  EXPECT_NEAR(hard.Evaluate(1.0), 1.00897, 1e-5);
  EXPECT_NEAR(hard.Evaluate(5.0), 1.00897, 1e-5);
  EXPECT_NEAR(hard.Evaluate(-5.0), -1.00897, 1e-5);
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    const int32_t k = YDistortionCurve::SegmentOf(bad);
    EXPECT_TRUE(k >= 0 && k <= 7);
  }
}

// The segment of every third of (-1, 1), on both sides of each knot, the ends and what lies
// beyond them.
TEST(YDistortionCurve, SegmentOfEachThirdAndTheEnds) {
  const double inf = std::numeric_limits<double>::infinity();
  const double below = std::nextafter(1.0, 0.0);
  struct Case {
    double u;
    int32_t segment;
  };
  const Case cases[] = {{-inf, 0},         {-1e300, 0},          {-1.0, 0},      {std::nextafter(-1.0, 0.0), 1},
                        {-0.7, 1},         {-2.0 / 3.0, 2},      {-0.5, 2},      {-1.0 / 3.0 - 1e-9, 2},
                        {-0.2, 3},         {-0.0, 4},            {0.0, 4},       {1e-300, 4},
                        {0.34, 5},         {0.6, 5},             {0.67, 6},      {below, 6},
                        {1.0, 7},          {3.0, 7},             {inf, 7},       {std::nan(""), 4}};
  for (const Case& c : cases) EXPECT_EQ(YDistortionCurve::SegmentOf(c.u), c.segment) << c.u;
}

// The amp's loop evaluates the curve in vector lanes: the same bits as Evaluate for every
// curve shape, on both sides of every knot and far beyond, at the infinities and for a NaN.
TEST(YDistortionCurveLanes, GiveTheCurvesOwnValuesBitForBit) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> u = {-inf, -1e300, -3.0, 0.0, -0.0, 1e-300, -1e-300, 2.5, 1e300, inf};
  for (int32_t k = -3; k <= 3; ++k) {
    const double knot = k / 3.0;
    for (double at : {knot, std::nextafter(knot, -inf), std::nextafter(knot, inf), knot - 1e-12, knot + 1e-12}) {
      u.push_back(at);
    }
  }
  for (int32_t i = -1000; i <= 1000; ++i) u.push_back(i / 400.0 + 1e-7 * (i % 7));
  struct Case {
    double harshness, bias, imperfection, s1, s2;
  } cases[] = {{0.2, 0, 0.2, 0.3, -0.7}, {1, 0, 0, 0, 0}, {0.5, -0.3, 1, -0.9, 0.4}, {0, 1, 0.5, 1, 1}};
  for (const Case& c : cases) {
    YDistortionCurve curve;
    YDistortionCurve::Build(curve, c.harshness, c.bias, c.imperfection, c.s1, c.s2);
    YDistortionCurveLanes lanes;
    lanes.Take(curve);
    for (double x : u) {
      const double expected = curve.Evaluate(x);
      const double got = lanes.Evaluate(curve, x);
      EXPECT_TRUE(std::memcmp(&expected, &got, sizeof(double)) == 0 || (expected != expected && got != got))
          << x << ": " << expected << " against " << got;
    }
    EXPECT_TRUE(std::isnan(lanes.Evaluate(curve, std::nan(""))) == std::isnan(curve.Evaluate(std::nan(""))));
  }
}

TEST(YDistortion, TheAmpMakesOnlyOddHarmonicsUntilBiasMakesItAsymmetric) {
  const double rate = 48000;
  const std::vector<float> x = Sine(1000, rate, 48000 + 24000, 0.05);
  for (double bias : {0.0, 0.4}) {
    Rig rig(rate);
    SetByValue(rig.D().AmpSimulator, 1);
    SetByValue(rig.D().Imperfection, 0);
    SetByValue(rig.D().Feedback, 0);
    SetByValue(rig.D().Harshness, 0.6);
    SetByValue(rig.D().Drive, 0);
    SetByValue(rig.D().Bias, bias);
    rig.plugin->UpdateIfParametersChanged();
    rig.plugin->ResetProcessing();
    const std::vector<float> y = rig.Run(x);
    // One second after the filters settled: 1000 whole periods.
    const double fundamental = Harmonic(y, 24000, 1000, 1);
    ASSERT_GT(fundamental, 0.01);
    double even = 0;
    for (int32_t k : {2, 4, 6}) even = std::max(even, Harmonic(y, 24000, 1000, k));
    const double odd = Harmonic(y, 24000, 1000, 3);
    const double evenDb = 20 * std::log10(even / fundamental + 1e-300);
    if (bias == 0) {
      EXPECT_LT(evenDb, -100) << "even harmonics of a symmetric curve";
      EXPECT_GT(20 * std::log10(odd / fundamental), -60) << "the curve does distort";
    } else {
      EXPECT_GT(evenDb, -60) << "bias makes even harmonics";
    }
  }
}

TEST(YDistortion, TheGateCurveFollowsItsClosedFormAroundTheThreshold) {
  YDistortionGate gate;
  const double T = std::pow(10.0, -30 / 20.0);
  gate.SetThreshold(T / 10, T, 1.0);
  auto expected = [T](double x) {
    if (x <= T / 20) return 0.0;
    if (x <= 3 * T / 20) {
      const double s = (x - T / 20) / (T / 10);
      return T / 18 * s * s;
    }
    if (x <= 0.55 * T) return 10.0 / 9.0 * (x - T / 10);
    if (x <= 1.45 * T) {
      const double s = (x - 0.55 * T) / (0.9 * T);
      return 0.5 * T * (1 - s) * (1 - s) + 2 * T * s * (1 - s) + 1.45 * T * s * s;
    }
    return x <= 1 ? x : 1.0;
  };
  for (double f : {0.01, 0.05, 0.08, 0.12, 0.15, 0.3, 0.55, 0.8, 1.0, 1.2, 1.45, 2.0, 10.0}) {
    EXPECT_NEAR(gate.evaluator.GetValue(f * T), expected(f * T), 1e-12) << f;
  }
  EXPECT_NEAR(gate.evaluator.GetValue(T) / T, 0.9875, 1e-12);
  EXPECT_NEAR(gate.evaluator.GetValue(3.0), 1.0, 1e-12);
}

// A stretch's gains at once are the gains one level at a time, bit for bit, as the levels wander
// up and down over every segment of the curve, below its smallest level and above full scale.
TEST(YDistortion, TheGatesGainsOfAStretchAreItsGainsOneByOne) {
  const double T = std::pow(10.0, -30 / 20.0);
  YDistortionGate one;
  YDistortionGate stretch;
  one.SetThreshold(T / 10, T, 1.0);
  stretch.SetThreshold(T / 10, T, 1.0);
  const double levels[] = {0.3 * T, 0.3 * T, 2 * T, 0.01 * T, 0.0, 1e-11, 0.12 * T, 5.0, 0.5, 1.0 * T, 0.06 * T,
                           1.45 * T, 0.55 * T, 1.2, 0.9, std::nan(""), 0.14 * T, 3 * T, 0.04 * T, 0.7 * T};
  for (int32_t round = 0; round < 3; ++round) {
    std::vector<double> v(std::begin(levels), std::end(levels));
    if (round == 1) std::reverse(v.begin(), v.end());
    if (round == 2) v.resize(7);
    std::vector<double> expected;
    for (double x : v) expected.push_back(one.Gain(x));
    stretch.Gains(v.data(), static_cast<int32_t>(v.size()));
    for (size_t j = 0; j < v.size(); ++j) {
      EXPECT_TRUE(std::memcmp(&expected[j], &v[j], sizeof(double)) == 0) << round << " " << j << ": " << expected[j]
                                                                          << " against " << v[j];
    }
  }
}

TEST(YDistortion, AStretchWithinOneStraightSegmentGivesTheGainsOneByOne) {
  // Stretches whose levels stay above the knee (in one straight segment, which the stretch takes
  // without its walk) and ones that leave it at either end, hold a NaN or a level of nothing,
  // one after another on the same gates: the gains, and the segment and level the evaluator
  // keeps for the next stretch, are those of the levels one by one.
  const double T = std::pow(10.0, -30 / 20.0);
  YDistortionGate one;
  YDistortionGate stretch;
  one.SetThreshold(T / 10, T, 1.0);
  stretch.SetThreshold(T / 10, T, 1.0);
  const std::vector<double> stretches[] = {
      {2 * T, 0.5},
      {2 * T, 3 * T, 0.5, 0.9, 0.6, 0.8, 2.5 * T},
      {0.5, 0.7, 0.3, 0.4},
      {0.5, 0.7, 0.3, 1.2},
      {1.5, 2.0, 5.0},
      {1.5, 2.0, 5.0, 0.3 * T},
      {0.4, 0.3, std::nan(""), 0.5},
      {0.5, 1e-11, 0.6},
      {0.0, 0.0, 0.0},
      {0.02 * T, 0.02 * T, 0.03 * T},
      {0.7},
  };

  for (size_t k = 0; k < std::size(stretches); ++k) {
    std::vector<double> v = stretches[k];
    std::vector<double> expected;
    for (double x : v) expected.push_back(one.Gain(x));
    stretch.Gains(v.data(), static_cast<int32_t>(v.size()));
    for (size_t j = 0; j < v.size(); ++j) {
      EXPECT_TRUE(std::memcmp(&expected[j], &v[j], sizeof(double)) == 0)
          << "stretch " << k << " level " << j << ": " << expected[j] << " against " << v[j];
    }
    EXPECT_EQ(stretch.evaluator.LastSegment, one.evaluator.LastSegment) << "stretch " << k;
    EXPECT_EQ(stretch.evaluator.LastX, one.evaluator.LastX) << "stretch " << k;
  }
}

TEST(YDistortion, TheGateSeesTheMeanPowerOfTheChannels) {
  // A steady tone at the threshold on one channel of two is 3 dB below it for the gate.
  const double threshold = -20;
  const double level = std::pow(10.0, threshold / 20);
  for (int32_t channels : {1, 2}) {
    Rig rig(48000, channels);
    SetByValue(rig.D().GateThreshold, threshold);
    rig.plugin->UpdateIfParametersChanged();
    const int32_t n = 4800;
    double gain = 0;
    for (int32_t b = 0; b < 10; ++b) {
      ModuleRig::Buses in(1, n), out(1, n);
      for (int32_t i = 0; i < n; ++i) in[0][i] = static_cast<float>(level);
      rig.Process(in.Get(), out.Get(), n);
      gain = out[0][n - 1] / level;
    }
    const double v = channels == 1 ? level : level / std::sqrt(2.0);
    EXPECT_NEAR(gain, rig.D().gate.evaluator.GetValue(v) / v, 1e-6) << channels;
  }
}

TEST(YDistortion, EveryDestroyerStageGivesItsShape) {
  struct Case {
    const char* stage;
    double bits;
    float in;
    float out;
  } cases[] = {{"Fatalizer", 2, -0.5f, 0.25f},         {"Devastator", 2, 0.25f, 0.5f},
               {"Devastator", 2, -0.25f, -0.5f},        {"Annihilator", 2, 1.5f, 1.0f},
               {"Annihilator", 2, 3.0f, -1.0f},         {"Demolisher", 2, 1.0f, 1.0f},
               {"Demolisher", 2, 0.5f, 0.70710678f},    {"Crusher", 1, 0.3f, 0.5f},
               {"Crusher", 1, 0.2f, 0.0f},              {"Crusher", 5, 0.3f, 0.3125f},
               {"Crusher", 2.5, 0.3f, static_cast<float>(std::nearbyint(0.3 * std::pow(2, 2.5)) / std::pow(2, 2.5))}};
  for (const Case& c : cases) {
    Rig rig;
    YDistortion& d = rig.D();
    SetByValue(d.Destroyer, 1);
    SetByValue(d.CrusherBits, c.bits);
    const std::string stage = c.stage;
    YIntPercentParameter& amount = stage == "Fatalizer"     ? d.Fatalizer
                                   : stage == "Devastator"  ? d.Devastator
                                   : stage == "Annihilator" ? d.Annihilator
                                   : stage == "Demolisher"  ? d.Demolisher
                                                            : d.Crusher;
    SetByValue(amount, 1);
    // The first block fades the stage in from 0; the second has it whole.
    const std::vector<float> y = rig.Run(std::vector<float>(64, c.in), 32);
    EXPECT_NEAR(y[40], c.out, 1e-6) << c.stage << " " << c.in;
    const double half = std::clamp(c.in + 0.5 * (c.out - c.in), -1.0, 1.0);
    EXPECT_NEAR(y[16], half, std::fabs(c.out - c.in) / 31 + 1e-6) << "fade " << c.stage;
  }
}

TEST(YDistortion, TheWholeCrusherOnWholeBitsGivesItsBlendsBits) {
  // At its whole amount on a grid of whole bits every sample is x + 1 (S(x) - x) worked out in
  // doubles, to the bit: halfway between two steps (ties to the even one), just beside them,
  // tiny, zeros of both signs, beyond full scale (the chain's clamp follows) and so far beyond
  // that the step count saturates.
  std::vector<float> x;
  for (int32_t k = -160; k <= 160; ++k) {
    x.push_back(static_cast<float>(k) / 64.0f);
    x.push_back(std::nextafter(static_cast<float>(k) / 64.0f, 2.0f));
    x.push_back(std::nextafter(static_cast<float>(k) / 64.0f, -2.0f));
  }
  for (int32_t k = 0; k < 700; ++k) x.push_back(static_cast<float>(std::sin(0.37 * k) * 1.7));
  for (float v : {1e-30f, -1e-30f, 0.0f, -0.0f, 0.0078125f, -0.0078125f, 4e7f, -1e9f, 1e30f, -1e30f}) {
    x.push_back(v);
  }
  const int32_t length = static_cast<int32_t>(x.size());
  for (int32_t bits = 1; bits <= 5; ++bits) {
    Rig rig;
    SetByValue(rig.D().Destroyer, 1);
    SetByValue(rig.D().CrusherBits, bits);
    SetByValue(rig.D().Crusher, 1);
    // The first block fades the crusher in; the second has it whole.
    std::vector<float> twice(x);
    twice.insert(twice.end(), x.begin(), x.end());
    const std::vector<float> y = rig.Run(twice, length);
    const double q = std::exp(bits * std::log(2.0));
    for (int32_t i = 0; i < length; ++i) {
      const double v = x[static_cast<size_t>(i)];
      const double crushed = std::clamp(std::nearbyint(q * v), -2147483648.0, 2147483647.0) / q;
      const float expected = std::clamp(static_cast<float>(v + 1.0 * (crushed - v)), -1.0f, 1.0f);
      const float got = y[static_cast<size_t>(length + i)];
      EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << bits << " bits, " << v << ": " << got;
    }
  }
}

TEST(YDistortion, ReducerAndSampleAndHoldLatchAtTheirIntervals) {
  // A ramp shows every latch as a step of the output.
  auto steps = [](const std::vector<float>& y, size_t from) {
    std::vector<size_t> at;
    for (size_t i = from; i < y.size(); ++i) {
      if (y[i] != y[i - 1]) at.push_back(i);
    }
    return at;
  };
  std::vector<float> ramp(400);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 1000.0f;
  {
    Rig rig(44100);
    SetByValue(rig.D().Destroyer, 1);
    SetByValue(rig.D().Reducer, 4410);
    const std::vector<float> y = rig.Run(ramp, 100);
    // Linear interpolation between latched samples, one period late: the slope is the
    // ramp's own, and latches come every 10 samples.
    for (size_t i = 40; i < y.size(); ++i) EXPECT_NEAR(y[i] - y[i - 1], 0.001, 2e-6) << i;
    EXPECT_NEAR(y[200], ramp[200 - 10], 1e-3);
  }
  {
    Rig rig(48000);
    SetByValue(rig.D().Destroyer, 1);
    SetByValue(rig.D().SampleAndHold, 1);
    SetByValue(rig.D().SampleAndHoldCharacter, 0.5);
    const std::vector<float> y = rig.Run(ramp, 100);
    const std::vector<size_t> at = steps(y, 1);
    ASSERT_GE(at.size(), 10u);
    for (size_t k = 1; k < at.size(); ++k) EXPECT_EQ(at[k] - at[k - 1], 25u);
  }
  {
    Rig rig(44100);
    SetByValue(rig.D().Destroyer, 1);
    SetByValue(rig.D().Reducer, 20000);
    SetByValue(rig.D().SampleAndHoldCharacter, 0);
    SetByValue(rig.D().SampleAndHold, 1);
    EXPECT_EQ(rig.Run(ramp, 100), ramp) << "Reducer Off and a hold of 0 samples change nothing";
  }
}

TEST(YDistortion, EachChannelOfTheDestroyerSoundsAsItWouldAlone) {
  // A stereo block runs the Reducer, the sample and hold, the whole Crusher on whole bits and
  // the clamp in one pass over both channels; each channel comes out as a one-channel module
  // (every stage's own pass) makes it from its signal alone, bit for bit, over blocks of many
  // lengths, with stages that fade in or out between them, samples beyond full scale and
  // beyond 2^25, and zeros of both signs.
  struct Case {
    const char* name;
    double reducer;
    double hold;
    double holdLength;
    double crusher;
    double bits;
  };
  const Case cases[] = {{"the product's Redux", 4000, 1, 0.23, 1, 5},  {"the Reducer alone", 3000, 0, 0.1, 0, 2},
                        {"half a hold", 20000, 0.5, 0.3, 0, 2},         {"the Crusher alone", 20000, 0, 0.1, 1, 3},
                        {"a hold of no samples", 9000, 1, 0, 1, 1},    {"2.5 bits", 4000, 1, 0.23, 1, 2.5},
                        {"half the Crusher", 4000, 1, 0.23, 0.5, 5}};
  const int32_t blocks[] = {256, 100, 37, 1, 512, 64, 255, 300};
  int32_t n = 0;
  for (const int32_t b : blocks) n += 2 * b;
  std::vector<float> signals[2] = {Sine(220, 48000, n, 1.4), Sine(1370, 48000, n, 0.7)};
  for (const float v : {4e7f, -1e9f, 0.0f, -0.0f, 1e30f}) {
    signals[0][static_cast<size_t>(n / 3)] = v;
    signals[1][static_cast<size_t>(n / 2)] = v;
  }
  // A run beyond 2^25 up to the end of the second block: the Reducer's and the hold's memories
  // carry it into a block of samples within full scale, where the Crusher's float steps would
  // turn it into the wrong end.
  for (int32_t i = blocks[0] + blocks[1] - 24; i < blocks[0] + blocks[1]; ++i) {
    signals[0][static_cast<size_t>(i)] = 1e30f;
    signals[1][static_cast<size_t>(i)] = 3e29f;
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto run = [&](int32_t channels, const std::vector<float>* inputs) {
      Rig rig(48000, channels);
      YDistortion& d = rig.D();
      SetByValue(d.Destroyer, 1);
      SetByValue(d.Reducer, k.reducer);
      SetByValue(d.SampleAndHold, k.hold);
      SetByValue(d.SampleAndHoldCharacter, k.holdLength);
      SetByValue(d.CrusherBits, k.bits);
      std::vector<std::vector<float>> y(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(n)));
      int32_t at = 0;
      for (int32_t round = 0; round < 2; ++round) {
        for (const int32_t length : blocks) {
          // The Crusher fades in over the first block and out and in again at the second round.
          SetByValue(d.Crusher, round == 1 && length == 1 ? 0.0 : k.crusher);
          ModuleRig::Buses in(1, length), out(1, length);
          for (int32_t c = 0; c < channels; ++c) {
            std::copy_n(inputs[c].begin() + at, length, in[static_cast<size_t>(c)].begin());
          }
          rig.Process(in.Get(), out.Get(), length);
          for (int32_t c = 0; c < channels; ++c) {
            std::copy_n(out[static_cast<size_t>(c)].begin(), length, y[static_cast<size_t>(c)].begin() + at);
          }
          at += length;
        }
      }
      return y;
    };
    const auto both = run(2, signals);
    for (int32_t c = 0; c < 2; ++c) {
      const auto alone = run(1, &signals[c]);
      const std::vector<float>& y = both[static_cast<size_t>(c)];
      EXPECT_NE(alone[0], signals[c]) << "channel " << c;
      EXPECT_EQ(std::memcmp(alone[0].data(), y.data(), y.size() * sizeof(float)), 0) << "channel " << c;
    }
  }
}

TEST(YDistortion, TheGateGivesEveryStretchItsGainsWhateverTheBlock) {
  // A stereo block's stretches have their gains applied while the next stretch is detected; the
  // samples are those of blocks of one stretch or less, which apply each stretch's gains at
  // once, bit for bit, in place and apart, at a threshold whose curve the level crosses.
  const int32_t n = 4096;
  std::vector<float> signals[2] = {Sine(220, 48000, n, 0.02), Sine(1370, 48000, n, 0.01)};
  for (int32_t i = 0; i < n; ++i) {
    const float swell = static_cast<float>(0.5 + 0.5 * std::sin(2 * kPi * i / 1500.0));
    signals[0][static_cast<size_t>(i)] *= swell;
    signals[1][static_cast<size_t>(i)] *= 1 - swell;
  }
  auto run = [&](int32_t block, bool inPlace) {
    Rig rig;
    YDistortion& d = rig.D();
    d.gate.SetThreshold(0.003, 0.01, 1.0);
    double meanSquare = 0;
    double level = 0;
    std::vector<std::vector<float>> y = {signals[0], signals[1]};
    std::vector<std::vector<float>> out(2, std::vector<float>(static_cast<size_t>(n)));
    for (int32_t at = 0; at < n; at += block) {
      const int32_t m = std::min(block, n - at);
      float* ins[2] = {y[0].data() + at, y[1].data() + at};
      float* outs[2] = {out[0].data() + at, out[1].data() + at};
      d.gate.Process(meanSquare, level, ins, inPlace ? ins : outs, m, 2);
    }
    return inPlace ? y : out;
  };
  const auto stretch = run(64, false);
  EXPECT_NE(stretch[0], signals[0]);
  for (const int32_t block : {256, 1000, 4096}) {
    for (const bool inPlace : {false, true}) {
      const auto y = run(block, inPlace);
      for (size_t c = 0; c < 2; ++c) {
        EXPECT_EQ(std::memcmp(stretch[c].data(), y[c].data(), static_cast<size_t>(n) * sizeof(float)), 0)
            << block << (inPlace ? " in place" : " apart") << ", channel " << c;
      }
    }
  }
}

TEST(YDistortion, TheGateWorksEachSampleAsTheOneSampleDetectorDoes) {
  // The gate's stretches take their powers and gains several samples a step; each sample must
  // still be the one-sample detector's, bit for bit, for every channel count, with blocks whose
  // lengths leave samples outside the steps, in place and apart.
  const int32_t n = 1500;
  std::vector<float> signals[3] = {Sine(220, 48000, n, 0.02), Sine(1370, 48000, n, 0.01), Sine(90, 48000, n, 0.015)};
  for (int32_t i = 0; i < n; ++i) {
    const float swell = static_cast<float>(0.5 + 0.5 * std::sin(2 * kPi * i / 700.0));
    signals[0][static_cast<size_t>(i)] *= swell;
    signals[1][static_cast<size_t>(i)] *= 1 - swell;
  }
  for (const int32_t channels : {1, 2, 3}) {
    Rig rig;
    YDistortionGate one = rig.D().gate;
    one.SetThreshold(0.003, 0.01, 1.0);
    std::vector<std::vector<float>> expected(static_cast<size_t>(channels), std::vector<float>(n));
    double power = 0;
    double level = 0;
    for (int32_t i = 0; i < n; ++i) {
      double p = 0;
      if (channels == 1) {
        const double x = signals[0][static_cast<size_t>(i)];
        p = x * x;
      } else if (channels == 2) {
        const float l = signals[0][static_cast<size_t>(i)];
        const float r = signals[1][static_cast<size_t>(i)];
        p = 0.5 * static_cast<double>(l * l + r * r);
      } else {
        for (int32_t c = 0; c < channels; ++c) {
          const float x = signals[c][static_cast<size_t>(i)];
          p += static_cast<double>(x * x);
        }
        p /= channels;
      }
      power = one.weightOld * power + one.weightNew * p;
      const double root = std::sqrt(power);
      level = root + (level - root) * (root > level ? one.attack : one.release);
      const double gain = one.Gain(level);
      for (int32_t c = 0; c < channels; ++c) {
        expected[static_cast<size_t>(c)][static_cast<size_t>(i)] =
            static_cast<float>(signals[c][static_cast<size_t>(i)] * gain);
      }
    }
    for (const int32_t block : {1, 7, 67, 301, n}) {
      for (const bool inPlace : {false, true}) {
        YDistortionGate gate = rig.D().gate;
        gate.SetThreshold(0.003, 0.01, 1.0);
        double meanSquare = 0;
        double smoothed = 0;
        std::vector<std::vector<float>> y(signals, signals + channels);
        std::vector<std::vector<float>> out(static_cast<size_t>(channels), std::vector<float>(n));
        for (int32_t at = 0; at < n; at += block) {
          const int32_t m = std::min(block, n - at);
          float* ins[3];
          float* outs[3];
          for (int32_t c = 0; c < channels; ++c) {
            ins[c] = y[static_cast<size_t>(c)].data() + at;
            outs[c] = out[static_cast<size_t>(c)].data() + at;
          }
          gate.Process(meanSquare, smoothed, ins, inPlace ? ins : outs, m, channels);
        }
        const auto& result = inPlace ? y : out;
        for (int32_t c = 0; c < channels; ++c) {
          EXPECT_EQ(std::memcmp(expected[static_cast<size_t>(c)].data(), result[static_cast<size_t>(c)].data(),
                                static_cast<size_t>(n) * sizeof(float)),
                    0)
              << channels << " channels, block " << block << (inPlace ? " in place" : " apart") << ", channel " << c;
        }
      }
    }
  }
}

TEST(YDistortion, TheChainPassesWithinFullScaleAndAppliesTheStyleGainWithTheAmpOff) {
  const std::vector<float> x = Sine(440, 48000, 2000, 0.9);
  Rig rig;
  EXPECT_EQ(rig.Run(x), x);
  std::vector<float> loud = x;
  loud[100] = 3.0f;
  loud[200] = -7.0f;
  const std::vector<float> clamped = rig.Run(loud);
  EXPECT_EQ(clamped[100], 1.0f);
  EXPECT_EQ(clamped[200], -1.0f);
  SetByValue(rig.D().Style, 10);  // "Pop", -3 dB
  rig.plugin->UpdateIfParametersChanged();
  EXPECT_EQ(rig.D().styleSectionCount, 6);
  const std::vector<float> pop = rig.Run(x);
  for (size_t i = 0; i < x.size(); i += 37) EXPECT_NEAR(pop[i], x[i] * std::pow(10.0, -3 / 20.0), 1e-6);
  SetByValue(rig.D().Style, 0);
  rig.plugin->UpdateIfParametersChanged();
  EXPECT_EQ(rig.D().styleSectionCount, 0);
  EXPECT_EQ(rig.D().styleGain, 1.0f);
}

TEST(YDistortion, FilterDesignsStayBelowNyquistAtEveryRate) {
  for (double rate : {22050.0, 32000.0, 44100.0}) {
    Rig rig(rate);
    SetByValue(rig.D().AmpSimulator, 1);
    SetByValue(rig.D().Equalizer, 1);
    SetByValue(rig.D().Treble, 12);
    rig.plugin->UpdateIfParametersChanged();
    EXPECT_NEAR(rig.D().filters[0].frequency, std::min(0.499 * rate, 15000.0), 1e-9);
    for (int32_t style = 1; style < kDistortionStyleCount; ++style) {
      SetByValue(rig.D().Style, style);
      rig.plugin->UpdateIfParametersChanged();
      for (int32_t k = 0; k < rig.D().styleSectionCount; ++k) EXPECT_LT(rig.D().styleSections[k].frequency, rate / 2);
      for (int32_t k = 0; k < rig.D().styleSectionCount; ++k) {
        EXPECT_TRUE(Stable(rig.D().styleSections[k])) << rate << " " << kDistortionStyles[style].name << " " << k;
      }
    }
    for (const YBiquad& f : rig.D().filters) EXPECT_TRUE(Stable(f)) << rate << " " << f.frequency;
    EXPECT_LT(rig.D().filters[8].frequency, rate / 2);
  }
  Rig low(22050);
  EXPECT_NEAR(low.D().filters[0].frequency, 11002.95, 1e-9);
}

TEST(YDistortion, ANaNOrInfiniteSampleLeavesNoTraceAfterItsBlock) {
  const std::vector<float> x = Sine(220, 48000, 4096, 0.5);
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    Rig hit;
    Rig clean;
    for (Rig* r : {&hit, &clean}) {
      SetByValue(r->D().GateThreshold, -60);
      SetByValue(r->D().AmpSimulator, 1);
      SetByValue(r->D().Destroyer, 1);
      SetByValue(r->D().Equalizer, 1);
      SetByValue(r->D().Devastator, 0.5);
      SetByValue(r->D().Reducer, 3000);
      SetByValue(r->D().Crusher, 0.5);
      r->plugin->UpdateIfParametersChanged();
    }
    std::vector<float> spoiled = x;
    std::vector<float> silenced = x;
    spoiled[700] = bad;
    silenced[700] = 0;
    const std::vector<float> y = hit.Run(spoiled);
    const std::vector<float> reference = clean.Run(silenced);
    for (float v : y) ASSERT_TRUE(std::isfinite(v));
    EXPECT_EQ(std::vector<float>(y.begin() + 1024, y.end()), std::vector<float>(reference.begin() + 1024, reference.end()));
  }
}

TEST(YDistortion, TextsDefaultsAndStoredFormsFollowTheProduct) {
  struct Case {
    const char* product;
    bool amp, destroyer, equalizer;
  } cases[] = {{"Test", true, false, true}, {"YSkandor", false, true, false}, {"My ySKANDOR 2", false, true, false}};
  for (const Case& c : cases) {
    Rig rig(48000, 2, c.product);
    YDistortion fresh(moduletest::Context(c.product));
    fresh.CreateParameters();
    EXPECT_EQ(fresh.AmpSimulator.IsOn(), c.amp) << c.product;
    EXPECT_EQ(fresh.Destroyer.IsOn(), c.destroyer) << c.product;
    EXPECT_EQ(fresh.Equalizer.IsOn(), c.equalizer) << c.product;
  }
  Rig rig;
  YDistortion& d = rig.D();
  struct Text {
    YParameter& parameter;
    double value;
    const char* text;
  } texts[] = {{d.Bias, 0, "0% (transistor)"},   {d.Bias, -0.3, "-30% (tube)"},    {d.Bias, 0.5, "50% (extreme)"},
               {d.Bias, -0.25, "-25% (tube)"},   {d.Bias, 0.249, "25% (transistor)"}, {d.Bias, -1, "-100% (extreme)"},
               {d.Reducer, 20000, "Off"},        {d.GateThreshold, -120, "Off"},   {d.GateThreshold, -70, "-70.00 dB"},
               {d.Color, 0.3, "30%"}};
  for (const Text& t : texts) {
    const double x = t.parameter.GetValueObject()->ToNormalized(t.value);
    EXPECT_TRUE(t.parameter.FormatValue(x) == YString::ConstructFromAscii(t.text))
        << t.text << " got " << testutil::S(t.parameter.FormatValue(x));
  }
  EXPECT_NEAR(d.Bias.ParseValue(YString("-30")), d.Bias.value.ToNormalized(-0.3), 1e-12);
  // The style names are read long after the constructor that listed them has returned.
  for (int32_t style = 0; style < kDistortionStyleCount; ++style) {
    const double x = static_cast<double>(style) / (kDistortionStyleCount - 1);
    EXPECT_TRUE(d.Style.FormatValue(x) == YString::ConstructFromAscii(kDistortionStyles[style].name)) << style;
  }
  // Reducer is stored as log10 of its frequency and snaps onto its ends.
  EXPECT_NEAR(d.Reducer.ToStored(1000), 3, 1e-12);
  EXPECT_EQ(d.Reducer.FromStored(std::log10(19999.99995)), 20000);
  EXPECT_EQ(d.Reducer.FromStored(std::log10(20.00005)), 20);
  EXPECT_EQ(d.GetTailLength(), 6144);
  EXPECT_EQ(d.ownParameters.count, 28);
}

TEST(YDistortion, OnlyTheDesignParametersAskForARedesign) {
  Rig rig;
  YDistortion& d = rig.D();
  struct Case {
    YParameter& parameter;
    double value;
    bool marks;
  } cases[] = {{d.Drive, 12, false},       {d.OutputGain, 3, false},   {d.DryWet, 0.5, false},
               {d.Destroyer, 1, false},    {d.Fatalizer, 0.4, false},  {d.Reducer, 1000, false},
               {d.SampleAndHold, 0.3, false}, {d.Crusher, 0.2, false}, {d.CrusherBits, 3, false},
               {d.Style, 4, true},         {d.Bass, 6, true},          {d.Color, 0.8, true},
               {d.GateThreshold, -40, true}, {d.Treble, -3, true}};
  for (const Case& c : cases) {
    rig.plugin->UpdateIfParametersChanged();
    SetByValue(c.parameter, c.value);
    EXPECT_EQ((rig.plugin->flagsB & YAudioPlugin::kParametersChanged) != 0, c.marks)
        << testutil::S(YString(c.parameter.name));
  }
}

TEST(YDistortion, StatesOfOneModuleKeepTheirContextsApartAndTheSettingsRoundTrip) {
  Rig rig;
  YDistortion& d = rig.D();
  SetByValue(d.AmpSimulator, 1);
  SetByValue(d.Destroyer, 1);
  SetByValue(d.Equalizer, 1);
  SetByValue(d.Fatalizer, 0.3);
  // A silent block brings every ramp of the module to its target and leaves the memory at
  // rest, so that each context below starts where a fresh module would after such a block.
  rig.Run(std::vector<float>(256, 0.0f), 256);
  const int32_t size = d.ConstructState(nullptr);
  ASSERT_GE(size, static_cast<int32_t>(sizeof(YDistortionState)));
  std::vector<std::unique_ptr<char[]>> memory;
  YDistortionState* states[2];
  for (auto*& s : states) {
    memory.emplace_back(new char[static_cast<size_t>(size)]);
    EXPECT_EQ(d.ConstructState(memory.back().get()), size);
    s = reinterpret_cast<YDistortionState*>(memory.back().get());
    EXPECT_TRUE(d.PrepareState(YMIDINoteEvent{}, s));
  }
  // Two contexts interleaved on one module give what two modules give each on its own.
  const std::vector<float> a = Sine(300, 48000, 2048, 0.2);
  const std::vector<float> b = Sine(1700, 48000, 2048, 0.6);
  Rig soloA, soloB;
  for (Rig* r : {&soloA, &soloB}) {
    moduletest::StoreRoundTrip(*rig.plugin, *r->plugin);
    // As after a load: every processing value at its loaded value, the design redone.
    for (YParameter* p : r->plugin->ownParameters) p->SnapToTarget();
    r->plugin->UpdateParameters();
    r->Run(std::vector<float>(256, 0.0f), 256);
    EXPECT_EQ(r->D().Fatalizer.GetProcessing(), 0.3);
    EXPECT_TRUE(r->D().AmpSimulator.IsOn());
  }
  const std::vector<float> expectA = soloA.Run(a, 256);
  const std::vector<float> expectB = soloB.Run(b, 256);
  std::vector<float> gotA(a.size()), gotB(b.size());
  for (size_t at = 0; at < a.size(); at += 256) {
    for (int32_t k = 0; k < 2; ++k) {
      const std::vector<float>& x = k == 0 ? a : b;
      std::vector<float>& y = k == 0 ? gotA : gotB;
      ModuleRig::Buses in(1, 256), out(1, 256);
      for (int32_t i = 0; i < 256; ++i) in[0][i] = in[1][i] = x[at + static_cast<size_t>(i)];
      d.UpdateIfParametersChanged();
      EXPECT_EQ(d.ProcessBlock(nullptr, states[k], in.Get(), out.Get(), 256, false), 0);
      std::copy(out[0].begin(), out[0].end(), y.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  EXPECT_EQ(gotA, expectA);
  EXPECT_EQ(gotB, expectB);
  for (auto* s : states) s->~YDistortionState();
}

TEST(YDistortion, RunsInTheModularHost) {
  const double energy = moduletest::EnergyThroughModularHost<YDistortion>("Distortion", Sine(440, 48000, 512, 0.3), 8, 0, false);
  EXPECT_GT(energy, 1.0) << "the amp's drive is heard through the host";
}

TEST(YDistortion, TheCurvesDriftAtTheSameSpeedWhateverTheBlockSize) {
  // Past the hold of 256 steps of 512 samples the curves drift; a run in blocks of 7 and one
  // in blocks of 4096 give what blocks of 512 give, sample for sample.
  const std::vector<float> x = Sine(220, 48000, 256 * 512 + 48000, 0.4);
  std::vector<float> reference;
  for (int32_t block : {512, 7, 4096}) {
    Rig rig;
    SetByValue(rig.D().AmpSimulator, 1);
    SetByValue(rig.D().Imperfection, 100);
    rig.plugin->UpdateIfParametersChanged();
    const std::vector<float> y = rig.Run(x, block);
    if (reference.empty()) {
      reference = y;
      continue;
    }
    float worst = 0;
    for (size_t i = 0; i < y.size(); ++i) worst = std::max(worst, std::fabs(y[i] - reference[i]));
    EXPECT_EQ(worst, 0.0f) << "blocks of " << block;
  }
}

TEST(YDistortion, ADriftStepWithoutImperfectionsKeepsTheCurveButTakesUpAMovedHarshness) {
  // Without imperfections the drift sines play no part: builds with any two give one curve,
  // bit for bit, which a drift step may keep.
  YDistortionCurve still;
  YDistortionCurve moved;
  YDistortionCurve::Build(still, 0.7, 0.6, 0, 0.3, -0.7);
  YDistortionCurve::Build(moved, 0.7, 0.6, 0, -0.9, 0.4);
  EXPECT_EQ(std::memcmp(still.coefficients, moved.coefficients, sizeof still.coefficients), 0);
  EXPECT_EQ(still.gain, moved.gain);
  // A harshness set during the hold is heard from the first step after it all the same.
  Rig rig;
  SetByValue(rig.D().AmpSimulator, 1);
  SetByValue(rig.D().Imperfection, 0);
  rig.plugin->UpdateIfParametersChanged();
  rig.plugin->ResetProcessing();
  const double before = rig.D().Harshness.GetProcessing();
  SetByValue(rig.D().Harshness, 70);
  rig.plugin->UpdateIfParametersChanged();
  const double after = rig.D().Harshness.GetProcessing();
  ASSERT_NE(before, after);
  const auto holds = [&rig](double harshness) {
    YDistortionCurve curve;
    YDistortionCurve::Build(curve, harshness, rig.D().Bias.GetProcessing(), 0, 0, 0);
    for (const YDistortionCurve& c : rig.D().ownState.curves) {
      if (std::memcmp(curve.coefficients, c.coefficients, sizeof curve.coefficients) != 0) return false;
    }
    return true;
  };
  rig.Run(Sine(220, 48000, 255 * 512, 0.4), 4096);
  EXPECT_TRUE(holds(before)) << "the hold of 256 steps";
  rig.Run(Sine(220, 48000, 2 * 512, 0.4), 512);
  EXPECT_TRUE(holds(after)) << "the first step after the hold";
}

TEST(YDistortion, EachChannelOfTheAmpSoundsAsItWouldAlone) {
  // Two channels with different signals: each comes out as a one-channel module makes it from
  // its signal alone, bit for bit, with the fed-back share delayed or not, without feedback,
  // and with a delay shorter than the block (8 kHz: 80 samples), whose ring turns within it;
  // and past the drift's hold, with imperfections, whose curves the loop builds anew every
  // step, in blocks across which the steps fall (there only the first channel, as the drift
  // gives each channel a phase of its own).
  struct Case {
    double rate;
    double feedback;
    double character;
    double imperfection;
  };
  const Case cases[] = {{48000, 80, 40, 0},  {48000, 80, 100, 0}, {48000, 0, 40, 0},
                        {8000, 80, 40, 0},   {8000, 100, 0, 0},   {48000, 80, 100, 60}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.rate << " Hz, feedback " << k.feedback << ", character " << k.character
                                      << ", imperfection " << k.imperfection);
    const int32_t block = k.imperfection > 0 ? 384 : 512;
    const int32_t n = k.imperfection > 0 ? 375 * block : 3 * 4096;
    std::vector<float> signals[2] = {Sine(220, k.rate, n, 0.4), Sine(1370, k.rate, n, 0.7)};
    // Zeros of both signs, which the amp's sums must carry as the one-channel loop does.
    for (int32_t i = 1000; i < 1040; ++i) signals[0][static_cast<size_t>(i)] = (i & 1) != 0 ? -0.0f : 0.0f;
    auto configure = [&k](Rig& rig) {
      SetByValue(rig.D().AmpSimulator, 1);
      SetByValue(rig.D().Imperfection, k.imperfection);
      SetByValue(rig.D().Feedback, k.feedback);
      SetByValue(rig.D().Character, k.character);
      SetByValue(rig.D().Harshness, 70);
      rig.plugin->UpdateIfParametersChanged();
      rig.plugin->ResetProcessing();
    };
    auto run = [n, block](Rig& rig, const std::vector<float>* inputs, int32_t channels) {
      std::vector<std::vector<float>> y(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(n)));
      for (int32_t at = 0; at < n; at += block) {
        ModuleRig::Buses in(1, block), out(1, block);
        for (int32_t c = 0; c < channels; ++c) {
          std::copy_n(inputs[c].begin() + at, block, in[static_cast<size_t>(c)].begin());
        }
        rig.Process(in.Get(), out.Get(), block);
        for (int32_t c = 0; c < channels; ++c) {
          std::copy_n(out[static_cast<size_t>(c)].begin(), block, y[static_cast<size_t>(c)].begin() + at);
        }
      }
      return y;
    };
    Rig stereo(k.rate);
    configure(stereo);
    const auto both = run(stereo, signals, 2);
    for (int32_t c = 0; c < (k.imperfection > 0 ? 1 : 2); ++c) {
      Rig mono(k.rate, 1);
      configure(mono);
      const auto alone = run(mono, &signals[c], 1);
      double loudest = 0;
      for (float v : alone[0]) loudest = std::max(loudest, std::fabs(static_cast<double>(v)));
      ASSERT_GT(loudest, 0.05) << c;
      const std::vector<float>& y = both[static_cast<size_t>(c)];
      EXPECT_EQ(std::memcmp(alone[0].data(), y.data(), y.size() * sizeof(float)), 0) << "channel " << c;
    }
  }
}

TEST(YDistortion, AResetAmpHearsItsNewCurvesAtOnce) {
  // The stereo loop keeps its curves' record from block to block; a reset builds new curves
  // where the old ones lay, which the run after it hears as the one-channel loop (which keeps
  // no record) hears them, bit for bit.
  // (A drive that stays short of full scale, where the curves would give one square wave.)
  const std::vector<float> x = Sine(220, 48000, 4 * 512, 0.1);
  auto configure = [](Rig& rig, double harshness) {
    SetByValue(rig.D().AmpSimulator, 1);
    SetByValue(rig.D().Drive, 0);
    SetByValue(rig.D().Feedback, 20);
    SetByValue(rig.D().Character, 100);
    SetByValue(rig.D().Harshness, harshness);
    rig.plugin->UpdateIfParametersChanged();
    rig.plugin->ResetProcessing();
  };
  Rig stereo;
  Rig mono(48000, 1);
  std::vector<float> heard[2][2];  // [run][rig]
  for (int32_t run = 0; run < 2; ++run) {
    configure(stereo, run == 0 ? 0.9 : 0.3);
    configure(mono, run == 0 ? 0.9 : 0.3);
    heard[run][0] = stereo.Run(x);
    heard[run][1] = mono.Run(x);
    EXPECT_EQ(std::memcmp(heard[run][0].data(), heard[run][1].data(), x.size() * sizeof(float)), 0) << run;
  }
  EXPECT_NE(std::memcmp(heard[0][0].data(), heard[1][0].data(), x.size() * sizeof(float)), 0);
}

TEST(YDistortion, TheLinesCountAsFiniteOnlyWhileEveryBlockThatWroteThemWasPlain) {
  // The amp's loop leaves out its look over the lines' values while they are known finite: from
  // the preparation's silence on, through blocks of finite memory and inputs, until a block
  // that is not (here a NaN in the fed-back value, which that block's loop carries into the
  // line) may have fed a NaN back. Its output is the one of a loop that looks at the lines
  // every block, bit for bit, before and after that block.
  const std::vector<float> x = Sine(330, 48000, 6 * 512, 0.6);
  auto configure = [](Rig& rig) {
    SetByValue(rig.D().AmpSimulator, 1);
    SetByValue(rig.D().Feedback, 80);
    SetByValue(rig.D().Character, 40);
    rig.plugin->UpdateIfParametersChanged();
    rig.plugin->ResetProcessing();
  };
  Rig known;
  Rig looked;
  configure(known);
  configure(looked);
  EXPECT_TRUE(known.D().ownState.linesFinite);
  for (int32_t b = 0; b < 6; ++b) {
    const std::vector<float> block(x.begin() + b * 512, x.begin() + (b + 1) * 512);
    if (b == 2) {
      for (Rig* r : {&known, &looked}) r->D().ownState.feedback[1] = std::numeric_limits<double>::quiet_NaN();
    }
    looked.D().ownState.linesFinite = false;
    const std::vector<float> a = known.Run(block);
    const std::vector<float> c = looked.Run(block);
    EXPECT_EQ(std::memcmp(a.data(), c.data(), a.size() * sizeof(float)), 0) << "block " << b;
    EXPECT_EQ(known.D().ownState.linesFinite, b < 2) << "block " << b;
  }
  known.plugin->ResetProcessing();
  EXPECT_TRUE(known.D().ownState.linesFinite);
}

TEST(YDistortion, ANonFiniteValueInAnyOfTheLoopsMemoryMakesItsBlockNotPlain) {
  // The loop's look at its memory before a block: the fed-back value and the feedback
  // section's four history values of either channel. One that is not finite makes the block
  // not plain (and so the lines no longer known finite); the largest finite value does not.
  struct Case {
    int32_t field;  // 0 the fed-back value, 1 .. 4 the section's x1, x2, y1, y2
    int32_t channel;
    double value;
    bool plain;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double largest = std::numeric_limits<double>::max();
  const Case cases[] = {{0, 0, inf, false},     {0, 1, -inf, false},   {1, 0, nan, false},    {1, 1, inf, false},
                        {2, 0, -inf, false},    {2, 1, nan, false},    {3, 0, inf, false},    {3, 1, -inf, false},
                        {4, 0, nan, false},     {4, 1, inf, false},    {0, 1, largest, true}, {4, 0, -largest, true},
                        {2, 1, 1e-310, true}};
  const std::vector<float> x = Sine(330, 48000, 512, 0.6);
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "field " << k.field << ", channel " << k.channel << ", value " << k.value);
    Rig rig;
    SetByValue(rig.D().AmpSimulator, 1);
    SetByValue(rig.D().Feedback, 80);
    SetByValue(rig.D().Character, 40);
    rig.plugin->UpdateIfParametersChanged();
    rig.plugin->ResetProcessing();
    rig.Run(x);
    ASSERT_TRUE(rig.D().ownState.linesFinite);
    YDistortionState& state = rig.D().ownState;
    const size_t c = static_cast<size_t>(k.channel);
    YBiquadState& section = state.inputFilters[2][c];
    double* const fields[5] = {&state.feedback[c], &section.x1, &section.x2, &section.y1, &section.y2};
    *fields[k.field] = k.value;
    rig.Run(x);
    EXPECT_EQ(state.linesFinite, k.plain);
  }
}

TEST(YDistortion, TheAmpsLoopLetsADifferenceInItsMemoryDieAway) {
  // Where a share is fed straight back, the amp's loop sums in another order than a one-channel
  // step, which holds only while the feedback lets a difference it carries die away. A memory
  // changed by one part in ten thousand after the first block is heard at first and gone a
  // second later: at the product's setting, and at full feedback with a soft drifting curve and
  // with a hard biased one, both driven.
  struct Case {
    double feedback, character, harshness, bias, imperfection, drive;
  } cases[] = {{80, 100, 20, 0, 0, -5}, {100, 100, 0, 0, 100, 10}, {100, 40, 100, -1, 100, 20}};
  const int32_t rate = 48000;
  std::vector<float> x(static_cast<size_t>(3 * rate));
  uint32_t seed = 1;
  for (size_t i = 0; i < x.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double noise = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
    const double tone = std::sin(2 * kPi * 330 * static_cast<double>(i) / rate);
    x[i] = static_cast<float>(0.3 * noise + 0.4 * tone * (((i / 6000) & 1) != 0 ? 1 : 0));
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "feedback " << k.feedback << ", character " << k.character << ", harshness "
                                      << k.harshness << ", drive " << k.drive);
    std::vector<float> y[2];
    for (int32_t r = 0; r < 2; ++r) {
      Rig rig;
      SetByValue(rig.D().AmpSimulator, 1);
      SetByValue(rig.D().Feedback, k.feedback);
      SetByValue(rig.D().Character, k.character);
      SetByValue(rig.D().Harshness, k.harshness);
      SetByValue(rig.D().Bias, k.bias);
      SetByValue(rig.D().Imperfection, k.imperfection);
      SetByValue(rig.D().Drive, k.drive);
      rig.plugin->UpdateIfParametersChanged();
      rig.plugin->ResetProcessing();
      y[r] = rig.Run(std::vector<float>(x.begin(), x.begin() + 4096), 256);
      if (r == 1) {
        for (double& fb : rig.D().ownState.feedback) fb *= 1 + 1e-4;
        for (YBiquadState& s : rig.D().ownState.inputFilters[2]) s.y1 *= 1 + 1e-4;
      }
      const std::vector<float> rest = rig.Run(std::vector<float>(x.begin() + 4096, x.end()), 256);
      y[r].insert(y[r].end(), rest.begin(), rest.end());
    }
    double first = 0;  // the largest difference in the first second, then in the rest
    double later = 0;
    for (size_t i = 0; i < x.size(); ++i) {
      double& worst = i < static_cast<size_t>(rate) ? first : later;
      worst = std::max(worst, std::fabs(static_cast<double>(y[1][i]) - y[0][i]));
    }
    EXPECT_GT(first, 1e-6) << "the changed memory is heard";
    EXPECT_LT(later, 1e-7) << "and gone after a second";
  }
}
