#include "dsp/ypitchtracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "dsp/yfft_test_peer.h"
#include "noise.h"
#include "reference_script.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A tone of the given partials (amplitude 0.5 / h for partial h, below Nyquist) plus
// uniform noise of the given amplitude.
std::vector<float> Tone(double rate, double f0, int partials, double seconds, double noise = 0.0,
                        double amplitude = 1.0, uint32_t seed = 1u) {
  const size_t count = static_cast<size_t>(rate * seconds);
  const std::vector<double> r = testutil::Noise<double>(count, seed);
  std::vector<float> x(count);
  for (size_t i = 0; i < count; ++i) {
    double v = 0.0;
    for (int h = 1; h <= partials && h * f0 < rate / 2; ++h) {
      v += 0.5 / h * std::sin(2 * kPi * h * f0 * static_cast<double>(i) / rate + h);
    }
    x[i] = static_cast<float>(amplitude * v + noise * r[i]);
  }
  return x;
}

// The sawtooth (pi - theta) / 4 over a phase theta in [0, 2 pi): a pure tone of its first
// partial (0.5 sin theta), the band-limited sawtooth (its partials 0.5 sin(h theta) / h below
// Nyquist), or the plain ramp, whose partials above Nyquist fold back, as simple synthesisers
// and sox make it.
enum class Wave { kSine, kSawtooth, kRamp };

std::string WaveName(Wave wave) {
  return wave == Wave::kSine ? "Sine" : wave == Wave::kSawtooth ? "Sawtooth" : "Ramp";
}

void PrintTo(Wave wave, std::ostream* os) { *os << WaveName(wave); }

std::vector<float> Periodic(Wave wave, double rate, double f0, double seconds) {
  const size_t count = static_cast<size_t>(rate * seconds);
  std::vector<float> x(count);
  const auto phase = [&](size_t i) {
    return 2 * kPi * std::fmod(f0 * static_cast<double>(i) / rate, 1.0);
  };
  if (wave != Wave::kSawtooth) {
    for (size_t i = 0; i < count; ++i) {
      const double theta = phase(i);
      x[i] = static_cast<float>(wave == Wave::kRamp ? (kPi - theta) / 4 : 0.5 * std::sin(theta));
    }
    return x;
  }
  // sin((h + 1) theta) = 2 cos theta sin(h theta) - sin((h - 1) theta)
  const int32_t partials = static_cast<int32_t>(std::ceil(rate / 2 / f0)) - 1;
  for (size_t i = 0; i < count; ++i) {
    const double theta = phase(i);
    const double twiceCos = 2 * std::cos(theta);
    double previous = 0.0, current = std::sin(theta), sum = 0.0;
    for (int32_t h = 1; h <= partials; ++h) {
      sum += current / h;
      const double next = twiceCos * current - previous;
      previous = current;
      current = next;
    }
    x[i] = static_cast<float>(0.5 * sum);
  }
  return x;
}

std::vector<float> Mix(const std::vector<float>& a, const std::vector<float>& b) {
  std::vector<float> x(a);
  for (size_t i = 0; i < x.size() && i < b.size(); ++i) x[i] += b[i];
  return x;
}

double Cents(double pitch, double f0) { return 1200.0 * std::log2(pitch / f0); }

// The smallest power of two that holds 90 ms: frames that resolve 20 Hz at every rate.
int32_t FrameSizeFor(double rate) {
  int32_t n = 1;
  while (n < 0.09 * rate) n <<= 1;
  return n;
}

struct Tracker {
  Tracker(double rate, int32_t mode, int32_t n = 0) {
    t.frameSize = n > 0 ? n : FrameSizeFor(rate);
    t.detector.sampleRate = rate;
    t.detector.mode = mode;
    t.detector.harmonics = 4;
    t.detector.stabilityTime = 0.05;
    t.Setup();
  }
  void Feed(const std::vector<float>& x) { t.AddSamples(x.data(), static_cast<int32_t>(x.size())); }
  double Pitch() const { return t.detector.pitch; }
  YPitchTracker t;
};

// ---- autocorrelation ----

TEST(AutocorrelationPeriodTest, MatchesFloat64Reference) {
  std::vector<std::vector<float>> signals;
  signals.push_back(Tone(44100, 100, 1, 4096 / 44100.0 + 1e-9));  // the 100 Hz example
  signals.push_back(Tone(48000, 150, 5, 2048 / 48000.0 + 1e-9));
  signals.push_back(Tone(8000, 1000, 1, 512 / 8000.0 + 1e-9, 0.1));
  std::vector<float> pulses(300, 0.0f);  // not a power of two: padded to 1024
  for (size_t i = 0; i < pulses.size(); i += 37) pulses[i] = 1.0f;
  signals.push_back(pulses);
  signals.push_back({1, -1, 1, -1});  // too short for a search: the period is the start lag
  signals.push_back({0.5f, 0.25f, 0.5f});
  std::vector<float> all;
  std::vector<std::string> args;
  for (const auto& s : signals) {
    all.insert(all.end(), s.begin(), s.end());
    args.push_back(std::to_string(s.size()));
  }
  testutil::TempFile in;
  ASSERT_TRUE(in.Write(all));
  args.insert(args.begin(), in.path);
  const std::string out = testutil::RunReference("autocorrelation_period.py", args);
  std::istringstream lines(out);
  YFFT fft;
  for (const auto& s : signals) {
    int32_t period = 0, bins = 0;
    ASSERT_TRUE(lines >> period >> bins);
    int32_t outBins = 0;
    EXPECT_EQ(AutocorrelationPeriod(static_cast<int32_t>(s.size()), s.data(), outBins, fft), period)
        << s.size();
    EXPECT_EQ(outBins, bins) << s.size();
  }
  // 44100 / 100 samples, and 4096 / 441 bins.
  int32_t bins = 0;
  const int32_t period = AutocorrelationPeriod(4096, signals[0].data(), bins, fft);
  EXPECT_NEAR(period, 441, 1);
  EXPECT_EQ(bins, 9);
  EXPECT_EQ(AutocorrelationPeriod(300, pulses.data(), bins, fft), 37);
}

TEST(AutocorrelationPeriodTest, SilenceAndBadInputGiveNoPeriod) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> tone = Tone(44100, 100, 1, 0.1);
  // A tone whose energy, 2.5e-9 per lag-0 value, is below the silence limit.
  std::vector<float> quiet(tone.begin(), tone.begin() + 4096);
  for (float& v : quiet) v *= 1e-4f;
  struct Case {
    const char* name;
    std::vector<float> x;
  };
  std::vector<Case> cases = {{"zeros", std::vector<float>(4096, 0.0f)}, {"quiet", quiet}};
  for (float bad : {nan, inf, -inf}) {
    std::vector<float> x(tone.begin(), tone.begin() + 4096);
    x[1000] = bad;
    cases.push_back({"one bad sample", x});
    cases.push_back({"all bad", std::vector<float>(4096, bad)});
  }
  YFFT fft;
  for (const Case& c : cases) {
    int32_t bins = 5;
    EXPECT_EQ(AutocorrelationPeriod(4096, c.x.data(), bins, fft), -1) << c.name;
    EXPECT_EQ(bins, -1) << c.name;
  }
  int32_t bins = 5;
  EXPECT_EQ(AutocorrelationPeriod(0, tone.data(), bins, fft), -1);
  EXPECT_EQ(bins, -1);
  EXPECT_EQ(AutocorrelationPeriod(-3, tone.data(), bins, fft), -1);
  EXPECT_EQ(AutocorrelationPeriod(16, nullptr, bins, fft), -1);
  // One and two samples: no lag to search, and no crash.
  EXPECT_EQ(AutocorrelationPeriod(1, tone.data() + 20, bins, fft), 2);
  EXPECT_EQ(bins, 0);
  // The owner's gain applies to the inverse: scaled up, the quiet tone counts.
  fft.scale = 1e6f;
  EXPECT_NEAR(AutocorrelationPeriod(4096, quiet.data(), bins, fft), 441, 1);
  EXPECT_EQ(bins, 9);
}

TEST(AutocorrelationPeriodTest, TellsWhenThePeriodMayBeAMultiple) {
  YFFT fft;
  int32_t bins = 0;
  bool multiple = false;
  // The ramp of 880 Hz at 48 kHz repeats every 54.5 samples; 109 lies closer to a whole lag.
  const std::vector<float> ramp = Periodic(Wave::kRamp, 48000, 880, 0.05);
  EXPECT_EQ(AutocorrelationPeriod(2048, ramp.data(), bins, fft, &multiple), 109);
  EXPECT_TRUE(multiple);
  EXPECT_EQ(bins, 18);
  // Across tones the period is a whole multiple of the tone's, and it is flagged exactly when
  // the multiple is two or more. The period itself is the same with or without the flag.
  std::vector<double> tones = {100, 150, 220, 330};
  for (double f0 = 400; f0 <= 1000; f0 += 9.7) tones.push_back(f0);
  for (Wave wave : {Wave::kSine, Wave::kSawtooth, Wave::kRamp}) {
    for (double rate : {44100.0, 48000.0}) {
      for (double f0 : tones) {
        const std::vector<float> x = Periodic(wave, rate, f0, 4096 / rate + 1e-9);
        for (int32_t n : {2048, 4096}) {
          SCOPED_TRACE(WaveName(wave) + ", rate " + std::to_string(rate) + ", f0 " +
                       std::to_string(f0) + ", n " + std::to_string(n));
          const int32_t period = AutocorrelationPeriod(n, x.data(), bins, fft, &multiple);
          EXPECT_EQ(AutocorrelationPeriod(n, x.data(), bins, fft), period);
          const double times = period * f0 / rate;
          EXPECT_NEAR(times, std::round(times), 0.05);
          EXPECT_EQ(multiple, std::round(times) >= 2) << period;
        }
      }
    }
  }
  // Silence: no period and nothing flagged.
  multiple = true;
  const std::vector<float> zeros(2048, 0.0f);
  EXPECT_EQ(AutocorrelationPeriod(2048, zeros.data(), bins, fft, &multiple), -1);
  EXPECT_FALSE(multiple);
}

// ---- the tracker ----

TEST(YPitchTrackerTest, ConstructionAndSetup) {
  YPitchTracker t;
  EXPECT_EQ(t.frameSize, 0);
  EXPECT_EQ(t.overlap, 0.5);
  EXPECT_EQ(t.window.type, kWindowHann);
  EXPECT_EQ(t.detector.mode, YPitchDetector::kModePeakWalk);
  EXPECT_EQ(t.detector.pitch, -1.0);
  EXPECT_EQ(t.detector.overlap, 0.875);

  // Without a detector rate the frame runs but the detector is not configured.
  t.frameSize = 1024;
  t.Setup();
  EXPECT_EQ(t.detector.fftSize, 0);
  const std::vector<float> tone = Tone(8000, 200, 4, 0.5);
  t.AddSamples(tone.data(), static_cast<int32_t>(tone.size()));
  EXPECT_EQ(t.detector.pitch, -1.0);

  t.detector.sampleRate = 8000;
  t.Setup();
  EXPECT_EQ(t.detector.fftSize, 1024);
  EXPECT_EQ(t.detector.keptSamples, t.keptSamples);
  EXPECT_EQ(t.detector.overlap, 0.5);
  EXPECT_EQ(t.fill, 0);
  EXPECT_EQ(t.detector.fft.size, 2048);  // the autocorrelation's transform is ready
  EXPECT_NE(YFFTTestPeer::WorkBuffer(t.detector.fft), nullptr);
  t.AddSamples(tone.data(), static_cast<int32_t>(tone.size()));
  EXPECT_NEAR(Cents(t.detector.pitch, 200), 0.0, 1.0);

  // A new overlap goes to the detector through Setup.
  t.overlap = 0.75;
  t.Setup();
  EXPECT_EQ(t.detector.keptSamples, 768);
  EXPECT_EQ(t.detector.pitch, -1.0);
}

TEST(YPitchTrackerTest, FindsTonesAcrossSampleRates) {
  struct Case {
    double rate, f0;
    int partials;
    double noise;
    int32_t mode;
    double cents;
  };
  // Pure tones and harmonic tones within a cent; with noise (uniform, amplitude 0.3 against
  // a fundamental of 0.5) within two. The harmonic search needs partials to weigh; the peak
  // walk and the plain maximum find pure tones too.
  const Case cases[] = {
      {8000, 110, 1, 0.0, 0, 1},     {8000, 220, 8, 0.0, 1, 1},     {8000, 440, 1, 0.3, 2, 2},
      {8000, 330, 8, 0.3, 1, 2},     {22050, 55, 8, 0.0, 0, 1},     {22050, 300, 6, 0.0, 2, 1},
      {44100, 100, 1, 0.0, 0, 1},    {44100, 220, 8, 0.3, 1, 2},    {44100, 330, 8, 0.0, 0, 1},
      {44100, 880, 1, 0.0, 1, 1},    {44100, 196, 1, 0.3, 0, 2},    {48000, 440, 8, 0.0, 1, 1},
      {48000, 61, 1, 0.3, 2, 2},     {96000, 82.4, 8, 0.0, 0, 1},   {96000, 523.25, 6, 0.3, 1, 2},
      {192000, 146.8, 8, 0.0, 1, 1}, {192000, 987.8, 1, 0.0, 2, 1}, {384000, 110, 8, 0.0, 0, 1},
      {384000, 261.6, 8, 0.3, 1, 2}, {384000, 700, 1, 0.3, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("rate " + std::to_string(c.rate) + ", f0 " + std::to_string(c.f0) + ", partials " +
                 std::to_string(c.partials) + ", noise " + std::to_string(c.noise) + ", mode " +
                 std::to_string(c.mode));
    Tracker k(c.rate, c.mode);
    const std::vector<float> x = Tone(c.rate, c.f0, c.partials, 1.0, c.noise);
    // Once settled, every published pitch is on the tone.
    const size_t settled = x.size() / 2;
    k.Feed(std::vector<float>(x.begin(), x.begin() + settled));
    const int32_t hop = k.t.GetHop();
    for (size_t at = settled; at + hop <= x.size(); at += hop) {
      k.t.AddSamples(x.data() + at, hop);
      ASSERT_NEAR(Cents(k.Pitch(), c.f0), 0.0, c.cents) << "at " << at;
    }
  }
}

// Steady 2 s tones against the range 40 .. 1000 Hz, with the tracker's other settings at
// their defaults (no stability wait, no harmonic confirmation, no slew), in both search
// modes, at two frame sizes. From the second second on, every published pitch is within 10
// cents of the tone; a tone outside the range gives no pitch at any time. So does a tone with
// fewer than two periods in the frame (55 and 82.41 Hz at 96 kHz with 2048 points: bins of
// 46.9 Hz), which the frame cannot resolve. The plain ramp's rows stay inside the range:
// above it, its folded partials put real content inside.
class SteadyToneTest : public ::testing::TestWithParam<std::tuple<Wave, double>> {};

TEST_P(SteadyToneTest, ReportsTheFundamentalWithinTenCents) {
  const auto [wave, rate] = GetParam();
  std::vector<double> tones = {55, 82.41, 110, 196, 261.63, 440, 880};
  if (wave != Wave::kRamp) tones.insert(tones.end(), {30, 1200});
  for (double f0 : tones) {
    const std::vector<float> x = Periodic(wave, rate, f0, 2.0);
    for (int32_t n : {2048, 4096}) {
      const bool resolved = f0 >= 2 * rate / n;
      const bool expectPitch = f0 >= 40 && f0 <= 1000 && resolved;
      for (int32_t mode : {YPitchDetector::kModePeakWalk, YPitchDetector::kModeHarmonicSearch}) {
        YPitchTracker t;
        t.frameSize = n;
        t.detector.sampleRate = rate;
        t.detector.mode = mode;
        t.detector.minimumFrequency = 40;
        t.detector.maximumFrequency = 1000;
        t.Setup();
        const int32_t hop = t.GetHop();
        for (size_t at = 0; at + hop <= x.size(); at += hop) {
          t.AddSamples(x.data() + at, hop);
          const double p = t.detector.pitch;
          const bool wrong = expectPitch ? at >= x.size() / 2 && !(std::fabs(Cents(p, f0)) <= 10.0)
                                         : p != -1.0;
          if (wrong) {
            ADD_FAILURE() << f0 << " Hz, N " << n << ", mode " << mode << ": pitch " << p
                          << " after " << at + hop << " samples";
            break;
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    WavesAndRates, SteadyToneTest,
    ::testing::Combine(::testing::Values(Wave::kSine, Wave::kSawtooth, Wave::kRamp),
                       ::testing::Values(44100.0, 48000.0, 96000.0)),
    [](const ::testing::TestParamInfo<SteadyToneTest::ParamType>& testInfo) {
      return WaveName(std::get<0>(testInfo.param)) +
             std::to_string(static_cast<int>(std::get<1>(testInfo.param)));
    });

TEST(YPitchTrackerTest, TheFirstFrameGivesNoPitch) {
  // Its phases have nothing before them to measure frequencies from; the next frame's do.
  for (int32_t mode : {0, 1, 2}) {
    YPitchTracker t;
    t.frameSize = 2048;
    t.detector.sampleRate = 44100;
    t.detector.mode = mode;
    t.Setup();
    const std::vector<float> x = Periodic(Wave::kSawtooth, 44100, 300, 0.1);
    t.AddSamples(x.data(), 2048);
    EXPECT_EQ(t.detector.pitch, -1.0) << mode;
    t.AddSamples(x.data() + 2048, t.GetHop());
    EXPECT_NEAR(Cents(t.detector.pitch, 300), 0.0, 1.0) << mode;
  }
}

TEST(YPitchTrackerTest, TwoTones) {
  struct Case {
    const char* name;
    int32_t mode;
    double f1, a1, f2, a2, winner;
  };
  const Case cases[] = {
      // The plain maximum: the louder tone.
      {"plain maximum, lower louder", 2, 300, 1.0, 450, 0.4, 300},
      {"plain maximum, upper louder", 2, 300, 0.4, 450, 1.0, 450},
      // The harmonic search takes the octave below when it holds a tenth of the upper tone.
      {"harmonic search, octave below", 1, 200, 0.4, 400, 1.0, 200},
      {"harmonic search, octave below 60 dB down", 1, 200, 0.002, 400, 1.0, 400},
  };
  for (const Case& c : cases) {
    Tracker k(44100, c.mode);
    k.Feed(Mix(Tone(44100, c.f1, 1, 1.0, 0.0, c.a1), Tone(44100, c.f2, 1, 1.0, 0.0, c.a2)));
    EXPECT_NEAR(Cents(k.Pitch(), c.winner), 0.0, 1.0) << c.name;
  }
}

TEST(YPitchTrackerTest, SeedRules) {
  const std::vector<float> low = Tone(44100, 100, 1, 0.5);
  const std::vector<float> high = Tone(44100, 1000, 1, 0.5);
  {
    // The 100 Hz tone: period about 441, seed bin 9, and the walk stays there.
    Tracker k(44100, YPitchDetector::kModePeakWalk, 4096);
    k.Feed(low);
    EXPECT_EQ(k.t.detector.seedValid, 1);
    EXPECT_EQ(k.t.detector.seedBin, 9);
    EXPECT_EQ(k.t.detector.acceptedBin, 9);
    EXPECT_NEAR(Cents(k.Pitch(), 100), 0.0, 1.0);
  }
  {
    // Seeds at 500 Hz or more are dropped (judged by the previous frame's frequencies),
    // and the harmonic search finds the tone instead.
    Tracker k(44100, YPitchDetector::kModePeakWalk, 4096);
    k.t.detector.maximumFrequency = 2000;
    k.t.detector.UpdateBinRange();
    k.Feed(high);
    EXPECT_NEAR(Cents(k.Pitch(), 1000), 0.0, 1.0);
    k.t.OnFrame(4096, const_cast<float*>(high.data()));
    EXPECT_EQ(k.t.detector.seedValid, 0);
    EXPECT_EQ(k.t.detector.seedBin, -1);
    // On the first frame there are no frequencies yet to judge by.
    Tracker fresh(44100, YPitchDetector::kModePeakWalk, 4096);
    fresh.t.OnFrame(4096, const_cast<float*>(high.data()));
    EXPECT_EQ(fresh.t.detector.seedValid, 1);
    EXPECT_EQ(fresh.t.detector.seedBin, 93);  // 4096 / 44
  }
  for (double maximum : {5000.9, 5001.0, 8000.0}) {
    // A range reaching 5001 Hz turns the seed off; the pitch comes from the harmonic search.
    Tracker k(44100, YPitchDetector::kModePeakWalk, 4096);
    k.t.detector.maximumFrequency = maximum;
    k.t.detector.UpdateBinRange();
    k.t.detector.seedBin = 33;
    k.t.OnFrame(4096, const_cast<float*>(low.data()));
    EXPECT_EQ(k.t.detector.seedValid, maximum < 5001 ? 1 : 0) << maximum;
    EXPECT_EQ(k.t.detector.seedBin, maximum < 5001 ? 9 : 33) << maximum;
    const std::vector<float> tone = Tone(44100, 220, 8, 0.5);
    k.Feed(tone);
    EXPECT_NEAR(Cents(k.Pitch(), 220), 0.0, 1.0) << maximum;
  }
}

TEST(YPitchTrackerTest, SilenceNaNAndInfinityLeaveThePitchAndDoNotStick) {
  const double rate = 44100;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::vector<float> x;
  };
  const size_t count = static_cast<size_t>(0.3 * rate);
  std::vector<Case> cases = {{"silence", std::vector<float>(count, 0.0f)},
                             {"NaN", std::vector<float>(count, nan)},
                             {"infinity", std::vector<float>(count, inf)}};
  for (const auto& [name, bad] :
       {std::pair{"one NaN in silence", nan}, std::pair{"one infinity in silence", inf},
        std::pair{"one -infinity in silence", -inf}}) {
    std::vector<float> x(count, 0.0f);
    x[count / 2] = bad;  // after the first frame's worth
    cases.push_back({name, x});
  }
  const std::vector<float> a = Tone(rate, 220, 8, 0.5);
  const std::vector<float> b = Tone(rate, 330, 8, 0.7);
  for (int32_t mode : {0, 1, 2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
      // From the start: no pitch. The plain maximum has no level check of its own (on
      // silence its maximum is any bin), so its owners gate quiet frames.
      Tracker k(rate, mode);
      if (mode == YPitchDetector::kModePlainMaximum) k.t.detector.levelThreshold = 1e-4;
      k.Feed(c.x);
      EXPECT_EQ(k.Pitch(), -1.0);
      // After a tone: once the tone has left the frame, the pitch holds through the
      // disturbance, and the next tone is found.
      k.Feed(a);
      EXPECT_NEAR(Cents(k.Pitch(), 220), 0.0, 1.0);
      const size_t flush = static_cast<size_t>(k.t.frameSize);
      k.Feed(std::vector<float>(c.x.begin(), c.x.begin() + flush));
      const double held = k.Pitch();
      EXPECT_NEAR(Cents(held, 220), 0.0, 50.0);
      k.Feed(std::vector<float>(c.x.begin() + flush, c.x.end()));
      EXPECT_EQ(k.Pitch(), held);
      k.Feed(b);
      EXPECT_NEAR(Cents(k.Pitch(), 330), 0.0, 1.0);
      const YPitchDetector& d = k.t.detector;
      EXPECT_TRUE(std::isfinite(d.candidate));
      for (int32_t i = 0; i < d.previousPhase.count; ++i)
        ASSERT_TRUE(std::isfinite(d.previousPhase[i]));
    }
  }
}

TEST(YPitchTrackerTest, BlockSizeDoesNotMatter) {
  const std::vector<float> x = Mix(Tone(48000, 180, 8, 0.8, 0.1), Tone(48000, 7, 1, 0.8, 0.0, 0.2));
  Tracker whole(48000, YPitchDetector::kModePeakWalk);
  whole.Feed(x);
  ASSERT_GT(whole.Pitch(), 1.0);
  for (int32_t block : {1, 7, 511, 4096, 10000}) {
    Tracker k(48000, YPitchDetector::kModePeakWalk);
    for (size_t at = 0; at < x.size(); at += block) {
      k.t.AddSamples(x.data() + at, static_cast<int32_t>(std::min<size_t>(block, x.size() - at)));
    }
    EXPECT_EQ(k.Pitch(), whole.Pitch()) << block;
    EXPECT_EQ(k.t.detector.acceptedBin, whole.t.detector.acceptedBin) << block;
  }
}

}  // namespace
