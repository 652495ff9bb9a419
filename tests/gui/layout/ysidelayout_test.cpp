/*
 * Checks layouts that put members one after another: a linear layout shares out its whole
 * rectangle along one axis, while a side layout takes a strip off one edge and hands the rest on.
 * Strip builds the panel and its members, the test calls Arrange on an inclusive rectangle of
 * mostly 100 x 100, and Lengths and Starts read the result back along one axis, in the order the
 * members were added.
 */
#include "gui/layout/ysidelayout.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/yexception.h"
#include "gui/controlbase/control_test_util.h"

namespace {

using controltest::Tree;

struct Strip {
  // Must stay the first field: fields are initialized in declaration order, and the panel below is
  // made through t.
  Tree t;
  YControl* panel = t.Add(t.window, "panel", 0, 0, 200, 200);
  std::vector<YControl*> members;

  // Members of the given ratios along axis (0 along the other), each w x h.
  void AddMembers(YLayout& layout, const std::vector<int32_t>& ratios, int32_t axis, int32_t w,
                  int32_t h) {
    for (int32_t ratio : ratios) {
      YControl* m = t.Add(panel, "m", 0, 0, w, h);
      // With both flags off a member is not held to its width-to-height shape and can stretch
      // along one axis alone.
      m->flags.layoutSaveRatioX = 0;
      m->flags.layoutSaveRatioY = 0;
      m->layoutRatio = axis == 0 ? YExtent{ratio, 0} : YExtent{0, ratio};
      layout.AddControl(m);
      members.push_back(m);
    }
  }
  std::vector<int32_t> Lengths(int32_t axis) const {
    std::vector<int32_t> out;
    for (YControl* m : members) out.push_back(axis == 0 ? m->size.x : m->size.y);
    return out;
  }
  std::vector<int32_t> Starts(int32_t axis) const {
    std::vector<int32_t> out;
    for (YControl* m : members) out.push_back(axis == 0 ? m->position.x : m->position.y);
    return out;
  }
};

}  // namespace

// A member with ratio 0 keeps its own length and the others share what remains: {0, 1} gives 10
// and 100 - 10 = 90. Each start is the sum of the lengths before it, as in 0, 33 and 66.
TEST(LinearLayout, SharesAlongEitherAxis) {
  struct Case {
    int32_t orientation;
    std::vector<int32_t> ratios;
    std::vector<int32_t> lengths, starts;
  } cases[] = {
      {YLinearLayout::kColumn, {1, 1, 1}, {33, 33, 34}, {0, 33, 66}},
      {YLinearLayout::kColumn, {1, 3}, {25, 75}, {0, 25}},
      {YLinearLayout::kRow, {1, 1, 1}, {33, 33, 34}, {0, 33, 66}},
      {YLinearLayout::kRow, {0, 1}, {10, 90}, {0, 10}},
      // Ratios whose products leave 32 bits.
      {YLinearLayout::kRow, {1000000000, 1000000000}, {50, 50}, {0, 50}},
  };
  for (const Case& c : cases) {
    Strip s;
    auto* layout = new YLinearLayout(s.panel, c.orientation);
    // The orientation doubles as the axis, which relies on kRow being 0 and kColumn being another
    // value.
    s.AddMembers(*layout, c.ratios, c.orientation, 10, 10);
    const YRect rest = layout->Arrange(s.panel, YRect{0, 0, 99, 99});
    EXPECT_TRUE(rest.IsEmpty());
    EXPECT_EQ(rest.right, -1);
    EXPECT_EQ(s.Lengths(c.orientation), c.lengths);
    EXPECT_EQ(s.Starts(c.orientation), c.starts);
  }
}

TEST(LinearLayout, CapsCollapsedMembersAndSingleMembers) {
  Strip s;
  auto* layout = new YLinearLayout(s.panel, YLinearLayout::kColumn);
  s.AddMembers(*layout, {100, 100, 100}, 1, 10, 10);
  // The largest int32_t leaves the width without a practical limit, so only the height is capped.
  s.members[0]->maximalSize = {2147483647, 20};
  s.members[1]->collapsedSize = {10, 6};
  s.members[1]->SetCollapsed(YCollapseRequest::Value(true));
  // The lengths expected below hold only if the collapse took effect, so there is no point in
  // going on without it.
  ASSERT_TRUE(s.members[1]->IsCollapsed());
  layout->Arrange(s.panel, YRect{0, 0, 99, 99});
  // The first is held to 20; the collapsed one is fixed at 6 and the last takes the rest.
  EXPECT_EQ(s.members[0]->size.y, 20);
  // 100 - 6 - 20 = 74. Without the cap the two open members would get 94 / 2 = 47 each.
  EXPECT_EQ(s.members[2]->size.y, 74);

  Strip single;
  auto* one = new YLinearLayout(single.panel, YLinearLayout::kRow);
  single.AddMembers(*one, {0}, 0, 10, 10);
  // Neither this value nor the member's own width of 10 shows in the result: a lone member that
  // fills gets the whole 50 x 20.
  single.members[0]->layoutData = 40;
  single.members[0]->layoutPlacement = 16;
  one->Arrange(single.panel, YRect{5, 5, 54, 24});
  EXPECT_EQ(single.members[0]->position, (YPoint{5, 5}));
  EXPECT_EQ(single.members[0]->size, (YExtent{50, 20}));
}

// Both members share one strip, so its thickness counts once: 12 at the left or right, 8 at the
// top or bottom. The right edge thus moves to 99 - 12 = 87, not to 75.
TEST(SideLayout, StripsTakeTheirSideAndHandTheRestOn) {
  struct Case {
    int32_t direction;
    YRect rest;
  } cases[] = {
      {YSideLayout::kLeft, {12, 0, 99, 99}},
      {YSideLayout::kRight, {0, 0, 87, 99}},
      {YSideLayout::kTop, {0, 8, 99, 99}},
      {YSideLayout::kBottom, {0, 0, 99, 91}},
  };
  for (const Case& c : cases) {
    Strip s;
    auto* layout = new YSideLayout(s.panel, c.direction);
    s.AddMembers(*layout, {0, 0}, 0, 12, 8);
    const YRect rest = layout->Arrange(s.panel, YRect{0, 0, 99, 99});
    EXPECT_EQ(rest.left, c.rest.left) << c.direction;
    EXPECT_EQ(rest.top, c.rest.top) << c.direction;
    EXPECT_EQ(rest.right, c.rest.right) << c.direction;
    EXPECT_EQ(rest.bottom, c.rest.bottom) << c.direction;
  }
}

TEST(SideLayout, ReversedRowsStartAtTheFarEndAndExemptStripsTakeNothing) {
  Strip s;
  auto* layout = new YSideLayout(s.panel, YSideLayout::kBottom);
  layout->reverse = 1;
  s.AddMembers(*layout, {0, 0}, 0, 20, 10);
  layout->Arrange(s.panel, YRect{0, 0, 99, 99});
  // The last member ends at the far edge, 100 - 20 = 80, and the first sits before it at 60, so
  // the order from left to right stays the same.
  EXPECT_EQ(s.members[1]->position.x, 80);
  EXPECT_EQ(s.members[0]->position.x, 60);
  EXPECT_EQ(s.members[1]->position.y, 90);

  Strip exempt;
  auto* none = new YSideLayout(exempt.panel, YSideLayout::kLeft);
  exempt.AddMembers(*none, {0}, 1, 20, 10);
  // The only member is exempt, so the strip has no thickness although the control is 20 wide.
  exempt.members[0]->flags.stripExempt = 1;
  const YRect rest = none->Arrange(exempt.panel, YRect{0, 0, 99, 99});
  EXPECT_EQ(rest.left, 0);
  EXPECT_EQ(rest.right, 99);
}

TEST(SideLayout, MinimalSizesAndABadDirection) {
  Strip s;
  auto* layout = new YSideLayout(s.panel, YSideLayout::kTop);
  s.AddMembers(*layout, {0, 1}, 0, 30, 8);
  // The second member has a ratio along x, so this 25 counts there instead of its width of 30. Its
  // height still counts as 8, because it has no ratio along y.
  s.members[1]->minimalSize = {25, 5};
  YSizeAccumulator sizes;
  layout->ComputeMinimalSize(s.panel, sizes);
  EXPECT_EQ(sizes.usedHeight, 8);
  EXPECT_EQ(sizes.restWidth, 55);  // 30 fixed + the 25 that the ratio member needs

  Strip bad;
  // The constructor accepts the unknown direction; only arranging and measuring throw.
  auto* wrong = new YSideLayout(bad.panel, 7);
  bad.AddMembers(*wrong, {0}, 0, 5, 5);
  EXPECT_THROW(wrong->Arrange(bad.panel, YRect{0, 0, 9, 9}), YException);
  YSizeAccumulator unused;
  EXPECT_THROW(wrong->ComputeMinimalSize(bad.panel, unused), YException);
}
