// The tuner settings panel: its controls and their ranges, what each change hands to the
// engines, preset loads, and the two value classes it binds.
#include "gui/analysis/ytunersettingspanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../controlbase/control_test_util.h"
#include "dsp/analysis/ytuner.h"
#include "gui/analysis/ytunerdisplay.h"
#include "gui/controls/ystatic.h"
#include "gui/controls/ytracker.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace {

using testutil::S;

using testutil::T;
using controltest::Tree;

// The fixture keeps both engines and the display in one place, so a test can change a setting
// through the panel and read the effect straight from the engine. The two flags decide whether the
// display is given an engine's address or null; the engine object itself exists either way.
struct Panel {
  explicit Panel(bool withStrings = true, bool withPitch = true)
      : display(t.window, T("Tuner"), withStrings ? &strings : nullptr, withPitch ? &pitch : nullptr) {
    // Both engines point at the display's own settings record, so a value written there by the
    // panel is the one they read.
    strings.settings = display.settings;
    pitch.settings = display.settings;
  }
  // Sends a right click to the display and returns the panel it then holds. The EXPECT in here
  // does not stop the calling test, so callers assert that the pointer is not null before using
  // it.
  YTunerSettingsPanel* Open() {
    YControlEvent right;
    right.type = YControlEvent::kRightDown;
    EXPECT_EQ(display.ProcessEvent(right), 1);
    return display.panel;
  }

  // Members are destroyed in reverse order: the display goes before the engines whose addresses it
  // was given, and the window system outlives them all.
  YHeadlessWindowSystem windows;
  Tree t;
  YTuner strings;
  YTunerPitchTracker pitch;
  YTunerDisplay display;
};

TEST(YTunerSettingsPanel, RightClicksOpenOneWindowHeldToItsRanges) {
  Panel p;
  // The three values are out of range before the panel exists, so opening it has to correct them:
  // 390 becomes 400, mode 7 becomes 2 and note 200 becomes 127.
  p.display.settings->BaseFrequency = 390;
  p.display.settings->PitchDetectionMode = 7;
  p.display.settings->Note[0] = 200;
  YTunerSettingsPanel* panel = p.Open();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(p.Open(), panel) << "the second right click shows the same window";
  EXPECT_EQ(S(panel->name), "TunerSettings");
  EXPECT_EQ(panel->baseFrequency->Get(), 400);
  EXPECT_EQ(p.display.settings->BaseFrequency, 400) << "the record holds the clamped value";
  EXPECT_EQ(p.display.settings->PitchDetectionMode, 2);
  EXPECT_EQ(p.display.settings->Note[0], 127);
  EXPECT_EQ(S(panel->baseFrequency->GetValueText()), "400.00 Hz");
  EXPECT_DOUBLE_EQ(panel->baseFrequency->inc, 0.02);
  EXPECT_EQ(S(panel->baseKnob->name), "BaseFrequency");
  // Button names count from 1 while the array counts from 0.
  EXPECT_EQ(S(panel->noteButtons[7]->name), "Note8");
  EXPECT_TRUE(panel->tunerPanel->flags.enabled);
  EXPECT_TRUE(panel->stringPanel->flags.enabled);
}

TEST(YTunerSettingsPanel, AMissingEngineDisablesItsFrame) {
  for (bool withPitch : {false, true}) {
    // One engine is present in each pass: false gives strings only, true gives pitch only.
    Panel p(!withPitch, withPitch);
    YTunerSettingsPanel* panel = p.Open();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->tunerPanel->flags.enabled != 0, withPitch);
    EXPECT_EQ(panel->stringPanel->flags.enabled != 0, !withPitch);
  }
}

TEST(YTunerSettingsPanel, APresetLoadReachesBothEngines) {
  Panel p;
  p.pitch.SetSampleRate(48000);
  p.strings.UpdateNoteFrequencies();
  EXPECT_EQ(p.pitch.frameSize, 4096) << "high accuracy at construction";
  YTunerSettingsPanel* panel = p.Open();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->highAccuracy, 1);
  YXmlItem preset;
  YVariant v;
  v.SetDouble(50.0);
  preset.SetAttribute("MinFrequency", v);
  v.SetDouble(0.5);
  preset.SetAttribute("Stabilization", v);
  // The mode is stored by name in a preset; "Spectrum" has to arrive at the detector as mode 1.
  v.SetText(YString("Spectrum"));
  preset.SetAttribute("PitchDetectionMode", v);
  v.SetInt32(41);
  preset.SetAttribute("Note1", v);
  ASSERT_TRUE(panel->presetTarget.LoadPreset(preset));
  // The engines are read only after both calls, LoadPreset and then OnSettingsLoaded.
  panel->OnSettingsLoaded();
  EXPECT_EQ(panel->highAccuracy, 0) << "a preset without HighAccuracy turns it off";
  EXPECT_EQ(p.pitch.frameSize, 16384);
  EXPECT_EQ(p.pitch.detector.minimumFrequency, 50.0);
  EXPECT_EQ(p.pitch.detector.stabilityTime, 0.5);
  EXPECT_EQ(p.pitch.detector.mode, 1);
  // Note 41 lies 28 semitones below A4, so 440 * 2^(-28/12) gives about 87.31 Hz.
  EXPECT_NEAR(p.strings.stringFrequency[1], 440.0 * std::exp2((41 - 69) / 12.0), 1e-9);

  // A preset's base frequency outside the knob's range is held to it.
  for (const auto& [stored, held] : {std::pair{500.0, 480.0}, std::pair{0.0, 400.0}, std::pair{-3.0, 400.0}}) {
    v.SetDouble(stored);
    preset.SetAttribute("BaseFrequency", v);
    ASSERT_TRUE(panel->presetTarget.LoadPreset(preset));
    panel->OnSettingsLoaded();
    EXPECT_EQ(p.display.settings->BaseFrequency, held) << stored;
  }
}

TEST(YTunerSettingsPanel, ChangesReachTheirEngineOnly) {
  Panel p;
  p.pitch.SetSampleRate(48000);
  p.strings.UpdateNoteFrequencies();
  YTunerSettingsPanel* panel = p.Open();
  ASSERT_NE(panel, nullptr);
  const double e2 = p.strings.stringFrequency[1];
  panel->baseFrequency->Set(450);
  // Setting the base leaves the string table as it was; OnNoteChanged below recomputes it, and E2
  // goes from about 82.41 to 82.41 * 450 / 440 = 84.28 Hz.
  EXPECT_EQ(p.strings.stringFrequency[1], e2) << "the base alone waits for the next recomputation";
  panel->OnNoteChanged();
  EXPECT_NEAR(p.strings.stringFrequency[1], e2 * 450 / 440, 1e-9);

  // The test writes the panel's field and calls the handler itself, so the handler alone must
  // carry the value into the settings and the frame size.
  panel->highAccuracy = 0;
  panel->OnAccuracyChanged();
  EXPECT_FALSE(p.display.settings->HighAccuracy);
  EXPECT_EQ(p.pitch.frameSize, 16384);

  ASSERT_TRUE(panel->detectionMode->SetNormalized(0.9));
  panel->OnDetectionChanged();
  EXPECT_EQ(p.pitch.detector.mode, 2);
}

TEST(YTunerSettingsPanel, DetectionModesAreNamedChoices) {
  int32_t mode = 0;
  YPitchDetectionModeValue value(&mode);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(S(value.GetStepCaption(i).Get()->text), kPitchDetectionModeNames[i]);
  struct Case {
    double x;
    int32_t index;
  };
  for (const Case& c : {Case{0.0, 0}, Case{0.5, 1}, Case{0.9, 2}, Case{1.0, 2}}) {
    value.SetNormalized(c.x);
    EXPECT_EQ(mode, c.index) << c.x;
  }
  value.SetText(YString("loudest FREQUENCY"));
  EXPECT_EQ(mode, 2);
  // The mode is 2 from the step before, so the 0 expected next shows that the unknown name really
  // changed it.
  value.SetText(YString("bogus"));
  EXPECT_EQ(mode, 0) << "an unknown name selects the first";
  EXPECT_DOUBLE_EQ((value.SetStep(1), value.GetNormalized()), 0.5);
}

TEST(YTunerSettingsPanel, NoteValuesNameTheirNotes) {
  int32_t note = -1;
  YTunerNoteValue value(&note);
  EXPECT_EQ(S(value.GetText()), "Off");
  value.Step(-1);
  EXPECT_EQ(note, -1) << "no step below -1";
  note = 64;
  EXPECT_EQ(S(value.GetText()), "64 (E4)");
  struct Case {
    int32_t note;
    const char* text;
  };
  // The octave is the note divided by 12, less 1: 40 / 12 = 3 gives octave 2, and remainder 4 is
  // E. Note 127 gives 10 - 1 = 9 with remainder 7, G. 128 lies past the last note and reads like
  // -1.
  for (const Case& c : {Case{-1, "Off"}, Case{0, "0 (C-1)"}, Case{40, "40 (E2)"}, Case{127, "127 (G9)"}, Case{128, "Off"}}) {
    EXPECT_EQ(S(YTunerNoteValue::FormatNote(c.note)), c.text) << c.note;
  }
}

}  // namespace
