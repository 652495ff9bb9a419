#include "dsp/ypitchdetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "noise.h"
#include "reference_script.h"

namespace {

constexpr double kPi = std::numbers::pi;

// ---- set-up ----

TEST(YPitchDetectorTest, ConfigureDerivesRangeFramesAndSlew) {
  struct Case {
    double rate;
    int32_t n;
    double overlap, minimum, maximum, stabilityTime, response;
    int32_t kept, low, high, frames;
    bool slewing;
  };
  // 44100 / 4096 with 20 - 1000 Hz: floor(1.857) and ceil(92.88); 0.1 s of hops of 2048
  // is rint(2.153) frames. A range past Nyquist stops at the last bin.
  const Case cases[] = {
      {44100, 4096, 0.5, 20, 1000, 0.1, 0.5, 2048, 1, 93, 2, true},
      {8000, 1024, 0.875, 50, 2000, 0.0, 1.0, 896, 6, 256, 0, false},
      {384000, 65536, 0.5, 20, 1000, 0.05, 0.0, 32768, 3, 171, 1, true},
      {44100, 64, 0.5, 20, 30000, 0.0, 0.99, 32, 0, 31, 0, true},
      {48000, 2048, 0.999, 100, 50, 1.0, 2.0, 2045, 4, 4, 16000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("rate " + std::to_string(c.rate) + ", N " + std::to_string(c.n));
    YPitchDetector d;
    d.minimumFrequency = c.minimum;
    d.maximumFrequency = c.maximum;
    d.stabilityTime = c.stabilityTime;
    d.response = c.response;
    d.Configure(c.overlap, c.rate, c.n);
    const int32_t hop = c.n - c.kept;
    EXPECT_EQ(d.keptSamples, c.kept);
    EXPECT_EQ(d.GetHop(), hop);
    EXPECT_DOUBLE_EQ(d.overlapFraction, static_cast<double>(c.kept) / c.n);
    EXPECT_DOUBLE_EQ(d.hopFraction, 1.0 - c.overlap);
    EXPECT_NEAR(d.phaseAdvance, 2.0 * kPi * hop / c.n, 1e-12);
    EXPECT_DOUBLE_EQ(d.binWidth, c.rate / c.n);
    EXPECT_DOUBLE_EQ(d.binsPerHz, c.n / c.rate);
    EXPECT_EQ(d.lowBin, c.low);
    EXPECT_EQ(d.highBin, c.high);
    EXPECT_EQ(d.stabilityFrames, c.frames);
    EXPECT_EQ(d.slewingOn != 0, c.slewing);
    if (c.slewing) {
      const double s4 = c.response * c.response * c.response * c.response;
      const double limit = hop * (20.0 * s4 + 0.01) / c.rate * (c.frames > 0 ? c.frames : 1);
      EXPECT_NEAR(d.slewLimit, limit, 1e-15);
    }
  }
  // Response 0.5 is 1.26 hops' worth of decades per second, per stability frame.
  YPitchDetector d;
  d.stabilityTime = 0.1;
  d.response = 0.5;
  d.Configure(0.5, 44100, 4096);
  EXPECT_NEAR(d.slewLimit, 2048 * 1.26 / 44100 * 2, 1e-15);
}

TEST(YPitchDetectorTest, UpdatesDoNothingWithoutARate) {
  YPitchDetector d;
  d.stabilityTime = 0.1;
  d.response = 0.5;
  d.Configure(0.5, 44100, 4096);
  for (double rate : {0.0, 0.999, -44100.0, std::numeric_limits<double>::quiet_NaN()}) {
    d.sampleRate = rate;
    d.minimumFrequency = 100;
    d.maximumFrequency = 200;
    d.stabilityTime = 1.0;
    d.response = 0.0;
    d.UpdateFrameCount();
    d.UpdateSmoothing();
    d.UpdateBinRange();
    EXPECT_EQ(d.lowBin, 1);
    EXPECT_EQ(d.highBin, 93);
    EXPECT_EQ(d.stabilityFrames, 2);
    EXPECT_NEAR(d.slewLimit, 2048 * 1.26 / 44100 * 2, 1e-15);
  }
  // Settings that are not numbers leave every count in range.
  d.sampleRate = 44100;
  d.minimumFrequency = std::numeric_limits<double>::quiet_NaN();
  d.maximumFrequency = std::numeric_limits<double>::infinity();
  d.stabilityTime = 1e300;
  d.response = std::numeric_limits<double>::quiet_NaN();
  d.UpdateFrameCount();
  d.UpdateSmoothing();
  d.UpdateBinRange();
  EXPECT_EQ(d.lowBin, 0);
  EXPECT_EQ(d.highBin, 2047);
  EXPECT_EQ(d.stabilityFrames, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(d.slewingOn, 0);
}

TEST(YPitchDetectorTest, ConfigureSizesArraysAndForgetsThePitch) {
  YPitchDetector d;
  d.Configure(0.5, 44100, 4096);
  d.pitch = 220.0;
  d.acceptedBin = 20;
  d.candidate = 220.0;
  d.countdown = 3;
  d.seedBin = 20;
  d.previousPhase[7] = 1.5;
  d.Configure(0.5, 44100, 6);  // N/2 = 3: capacity 4
  for (const auto* a : {&d.magnitude, &d.phase, &d.work}) {
    EXPECT_EQ(a->count, 3);
    EXPECT_EQ(a->capacity, 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a->data) % 32, 0u);
  }
  for (const auto* a : {&d.frequency, &d.previousPhase}) {
    EXPECT_EQ(a->count, 3);
    EXPECT_EQ(a->capacity, 4);
  }
  d.Configure(0.5, 44100, 4096);
  EXPECT_EQ(d.magnitude.capacity, 2048);
  EXPECT_EQ(d.previousPhase[7], 0.0);
  EXPECT_EQ(d.pitch, -1.0);
  EXPECT_EQ(d.acceptedBin, -1);
  EXPECT_EQ(d.candidate, 0.0);
  EXPECT_EQ(d.countdown, 0);
  EXPECT_EQ(d.seedBin, -1);
  for (const auto& a : d.extraDoubles) EXPECT_EQ(a.count, 0);  // only Setup sizes them

  d.Setup(0.5, 44100, 1024);
  for (const auto& a : d.extraDoubles) EXPECT_EQ(a.count, 512);
  for (const auto& a : d.extraFloats) EXPECT_EQ(a.count, 512);
  EXPECT_EQ(d.extraIntegers.count, 512);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(d.extraIntegers.data) % 32, 0u);
  // An owner that uses fewer extras gets only those; the others are given back.
  d.Setup(0.5, 44100, 1024, 3, 1, false);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(d.extraDoubles[i].count, i < 3 ? 512 : 0) << i;
  EXPECT_EQ(d.extraDoubles[3].data, nullptr);
  EXPECT_EQ(d.extraFloats[0].count, 512);
  EXPECT_EQ(d.extraFloats[1].data, nullptr);
  EXPECT_EQ(d.extraIntegers.data, nullptr);
  EXPECT_EQ(d.magnitude.count, 512);

  d.fft.SetSize(2048);
  d.Free();
  for (const auto& a : d.extraDoubles) EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(d.extraIntegers.data, nullptr);
  EXPECT_EQ(d.magnitude.data, nullptr);
  EXPECT_EQ(d.frequency.data, nullptr);
  EXPECT_EQ(d.fft.setup, nullptr);
  // A freed detector ignores frames.
  std::vector<float> spectrum(1024, 1.0f);
  d.AnalyzeSpectrum(spectrum.data(), 0, 512);
  d.FindPitch();
  EXPECT_EQ(d.pitch, -1.0);
}

// ---- analysis ----

TEST(YPitchDetectorTest, AnalyzeSpectrumMatchesFloat64Reference) {
  const double rate = 44100.0;
  const int32_t n = 2048;
  const double overlap = 0.75;
  const int32_t first = 3, end = 400, passes = 2;
  YPitchDetector d;
  d.productPasses = passes;
  d.Configure(overlap, rate, n);
  const int32_t kept = d.keptSamples, hop = n - kept, half = n / 2;

  // A harmonic tone with a little noise, through a Hann window and our FFT.
  const std::vector<double> noise = testutil::Noise<double>(n + hop, 5u);
  YFFT fft;
  fft.SetSize(n);
  std::vector<float> spectra;
  for (int32_t frame = 0; frame < 2; ++frame) {
    std::vector<float> x(n);
    for (int32_t i = 0; i < n; ++i) {
      const double t = (frame * hop + i) / rate;
      double v = 0.01 * noise[frame * hop + i];
      for (int h = 1; h <= 5; ++h) v += 0.4 / h * std::sin(2 * kPi * 220.0 * h * t + h);
      x[i] = static_cast<float>(v * (0.5 - 0.5 * std::cos(2 * kPi * i / n)));
    }
    fft.Forward(x.data());
    spectra.insert(spectra.end(), x.begin(), x.end());
  }
  const std::vector<double> ref = testutil::RunReferenceOnArrays<float>(
      "pitch_analysis.py", {spectra},
      {std::to_string(n), std::to_string(kept), std::to_string(first), std::to_string(end),
       std::to_string(passes), std::to_string(rate)});
  const size_t block = 4 * static_cast<size_t>(half) + 1;
  ASSERT_EQ(ref.size(), 2 * block);

  for (int32_t frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    d.AnalyzeSpectrum(spectra.data() + frame * n, first, end);
    const double* phase = ref.data() + frame * block;
    const double* freq = phase + half;
    const double* margin = freq + half;
    const double* mag = margin + half;
    const double peak = mag[half];
    EXPECT_NEAR(d.peak, peak, 1e-6 * peak);
    int32_t compared = 0;
    for (int32_t k = 0; k < half; ++k) {
      ASSERT_NEAR(d.phase[k], phase[k], 1e-6) << k;
      ASSERT_NEAR(d.magnitude[k], mag[k], 1e-5 * peak) << k;
      if (k < first || k >= end) {
        ASSERT_EQ(d.frequency[k], 0.0) << k;  // outside the range: untouched
      } else if (margin[k] > 1e-3) {
        // Away from the wrap point float and double count the same turns.
        ASSERT_NEAR(d.frequency[k], freq[k], 1e-3) << k;
        ++compared;
      }
    }
    EXPECT_GT(compared, 300);
  }
  // The partials sit on their frequencies in the second frame.
  for (int h = 1; h <= 5; ++h) {
    const int32_t k = static_cast<int32_t>(std::lround(220.0 * h * n / rate));
    EXPECT_NEAR(d.frequency[k], 220.0 * h, 0.05) << h;
  }
}

TEST(YPitchDetectorTest, AnalyzeSpectrumRecoversFromNaNAndInfinity) {
  const int32_t n = 256;
  std::vector<float> a = testutil::Noise<float>(n, 7u);
  std::vector<float> b = testutil::Noise<float>(n, 8u);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (float bad : {nan, inf, -inf}) {
    YPitchDetector clean, hit;
    clean.productPasses = hit.productPasses = 1;
    clean.Configure(0.5, 8000, n);
    hit.Configure(0.5, 8000, n);
    std::vector<float> broken(n, bad);
    hit.AnalyzeSpectrum(broken.data(), 0, n / 2);
    hit.FindPitch();
    for (auto* d : {&clean, &hit}) {
      d->AnalyzeSpectrum(a.data(), 0, n / 2);
      d->AnalyzeSpectrum(b.data(), 0, n / 2);
    }
    // Each frame's frequencies depend only on it and the frame before.
    for (int32_t k = 0; k < n / 2; ++k) {
      ASSERT_EQ(hit.frequency[k], clean.frequency[k]) << k;
      ASSERT_EQ(hit.magnitude[k], clean.magnitude[k]) << k;
    }
    EXPECT_EQ(hit.peak, clean.peak);
    EXPECT_EQ(hit.pitch, -1.0);
  }
}

// ---- the search ----

// A detector at 44100 Hz, N 4096 (bins of 10.77 Hz, range bins 1 .. 93), with hand-made
// magnitudes and frequencies: one peak at bin b of frequency f.
struct Hand {
  explicit Hand(int32_t mode, double stabilityTime = 0.0, double response = 1.0) {
    d.mode = mode;
    d.stabilityTime = stabilityTime;
    d.response = response;
    d.Configure(0.5, 44100, 4096);
  }
  void Peak(int32_t b, double f, float m = 100.0f) {
    std::fill(d.magnitude.begin(), d.magnitude.end(), 0.0f);
    d.magnitude[b] = m;
    d.frequency[b] = f;
    d.peak = m;
  }
  YPitchDetector d;
};

TEST(YPitchDetectorTest, StabilityRuleWaitsForASteadyCandidate) {
  Hand h(YPitchDetector::kModePlainMaximum, 0.1);
  ASSERT_EQ(h.d.stabilityFrames, 2);
  struct Step {
    double f, pitch;
  };
  const Step steps[] = {
      {200, -1},                           // first candidate: the count starts
      {205, -1},                           // steady
      {210, 210},                          // steady for the third frame: published
      {300, 210},                          // a jump by more than 1.25 restarts and is not published
      {300, 210}, {300, 300}, {245, 300},  // within 0.8: steady, the count runs again
      {250, 250}, {255, 250}, {100, 250},  // below 0.8: restart
  };
  int32_t frame = 0;
  for (const Step& s : steps) {
    h.Peak(20, s.f);
    h.d.FindPitch();
    EXPECT_DOUBLE_EQ(h.d.pitch, s.pitch) << "frame " << frame;
    EXPECT_DOUBLE_EQ(h.d.candidate, s.f) << "frame " << frame;
    ++frame;
  }
  // Without stability frames every candidate is published at once.
  Hand now(YPitchDetector::kModePlainMaximum);
  now.Peak(20, 215);
  now.d.FindPitch();
  EXPECT_EQ(now.d.pitch, 215);
  EXPECT_EQ(now.d.acceptedBin, 20);
}

TEST(YPitchDetectorTest, RangeGateAndModes) {
  struct Case {
    int32_t mode;
    double threshold;
    int32_t bin;
    double f;
    float peak;
    double pitch;
  };
  const Case cases[] = {
      {2, -1.0, 20, 215, 100, 215},    // the default threshold never gates
      {2, -1.0, 20, 215, 0, 215},      // not even silence
      {2, 0.01, 20, 215, 20.0f, -1},   // 20 < 0.01 x 2048: gated
      {2, 0.01, 20, 215, 20.5f, 215},  // 20.5 >= 20.48
      {2, 1e-21, 20, 215, 0, 215},     // at most 1e-20 is off
      {2, -1.0, 20, 19.9, 100, -1},    // below the minimum frequency
      {2, -1.0, 20, 1000.1, 100, -1},  // above the maximum
      {2, -1.0, 92, 990, 100, 990},    // the last bin below the high bin
      {2, -1.0, 93, 990, 100, -1},     // the high bin itself is outside [low, high)
      {3, -1.0, 20, 215, 100, -1},     // unknown modes do nothing
      {-1, -1.0, 20, 215, 100, -1},
  };
  for (const Case& c : cases) {
    Hand h(c.mode);
    h.d.levelThreshold = c.threshold;
    h.Peak(c.bin, c.f);
    h.d.peak = c.peak;
    h.d.FindPitch();
    EXPECT_DOUBLE_EQ(h.d.pitch, c.pitch)
        << "mode " << c.mode << " threshold " << c.threshold << " bin " << c.bin;
  }
}

TEST(YPitchDetectorTest, SlewLimitsTheLogarithmicStep) {
  Hand h(YPitchDetector::kModePlainMaximum, 0.0, 0.5);
  const double limit = 2048 * 1.26 / 44100;
  ASSERT_NEAR(h.d.slewLimit, limit, 1e-15);
  h.Peak(20, 100);
  h.d.FindPitch();
  EXPECT_EQ(h.d.pitch, 100);  // the first pitch is taken as it is
  double expected = 100;
  for (int frame = 0; frame < 6; ++frame) {
    h.Peak(20, 200);
    h.d.FindPitch();
    expected = std::min(200.0, expected * std::pow(10.0, limit));
    EXPECT_NEAR(h.d.pitch, expected, 1e-9 * expected) << frame;
  }
  EXPECT_NEAR(h.d.pitch, 200, 1e-9);  // log10(2) / limit = 5.1 steps
  h.Peak(20, 190);
  h.d.FindPitch();
  EXPECT_NEAR(h.d.pitch, 190, 1e-9);  // within one step: reached at once
  h.Peak(20, 50);
  h.d.FindPitch();
  EXPECT_NEAR(h.d.pitch, 190 / std::pow(10.0, limit), 1e-9);
}

TEST(YPitchDetectorTest, AcceptPitchTakesTheMedianOfConfirmingHarmonics) {
  struct Case {
    int32_t harmonics;
    double second;  // frequency at bin 20 (2 x 10)
    float fourthMagnitude;
    double pitch;
  };
  // Bin 10 at 101 Hz; bin 20 the second harmonic; bin 30 too weak (below a tenth of bin 10)
  // however right its frequency; bin 40 the fourth harmonic at 4 x 99 Hz.
  const Case cases[] = {
      {4, 201, 3.0f, 100.5},  // 101, 100.5, 99: the median
      {3, 201, 3.0f, 101},    // only two values
      {4, 250, 3.0f, 101},    // 125 is more than 10 % off: two values
      {4, 201, 0.9f, 101},    // the fourth too weak: two values
      {0, 201, 3.0f, 101},    // no confirmation
      {1, 201, 3.0f, 101},
  };
  for (const Case& c : cases) {
    Hand h(YPitchDetector::kModePlainMaximum);
    h.d.harmonics = c.harmonics;
    h.Peak(10, 101, 10.0f);
    h.d.magnitude[20] = 5.0f;
    h.d.frequency[20] = c.second;
    h.d.magnitude[30] = 0.9f;
    h.d.frequency[30] = 303;
    h.d.magnitude[40] = c.fourthMagnitude;
    h.d.frequency[40] = 396;
    h.d.AcceptPitch(10);
    EXPECT_DOUBLE_EQ(h.d.pitch, c.pitch) << c.harmonics << " " << c.second;
    EXPECT_EQ(h.d.acceptedBin, 10);
  }
  // More than the inline room of the median list, and harmonics that reach the top bins.
  Hand h(YPitchDetector::kModePlainMaximum);
  h.d.harmonics = 1000;
  h.Peak(100, 1000, 10.0f);
  for (int32_t n = 2; n * 100 < 2044; ++n) {
    h.d.magnitude[n * 100] = 5.0f;
    h.d.frequency[n * 100] = n * (n % 2 == 0 ? 999.0 : 1001.0);
  }
  h.d.AcceptPitch(100);
  // n = 2 .. 20: 1000, ten of 999 and nine of 1001; element 10 of the 20 sorted values.
  EXPECT_DOUBLE_EQ(h.d.pitch, 1000);
}

TEST(YPitchDetectorTest, PeakWalkClimbsAndChecksTheOctave) {
  struct Case {
    int32_t seed;
    double peakFrequency;
    float octave;
    int32_t result;
  };
  // A hill around bin 12 (magnitudes falling by 1 per bin either side), and optionally a
  // narrow peak at bin 24.
  const Case cases[] = {
      {7, 100, 0, 12},   // climbs up
      {17, 100, 0, 12},  // climbs down
      {12, 100, 0, 12},
      {-1, 100, 0, 1},  // seeds outside clamp to the range
      {5000, 100, 0, 93},
      {7, 540, 400, 24},  // >= 500 Hz and the octave more than 30 dB up: goes there
      {7, 499, 400, 12},  // below 500 Hz: stays
      {7, 540, 300, 12},  // 300 / 10 is 29.5 dB: stays
  };
  for (const Case& c : cases) {
    Hand h(YPitchDetector::kModePeakWalk);
    std::fill(h.d.magnitude.begin(), h.d.magnitude.end(), 0.0f);
    for (int32_t k = 2; k < 23; ++k) h.d.magnitude[k] = static_cast<float>(10 - std::abs(k - 12));
    h.d.magnitude[24] = c.octave;
    h.d.magnitude[1] = 1.0f;
    h.d.frequency[12] = c.peakFrequency;
    h.d.seedBin = c.seed;
    EXPECT_EQ(h.d.PeakWalk(h.d.lowBin, h.d.highBin), c.result) << "seed " << c.seed;
    EXPECT_EQ(h.d.seedBin, c.result);
  }
  // NaN magnitudes cannot hold the walk.
  Hand h(YPitchDetector::kModePeakWalk);
  std::fill(h.d.magnitude.begin(), h.d.magnitude.end(), 0.0f);
  h.d.magnitude[10] = 1.0f;
  h.d.magnitude[11] = std::numeric_limits<float>::quiet_NaN();
  h.d.magnitude[12] = 0.5f;
  h.d.seedBin = 10;
  const int32_t b = h.d.PeakWalk(1, 93);
  EXPECT_GE(b, 1);
  EXPECT_LE(b, 93);
}

TEST(YPitchDetectorTest, HarmonicSearchPrefersTheFundamental) {
  struct Case {
    const char* name;
    int32_t lo;
    std::vector<std::pair<int32_t, float>> peaks;
    int32_t result;
  };
  const Case cases[] = {
      {"one partial", 1, {{40, 100}}, 40},
      // The strongest is the second harmonic; the fundamental, more than 1 % of it, is
      // weighted by its second and third harmonics and wins.
      {"harmonic series", 1, {{20, 20}, {40, 100}, {60, 50}, {80, 30}, {120, 10}}, 20},
      // Nothing within 40 dB below: no weighting, the strongest stays.
      {"weak below", 1, {{20, 0.9f}, {40, 100}}, 40},
      // Sub-harmonics holding a tenth of the winner take over: r/2, then r/3, then r/4
      // (here r/4 itself is too weak but r/4 + 1 is not).
      {"octave", 30, {{40, 100}, {20, 50}}, 20},
      {"twelfth", 30, {{40, 100}, {20, 50}, {13, 50}}, 13},
      {"double octave", 30, {{40, 100}, {20, 50}, {13, 50}, {10, 5}, {11, 12}}, 11},
      {"octave minus one", 30, {{40, 100}, {19, 11}}, 19},
      {"below a tenth", 30, {{40, 100}, {20, 9}}, 40},
      // Nothing inside the range: the search fails.
      {"empty range", 1, {{500, 100}}, -1},
  };
  for (const Case& c : cases) {
    Hand h(YPitchDetector::kModeHarmonicSearch);
    std::fill(h.d.magnitude.begin(), h.d.magnitude.end(), 0.0f);
    for (const auto& [bin, m] : c.peaks) h.d.magnitude[bin] = m;
    h.d.seedBin = 77;
    EXPECT_EQ(h.d.HarmonicSearch(c.lo, 93), c.result) << c.name;
    EXPECT_EQ(h.d.seedBin, c.result) << c.name;
  }
  // A spectrum that never reaches 1 is no pitch, and the seed is left alone.
  Hand h(YPitchDetector::kModeHarmonicSearch);
  std::fill(h.d.magnitude.begin(), h.d.magnitude.end(), 0.99f);
  h.d.seedBin = 77;
  EXPECT_EQ(h.d.HarmonicSearch(1, 93), -1);
  EXPECT_EQ(h.d.seedBin, 77);
  std::fill(h.d.magnitude.begin(), h.d.magnitude.end(), std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(h.d.HarmonicSearch(1, 93), -1);
}

}  // namespace
