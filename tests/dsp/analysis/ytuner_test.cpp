// The tuner engines on sox-made tones, the settings record's stored form, and the spectral
// helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dsp/analysis/ytuner.h"
#include "io/yarchive.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "reference_script.h"
#include "sox_tones.h"
#include "temp_files.h"
#include "text_util.h"

namespace {

using testutil::S;

using testutil::Sox;

TEST(TunerPitchTracker, NamesA446AsA4WithItsDeviation) {
  const std::vector<float> x = Sox("synth 2 sine 446");
  YTunerPitchTracker tracker;
  tracker.SetSampleRate(48000);
  for (size_t at = 0; at + 512 <= x.size(); at += 512) tracker.Feed(x.data() + at, 512);
  double frequency = 0, deviation = 0;
  YString name;
  ASSERT_TRUE(tracker.GetNote(frequency, deviation, name));
  EXPECT_EQ(S(name), "A4");
  EXPECT_NEAR(deviation, 12 * std::log2(446.0 / 440.0), 0.01);
  EXPECT_NEAR(frequency, 446.0, 0.3);
}

TEST(TunerPitchTracker, FollowsTheBaseFrequency) {
  const std::vector<float> x = Sox("synth 2 sine 432");
  YTunerPitchTracker tracker;
  tracker.settings->BaseFrequency = 432;
  tracker.SetSampleRate(48000);
  tracker.Feed(x.data(), static_cast<int32_t>(x.size()));
  double frequency = 0, deviation = 1;
  YString name;
  ASSERT_TRUE(tracker.GetNote(frequency, deviation, name));
  EXPECT_EQ(S(name), "A4");
  EXPECT_NEAR(deviation, 0.0, 0.01);
}

TEST(TunerPitchTracker, NoPitchBeforeAnyInput) {
  YTunerPitchTracker tracker;
  tracker.SetSampleRate(48000);
  double frequency = 0, deviation = 0;
  YString name;
  EXPECT_FALSE(tracker.GetNote(frequency, deviation, name));
}

TEST(TunerPitchTracker, FrameLengthFollowsAccuracyAndRate) {
  YTunerPitchTracker tracker;
  tracker.SetSampleRate(48000);
  EXPECT_EQ(tracker.frameSize, 4096);
  tracker.settings->HighAccuracy = false;
  tracker.SetSampleRate(48000);
  EXPECT_EQ(tracker.frameSize, 16384);
  YTuner tuner;
  for (const auto& [rate, n] : {std::pair{44100.0, 16384}, {48000.0, 16384}, {96000.0, 32768}}) {
    tuner.SetSampleRate(rate);
    EXPECT_EQ(tuner.frameSize, n) << rate;
  }
}

TEST(Tuner, DefaultNoteFrequencies) {
  YTuner tuner;
  tuner.UpdateNoteFrequencies();
  const double expected[8] = {-1, 82.4069, 110, 146.832, 195.998, 246.942, 329.628, -1};
  for (int32_t i = 0; i < 8; ++i) EXPECT_NEAR(tuner.stringFrequency[i], expected[i], 1e-3) << i;
}

TEST(Tuner, APluckChordGivesItsThreeStrings) {
  // E2, A2 and D3 plucked together: strings 1 to 3 of the standard guitar tuning.
  const std::vector<float> x = Sox("synth 3 pluck E2 pluck A2 pluck D3 remix -");
  YTuner tuner;
  tuner.SetSampleRate(48000);
  tuner.UpdateNoteFrequencies();
  int32_t foundFrames[8] = {};
  int32_t frames = 0;
  for (size_t at = 0; at + 2048 <= std::min<size_t>(x.size(), 48000); at += 2048) {
    tuner.AddSamples(x.data() + at, 2048);
    ++frames;
    for (int32_t s = 0; s < 8; ++s) foundFrames[s] += tuner.IsFound(s) ? 1 : 0;
  }
  for (int32_t s : {1, 2, 3}) {
    EXPECT_GT(foundFrames[s], frames / 2) << "string " << s;
    EXPECT_NEAR(tuner.GetShownDeviation(s), 0.0, 0.1) << "string " << s;
  }
  // G3 is none of the chord's harmonics. (B3 and E4 are E2's third and fourth harmonics, so
  // the second pass may find them among E2's peaks.)
  for (int32_t s : {0, 4, 7}) EXPECT_EQ(foundFrames[s], 0) << "string " << s;
}

TEST(Tuner, AQuietFrameClearsEveryString) {
  const std::vector<float> x = Sox("synth 1 pluck E2 pluck A2 pluck D3 remix -");
  YTuner tuner;
  tuner.SetSampleRate(48000);
  tuner.UpdateNoteFrequencies();
  tuner.AddSamples(x.data(), static_cast<int32_t>(x.size()));
  // Once the frames hold only silence, nothing is found and the shown values stay.
  std::vector<float> silence(48000, 0.0f);
  tuner.AddSamples(silence.data(), static_cast<int32_t>(silence.size()));
  const double shown = tuner.GetShownDeviation(1);
  tuner.AddSamples(silence.data(), static_cast<int32_t>(silence.size()));
  for (int32_t s = 0; s < 8; ++s) EXPECT_FALSE(tuner.IsFound(s));
  EXPECT_EQ(tuner.GetShownDeviation(1), shown);
}

// ---- settings ----

void Save(YTunerSettings& settings, YXmlItem& item) {
  item.Clear();
  YArchive archive{YArchive::Storing, &item};
  settings.Store(archive);
}

int32_t AttributeCount(const YXmlItem& item) {
  int32_t n = 0;
  for (const YXmlAttribute* a = item.attributes.first; a != nullptr; a = a->next) ++n;
  return n;
}

TEST(TunerSettings, WritesOnlyWhatDiffersFromTheStoredDefaults) {
  YTunerSettings fresh;
  YXmlItem item;
  Save(fresh, item);
  EXPECT_EQ(AttributeCount(item), 2);  // the mode and HighAccuracy
  fresh.HighAccuracy = false;
  Save(fresh, item);
  ASSERT_EQ(AttributeCount(item), 1);
  EXPECT_EQ(S(item.GetAttributeText(YXmlKey("PitchDetectionMode"), YString())), "Robust");
  fresh.BaseFrequency = 440.00000000001;
  fresh.Note[0] = 38;
  fresh.Note[7] = -1;
  Save(fresh, item);
  EXPECT_FALSE(item.HasAttribute(YXmlKey("BaseFrequency")));
  EXPECT_TRUE(item.HasAttribute(YXmlKey("Note0")));
  EXPECT_FALSE(item.HasAttribute(YXmlKey("Note7")));
  fresh.BaseFrequency = 440.001;
  Save(fresh, item);
  EXPECT_TRUE(item.HasAttribute(YXmlKey("BaseFrequency")));
}

void LoadFrom(YTunerSettings& settings, const char* name, const char* value) {
  YXmlItem item;
  YVariant v;
  v.SetText(YString::ConstructFromAscii(value));
  item.SetAttribute(YHashedName(YString::ConstructFromAscii(name)), v);
  YArchive archive{0, &item};
  settings.Store(archive);
}

TEST(TunerSettings, LoadingFindsModesByNameAndClampsHostileValues) {
  YTunerSettings s;
  LoadFrom(s, "PitchDetectionMode", "Spectrum");
  EXPECT_EQ(s.PitchDetectionMode, 1);
  LoadFrom(s, "PitchDetectionMode", "Loudest frequency");
  EXPECT_EQ(s.PitchDetectionMode, 2);
  LoadFrom(s, "PitchDetectionMode", "Fast");
  EXPECT_EQ(s.PitchDetectionMode, 0);
  EXPECT_FALSE(s.HighAccuracy) << "an absent key loads the stored default";
  LoadFrom(s, "HarmonicCount", "13");
  EXPECT_EQ(s.HarmonicCount, 12);
  LoadFrom(s, "HarmonicCount", "-5");
  EXPECT_EQ(s.HarmonicCount, 2);
  LoadFrom(s, "BaseFrequency", "0");
  EXPECT_DOUBLE_EQ(s.BaseFrequency, 400.0);
  LoadFrom(s, "BaseFrequency", "nan");
  EXPECT_DOUBLE_EQ(s.BaseFrequency, 440.0);
  LoadFrom(s, "Note3", "1000");
  EXPECT_EQ(s.Note[3], 127);
  LoadFrom(s, "MinFrequency", "5000");
  EXPECT_LT(s.MinFrequency, s.MaxFrequency);
}

TEST(Tuner, HarmonicCountOfTwelveFitsTheEngine) {
  // A plucked A2 (string 2) in tune and a tenth of a semitone sharp: the engine matches
  // twelve harmonics and shows the median of their deviations.
  for (const double semitones : {0.0, 0.1}) {
    SCOPED_TRACE(semitones);
    const double f = 110.0 * std::exp2(semitones / 12.0);
    const std::vector<float> x = Sox("synth 1 pluck " + std::to_string(f));
    YTuner tuner;
    tuner.settings->HarmonicCount = 12;
    tuner.SetSampleRate(48000);
    tuner.UpdateNoteFrequencies();
    int32_t found = 0;
    int32_t frames = 0;
    for (size_t at = 0; at + 2048 <= x.size(); at += 2048) {
      tuner.AddSamples(x.data() + at, 2048);
      ++frames;
      found += tuner.IsFound(2) ? 1 : 0;
    }
    EXPECT_GT(found, frames / 2);
    EXPECT_NEAR(tuner.GetShownDeviation(2), semitones, 0.05);
  }
}

// ---- spectral helpers ----

TEST(FindSpectralPeaks, StrictPeaksAndTheirValleys) {
  int32_t peaks[8], valleys[9];
  const float four[4] = {0, 1, 0, 1};
  valleys[0] = -1;
  EXPECT_EQ(FindSpectralPeaks(four, 4, peaks, valleys, 8), 0);
  EXPECT_EQ(valleys[0], 4);
  const float one[7] = {0, 1, 2, 5, 2, 1, 0};
  ASSERT_EQ(FindSpectralPeaks(one, 7, peaks, valleys, 8), 1);
  EXPECT_EQ(peaks[0], 3);
  EXPECT_EQ(valleys[0], 1);
  EXPECT_EQ(valleys[1], 7);
  const float plateau[8] = {0, 1, 2, 5, 5, 2, 1, 0};
  EXPECT_EQ(FindSpectralPeaks(plateau, 8, peaks, nullptr, 8), 0);
  const float two[11] = {0, 1, 4, 1, 0, 0.5f, 0, 2, 6, 2, 0};
  ASSERT_EQ(FindSpectralPeaks(two, 11, peaks, valleys, 8), 2);
  EXPECT_EQ(valleys[1], 4);
  EXPECT_EQ(FindSpectralPeaks(two, 11, peaks, valleys, 1), 1);
}

// Noisy spectra of every length around the four-bin steps, with NaN, ties and plateaus among
// them, against a plain scan, with limits that stop the search inside a step and after it, and
// limits a few peaks above a third of the bins, below which the steps go unchecked and after
// which the checked steps take over; the valleys against the plain scan's first smallest bin
// between the peaks found.
TEST(FindSpectralPeaks, AnyLengthAndLimitGiveThePlainScansPeaks) {
  uint32_t state = 9;
  for (int32_t count = 5; count < 60; ++count) {
    std::vector<float> m(static_cast<size_t>(count));
    for (float& v : m) {
      state = state * 1664525u + 1013904223u;
      v = static_cast<float>(state >> 28);
    }
    if (count % 7 == 0) m[static_cast<size_t>(count / 2)] = std::nanf("");
    // Infinities and a negative zero, which the valleys' lanes tell from the NaN.
    if (count % 5 == 0) m[static_cast<size_t>(count / 3)] = -std::numeric_limits<float>::infinity();
    if (count % 6 == 0) m[static_cast<size_t>(count / 4)] = std::numeric_limits<float>::infinity();
    if (count % 4 == 0) m[static_cast<size_t>(count / 5)] = -0.0f;
    std::vector<int32_t> plain;
    for (int32_t j = 2; j <= count - 3; ++j) {
      const float v = m[static_cast<size_t>(j)];
      if (v > m[size_t(j - 1)] && v > m[size_t(j + 1)] && v > m[size_t(j - 2)] && v > m[size_t(j + 2)]) plain.push_back(j);
    }
    for (int32_t limit : {1, 2, 3, 5, 7, count / 3 + 4, count}) {
      std::vector<int32_t> peaks(static_cast<size_t>(count), -1);
      std::vector<int32_t> valleys(static_cast<size_t>(count) + 1, -1);
      const int32_t found = FindSpectralPeaks(m.data(), count, peaks.data(), valleys.data(), limit);
      const int32_t want = std::min(static_cast<int32_t>(plain.size()), limit);
      ASSERT_EQ(found, want) << count << " " << limit;
      for (int32_t i = 0; i < found; ++i) EXPECT_EQ(peaks[size_t(i)], plain[size_t(i)]) << count << " " << limit;
      EXPECT_EQ(valleys[0], found > 0 ? 1 : count);
      EXPECT_EQ(valleys[size_t(found)], count);
      for (int32_t i = 1; i < found; ++i) {
        int32_t lowest = plain[size_t(i - 1)] + 1;
        for (int32_t b = lowest + 1; b < plain[size_t(i)]; ++b) {
          if (m[size_t(b)] < m[size_t(lowest)]) lowest = b;
        }
        EXPECT_EQ(valleys[size_t(i)], lowest) << count << " " << limit << " " << i;
      }
    }
  }
}

// Peaks 3 to 26 bins apart, so that the valleys between them, taken four at a time, mix short
// ones with ones past eight and past sixteen bins. Each valley falls to a floor of equal bins
// (the first of which is its first smallest); some hold a NaN, an infinity below every bin or
// both zeros, in either order.
TEST(FindSpectralPeaks, ValleysOfEveryWidthAmongManyPeaksAreThePlainScans) {
  std::vector<float> m = {0.0f, 1.0f};
  for (int32_t i = 0; i < 120; ++i) {
    m.push_back(1000.0f);
    const int32_t width = 2 + (i * 7) % 24;
    const size_t start = m.size();
    for (int32_t b = 0; b < width; ++b) {
      m.push_back(100.0f - 4.0f * static_cast<float>(std::min({b, width - 1 - b, 3})));
    }
    // Two bins from the peaks, which a NaN beside them would unmake.
    if (i % 5 == 1 && width >= 5) m[start + size_t(width / 2)] = std::nanf("");
    if (i % 7 == 3) m[start + size_t(width / 3)] = -std::numeric_limits<float>::infinity();
    if (i % 6 == 2 || i % 6 == 5) {
      m[start + size_t(width / 2)] = i % 6 == 2 ? 0.0f : -0.0f;
      m[start + size_t(width / 2 + 1) % size_t(width)] = i % 6 == 2 ? -0.0f : 0.0f;
    }
  }
  for (const float v : {1000.0f, 1.0f, 0.0f}) m.push_back(v);
  const int32_t count = static_cast<int32_t>(m.size());
  std::vector<int32_t> plain;
  for (int32_t j = 2; j <= count - 3; ++j) {
    const float v = m[size_t(j)];
    if (v > m[size_t(j - 1)] && v > m[size_t(j + 1)] && v > m[size_t(j - 2)] && v > m[size_t(j + 2)]) plain.push_back(j);
  }
  ASSERT_EQ(plain.size(), 121u);
  std::vector<int32_t> peaks(size_t(count), -1);
  std::vector<int32_t> valleys(size_t(count) + 1, -1);
  ASSERT_EQ(FindSpectralPeaks(m.data(), count, peaks.data(), valleys.data(), count), 121);
  for (size_t i = 1; i < plain.size(); ++i) {
    ASSERT_EQ(peaks[i], plain[i]);
    int32_t lowest = plain[i - 1] + 1;
    for (int32_t b = lowest + 1; b < plain[i]; ++b) {
      if (m[size_t(b)] < m[size_t(lowest)]) lowest = b;
    }
    EXPECT_EQ(valleys[i], lowest) << i;
  }
}

TEST(SmoothSpectrum, KeepsAConstantsShapeAndSmoothsASpike) {
  std::vector<float> spike(256, 0.0f), out(256);
  spike[128] = 1.0f;
  SmoothSpectrum(spike.data(), out.data(), 256, 48000);
  EXPECT_GT(out[128], out[120]);
  EXPECT_GT(out[120], 0.0f);
  EXPECT_LT(out[128], 1.0f);
  EXPECT_EQ(spike[128], 1.0f) << "the source stays as it is";
}

}  // namespace
