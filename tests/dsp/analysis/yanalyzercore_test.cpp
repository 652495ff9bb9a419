// The analysis core: decimation above 100 kHz, the frame cascade, the display spectrum of a
// sine against numpy's |rfft(x w)| / sum(w) mapped to the 1024 log points, and the running
// statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/analysis/analysis_test_util.h"
#include "dsp/analysis/yanalyzer.h"
#include "reference_script.h"

namespace {

// Drives an analyzer with generated signals and compares what it displays with values from a
// Python script. The settings are written to public fields first and take effect in Setup; Feed
// then pushes the signal in blocks, and Display reads one statistic of it as a curve. Sine, noise
// and non-finite input go through that same path, while other tests look straight at channels,
// levels and listeners. The statistics are also tested without an analyzer, with constant four-bin
// frames as input.
std::vector<float> Sine(double rate, int32_t count) {
  std::vector<float> x(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) x[i] = static_cast<float>(std::sin(2 * M_PI * 1000 * i / rate));
  return x;
}

// An analyzer that keeps the last frame of each level (no averaging, no overlap).
void SetUpPlain(Analyzer& a, double rate, bool multiLevel) {
  // These fields must be set before Setup. The power 12 gives frames of 4096 samples in the
  // single-level scheme; the multi-level tests below count in frames of 2048.
  a.FFTSizePow = 12;
  a.OverlapPow = 0;
  a.AverageLength = 0;
  a.SuperResolution = multiLevel;
  a.Setup(rate);
}

// The block must be positive, since a step of 0 would never reach the end. The last block is
// whatever remains: 24576 samples in blocks of 999 make 24 full blocks and one of 600.
void Feed(Analyzer& a, const std::vector<float>& x, int32_t block) {
  for (size_t at = 0; at < x.size(); at += block) {
    float* p = const_cast<float*>(x.data()) + at;
    a.FeedSource(&p, static_cast<int32_t>(std::min<size_t>(block, x.size() - at)), 1, -1);
  }
}

std::vector<float> Display(Analyzer& a, int32_t kind = kStatisticMovingAverage) {
  std::vector<float> out(kDisplayPoints);
  a.GetSpectrum(0, out.data(), kind, 0.0);
  return out;
}

// On a tie the first of the equal points wins.
int32_t PeakPoint(const std::vector<float>& v) {
  return static_cast<int32_t>(std::max_element(v.begin(), v.end()) - v.begin());
}

struct RateCase {
  double rate;
  int32_t decimation;
};

class AnalyzerRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(AnalyzerRate, DecimatesAboveOneHundredKilohertz) {
  Analyzer a;
  a.Setup(GetParam().rate);
  EXPECT_EQ(a.decimation, GetParam().decimation);
  // The working rate stays at or below 100 kHz in each row: 110000 / 2 = 55000, and 384000 needs 4
  // because half of it is still 192000.
  EXPECT_DOUBLE_EQ(a.workingRate, GetParam().rate / GetParam().decimation);
}

INSTANTIATE_TEST_SUITE_P(Rates, AnalyzerRate,
                         ::testing::Values(RateCase{44100, 1}, RateCase{96000, 1},
                                           RateCase{100000, 1}, RateCase{110000, 2},
                                           RateCase{120000, 2}, RateCase{176400, 2},
                                           RateCase{192000, 2}, RateCase{384000, 4}));

// The spectrum equals the reference point for point; bins far below the peak, where float
// rounding of the transform dominates, are compared against a floor of 1e-6 of the peak.
void ExpectMatchesReference(const std::vector<float>& ours, const std::vector<double>& ref) {
  // A fatal assertion leaves only this helper, not the calling test. It has to come first, because
  // the loop indexes both vectors by the size of ref.
  ASSERT_EQ(ref.size(), ours.size());
  const double peak = *std::max_element(ref.begin(), ref.end());
  int32_t bad = 0;
  for (size_t i = 0; i < ref.size(); ++i) {
    // With a peak of 1, the peak itself may differ by 1.01e-4 and a point whose reference is 0 by
    // 1e-6.
    const double tolerance = 1e-4 * std::fabs(ref[i]) + 1e-6 * peak;
    // The counter moves only for points out of tolerance, because && stops before it otherwise. It
    // counts them all but prints the first 8.
    if (std::fabs(ours[i] - ref[i]) > tolerance && bad++ < 8) {
      ADD_FAILURE() << "point " << i << ": " << ours[i] << " against " << ref[i];
    }
  }
  EXPECT_EQ(bad, 0);
}

// The script gets only numbers here, not the samples, so rate and count must be the ones used for
// Sine. Each non-empty output line gives one point, its first number.
std::vector<double> Reference(double rate, int32_t n, int32_t levels, int32_t count) {
  std::vector<double> values;
  for (const auto& line : testutil::ReferenceLines(
           "analyzer_display_curve.py", {std::to_string(rate), std::to_string(n), std::to_string(levels),
                                    std::to_string(count)})) {
    if (!line.empty()) values.push_back(line[0]);
  }
  return values;
}

class AnalyzerSine : public ::testing::TestWithParam<double> {};

TEST_P(AnalyzerSine, SingleLevelPeakSitsAtOneKilohertzAndMatchesNumpy) {
  const double rate = GetParam();
  Analyzer a;
  SetUpPlain(a, rate, false);
  // The factor makes up for the decimation: at 192000 Hz, 49152 input samples become 24576, which
  // is six whole frames of 4096.
  const int32_t count = 4096 * 6 * a.decimation;
  // Blocks of 999 samples: the decimation keeps its phase across them.
  Feed(a, Sine(rate, count), 999);
  const std::vector<float> out = Display(a);
  // The log axis spans three decades from 20 Hz, and 1000 / 20 = 50, so the sine belongs at 1023 x
  // 1.69897 / 3 = 579.35. The tolerance admits points 579 and 580.
  EXPECT_NEAR(PeakPoint(out), 1023 * std::log10(50.0) / 3, 1.0);
  ExpectMatchesReference(out, Reference(rate, 4096, 1, count));
}

TEST_P(AnalyzerSine, MultiLevelPeakSitsAtOneKilohertzAndMatchesNumpy) {
  const double rate = GetParam();
  Analyzer a;
  SetUpPlain(a, rate, true);
  // Every level ends on a frame boundary: level 4 gets two full frames of 2048.
  const int32_t count = 2048 * 16 * 2 * a.decimation;
  Feed(a, Sine(rate, count), 1024);
  const std::vector<float> out = Display(a);
  EXPECT_NEAR(PeakPoint(out), 1023 * std::log10(50.0) / 3, 1.0);
  // Five levels, each with half the samples of the one before: 65536, 32768, 16384, 8192 and 4096
  // after decimation. The last is the two frames of level 4.
  ExpectMatchesReference(out, Reference(rate, 2048, 5, count));
}

INSTANTIATE_TEST_SUITE_P(Rates, AnalyzerSine, ::testing::Values(44100.0, 48000.0, 96000.0, 192000.0));

// White noise has every bin far above the rounding of a single-precision transform, so its
// spectrum must match point for point within rtol 1e-4, single-level and multi-level.
struct NoiseCase {
  double rate;
  bool multiLevel;
};

class AnalyzerNoise : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(AnalyzerNoise, SpectrumMatchesNumpyWithinRtol1e4) {
  const double rate = GetParam().rate;
  const bool multi = GetParam().multiLevel;
  Analyzer a;
  SetUpPlain(a, rate, multi);
  const int32_t n = multi ? 2048 : 4096;
  // The same lengths as in the sine tests, so that both schemes end on a frame boundary.
  const int32_t count = (multi ? n * 16 * 2 : n * 6) * a.decimation;
  const std::vector<float> x = analysistest::Noise(count, 11);
  Feed(a, x, 1000);
  const std::vector<float> ours = Display(a);
  // The script receives the very samples that were fed, so both sides transform identical input.
  const std::vector<double> ref = testutil::RunReferenceOnArrays<float>(
      "analyzer_display_curve.py", {x},
      {std::to_string(rate), std::to_string(n), multi ? "5" : "1", std::to_string(count)});
  ASSERT_EQ(ref.size(), ours.size());
  int32_t bad = 0;
  for (size_t i = 0; i < ref.size(); ++i) {
    // Purely relative, without the floor that the sine needs: a reference of 0.01 admits a
    // difference of 1e-6.
    if (std::fabs(ours[i] - ref[i]) > 1e-4 * std::fabs(ref[i]) && bad++ < 8) {
      ADD_FAILURE() << "point " << i << ": " << ours[i] << " against " << ref[i];
    }
  }
  EXPECT_EQ(bad, 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, AnalyzerNoise,
                         ::testing::Values(NoiseCase{44100, false}, NoiseCase{48000, false},
                                           NoiseCase{96000, false}, NoiseCase{192000, false},
                                           NoiseCase{44100, true}, NoiseCase{48000, true},
                                           NoiseCase{96000, true}, NoiseCase{192000, true}));


TEST(AnalyzerCore, DecimationDoesNotDependOnTheBlockSize) {
  // Blocks shorter than the factor, of odd length and of one sample all give the stream that
  // one long block gives.
  const std::vector<float> x = Sine(384000, 4096 * 4 * 6);
  Analyzer whole, pieces, single;
  // At 384000 Hz the factor is 4, so the 98304 samples leave six frames of 4096.
  for (Analyzer* a : {&whole, &pieces, &single}) SetUpPlain(*a, 384000, false);
  Feed(whole, x, static_cast<int32_t>(x.size()));
  Feed(pieces, x, 3);
  Feed(single, x, 1);
  const std::vector<float> reference = Display(whole);
  // Exact equality, not a tolerance: how the input is cut must not change a single bit of the
  // result.
  EXPECT_EQ(Display(pieces), reference);
  EXPECT_EQ(Display(single), reference);
  // Three silent spectra would also be equal, so this makes sure that the sine did arrive.
  EXPECT_GT(*std::max_element(reference.begin(), reference.end()), 0.1f);
}

TEST(AnalyzerCore, NaNAndInfinityLeaveNoTrace) {
  // A burst of NaN and infinity, then the sine: once the averages have forgotten the burst,
  // the spectrum is that of the sine alone, at every rate and in both schemes.
  for (double rate : {48000.0, 192000.0}) {
    for (bool multi : {false, true}) {
      Analyzer clean, hit;
      SetUpPlain(clean, rate, multi);
      SetUpPlain(hit, rate, multi);
      std::vector<float> burst(5000, std::nanf(""));
      // Every third sample becomes infinite, with alternating sign: index 0 is negative, 3
      // positive, 6 negative. The two between stay NaN.
      for (size_t i = 0; i < burst.size(); i += 3) burst[i] = (i & 1) ? INFINITY : -INFINITY;
      Feed(hit, burst, 700);
      // Level 4 receives a sixteenth of the decimated samples, here 8192 or four frames, which
      // gives even the slowest level time to drop the burst.
      const std::vector<float> x = Sine(rate, 2048 * 16 * 4 * clean.decimation);
      Feed(clean, x, 1000);
      Feed(hit, x, 1000);
      const std::vector<float> a = Display(clean);
      const std::vector<float> b = Display(hit);
      for (int32_t i = 0; i < kDisplayPoints; ++i) {
        ASSERT_TRUE(std::isfinite(b[i])) << i;
      }
      // Both curves are read at the clean one's peak, so a peak that moved in the other shows up
      // as a lower value.
      EXPECT_NEAR(b[PeakPoint(a)], a[PeakPoint(a)], 1e-3f * a[PeakPoint(a)]);
    }
  }
}

TEST(AnalyzerCore, OverlapKeepsSamplesInMultiplesOfFour) {
  Analyzer a;
  a.FFTSizePow = 12;
  a.OverlapPow = 2;
  a.Setup(48000);
  // Two halvings leave a hop of 4096 / 4 = 1024 samples, and the other 3072 are kept for the next
  // frame.
  EXPECT_EQ(a.GetChannel(0).overlap, 3072);
  a.OverlapPow = 0;
  a.Setup(48000);
  EXPECT_EQ(a.GetChannel(0).overlap, 0);
}

TEST(AnalyzerCore, WindowFollowsTheTimeResolution) {
  Analyzer a;
  a.FFTSizePow = 12;
  a.TimeResolution = 1;
  a.Setup(48000);
  // 960 samples are 20 ms at 48 kHz. With a time resolution of 0 the window fills the whole frame
  // instead.
  EXPECT_EQ(a.window.length, 960);
  a.TimeResolution = 0;
  a.Setup(48000);
  EXPECT_EQ(a.window.length, 4096);
}

TEST(AnalyzerCore, SecondLevelMakesOneFrameForEveryTwoOfTheFirst) {
  struct Counter : AnalyzerListener {
    void OnFrame(AnalyzerChannel&) override { ++frames; }
    int32_t frames = 0;
  } counter;
  Analyzer a;
  SetUpPlain(a, 48000, true);
  a.GetChannel(0).AddListener(&counter);
  const std::vector<float> x = Sine(48000, 2048 * 8);
  Feed(a, x, 512);
  // 16384 samples make eight first-level frames of 2048. The four frames of level 1 are not
  // reported, or the count would be 12.
  EXPECT_EQ(counter.frames, 8);
  // Level 1 holds nothing left over: four frames took its 4 x 2048 samples.
  EXPECT_EQ(a.GetChannel(0).levels[1].fill, 0);
}

TEST(AnalyzerCore, ListenerAndChannelForgetEachOther) {
  struct Quiet : AnalyzerListener {
    void OnFrame(AnalyzerChannel&) override {}
  };
  Analyzer a;
  {
    // The inner scope destroys the listener before the analyzer, so its destructor has to take it
    // off both channels. Otherwise they would keep a dangling pointer.
    Quiet q;
    a.GetChannel(0).AddListener(&q);
    a.GetChannel(1).AddListener(&q);
    EXPECT_EQ(q.registrations.count, 2);
  }
  EXPECT_EQ(a.GetChannel(0).listeners.count, 0);
  EXPECT_EQ(a.GetChannel(1).listeners.count, 0);
}

TEST(AnalyzerCore, AKindThatIsOffReadsAsZero) {
  Analyzer a;
  SetUpPlain(a, 48000, false);
  Feed(a, Sine(48000, 8192), 1024);
  const std::vector<float> off = Display(a, kStatisticMaxHold);
  EXPECT_TRUE(std::all_of(off.begin(), off.end(), [](float v) { return v == 0.0f; }));
}

TEST(AnalyzerCore, PeakDetectionAttenuatesWhatIsNoPeak) {
  // A lone sine: at 0.5 every bin but the peak's falls by 60 dB.
  Analyzer plain, filtered;
  SetUpPlain(plain, 48000, false);
  // Set before SetUpPlain, which does not touch this field and ends with Setup.
  filtered.peakDetection = 0.5;
  SetUpPlain(filtered, 48000, false);
  const std::vector<float> x = Sine(48000, 4096 * 3);
  Feed(plain, x, 4096);
  Feed(filtered, x, 4096);
  // Reads the raw statistic, before it is mapped to display points: 2048 bins for a frame of 4096.
  // The statistic holds natural logarithms, so exp brings back linear magnitudes that can be
  // divided.
  auto bins = [](Analyzer& a) {
    std::vector<float> out(2048);
    YSpectrumRecord r{out.data(), 2048, 2048};
    a.GetChannel(0).GetStatistic(0, kStatisticMovingAverage)->GetResult(r);
    for (float& v : out) v = std::exp(v);
    return out;
  };
  const std::vector<float> a = bins(plain);
  const std::vector<float> b = bins(filtered);
  const int32_t peak = PeakPoint(a);
  EXPECT_FLOAT_EQ(b[peak], a[peak]);
  // 1000 Hz lies at 85.33 bin widths, so the sine leaks into its neighbours and they hold
  // something to attenuate. A ratio of 1e-3 is the 60 dB.
  for (int32_t k : {peak - 6, peak - 1, peak + 1, peak + 6}) {
    ASSERT_GT(a[k], 1e-6f);
    EXPECT_NEAR(b[k] / a[k], 1e-3, 1e-5) << "bin " << k;
  }
}

// ---- statistics ----

YSpectrumRecord Constant(std::vector<float>& storage, float v) {
  // The record points into the caller's buffer, so the next call overwrites the frame before it.
  std::fill(storage.begin(), storage.end(), v);
  return YSpectrumRecord{storage.data(), static_cast<int32_t>(storage.size()),
                         static_cast<int32_t>(storage.size())};
}

float Result(SpectrumStatistic& s) {
  std::vector<float> out(4);
  YSpectrumRecord r{out.data(), 4, 4};
  s.GetResult(r);
  // One bin is enough, as the frames fed here have the same value in each bin.
  return out[0];
}

TEST(SpectrumStatistic, MovingAverageOfThreeFrames) {
  MovingAverageStatistic s;
  s.Setup(3, 8, 10);
  std::vector<float> buffer(4);
  EXPECT_FLOAT_EQ(Result(s), kStatisticEmptyAverage);
  // The mean runs over the frames there are, up to three: 1, then (1 + 2) / 2, then (1 + 2 + 3) /
  // 3, and (2 + 3 + 4) / 3 once the first frame drops out.
  const float expected[4] = {1, 1.5f, 2, 3};
  for (int32_t i = 0; i < 4; ++i) {
    s.Process(Constant(buffer, static_cast<float>(i + 1)));
    EXPECT_FLOAT_EQ(Result(s), expected[i]);
  }
  s.Setup(3, 8, 10);
  EXPECT_FLOAT_EQ(Result(s), 3.0f) << "an unchanged set-up keeps the history";
  // A different length discards the history, so the result is the empty value again.
  s.Setup(4, 8, 10);
  EXPECT_FLOAT_EQ(Result(s), kStatisticEmptyAverage);
}

TEST(SpectrumStatistic, LongTermAverageSkipsSilentFrames) {
  LongTermAverageStatistic s;
  s.Setup(1, 8, 10);
  std::vector<float> buffer(4);
  s.Process(Constant(buffer, -10.0f));
  EXPECT_FLOAT_EQ(Result(s), kStatisticEmptyAverage);
  s.Process(Constant(buffer, -2.0f));
  s.Process(Constant(buffer, -4.0f));
  // (-2 - 4) / 2 = -3. Had the frame at -10 been counted, the mean would be -5.33.
  EXPECT_FLOAT_EQ(Result(s), -3.0f);
}

TEST(SpectrumStatistic, DecayingPeakFallsOneUnitPerSecond) {
  DecayingPeakStatistic s;
  s.Setup(1, 8, 20);
  std::vector<float> buffer(4);
  s.Process(Constant(buffer, 0.0f));
  s.Process(Constant(buffer, -400.0f));
  // The set-up gives 20 frames per second, so one frame lowers the peak by 1 / 20 = 0.05. The
  // input of -400 is far too low to take over.
  EXPECT_NEAR(Result(s), -0.05f, 1e-6);
  // Starts at 1 because one quiet frame has been processed already; 19 more complete the second.
  for (int32_t i = 1; i < 20; ++i) s.Process(Constant(buffer, -400.0f));
  EXPECT_NEAR(Result(s), -1.0f, 1e-5);
  MaxHoldStatistic hold;
  hold.Setup(1, 8, 20);
  EXPECT_FLOAT_EQ(Result(hold), kStatisticEmptyPeak);
}

// ---- deharmonisation ----

TEST(AnalyzerCore, DeharmonizeKeepsTheMaximum) {
  std::vector<float> m = {0.1f, 0.0f, 1.0f, 0.0f, 0.5f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f};
  std::vector<float> unchanged = m;
  AnalyzerCore::Deharmonize(m.data(), 10, 0.0);
  // Amount 0 must leave the array bit for bit as it was, and the next call works in place on the
  // same values.
  EXPECT_EQ(m, unchanged);
  AnalyzerCore::Deharmonize(m.data(), 10, 1.0);
  EXPECT_FLOAT_EQ(*std::max_element(m.begin(), m.end()), 1.0f);
  // With amount 1 a bin whose harmonics are all 0 becomes 0.
  EXPECT_EQ(m[9], 0.0f);
}

}  // namespace
