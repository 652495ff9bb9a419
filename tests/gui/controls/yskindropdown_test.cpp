// The skinned drop-down: how its zones, click switch, wheel and keys step its items for lists
// of every length, what its reader needs, and what it draws.
#include "gui/controlbase/cursor_at.h"
#include "gui/controls/yskindropdown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../image/font_test_util.h"
#include "plugin/yvalue.h"
#include "skin_test_util.h"
#include "value_test_util.h"

namespace {

using skintest::AddImage;
using skintest::RecordingDrawer;
using skintest::Set;
using testutil::S;
using E = YControlEvent;

std::vector<std::string> Items(int32_t count) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < count; ++i) names.push_back("Item " + std::to_string(i));
  return names;
}

struct Fixture {
  explicit Fixture(std::vector<std::string> names)
      : steps(std::move(names)),
        control(new YSkinDropDown(&bench.owner, "menu", steps.Make(), true)) {
    item = root.AppendSubItem("control");
    Set(item, "size", "200,30");
    Set(item, "font", "DejaVu Sans Mono Book");
  }
  void Read() {
    control->ReadSkin(*item, YSkinImageSource{&cache, YString()});
    skintest::PutAtItsSize(bench, control);
  }
  int32_t Index() const { return static_cast<YChoiceValue*>(control->value)->Get(); }
  void SetIndex(int32_t index) { static_cast<YChoiceValue*>(control->value)->SetStep(index); }
  void Press(int32_t x, int32_t press = E::kLeftDown) {
    skintest::Click(bench, control, x, 15, press);
  }
  testutil::TestFonts fonts{"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
  YImageCache cache;
  valuetest::Bench bench;
  valuetest::Steps steps;
  YSkinDropDown* control;
  YXmlItem root;
  YXmlItem* item = nullptr;
  // Whether the item menu is open (a plain list of items opens modeless).
  bool MenuShown() const { return control->choicePopup != nullptr; }
};

// Arrow zones 20 wide on a field 200 wide: the left one steps back, the right one forward,
// both stopping at the ends, and the middle opens the item menu; lists of no item or one item
// stay where they are.
TEST(SkinDropDown, ArrowZonesStepWithinTheListAndTheMiddleOpensTheMenu) {
  struct Case {
    int32_t count, from, x, to;
    int32_t menu;
  };
  const Case cases[] = {
      {0, 0, 10, 0, 0}, {0, 0, 190, 0, 0}, {1, 0, 10, 0, 0}, {1, 0, 190, 0, 0},
      {2, 0, 190, 1, 0}, {2, 1, 190, 1, 0}, {2, 1, 10, 0, 0}, {2, 0, 10, 0, 0},
      {6, 3, 10, 2, 0}, {6, 3, 190, 4, 0}, {6, 5, 190, 5, 0}, {6, 3, 100, 3, 1},
      {6, 3, 20, 3, 1}, {6, 3, 179, 3, 1}, {6, 3, 180, 3, 1}, {6, 3, 181, 4, 0},
  };
  for (const Case& c : cases) {
    Fixture f(Items(c.count));
    Set(f.item, "arrowwidth", "20");
    f.Read();
    f.SetIndex(c.from);
    const int32_t changes = f.bench.changes.count;
    f.Press(c.x);
    EXPECT_EQ(f.Index(), c.to) << c.count << " items from " << c.from << " at " << c.x;
    EXPECT_EQ(f.MenuShown(), c.menu == 1) << c.count << " items from " << c.from << " at " << c.x;
    EXPECT_EQ(f.bench.changes.count, changes + (c.menu == 0 ? 1 : 0)) << "a step always reports";
  }
}

// Zones at the bottom and the top when "arrowheight" is set: the bottom steps back.
TEST(SkinDropDown, ArrowRowsStepFromTheBottomAndTheTop) {
  const std::pair<int32_t, int32_t> cases[] = {{28, 1}, {2, 3}, {15, 2}};
  for (const auto& [y, to] : cases) {
    Fixture f(Items(5));
    Set(f.item, "arrowheight", "8");
    f.Read();
    f.SetIndex(2);
    skintest::Click(f.bench, f.control, 100, y, E::kLeftDown);
    EXPECT_EQ(f.Index(), to) << y;
    EXPECT_EQ(controltest::CursorAt(*f.control, {100, y}), to == 2 ? 0 : 4) << y;
  }
}

// As a click switch a left press steps forward and a right press back, round the ends, for
// lists of every length; without items nothing moves.
TEST(SkinDropDown, AClickSwitchStepsRoundTheEnds) {
  struct Case {
    int32_t count, from, press;
    int32_t to;
  };
  const Case cases[] = {
      {0, 0, E::kLeftDown, 0}, {0, 0, E::kRightDown, 0}, {1, 0, E::kLeftDown, 0},
      {1, 0, E::kRightDown, 0}, {2, 0, E::kLeftDown, 1}, {2, 1, E::kLeftDown, 0},
      {2, 0, E::kRightDown, 1}, {4, 3, E::kLeftDown, 0}, {4, 0, E::kRightDown, 3},
      {4, 1, E::kLeftDown, 2}, {9, 0, E::kRightDown, 8}, {9, 8, E::kLeftDown, 0},
  };
  for (const Case& c : cases) {
    Fixture f(Items(c.count));
    Set(f.item, "clickswitch", "1");
    Set(f.item, "arrowwidth", "20");
    f.Read();
    f.SetIndex(c.from);
    f.Press(100, c.press);
    EXPECT_EQ(f.Index(), c.to) << c.count << " items from " << c.from
                               << (c.press == E::kLeftDown ? " left" : " right");
    EXPECT_FALSE(f.MenuShown());
  }
  Fixture f(Items(4));
  Set(f.item, "clickswitch", "1");
  f.Read();
  std::vector<int32_t> seen;
  for (int32_t i = 0; i < 5; ++i) {
    f.Press(100);
    seen.push_back(f.Index());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 0, 1}));
}

TEST(SkinDropDown, TheWheelAndTheKeysStepItems) {
  struct Case {
    int32_t delta, key, to;
  };
  const Case cases[] = {{240, 0, 4}, {60, 0, 3}, {-120, 0, 1}, {-600, 0, 0}, {0, E::kVkUp, 3},
                        {0, E::kVkDown, 1}};
  for (const Case& c : cases) {
    Fixture f(Items(6));
    f.Read();
    f.SetIndex(2);
    if (c.delta != 0) {
      YControlEvent wheel;
      wheel.type = E::kMouseWheel;
      wheel.wheelDelta = c.delta;
      f.control->ProcessEvent(wheel);
    } else {
      f.bench.Key(f.control, c.key);
    }
    EXPECT_EQ(f.Index(), c.to) << c.delta << " " << c.key;
  }
  Fixture f(Items(6));
  f.Read();
  f.bench.Key(f.control, E::kVkEnter);
  EXPECT_TRUE(f.MenuShown()) << "Enter opens the item menu";
}

// The category before " # " shows as a word of its own, or not at all with "hidecategory";
// an empty item text draws neither text nor arrows.
TEST(SkinDropDown, TheItemTextAndItsArrows) {
  struct Case {
    const char* text;
    bool hide;
    const char* shown;
  };
  const Case cases[] = {{"Delays # Tape", false, "Delays Tape"}, {"Delays # Tape", true, "Tape"},
                        {"Tape", true, "Tape"}, {"", false, nullptr}};
  for (const Case& c : cases) {
    Fixture f({c.text});
    Set(f.item, "showarrows", "1");
    Set(f.item, "arrowfillcolor", "FFFFFF");
    Set(f.item, "arrowcolor", "000000");
    Set(f.item, "arrowx", "4");
    Set(f.item, "arroww", "6");
    Set(f.item, "arrowh", "5");
    if (c.hide) Set(f.item, "hidecategory", "1");
    f.Read();
    YBitmap target({200, 30});
    RecordingDrawer drawer(&target);
    f.control->PaintBackground(drawer);
    if (c.shown == nullptr) {
      EXPECT_TRUE(drawer.texts.empty());
      EXPECT_TRUE(drawer.triangles.empty());
      EXPECT_TRUE(drawer.lines.empty());
      continue;
    }
    ASSERT_EQ(drawer.texts.size(), 1u) << c.text;
    EXPECT_EQ(S(drawer.texts[0].text), c.shown);
    EXPECT_EQ(drawer.triangles, (std::vector<std::vector<YPoint>>{
                                    {{4, 14}, {10, 9}, {10, 19}}, {{195, 14}, {189, 9}, {189, 19}}}));
    EXPECT_EQ(drawer.lines.size(), 6u);
  }
}

TEST(SkinDropDown, ReaderNeedsAnImageOrASize) {
  struct Case {
    const char* image;
    bool sized;
    const char* message;
    YExtent size;
  };
  const Case cases[] = {{nullptr, false, "Could not find required attribute (size).", {0, 0}},
                        {"missing", false, "Could not find required attribute (size).", {0, 0}},
                        {"field", false, "no error", {120, 24}},
                        {"field", true, "no error", {120, 24}},
                        {nullptr, true, "no error", {200, 30}}};
  for (const Case& c : cases) {
    Fixture f(Items(3));
    AddImage(f.cache, "field", 120, 24);
    if (!c.sized) f.item->RemoveAttribute("size");
    if (c.image != nullptr) Set(f.item, "image", c.image);
    EXPECT_EQ(skintest::ErrorOf([&] { f.control->ReadSkin(*f.item, YSkinImageSource{&f.cache, YString()}); }),
              c.message);
    if (std::string(c.message) == "no error") {
      EXPECT_EQ(f.control->size, c.size);
    }
  }
}

// A field image with a variant half its size: the field takes the small one at scale 1 and
// the large one at scale 2.
TEST(SkinDropDown, AtScaleTwoTheFieldTakesItsLargeVariant) {
  for (const int32_t scale : {1, 2}) {
    Fixture f(Items(3));
    YImageEntry* large = AddImage(f.cache, "field", 240, 60);
    YImageEntry* small = AddImage(f.cache, "field2", 120, 30);
    Set(f.item, "image", "field");
    f.Read();
    f.control->scaleX = f.control->scaleY = scale;
    f.control->SetSize(120 * scale, 30 * scale);
    YBitmap target({240, 60});
    RecordingDrawer drawer(&target);
    f.control->PaintBackground(drawer);
    ASSERT_FALSE(drawer.blits.empty());
    EXPECT_EQ(drawer.blits[0].bitmap, scale == 1 ? &small->bitmap : &large->bitmap) << scale;
  }
}

}  // namespace
