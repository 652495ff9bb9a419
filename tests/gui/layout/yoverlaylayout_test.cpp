/*
 * Checks that an overlay gives its rectangle to one visible page but measures by the largest of
 * all pages, and that an occupy-border layout does nothing but cut margins off. Arrange returns
 * the rectangle left over for whatever is laid out next, and ComputeMinimalSize reports through a
 * YSizeAccumulator.
 */
#include "gui/layout/yoverlaylayout.h"

#include <gtest/gtest.h>

#include "control/modulator_text.h"
#include "gui/controlbase/control_test_util.h"
#include "io/yxmlitem.h"

using controltest::Tree;

TEST(OverlayLayout, TheFirstVisibleMemberTakesTheWholeRectangle) {
  Tree t;
  YControl* panel = t.Add(t.window, "panel", 0, 0, 200, 200);
  auto* overlay = new YOverlayLayout(panel);
  YControl* pages[3];
  for (int32_t i = 0; i < 3; ++i) {
    // The pages are 10 x 5, 20 x 25 and 30 x 45, so a size tells which page it came from.
    pages[i] = t.Add(panel, "page", 0, 0, 10 + i * 10, 5 + i * 20);
    pages[i]->layoutPlacement = 16;
    pages[i]->flags.visible = i == 1;
    overlay->AddControlDefault(pages[i]);
  }
  EXPECT_TRUE(overlay->Arrange(panel, YRect{0, 0, 99, 49}).IsEmpty());
  EXPECT_EQ(pages[1]->size, (YExtent{100, 50}));
  EXPECT_EQ(pages[0]->size, (YExtent{10, 5}));

  // All hidden: the rectangle goes on, and every page still counts for the minimal size.
  pages[1]->flags.visible = 0;
  const YRect rest = overlay->Arrange(panel, YRect{0, 0, 99, 49});
  EXPECT_EQ(rest.right, 99);
  // With a ratio of 0 a page is measured by its own size and not by minimalSize.
  for (YControl* page : pages) page->layoutRatio = {0, 0};
  YSizeAccumulator sizes;
  // A leftover value, to show that measuring resets spaceTop.
  sizes.spaceTop = 3;
  // Back to its own size, the second page no longer outgrows the third (30 x 45).
  pages[1]->size = {20, 25};
  overlay->ComputeMinimalSize(panel, sizes);
  // The pages lie on top of each other, so the largest counts in each axis; adding them up would
  // give 60 and 75.
  EXPECT_EQ(sizes.restWidth, 30);
  EXPECT_EQ(sizes.restHeight, 45);
  EXPECT_EQ(sizes.spaceTop, 0);
}

TEST(OccupyBorderLayout, MarginsAreKeptFreeAndCountOnceInEachAxis) {
  Tree t;
  YControl* panel = t.Add(t.window, "panel", 0, 0, 200, 200);
  // In the second row the width of 15 is less than both margins: right would be 14 - 10 = 4 and is
  // raised to left, which is 10.
  struct Case {
    YRect given, rest;
  } cases[] = {
      {{0, 0, 99, 49}, {10, 10, 89, 39}},
      {{0, 0, 14, 49}, {10, 10, 10, 39}},
  };
  auto* border = new YOccupyBorderLayout(panel, 10, 10, 10, 10);
  for (const Case& c : cases) {
    const YRect rest = border->Arrange(panel, c.given);
    EXPECT_EQ(rest.left, c.rest.left);
    EXPECT_EQ(rest.top, c.rest.top);
    EXPECT_EQ(rest.right, c.rest.right);
    EXPECT_EQ(rest.bottom, c.rest.bottom);
  }
  YSizeAccumulator sizes;
  border->ComputeMinimalSize(panel, sizes);
  // Left and right make 20 together. Only the sum is checked, so the split between used and rest
  // stays open.
  EXPECT_EQ(sizes.usedWidth + sizes.restWidth, 20);
  EXPECT_EQ(sizes.usedHeight + sizes.restHeight, 20);

  // Its description's children do not join it; without attributes the margins stay 0.
  YOccupyBorderLayout plain(nullptr, 0, 0, 0, 0);
  YXmlItem element;
  element.SetAttribute("layoutspace", modtext::V("2"));
  plain.LoadDescription(element);
  YControl* child = t.Add(panel, "child", 0, 0, 5, 5);
  plain.AddControlDefault(child);
  EXPECT_TRUE(plain.members.IsEmpty());
  const YRect same = plain.Arrange(panel, YRect{1, 2, 30, 40});
  EXPECT_EQ(same.left, 1);
  EXPECT_EQ(same.bottom, 40);

  // Hostile margins saturate instead of overflowing.
  YOccupyBorderLayout huge(nullptr, 2147483647, 2147483647, 2147483647, 2147483647);
  const YRect squeezed = huge.Arrange(panel, YRect{0, 0, 99, 99});
  EXPECT_EQ(squeezed.left, 2147483647);
  // 99 less the margin lies far below left, so right is raised to left here as well.
  EXPECT_EQ(squeezed.right, 2147483647);
}
