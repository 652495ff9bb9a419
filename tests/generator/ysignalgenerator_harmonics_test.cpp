// The generator's Harmonics mode against numpy, its harmonics generator, the conversion of a
// wave into harmonics, the custom sample and its pitch analysis, and their stored forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <string>

#include "exception_util.h"
#include "generator/ysignalgenerator.h"
#include "io/yarchive.h"
#include "io/yarchivefields.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "reference_script.h"
#include "text_util.h"

namespace {

constexpr int kN = YSignalGenerator::kTableSize;
constexpr double kTwoPi = 6.283185307179586;

// Store works in both directions and the archive's flag picks which: Storing writes the generator
// into the item, while the 0 that Load passes makes the same call read it back.
void SaveInto(YSignalGenerator& g, YXmlItem& item) {
  item.name = YString("Signal");
  YArchive save{YArchive::Storing, &item};
  g.Store(save);
}

std::string Saved(YSignalGenerator& g) {
  YXmlItem item;
  SaveInto(g, item);
  return testutil::S(YXmlItem::SaveToText(item));
}

void Load(YSignalGenerator& g, YXmlItem& item) {
  YArchive load{0, &item};
  g.Store(load);
}

// Saves, loads into a fresh generator and saves again: the two texts must be the same.
void ExpectRoundTrip(YSignalGenerator& g) {
  const std::string first = Saved(g);
  YXmlItem item;
  SaveInto(g, item);
  YSignalGenerator loaded;
  Load(loaded, item);
  // Comparing the saved texts covers whatever Store writes without naming the fields, so a value
  // that is written but not read back shows up as soon as it differs from a fresh generator's.
  EXPECT_EQ(Saved(loaded), first);
  // A custom sample comes back as its 24-bit FLAC form.
  for (int i = 0; i < kN; i += 61) ASSERT_NEAR(loaded.Table[i], g.Table[i], 1e-6) << i;
}

TEST(YSignalGeneratorHarmonics, RenderIsNumpysInverseFft) {
  for (bool normalize : {true, false}) {
    YSignalGenerator g;
    g.Normalize = normalize;
    g.Mode = 1;
    // All 256 harmonics get values but only 40 may sound; the script is given the same 40, so a
    // render that ignores the count would differ from it.
    g.HarmonicCount = 40;
    std::vector<float> m(256), a(256);
    for (int k = 0; k < 256; ++k) {
      m[k] = static_cast<float>(0.6 * std::fabs(std::sin(0.7 * k + 0.3)));
      // Phases are kept as fractions in 0 to 1: for k = 2, 0.37 * 4 = 1.48 becomes 0.48.
      a[k] = static_cast<float>(std::fmod(0.37 * k * k, 1.0));
    }
    std::copy(m.begin(), m.end(), g.EditedHarmonics.Magnitudes);
    std::copy(a.begin(), a.end(), g.EditedHarmonics.Phases);
    // The harmonics were written to the edited side, so they are committed before the table is
    // rendered from them.
    g.CommitSettings();
    g.UpdateTable();
    const std::vector<double> expected =
        testutil::RunReferenceOnArrays<float>("harmonics_render.py", {m, a}, {"40", normalize ? "1" : "0"});
    ASSERT_EQ(expected.size(), static_cast<size_t>(kN));
    double worst = 0;
    for (int i = 0; i < kN; ++i) worst = std::max(worst, std::fabs(g.Table[i] - expected[i]));
    EXPECT_LT(worst, 1e-6) << normalize;
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", worst);
    RecordProperty(normalize ? "worst_normalized" : "worst_plain", text);
    // The table has one more readable sample on each side, a copy of the sample at the opposite
    // end, so index -1 and index kN are valid and continue the cycle.
    EXPECT_EQ(g.Table[-1], g.Table[kN - 1]);
    EXPECT_EQ(g.Table[kN], g.Table[0]);
  }
}

// Counts the calls and keeps the last sender, so a test can check both how often an event arrived
// and from which object.
struct Counter : YEventReceiver {
  void On(YEventArgs* args) {
    ++calls;
    sender = args->sender;
  }
  int calls = 0;
  void* sender = nullptr;
};

TEST(YSignalGeneratorHarmonics, EveryRenderPostsTableChanged) {
  YSignalGenerator g;
  Counter counter;
  g.TableChanged.AddHandler(&counter, &Counter::On);
  g.Mode = 1;
  g.UpdateTable();
  EXPECT_TRUE(g.TryUpdateTable());
  // Handlers run when the queue is executed. Two updates come before that, and the handler is
  // still expected to be called once, not twice.
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(counter.calls, 1);
  EXPECT_EQ(counter.sender, &g);
}

TEST(YSignalGeneratorHarmonics, DefaultsAreAFundamentalAndTheCountLimitsTheSum) {
  for (bool normalize : {true, false}) {
    YSignalGenerator g;
    g.Normalize = normalize;
    g.Mode = 1;
    g.UpdateTable();
    // The default harmonics must give a plain sine of peak 1, which normalising leaves as it is,
    // so both settings share one expectation.
    for (int i = 0; i < kN; i += 7) ASSERT_NEAR(g.Table[i], std::sin(kTwoPi * i / kN), 2e-6) << i;
  }
  YSignalGenerator quiet;
  quiet.Normalize = false;
  quiet.Mode = 1;
  // Two sines of 0.5 at phase 0 add up to a peak of about 0.88. The bounds of 0.4 and 0.5 below
  // therefore show that the sum is scaled down even with Normalize off.
  quiet.EditedHarmonics.Magnitudes[0] = quiet.EditedHarmonics.Magnitudes[1] = 0.5f;
  quiet.CommitSettings();
  quiet.UpdateTable();
  const float* const table = quiet.Table;
  const float peak = *std::max_element(table, table + kN);
  EXPECT_LT(peak, 0.5f);
  EXPECT_GT(peak, 0.4f);
  YSignalGenerator three;
  three.Mode = 1;
  three.HarmonicCount = 3;
  // Index 5 is the sixth harmonic, since harmonic h is stored at h - 1. It lies beyond the count
  // of 3, so the table must still be the default sine.
  three.EditedHarmonics.Magnitudes[5] = 1.0f;
  three.CommitSettings();
  three.UpdateTable();
  for (int i = 0; i < kN; i += 7) ASSERT_NEAR(three.Table[i], std::sin(kTwoPi * i / kN), 2e-6) << i;
}

TEST(YSignalGeneratorHarmonics, GeneratorIsSeededAndPostProcessingHarmonizes) {
  YSignalGenerator a, b;
  // Equal seeds must give equal magnitudes, and the strongest harmonic is scaled to exactly 1.
  a.Seed = b.Seed = 1234;
  a.GenerateHarmonics(a.EditedHarmonics);
  b.GenerateHarmonics(b.EditedHarmonics);
  EXPECT_TRUE(std::equal(a.EditedHarmonics.Magnitudes, a.EditedHarmonics.Magnitudes + 256, b.EditedHarmonics.Magnitudes));
  EXPECT_EQ(*std::max_element(a.EditedHarmonics.Magnitudes, a.EditedHarmonics.Magnitudes + 256), 1.0f);
  // With the whole sample and nothing generated, the sample's harmonics come back
  // normalised, and harmonizing feeds the octaves.
  YSignalGenerator s;
  s.SampleAvailable = true;
  // The sample arrays are null until they are made, so this has to come before the two writes
  // below.
  s.MakeSampleHarmonics();
  s.SampleMagnitudes[0] = 0.5f;
  s.SamplePhases[0] = 0.25f;
  s.EditedHarmonics.SampleRatio = 1.0;
  s.EditedHarmonics.Harmonize = 0.5;
  s.GenerateHarmonics(s.EditedHarmonics);
  const float* M = s.EditedHarmonics.Magnitudes;
  EXPECT_EQ(M[0], 1.0f);
  EXPECT_EQ(s.EditedHarmonics.Phases[0], 0.25f);
  // Each octave gets half of the one below it, because Harmonize is 0.5: harmonic 2 is 0.5,
  // harmonic 4 is 0.25 and harmonic 256 is 2^-8. Harmonic 3 is no octave of the fundamental and
  // stays at zero.
  for (int h = 2, e = 1; h <= 256; h *= 2, ++e) EXPECT_FLOAT_EQ(M[h - 1], std::ldexp(1.0f, -e)) << h;
  EXPECT_EQ(M[2], 0.0f);
}

TEST(YSignalGeneratorHarmonics, RandomizationStaysInRange) {
  YSignalGenerator g;
  // The values are random, so the ranges are checked over 50 draws at full strength.
  for (int round = 0; round < 50; ++round) {
    g.RandomizeHarmonicGenerator(1.0);
    const YHarmonicsSettings& h = g.EditedHarmonics;
    for (double v : {h.Harmonicity, h.Slope, h.Sharpen}) EXPECT_TRUE(v >= -1 && v <= 1) << v;
    for (double v : {h.Fullness, h.FundamentalMinimum, h.Noise, h.Clean, h.Compress, h.Harmonize, h.SampleRatio}) {
      EXPECT_TRUE(v >= 0 && v <= 1) << v;
    }
  }
  // An amount of 0 still brings a value back into its range, here 3 to 1, but draws no new seed.
  g.EditedHarmonics.Harmonicity = 3;
  const int64_t seed = g.Seed;
  g.RandomizeHarmonicGenerator(0);
  EXPECT_EQ(g.EditedHarmonics.Harmonicity, 1);
  EXPECT_EQ(g.Seed, seed);
  // Randomize changes nothing in Normal mode, and in Harmonics mode not the table.
  const float before = g.Table[100];
  g.Randomize();
  EXPECT_EQ(g.Seed, seed);
  g.Mode = 1;
  g.Randomize();
  // In Harmonics mode a new seed is drawn, yet the table keeps its old content, as nothing here
  // has rendered it again.
  EXPECT_NE(g.Seed, seed);
  EXPECT_EQ(g.Table[100], before);
}

TEST(YSignalGeneratorHarmonics, ConvertingASineGivesItsFundamental) {
  YSignalGenerator g;
  // With normalising off, the magnitude of 1 found below is the level of the wave itself and not
  // the result of scaling.
  g.Normalize = false;
  g.ConvertToHarmonics();
  EXPECT_EQ(g.Mode, 1);
  EXPECT_EQ(g.HarmonicCount, 256);
  EXPECT_NEAR(g.EditedHarmonics.Magnitudes[0], 1.0, 1e-5);
  EXPECT_NEAR(g.EditedHarmonics.Phases[0], 0.0, 1e-7);
  for (int k = 1; k < 256; ++k) ASSERT_LT(g.EditedHarmonics.Magnitudes[k], 2e-3) << k;
  // Converting must not change the sound: after the switch to mode 1 the table still holds the
  // same sine.
  for (int i = 0; i < kN; i += 7) ASSERT_NEAR(g.Table[i], std::sin(kTwoPi * i / kN), 1e-5) << i;
}

// ---- the custom sample and the analysis ----

TEST(YSignalGeneratorSample, CustomSampleLevelsAndEmptySamples) {
  // One peak lies below full scale and one above: 0.5 is kept as it is, while 2.0 is brought down
  // to 1.
  for (float peak : {0.5f, 2.0f}) {
    YSamples s;
    s.Setup(1, 48000, 1000, false);
    for (int i = 0; i < 1000; ++i) s.GetChannel(0)[i] = peak * static_cast<float>(std::sin(kTwoPi * i / 1000));
    YSignalGenerator g;
    g.SetCustomSample(s);
    EXPECT_TRUE(g.SampleLoaded);
    // SetCustomSample works on the caller's object: the 1000 frames of s have become kN frames
    // after the call.
    EXPECT_EQ(s.GetFrameCount(), kN);
    const float got = *std::max_element(g.CustomSampleTable, g.CustomSampleTable + kN);
    EXPECT_NEAR(got, std::min(peak, 1.0f), 1e-3) << peak;
    g.EditedSettings.CustomSampleDepth = 1;
    g.CommitSettings();
    g.UpdateTable();
    // At depth 1 the table is the custom sample alone, and index 2048 is the crest of its single
    // cycle. It reads 1 even for the 0.5 peak because the render normalises.
    EXPECT_NEAR(g.Table[2048], 1.0, 1e-3);
    g.ClearCustomSample();
    g.UpdateTable();
    // Clearing the sample also takes its depth out of the active settings, with no CommitSettings
    // call in between.
    EXPECT_EQ(g.ActiveSettings.CustomSampleDepth, 0);
  }
  YSignalGenerator g;
  YSamples empty;
  EXPECT_EQ(testutil::Catch([&] { g.SetCustomSample(empty); }).message, "The specified sample is empty.");
}

TEST(YSignalGeneratorSample, SawtoothAt440HertzHasAPeriodOf109Or110) {
  YSignalGenerator g;
  g.SourceSample.Setup(1, 48000, 48000, false);
  // One second of a sawtooth from -1 to 1. Its period is 48000 / 440 = 109.09 frames, so a
  // whole-number result may be 109 or 110.
  for (int i = 0; i < 48000; ++i) g.SourceSample.GetChannel(0)[i] = static_cast<float>(2 * std::fmod(440.0 * i / 48000, 1.0) - 1);
  g.AnalyzeSample();
  ASSERT_TRUE(g.SampleAvailable) << testutil::S(g.AnalysisMessage);
  const std::string message = testutil::S(g.AnalysisMessage);
  const size_t at = message.find("length of a period ");
  ASSERT_NE(at, std::string::npos) << message;
  // The searched text is 19 characters long, so the number starts at at + 19; stoi stops at the
  // first character that is not a digit.
  const int period = std::stoi(message.substr(at + 19));
  EXPECT_TRUE(period == 109 || period == 110) << message;
  RecordProperty("analysis", message);
  EXPECT_NE(message.find("Detected pitch 44"), std::string::npos) << message;
  EXPECT_EQ(g.Mode, 1);
  // The harmonics of a sawtooth fall off as 1/n, so the fundamental has to be the largest.
  EXPECT_EQ(*std::max_element(g.SampleMagnitudes, g.SampleMagnitudes + 256), g.SampleMagnitudes[0]);
  EXPECT_EQ(g.PeriodSample.GetFrameCount(), kN);
  ExpectRoundTrip(g);
}

// A sample's harmonics take room only once an analysis or a load brings them; before, they
// read as zeros: a generator flagged as having a sample without them generates, stores and
// loads as one whose harmonics were made and left at zero.
TEST(YSignalGeneratorSample, SampleHarmonicsAreMadeByTheAnalysisOrTheLoadThatBringsThem) {
  YSignalGenerator fresh;
  EXPECT_EQ(fresh.SampleMagnitudes, nullptr);
  // Neither a reset nor a save and load of a generator without a sample may create the arrays.
  fresh.ResetSettings(true);
  EXPECT_EQ(fresh.SampleMagnitudes, nullptr);
  YXmlItem plain;
  SaveInto(fresh, plain);
  YSignalGenerator plainLoaded;
  Load(plainLoaded, plain);
  EXPECT_EQ(plainLoaded.SampleMagnitudes, nullptr);

  YSignalGenerator without, made;
  // Both generators get the same seed and settings, so the only difference left between them is
  // whether the arrays exist.
  for (YSignalGenerator* g : {&without, &made}) {
    g->Mode = 1;
    g->Seed = 7;
    g->SampleAvailable = true;
    g->EditedHarmonics.SampleRatio = 0.5;
  }
  made.MakeSampleHarmonics();
  ASSERT_NE(made.SampleMagnitudes, nullptr);
  for (const float* table : {made.SampleMagnitudes, made.SamplePhases}) {
    EXPECT_TRUE(std::all_of(table, table + 256, [](float v) { return v == 0.0f; }));
  }
  without.GenerateHarmonics(without.EditedHarmonics);
  made.GenerateHarmonics(made.EditedHarmonics);
  EXPECT_TRUE(std::equal(without.EditedHarmonics.Magnitudes, without.EditedHarmonics.Magnitudes + 256,
                         made.EditedHarmonics.Magnitudes));
  EXPECT_TRUE(std::equal(without.EditedHarmonics.Phases, without.EditedHarmonics.Phases + 256,
                         made.EditedHarmonics.Phases));
  // Generating reads the missing harmonics as zeros and must not create them as a side effect.
  EXPECT_EQ(without.SampleMagnitudes, nullptr);
  EXPECT_EQ(Saved(without), Saved(made));
  YXmlItem item;
  SaveInto(without, item);
  YSignalGenerator loaded;
  Load(loaded, item);
  // The stored form says that a sample is available, so loading it creates the arrays, even though
  // the saved generator had none.
  ASSERT_NE(loaded.SampleMagnitudes, nullptr);
  EXPECT_EQ(Saved(loaded), Saved(made));
}

TEST(YSignalGeneratorSample, ShortOrSilentSamplesAreNotAnalysed) {
  YSignalGenerator g;
  // 8191 frames are turned away for their length. The 20000 silent frames below get past that
  // check and fail at the pitch detection, which gives the other message.
  g.SourceSample.Setup(1, 48000, 8191, true);
  g.AnalyzeSample();
  EXPECT_EQ(testutil::S(g.AnalysisMessage), "Sample was not loaded or is too short.");
  g.SourceSample.Setup(1, 48000, 20000, true);
  g.AnalyzeSample();
  EXPECT_EQ(testutil::S(g.AnalysisMessage), "Unable to detect the sample pitch.");
  EXPECT_FALSE(g.SampleAvailable);
}

// ---- stored forms ----

TEST(YSignalGeneratorStore, HarmonicsModeRoundTripsAsText) {
  YSignalGenerator g;
  g.Mode = 1;
  g.HarmonicCount = 64;
  // A seed above 32 bits shows that the stored form keeps the full 64-bit value.
  g.Seed = int64_t{1} << 40;
  g.DetectionMode = 1;
  g.SampleFilePath = YString("voice.wav");
  g.EditedHarmonics.Sharpen = 0.25;
  g.GenerateHarmonics(g.EditedHarmonics);
  g.CommitSettings();
  g.UpdateTable();
  ExpectRoundTrip(g);
  YXmlItem item;
  SaveInto(g, item);
  const YXmlItem* harmonics = item.FindSubItem(YString("Harmonics"));
  ASSERT_NE(harmonics, nullptr);
  // The detection mode is stored as a text and not as its number: 1 becomes the words compared
  // here.
  EXPECT_EQ(harmonics->GetAttributeText(YHashedName("DetectionMode"), YString()), YString("Accurate by detection"));
  // In Harmonics mode no Step item is written.
  EXPECT_EQ(item.FindSubItem(YString("Step")), nullptr);
  YSignalGenerator loaded;
  Load(loaded, item);
  EXPECT_EQ(loaded.Seed, int64_t{1} << 40);
  EXPECT_EQ(loaded.HarmonicCount, 64);
}

TEST(YSignalGeneratorStore, CustomSampleRoundTripsAsFlac) {
  YSamples s;
  s.Setup(1, 48000, 3000, false);
  // Three whole cycles fit into the 3000 frames, so the end joins the start without a jump.
  for (int i = 0; i < 3000; ++i) s.GetChannel(0)[i] = static_cast<float>(0.8 * std::sin(kTwoPi * 3 * i / 3000));
  YSignalGenerator g;
  g.SetCustomSample(s);
  g.EditedSettings.CustomSampleDepth = 0.5;
  g.CommitSettings();
  g.UpdateTable();
  ExpectRoundTrip(g);
  YXmlItem item;
  SaveInto(g, item);
  const YXmlItem* sample = item.FindSubItem(YString("CustomSample"));
  ASSERT_NE(sample, nullptr);
  EXPECT_TRUE(yxml::ReadBool(*sample, "flac", false));
  YSignalGenerator loaded;
  Load(loaded, item);
  EXPECT_TRUE(loaded.SampleLoaded);
  // The tolerance is a little more than one 24-bit step, 2^-23 or about 1.2e-7.
  for (int i = 0; i < kN; i += 13) ASSERT_NEAR(loaded.CustomSampleTable[i], g.CustomSampleTable[i], 2e-7) << i;
}

TEST(YSignalGeneratorStore, OlderAndDamagedForms) {
  // Raw floats with a NaN, and a FLAC period of another length.
  std::vector<float> raw(kN, 0.25f);
  // A NaN in the stored data must be loaded as 0 and leave its neighbours as they are.
  raw[7] = NAN;
  YXmlItem item;
  item.name = YString("Signal");
  YXmlItem* sample = item.GetOrAddSubItem(YString("CustomSample"));
  sample->SetBinaryValue(raw.data(), kN * 4, false);
  YSignalGenerator g;
  Load(g, item);
  EXPECT_TRUE(g.SampleLoaded);
  EXPECT_EQ(g.CustomSampleTable[7], 0.0f);
  EXPECT_EQ(g.CustomSampleTable[8], 0.25f);
  YSamples half;
  half.Setup(1, 48000, 4096, false);
  std::fill(half.GetChannel(0), half.GetChannel(0) + 4096, 0.5f);
  YMemoryStream flac;
  half.WriteFlac(flac);
  sample->SetBinaryValue(flac.GetData(), flac.GetSize(), false);
  // The flag says the data is not FLAC although it is, so the load has to go by the data. The 0.5
  // expected below also differs from the 0.25 loaded before, which a skipped load would leave in
  // place.
  SetBoolAttribute(*sample, "flac", false);
  Load(g, item);
  EXPECT_NEAR(g.CustomSampleTable[4000], 0.5, 1e-4);
  // The harmonics' older form, a count beyond the arrays and a step value in the child form.
  YXmlItem old;
  old.name = YString("Signal");
  // The mode name is in capitals and X0 uses a decimal comma; both must be understood, with "0,5"
  // read as 0.5.
  SetTextAttribute(old, "Mode", "HARMONICS");
  YXmlItem* h = old.GetOrAddSubItem(YString("Harmonics"));
  SetIntAttribute(*h, "Count", 4);
  SetTextAttribute(*h, "X0", "0,5");
  // Xn goes to Magnitudes[n] and Yn to Phases[n], counted from 0. X1 is left out and must read as
  // 0, not as a value left in the reused generator.
  SetDoubleAttribute(*h, "X2", 0.75);
  SetDoubleAttribute(*h, "Y2", 0.125);
  Load(g, old);
  EXPECT_EQ(g.Mode, 1);
  EXPECT_EQ(g.EditedHarmonics.Magnitudes[0], 0.5f);
  EXPECT_EQ(g.EditedHarmonics.Magnitudes[1], 0.0f);
  EXPECT_EQ(g.EditedHarmonics.Magnitudes[2], 0.75f);
  EXPECT_EQ(g.EditedHarmonics.Phases[2], 0.125f);
  // The count is limited to the 256 entries of the arrays, so a large stored number cannot lead
  // past their end.
  SetIntAttribute(*h, "Count", 100000);
  Load(g, old);
  EXPECT_EQ(g.HarmonicCount, 256);
  YXmlItem steps;
  steps.name = YString("Signal");
  YXmlItem* step = steps.GetOrAddSubItem(YString("Step"));
  // The number in the child's name is the index of the step, so Item3 fills StepValues[3].
  SetTextAttribute(*step->GetOrAddSubItem(YString("Item3")), "value", "0,5");
  Load(g, steps);
  EXPECT_EQ(g.EditedSettings.StepValues[3], 0.5);
  // A switched-on transform stored without points maps as its straight line.
  YXmlItem empty;
  empty.name = YString("Signal");
  YXmlItem* operations = empty.GetOrAddSubItem(YString("Operations"));
  SetBoolAttribute(*operations, "TransformEnable", true);
  Load(g, empty);
  EXPECT_GT(g.Transform.GetPointCount(), 0);
  // The straight line returns its input, so the sine must come through, within the 1e-3 allowed
  // for the mapping.
  for (int i = 0; i < kN; i += 7) ASSERT_NEAR(g.Table[i], std::sin(kTwoPi * i / kN), 1e-3) << i;
}

}  // namespace

TEST(YSignalGeneratorSample, NormalisationDividesByTheLargestMagnitudeAndPassesOverNaN) {
  // The table is the custom sample divided (in double) by its largest magnitude, at least
  // 0.1; a sample that is not a number takes no part in the largest one.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // In turn: a negative peak, where 0.5 / 1.75 gives 0.2857; a peak of 0.04, where the floor of
  // 0.1 applies and -0.04 becomes -0.4; a negative zero; and a NaN beside a peak of 2.5.
  const struct {
    float peakAt100, at7;  // two chosen samples of a quiet wave
    bool nanAt3;
  } cases[] = {{-1.75f, 0.5f, false}, {0.03f, -0.04f, false}, {-0.0f, 0.02f, false}, {1.3f, -2.5f, true}};
  for (const auto& c : cases) {
    YSamples s;
    s.Setup(1, 48000, kN, false);
    YSignalGenerator g;
    // The sample is set first so that the generator holds one; its table is then overwritten
    // directly, since SetCustomSample would limit the peaks above 1.
    g.SetCustomSample(s);
    for (int i = 0; i < kN; ++i) g.CustomSampleTable[i] = 0.01f * static_cast<float>(std::sin(kTwoPi * i / kN));
    g.CustomSampleTable[100] = c.peakAt100;
    g.CustomSampleTable[7] = c.at7;
    if (c.nanAt3) g.CustomSampleTable[3] = nan;
    g.EditedSettings.CustomSampleDepth = 1;
    g.CommitSettings();
    g.UpdateTable();
    double peak = 0;
    // The order of the arguments matters: std::max returns its first one when the comparison
    // fails, so a NaN in second place leaves peak unchanged.
    for (int i = 0; i < kN; ++i) peak = std::max(peak, static_cast<double>(std::fabs(g.CustomSampleTable[i])));
    const double divisor = std::max(peak, 0.1);
    for (int i = 0; i < kN; ++i) {
      // The division is done in double and rounded to float once, which is what lets the table be
      // compared for exact equality.
      const float want = static_cast<float>(g.CustomSampleTable[i] / divisor);
      // A NaN is not equal to itself, so it needs its own check; it must stay a NaN in the table.
      if (std::isnan(want)) {
        ASSERT_TRUE(std::isnan(g.Table[i])) << i;
      } else {
        ASSERT_EQ(g.Table[i], want) << i << " " << c.peakAt100;
      }
    }
  }
}
