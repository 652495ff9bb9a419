// A description's tuner: the engines the analysis table feeds from the audio thread and the
// display in the editor, unlinked from each other whichever goes first.
#include "gui/analysis/ytunercontrol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../controls/controls_test_util.h"
#include "sox_tones.h"
#include "text_util.h"

namespace {

using controltest::Tree;

// A stereo feed of the sox tone in 256-sample blocks, as the plug-in's taps hand it over.
void Feed(YTunerControl& engines, const std::vector<float>& tone) {
  for (size_t at = 0; at + 256 <= tone.size(); at += 256) {
    float* channels[2] = {const_cast<float*>(tone.data() + at),
                          const_cast<float*>(tone.data() + at)};
    engines.Process(channels, 256, 2);
  }
}

TEST(YTunerControl, TheFeedReachesTheShownEngine) {
  const std::vector<float> tone = testutil::Sox("synth 1 sine 440");
  ASSERT_FALSE(tone.empty());
  Tree t;
  YTunerControl engines;
  engines.SetupDetector(48000);
  YSkinTuner display(t.window, YString(), engines, true);
  EXPECT_EQ(display.pitchTracker, &engines.pitch);
  EXPECT_EQ(display.stringTuner, nullptr);
  EXPECT_EQ(display.settings, &engines.settings) << "display and engines share one record";
  Feed(engines, tone);
  double frequency = 0, deviation = 0;
  YString name;
  ASSERT_TRUE(engines.pitch.GetNote(frequency, deviation, name));
  EXPECT_EQ(testutil::S(name), "A4");
  EXPECT_NEAR(frequency, 440.0, 1.0);
}

TEST(YTunerControl, TheEditorsTunerTakesOwnFontsAndStringRows) {
  Tree t;
  YTunerControl engines;
  for (bool single : {true, false}) {
    YSkinTuner display(t.window, YString(), engines, single);
    const uint8_t expected = YTunerDisplay::kOwnFonts | YTunerDisplay::kFallBackToTuner |
                             (single ? YTunerDisplay::kNoStringView : 0);
    EXPECT_EQ(display.options, expected) << "single " << single;
    EXPECT_EQ(display.controlType, kControlNoBackground);
  }
}

TEST(YTunerControl, WhicheverGoesFirstTheOtherKeepsNoPointerToIt) {
  Tree t;
  {
    auto engines = std::make_unique<YTunerControl>();
    engines->settings.BaseFrequency = 432.0;
    YSkinTuner display(t.window, YString(), *engines, false);
    EXPECT_EQ(display.stringTuner, &engines->strings);
    engines.reset();
    EXPECT_EQ(display.engines, nullptr);
    EXPECT_EQ(display.stringTuner, nullptr);
    EXPECT_EQ(display.pitchTracker, nullptr);
    EXPECT_EQ(display.settings, &display.ownSettings);
    EXPECT_EQ(display.settings->BaseFrequency, 432.0) << "the display keeps the values";
  }
  YTunerControl engines;
  {
    YSkinTuner display(t.window, YString(), engines, true);
    EXPECT_EQ(engines.display, &display);
  }
  EXPECT_EQ(engines.display, nullptr);
  std::vector<float> silence(1024, 0.0f);
  Feed(engines, silence);
}

}  // namespace
