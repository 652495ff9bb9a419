// The skinned order control: its reader's items, colours and refusals, the two looks of an
// item, the image variant by scale, and a drag through the headless window.
#include "gui/controls/yskinordercontrol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../image/font_test_util.h"
#include "core/ycolor.h"
#include "plugin/ycaption.h"
#include "skin_test_util.h"
#include "value_test_util.h"

namespace {

using skintest::Set;
using testutil::S;
using E = YControlEvent;

using Plain = valuetest::PlainParameter;

// Holds one control with the attributes that all tests share, a size and a font. The order of the
// members matters: fonts and bound come before bench, so they outlive the controls in it, and
// drawer comes last, so it goes before the target it draws on.
struct Fixture {
  Fixture() {
    control = new YSkinOrderControl(&bench.owner, "order", &bound);
    item = root.AppendSubItem("control");
    Set(item, "size", "90,20");
    Set(item, "font", "DejaVu Sans Mono Book");
    target.SetSize({90, 20});
  }
  void Read() { control->ReadSkin(*item, YSkinImageSource{&cache, YString()}); }
  // Puts the control at 10,10 in the window, and the mouse positions of the drag test rely on that
  // offset. Each call replaces the drawer, so its records cover the latest paint only, and a
  // reference from an earlier call is no longer valid.
  skintest::BlitDrawer& Paint() {
    controlstest::Place(control, 10, 10, control->size.x, control->size.y);
    bench.owner.UpdateWindowPositions();
    drawer = std::make_unique<skintest::BlitDrawer>(&target);
    control->PaintBackground(*drawer);
    control->Paint(*drawer);
    return *drawer;
  }
  std::string Name(int32_t i) const { return S(control->items[i]->caption.Get()->text); }
  std::vector<int32_t> Sequence() const {
    const YPermutation& p = *control->permutation;
    // Only the first count entries of order are in use.
    return std::vector<int32_t>(p.order, p.order + p.count);
  }
  testutil::TestFonts fonts{"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
  Plain bound;
  valuetest::Bench bench;
  YImageCache cache;
  YBitmap target;
  YSkinOrderControl* control = nullptr;
  YXmlItem root;
  YXmlItem* item = nullptr;
  std::unique_ptr<skintest::BlitDrawer> drawer;
};

TEST(SkinOrderControl, ReaderRefusesUnusableItemCountsAndColourLists) {
  struct Case {
    const char* key;
    const char* text;
    const char* message;
  };
  // One item and thirteen are refused, whether they come from the list of names or from "count".
  // Two colours for three names are refused as well, instead of being repeated or filled up.
  const Case cases[] = {
      {"items", "Solo", "Unusable number of items for order control."},
      {"items", "a;b;c;d;e;f;g;h;i;j;k;l;m", "Unusable number of items for order control."},
      {"itemcolors", "FF0000;00FF00", "Incorrect number of item colors for order control."},
      {"size", nullptr, "Could not find required attribute (size)."},
      {"image", "strip", "Could not find required attribute (count)."},
      {"count", "13", "Unusable number of items for order control."},
      {"count", "1", "Unusable number of items for order control."},
  };
  for (const Case& c : cases) {
    Fixture f;
    // 260 rows divide evenly into 13 frames of 20, so a count of 13 can fail only because of the
    // number of items. The image stays unused until a case names it.
    skintest::PutImage(f.cache, "strip", 20, 260);
    Set(f.item, "items", "Dist;Comp;Delay");
    // A count is tested together with its image, while the "image" case goes without a count to
    // get the message about the missing attribute.
    if (std::string(c.key) == "count") Set(f.item, "image", "strip");
    if (c.text != nullptr) {
      Set(f.item, c.key, c.text);
    } else {
      // A null text takes away an attribute that the fixture had already set.
      f.item->RemoveAttribute(YHashedName(testutil::U(c.key)));
    }
    EXPECT_EQ(skintest::ErrorOf([&] { f.Read(); }), c.message) << c.key << " " << (c.text ? c.text : "-");
  }
}

TEST(SkinOrderControl, ItemsTakeTheirNamesAndHueSpacedColours) {
  Fixture f;
  Set(f.item, "items", "Dist;Comp;Delay");
  f.Read();
  ASSERT_EQ(f.control->GetItemCount(), 3);
  EXPECT_EQ(f.control->permutation->count, 3);
  // Without "itemcolors" the hues go down from 255 in steps of 47, at the same saturation and
  // brightness.
  const uint8_t hues[] = {255, 208, 161};
  for (int32_t i = 0; i < 3; ++i) {
    uint32_t expected = 0xFF000000u;
    HSVToRGB(&expected, hues[i], 128, 128);
    EXPECT_EQ(f.control->items[i]->color, expected) << i;
  }
  EXPECT_EQ(f.Name(1), "Comp");

  Fixture lines;
  Set(lines.item, "items", "Low^Band;High");
  // The alpha comes last in the text but first in the stored colour: "40506080" becomes
  // 0x80405060. Six digits give an opaque colour.
  Set(lines.item, "itemcolors", "102030;40506080");
  lines.Read();
  ASSERT_EQ(lines.control->GetItemCount(), 2);
  EXPECT_EQ(lines.Name(0), "Low\nBand");
  EXPECT_EQ(lines.control->items[0]->color, 0xFF102030u);
  EXPECT_EQ(lines.control->items[1]->color, 0x80405060u);

  Fixture empty;
  // Empty names count as items, both between two separators and after the last one, so this list
  // has four entries.
  Set(empty.item, "items", "Dist;;Comp;");
  empty.Read();
  ASSERT_EQ(empty.control->GetItemCount(), 4);
  EXPECT_EQ(empty.Name(1), "");
  EXPECT_EQ(empty.Name(3), "");
}

TEST(SkinOrderControl, AnyVerticalTextButZeroOrNothingStacksTheItems) {
  // The text is read as a number only where it is zero: "00" switches stacking off like "0", while
  // the word "false" switches it on.
  const std::pair<const char*, bool> cases[] = {{"false", true}, {"yes", true}, {"1", true}, {"0", false}, {"00", false},
                                                 {"", false}, {nullptr, false}};
  for (const auto& [text, stacked] : cases) {
    Fixture f;
    Set(f.item, "items", "A;B");
    if (text != nullptr) Set(f.item, "vertical", text);
    f.Read();
    EXPECT_EQ((f.control->orderOptions & YOrderControl::kVertical) != 0, stacked) << (text ? text : "-");
  }
}

// An item whose switch is off shows its box and its name at 80 of 256 of their alphas.
TEST(SkinOrderControl, AnItemSwitchedOffIsDrawnAtAThirdOfItsAlpha) {
  Fixture f;
  Set(f.item, "items", "A;B");
  Set(f.item, "itemcolors", "FF0000;00FF00");
  // Both backgrounds are fully opaque, selected or not, so a lower alpha can come only from the
  // switch.
  Set(f.item, "bgalphaselected", "255");
  Set(f.item, "bgalpha", "255");
  Set(f.item, "round", "3");
  Set(f.item, "color", "FFFFFF");
  f.Read();
  Plain off;
  // Item 0 has no switch, and a null entry counts as on.
  f.control->itemSwitches = {nullptr, &off};
  f.Paint();
  ASSERT_EQ(f.drawer->boxes.size(), 2u);
  // Item 1 is painted first, the selected item 0 last.
  EXPECT_EQ(f.drawer->boxes[0].colour, 0x5000FF00u);
  EXPECT_EQ(f.drawer->boxes[1].colour, 0xFFFF0000u);
  EXPECT_EQ(f.drawer->boxes[1].radius, 3);
  ASSERT_EQ(f.drawer->texts.size(), 2u);
  EXPECT_EQ(f.drawer->texts[0].colour, 0x50FFFFFFu);
  EXPECT_EQ(S(f.drawer->texts[1].text), "A");
  EXPECT_EQ(f.drawer->texts[1].colour, 0xFFFFFFFFu);
}

// A strip "strip" 40 wide (four frames of 40 x 10) with its half "strip2": each item shows
// its own frame; scale 1 takes the full strip and scale 0.5 the half. An item that is off
// fades to the disabled alpha.
TEST(SkinOrderControl, ImageItemsShowTheirFramesOfTheVariantForTheScale) {
  for (const double scale : {1.0, 0.5}) {
    Fixture f;
    // Four frames share 40 rows in the full strip and 20 in the half, so a frame is 10 or 5 rows
    // high.
    skintest::PutImage(f.cache, "strip", 40, 40);
    skintest::PutImage(f.cache, "strip2", 20, 20);
    Set(f.item, "image", "strip");
    Set(f.item, "count", "4");
    f.Read();
    EXPECT_EQ(f.control->gap, 0);
    // Without "items" the names are the item numbers, counted from 0.
    EXPECT_EQ(f.Name(3), "3");
    Plain off;
    // Only item 2 is off; item 3 is not in the list at all and still has to be drawn at full
    // alpha.
    f.control->itemSwitches = {nullptr, nullptr, &off};
    // Changed after the skin is read, so the variant has to be picked for the current scale, not
    // fixed by the reader.
    f.control->scaleX = f.control->scaleY = scale;
    f.Paint();
    ASSERT_EQ(f.drawer->blits.size(), 4u) << scale;
    const int32_t side = scale == 1.0 ? 40 : 20;
    for (const skintest::BlitDrawer::Blit& blit : f.drawer->blits) {
      EXPECT_EQ(blit.bitmap->GetWidth(), side) << scale;
      // Finds the frame from the source rectangle, so the check does not depend on the order of
      // painting. In the half strip a top of 10 gives 10 / 5 = 2, whose rectangle is {0, 10, 19,
      // 14}.
      const int32_t number = blit.source.top / (side / 4);
      EXPECT_EQ(blit.source, (YRect{0, number * side / 4, side - 1, (number + 1) * side / 4 - 1}));
      EXPECT_EQ(blit.dest, f.control->items[number]->rect);
      EXPECT_EQ(blit.alpha, number == 2 ? 30 : 255) << number;
    }
  }
}

// With three items, dragging item 0 from the first slot to the last gives the order
// (1, 2, 0), index 4, written to the bound parameter on the fixed scale.
TEST(SkinOrderControl, AHeadlessDragReordersAndWritesTheIndex) {
  Fixture f;
  Set(f.item, "items", "Dist;Comp;Delay");
  f.Read();
  // Has to come before the drag: it places the control in the window, and slot adds the 10 of that
  // placement to the centre of an item's rectangle.
  f.Paint();
  const auto slot = [&](int32_t position) {
    const YRect& r = f.control->items[f.control->permutation->order[position]]->rect;
    return 10 + (r.left + r.right) / 2;
  };
  // Taken before the press, because the order that slot looks up changes during the drag and the
  // same call would then name another item.
  const int32_t last = slot(2);
  f.bench.Send(E::kLeftDown, slot(0), 20);
  f.bench.Send(E::kMouseMove, last, 20);
  f.bench.Send(E::kLeftUp, last, 20);
  EXPECT_EQ(f.Sequence(), (std::vector<int32_t>{1, 2, 0}));
  // Ranked directly, (1, 2, 0) would be number 3 in lexicographic order. 4 is the rank of (2, 0,
  // 1), the slots in which items 0, 1 and 2 end up.
  EXPECT_EQ(f.control->permutation->index, 4);
  // The divisor is 12! - 1 even though three items have only six orders, so the written value does
  // not spread over 0 to 1.
  EXPECT_DOUBLE_EQ(f.bound.normalized, 4.0 / 479001599.0);
}

}  // namespace
