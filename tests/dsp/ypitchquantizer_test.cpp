#include "dsp/ypitchquantizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "reference_script.h"

namespace {

YPitchQuantizer OnlyNotes(std::initializer_list<int32_t> classes) {
  YPitchQuantizer q;
  for (bool& on : q.noteEnabled) on = false;
  for (int32_t c : classes) q.noteEnabled[c] = true;
  return q;
}

YPitchQuantizer Configured(double speed, double depth, double rate) {
  YPitchQuantizer q;
  q.speed = speed;
  q.depth = depth;
  q.sampleRate = rate;
  q.UpdateCoefficients();
  return q;
}

TEST(PitchQuantizer, ConstructionDefaults) {
  const YPitchQuantizer q;
  EXPECT_EQ(q.speed, 0.5);
  EXPECT_EQ(q.depth, 0.5);
  EXPECT_EQ(q.sampleRate, 0);
  EXPECT_EQ(q.currentNote, -1);
  EXPECT_EQ(q.input, -1.0);
  EXPECT_EQ(q.output, -1.0);
  EXPECT_EQ(q.progress, 0);
  EXPECT_EQ(q.deviation, 0);
  for (bool on : q.noteEnabled) EXPECT_TRUE(on);
}

TEST(PitchQuantizer, CoefficientsAtTheDefaults) {
  const YPitchQuantizer q = Configured(0.5, 0.5, 48000);
  EXPECT_DOUBLE_EQ(q.glideRate, 1.0 / 3001);
  EXPECT_DOUBLE_EQ(q.smoothing, 3000);
  // Full strength 3001 samples (62.5 ms) after a change; the smoothing's time constant too.
  EXPECT_NEAR(1 / q.glideRate / 48000, 0.0625, 1e-4);
  const YPitchQuantizer immediate = Configured(1, 1, 48000);
  EXPECT_EQ(immediate.glideRate, 1);
  EXPECT_EQ(immediate.smoothing, 0);
}

TEST(PitchQuantizer, FindNearestNote) {
  const struct {
    std::vector<int32_t> classes;
    double pitch;
    int32_t note;
  } cases[] = {
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 61.3, 61},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 60.5, 60},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 61.5, 62},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 60.7, 61},
      // Only C: 62.9 rounds to 63 and tries 62, 64, 61, 65, 60.
      {{0}, 62.9, 60},
      // 66 lies on a disabled note with a C 6 semitones to each side: the lower one wins.
      {{0}, 66.0, 60},
      {{0}, 66.2, 72},
      // The side of the pitch goes first at each distance: D below, then E above.
      {{2, 4}, 62.9, 62},
      {{1, 4}, 62.9, 64},
      {{1, 4}, 63.1, 64},
      // Below 0 after rounding: none; -0.5 rounds to 0.
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, -0.6, -1},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, -0.5, 0},
      // A search past note 0 ends on a negative note.
      {{10}, 0.4, -2},
      {{}, 64.0, -1},
  };
  for (const auto& c : cases) {
    YPitchQuantizer q;
    for (bool& on : q.noteEnabled) on = false;
    for (int32_t k : c.classes) q.noteEnabled[k] = true;
    EXPECT_EQ(q.FindNearestNote(c.pitch), c.note) << c.pitch << " with " << c.classes.size();
  }
}

TEST(PitchQuantizer, PitchesWithoutANotePassThrough) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double pitch : {-0.6, -100.0, nan, inf, -inf, 3e9}) {
    YPitchQuantizer q = Configured(1, 1, 48000);
    q.Process(60.2, 64);
    q.Process(pitch, 64);
    EXPECT_EQ(q.currentNote, -1) << pitch;
    if (std::isnan(pitch)) {
      EXPECT_TRUE(std::isnan(q.output));
    } else {
      EXPECT_EQ(q.output, pitch);
    }
  }
  YPitchQuantizer none = OnlyNotes({});
  none.sampleRate = 48000;
  none.UpdateCoefficients();
  none.Process(64.3, 128);
  EXPECT_EQ(none.output, 64.3);
  EXPECT_EQ(none.currentNote, -1);
  EXPECT_EQ(none.input, 64.3);
}

TEST(PitchQuantizer, FullCorrectionLandsOnTheNoteFromTheSecondBlock) {
  YPitchQuantizer q = Configured(1, 1, 44100);
  q.Process(64.3, 256);
  // The first block after a note change uses progress 0.
  EXPECT_EQ(q.output, 64.3);
  EXPECT_EQ(q.currentNote, 64);
  for (double pitch : {64.3, 63.8, 64.45}) {
    q.Process(pitch, 256);
    EXPECT_EQ(q.output, 64) << pitch;
  }
  // A new note starts over.
  q.Process(66.9, 256);
  EXPECT_EQ(q.output, 66.9);
  EXPECT_EQ(q.currentNote, 67);
  q.Process(66.9, 256);
  EXPECT_NEAR(q.output, 67, 1e-12);
}

// A held pitch at the defaults: after k blocks the deviation is d (1 - e^k) and the output
// x - d (1 - e^k) min((k - 1) n g, 1), with e = exp(-n / smoothing).
TEST(PitchQuantizer, HeldPitchFollowsTheGlideAndTheSmoothing) {
  YPitchQuantizer q = Configured(0.5, 0.5, 48000);
  const double x = 57.3;
  const int32_t n = 480;
  const double e = std::exp(-n / 3000.0);
  for (int32_t k = 1; k <= 12; ++k) {
    q.Process(x, n);
    const double deviation = 0.3 * (1 - std::pow(e, k));
    const double strength = std::min((k - 1) * n / 3001.0, 1.0);
    EXPECT_NEAR(q.deviation, deviation, 1e-12) << k;
    EXPECT_NEAR(q.output, x - deviation * strength, 1e-12) << k;
    EXPECT_NEAR(q.progress, std::min(k * n / 3001.0, 1.0), 1e-12) << k;
  }
  // A block of no samples keeps the deviation and the progress.
  const double deviation = q.deviation;
  const double progress = q.progress;
  q.Process(x, 0);
  EXPECT_NEAR(q.deviation, deviation, 1e-15);
  EXPECT_EQ(q.progress, progress);
}

// Frequencies through the MIDI tuning convention, as the modulators convert them: with a full
// correction the output is the frequency of the nearest equal-tempered note. Python rounds
// halves to even too.
TEST(PitchQuantizer, FrequenciesSnapToEqualTemperament) {
  const std::vector<double> frequencies = {20, 27.5, 100, 261.6256, 277, 440, 452, 466.16,
                                           1000, 4186.01, 15000};
  std::ostringstream list;
  list.precision(17);
  for (double f : frequencies) list << f << ' ';
  const std::string out = testutil::RunReference("note_frequencies.py", {list.str()});
  std::istringstream expected(out);
  for (double f : frequencies) {
    double reference = 0;
    expected >> reference;
    YPitchQuantizer q = Configured(1, 1, 48000);
    const double note = 12 * std::log2(f / 440) + 69;
    q.Process(note, 512);
    q.Process(note, 512);
    EXPECT_NEAR(440 * std::exp2((q.output - 69) / 12), reference, reference * 1e-12) << f;
  }
}

}  // namespace
