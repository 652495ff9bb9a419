// The piano keyboard: key geometry, hit testing, selection events, scrolling and the key
// colours, on an unscaled keyboard painted into a recording drawer.
#include "gui/analysis/ypianokeyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "../controlbase/control_test_util.h"
#include "gui/controls/yzoomer.h"
#include "gui/draw/yrecordingdrawer.h"
#include "text_util.h"

namespace {

using testutil::T;
using controltest::Tree;

// Counts the change and click events of one keyboard, so a test can compare the counters around an
// action. The default width of 2000 exceeds the 1194 pixels that 128 keys take at zoom 1, so the
// whole keyboard is in view; the scrolling tests pass 400 instead.
struct Piano : YEventReceiver {
  explicit Piano(int32_t width = 2000, int32_t kind = YPianoKeyboard::kZoomer)
      : keyboard(t.window, T("Piano"), kind) {
    keyboard.size = {width, 70};
    // Right and bottom are inclusive: a width of 400 gives 0 to 399.
    keyboard.clientRect = {0, 0, width - 1, 69};
    keyboard.changeEvent.AddHandler(this, &Piano::OnChange);
    keyboard.keyClickEvent.AddHandler(this, &Piano::OnClick);
  }
  // Clearing first leaves just one paint in the log. Painting also fills upperKeys and lowerKeys,
  // so a test must call this before it reads key rectangles.
  void Paint() {
    drawer.Clear();
    keyboard.Paint(drawer);
  }
  void OnChange(YEventArgs*) { ++changes; }
  void OnClick(YControlPositionArgs*) { ++clicks; }
  void Click(YPoint p) { keyboard.ClickAt(p); }
  // Goes through ProcessEvent, so the modifiers decide whether the wheel scrolls, zooms or is left
  // alone.
  void Wheel(int32_t delta, uint8_t modifiers = 0) {
    YControlEvent event;
    event.type = YControlEvent::kMouseWheel;
    event.wheelDelta = delta;
    event.modifiers = modifiers;
    keyboard.ProcessEvent(event);
  }

  // Declared before the keyboard because members are built in this order and the keyboard's
  // constructor takes t.window; on destruction the keyboard goes first.
  Tree t;
  YPianoKeyboard keyboard;
  YRecordingDrawer drawer{4000, 100};
  int32_t changes = 0;
  int32_t clicks = 0;
};

TEST(YPianoKeyboard, KeysFollowTheOctaveTable) {
  Piano p;
  EXPECT_TRUE(p.keyboard.upperKeys.GetCount() == 0) << "no rectangles before the first paint";
  p.Paint();
  ASSERT_EQ(p.keyboard.upperKeys.GetCount(), 128);
  // Both arrays are indexed by note. An octave is 112 units, one pixel each at zoom 1, so note 60
  // starts at 60 / 12 * 112 = 560.
  const YRect c4 = p.keyboard.lowerKeys[60];
  EXPECT_EQ(c4.left, 560);
  EXPECT_EQ(c4.right, 574);
  // The black key starts 10 units into the octave and overlaps C's columns 570 to 574, so there
  // only the pointer's height tells the two keys apart.
  const YRect cSharp = p.keyboard.upperKeys[61];
  EXPECT_EQ(cSharp.left, 570);
  EXPECT_EQ(cSharp.right, 579);
  EXPECT_TRUE(p.keyboard.lowerKeys[61].IsEmpty()) << "a black key has no lower part";
  // Upper zones of one octave, in units: E ends a column early, F starts after the gap.
  const int32_t upper[12][2] = {{0, 9},   {10, 19}, {20, 27}, {28, 37}, {38, 45},   {47, 55},
                                {56, 65}, {66, 73}, {74, 83}, {84, 91}, {92, 101}, {102, 109}};
  for (int32_t s = 0; s < 12; ++s) {
    EXPECT_EQ(p.keyboard.upperKeys[s].left, upper[s][0]) << s;
    EXPECT_EQ(p.keyboard.upperKeys[s].right, upper[s][1]) << s;
  }
  EXPECT_EQ(p.keyboard.lowerKeys[11].left, 95);
  EXPECT_EQ(p.keyboard.lowerKeys[11].right, 109);
}

TEST(YPianoKeyboard, ClicksSelectTheKeyUnderThePointer) {
  Piano p;
  p.Paint();
  const int32_t lowerY = p.keyboard.lowerKeys[60].top + 2;
  const int32_t upperY = p.keyboard.upperKeys[60].top + 2;
  struct Case {
    int32_t x, y, note, changes;
  };
  // The cases run in order on one keyboard, each starting from the note the last one left; changes
  // is what this click alone adds. Going from 61 to 60 adds one, and the clicks after it leave 60
  // in place.
  const Case cases[] = {
      {575, upperY, 61, 1},  // the black key's upper part
      {572, lowerY, 60, 1},  // under a black key, the white key below it
      {572, lowerY, 60, 0},  // the already selected key: only the click event
      {575, lowerY, 60, 0},  // the gap column between C and D selects nothing
      {591, lowerY, 60, 0},  // nor does the one between D and E
  };
  int32_t clicks = 0;
  for (const Case& c : cases) {
    const int32_t changesBefore = p.changes;
    p.Click({c.x, c.y});
    EXPECT_EQ(p.keyboard.GetNote(), c.note) << c.x << "," << c.y;
    EXPECT_EQ(p.changes - changesBefore, c.changes) << c.x << "," << c.y;
    EXPECT_EQ(p.clicks, ++clicks) << "every click fires the click event";
  }
}

TEST(YPianoKeyboard, AKeySetTogglesMarks) {
  Piano p;
  uint8_t marks[128] = {};
  // With a key set attached, a click flips the clicked note's byte in this array, one byte per
  // key, and each flip fires the change event.
  p.keyboard.keySet = marks;
  p.Paint();
  const YPoint d4{p.keyboard.lowerKeys[62].left + 1, p.keyboard.lowerKeys[62].top + 1};
  p.Click(d4);
  EXPECT_EQ(marks[62], 1);
  p.Click(d4);
  EXPECT_EQ(marks[62], 0);
  EXPECT_EQ(p.changes, 2);
  EXPECT_EQ(p.keyboard.GetNote(), 0) << "marks leave the selection alone";
}

TEST(YPianoKeyboard, WheelScrollsByStepsAndScrollingStaysInRange) {
  // The zoomer keeps the position for the zoomer kinds; the border buttons kind keeps its own.
  for (const int32_t kind : {YPianoKeyboard::kZoomer, YPianoKeyboard::kBorderButtons}) {
    Piano p(400, kind);
    struct Case {
      int32_t delta, position;
    };
    // A notch of 120 scrolls 20 pixels, and a smaller delta still counts as one full step in its
    // direction: 240 gives 40, 30 adds 20 to make 60, then -120 and -30 take off 20 each and end
    // at 20.
    for (const Case c : {Case{240, 40}, Case{30, 60}, Case{-120, 40}, Case{-30, 20}}) {
      p.Wheel(c.delta);
      EXPECT_EQ(p.keyboard.scrollPosition.Get(), c.position) << c.delta << " kind " << kind;
    }
    p.Wheel(120, YControlEvent::kAlt);
    EXPECT_EQ(p.keyboard.scrollPosition.Get(), 20) << "Alt leaves the wheel to others";
    const int32_t total = 112 * 128 / 12;
    // The last valid position leaves the view filled: 1194 - 400 = 794. Requests beyond either end
    // are clamped, not refused.
    p.keyboard.ScrollTo(total);
    EXPECT_EQ(p.keyboard.scrollPosition.Get(), total - 400) << kind;
    p.keyboard.ScrollTo(-50);
    EXPECT_EQ(p.keyboard.scrollPosition.Get(), 0) << kind;
  }
  Piano buttons(400, YPianoKeyboard::kBorderButtons);
  buttons.Wheel(120, YControlEvent::kControl);
  EXPECT_EQ(buttons.keyboard.zoom.Get(), 1) << "no zoomer: Ctrl+wheel scrolls instead of zooming";
  EXPECT_EQ(buttons.keyboard.scrollPosition.Get(), 20);
}

TEST(YPianoKeyboard, TheZoomerShowsTheKeysAtTheKeyboardsZoom) {
  Piano p(400);
  YZoomer* zoomer = p.keyboard.zoomer;
  ASSERT_NE(zoomer, nullptr);
  EXPECT_EQ(zoomer->name, YString("Zoomer"));
  EXPECT_EQ(zoomer->parent, &p.keyboard);
  p.keyboard.ScrollTo(100);
  EXPECT_DOUBLE_EQ(zoomer->GetStart(), 100);
  EXPECT_DOUBLE_EQ(zoomer->GetPage(), 400);
  EXPECT_DOUBLE_EQ(zoomer->fullMaximum, 112 * 128 / 12);
  p.Wheel(120, YControlEvent::kControl);
  EXPECT_EQ(p.keyboard.zoom.Get(), 2);
  // The zoomer counts in pixels at zoom 1, so the 400 pixel view covers 400 / 2 = 200 of them at
  // zoom 2.
  EXPECT_DOUBLE_EQ(zoomer->GetPage(), 200);
  // The zoomer's own zoom steps go to the keyboard, which keeps its zoom within 1..16.
  zoomer->ZoomOut(true, false);
  // The first step went from 2 to 1; this one is already at the lower limit and must change
  // nothing.
  zoomer->ZoomOut(true, false);
  EXPECT_EQ(p.keyboard.zoom.Get(), 1);
  EXPECT_DOUBLE_EQ(zoomer->GetPage(), 400);
  // Moving the zoomer's view moves the keys.
  zoomer->SetView(0, zoomer->fullMaximum, 300, 400, true);
  EXPECT_EQ(p.keyboard.scrollPosition.Get(), 300);
  Piano fit(400, YPianoKeyboard::kFit);
  EXPECT_EQ(fit.keyboard.zoomer, nullptr);
}

TEST(YPianoKeyboard, ZoomStepsStayWithinOneToSixteen) {
  Piano p;
  p.keyboard.OnZoomOut(nullptr);
  EXPECT_EQ(p.keyboard.zoom.Get(), 1);
  // Twenty steps are more than enough to reach 16 even if each adds only 1, so the last ones test
  // the limit.
  for (int32_t i = 0; i < 20; ++i) p.keyboard.OnZoomIn(nullptr);
  EXPECT_EQ(p.keyboard.zoom.Get(), 16);
}

TEST(YPianoKeyboard, SetNoteStoresSharesAndScrollsTheKeyIntoView) {
  Piano p(400);
  p.keyboard.SetNote(100, true);
  EXPECT_EQ(p.keyboard.GetNote(), 100);
  EXPECT_TRUE(p.keyboard.selectedNote.changed);
  // Key 100 starts at 933 pixels: centred in a 400 pixel view.
  EXPECT_EQ(p.keyboard.scrollPosition.Get(), 933 - 200);
  p.keyboard.SetNote(101, false);
  EXPECT_EQ(p.keyboard.scrollPosition.Get(), 733) << "no scrolling unless asked";
  p.keyboard.SetNote(0, false);
  // If this repeated note still scrolled, key 0 would pull the position from 733 back to 0.
  p.keyboard.SetNote(0, true);
  EXPECT_EQ(p.keyboard.scrollPosition.Get(), 733) << "an unchanged note does nothing";

  int32_t shared = 64;
  // From here the keyboard reads and writes the test's variable, while its own int keeps the 0
  // stored above. That is why unbinding shows 0 and not 70.
  p.keyboard.SetNote(YPianoNoteBinding::Bind(&shared), false);
  EXPECT_EQ(p.keyboard.GetNote(), 64);
  p.keyboard.SetNote(70, false);
  EXPECT_EQ(shared, 70) << "a stored value goes into the shared int";
  p.keyboard.SetNote(YPianoNoteBinding(), false);
  EXPECT_EQ(p.keyboard.GetNote(), 0) << "back to the keyboard's own int";
}

TEST(YPianoKeyboard, KeepingTheSelectionInViewFollowsGeometryUpdates) {
  Piano p(400);
  // Written straight into the field, bypassing SetNote, so no scroll happens yet. Key 120 starts
  // at 112 * 120 / 12 = 1120, far outside the 400 pixel view.
  p.keyboard.selectedNote.own = 120;
  p.keyboard.UpdateGeometry();
  EXPECT_EQ(p.keyboard.scrollPosition.Get(), 0);
  p.keyboard.options |= YPianoKeyboard::kKeepSelectionInView;
  // The same rectangle as before, so the option is what makes the second update scroll.
  p.keyboard.clientRect = {0, 0, 399, 69};
  p.keyboard.UpdateGeometry();
  EXPECT_GT(p.keyboard.scrollPosition.Get(), 0);
}

TEST(YPianoKeyboard, FitModeSpreadsTheKeysOverTheWidth) {
  // 128 keys span 1194 units: twice that width doubles every edge, and nothing scrolls.
  Piano p(2388, YPianoKeyboard::kFit);
  p.keyboard.ScrollTo(300);
  p.keyboard.SetNote(100, true);
  EXPECT_EQ(p.keyboard.scrollPosition.Get(), 0);
  p.Paint();
  EXPECT_EQ(p.keyboard.lowerKeys[60].left, 1120);
  // Inclusive edges double as columns: 560 to 574 is 15 columns, which become the 30 from 1120 to
  // 1149.
  EXPECT_EQ(p.keyboard.lowerKeys[60].right, 1149);
  EXPECT_EQ(p.keyboard.upperKeys[61].left, 1139);
}

// The base colour of the first key's upper gradient: C of an unmarked keyboard.
std::string FirstGradient(const YRecordingDrawer& drawer) {
  for (const std::string& line : drawer.GetLog()) {
    if (line.rfind("FillRectangleGradient(", 0) == 0) return line;
  }
  // An empty result contains no colour, so the caller's check fails when no gradient was drawn.
  return {};
}

TEST(YPianoKeyboard, CKeysAreGreyOnKeyboardsOfAnOctaveAndMore) {
  // 12 and 13 sit on either side of the limit: grey begins at 13 keys, an octave plus the next C.
  for (const int32_t keys : {12, 13, 128}) {
    Piano p;
    p.keyboard.keyCount = keys;
    // The selection starts at note 0, which is the C under test; moving it to 5 lets the first
    // gradient show the unselected colour.
    p.keyboard.SetNote(5, false);
    p.Paint();
    const std::string line = FirstGradient(p.drawer);
    EXPECT_NE(line.find(keys >= 13 ? "b4b4b4" : "f0f0f0"), std::string::npos) << keys << line;
  }
}

TEST(YPianoKeyboard, OctaveLabelsReadCMinusOneOrTheAttachedName) {
  Piano p;
  EXPECT_EQ(p.keyboard.GetOctaveLabel(0), YString("C-1"));
  EXPECT_EQ(p.keyboard.GetOctaveLabel(5), YString("C4"));
  const char* const names[] = {"Low", "High"};
  p.keyboard.octaveNames = names;
  EXPECT_EQ(p.keyboard.GetOctaveLabel(0), YString("Low"));
  YXmlItem help;
  p.keyboard.StoreHelpInfo(help);
  EXPECT_EQ(help.GetAttributeText("controlname", YString()), YString("Piano"));
}

}  // namespace
