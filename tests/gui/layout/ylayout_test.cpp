/*
 * Checks how YLayout divides a length by ratios, how members and owner stay linked until one of
 * them dies, and how SetLayoutRect puts a single control into its cell. Tests that need controls
 * build their own Tree, and a layout made for a panel is entered in that panel's layouts list.
 * Rectangles are inclusive on both ends, so {0, 0, 99, 49} is 100 wide and 50 high.
 */
#include "gui/layout/ylayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "control/modulator_text.h"
#include "gui/controlbase/control_test_util.h"
#include "io/yxmlitem.h"

namespace {

using controltest::Tree;

struct ShareCase {
  int32_t freeLength;
  std::vector<int32_t> ratios;
  std::vector<int32_t> shares;
};

}  // namespace

// The expected lists match dividing what is left by the ratios still to be served: 7 over four
// equal ratios gives 7 / 4 = 1, then 6 / 3, 4 / 2 and 2 / 1, so 2 each. The shares add up to the
// whole length unless all ratios are 0.
TEST(LayoutShares, RemaindersGoToTheMembersServedLast) {
  const ShareCase cases[] = {
      {100, {1, 1, 1}, {33, 33, 34}},
      {100, {1, 3}, {25, 75}},
      {7, {100, 100, 100, 100}, {1, 2, 2, 2}},
      {100, {0, 0}, {0, 0}},
      // Lengths and ratios whose product leaves 32 bits.
      {2000000000, {1000000, 1000000}, {1000000000, 1000000000}},
  };
  for (const ShareCase& c : cases) {
    std::vector<int32_t> shares(c.ratios.size());
    YLayout::DistributeShares(c.freeLength, c.ratios.data(), static_cast<int32_t>(c.ratios.size()),
                              shares.data());
    EXPECT_EQ(shares, c.shares) << c.freeLength;
  }
  // A zero as the last argument has to give 0 instead of a division by zero.
  EXPECT_EQ(YLayout::ShareOf(10, 1, 0), 0);
}

TEST(LayoutBase, MembershipFollowsAddRemoveAndDestruction) {
  Tree t;
  YControl* panel = t.Add(t.window, "panel", 0, 0, 100, 100);
  YControl* a = t.Add(panel, "a", 0, 0, 10, 10);
  YControl* b = t.Add(panel, "b", 0, 0, 10, 10);
  a->layoutBorder = {3, 4};
  // The panel's list takes the layout in during construction and deletes it in Clear() further
  // down, so the test must not delete it itself.
  auto* layout = new YLayout(panel);
  EXPECT_EQ(panel->layouts.GetLast(), layout);
  layout->AddControl(a);
  EXPECT_EQ(a->layoutBorder, (YExtent{3, 4}));  // default borders of -1 leave them alone
  layout->deflayoutborderx = 0;
  layout->deflayoutbordery = 0;
  // Any value but 0 would do; it makes the reset by AddControlDefault visible.
  b->layoutData = 77;
  layout->AddControlDefault(b);
  EXPECT_EQ(b->layoutBorder, (YExtent{0, 0}));
  EXPECT_EQ(b->layoutData, 0);
  EXPECT_TRUE(b->flags.layoutPlaced);
  EXPECT_EQ(b->ownerLayout.layout, layout);
  ASSERT_EQ(layout->members.GetCount(), 2);

  // Not a member: still loses its placement.
  YControl* loose = t.Add(panel, "loose", 0, 0, 5, 5);
  loose->flags.layoutPlaced = 1;
  layout->RemoveControl(loose);
  EXPECT_FALSE(loose->flags.layoutPlaced);

  // The base places nothing and hands the rectangle on; it adds nothing to the sizes.
  const YRect rect{5, 6, 50, 60};
  const YRect rest = layout->Arrange(panel, rect);
  EXPECT_EQ(rest.left, 5);
  EXPECT_EQ(rest.bottom, 60);
  YSizeAccumulator sizes;
  layout->ComputeMinimalSize(panel, sizes);
  EXPECT_EQ(sizes.usedWidth + sizes.restWidth + sizes.usedHeight + sizes.restHeight, 0);

  // A dying member leaves the layout; a dying owner deletes its layouts and frees the rest.
  delete a;
  // An ASSERT, so that members[0] is not read from an empty list.
  ASSERT_EQ(layout->members.GetCount(), 1);
  EXPECT_EQ(layout->members[0], b);
  panel->layouts.Clear();
  // The layout pointer dangles from here on, so only b can still be asked whether it was let go.
  EXPECT_FALSE(b->flags.layoutPlaced);
  EXPECT_EQ(b->ownerLayout.layout, nullptr);
}

TEST(LayoutBase, DescriptionReadsOnlyThePresentAttributes) {
  YLayout layout;
  YXmlItem element;
  element.SetAttribute("layoutspace", modtext::V("6"));
  layout.LoadDescription(element);
  EXPECT_EQ(layout.layoutspace, 6);
  // Absent attributes must leave -1 in place: a 0 would make AddControl overwrite the borders that
  // controls bring along.
  EXPECT_EQ(layout.deflayoutborderx, -1);
  EXPECT_EQ(layout.deflayoutbordery, -1);
}

TEST(LayoutBase, SizeGettersCountOwnSizesOnlyWhereNoShareIsTaken) {
  Tree t;
  YControl* m = t.Add(t.window, "m", 0, 0, 80, 30);
  m->minimalSize = {20, 10};
  m->effectiveLayoutBorder = {2, 1};
  m->layoutRatio = {100, 0};
  // Along x the ratio is 100, so minimalSize counts: 20 + 2 * 2 = 24. Along y the ratio is 0, so
  // the control's own 30 counts, 30 + 2 * 1 = 32, although minimalSize says 10.
  EXPECT_EQ(YMinimalSizeGetter().GetWidth(*m), 24);
  EXPECT_EQ(YMinimalSizeGetter().GetHeight(*m), 32);
  // The current size counts whatever the ratio is: 80 + 2 * 2 = 84.
  EXPECT_EQ(YCurrentSizeGetter().GetWidth(*m), 84);
  EXPECT_EQ(YCurrentSizeGetter().GetHeight(*m), 32);
}

// Position and size both follow from the cell. "margins fill" takes 10 off each side of 100 x 50
// and leaves 80 x 30; "aspect" scales the minimal 40 x 20 up to 100 x 50 and so keeps its 2:1
// shape; "shares fill" stretches x, the axis with a ratio, while y keeps its 6.
TEST(LayoutCell, PlacementTable) {
  struct Case {
    const char* what;
    bool saveX, saveY;
    uint8_t placement;
    // size is what the control has beforehand, placed below is what SetLayoutRect must leave it
    // with.
    YExtent ratio, border, minimal, size;
    YRect cell;
    YPoint position;
    YExtent placed;
  } cases[] = {
      {"aspect",
       true,
       true,
       1,
       {100, 100},
       {0, 0},
       {40, 20},
       {1, 1},
       {0, 0, 99, 99},
       {0, 24},
       {100, 50}},
      {"right bottom",
       false,
       false,
       2 + 8,
       {0, 0},
       {4, 2},
       {0, 0},
       {20, 10},
       {10, 20, 109, 69},
       {10 + 100 - 20 - 4, 20 + 50 - 10 - 2},
       {20, 10}},
      {"margins fill",
       false,
       false,
       16,
       {0, 0},
       {10, 10},
       {0, 0},
       {5, 5},
       {0, 0, 99, 49},
       {10, 10},
       {80, 30}},
      {"one ratio fills",
       true,
       false,
       1,
       {0, 0},
       {1, 1},
       {0, 0},
       {5, 5},
       {0, 0, 9, 9},
       {1, 1},
       {8, 8}},
      {"shares fill, left top",
       false,
       false,
       1 + 4,
       {100, 0},
       {0, 0},
       {0, 0},
       {6, 6},
       {0, 0, 49, 49},
       {0, 0},
       {50, 6}},
      {"centred",
       false,
       false,
       0,
       {0, 0},
       {0, 0},
       {0, 0},
       {20, 10},
       {0, 0, 99, 49},
       {40, 20},
       {20, 10}},
      {"centred, as long as the cell",
       false,
       false,
       0,
       {0, 0},
       {0, 0},
       {0, 0},
       {100, 10},
       {0, 0, 99, 9},
       {0, 0},
       {100, 10}},
      // A border wider than the cell gives an empty size, never a crash.
      {"hostile border",
       false,
       false,
       16,
       {0, 0},
       {1000000000, 1000000000},
       {0, 0},
       {5, 5},
       {0, 0, 9, 9},
       {1000000000, 1000000000},
       {0, 0}},
  };
  Tree t;
  YControl* panel = t.Add(t.window, "panel", 0, 0, 200, 200);
  for (const Case& c : cases) {
    YControl* m = t.Add(panel, c.what, 0, 0, c.size.x, c.size.y);
    m->flags.layoutSaveRatioX = c.saveX;
    m->flags.layoutSaveRatioY = c.saveY;
    m->layoutPlacement = c.placement;
    m->layoutRatio = c.ratio;
    // Written directly, because SetLayoutRect is called here without a layout.
    m->effectiveLayoutBorder = c.border;
    m->minimalSize = c.minimal;
    SetLayoutRect(*m, c.cell);
    EXPECT_EQ(m->position, c.position) << c.what;
    EXPECT_EQ(m->size, c.placed) << c.what;
  }
}
