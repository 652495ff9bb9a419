/*
 * Checks how a corner layout shares a rectangle among four corner controls, four edge bands and
 * the rest in the middle. A test builds a Frame, sends controls to their places through the target
 * attribute, then calls Arrange and compares the returned rest and the controls' positions with
 * figures worked out by hand. A band and the corners at its ends share one thickness, so the size
 * of one member can move the others. Further tests cover the size sums and members that are
 * replaced, deleted, hidden or huge.
 */
#include "gui/layout/ycornerlayout.h"

#include <gtest/gtest.h>

#include <string>

#include "control/modulator_text.h"
#include "core/yexception.h"
#include "gui/controlbase/control_test_util.h"
#include "io/yxmlitem.h"

namespace {

using controltest::Tree;
using modtext::V;

// Initialisers run in declaration order, so t must stay ahead of panel and panel ahead of corner,
// each being built from the one before.
struct Frame {
  Tree t;
  YControl* panel = t.Add(t.window, "panel", 0, 0, 200, 200);
  YCornerLayout* corner = new YCornerLayout(panel);

  // A member of its minimal size, sent to target.
  YControl* Add(const char* target, int32_t w, int32_t h) {
    YControl* m = t.Add(panel, "m", 0, 0, w, h);
    m->flags.layoutSaveRatioX = 0;
    m->flags.layoutSaveRatioY = 0;
    m->layoutRatio = {0, 0};
    m->minimalSize = {w, h};
    YXmlItem element;
    element.SetAttribute("target", V(target));
    // A refused target throws out of this call, so Add suits valid targets only; the test of bad
    // ones builds its controls by hand.
    corner->LoadControlAttributes(m, element);
    return m;
  }
  // A band member that fills its band.
  YControl* AddBand(const char* target, int32_t w, int32_t h) {
    YControl* m = Add(target, w, h);
    m->layoutPlacement = 16;
    return m;
  }
};

YRect RectOf(const YControl* m) {
  // Edges are inclusive, hence the - 1: a control at x 88 that is 12 wide ends at 99.
  return YRect{m->position.x, m->position.y, m->position.x + m->size.x - 1,
               m->position.y + m->size.y - 1};
}

void ExpectRect(const YRect& r, int32_t l, int32_t t, int32_t rt, int32_t b) {
  EXPECT_EQ(r.left, l);
  EXPECT_EQ(r.top, t);
  EXPECT_EQ(r.right, rt);
  EXPECT_EQ(r.bottom, b);
}

}  // namespace

TEST(CornerLayout, BottomBandStopsAGapBeforeItsCorner) {
  Frame f;
  f.corner->layoutspace = 3;
  YControl* band = f.AddBand("bottom", 10, 8);
  YControl* box = f.Add("corner3", 12, 6);
  const YRect rest = f.corner->Arrange(f.panel, YRect{0, 0, 99, 79});
  // The corner raises the right width to 12; the band's 8 sets the bottom height.
  ExpectRect(rest, 0, 0, 99 - 12 - 3, 79 - 8 - 3);
  // The right column is 88 to 99 and the gap 85 to 87, so the band ends at 84. The box has (8 - 6)
  // / 2 = 1 row above it.
  ExpectRect(RectOf(band), 0, 72, 87 - 3, 79);
  ExpectRect(RectOf(box), 88, 73, 99, 78);  // centred in its 12 x 8 cell
}

TEST(CornerLayout, FourCornersAndBandsFrameTheRest) {
  Frame f;
  f.corner->layoutspace = 2;
  YControl* c[4];
  for (int32_t i = 0; i < 4; ++i) {
    const std::string name = "corner" + std::to_string(i);
    c[i] = f.Add(name.c_str(), 5, 5);
  }
  YControl* left = f.AddBand("left", 7, 10);
  YControl* top = f.AddBand("top", 30, 4);
  YSizeAccumulator sizes;
  // These two go in as the room still free and come out reduced: 100 - (7 + 5 + 2 x 2) leaves 84,
  // and spaceLeft falls from 4 to 0.
  sizes.restWidth = 100;
  sizes.spaceLeft = 4;
  f.corner->ComputeMinimalSize(f.panel, sizes);
  // 7 + 5 and 5 + 5, each with two gaps along the edges that have two corners.
  EXPECT_EQ(sizes.usedWidth, 16);
  EXPECT_EQ(sizes.usedHeight, 14);
  EXPECT_EQ(sizes.restWidth, 84);
  EXPECT_EQ(sizes.restHeight, 10);  // the left band's own need, measured before it is stretched
  EXPECT_EQ(sizes.spaceLeft, 0);

  const YRect rest = f.corner->Arrange(f.panel, YRect{10, 20, 109, 119});
  // Left width 7 (band), top height 5 (corners), right and bottom 5 (corners).
  ExpectRect(rest, 10 + 7 + 2, 20 + 5 + 2, 109 - 5 - 2, 119 - 5 - 2);
  ExpectRect(RectOf(c[0]), 11, 20, 15, 24);  // centred across the 7-wide left column
  ExpectRect(RectOf(c[3]), 105, 115, 109, 119);
  ExpectRect(RectOf(left), 10, 25 + 2, 16, 114 - 2);
  // The top band needs only 4 rows but fills the 5 that the corners give the top edge.
  ExpectRect(RectOf(top), 17 + 2, 20, 104 - 2, 24);
}

TEST(CornerLayout, EmptyOrHiddenCornersTakeNoRoom) {
  Frame f;
  f.corner->layoutspace = 2;
  // Without members the gap of 2 is not taken either, so the rest is the whole rectangle.
  ExpectRect(f.corner->Arrange(f.panel, YRect{0, 0, 49, 39}), 0, 0, 49, 39);
  YSizeAccumulator empty;
  f.corner->ComputeSize(f.panel, empty, YMinimalSizeGetter());
  EXPECT_EQ(empty.usedWidth, 0);
  EXPECT_EQ(empty.usedHeight, 0);

  YControl* hidden = f.Add("corner0", 20, 20);
  hidden->flags.visible = 0;
  YControl* left = f.AddBand("left", 6, 10);
  // The hidden control keeps its slot but not its 20 pixels: the band's 6 and one gap put the rest
  // at 8, and the band runs the full height.
  ExpectRect(f.corner->Arrange(f.panel, YRect{0, 0, 49, 39}), 8, 0, 49, 39);
  EXPECT_EQ(f.corner->corners[0], hidden);
  ExpectRect(RectOf(left), 0, 0, 5, 39);
}

TEST(CornerLayout, TargetsIgnoreCaseAndACornerHoldsOneControl) {
  Frame f;
  YControl* first = f.Add("Corner1", 5, 5);
  YControl* second = f.Add("CORNER1", 5, 5);
  // The later control takes the slot; the earlier one is released from the layout but stays alive.
  EXPECT_EQ(f.corner->corners[1], second);
  EXPECT_EQ(first->ownerLayout.layout, nullptr);
  EXPECT_EQ(f.corner->members.GetCount(), 1);
  YControl* band = f.Add("BoTtOm", 5, 5);
  // A band member belongs to the nested layout of its edge, not to the corner layout itself.
  EXPECT_EQ(band->ownerLayout.layout, &f.corner->bottom);

  // A corner control sent to a band leaves its slot.
  YXmlItem toLeft;
  toLeft.SetAttribute("target", V("left"));
  f.corner->LoadControlAttributes(second, toLeft);
  EXPECT_EQ(f.corner->corners[1], nullptr);
  EXPECT_EQ(second->ownerLayout.layout, &f.corner->left);
}

TEST(CornerLayout, BadTargetsAreRefusedAndDeadCornersForgotten) {
  Frame f;
  for (const char* target : {"middle", "corner4", "", "lef"}) {
    YControl* m = f.t.Add(f.panel, "m", 0, 0, 5, 5);
    YXmlItem element;
    element.SetAttribute("target", V(target));
    // Caught by hand instead of with EXPECT_THROW, so that the message can be compared too.
    try {
      f.corner->LoadControlAttributes(m, element);
      ADD_FAILURE() << target;
    } catch (const YException& e) {
      EXPECT_EQ(e.message, YString("Invalid target for corner layout.")) << target;
    }
    EXPECT_EQ(m->ownerLayout.layout, nullptr) << target;
  }
  YControl* m = f.t.Add(f.panel, "m", 0, 0, 5, 5);
  EXPECT_THROW(f.corner->LoadControlAttributes(m, YXmlItem()), YException);
  EXPECT_EQ(m->ownerLayout.layout, nullptr);

  YControl* dying = f.Add("corner2", 5, 5);
  // Deleting the control must clear both its slot and its entry in members, or the Arrange below
  // would reach a dead control.
  delete dying;
  EXPECT_EQ(f.corner->corners[2], nullptr);
  EXPECT_TRUE(f.corner->members.IsEmpty());
  ExpectRect(f.corner->Arrange(f.panel, YRect{0, 0, 9, 9}), 0, 0, 9, 9);
}

TEST(CornerLayout, PlasticFlagsComeFromBandMembersWithARatio) {
  struct Plastic : YLayout {
    using YLayout::YLayout;
    uint8_t GetPlasticFlags() override { return 3; }
  };
  Frame f;
  YControl* corner = f.Add("corner0", 5, 5);
  new Plastic(corner);
  EXPECT_EQ(f.corner->GetPlasticFlags(), 0);
  YControl* band = f.Add("top", 5, 5);
  new Plastic(band);
  EXPECT_EQ(f.corner->GetPlasticFlags(), 0);
  band->layoutRatio = {1, 0};
  // The ratio of each axis lets its own bit of the 3 through: x gives 1, x and y together give 3.
  EXPECT_EQ(f.corner->GetPlasticFlags(), 1);
  band->layoutRatio = {1, 1};
  EXPECT_EQ(f.corner->GetPlasticFlags(), 3);
  band->flags.visible = 0;
  EXPECT_EQ(f.corner->GetPlasticFlags(), 0);
}

TEST(CornerLayout, HugeGapsAndRectanglesStayInRange) {
  Frame f;
  YXmlItem description;
  description.SetAttribute("layoutspace", V("2147483647"));
  f.corner->LoadDescription(description);
  f.Add("corner0", 2000000000, 2000000000);
  f.AddBand("right", 2000000000, 10);
  const YRect rest =
      f.corner->Arrange(f.panel, YRect{-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647});
  // Formed in 64 bits: the frame and its gaps leave nothing, without wrapping round.
  EXPECT_EQ(rest.left, -2147483647 - 1 + 2000000000 + 2147483647);
  EXPECT_EQ(rest.right, 2147483647 - 2000000000 - 2147483647);
  EXPECT_TRUE(rest.IsEmpty());
  YSizeAccumulator sizes;
  f.corner->ComputeMinimalSize(f.panel, sizes);
  // Two columns of 2000000000 already exceed the int32_t range, so the sum is held at its maximum.
  EXPECT_EQ(sizes.usedWidth, 2147483647);
  EXPECT_EQ(sizes.restWidth, 0);
}
