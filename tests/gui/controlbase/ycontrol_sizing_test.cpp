/*
 * Runs the sizing pass on small windows and checks the figures it leaves in sizes, positions and
 * client rectangles. Minimal sizes are gathered from the members and the frame first, then the
 * layouts hand out the space, and free children are placed and cut at their parent. Flags, ratios
 * and styles have to be set before Show, which starts the pass. Frames take 2 pixels a side, so a
 * framed window needs 4 more than its content in each direction. The last tests call the adapting
 * size and the immediate redraw directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "gui/controlbase/control_test_util.h"
#include "gui/layout/ylayout.h"
#include "gui/layout/yoverlaylayout.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace {

using testutil::T;
using controltest::Tree;

// A control whose minimal size and plasticity the test chooses, and that can act while the
// pass measures it.
class Sized : public YControl {
 public:
  Sized(YControl* parentControl, YExtent own) : YControl(parentControl, T("sized")), ownMinimal(own) {}
  // Counts the calls and runs the hook in the middle of the pass, which lets a test change the
  // window or start another pass while this one is under way.
  YExtent GetMinimalSize() override {
    ++measured;
    if (onMeasure) onMeasure();
    return ownMinimal;
  }
  // The chosen bits are added to those of the base class, so plasticity can switch bits on but not
  // off.
  uint8_t GetPlasticFlags() override { return plasticity | YControl::GetPlasticFlags(); }
  // Twice as wide as high.
  YExtent ComputePlasticSize(YExtent known) override {
    // A width that is given wins over a height: 100 wide gives 50 high. With a width of 0 the
    // height decides, so 20 high gives 40 wide.
    return known.x != 0 ? YExtent{known.x, known.x / 2} : YExtent{known.y * 2, known.y};
  }

  YExtent ownMinimal;
  uint8_t plasticity = 0;
  int32_t measured = 0;
  std::function<void()> onMeasure;
};

// A window sized from its contents, framed by the test style (2 pixels a side).
struct SizedWindow {
  Tree t;
  SizedWindow() {
    t.style.framed = true;
    // Both axes must be automatic, or the window would not take its minimal size from the
    // contents.
    t.window->flags.autoMinimalWidth = 1;
    t.window->flags.autoMinimalHeight = 1;
  }
  // A member that measures itself, as controls built from descriptions do.
  YControl* Member(YLayout& layout, YExtent size) {
    auto* m = new Sized(t.window, size);
    m->flags.autoMinimalWidth = 1;
    m->flags.autoMinimalHeight = 1;
    // A ratio of 0 gives the member no share of spare space, so it stays at its own size.
    m->layoutRatio = {0, 0};
    layout.AddControl(m);
    return m;
  }
};

}  // namespace

TEST(SizingPass, ARelayoutPlacesTheMembersOfTheWindowsLayouts) {
  Tree t(100, 50);
  auto* row = new YLinearLayout(t.window, YLinearLayout::kRow);
  YControl* m[3];
  for (YControl*& c : m) {
    c = t.Add(t.window, "m", 0, 0, 5, 5);
    // The ratios are set by hand below; with these flags off they are not derived from the
    // members' present sizes.
    c->flags.layoutSaveRatioX = 0;
    c->flags.layoutSaveRatioY = 0;
    c->layoutRatio = {1, 0};
    row->AddControl(c);
  }
  t.Show();
  // Three equal shares of 100 cannot be whole numbers: two members get 33 and the last takes the
  // remaining 34, so the row ends exactly at the window's edge.
  EXPECT_EQ(m[0]->size.x, 33);
  EXPECT_EQ(m[1]->size.x, 33);
  EXPECT_EQ(m[2]->size.x, 34);
  EXPECT_EQ(m[2]->windowPosition.x, 66);
  EXPECT_TRUE(m[2]->flags.geometryValid);
  EXPECT_TRUE(t.window->flags.geometryMarked);
}

TEST(SizingPass, AClientControlKeepingItsAspectFillsTheWidthAndIsCentredInHeight) {
  Tree t(100, 100);
  auto* k = new Sized(t.window, {});
  // 40 by 20 has the same proportion of 2 to 1 that ComputePlasticSize keeps.
  k->minimalSize = {40, 20};
  t.window->SetClientControl(k);
  t.Show();
  EXPECT_EQ(k->size, (YExtent{100, 50}));
  // Of the 50 free rows 24 are above and 26 below, so the centring is not exactly even.
  EXPECT_EQ(k->position, (YPoint{0, 24}));
  EXPECT_EQ(k->windowPosition, (YPoint{0, 24}));
}

TEST(SizingPass, TheMinimalSizeIsWhatTheLayoutsNeedInsideTheFrame) {
  SizedWindow w;
  auto* row = new YLinearLayout(w.t.window, YLinearLayout::kRow);
  w.Member(*row, {30, 10});
  w.Member(*row, {30, 10});
  w.t.Show();
  // Width is 30 + 30 + 4 for the frame; height is the tallest member's 10 + 4.
  EXPECT_EQ(w.t.window->minimalSize, (YExtent{64, 14}));
  // Nothing in it stretches, so the window takes its minimal size and cannot be resized.
  EXPECT_EQ(w.t.window->size, (YExtent{64, 14}));
  EXPECT_FALSE(w.t.window->flags.resizableX);
  EXPECT_FALSE(w.t.window->flags.resizableY);
  EXPECT_TRUE(w.t.window->flags.minimalSizeValid);
}

TEST(SizingPass, LimitsAndFreeChildrenShapeTheMinimalSize) {
  struct Case {
    const char* what;
    // maximal limits the whole window, frame included, so 50 stays 50. minimalClient counts
    // without the frame, so 80 becomes 84 and 30 becomes 34. A freeChildAt with a negative x means
    // that the case has no free child, whose expected sizes are otherwise 70 + 20 + 4 = 94 wide
    // and 10 + 5 + 10 + 4 = 29 high.
    YExtent maximal, minimalClient, freeChildAt;
    YExtent expected;
  } cases[] = {
      {"unbounded maximum", {2147483647, 2147483647}, {}, {-1, -1}, {64, 14}},
      {"maximal width", {50, 2147483647}, {}, {-1, -1}, {50, 14}},
      {"minimal client width", {2147483647, 2147483647}, {80, 0}, {-1, -1}, {84, 14}},
      {"minimal client height", {2147483647, 2147483647}, {0, 30}, {-1, -1}, {64, 34}},
      // A free child counts with its place, 70 + 20 wide and 5 + 10 high, inside what the
      // row leaves: the row's height is taken from the rectangle before it.
      {"free child", {2147483647, 2147483647}, {}, {70, 5}, {94, 29}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SizedWindow w;
    auto* row = new YLinearLayout(w.t.window, YLinearLayout::kRow);
    w.Member(*row, {30, 10});
    w.Member(*row, {30, 10});
    // The limits are in place before Show, because the first pass already works with them.
    w.t.window->maximalSize = c.maximal;
    w.t.window->minimalClientSize = c.minimalClient;
    if (c.freeChildAt.x >= 0) w.t.Add(w.t.window, "free", c.freeChildAt.x, c.freeChildAt.y, 20, 10);
    w.t.Show();
    EXPECT_EQ(w.t.window->minimalSize, c.expected);
  }
}

TEST(SizingPass, AStretchingClientControlLeavesTheWindowResizable) {
  SizedWindow w;
  auto* k = new Sized(w.t.window, {30, 20});
  // Bit 1 stands for stretching in width, and 3 for both axes.
  k->plasticity = 3;
  k->flags.autoMinimalWidth = 1;
  k->flags.autoMinimalHeight = 1;
  w.t.window->SetClientControl(k);
  w.t.Show();
  EXPECT_EQ(w.t.window->GetPlasticFlags(), 3);
  EXPECT_TRUE(w.t.window->flags.resizableX);
  EXPECT_TRUE(w.t.window->flags.resizableY);
  // The window keeps its larger size; the client control fills its client rectangle.
  EXPECT_EQ(w.t.window->size, (YExtent{100, 80}));
  // The minimal size is still worked out, 30 + 4 by 20 + 4, but here it is only a lower limit.
  EXPECT_EQ(w.t.window->minimalSize, (YExtent{34, 24}));
  EXPECT_EQ(w.t.window->clientRect, (YRect{2, 2, 97, 77}));
}

TEST(SizingPass, MembersLendTheirPlasticityOnlyAlongTheAxesTheyShare) {
  Tree t;
  auto* row = new YLinearLayout(t.window, YLinearLayout::kRow);
  auto* m = new Sized(t.window, {});
  m->plasticity = 3;
  // Only the horizontal ratio is set, so of the member's two bits only the one for width reaches
  // the window.
  m->layoutRatio = {100, 0};
  row->AddControl(m);
  EXPECT_EQ(t.window->GetPlasticFlags(), 1);
  m->layoutRatio = {100, 100};
  EXPECT_EQ(t.window->GetPlasticFlags(), 3);
  // A hidden member of a row takes no space and therefore lends nothing.
  m->SetVisible(false);
  EXPECT_EQ(t.window->GetPlasticFlags(), 0);
  // An overlay counts its hidden pages too, whatever their ratios.
  m->layoutRatio = {0, 0};
  // The member leaves the row first, so that the overlay alone decides the result below.
  row->RemoveControl(m);
  auto* pages = new YOverlayLayout(t.window);
  pages->AddControl(m);
  EXPECT_EQ(t.window->GetPlasticFlags(), 3);
}

TEST(SizingPass, ARelayoutFromInsideARelayoutDoesNothing) {
  SizedWindow w;
  auto* c = new Sized(w.t.window, {10, 10});
  // The inner call finds relayoutRunning set and returns. Without that guard it would measure this
  // control again, which would call the hook again without end.
  c->onMeasure = [&] { w.t.window->RelayoutWindow(); };
  w.t.Show();
  EXPECT_EQ(c->measured, 1);
  EXPECT_FALSE(w.t.window->flags.relayoutRunning);
}

TEST(SizingPass, AStyleChangedDuringThePassLaysOutWithTheNewStyle) {
  SizedWindow w;
  YFlatTestStyle other;
  other.framed = false;
  auto* c = new Sized(w.t.window, {10, 10});
  c->onMeasure = [&] { w.t.window->style = &other; };
  w.t.Show();
  // The change of style does not start the measuring over.
  EXPECT_EQ(c->measured, 1);
  EXPECT_TRUE(w.t.window->flags.windowLaidOut);
  EXPECT_FALSE(w.t.window->flags.relayoutRunning);
  // The new style has no frame, so the client area begins at 0 and not at 2.
  EXPECT_EQ(w.t.window->clientRect.left, 0);
  // other is declared after w and is destroyed before it, so the window must be given back a style
  // that lives as long as it does.
  w.t.window->style = &w.t.style;
}

TEST(SizingPass, TheWindowsControlTypeIsAWindowsOne) {
  struct Case {
    int32_t given, kept;
  } cases[] = {{kControlNoBackground, kControlNoBackground},
               {kControlWindow, kControlWindow},
               {kControlMenu, kControlMenu},
               {kControlEmpty, kControlWindow},
               {kControlPanel, kControlWindow}};
  for (const Case& c : cases) {
    Tree t;
    t.window->controlType = c.given;
    t.Show();
    // A type that does not belong to a window is replaced by kControlWindow during the pass; the
    // three window types stay as they were given.
    EXPECT_EQ(t.window->controlType, c.kept) << c.given;
  }
}

TEST(SizingPass, FreeChildrenAreCutAtTheirParentsClientRectangle) {
  Tree t(100, 80);
  t.style.framed = true;
  YControl* panel = t.Add(t.window, "panel", 0, 0, 40, 40);
  panel->controlType = kControlPanel;
  YControl* child = t.Add(panel, "child", 30, 0, 20, 10);
  t.Show();
  EXPECT_EQ(t.window->clientRect, (YRect{2, 2, 97, 77}));
  EXPECT_EQ(panel->windowPosition, (YPoint{2, 2}));
  // A client rectangle is in the control's own coordinates: 40 pixels wide less 2 a side gives 2
  // to 37.
  EXPECT_EQ(panel->clientRect, (YRect{2, 2, 37, 37}));
  // Two frames add up on the way down: 2 for the window, 2 for the panel, then the child's own
  // place 30,0.
  EXPECT_EQ(child->windowPosition, (YPoint{34, 4}));
  // The panel's client area ends at window column 2 + 37 = 39 and the child starts at 34, so 6 of
  // its 20 columns can be seen.
  EXPECT_EQ(child->visibleRect, (YRect{0, 0, 5, 9}));
}

TEST(SizingPass, AutoSizedMembersStartAgainFromTheirMinimalSize) {
  Tree t;
  YControl* placed = t.Add(t.window, "placed", 0, 0, 30, 20);
  YControl* free = t.Add(t.window, "free", 0, 0, 30, 20);
  // The two controls differ in this flag only, so it decides which size is reset. The test gives
  // no minimal size, hence 0 by 0.
  placed->flags.layoutPlaced = 1;
  t.window->ResetAutoSizes();
  EXPECT_EQ(placed->size, (YExtent{0, 0}));
  EXPECT_EQ(free->size, (YExtent{30, 20}));
}

TEST(SizingPass, RestylingWithGrowNeverShrinks) {
  SizedWindow w;
  w.t.Add(w.t.window, "free", 0, 0, 20, 10);
  // With true, the new minimum of 20 + 4 by 10 + 4 is below the present size and the window stays
  // as large as it is; with false, it shrinks to that minimum.
  w.t.window->RestyleAndGrow(true);
  EXPECT_EQ(w.t.window->minimalSize, (YExtent{24, 14}));
  EXPECT_EQ(w.t.window->size, (YExtent{100, 80}));
  w.t.window->RestyleAndGrow(false);
  EXPECT_EQ(w.t.window->size, (YExtent{24, 14}));
}

TEST(SizingPass, AWindowWithMarginsIsJustLargeEnoughForItsContent) {
  SizedWindow w;
  new YOccupyBorderLayout(w.t.window, 10, 10, 10, 10);
  auto* row = new YLinearLayout(w.t.window, YLinearLayout::kRow);
  YControl* m = w.Member(*row, {30, 10});
  w.t.Show();
  // 30 + two margins of 10 + 4 for the frame gives 54, and 10 + 20 + 4 gives 34. The member starts
  // after one frame side and one margin, at 12.
  EXPECT_EQ(w.t.window->size, (YExtent{54, 34}));
  EXPECT_EQ(m->windowPosition, (YPoint{12, 12}));
  EXPECT_EQ(m->size, (YExtent{30, 10}));
}

TEST(SizingPass, HostileDescriptionsAreHeldWithoutOverflow) {
  const char* const hostile[][2] = {
      {"layoutborderx", "2147483647"}, {"layoutbordery", "-2147483648"},
      {"minclientsizex", "2147483647"}, {"minclientsizey", "-7"},
      {"layoutratiox", "-100"},         {"layoutratioy", "2147483647"},
      {"posx", "2147483647"},           {"sizey", "-2147483648"},
  };
  for (const auto& attribute : hostile) {
    SCOPED_TRACE(attribute[0]);
    // Every attribute gets a fresh window, so one extreme value cannot hide the effect of another.
    SizedWindow w;
    w.t.window->flags.ignorePlasticFlags = 1;
    auto* row = new YLinearLayout(w.t.window, YLinearLayout::kRow);
    YControl* a = w.Member(*row, {30, 10});
    YControl* b = w.Member(*row, {30, 10});
    // b takes part in the sharing with an ordinary ratio, so an extreme ratio of a has to be added
    // to another one.
    b->layoutRatio = {1, 1};
    YXmlItem element;
    YVariant text;
    text.SetText(T(attribute[1]));
    element.SetAttribute(YHashedName(T(attribute[0])), text);
    // Loaded before Show, the value goes through the whole first pass: measuring, sharing and
    // placing.
    a->LoadDescription(element);
    w.t.Show();
    EXPECT_TRUE(w.t.window->flags.windowLaidOut);
    EXPECT_GE(w.t.window->minimalSize.x, 0);
  }
}

TEST(SizingPass, APlasticControlThatCannotFollowALengthNeedsItsMinimalSize) {
  SizedWindow w;
  w.t.window->flags.ignorePlasticFlags = 1;
  // A plain YControl does not override ComputePlasticSize, so a length of one axis gives it
  // nothing to work with for the other. The pass has to fall back on 12 by 8, plus 4 for the
  // frame.
  YControl* plain = w.t.Add(w.t.window, "plain", 0, 0, 10, 10);
  plain->minimalSize = {12, 8};
  YXmlItem element;
  YVariant on;
  on.SetText(T("1"));
  element.SetAttribute("plastic", on);
  plain->LoadDescription(element);
  w.t.window->SetClientControl(plain);
  w.t.Show();
  EXPECT_TRUE(w.t.window->flags.windowLaidOut);
  EXPECT_EQ(w.t.window->minimalSize, (YExtent{16, 12}));
}

namespace {

// Text of a fixed area that wraps to any width: the height it needs for a width, and back.
class AreaText : public YControl {
 public:
  AreaText(YControl* parentControl, int64_t textArea)
      : YControl(parentControl, T("text")), area(textArea) {}
  YExtent ComputePlasticSize(YExtent available) override {
    // The division rounds up, so a partly filled row counts as a whole one: an area of 20000 at
    // 150 wide needs 134 rows. The sum is made in 64 bits before it is narrowed.
    if (available.x > 0) return {available.x, static_cast<int32_t>((area + available.x - 1) / available.x)};
    // Reached when no width is given; the divisor is at least 1, so a height of 0 does not divide
    // by zero.
    return {static_cast<int32_t>((area + available.y - 1) / std::max(available.y, 1)), available.y};
  }
  int64_t area;
};

}  // namespace

// A plastic control that adapts its size looks for the screen's aspect (the work area's
// smaller side over its height, times the aspect factor) in four steps from its minimal
// width and from a width that fills the screen; the figures follow those steps by hand.
TEST(ControlSizing, AnAdaptingControlTakesTheScreensAspect) {
  YHeadlessWindowSystem system;
  std::unique_ptr<YControl> root{YControl::MakeGuiRoot()};
  struct Case {
    YRect work;
    float factor;
    int64_t area;
    int32_t width;
    YExtent adapted;
  };
  const Case cases[] = {{{0, 0, 1279, 719}, 1.0f, 20000, 150, {150, 149}},
                        {{0, 0, 1279, 719}, 0.5f, 20000, 150, {150, 182}},
                        {{0, 0, 639, 359}, 1.0f, 20000, 150, {150, 137}},
                        {{0, 0, 719, 1279}, 1.0f, 20000, 150, {150, 173}},
                        {{0, 0, 1279, 719}, 1.0f, 60000, 100, {341, 176}}};
  for (const Case& c : cases) {
    system.workArea = c.work;
    // Declared inside the loop, the control is gone before root, its parent.
    AreaText text(root.get(), c.area);
    text.aspectFactor = c.factor;
    int32_t w = c.width, h = 0;
    text.ComputeAdaptedSize(w, h);
    EXPECT_EQ((YExtent{w, h}), c.adapted) << c.area << " " << c.factor << " " << c.work.right;
    EXPECT_EQ(text.flags.plastic, 0);
  }
  // The sizing pass raises the minimal size by it.
  system.workArea = {0, 0, 1279, 719};
  AreaText text(root.get(), 20000);
  text.flags.plasticAdaptSize = 1;
  // The 150 here plays the part of the starting width, so the result has to match the first case
  // of the table.
  text.minimalClientSize = {150, 0};
  text.flags.autoMinimalWidth = 1;
  text.flags.autoMinimalHeight = 1;
  text.ApplyStyle();
  EXPECT_EQ(text.minimalSize, (YExtent{150, 149}));
  // An empty work area leaves the size alone.
  system.workArea = {0, 0, -1, -1};
  // With edges included, a right edge of -1 means a width of 0. There is no proportion to aim for,
  // and h keeps the 0 it came in with.
  int32_t w = 150, h = 0;
  text.ComputeAdaptedSize(w, h);
  EXPECT_EQ((YExtent{w, h}), (YExtent{150, 0}));
}

// Redrawing at once repaints a laid-out window through its native window, and nothing before.
TEST(ControlSizing, RedrawNowPaintsALaidOutWindowAtOnce) {
  Tree t;
  auto* child = t.Add(t.window, "child", 10, 10, 20, 20);
  // The flag is cleared by hand, so the first redraw meets a window without a layout and must not
  // draw.
  t.window->flags.windowLaidOut = 0;
  child->RedrawNow();
  EXPECT_EQ(t.native->recorder.GetLog().size(), 0u);
  t.Show();
  child->RedrawNow();
  EXPECT_GT(t.native->recorder.GetLog().size(), 0u);
}
