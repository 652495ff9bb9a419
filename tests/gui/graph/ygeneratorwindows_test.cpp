#include "gui/graph/ygeneratorwindows.h"

#include <gtest/gtest.h>

#include <vector>

#include "../controls/controls_test_util.h"
#include "core/yrandom.h"
#include "generator/audio/ysamples.h"
#include "generator/ysignalgenerator.h"
#include "gui/controls/yedit.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace {

struct IndexLog : YEventReceiver {
  void OnIndex(YGeneratorIndexArgs* args) { seen.push_back({args->sender, args->index}); }
  std::vector<std::pair<void*, int32_t>> seen;
};

void Fill(YSamples& samples, int32_t frames) {
  samples.Setup(1, 48000, frames, true);
  for (int32_t i = 0; i < frames; ++i) samples.GetChannel(0)[i] = (i / 50) % 2 == 0 ? 0.5f : -0.5f;
}

// A harmonics window in a test tree with every control its editor would connect.
struct HarmonicsScreen {
  HarmonicsScreen() {
    opener = tree.Add(tree.window, "Editor", 0, 0, 10, 10);
    window = new YHarmonicGeneratorWindow(tree.window, testutil::T("Harmonics"), generator, opener);
    window->sampleView = tree.Add(window, "Sample", 0, 0, 10, 10);
    window->periodView = tree.Add(window, "SamplePeriod", 0, 0, 10, 10);
    window->logView = new YEdit(window, testutil::T("Log"), YString(), false);
    window->sampleRatioKnob = tree.Add(window, "SampleRatio", 0, 0, 10, 10);
    window->averagingKnob = tree.Add(window, "SampleAveraging", 0, 0, 10, 10);
    window->detectionModeControl = tree.Add(window, "DetectionMode", 0, 0, 10, 10);
    opener->changeEvent.AddHandler(&openerChanges, &controlstest::Counter::OnEvent);
    generator.SettingsChanged.AddHandler(&generatorChanges, &controlstest::Counter::OnEvent);
  }
  ~HarmonicsScreen() { GlobalEventQueue.ExecutePendingEvents(); }
  bool Visible(YControl* c) const { return c->flags.visible != 0; }

  // The generator and the counters outlive the tree, which deletes the window.
  YSignalGenerator generator;
  controlstest::Counter openerChanges;
  controlstest::Counter generatorChanges;
  controltest::Tree tree;
  YControl* opener;
  YHarmonicGeneratorWindow* window;
};

}  // namespace

TEST(YGeneratorSettingsWindow, HarmonicKnobsRaiseTheLevelOrPhaseEventOfTheirHarmonic) {
  controltest::Tree tree;
  YSignalGenerator generator;
  auto* window = new YGeneratorSettingsWindow(tree.window, testutil::T("Settings"), generator);
  IndexLog levels, phases;
  generator.HarmonicLevelChanged.AddHandler(&levels, &IndexLog::OnIndex);
  generator.HarmonicPhaseChanged.AddHandler(&phases, &IndexLog::OnIndex);
  // Knob 6 is the level and knob 7 the phase of harmonic 5; numbers outside 0..13 name none.
  for (int32_t knob : {0, 6, 7, 13, -1, 14}) window->OnHarmonicChanged(knob);
  using Seen = std::vector<std::pair<void*, int32_t>>;
  EXPECT_EQ(levels.seen, (Seen{{window, 0}, {window, 3}}));
  EXPECT_EQ(phases.seen, (Seen{{window, 3}, {window, 6}}));
}

TEST(YGeneratorSettingsWindow, TheCustomSampleControlsFollowTheLoadedSample) {
  controlstest::ManualTime time;
  controltest::Tree tree;
  YSignalGenerator generator;
  auto* window = new YGeneratorSettingsWindow(tree.window, testutil::T("Settings"), generator);
  YControl* depth = tree.Add(window, "Depth", 0, 0, 10, 10);
  YControl* clear = tree.Add(window, "Clear", 0, 0, 10, 10);
  window->customSampleControls.members.Add(depth);
  window->customSampleControls.members.Add(clear);
  controlstest::Counter changes;
  window->changeEvent.AddHandler(&changes, &controlstest::Counter::OnEvent);

  YSamples sample;
  Fill(sample, 1000);
  generator.SetCustomSample(sample);
  window->ApplyGeneratorChange();
  EXPECT_TRUE(depth->flags.enabled);
  EXPECT_TRUE(clear->flags.enabled);
  window->OnClearSample();
  EXPECT_FALSE(depth->flags.enabled);
  EXPECT_FALSE(clear->flags.enabled);
  EXPECT_FALSE(generator.SampleLoaded);
  time.Advance(1);
  EXPECT_EQ(changes.count, 2);
}

TEST(YHarmonicGeneratorWindow, KnobsCommitUnlessAnAssignableModulatorOwnsTheGenerator) {
  struct Case {
    bool owned, assignable, commits;
  };
  for (const Case& c : {Case{false, true, true}, Case{true, false, true}, Case{true, true, false}}) {
    SCOPED_TRACE(testing::Message() << "owned " << c.owned << " assignable " << c.assignable);
    HarmonicsScreen s;
    int32_t stand_in = 0;
    s.generator.ParameterOwner = c.owned ? reinterpret_cast<YModulatorShape*>(&stand_in) : nullptr;
    s.generator.Assignable = c.assignable;
    s.generator.EditedHarmonics.Slope = -0.9;
    s.generator.AnalysisMessage = YString("No sample.");
    s.window->OnGeneratorChanged();
    EXPECT_EQ(s.generator.ActiveHarmonics.Slope == -0.9, c.commits);
    EXPECT_EQ(s.generator.HarmonicsPending.load(), 1);
    EXPECT_EQ(s.generator.UpdatePending.load(), 1);
    EXPECT_EQ(testutil::S(s.window->logView->GetText()), "No sample.");
    EXPECT_EQ(s.openerChanges.count, 1);
    // A second change while the first notice waits posts no second one.
    s.window->OnGeneratorChanged();
    GlobalEventQueue.ExecutePendingEvents();
    EXPECT_EQ(s.generatorChanges.count, 1);
    s.generator.ParameterOwner = nullptr;
  }
}

TEST(YHarmonicGeneratorWindow, ANewSeedIsTheSharedDrawWithTheLargestDrawStoredAsZero) {
  // The state whose next draw is 4294967295: the generator step run backwards.
  const uint64_t mask = (uint64_t{1} << 48) - 1;
  uint64_t inverse = YRandom::kMultiplier;
  for (int i = 0; i < 6; ++i) inverse *= 2 - YRandom::kMultiplier * inverse;
  const uint64_t largest = ((uint64_t{0xFFFFFFFF} << 16) - YRandom::kIncrement) * inverse & mask;
  ASSERT_EQ(YRandom::DrawOf(YRandom::Step(largest)), 4294967295u);

  const uint64_t saved = YRandom::GetSharedState();
  HarmonicsScreen s;
  YRandom::SetSharedState(12345);
  s.generator.EditedHarmonics.Slope = -0.8;
  s.window->OnNewSeed();
  EXPECT_EQ(s.generator.Seed, static_cast<int64_t>(((12345 * 25214903917ULL + 11) & mask) >> 16));
  EXPECT_EQ(s.generator.ActiveHarmonics.Slope, -0.8);
  YRandom::SetSharedState(largest);
  s.window->OnNewSeed();
  EXPECT_EQ(s.generator.Seed, 0);
  YRandom::SetSharedState(saved);
}

TEST(YHarmonicGeneratorWindow, SampleControlsShowOnlyWithALoadedSample) {
  struct Case {
    bool loaded, available;
  };
  for (const Case& c : {Case{false, false}, Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(testing::Message() << "loaded " << c.loaded << " available " << c.available);
    HarmonicsScreen s;
    if (c.loaded) Fill(s.generator.SourceSample, 4800);
    s.generator.SampleAvailable = c.available;
    s.window->UpdateSampleControls();
    for (YControl* control : {s.window->sampleView, s.window->periodView, static_cast<YControl*>(s.window->logView),
                              s.window->averagingKnob, s.window->detectionModeControl}) {
      EXPECT_EQ(s.Visible(control), c.loaded) << testutil::S(control->name);
    }
    EXPECT_EQ(s.Visible(s.window->sampleRatioKnob), c.loaded || c.available);
    EXPECT_EQ(s.window->sampleGraph.Samples, c.loaded ? &s.generator.SourceSample : nullptr);
  }
}

TEST(YHarmonicGeneratorWindow, RandomisingClearsTheAnalysedSampleAndAPresetWithALostFileLoadsQuietly) {
  HarmonicsScreen s;
  Fill(s.generator.SourceSample, 4800);
  s.window->UpdateSampleControls();
  s.window->Randomize();
  EXPECT_EQ(s.generator.SourceSample.GetFrameCount(), 0);
  EXPECT_FALSE(s.Visible(s.window->sampleView));

  s.generator.Seed = 777;
  s.generator.SampleFilePath = YString("/nonexistent/gone.wav");
  YXmlItem preset;
  ASSERT_TRUE(s.window->SavePreset(preset, 0, nullptr, true, YString()));
  s.generator.Seed = 1;
  EXPECT_NO_THROW(EXPECT_TRUE(s.window->LoadPreset(preset, nullptr)));
  EXPECT_EQ(s.generator.Seed, 777);
  EXPECT_FALSE(s.Visible(s.window->sampleView));
}

TEST(YHarmonicGeneratorWindow, MovingThePositionMarkerAnalysesTheSampleThere) {
  HarmonicsScreen s;
  EXPECT_EQ(s.window->positionMarker.Value, &s.generator.SamplePosition);
  s.generator.SamplePosition = 0.5;
  YEventArgs args;
  s.window->positionMarker.ChangeEvent.ExecuteImmediately(&args);
  // Without a sample the analysis leaves its message, and the window shows it.
  EXPECT_FALSE(s.generator.AnalysisMessage.IsEmpty());
  EXPECT_EQ(testutil::S(s.window->logView->GetText()), testutil::S(s.generator.AnalysisMessage));
  EXPECT_FALSE(s.generator.SampleAvailable);
}
