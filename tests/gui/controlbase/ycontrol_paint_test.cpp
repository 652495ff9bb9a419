/*
 * Follows an invalidated area from a control to the pixels: into the window's dirty state, through
 * a flush to the native window, and on to a paint held inside a clip rectangle. The tests first
 * build and show a small Tree, then start the painting by hand with a flush or through Tick. Show
 * leaves fullRepaint set, so the tests of partial painting clear it before they invalidate
 * anything. Rectangles include their right and bottom edges: a window of 100 by 80 is {0,0,99,79}.
 */
#include <gtest/gtest.h>

#include "control_test_util.h"
#include "gui/controlbase/ycontrolpainter.h"

using controltest::LoggingControl;
using controltest::Tree;

namespace {

// A control whose own Paint is seen.
class PaintingControl : public LoggingControl {
 public:
  using LoggingControl::LoggingControl;
  void Paint(YDrawer& drawer) override {
    ++paints;
    drawer.SetPixel({0, 0}, 0xFFFFFFFFu);
  }
  int32_t paints = 0;
};

TEST(ControlPaint, InvalidatingChangesNothingWhereNothingCanBeSeen) {
  struct Case {
    const char* what;
    bool laidOut;
    bool native;
    bool visible;
    int32_t width;
  };
  // Each row breaks one condition and leaves the others met, so a failure points at the check that
  // was lost.
  const Case cases[] = {{"not laid out", false, true, true, 10},
                        {"no native window", true, false, true, 10},
                        {"hidden", true, true, false, 10},
                        {"zero width", true, true, true, 0}};
  for (const Case& k : cases) {
    Tree t;
    YControl* c = t.Add(t.window, "c", 0, 0, k.width, 10);
    t.Show();
    // The flags are changed only after Show, so the window is otherwise in its normal shown state.
    t.window->flags.windowLaidOut = k.laidOut;
    if (!k.native) t.window->flags.hasNativeWindow = 0;
    c->flags.visible = k.visible;
    c->InvalidateRect({0, 0, 5, 5});
    EXPECT_EQ(t.window->dirtyFlag, 0) << k.what;
    // The Tree gets its native window flag back before it is torn down at the end of the loop
    // body.
    t.window->flags.hasNativeWindow = 1;
  }
}

TEST(ControlPaint, FullRepaintMarksOnlyTheFlagAndFlushesTheWholeWindow) {
  Tree t(100, 80);
  YControl* c = t.Add(t.window, "c", 10, 10, 20, 20);
  t.Show();
  ASSERT_TRUE(t.window->flags.fullRepaint);
  // Requests recorded up to here are dropped, so the counts below belong to this invalidation
  // alone.
  t.native->requests.clear();
  c->InvalidateRect({2, 2, 3, 3});
  EXPECT_EQ(t.window->dirtyFlag, 1);
  // In full mode the area is not stored: the window's flag alone says that everything has to be
  // repainted.
  EXPECT_TRUE(c->pendingRect.IsEmpty());
  t.window->FlushPendingPaint();
  ASSERT_EQ(t.native->requests.size(), 1u);
  EXPECT_EQ(t.native->requests[0], (YRect{0, 0, 99, 79}));
  // The flush consumed the dirty state.
  t.window->FlushPendingPaint();
  EXPECT_EQ(t.native->requests.size(), 1u);
}

TEST(ControlPaint, PartialModeCollectsOneRectanglePerWindow) {
  Tree t(100, 80);
  YControl* c = t.Add(t.window, "c", 10, 10, 20, 20);
  t.Show();
  t.window->flags.fullRepaint = 0;
  t.native->requests.clear();
  c->InvalidateRect({2, 3, 5, 6});
  c->InvalidateRect({2, 3, 5, 6});
  // The same area is already pending, so marking it adds nothing and the result is false.
  EXPECT_FALSE(c->MarkDirtyRect({2, 3, 5, 6}));
  // Outside the control's visible rectangle nothing is left to mark.
  c->InvalidateRect({40, 40, 50, 50});
  t.window->FlushPendingPaint();
  ASSERT_EQ(t.native->requests.size(), 1u);
  // The control's offset of 10,10 turns {2,3,5,6} into window coordinates. The repeated mark and
  // the outside one have not enlarged it.
  EXPECT_EQ(t.native->requests[0], (YRect{12, 13, 15, 16}));
}

TEST(ControlPaint, ThePainterMergesMarksIntoTheControlAndTheWindow) {
  Tree t(100, 80);
  YControl* c = t.Add(t.window, "c", 10, 10, 40, 30);
  t.Show();
  YControlPainter painter;
  EXPECT_TRUE(painter.MarkDirty(c, {2, 3, 10, 20}));
  EXPECT_EQ(c->pendingRect, (YRect{2, 3, 10, 20}));
  EXPECT_EQ(c->pendingFlag, 1);
  EXPECT_EQ(t.window->pendingRect, (YRect{12, 13, 20, 30}));
  // Clearing the window's flag by hand makes it visible whether the next mark reaches the window
  // again.
  t.window->pendingFlag = 0;
  // {4,4,8,8} lies inside the pending {2,3,10,20}, so the mark ends at the control and the
  // window's flag stays 0.
  EXPECT_FALSE(painter.MarkDirty(c, {4, 4, 8, 8}));
  EXPECT_EQ(t.window->pendingFlag, 0);
  EXPECT_TRUE(painter.MarkDirty(c, {0, 0, 30, 5}));
  // The result is the bounding rectangle of both marks: left and top come from {0,0,30,5}, right
  // from its 30, and bottom from the older 20.
  EXPECT_EQ(c->pendingRect, (YRect{0, 0, 30, 20}));
}

TEST(ControlPaint, APartialPaintRepaintsOnlyTheDirtyRectangle) {
  Tree t(100, 80);
  YControl* panel = t.Add(t.window, "panel", 10, 10, 60, 50);
  panel->controlType = kControlPanel;
  YControl* a = t.Add(panel, "a", 5, 5, 20, 20);
  a->controlType = kControlButton;
  YControl* b = t.Add(panel, "b", 30, 5, 20, 20);
  b->controlType = kControlKnob;
  t.Show();
  t.window->flags.fullRepaint = 0;
  // A copy of the bitmap is needed because the native window paints into the same one again.
  const YBitmap before(t.native->bitmap);
  // Repaint b with another look, and only b.
  b->controlType = kControlSwitcher;
  b->Invalidate();
  t.native->Tick();
  EXPECT_EQ(t.native->paints, 2);
  // The ancestors are painted before b because they lie behind it; the sibling a is left out.
  EXPECT_EQ(t.style.painted, (std::vector<std::string>{"Main", "panel", "b"}));
  EXPECT_EQ(t.native->recorder.Count("SetClipRect"), 3);
  // Even the first clip, set for the window, is already b's rectangle: 10 + 30 = 40 and 10 + 5 =
  // 15, each plus 19 for the far edge.
  EXPECT_EQ(t.native->recorder.GetLog()[0], "SetClipRect({40,15,59,34})");
  // Outside b's rectangle (window 40..59, 15..34) not one pixel changed.
  const uint32_t* now = t.native->bitmap.GetPixels();
  const uint32_t* old = before.GetPixels();
  int32_t changedInside = 0;
  for (int32_t y = 0; y < 80; ++y) {
    for (int32_t x = 0; x < 100; ++x) {
      const bool inside = x >= 40 && x <= 59 && y >= 15 && y <= 34;
      if (!inside) {
        ASSERT_EQ(now[y * 100 + x], old[y * 100 + x]) << x << "," << y;
      } else if (now[y * 100 + x] != old[y * 100 + x]) {
        ++changedInside;
      }
    }
  }
  // Every one of the 400 pixels must differ, which works only while the two control types have
  // different background colours.
  EXPECT_EQ(changedInside, 20 * 20);
  // Row 20, column 45 in a bitmap 100 pixels wide, a point inside b.
  EXPECT_EQ(now[20 * 100 + 45], YFlatTestStyle::BackgroundOf(kControlSwitcher));
}

TEST(ControlPaint, AMarkedParentRepaintsTheChildrenItCovers) {
  Tree t(100, 80);
  YControl* a = t.Add(t.window, "a", 0, 0, 30, 30);
  YControl* b = t.Add(t.window, "b", 50, 0, 30, 30);
  t.Show();
  t.window->flags.fullRepaint = 0;
  t.window->InvalidateRect({20, 0, 40, 10});
  t.native->Tick();
  // The window and a (which the area covers) repaint, b does not.
  EXPECT_EQ(t.style.painted, (std::vector<std::string>{"Main", "a"}));
  // The area runs from 20 to 40, but a ends at column 29, so its clip is cut there. b starts at 50
  // and is not touched.
  EXPECT_EQ(a->paintClip, (YRect{20, 0, 29, 10}));
  EXPECT_EQ(b->paintFlag, 0);
}

TEST(ControlPaint, CollapsedControlsShowOnlyTheirBackgroundAndEmptyOnesNothing) {
  Tree t(100, 80);
  auto* folded = new PaintingControl(t.window, "folded", &t.log);
  folded->size = {30, 30};
  folded->collapsedSize = {30, 8};
  auto* open = new PaintingControl(t.window, "open", &t.log);
  open->position = {40, 0};
  open->size = {30, 30};
  // An empty control draws neither background nor content, yet its children are still painted.
  open->controlType = kControlEmpty;
  auto* inside = new PaintingControl(open, "inside", &t.log);
  inside->size = {10, 10};
  folded->SetCollapsed(YCollapseRequest::Value(true));
  t.Show();
  t.window->Invalidate();
  t.native->Tick();
  EXPECT_EQ(t.style.painted, (std::vector<std::string>{"Main", "folded", "inside"}));
  EXPECT_EQ(folded->paints, 0);
  EXPECT_EQ(open->paints, 0);
  // The count runs from Show on, so it holds the paint there as well as the one from Tick.
  EXPECT_EQ(inside->paints, 2);
}

TEST(ControlPaint, TheVisualStateReadsTheControlsOwnFlags) {
  Tree t;
  YControl* c = t.Add(t.window, "c", 0, 0, 10, 10);
  t.Show();
  uint8_t state = 0;
  c->GetVisualState(state);
  EXPECT_EQ(state, 1);
  c->flags.hovered = 1;
  c->flags.leftPressed = 1;
  c->GetVisualState(state);
  EXPECT_EQ(state, 1 | 8);  // hot needs hotTracking
  c->flags.hotTracking = 1;
  c->SetFocus();
  c->flags.enabled = 0;
  c->GetVisualState(state);
  // state still holds 9 from the call before, so the missing 1 shows that the bit of an enabled
  // control is taken away and not just left unset.
  EXPECT_EQ(state, 2 | 4 | 8);
}

}  // namespace
