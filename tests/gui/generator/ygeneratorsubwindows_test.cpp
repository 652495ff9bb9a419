// The windows of the signal generator editor: what the advanced settings window shows for the
// generator it opens on, the harmonics generator's analyzer controls, the custom shape
// editor's bar and beat axis and the step sequencer's window.
#include "gui/generator/ygeneratorsubwindows.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/controls/ybutton.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/graph/ystepsequencer.h"
#include "gui/graph/yvaluebargraph.h"
#include "generator_test_util.h"

namespace {

using generatortest::EditorScreen;
using generatortest::Find;

bool Enabled(YControl* c) { return c != nullptr && c->flags.enabled != 0; }

TEST(YSignalGeneratorAdvancedWindow, TheCustomSampleControlsThePositionBoxAndTheCollapsedCurvesFollowTheGenerator) {
  EditorScreen s;
  s.generator->EditedSettings.Halve = 4;
  s.editor->ToggleAdvancedWindow();
  YSignalGeneratorAdvancedWindow* w = s.editor->advancedWindow;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->name, YString("SignalGenerator_AdvancedSettings"));
  EXPECT_FALSE(w->flags.saveSubControlState);
  // A setting outside its knob's range is held to it.
  EXPECT_EQ(s.generator->EditedSettings.Halve, 1.0);
  EXPECT_FALSE(Enabled(Find(w, "Depth")));
  EXPECT_FALSE(Enabled(Find(w, "Clear")));
  EXPECT_TRUE(Enabled(Find(w, "Load")));
  EXPECT_EQ(Find(w, "Position"), nullptr);
  EXPECT_TRUE(w->transformations->IsCollapsed());
  for (int32_t n = 1; n <= 8; ++n) EXPECT_NE(Find(w, std::to_string(n).c_str()), nullptr) << n;
  EXPECT_NE(Find(w, "8phase"), nullptr);

  YSamples sample;
  sample.Setup(1, 48000, 1000, true);
  for (int32_t i = 0; i < 1000; ++i) sample.GetChannel(0)[i] = i < 500 ? 0.5f : -0.5f;
  s.generator->SetCustomSample(sample);
  w->settings->ApplyGeneratorChange();
  EXPECT_TRUE(Enabled(Find(w, "Depth")));
  EXPECT_TRUE(Enabled(Find(w, "Clear")));
  w->settings->OnClearSample();
  EXPECT_FALSE(Enabled(Find(w, "Clear")));
}

TEST(YSignalGeneratorAdvancedWindow, AnOwnersPositionAddsTheBoxAndAnEnabledCurveOpensThePanel) {
  EditorScreen s;
  s.generator->HighlightPosition = 0.25;
  s.generator->TransformEnable = true;
  s.editor->ToggleAdvancedWindow();
  YSignalGeneratorAdvancedWindow* w = s.editor->advancedWindow;
  EXPECT_NE(Find(w, "Position"), nullptr);
  EXPECT_FALSE(w->transformations->IsCollapsed());

  // A harmonic's value button tells that harmonic's event, the level's or the phase's.
  struct Log : YEventReceiver {
    void On(YGeneratorIndexArgs* a) { seen.push_back(a->index); }
    std::vector<int32_t> seen;
  } levels, phases;
  s.generator->HarmonicLevelChanged.AddHandler(&levels, &Log::On);
  s.generator->HarmonicPhaseChanged.AddHandler(&phases, &Log::On);
  ExecuteOnChange(Find(w, "5"));
  ExecuteOnChange(Find(w, "7phase"));
  EXPECT_EQ(levels.seen, std::vector<int32_t>{3});
  EXPECT_EQ(phases.seen, std::vector<int32_t>{5});
  // A switch commits and tells its setting's event.
  generatortest::Counter inverts;
  s.generator->SettingChanged[kSettingInvert].AddHandler(&inverts, &generatortest::Counter::On);
  s.generator->EditedSettings.Smoothness = 0.25;
  ExecuteOnChange(Find(w, "Invert"));
  EXPECT_EQ(inverts.count, 1);
  EXPECT_EQ(s.generator->ActiveSettings.Smoothness, 0.25);
}

TEST(YHarmonicsGeneratorWindow, WithoutASampleOnlyTheRatioOfAnEarlierAnalysisRemains) {
  for (bool available : {false, true}) {
    EditorScreen s;
    s.generator->SampleAvailable = available;
    s.editor->ToggleHarmonicsGenerator();
    YHarmonicsGeneratorWindow* w = s.editor->harmonicsWindow;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->name, YString("SignalGenerator_Harmonics_Generator"));
    EXPECT_EQ(w->content->sampleRatioKnob, Find(w, "SampleRatio"));
    EXPECT_EQ(w->content->sampleRatioKnob->flags.visible != 0, available);
    for (const char* hidden : {"Sample", "SamplePeriod", "Log", "SampleAveraging", "DetectionMode"}) {
      YControl* c = Find(w, hidden);
      ASSERT_NE(c, nullptr) << hidden;
      EXPECT_FALSE(c->flags.visible) << hidden;
    }
    // A knob regenerates the harmonics and asks the owner to render.
    s.generator->EditedHarmonics.Slope = 0.5;
    ExecuteOnChange(Find(w, "Slope"));
    EXPECT_EQ(s.generator->HarmonicsPending.load(), 1);
  }
}

// Each knob of the harmonics generator tells its own setting's event, and the window follows
// the harmonics generator's group event with the settings as they are.
TEST(YHarmonicsGeneratorWindow, EachKnobTellsItsSettingsEventAndTheGroupEventShowsTheSettings) {
  EditorScreen s;
  s.editor->ToggleHarmonicsGenerator();
  YHarmonicsGeneratorWindow* w = s.editor->harmonicsWindow;
  ASSERT_NE(w, nullptr);
  generatortest::Counter events[kGeneratorSettingCount];
  for (int32_t i = 0; i < kGeneratorSettingCount; ++i) {
    s.generator->SettingChanged[i].AddHandler(&events[i], &generatortest::Counter::On);
  }
  const struct {
    const char* knob;
    YGeneratorSetting setting;
  } knobs[] = {{"Harmonicity", kSettingHarmonicity}, {"Slope", kSettingSlope},
               {"Fullness", kSettingFullness},       {"FundamentalMinimum", kSettingFundamentalMinimum},
               {"SampleRatio", kSettingSampleRatio}, {"Sharpen", kSettingSharpen},
               {"Noise", kSettingNoise},             {"Clean", kSettingClean},
               {"Compress", kSettingCompress},       {"Harmonize", kSettingHarmonize}};
  for (const auto& k : knobs) {
    YControl* knob = Find(w, k.knob);
    ASSERT_NE(knob, nullptr) << k.knob;
    ExecuteOnChange(knob);
    for (int32_t i = 0; i < kGeneratorSettingCount; ++i) {
      EXPECT_EQ(events[i].count, i == k.setting ? 1 : 0) << k.knob << " " << i;
      events[i].count = 0;
    }
  }
  // Settings changed behind the window (by their parameters) stay as they are.
  YEventArgs group;
  s.generator->EditedHarmonics.Slope = 0.25;
  s.generator->EditedHarmonics.Harmonize = 0.5;
  s.generator->HarmonicGeneratorParametersChanged.ExecuteImmediately(&group);
  EXPECT_EQ(s.generator->EditedHarmonics.Slope, 0.25);
  EXPECT_EQ(s.generator->EditedHarmonics.Harmonize, 0.5);
  // So do the shape operations behind the advanced window.
  s.editor->ToggleAdvancedWindow();
  ASSERT_NE(s.editor->advancedWindow, nullptr);
  s.generator->EditedSettings.Phase = 0.25;
  s.generator->EditedSettings.Skew = -0.5;
  s.generator->OperationsParametersChanged.ExecuteImmediately(&group);
  EXPECT_EQ(s.generator->EditedSettings.Phase, 0.25);
  EXPECT_EQ(s.generator->EditedSettings.Skew, -0.5);
}

// The Harmonics page's bars tell the events of the magnitudes and phases, not those of the
// Normal mode's harmonics 2 to 8.
TEST(YSignalGeneratorEditor, TheHarmonicsBarsTellTheMagnitudeAndPhaseEvents) {
  EditorScreen s;
  struct Log : YEventReceiver {
    void On(YGeneratorIndexArgs* a) { seen.push_back(a->index); }
    std::vector<int32_t> seen;
  } magnitudes, phases, levels, harmonicPhases;
  s.generator->MagnitudeChanged.AddHandler(&magnitudes, &Log::On);
  s.generator->PhaseChanged.AddHandler(&phases, &Log::On);
  s.generator->HarmonicLevelChanged.AddHandler(&levels, &Log::On);
  s.generator->HarmonicPhaseChanged.AddHandler(&harmonicPhases, &Log::On);
  YBarIndexArgs args;
  args.index = 40;
  s.editor->harmonicsGraphs.Levels.ChangeEvent.ExecuteImmediately(&args);
  args.index = 3;
  s.editor->harmonicsGraphs.Phases.ChangeEvent.ExecuteImmediately(&args);
  EXPECT_EQ(magnitudes.seen, std::vector<int32_t>{40});
  EXPECT_EQ(phases.seen, std::vector<int32_t>{3});
  EXPECT_TRUE(levels.seen.empty());
  EXPECT_TRUE(harmonicPhases.seen.empty());
}

// The two kept windows close through their own Close row, and the editor's button opens the
// same window again.
TEST(YSignalGeneratorAdvancedWindow, TheKeptWindowsCloseThroughTheirCloseButton) {
  EditorScreen s;
  s.editor->ToggleAdvancedWindow();
  s.editor->ToggleHarmonicsGenerator();
  YControl* windows[2] = {s.editor->advancedWindow, s.editor->harmonicsWindow};
  // Plain functions rather than member pointers, whose call g++ -O1 with the sanitizers takes
  // for a read of an uninitialised adjustment.
  void (*const toggles[2])(YSignalGeneratorEditor&) = {
      [](YSignalGeneratorEditor& e) { e.ToggleAdvancedWindow(nullptr); },
      [](YSignalGeneratorEditor& e) { e.ToggleHarmonicsGenerator(nullptr); }};
  for (int32_t i = 0; i < 2; ++i) {
    YControl* w = windows[i];
    ASSERT_NE(w, nullptr);
    auto* close = dynamic_cast<YButton*>(Find(w, "Close"));
    ASSERT_NE(close, nullptr) << i;
    ASSERT_TRUE(w->IsNativeVisible());
    close->Click(YPoint{1, 1});
    EXPECT_FALSE(w->IsNativeVisible()) << i;
    toggles[i](*s.editor);
    EXPECT_TRUE(w->IsNativeVisible()) << i;
  }
  EXPECT_EQ(s.editor->advancedWindow, windows[0]);
  EXPECT_EQ(s.editor->harmonicsWindow, windows[1]);
}

TEST(YSignalShapeEditor, TheCustomShapeShowsBarsAndBeatsFromOneToFive) {
  EditorScreen s;
  for (int32_t opening = 0; opening < 2; ++opening) {
    s.editor->ToggleShapeEditor();
    YSignalShapeEditor* e = s.editor->shapeEditor;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->envelope, &s.generator->CustomShape);
    EXPECT_EQ(e->editor->XAxisScale, &e->extraScale);
    EXPECT_EQ(e->editor->XRange[0], 1.0);
    EXPECT_EQ(e->editor->XRange[1], 5.0);
    EXPECT_EQ(e->editor->FormatX(1.5), YString("1.50"));
    ASSERT_EQ(e->extraScale.GetItemCount(), 17);
    int32_t labelled = 0;
    for (int32_t i = 0; i < 17; ++i) labelled += e->extraScale.GetItem(i).caption.IsEmpty() ? 0 : 1;
    EXPECT_EQ(labelled, 16);
    EXPECT_EQ(e->extraScale.GetItem(16).position, 1.0);
    s.editor->ToggleShapeEditor();
    EXPECT_EQ(s.editor->shapeEditor, nullptr);
  }
}

TEST(YGeneratorStepSequencerWindow, EachOpeningShowsTheGeneratorsCurrentSteps) {
  EditorScreen s;
  s.generator->StepItemCount = 5;
  s.editor->ToggleStepSequencer();
  ASSERT_NE(s.editor->stepSequencer, nullptr);
  EXPECT_EQ(s.editor->stepSequencer->name, YString("SignalGenerator_StepSequencer"));
  EXPECT_EQ(*s.editor->stepSequencer->Sequencer->Count, 5);
  s.editor->ToggleStepSequencer();
  s.generator->StepItemCount = 9;
  s.editor->ToggleStepSequencer();
  EXPECT_EQ(s.editor->stepSequencer->Sequencer->SavedCount, 9);
}

}  // namespace
