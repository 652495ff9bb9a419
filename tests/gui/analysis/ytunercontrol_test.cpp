// A description's tuner: the engines the analysis table feeds from the audio thread and the
// display in the editor, unlinked from each other whichever goes first.
#include "gui/analysis/ytunercontrol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../controls/controls_test_util.h"
#include "sox_tones.h"
#include "text_util.h"
#include "tuner_text_drawer.h"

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
  EXPECT_EQ(display.stringTuner, &engines.strings) << "a single-note display holds both engines";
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

// The view a display draws, told from a recording drawer's log: the single pitch outlines
// its lower half, the string view only writes names.
struct Shown {
  enum View { kNothing, kPitch, kStrings } view = kNothing;
  std::vector<std::string> texts;  // in the order drawn
};

Shown PaintView(YTunerDisplay& display, tunertest::TextDrawer& drawer) {
  drawer.Clear();
  display.Paint(drawer);
  Shown shown;
  bool outlined = false;
  for (const std::string& line : drawer.GetLog()) {
    if (line.rfind("Rectangle(", 0) == 0) outlined = true;
    if (line.rfind("AlignedTextOut(", 0) != 0) continue;
    const size_t open = line.find(",\"");
    const size_t close = line.find("\",", open + 2);
    if (open != std::string::npos && close != std::string::npos) {
      shown.texts.push_back(line.substr(open + 2, close - open - 2));
    }
  }
  if (outlined) {
    shown.view = Shown::kPitch;
  } else if (!shown.texts.empty()) {
    shown.view = Shown::kStrings;
  }
  return shown;
}

// A tuner of the editor fed as the plug-in feeds it, painted as the editor paints it.
struct FedTuner {
  explicit FedTuner(bool singleNote) : display(t.window, YString(), engines, singleNote) {
    engines.SetupDetector(48000);
    display.size = {300, 100};
    display.clientRect = {0, 0, 299, 99};
  }
  Shown Paint() { return PaintView(display, drawer); }

  Tree t;
  controlstest::MonoFont mono;
  YTunerControl engines;
  YSkinTuner display;
  tunertest::TextDrawer drawer{&mono.font};
};

const char* const kSixStrings = "synth 1 pluck E2 pluck A2 pluck D3 pluck G3 pluck B3 pluck E4 remix -";
const char* const kThreeStrings = "synth 1 pluck G3 pluck B3 pluck E4 remix -";

// The first half second of a sox tone: the plucks are still loud there.
std::vector<float> Tone(const char* effects) {
  std::vector<float> tone = testutil::Sox(effects);
  tone.resize(std::min<size_t>(tone.size(), 24000));
  return tone;
}

// A polyphonic display shows the strings while more than four sound and the single pitch
// otherwise; a single-note one always shows the pitch. The found strings of each chord are
// the string tuner's own: a plucked E2 also sounds B3 at its 3rd harmonic, and A2 sounds E4.
TEST(YTunerControl, TheDisplayShowsTheViewOfWhatItHears) {
  struct Case {
    const char* effects;
    bool singleNote;
    int32_t found;
    Shown::View view;
    const char* note;  // the single pitch's name, when the pitch is shown
  };
  const Case cases[] = {
      {"synth 1 sine 440", true, 0, Shown::kPitch, "A4"},
      {"synth 1 sine 440", false, 0, Shown::kPitch, "A4"},
      {kSixStrings, false, 6, Shown::kStrings, nullptr},
      {kSixStrings, true, 6, Shown::kPitch, "E2"},
      {"synth 1 pluck E2 pluck A2 pluck D3 remix -", false, 5, Shown::kStrings, nullptr},
      {"synth 1 pluck A2 pluck D3 pluck G3 remix -", false, 4, Shown::kPitch, "A2"},
      {kThreeStrings, false, 3, Shown::kPitch, "G3"},
      {"synth 1 pluck D3", false, 1, Shown::kPitch, "D3"},
  };
  const char* const strings[] = {"E2", "A2", "D3", "G3", "B3", "E4"};
  for (const Case& c : cases) {
    const std::string what = std::string(c.effects) + (c.singleNote ? ", single note" : "");
    FedTuner tuner(c.singleNote);
    Feed(tuner.engines, Tone(c.effects));
    EXPECT_EQ(tuner.display.CountFoundStrings(), c.found) << what;
    const Shown shown = tuner.Paint();
    ASSERT_EQ(shown.view, c.view) << what;
    EXPECT_EQ(tuner.display.ShowsStrings(), c.view == Shown::kStrings) << what;
    if (c.view == Shown::kStrings) {
      EXPECT_EQ(shown.texts, std::vector<std::string>(std::begin(strings), std::end(strings))) << what;
      continue;
    }
    ASSERT_FALSE(shown.texts.empty()) << what;
    EXPECT_EQ(shown.texts[0], c.note) << what;
  }
}

// The audio thread feeds chords of six and three strings by turns while the GUI thread paints,
// so the view changes under the feed, and switches the tuner off and on; the views then follow
// each chord both ways.
TEST(YTunerControl, SwitchingViewsWhileFedIsClean) {
  const std::vector<float> six = Tone(kSixStrings);
  const std::vector<float> three = Tone(kThreeStrings);
  FedTuner tuner(false);
  std::atomic<bool> fed{false};
  std::thread audio([&] {
    for (int32_t round = 0; round < 6; ++round) Feed(tuner.engines, round % 2 == 0 ? six : three);
    fed.store(true);
  });
  YControlEvent click;
  click.type = YControlEvent::kLeftDown;
  int32_t paints = 0;
  while (!fed.load() || paints < 20) {
    tuner.Paint();
    tuner.display.Actualise();
    if (paints % 5 == 0) {
      tuner.display.ProcessEvent(click);
      tuner.Paint();
      tuner.display.ProcessEvent(click);
    }
    ++paints;
  }
  audio.join();
  ASSERT_TRUE(tuner.display.IsTunerOn());
  for (const std::vector<float>* chord : {&three, &six, &three}) {
    Feed(tuner.engines, *chord);
    EXPECT_EQ(tuner.Paint().view, chord == &six ? Shown::kStrings : Shown::kPitch);
  }
}

// A switched-off tuner is not fed: its pitch stays as it was while the strings go on.
TEST(YTunerControl, OnlySwitchedOnTunersAreFed) {
  FedTuner tuner(false);
  tuner.display.ToggleTuner();
  ASSERT_FALSE(tuner.engines.settings.TunerEnabled);
  Feed(tuner.engines, Tone(kSixStrings));
  double frequency = 0, deviation = 0;
  YString name;
  EXPECT_FALSE(tuner.engines.pitch.GetNote(frequency, deviation, name));
  EXPECT_EQ(tuner.display.CountFoundStrings(), 6);
  const Shown shown = tuner.Paint();
  ASSERT_EQ(shown.texts.size(), 1u);
  EXPECT_EQ(shown.texts[0], "Disabled");
}

}  // namespace
