#include "dsp/ydrive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "dsp/kernels/ykernels.h"
#include "dsp/ywaveshaper_reference.h"
#include "reference_script.h"

namespace {

std::string Join(const std::vector<float>& values) { return testutil::Join(values, " ", 9); }

std::vector<float> Noise(size_t count, uint32_t seed, float range) {
  return testutil::Noise<float>(count, seed, range);
}

// The amplitude of the sinusoid at frequency f (cycles per sample) in n samples holding whole
// cycles of it.
double Amplitude(const float* y, int32_t n, double f) {
  double re = 0, im = 0;
  for (int32_t i = 0; i < n; ++i) {
    re += y[i] * std::cos(2 * M_PI * f * i);
    im += y[i] * std::sin(2 * M_PI * f * i);
  }
  return 2.0 * std::hypot(re, im) / n;
}

// ---- construction and SetDrive ----

TEST(DriveStageTest, Construction) {
  const YDriveStage d;
  EXPECT_EQ(d.shaper.shape, YWaveshaper::Sine);
  EXPECT_EQ(d.shaper.amount, 0.0f);
  EXPECT_TRUE(d.shaper.normalize);
  EXPECT_FALSE(d.shaper.antiAliased);
  EXPECT_EQ(d.shaper.mix, 1.0f);
  EXPECT_EQ(d.shaper.blockKernel, YVectorKernels::GetWaveshaperKernel(false, false, false, 0));
  EXPECT_EQ(d.harmonics.scale, 1.0);
  EXPECT_EQ(d.harmonics.c1, 1.0);
  for (const double c : {d.harmonics.c2, d.harmonics.c3, d.harmonics.c4, d.harmonics.c5}) {
    EXPECT_EQ(c, 0.0);
  }
  EXPECT_EQ(d.makeup, 0.0f);
  EXPECT_EQ(d.sampleRate, 0.0);
  EXPECT_EQ(d.mode, 0);
  EXPECT_FALSE(d.oversample);
  EXPECT_EQ(d.sectionCount, 10);
}

TEST(DriveStageTest, SetDriveConfiguresCurveSeriesAndMakeup) {
  struct Case {
    int32_t mode;
    double drive, shape;
    int32_t curve;
    double c3, c5;
    double makeup;  // 10^(-P (shape Q + 1 - shape) / 20)
  };
  const Case cases[] = {
      {0, 0.0, 0.0, YWaveshaper::RationalTanh, 0.0, 0.0, 0.9925464247105146},
      {1, 0.0, 1.0, YWaveshaper::Arctan, 0.0, 0.0, 0.9920059116592432},
      {0, 0.5, 0.0, YWaveshaper::RationalTanh, 0.0, 0.25, 0.3473073710194629},
      {1, 1.0, 0.5, YWaveshaper::Arctan, -0.5, 1.0, 0.11251617710463281},
      {2, 0.8, 0.3, YWaveshaper::Arctan, -0.3 * 0.64, 1.2 * 0.64, 0.15633666591672385},
      {3, 1.2, 1.0, YWaveshaper::Arctan, -1.44, 1.2 * 1.44, 0.04855962538493966},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.drive) + " " +
                 std::to_string(c.shape));
    YDriveStage d;
    d.SetDrive(c.mode, c.drive, c.shape, c.mode == 3);
    EXPECT_EQ(d.mode, c.mode);
    EXPECT_EQ(d.oversample, c.mode == 3);
    EXPECT_EQ(d.shaper.shape, c.curve);
    EXPECT_EQ(d.shaper.amount, 0.0f);
    EXPECT_TRUE(d.shaper.normalize);
    EXPECT_FALSE(d.shaper.antiAliased);
    EXPECT_EQ(d.shaper.mix, static_cast<float>(c.drive * c.drive));
    EXPECT_EQ(d.shaper.asymmetry, static_cast<float>(2 * c.shape + 1));
    EXPECT_NEAR(d.harmonics.c3, c.c3, 1e-15);
    EXPECT_NEAR(d.harmonics.c5, c.c5, 1e-15);
    EXPECT_EQ(d.harmonics.c1, 1.0);
    EXPECT_FLOAT_EQ(d.makeup, static_cast<float>(c.makeup));
  }
}

// ---- the harmonic series ----

TEST(HarmonicSeriesTest, AgreesWithNumpyChebyshevSeries) {
  struct Case {
    double scale, c1, c2, c3, c4, c5;
  };
  const Case cases[] = {
      {1.0, 1.0, 0.0, -0.3, 0.0, 0.64},   // the drive stage's form
      {1.7, 0.5, 0.25, 0.0, 0.0, 0.0},    // highest order 2, the scale pushes X to the limit
      {0.8, 1.0, -0.4, 0.3, 0.0, 0.0},    // order 3
      {1.0, 0.0, 0.1, -0.2, 0.7, 0.0},    // order 4, no first-order term
      {2.5, -1.2, 0.3, 0.9, -0.6, 1.1},   // order 5, everything
      {1.0, 1.0, 0.0, 0.0, 0.0, 5e-9},    // c5 below 1e-8 counts as absent: order 1
      {3.0, 0.0, 0.0, 0.0, 0.0, 0.0},     // order 0
  };
  std::vector<float> signal = {0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 1.3f, -2.0f};
  const std::vector<float> noise = Noise(996, 3, 1.6f);
  signal.insert(signal.end(), noise.begin(), noise.end());

  std::string caseText;
  for (const Case& c : cases) {
    char buffer[200];
    std::snprintf(buffer, sizeof(buffer), "%.17g %.17g %.17g %.17g %.17g %.17g;", c.scale, c.c1,
                  c.c2, c.c3, c.c4, c.c5);
    caseText += buffer;
  }
  caseText.pop_back();
  const std::vector<std::vector<double>> expected =
      testutil::ReferenceLines("drive_harmonic_series.py", {Join(signal), caseText});
  ASSERT_EQ(expected.size(), std::size(cases));

  // Tolerance: 4e-6 relative to max(1, |reference|): the series runs in single precision,
  // the recurrence accumulating a few roundings per order.
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(k);
    YHarmonicSeries series;
    series.scale = c.scale;
    series.c1 = c.c1;
    series.c2 = c.c2;
    series.c3 = c.c3;
    series.c4 = c.c4;
    series.c5 = c.c5;
    for (const int32_t n : {1, 3, 5, 7, 17, static_cast<int32_t>(signal.size())}) {
      std::vector<float> buffer(signal.begin(), signal.begin() + n);
      series.Process(buffer.data(), n);
      for (int32_t i = 0; i < n; ++i) {
        ASSERT_TRUE(testutil::AgreesWith(buffer[i], expected[k][i], 4e-6))
            << "length " << n << " sample " << i << ": " << buffer[i] << ", reference "
            << expected[k][i];
      }
    }
  }
}

TEST(HarmonicSeriesTest, EdgeCases) {
  YHarmonicSeries second;
  second.c1 = 0;
  second.c2 = 1;
  float values[5] = {0.0f, 1.0f, -1.0f, 4.0f, 0.5f};
  second.Process(values, 5);
  EXPECT_EQ(values[0], 0.0f);
  EXPECT_EQ(values[1], 2.0f);  // T2 + 1 at X = 1
  EXPECT_EQ(values[2], 2.0f);
  EXPECT_EQ(values[3], 2.0f);  // X is limited to 1
  EXPECT_FLOAT_EQ(values[4], 0.5f);

  // Order 1 multiplies by c1 scale without the limit; order 0 silences, NaN included.
  YHarmonicSeries first;
  first.scale = 2;
  first.c1 = 0.75;
  float linear[3] = {3.0f, -0.5f, 1e6f};
  first.Process(linear, 3);
  EXPECT_EQ(linear[0], 4.5f);
  EXPECT_EQ(linear[1], -0.75f);
  EXPECT_EQ(linear[2], 1.5e6f);
  YHarmonicSeries none;
  none.c1 = 1e-9;
  float silenced[6] = {1.0f, std::nanf(""), INFINITY, -3.0f, 0.25f, 7.0f};
  none.Process(silenced, 6);
  for (const float v : silenced) EXPECT_EQ(v, 0.0f);

  // Counts below 1 touch nothing.
  float untouched[2] = {0.5f, 0.5f};
  none.Process(untouched, 0);
  none.Process(untouched, -4);
  EXPECT_EQ(untouched[0], 0.5f);
  EXPECT_EQ(untouched[1], 0.5f);
}

// ---- the chain at the work rate ----

TEST(DriveStageTest, DriveZeroLeavesTheSignalAlone) {
  const std::vector<float> signal = Noise(517, 11, 1.4f);
  for (const int32_t mode : {0, 1}) {
    YDriveStage d;
    d.SetDrive(mode, 0.0, 0.7, false);
    std::vector<float> work = signal;
    YWaveshaperState state;
    d.ProcessAtWorkRate(&state, work.data(), static_cast<int32_t>(work.size()));
    EXPECT_EQ(work, signal) << mode;
  }
}

TEST(DriveStageTest, ChainAgreesWithTheFloat64Model) {
  struct Case {
    int32_t mode;
    double drive, shape;
  };
  const Case cases[] = {{0, 0.8, 0.3}, {1, 1.0, 0.0}, {2, 0.9, 0.6}, {2, 0.0, 0.0}, {3, 1.2, 1.0}};
  std::vector<float> signal = {0.0f, 1.0f, -1.0f, 0.5f, -2.0f, 3.0f, 0.999f};
  const std::vector<float> noise = Noise(1000, 29, 1.5f);
  signal.insert(signal.end(), noise.begin(), noise.end());

  std::string caseText;
  for (const Case& c : cases) {
    char buffer[200];
    std::snprintf(buffer, sizeof(buffer), "%d %.17g %.17g %s %s;", c.mode, c.drive, c.shape,
                  testutil::Number(static_cast<float>(c.drive * c.drive), 9).c_str(),
                  testutil::Number(static_cast<float>(2 * c.shape + 1), 9).c_str());
    caseText += buffer;
  }
  caseText.pop_back();
  const std::vector<std::vector<double>> expected =
      testutil::ReferenceLines("drive_chain.py", {Join(signal), caseText});
  ASSERT_EQ(expected.size(), std::size(cases));

  // Tolerance: 1e-5 relative to max(1, |reference|), curve and series both in single
  // precision.
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(k);
    YDriveStage d;
    d.SetDrive(c.mode, c.drive, c.shape, false);
    std::vector<float> work = signal;
    YWaveshaperState state;
    d.ProcessAtWorkRate(&state, work.data(), static_cast<int32_t>(work.size()));
    for (size_t i = 0; i < signal.size(); ++i) {
      ASSERT_TRUE(testutil::AgreesWith(work[i], expected[k][i], 1e-5))
          << "sample " << i << " x " << signal[i] << ": " << work[i] << ", reference "
          << expected[k][i];
    }
    if (c.mode >= 2) {
      for (const float v : work) EXPECT_LE(std::fabs(v), 1.0f);
    }
  }
}

TEST(DriveStageTest, NaNAndInfinityStayInTheirOwnSamples) {
  for (const int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    YDriveStage d;
    d.SetDrive(mode, 0.9, 0.4, false);
    float work[9] = {0.2f, std::nanf(""), 0.3f, INFINITY, -0.4f, -INFINITY, 0.5f, 0.0f, 0.0f};
    YWaveshaperState state;
    d.ProcessAtWorkRate(&state, work, 9);
    for (const int i : {0, 2, 4, 6, 7, 8}) EXPECT_TRUE(std::isfinite(work[i])) << i;
    EXPECT_EQ(work[7], 0.0f);
    if (mode >= 2) {
      for (const float v : work) EXPECT_LE(std::fabs(v), 1.0f);  // the clip gives NaN its hi
    }
  }
}

// ---- filters and the block ----

TEST(DriveStageTest, ResetDesignsTheDCBlockerAndTheOversamplingLowPass) {
  struct Case {
    double rate, cutoff;
  };
  for (const Case& c : {Case{48000, 20000}, Case{32000, 16000}, Case{8000, 4000},
                        Case{384000, 20000}}) {
    SCOPED_TRACE(c.rate);
    YDriveStage d;
    d.Reset(c.rate);
    EXPECT_EQ(d.sampleRate, c.rate);
    EXPECT_EQ(d.dcBlocker.type, YBiquadType::HighPass);
    EXPECT_EQ(d.dcBlocker.frequency, 10.0);
    EXPECT_EQ(d.dcBlocker.sampleRate, c.rate);
    EXPECT_EQ(d.dcBlocker.q, 0.7071067811865476);
    EXPECT_EQ(d.dcBlocker.gain, 0.0);
    EXPECT_EQ(d.sectionCount, 8);
    EXPECT_EQ(d.sections[0].pairing, 1);
    for (int32_t k = 0; k < 8; ++k) {
      EXPECT_EQ(d.sections[k].type, YBiquadType::LowPass) << k;
      EXPECT_EQ(d.sections[k].frequency, c.cutoff) << k;
      EXPECT_EQ(d.sections[k].sampleRate, 8 * c.rate) << k;
      EXPECT_EQ(d.sections[k].q, ButterworthQTable[7].q[k]) << k;
      // Q_k = 1 / (2 sin((2k + 1) pi / 32)), the highest first.
      EXPECT_NEAR(d.sections[k].q, 1.0 / (2.0 * std::sin((2 * k + 1) * M_PI / 32.0)), 1e-12);
    }
    for (int32_t k = 8; k < 10; ++k) EXPECT_EQ(d.sections[k].type, YBiquadType::Peak) << k;
  }
}

TEST(DriveStageTest, WithoutOversamplingTheCascadesAreUntouched) {
  YDriveStage d;
  d.Reset(48000);
  d.SetDrive(1, 0.9, 0.4, false);
  YDriveChannelState state;
  for (int32_t k = 0; k < YDriveChannelState::kSections; ++k) {
    state.upsampling[k] = {0.5 + k, -1.0, 2.0, 3.0};
    state.downsampling[k] = {-0.25 * k, 4.0, -5.0, 6.0};
  }
  const std::vector<float> signal = Noise(700, 5, 1.2f);
  std::vector<float> out(signal.size());
  d.Process(state, signal.data(), out.data(), static_cast<int32_t>(signal.size()));
  for (int32_t k = 0; k < YDriveChannelState::kSections; ++k) {
    EXPECT_EQ(state.upsampling[k].y1, 0.5 + k);
    EXPECT_EQ(state.upsampling[k].x1, -1.0);
    EXPECT_EQ(state.upsampling[k].y2, 2.0);
    EXPECT_EQ(state.upsampling[k].x2, 3.0);
    EXPECT_EQ(state.downsampling[k].y1, -0.25 * k);
    EXPECT_EQ(state.downsampling[k].x1, 4.0);
    EXPECT_EQ(state.downsampling[k].y2, -5.0);
    EXPECT_EQ(state.downsampling[k].x2, 6.0);
  }
  // In place gives the same block.
  YDriveChannelState again;
  std::vector<float> inPlace = signal;
  d.Process(again, inPlace.data(), inPlace.data(), static_cast<int32_t>(inPlace.size()));
  EXPECT_EQ(inPlace, out);
}

// Drive 0 makes the non-linear chain the identity, so the whole stage is linear and scipy can
// model it: (oversampled: zero-stuffing with gain 8, the 16th-order Butterworth low-pass at 8
// times the rate twice, every eighth sample), the make-up gain, the 10 Hz Butterworth
// high-pass.
TEST(DriveStageTest, LinearStageAgreesWithScipy) {
  const double rate = 44100;
  std::vector<float> input = Noise(1500, 17, 0.8f);
  input[0] = 1.0f;
  YDriveStage d;
  d.Reset(rate);
  d.SetDrive(0, 0.0, 0.0, false);
  const std::vector<std::vector<double>> expected = testutil::ReferenceLines(
      "drive_linear_stage.py", {Join(input), "44100", testutil::Number(d.makeup, 9)});
  ASSERT_EQ(expected.size(), 2u);
  // Tolerance: 2e-5 absolute on signals near 1: single-precision sections at a pole radius
  // close to 1 (10 Hz) and sixteen low-pass sections twice over.
  for (const bool over : {false, true}) {
    SCOPED_TRACE(over);
    d.SetDrive(0, 0.0, 0.0, over);
    YDriveChannelState state;
    std::vector<float> out(input.size());
    d.Process(state, input.data(), out.data(), static_cast<int32_t>(input.size()));
    for (size_t i = 0; i < input.size(); ++i) {
      ASSERT_NEAR(out[i], expected[over][i], 2e-5) << "sample " << i;
    }
  }
}

TEST(DriveStageTest, MakeupGainAndDCBlocker) {
  const double rate = 48000;
  for (const bool over : {false, true}) {
    SCOPED_TRACE(over);
    YDriveStage d;
    d.Reset(rate);
    d.SetDrive(0, 0.0, 0.0, over);
    YDriveChannelState state;
    // A 1 kHz sine comes out scaled by the make-up gain (10^(-0.065 / 20) at drive 0).
    const int32_t n = 48000;
    std::vector<float> sine(n), out(n);
    for (int32_t i = 0; i < n; ++i) sine[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000.0 * i / rate));
    d.Process(state, sine.data(), out.data(), n);
    EXPECT_NEAR(Amplitude(out.data() + n / 2, n / 2, 1000.0 / rate),
                0.5 * std::pow(10.0, -0.0649834137338 / 20.0), 1e-4);
    // A step decays to nothing: the DC blocker removes the offset, oversampled or not.
    YDriveChannelState fresh;
    std::vector<float> dc(n, 0.7f);
    for (int32_t block = 0; block < 4; ++block) d.Process(fresh, dc.data(), out.data(), n);
    EXPECT_NEAR(out[n - 1], 0.0f, 1e-5);
  }
}

TEST(DriveStageTest, OneBlockEqualsAnySplit) {
  const std::vector<float> signal = Noise(2100, 41, 1.3f);
  for (const bool over : {false, true}) {
    SCOPED_TRACE(over);
    YDriveStage d;
    d.Reset(48000);
    d.SetDrive(2, 0.9, 0.5, over);
    YDriveChannelState whole;
    std::vector<float> expected(signal.size());
    d.Process(whole, signal.data(), expected.data(), static_cast<int32_t>(signal.size()));
    for (const int32_t step : {1, 7, 128, 129, 1000}) {
      SCOPED_TRACE(step);
      YDriveChannelState state;
      std::vector<float> out = signal;
      for (size_t start = 0; start < out.size(); start += step) {
        const int32_t n = static_cast<int32_t>(std::min<size_t>(step, out.size() - start));
        d.Process(state, out.data() + start, out.data() + start, n);
      }
      for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_NEAR(out[i], expected[i], 1e-6) << "sample " << i;
      }
    }
  }
}

// The point of oversampling: the harmonics a 9 kHz tone makes above 24 kHz fold back at
// 48 kHz (the fifth, 45 kHz, to 3 kHz), and the oversampled path keeps them far lower. A mild
// drive keeps the curve smooth, so that the harmonics beyond what eight times the rate can
// hold are negligible.
TEST(DriveStageTest, OversamplingSuppressesAliases) {
  const double rate = 48000;
  const int32_t n = 9600;  // 0.2 s: whole cycles of 9 kHz and 3 kHz
  std::vector<float> tone(2 * n);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 9000.0 * i / rate));
  auto level = [&](const std::vector<float>& y, double f) {
    return Amplitude(y.data() + n, n, f / rate);
  };
  double alias[2], fundamental[2];
  for (const bool over : {false, true}) {
    YDriveStage d;
    d.Reset(rate);
    d.SetDrive(0, 0.5, 0.0, over);
    YDriveChannelState state;
    std::vector<float> out(tone.size());
    d.Process(state, tone.data(), out.data(), static_cast<int32_t>(tone.size()));
    for (const float v : out) ASSERT_TRUE(std::isfinite(v));
    alias[over] = level(out, 3000.0);
    fundamental[over] = level(out, 9000.0);
  }
  EXPECT_GT(fundamental[0], 0.01);
  EXPECT_GT(fundamental[1], 0.01);
  EXPECT_GT(alias[0] / fundamental[0], 1e-2);  // plainly audible without
  EXPECT_LT(alias[1] / fundamental[1], 1e-4);  // 80 dB below with
}

TEST(DriveStageTest, SilenceNaNAndTinyBlocks) {
  YDriveStage d;
  d.Reset(8000);
  d.SetDrive(3, 1.5, 1.0, true);
  YDriveChannelState state;
  float zeros[5] = {};
  d.Process(state, zeros, zeros, 5);
  for (const float v : zeros) EXPECT_EQ(v, 0.0f);
  float one = 0.3f;
  d.Process(state, &one, &one, 1);
  EXPECT_TRUE(std::isfinite(one));
  d.Process(state, zeros, zeros, 0);
  d.Process(state, zeros, zeros, -3);
}

}  // namespace
