// The skinned switch: how presses in a window step, toggle, pick positions and click areas,
// what its reader refuses, and how its cells and frames are painted.
#include "gui/controlbase/cursor_at.h"
#include "gui/controls/yskinswitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "plugin/yvalue.h"
#include "skin_test_util.h"
#include "value_test_util.h"

namespace {

using skintest::AddImage;
using skintest::RecordingDrawer;
using skintest::Set;
using E = YControlEvent;

// Collects the presses that reach it.
class Catcher : public YControl {
 public:
  using YControl::YControl;
  int32_t ProcessEvent(YControlEvent& event) override {
    if (event.type == E::kLeftDown) ++presses;
    return 1;
  }
  int32_t presses = 0;
};

struct Fixture {
  explicit Fixture(int32_t states)
      : steps(Names(states)),
        control(new YSkinSwitch(&bench.owner, "switch", steps.Make(), true)) {
    item = root.AppendSubItem("control");
    control->switchedOnEvent.AddHandler(&switchedOn, &controlstest::Counter::OnEvent);
  }
  static std::vector<std::string> Names(int32_t states) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < states; ++i) names.push_back("state " + std::to_string(i));
    return names;
  }
  void Read() {
    control->ReadSkin(*item, YSkinImageSource{&cache, YString()});
    skintest::PutAtItsSize(bench, control);
  }
  int32_t State() const { return static_cast<YChoiceValue*>(control->value)->Get(); }
  void SetState(int32_t index) { static_cast<YChoiceValue*>(control->value)->SetStep(index); }
  // A press at the point of the control and its release.
  void Click(int32_t x, int32_t y) { skintest::Click(bench, control, x, y, E::kLeftDown); }
  void RightClick(int32_t x, int32_t y) { skintest::Click(bench, control, x, y, E::kRightDown); }
  YImageCache cache;
  valuetest::Bench bench;
  valuetest::Steps steps;
  YSkinSwitch* control;
  YXmlItem root;
  YXmlItem* item = nullptr;
  controlstest::Counter switchedOn;
};

// With default attributes every press steps on, round the end; the switched-on event comes
// only with the press that turns it on, and a right click steps back.
TEST(SkinSwitch, PressesStepThroughTheStatesRoundTheEnd) {
  Fixture f(2);
  Set(f.item, "size", "40,20");
  f.Read();
  const int32_t expected[] = {1, 0, 1, 0};
  for (int32_t i = 0; i < 4; ++i) {
    f.Click(5, 5);
    EXPECT_EQ(f.State(), expected[i]) << "press " << i;
  }
  EXPECT_EQ(f.switchedOn.count, 2);
  EXPECT_EQ(f.bench.changes.count, 4);
  f.RightClick(5, 5);
  EXPECT_EQ(f.State(), 1);
  EXPECT_EQ(f.switchedOn.count, 2) << "the step back announces nothing";
}

// Presses with "arrows" step back on the left half and forward on the right half, round the
// ends; in position mode the press's place along the switch picks the state.
TEST(SkinSwitch, ArrowsAndPositionsPickTheState) {
  struct Case {
    int32_t states;
    const char* mode;
    int32_t from, x, to;
  };
  const Case cases[] = {
      {4, "arrows", 0, 10, 3}, {4, "arrows", 3, 60, 0}, {4, "arrows", 1, 44, 0},
      {4, "arrows", 1, 45, 2}, {3, "position", 0, 45, 1}, {3, "position", 0, 89, 2},
      {3, "position", 2, 0, 0}, {3, "position", 0, 29, 0}, {3, "position", 0, 30, 1},
  };
  for (const Case& c : cases) {
    Fixture f(c.states);
    Set(f.item, "size", "90,20");
    Set(f.item, "count", std::to_string(c.states).c_str());
    if (std::string(c.mode) == "arrows") {
      Set(f.item, "arrows", "1");
    } else {
      Set(f.item, "clickswitch", "0");
    }
    f.Read();
    f.SetState(c.from);
    f.Click(c.x, 5);
    EXPECT_EQ(f.State(), c.to) << c.mode << " from " << c.from << " at " << c.x;
  }
}

// Click areas in description pixels, looked up in order at the scale; a press outside every
// area selects the first state.
TEST(SkinSwitch, ClickAreasSelectTheirStates) {
  struct Case {
    double scale;
    int32_t x, y, to;
  };
  const Case cases[] = {{1, 5, 5, 2}, {1, 25, 5, 1}, {1, 45, 5, 0}, {2, 50, 10, 1}, {2, 10, 10, 2}};
  for (const Case& c : cases) {
    Fixture f(3);
    Set(f.item, "size", "120,40");
    Set(f.item, "count", "3");
    for (const auto& [state, pos] : {std::pair{"2", "0,0"}, std::pair{"1", "20,0"}}) {
      YXmlItem* area = f.item->AppendSubItem("item");
      Set(area, "value", state);
      Set(area, "pos", pos);
      Set(area, "size", "20,20");
    }
    f.Read();
    f.control->scaleX = f.control->scaleY = c.scale;
    f.SetState(1);
    if (c.to == 1) f.SetState(2);
    f.Click(c.x, c.y);
    EXPECT_EQ(f.State(), c.to) << c.x << "," << c.y << " at scale " << c.scale;
  }
}

// A press on a pixel below "minclickalpha" changes nothing and goes to the control placed
// after the switch under that point.
TEST(SkinSwitch, APressOnATransparentPixelGoesToTheControlBehind) {
  Fixture f(2);
  YImageEntry* strip = AddImage(f.cache, "strip", 20, 40, 0xFFFFFFFFu);
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 10; ++x) strip->bitmap.PixelAt(x, y) = 0x10FFFFFFu;
  }
  Set(f.item, "image", "strip");
  Set(f.item, "count", "2");
  Set(f.item, "minclickalpha", "128");
  f.Read();
  auto* behind = controlstest::Place(new Catcher(&f.bench.owner, "behind"), 10, 10, 20, 20);
  f.bench.owner.UpdateWindowPositions();
  f.Click(3, 5);
  EXPECT_EQ(f.State(), 0);
  EXPECT_EQ(behind->presses, 1);
  EXPECT_EQ(controltest::CursorAt(*f.control, {3, 5}), -1);
  f.Click(15, 5);
  EXPECT_EQ(f.State(), 1);
  EXPECT_EQ(behind->presses, 1);
  EXPECT_EQ(controltest::CursorAt(*f.control, {15, 5}), 4);
}

// A single state toggles at one half; Ctrl alone with the right button resets it.
TEST(SkinSwitch, OneStateTogglesAndCtrlRightPressResets) {
  valuetest::Bench b;
  auto* control = new YSkinSwitch(&b.owner, "switch", new YDoubleValue(nullptr, 0, 0, 1), true);
  YXmlItem root;
  YXmlItem* item = root.AppendSubItem("control");
  Set(item, "size", "20,20");
  Set(item, "count", "1");
  control->ReadSkin(*item, YSkinImageSource{});
  skintest::PutAtItsSize(b, control);
  controlstest::Counter on;
  control->switchedOnEvent.AddHandler(&on, &controlstest::Counter::OnEvent);
  const auto value = [&] { return control->value->GetNormalized(); };
  const int32_t x = control->windowPosition.x + 5;
  const int32_t y = control->windowPosition.y + 5;
  b.Send(E::kLeftDown, x, y, E::kLeftButton);
  EXPECT_EQ(value(), 1);
  b.Send(E::kLeftUp, x, y);
  EXPECT_EQ(value(), 1);
  EXPECT_EQ(on.count, 1);
  b.Send(E::kRightDown, x, y, E::kRightButton);
  EXPECT_EQ(value(), 1) << "a right press without Ctrl does nothing";
  b.Send(E::kRightDown, x, y, E::kRightButton | E::kControl);
  EXPECT_EQ(value(), 0);
  control->value->SetNormalized(0.6);
  b.Send(E::kLeftDown, x, y, E::kLeftButton);
  EXPECT_EQ(value(), 0);
  EXPECT_EQ(on.count, 1);
}

TEST(SkinSwitch, ReaderRefusesWhatGivesNoStateOrArea) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> attributes;
    std::vector<std::pair<const char*, const char*>> area;
    const char* message;
  };
  const Case cases[] = {
      {{{"image", "missing"}, {"count", "2"}}, {}, "Height not available."},
      {{{"image", "strip"}, {"count", "2"}, {"height", "0"}}, {}, "Height not available."},
      {{{"image", "strip"}, {"height", "0"}}, {}, "Height not available."},
      {{{"size", "20,20"}}, {{"pos", "0,0"}, {"size", "4,4"}}, "Could not find required attribute (value)."},
      {{{"size", "20,20"}}, {{"value", "1"}, {"size", "4,4"}}, "Could not find required attribute (pos)."},
      {{{"size", "20,20"}}, {{"value", "1"}, {"pos", "0,0"}}, "Could not find required attribute (size)."},
      {{{"image", "strip"}, {"count", "2"}, {"height", "20"}}, {}, "no error"},
  };
  for (const Case& c : cases) {
    Fixture f(2);
    AddImage(f.cache, "strip", 20, 40);
    for (const auto& [key, text] : c.attributes) Set(f.item, key, text);
    if (!c.area.empty()) {
      YXmlItem* area = f.item->AppendSubItem("item");
      for (const auto& [key, text] : c.area) Set(area, key, text);
    }
    EXPECT_EQ(skintest::ErrorOf([&] { f.Read(); }), c.message) << c.message;
  }
}

// Three cells across 100 pixels with a spacing of 5; off cells filled at 255 are never
// outlined, at 0 only outlined.
TEST(SkinSwitch, CellsShareTheWidthAndFillOrOutlineByState) {
  class CellDrawer : public RecordingDrawer {
   public:
    using RecordingDrawer::RecordingDrawer;
    void FillRoundRectangle(YRect rect, int32_t radius, YColor colour, int32_t mode) override {
      filled.push_back(rect);
      RecordingDrawer::FillRoundRectangle(rect, radius, colour, mode);
    }
    void RoundRectangle(YRect rect, int32_t radius, YColor colour, int32_t mode) override {
      outlined.push_back(rect);
      RecordingDrawer::RoundRectangle(rect, radius, colour, mode);
    }
    std::vector<YRect> filled, outlined;
  };
  const YRect cells[] = {{0, 0, 29, 9}, {35, 0, 64, 9}, {70, 0, 99, 9}};
  for (const char* offFill : {"255", "0"}) {
    Fixture f(3);
    Set(f.item, "size", "100,10");
    Set(f.item, "count", "3");
    Set(f.item, "rectenable", "1");
    Set(f.item, "spacing", "5");
    Set(f.item, "rectfilled0", offFill);
    Set(f.item, "rectfilled1", "128");
    f.Read();
    f.SetState(1);
    YBitmap target({100, 10});
    CellDrawer drawer(&target);
    f.control->PaintBackground(drawer);
    if (std::string(offFill) == "255") {
      EXPECT_EQ(drawer.filled, (std::vector<YRect>{cells[0], cells[1], cells[2]}));
    } else {
      EXPECT_EQ(drawer.filled, (std::vector<YRect>{cells[1]}));
    }
    const std::vector<YRect> outlined = std::string(offFill) == "255"
                                            ? std::vector<YRect>{cells[1]}
                                            : std::vector<YRect>{cells[0], cells[1], cells[2]};
    EXPECT_EQ(drawer.outlined, outlined) << offFill;
  }
}

// A strip with a variant half its size: the frame comes from the small one at scale 1 and
// from the large one at scale 2.
TEST(SkinSwitch, AtScaleTwoTheStripTakesItsLargeVariant) {
  for (const int32_t scale : {1, 2}) {
    Fixture f(2);
    YImageEntry* large = AddImage(f.cache, "strip", 80, 160);
    YImageEntry* small = AddImage(f.cache, "strip2", 40, 80);
    Set(f.item, "image", "strip");
    Set(f.item, "count", "2");
    f.Read();
    f.control->scaleX = f.control->scaleY = scale;
    f.control->SetSize(40 * scale, 40 * scale);
    f.SetState(1);
    YBitmap target({80, 80});
    RecordingDrawer drawer(&target);
    f.control->PaintBackground(drawer);
    ASSERT_EQ(drawer.blits.size(), 1u);
    EXPECT_EQ(drawer.blits[0].bitmap, scale == 1 ? &small->bitmap : &large->bitmap) << scale;
    EXPECT_EQ(drawer.blits[0].source.top, 40 * scale) << "the second frame";
  }
}

}  // namespace
