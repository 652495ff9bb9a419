#include "algorithm/yalgorithmpitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "algorithm/algorithm_test_util.h"
#include "realtime_watch.h"
#include "reference_script.h"

namespace {

std::vector<float> Sine(double f, double rate, size_t n) {
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * f * i / rate));
  return x;
}

TEST(AlgorithmPitch, MovesASinesPeakByTheShift) {
  const struct {
    const char* text;
    double rate, frequency, expected;
  } cases[] = {
      {"pitch(1024;12;0;0)", 48000, 440, 880},  {"pitch(1024;12;0;1)", 48000, 440, 880},
      {"pitch(1024;12)", 44100, 440, 880},      {"pitch(2048;-12;0;0)", 48000, 1000, 500},
      {"pitch(1024;7;0;0)", 96000, 600, 600 * std::pow(2.0, 7 / 12.0)},
      {"pitch(1024;0;0;0)", 48000, 1000, 1000},
  };
  for (const auto& c : cases) {
    YAlgorithmSettings s;
    s.SampleRate = c.rate;
    testutil::Owner owner(c.text, s);
    const std::vector<float> y = owner.Run(Sine(c.frequency, c.rate, 1 << 15), 512);
    const std::vector<double> peak = testutil::RunReferenceOnArrays<float>(
        "peak_bin.py", {y}, {testutil::Number(c.rate)});
    ASSERT_EQ(peak.size(), 2u);
    EXPECT_NEAR(peak[0], c.expected, peak[1] * 1.01) << c.text;
  }
}

TEST(AlgorithmPitch, FrameSizeFollowsTheRate) {
  const struct {
    const char* text;
    int32_t frameSize;
    double rate;
    int32_t used;
  } cases[] = {{"pitch(1000)", 1024, 44100, 1024}, {"pitch(1000)", 1024, 96000, 2048},
               {"pitch(5)", 64, 48000, 64},       {"pitch(99999999999)", 16384, 48000, 16384},
               {"pitch(-7)", 64, 8000, 64}};
  for (const auto& c : cases) {
    YAlgorithmSettings s;
    s.SampleRate = c.rate;
    testutil::Owner owner(c.text, s);
    auto* pitch = dynamic_cast<YAlgorithmPitch*>(owner.root.get());
    ASSERT_NE(pitch, nullptr);
    EXPECT_EQ(pitch->FrameSize, c.frameSize) << c.text;
    EXPECT_EQ(pitch->Shifters.Get(0)->frameSize, c.used) << c.text << " at " << c.rate;
    EXPECT_EQ(pitch->Shifters.Get(0)->Phases.count, c.used / 2) << c.text;
  }
  // "c" keeps the settings' shift; a formant of 0 gives ratio 1.
  YAlgorithmSettings s;
  s.PitchShift = 5;
  testutil::Owner kept("pitch(1024;c;0)", s);
  auto* pitch = dynamic_cast<YAlgorithmPitch*>(kept.root.get());
  EXPECT_NEAR(pitch->Shifters.Get(0)->PitchRatio, std::pow(2.0, 5 / 12.0), 1e-12);
  EXPECT_EQ(pitch->Shifters.Get(0)->FormantRatio, 1.0);
}

TEST(AlgorithmPitch, PeakRegionsMoveAsWholes) {
  // A peak at bin 10 owning bins 8 .. 11, doubled: bins 18 .. 21 around the target 20.
  YSpectralPitchShifter shifter;
  shifter.frameSize = 64;
  shifter.SetSampleRate(6400);
  shifter.ResizePhases(64);
  shifter.FormantAmount = 0;
  shifter.PitchRatio = 2;
  float m[32] = {};
  const float shape[] = {0.5f, 3, 10, 4};  // bins 8 .. 11
  for (int32_t i = 0; i < 4; ++i) m[8 + i] = shape[i];
  m[7] = 1;  // the slopes rise again on both sides
  m[12] = 5;
  int32_t peaks[33], bounds[34];
  ASSERT_EQ(FindSpectralPeaks(m, 32, peaks, bounds, 32), 1);
  EXPECT_EQ(peaks[0], 10);
  // The shared helper's regions run from bin 1 to the top; the shifter's own end at the lobe.
  EXPECT_EQ(bounds[0], 1);
  EXPECT_EQ(bounds[1], 32);
  std::vector<float> spectrum(64, 0.0f);
  for (int32_t k = 0; k < 32; ++k) spectrum[2 * k] = m[k];
  shifter.Detector.AnalyzeSpectrum(spectrum.data(), 1, 32);
  for (int32_t k = 0; k < 32; ++k) shifter.Detector.frequency[k] = 100.0 * k;
  shifter.OnSpectrum(64, spectrum.data());
  for (int32_t k = 1; k < 32; ++k) {
    const float magnitude = std::hypot(spectrum[2 * k], spectrum[2 * k + 1]);
    const int32_t source = k - 10;
    const float expected = source >= 8 && source <= 11 ? m[source] : 0.0f;
    EXPECT_NEAR(magnitude, expected, 1e-5) << k;
  }
}

// With pitch search on, the frame hook marks a frame pitched when its autocorrelation finds
// a period, with the fundamental's bin as the seed; silence has none, and a fundamental whose
// bin the previous analysis put at 500 Hz or more is no usable period. Off (as the engine
// runs it), the hook leaves both as they were and plans no transform.
TEST(AlgorithmPitch, FramesAreMarkedPitchedByTheirPeriod) {
  const struct {
    double frequency, amplitude;
    uint8_t pitched;
    int32_t bin;
  } cases[] = {
      {200, 0.5, 1, 1024 / 240},  // a period of 240 samples: bin 4 (about 190 Hz)
      {375, 0.5, 1, 1024 / 128},  // bin 8
      {0, 0.0, 0, -1},            // silence
      {1000, 0.5, 0, -1},         // a period of 48 samples: bin 21, above 500 Hz
      {3000, 0.5, 0, -1},
  };
  for (const auto& c : cases) {
    YAlgorithmSettings s;
    s.SampleRate = 48000;
    testutil::Owner owner("pitch(1024;3;0;0)", s);
    auto* pitch = dynamic_cast<YAlgorithmPitch*>(owner.root.get());
    ASSERT_NE(pitch, nullptr);
    YSpectralPitchShifter& shifter = *pitch->Shifters.Get(0);
    const YPitchDetector& d = shifter.Detector;
    std::vector<float> x = Sine(c.frequency, 48000, 1 << 14);
    for (float& v : x) v *= static_cast<float>(c.amplitude / 0.5);
    owner.Run(x, 512);
    EXPECT_EQ(d.seedValid, 0) << c.frequency << ": search off";
    EXPECT_EQ(d.seedBin, -1) << c.frequency << ": search off";
    EXPECT_EQ(d.fft.setup, nullptr) << c.frequency << ": search off";
    shifter.PitchSearch = true;
    owner.Configure(true);
    owner.Run(x, 512);
    EXPECT_EQ(d.seedValid, c.pitched) << c.frequency;
    EXPECT_EQ(d.seedBin, c.bin) << c.frequency;
  }
}

TEST(AlgorithmPitch, TheFiveHundredHertzRuleReadsTheBinsFrequency) {
  YSpectralPitchShifter shifter;
  shifter.frameSize = 1024;
  shifter.PitchSearch = true;
  shifter.SetSampleRate(48000);
  shifter.ResizePhases(1024);
  YPitchDetector& d = shifter.Detector;
  // A period of 240 samples puts the fundamental at bin 4, whatever frequency the analysis
  // measured there.
  std::vector<float> frame = Sine(200, 48000, 1024);
  const struct {
    double frequency;
    uint8_t pitched;
    int32_t bin;
  } cases[] = {{0, 1, 4}, {499.99, 1, 4}, {500, 0, -1}, {12000, 0, -1}};
  for (const auto& c : cases) {
    d.frequency[4] = c.frequency;
    shifter.OnFrame(1024, frame.data());
    EXPECT_EQ(d.seedValid, c.pitched) << c.frequency;
    EXPECT_EQ(d.seedBin, c.bin) << c.frequency;
  }
}

// The frame hook's autocorrelation is planned at the update, not on the audio thread.
TEST(AlgorithmPitch, FramesAllocateNothingAfterTheUpdate) {
  if (!testutil::RealtimeWatch::IsActive()) GTEST_SKIP() << "the watch is part of the sanitizer build";
  for (const int32_t size : {1024, 16384}) {
    YAlgorithmSettings s;
    s.SampleRate = 48000;
    const std::string text = "pitch(" + std::to_string(size) + ";5)";
    testutil::Owner owner(text.c_str(), s);
    const std::vector<float> x = Sine(300, 48000, 3 * static_cast<size_t>(size));
    std::vector<float> y(x.size());
    testutil::RealtimeWatch watch;
    {
      const YAudioThreadScope audio;
      for (size_t start = 0; start < x.size(); start += 512) {
        owner.root->ProcessChannel(0, x.data() + start, y.data() + start, 512);
      }
    }
    EXPECT_EQ(watch.Waits() + watch.AllocationCount(), 0) << size << ": " << watch.Describe();
  }
}

}  // namespace
