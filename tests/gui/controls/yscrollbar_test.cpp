/*
 * Drives a scroll bar through its public methods and through mouse, key and wheel events sent to a
 * test window, then checks position, page, thumb and number of change notifications. Most tests
 * build a fresh fixture whose pixel sizes are fixed, so the expected numbers can be worked out by
 * hand. One rule runs through them: the last position is maximum - page + 1, which is 90 for 0..99
 * with a page of 10. The closing tests cover loading, saved window state and creation through the
 * type registry.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "../controlbase/control_test_util.h"
#include "core/yglobals.h"
#include "gui/controls/yscrollbar.h"
#include "gui/layout/yguityperegistry.h"
#include "io/yxmlitem.h"
#include "text_util.h"

using testutil::T;
using controltest::Tree;

namespace {

using E = YControlEvent;

// Counts notifications and ignores their arguments, so a test can tell a silent change from an
// announced one.
class ChangeCounter : public YEventReceiver {
 public:
  void OnChange(YEventArgs*) { ++changes; }
  int32_t changes = 0;
};

// A vertical bar of 16 x 116 at (10, 0): arrows of 16 pixels, a track of 84.
struct BarFixture : Tree {
  // Orientation 1 makes a horizontal bar with the two sizes swapped. Geometry is set by hand
  // before Show, and contentRect is inclusive, hence the - 1.
  explicit BarFixture(int32_t orientation = 0, int32_t page = 10)
      : Tree(200, 200) {
    bar = new YScrollBar(window, T("bar"), orientation, 0, 99, 0, page);
    bar->position = {10, 0};
    bar->size = orientation == 1 ? YExtent{116, 16} : YExtent{16, 116};
    bar->contentRect = {0, 0, bar->size.x - 1, bar->size.y - 1};
    // Attached after construction, so the count starts at 0 with the range and position already in
    // place.
    bar->changeEvent.AddHandler(&counter, &ChangeCounter::OnChange);
    Show();
    // The bar is no tab stop of its own; here it takes the keys directly.
    bar->flags.tabStop = 1;
    bar->SetFocus();
  }
  // A point along the bar's axis, in window coordinates.
  YPoint At(int32_t along) const {
    // The 10 is the bar's x in the window. Across the bar the point lies 8 pixels in, the middle
    // of its 16, so 18 is 10 + 8 on a vertical bar.
    return bar->IsHorizontal() ? YPoint{10 + along, 8} : YPoint{18, along};
  }
  // These three send window coordinates through the native window, so hit testing and capture take
  // part. Press and Drag report the left button as held, Release does not.
  void Press(int32_t along) { native->Press(E::kLeftDown, At(along).x, At(along).y, E::kLeftButton); }
  void Release(int32_t along) { native->Press(E::kLeftUp, At(along).x, At(along).y); }
  void Drag(int32_t along) { native->MouseMove(At(along).x, At(along).y, E::kLeftButton); }
  ChangeCounter counter;
  YScrollBar* bar;
};

// The page is limited first, because the last position depends on it: 95 with a page of 10 falls
// back to 99 - 10 + 1 = 90. A bar whose page covers the whole range, such as 0..9 with 10, has
// nowhere to go and is disabled.
TEST(ScrollBar, SetRangeLimitsPageAndPositionAndEnablesOnlyWhatScrolls) {
  struct Case {
    int32_t minimum, maximum, position, page;
    int32_t wantPage, wantPosition;
    bool enabled;
  };
  const Case cases[] = {
      {0, 99, 95, 10, 10, 90, true},
      {0, 9, 0, 10, 10, 0, false},
      {0, 99, 5, 0, 1, 5, true},
      // An inverted range keeps page 1 at the minimum and disables the bar.
      {10, 5, 7, 4, 1, 10, false},
      // The widest range does not overflow.
      {INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX, 1, true},
  };
  for (const Case& c : cases) {
    BarFixture f;
    f.bar->SetRange(c.minimum, c.maximum, c.position, c.page, true);
    EXPECT_EQ(f.bar->page, c.wantPage) << c.minimum << ".." << c.maximum;
    EXPECT_EQ(f.bar->scrollPos, c.wantPosition) << c.minimum << ".." << c.maximum;
    EXPECT_EQ(f.bar->flags.enabled != 0, c.enabled) << c.minimum << ".." << c.maximum;
    // Notification fires whether or not anything changed.
    EXPECT_EQ(f.counter.changes, 1);
  }
}

// The constructor leaves page 40 alone although 0..9 holds only ten positions. The upper limit
// then wins over the minimum: 9 - 40 + 1 = -30. SetRange would have cut the page instead.
TEST(ScrollBar, ConstructionStoresTheRangeAsGivenAndClampsOnlyThePosition) {
  Tree t;
  YScrollBar h(t.window, T("h"), 1, 0, 9, 50, 40);
  EXPECT_EQ(h.controlType, kControlHScrollBar);
  EXPECT_EQ(h.layoutRatio, (YExtent{100, 0}));
  EXPECT_EQ(h.page, 40);
  EXPECT_EQ(h.scrollPos, -30);
  EXPECT_FALSE(h.flags.tabStop);
  EXPECT_TRUE(h.flags.useParentHelp);
  EXPECT_TRUE(h.flags.enabled);
  YScrollBar v(t.window, T("v"), 2, 0, 99, -5, 10);
  EXPECT_EQ(v.controlType, kControlVScrollBar);
  EXPECT_EQ(v.layoutRatio, (YExtent{0, 100}));
  EXPECT_EQ(v.scrollPos, 0);
}

// The end is exclusive. With page 10 at position 0, showing 20..25 needs 25 - 10 = 15. The span
// 20..40 is longer than a page, so its start wins and the position is 20. 3..8 is already in view,
// so nothing moves and nothing is announced.
TEST(ScrollBar, ScrollIntoViewMovesTheLeast) {
  struct Case {
    int32_t first, end, want;
  };
  for (const Case& c : {Case{20, 25, 15}, Case{20, 40, 20}, Case{3, 8, 0}}) {
    BarFixture f;
    f.bar->ScrollIntoView(c.first, c.end, true);
    EXPECT_EQ(f.bar->scrollPos, c.want) << c.first << ".." << c.end;
    EXPECT_EQ(f.counter.changes, c.want != 0 ? 1 : 0);
  }
}

TEST(ScrollBar, PagesHomeEndAndResetFollowTheClampRule) {
  BarFixture f;
  f.bar->PageDown(true);
  EXPECT_EQ(f.bar->scrollPos, 10);
  f.bar->End(true);
  EXPECT_EQ(f.bar->scrollPos, 90);
  f.bar->PageDown(true);
  EXPECT_EQ(f.bar->scrollPos, 90);
  // The second PageDown was already at the last position, so it raised no notification. The PageUp
  // below moves silently because it passes false.
  EXPECT_EQ(f.counter.changes, 2);
  f.bar->PageUp(false);
  EXPECT_EQ(f.bar->scrollPos, 80);
  f.bar->Home(true);
  EXPECT_EQ(f.bar->scrollPos, 0);
  EXPECT_EQ(f.counter.changes, 3);
  f.bar->Reset(true);
  EXPECT_EQ(f.counter.changes, 4);
  EXPECT_EQ(f.bar->page, 100);
  EXPECT_EQ(f.bar->maximum, 100);
  EXPECT_FALSE(f.bar->flags.enabled);
}

// The division truncates, so page 31 still steps by 1 and page 32 by 2. Pixel 115 lies in the
// arrow at the far end and pixel 2 in the one at the near end. Two presses and one key make three
// changes.
TEST(ScrollBar, ArrowsAndArrowKeysStepBySixteenthOfThePage) {
  struct Case {
    int32_t page, step;
  };
  for (const Case& c : {Case{40, 2}, Case{20, 1}, Case{31, 1}, Case{32, 2}}) {
    BarFixture f(0, c.page);
    f.Press(115);
    f.Release(115);
    EXPECT_EQ(f.bar->scrollPos, c.step) << c.page;
    f.native->Key(E::kKeyDown, E::kVkDown);
    EXPECT_EQ(f.bar->scrollPos, 2 * c.step) << c.page;
    f.Press(2);
    EXPECT_EQ(f.bar->scrollPos, c.step) << c.page;
    EXPECT_EQ(f.counter.changes, 3);
  }
}

// Left raises the position as Down does, and Right lowers it as Up does, whichever way the bar
// lies. With page 40 a step is 2 and the last position is 99 - 40 + 1 = 60.
TEST(ScrollBar, ArrowKeysMoveTheSameWayOnBothOrientations) {
  for (int32_t orientation : {0, 1}) {
    BarFixture f(orientation, 40);
    f.native->Key(E::kKeyDown, E::kVkLeft);
    EXPECT_EQ(f.bar->scrollPos, 2);
    f.native->Key(E::kKeyDown, E::kVkDown);
    EXPECT_EQ(f.bar->scrollPos, 4);
    f.native->Key(E::kKeyDown, E::kVkRight);
    f.native->Key(E::kKeyDown, E::kVkUp);
    EXPECT_EQ(f.bar->scrollPos, 0);
    f.native->Key(E::kKeyDown, YScrollBar::kVkEnd);
    EXPECT_EQ(f.bar->scrollPos, 60);
    f.native->Key(E::kKeyDown, YScrollBar::kVkPageUp);
    EXPECT_EQ(f.bar->scrollPos, 20);
    f.native->Key(E::kKeyDown, YScrollBar::kVkHome);
    EXPECT_EQ(f.bar->scrollPos, 0);
    f.native->Key(E::kKeyDown, YScrollBar::kVkPageDown);
    EXPECT_EQ(f.bar->scrollPos, 40);
  }
}

// A notch is 120, so -240 is two notches of step 2 and moves by 4. A horizontal bar goes the
// opposite way, from 10 to 6.
TEST(ScrollBar, WheelNotchesScaleTheStepAndRoundToEven) {
  struct Case {
    int32_t orientation, page, start, delta, want;
  };
  const Case cases[] = {
      {0, 40, 10, 60, 8},     // under a notch still moves one step
      {0, 40, 10, -240, 14},  // down the wheel goes toward the maximum on a vertical bar
      {1, 40, 10, -240, 6},
      {0, 48, 10, 180, 6},    // 1.5 x 3 = 4.5 rounds to 4
      {0, 40, 10, 0, 10},
  };
  for (const Case& c : cases) {
    BarFixture f(c.orientation, c.page);
    f.bar->SetPosition(c.start, false);
    const YPoint p = f.At(50);
    // The wheel counts as handled even for a delta of 0, which moves nothing.
    EXPECT_NE(f.native->Wheel(p.x, p.y, c.delta), 0);
    EXPECT_EQ(f.bar->scrollPos, c.want) << c.delta;
  }
}

TEST(ScrollBar, ThumbFollowsThePageAndKeepsItsMinimalLengthInsideTheTrack) {
  BarFixture f(0, 10);
  // Track t = 116 - 32 - 1 = 83; the page covers a tenth of it.
  f.bar->ComputeThumb(16, 0);
  EXPECT_EQ(f.bar->thumbStart, 16);
  EXPECT_EQ(f.bar->thumbEnd, 24);  // 16 + 8.3
  // At the last position the thumb is pinned to the end of the track and a minimal length grows it
  // backwards. Both ends are inclusive, so 30 pixels reach back only 29.
  f.bar->SetPosition(90, false);
  f.bar->ComputeThumb(16, 30);
  EXPECT_EQ(f.bar->thumbEnd, 16 + 83);
  EXPECT_EQ(f.bar->thumbStart, 16 + 83 - 29);
  // A minimal length beyond the track fills the track and no more.
  f.bar->ComputeThumb(16, 500);
  EXPECT_EQ(f.bar->thumbStart, 16);
  EXPECT_EQ(f.bar->thumbEnd, 16 + 83);
}

// The press remembers where in the thumb it landed, 20 - 16 = 4, and each move subtracts that, so
// the thumb does not jump under the pointer.
TEST(ScrollBar, DraggingTheThumbMapsThePointerToThePosition) {
  BarFixture f(0, 10);
  f.Press(20);  // thumb 16 .. 24
  EXPECT_EQ(f.bar->dragging, 1);
  EXPECT_EQ(f.bar->dragOffset, 4);
  // (62 - 16 - 4) x 100 / 84 = 50.
  f.Drag(62);
  EXPECT_EQ(f.bar->scrollPos, 50);
  // Far past the end the position stops at the last page.
  f.Drag(500);
  EXPECT_EQ(f.bar->scrollPos, 90);
  f.Release(500);
  EXPECT_EQ(f.bar->dragging, 0);
  EXPECT_EQ(f.bar->dragOffset, -1);
  // With the drag over, a move no longer changes the position, so the count stays at the two
  // changes made while dragging.
  f.native->MouseMove(f.At(30).x, f.At(30).y);
  EXPECT_EQ(f.bar->scrollPos, 90);
  EXPECT_EQ(f.counter.changes, 2);
}

// A press beyond the thumb pages down and one before it pages up, and neither starts a drag.
TEST(ScrollBar, TrackPressesPageTowardThePointer) {
  BarFixture f(0, 10);
  f.Press(80);
  f.Release(80);
  EXPECT_EQ(f.bar->scrollPos, 10);
  EXPECT_EQ(f.bar->dragging, 0);
  f.bar->SetPosition(50, false);
  // Brings thumbStart up to date for position 50, since the next press is aimed relative to it.
  f.bar->ComputeThumb(16, YScrollBar::kDefaultMinimalThumb);
  f.Press(f.bar->thumbStart - 2);
  EXPECT_EQ(f.bar->scrollPos, 40);
}

// Two arrows of 16 use up all 32 pixels, so the longest case has a track of 0, the length a drag
// would divide by. Events go straight to HandleMouse with the arrow length.
TEST(ScrollBar, ABarShorterThanItsArrowsHasNoThumbAndNoDrag) {
  for (int32_t length : {0, 1, 20, 32}) {
    BarFixture f(0, 10);
    f.bar->size = {16, length};
    f.bar->ComputeThumb(16, YScrollBar::kDefaultMinimalThumb);
    EXPECT_FALSE(f.bar->HasThumb()) << length;
    YControlEvent press;
    press.type = E::kLeftDown;
    press.position = f.At(length / 2 + 1);
    f.bar->HandleMouse(16, press);
    EXPECT_EQ(f.bar->dragging, 0) << length;
    press.type = E::kMouseMove;
    f.bar->HandleMouse(16, press);
    EXPECT_GE(f.bar->scrollPos, 0);
  }
}

// Loading keeps position 70 although the last one would be 50 - 8 + 1 = 43. The SetRange call then
// gives the bar a valid position before its state is saved.
TEST(ScrollBar, DescriptionIsStoredUnclampedAndWindowStateRestoresThroughSetRange) {
  auto description = std::make_unique<YXmlItem>();
  YVariant v;
  v.SetInt32(0);
  description->SetAttribute("vertical", v);
  v.SetInt32(5);
  description->SetAttribute("mmin", v);
  v.SetInt32(50);
  description->SetAttribute("mmax", v);
  v.SetInt32(8);
  description->SetAttribute("pagesize", v);
  v.SetInt32(70);
  description->SetAttribute("position", v);
  Tree t;
  YScrollBar bar(t.window, T("bar"), 0, 0, 100, 0, 10);
  bar.LoadDescription(*description);
  EXPECT_TRUE(bar.IsHorizontal());
  EXPECT_EQ(bar.minimum, 5);
  EXPECT_EQ(bar.maximum, 50);
  EXPECT_EQ(bar.page, 8);
  EXPECT_EQ(bar.scrollPos, 70);

  auto state = std::make_unique<YXmlItem>();
  bar.SetRange(5, 50, 20, 8, false);
  bar.SaveWindowState(*state);
  EXPECT_EQ(state->GetAttributeText("pos", YString()), T("20"));
  YScrollBar other(t.window, T("other"), 0, 0, 100, 0, 10);
  ChangeCounter counter;
  other.changeEvent.AddHandler(&counter, &ChangeCounter::OnChange);
  other.LoadWindowState(*state);
  EXPECT_EQ(other.minimum, 5);
  EXPECT_EQ(other.maximum, 50);
  EXPECT_EQ(other.page, 8);
  EXPECT_EQ(other.scrollPos, 20);
  // Restoring the state must not look like a user's scroll, so the handler stays silent.
  EXPECT_EQ(counter.changes, 0);
}

// The element is empty, so the checks show the creator's defaults. EnsureGuiTypes has to run
// before the registry is looked up.
TEST(ScrollBar, TheRegistryBuildsAVerticalBarFromADescription) {
  GetGlobals().EnsureGuiTypes();
  auto* types = static_cast<YGuiTypeRegistry*>(GetGlobals().GetGuiTypes());
  YGuiTypeCreator* creator = types->FindControlCreator(T("ScrollBar"));
  ASSERT_NE(creator, nullptr);
  Tree t;
  auto element = std::make_unique<YXmlItem>();
  creator->Create(t.window, *element, true);
  ASSERT_EQ(t.window->GetChildCount(), 1);
  auto* bar = dynamic_cast<YScrollBar*>(t.window->GetChild(0));
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->IsHorizontal());
  EXPECT_EQ(bar->maximum, 100);
  EXPECT_EQ(bar->page, 10);
}

}  // namespace
