// The tuner settings panel's preset bar: made for every panel once installed, and a loaded
// preset reaching the tuner's engines.
#include "presets/ytunerpresets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "dsp/analysis/ytuner.h"
#include "gui/analysis/ytunerdisplay.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "preset_fixture.h"

namespace {

TEST(TunerPresets, ThePanelCarriesTheBarAndHearsItsLoads) {
  presettest::DataRoot data;
  YHeadlessWindowSystem windows;
  InstallTunerPresetBar();
  std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
  auto* window = new YControl(root.get(), YString("Main"));
  YTuner strings;
  YTunerPitchTracker pitch;
  auto* display = new YTunerDisplay(window, YString("Tuner"), &strings, &pitch);
  strings.settings = display->settings;
  pitch.settings = display->settings;
  pitch.SetSampleRate(48000);
  strings.UpdateNoteFrequencies();

  YTunerSettingsPanel* panel = display->OpenSettingsPanel();
  ASSERT_NE(panel, nullptr);
  auto* bar = dynamic_cast<YTunerPresets*>(panel->presetBar);
  ASSERT_NE(bar, nullptr);
  EXPECT_GT(panel->parts.GetCount(), 0) << "the bar's buttons sit in the panel's caption";
  EXPECT_TRUE(bar->manager.IsBound());

  YXmlItem preset;
  YVariant v;
  v.SetInt32(41);
  preset.SetAttribute(YHashedName("Note1"), v);
  ASSERT_TRUE(bar->manager.ApplyPreset(preset, panel));
  EXPECT_NEAR(strings.stringFrequency[1], 440.0 * std::exp2((41 - 69) / 12.0), 1e-9);
  EXPECT_EQ(pitch.frameSize, 16384) << "the load's missing HighAccuracy reached the tracker";

  TunerPresetBarMaker() = nullptr;
  // The display takes its panel and the panel its bar with it.
  delete window;
}

}  // namespace
