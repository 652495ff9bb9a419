/*
 * Builds small control trees and checks the state that changes as controls move, sort, collapse,
 * lose focus or are deleted. Each test makes its own Tree, adds controls under its window and then
 * reads fields and flags directly, so no state passes between tests. Much of what is checked sits
 * on the window: the focused control, the focus ring, the dirty mark and the size. Tests about
 * repainting, moving the focus or resizing the window call Show first; the others work on a tree
 * that was never shown.
 */
#include <gtest/gtest.h>

#include "control_test_util.h"
#include "core/yexception.h"
#include "gui/layout/ylayout.h"
#include "text_util.h"

using controltest::LoggingControl;
using testutil::T;
using controltest::Tree;

namespace {

TEST(ControlTree, NewControlsStartWithTheDocumentedFlagBytes) {
  Tree t;
  YControl* c = t.Add(t.window, "c", 0, 0, 1, 1);
  const uint8_t expected[12] = {0x0E, 0x12, 0x0C, 0xC0, 0x01, 0x23, 0x6A, 0x01, 0x03, 0xF8, 0x51, 0x0F};
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(c->flags.GetByte(i), expected[i]) << "byte " << i + 1;
  EXPECT_TRUE(c->name == T("c"));
  // Declared after the tree, so it is destroyed first, while its parent window still exists.
  YControl unnamed(t.window, YString());
  EXPECT_TRUE(unnamed.name == T("IDNotDefined"));
}

TEST(ControlTree, TheGuiRootMakesTopLevelWindowsAndANullParentIsRefused) {
  Tree t;
  EXPECT_TRUE(t.window->IsWindow());
  EXPECT_EQ(t.window->parent, nullptr);
  EXPECT_EQ(t.root->GetChildCount(), 0);
  YControl* a = t.Add(t.window, "a", 0, 0, 1, 1);
  YControl* b = t.Add(a, "b", 0, 0, 1, 1);
  EXPECT_EQ(b->window, t.window);
  EXPECT_EQ(a->GetChild(0), b);
  // Counts the whole subtree without the window itself: a, and b below it.
  EXPECT_EQ(t.window->CountDescendants(), 2);
  EXPECT_THROW(YControl(nullptr, T("x")), YException);
}

TEST(ControlTree, SetParentMovesTheSubtreeAndClearsTheWindowsPaths) {
  Tree t;
  YControl* a = t.Add(t.window, "a", 0, 0, 10, 10);
  YControl* b = t.Add(t.window, "b", 0, 0, 10, 10);
  YControl* inner = t.Add(a, "inner", 0, 0, 5, 5);
  t.window->focusedControl = inner;
  t.window->focusChild = a;
  t.window->hoverChild = a;
  // The window is the same before and after, yet its focus and hover pointers are cleared, because
  // they described a path through a's old place.
  a->SetParent(b);
  EXPECT_EQ(t.window->GetChildCount(), 1);
  EXPECT_EQ(b->GetChild(0), a);
  EXPECT_EQ(inner->window, t.window);
  EXPECT_EQ(t.window->focusedControl, nullptr);
  EXPECT_EQ(t.window->hoverChild, nullptr);
  // A control never moves under its own subtree: the tree would lose its root.
  EXPECT_THROW(b->SetParent(inner), YException);
  // Without a parent the control becomes its own window, and so does its subtree's.
  a->SetParent(nullptr);
  EXPECT_TRUE(a->IsWindow());
  EXPECT_EQ(inner->window, a);
  // a no longer hangs under the window, so the test has to delete it itself.
  delete a;
}

TEST(ControlTree, AControlMovedToAnotherParentLeavesItsOldLayout) {
  Tree t;
  YControl* left = t.Add(t.window, "left", 0, 0, 100, 100);
  YControl* right = t.Add(t.window, "right", 100, 0, 100, 100);
  YControl* moved = t.Add(left, "moved", 0, 0, 10, 10);
  YControl* stays = t.Add(left, "stays", 0, 0, 10, 10);
  auto* layout = new YLayout(left);
  layout->AddControl(moved);
  layout->AddControl(stays);
  // The move has to undo both directions of the link: the layout's member list shrinks from two to
  // one, and the control loses its back pointer and its placed mark.
  moved->SetParent(right);
  ASSERT_EQ(layout->members.GetCount(), 1);
  EXPECT_EQ(layout->members[0], stays);
  EXPECT_EQ(moved->ownerLayout.layout, nullptr);
  EXPECT_FALSE(moved->flags.layoutPlaced);
  // Deleting the old parent's layouts afterwards touches the moved control no more.
  left->layouts.Clear();
  // The layout is gone by now, so a back pointer left in the control would dangle during this
  // delete.
  delete moved;
}

TEST(ControlTree, SortChildrenIsStableAndDeleteChildrenKeepsWhatItIsAskedTo) {
  Tree t;
  const int8_t orders[] = {2, 1, 2, 1, 0};
  const char* names[] = {"a", "b", "c", "d", "e"};
  // Gives a=2, b=1, c=2, d=1, e=0. Sorted by order, with equal ones in the order they were added,
  // that is e, b, d, a, c.
  for (int32_t i = 0; i < 5; ++i) t.Add(t.window, names[i], 0, 0, 1, 1)->order = orders[i];
  t.window->SortChildren();
  std::string sorted;
  for (int32_t i = 0; i < 5; ++i) sorted += static_cast<char>(t.window->GetChild(i)->name.GetAt(0));
  EXPECT_EQ(sorted, "ebdac");
  t.window->GetChild(3)->flags.keptOnRebuild = 1;  // a
  // Index 4 is c after the sort. It is neither among the first two nor marked as kept, so the
  // focused control is one of those deleted.
  t.window->focusedControl = t.window->GetChild(4);
  // The first two children, e and b, stay because of the argument and a because of its mark; d and
  // c go. The result is true here, where the focused control was deleted, and false below, where
  // nothing had the focus although children were deleted.
  EXPECT_TRUE(t.window->DeleteChildren(2));
  std::string kept;
  for (int32_t i = 0; i < t.window->GetChildCount(); ++i) {
    kept += static_cast<char>(t.window->GetChild(i)->name.GetAt(0));
  }
  EXPECT_EQ(kept, "eba");
  EXPECT_EQ(t.window->focusedControl, nullptr);
  // With 0 even the child marked keptOnRebuild goes, which is why the count below is zero.
  EXPECT_FALSE(t.window->DeleteChildren(0));
  EXPECT_EQ(t.window->GetChildCount(), 0);
}

// A control that deletes another control with itself, as a dialog's button row does.
class PartnerDeleting : public YControl {
 public:
  using YControl::YControl;
  // This body runs before the base destructor, so the partner disappears while the parent is still
  // busy deleting the owner. Deleting null does nothing, so a control without a partner is
  // destroyed as usual.
  ~PartnerDeleting() override { delete partner; }
  YControl* partner = nullptr;
};

TEST(ControlTree, DeleteChildrenSurvivesAChildThatDeletesTheFocusedSibling) {
  Tree t;
  auto* owner = new PartnerDeleting(t.window, T("owner"));
  YControl* partner = t.Add(t.window, "partner", 0, 0, 1, 1);
  t.Add(t.window, "third", 0, 0, 1, 1);
  // A plain pointer that nothing here clears: the owner has to be deleted before its partner, or
  // the partner would be deleted twice. The owner was added first.
  owner->partner = partner;
  t.window->focusedControl = partner;
  // A loop that kept a child count or a pointer to the next sibling from before the owner's
  // deletion would reach the freed partner.
  EXPECT_TRUE(t.window->DeleteChildren(0));
  EXPECT_EQ(t.window->GetChildCount(), 0);
  EXPECT_EQ(t.window->focusedControl, nullptr);
}

TEST(ControlTree, EffectiveEnablednessWalksUpWhileTheParentLetsItThrough) {
  struct Case {
    bool parentEnabled;
    bool parentEnablesChildren;
    bool childFollows;
    bool childPartOfParent;
    bool expected;
  };
  // One of the three links (the parent enables its children, the child follows, the child is part
  // of the parent) is enough to hand the parent's state down. In the fourth row only childFollows
  // is set and the parent is enabled, so the result is true; in the fifth the same link hands down
  // false.
  const Case cases[] = {
      // A parent that neither passes its state on nor is followed ends the walk with false.
      {true, true, false, false, true},   {false, true, false, false, false},
      {true, false, false, false, false}, {true, false, true, false, true},
      {false, false, true, false, false}, {true, false, false, true, true},
      {false, false, false, true, false},
  };
  for (const Case& k : cases) {
    Tree t;
    YControl* p = t.Add(t.window, "p", 0, 0, 1, 1);
    YControl* c = t.Add(p, "c", 0, 0, 1, 1);
    p->flags.enabled = k.parentEnabled;
    p->flags.enablesChildren = k.parentEnablesChildren;
    c->flags.followsParentEnabled = k.childFollows;
    c->flags.partOfParent = k.childPartOfParent;
    // The child's own enabled flag is left at its default, so the result depends on the link and
    // the parent alone.
    EXPECT_EQ(c->IsEffectivelyEnabled(), k.expected)
        << k.parentEnabled << k.parentEnablesChildren << k.childFollows << k.childPartOfParent;
  }
}

TEST(ControlTree, SetEnabledRepaintsOnlyOnAChangeAndFollowsTheLinkedControl) {
  Tree t;
  YControl* a = t.Add(t.window, "a", 0, 0, 10, 10);
  YControl* b = t.Add(t.window, "b", 20, 0, 10, 10);
  a->linkedControl = b;
  t.Show();
  // The control is enabled already, so this is no change and the window must not be marked dirty.
  a->SetEnabled(true);
  EXPECT_EQ(t.window->dirtyFlag, 0);
  a->SetEnabled(false);
  EXPECT_EQ(t.window->dirtyFlag, 1);
  EXPECT_FALSE(b->flags.enabled);
}

TEST(ControlTree, DisablingTheFocusedControlMovesTheFocusAlongTheRing) {
  Tree t;
  YControl* a = t.Add(t.window, "a", 0, 0, 10, 10);
  YControl* b = t.Add(t.window, "b", 20, 0, 10, 10);
  // The window is a member of the ring as well; without its tab stop, b is the only other
  // candidate for the focus.
  t.window->flags.tabStop = 0;
  t.Show();
  a->SetFocus();
  a->SetEnabled(false);
  EXPECT_EQ(t.window->focusedControl, b);
  // With no other control that can take it, the focus stays put.
  a->SetEnabled(true);
  // Being enabled is not enough to receive the focus: a is passed over without a tab stop, so b
  // keeps it even though it is disabled.
  a->flags.tabStop = 0;
  b->SetEnabled(false);
  EXPECT_EQ(t.window->focusedControl, b);
}

TEST(ControlTree, TheFocusRingIsDepthFirstPreOrderClosedAtTheWindow) {
  Tree t;
  YControl* a = t.Add(t.window, "a", 0, 0, 1, 1);
  YControl* a1 = t.Add(a, "a1", 0, 0, 1, 1);
  YControl* b = t.Add(t.window, "b", 0, 0, 1, 1);
  t.window->BuildFocusRing();
  // The window stands at both ends, so four steps check all four links in both directions,
  // including the one from b back to the window.
  const YControl* order[] = {t.window, a, a1, b, t.window};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(order[i]->nextInRing, order[i + 1]);
    EXPECT_EQ(order[i + 1]->previousInRing, order[i]);
  }
}

TEST(ControlTree, CollapsingBeforeTheFirstLayoutOnlyChangesTheState) {
  Tree t;
  auto* c = t.Add(t.window, "c", 0, 0, 40, 30);
  c->SetCollapsed(YCollapseRequest::Value(true));
  EXPECT_TRUE(c->IsCollapsed());
  EXPECT_EQ(c->collapseCalls, 1);
  EXPECT_EQ(t.window->size, (YExtent{100, 80}));
  // The same value again is no change.
  c->SetCollapsed(YCollapseRequest::Value(true));
  EXPECT_EQ(c->collapseCalls, 1);
}

TEST(ControlTree, ControlsOfACollapseRingShareTheirState) {
  Tree t;
  auto* a = t.Add(t.window, "a", 0, 0, 10, 10);
  auto* b = t.Add(t.window, "b", 0, 0, 10, 10);
  // From here a value set on either control is seen by both, and the partner's collapse call runs
  // too, not just its state.
  b->LinkCollapsedWith(a);
  b->SetCollapsed(YCollapseRequest::Value(true));
  EXPECT_TRUE(a->IsCollapsed());
  EXPECT_EQ(a->collapseCalls, 1);
  a->ToggleCollapsed();
  EXPECT_FALSE(b->IsCollapsed());
  // Back to their own bytes, each shows what its own byte holds.
  b->SetCollapsed(YCollapseRequest::Value(true));
  // Leaves the shared value: b reads as open again while a stays collapsed, so the two differ
  // although they were linked.
  b->SetCollapsed(YCollapseRequest::Own());
  EXPECT_FALSE(b->IsCollapsed());
  EXPECT_TRUE(a->IsCollapsed());
}

TEST(ControlTree, CollapsingAControlThatGrewItsWindowShrinksItByTheDifference) {
  Tree t;
  auto* c = t.Add(t.window, "c", 0, 0, 40, 30);
  c->collapsedSize = {50, 6};
  t.Show();
  // Set by hand, in place of an expansion that enlarged the window on both axes. The window's
  // height then becomes 80 - 24 = 56.
  c->flags.grewWindowX = 1;
  c->flags.grewWindowY = 1;
  c->SetCollapsed(YCollapseRequest::Value(true));
  // Width: 40 - 50 is negative, so nothing; height: 30 - 6.
  EXPECT_EQ(t.window->size, (YExtent{100, 56}));
  EXPECT_EQ(c->GetDisplayedWidth(), 50);
  EXPECT_EQ(c->GetDisplayedHeight(), 6);
}

TEST(ControlHelpers, TheNamePathSkipsUnnamedControlsAndCutsEachName) {
  Tree t;
  YControl* panel = new YControl(t.window, YString());
  // The constructor puts a default name in place of a missing one, so the name has to be cleared
  // afterwards to get an unnamed panel.
  panel->name = YString();
  YControl* knob = new YControl(panel, T("Gain"));
  EXPECT_TRUE(knob->GetNamePath(56) == T("Main_Gain"));
  // The limit applies to each name, not to the path: two units of Main, the separator, two units
  // of Gain.
  EXPECT_TRUE(knob->GetNamePath(2) == T("Ma_Ga"));
  knob->name = YString();
  EXPECT_TRUE(knob->GetNamePath(56) == T("Main"));
}

TEST(ControlHelpers, TheClientControlCarriesTheLayoutPlacedMark) {
  Tree t;
  YControl* a = t.Add(t.window, "a", 0, 0, 1, 1);
  YControl* b = t.Add(t.window, "b", 0, 0, 1, 1);
  t.window->SetClientControl(a);
  EXPECT_TRUE(a->flags.layoutPlaced);
  // The mark moves with the role, so at most one of the two controls carries it.
  t.window->SetClientControl(b);
  EXPECT_FALSE(a->flags.layoutPlaced);
  t.window->SetClientControl(nullptr);
  EXPECT_FALSE(b->flags.layoutPlaced);
  EXPECT_EQ(t.window->clientControl, nullptr);
}

TEST(ControlHelpers, TheEnclosingTypeIsTheNearestContainerType) {
  Tree t;
  YControl* direct = t.Add(t.window, "d", 0, 0, 1, 1);
  YControl* panel = t.Add(t.window, "p", 0, 0, 1, 1);
  panel->controlType = kControlPanel;
  YControl* inPanel = t.Add(panel, "i", 0, 0, 1, 1);
  inPanel->controlType = kControlButton;
  EXPECT_EQ(direct->GetEnclosingControlType(), kControlWindow);
  EXPECT_EQ(inPanel->GetEnclosingControlType(), kControlPanel);
}

TEST(ControlHelpers, SetVisibleReportsAChangeAndHidingTheFocusedControlMovesTheFocus) {
  Tree t;
  YControl* a = t.Add(t.window, "a", 0, 0, 10, 10);
  YControl* b = t.Add(t.window, "b", 20, 0, 10, 10);
  t.window->flags.tabStop = 0;
  t.Show();
  EXPECT_FALSE(a->ChangeVisible(true));
  // A control that is not showable refuses to become visible, and the refusal is reported as no
  // change.
  b->flags.showable = 0;
  b->flags.visible = 0;
  EXPECT_FALSE(b->ChangeVisible(true));
  b->flags.showable = 1;
  // b has to be visible again before a is hidden below, since it is the control that takes over
  // the focus.
  EXPECT_TRUE(b->ChangeVisible(true));
  a->SetFocus();
  EXPECT_TRUE(a->ChangeVisible(false));
  EXPECT_EQ(t.window->focusedControl, b);
}

}  // namespace

namespace {

TEST(ControlProperties, SizeLimitsAndFixedSizes) {
  Tree t;
  YControl* c = t.Add(t.window, "c", 0, 0, 40, 30);
  c->minimalSize = {20, 10};
  // Each axis is raised to its minimum separately: 5 becomes 20, while 50 is above 10 and stays.
  c->SetSizeLimited(5, 50);
  EXPECT_EQ(c->size, (YExtent{20, 50}));
  c->SetSizeLimited(0, 0);
  EXPECT_EQ(c->size, (YExtent{20, 10}));
  c->SetFixedSize(33, 44);
  EXPECT_EQ(c->minimalSize, (YExtent{33, 44}));
  EXPECT_FALSE(c->flags.resizableX || c->flags.resizableY || c->flags.resizableFromPlastic);
  EXPECT_TRUE(c->flags.minimalSizeFixed);
}

TEST(ControlProperties, TheEffectiveLayoutBorderIsTheLargerOfOwnAndStyle) {
  Tree t;
  YControl* c = t.Add(t.window, "c", 0, 0, 1, 1);
  c->controlType = kControlPanel;  // the flat style's panel border is 2
  c->layoutBorder = {1, 5};
  // Runs after the type and the own border are set, as it combines them per axis: max(1, 2) = 2
  // and max(5, 2) = 5.
  c->ApplyStyleMetrics();
  EXPECT_EQ(c->effectiveLayoutBorder, (YExtent{2, 5}));
}

TEST(ControlProperties, AWindowDragProposesASizeWithinTheLimits) {
  struct Case {
    uint8_t zone;
    YPoint grab, point;
    YPoint start;
    YExtent proposed;
  };
  // Window at (100, 50), 200 x 100, minimal 80 x 40, maximal 300 x 150.
  const Case cases[] = {
      {1, {0, 10}, {30, 10}, {130, 50}, {170, 100}},    // left edge in by 30
      {1, {0, 10}, {190, 10}, {220, 50}, {80, 100}},    // left edge past the minimum
      {2, {199, 10}, {249, 10}, {100, 50}, {250, 100}}, // right edge out by 50
      {2, {199, 10}, {400, 10}, {100, 50}, {300, 100}}, // right edge held at the maximum
      {8, {10, 99}, {10, 9}, {100, 50}, {200, 40}},     // bottom edge up to the minimum
  };
  for (const Case& k : cases) {
    Tree t(200, 100);
    t.window->position = {100, 50};
    t.window->minimalSize = {80, 40};
    t.window->maximalSize = {300, 150};
    t.window->BeginWindowDrag(k.grab, k.zone);
    EXPECT_TRUE(t.window->flags.windowDragActive);
    t.window->ComputeDragRect(k.point);
    // The zone is a uint8_t, which a stream would print as a character, hence the int.
    EXPECT_EQ(t.window->dragStart, k.start) << int(k.zone) << " " << k.point.x;
    EXPECT_EQ(t.window->proposedSize, k.proposed) << int(k.zone) << " " << k.point.x;
  }
}

}  // namespace

namespace {

TEST(ControlTree, AMovedSubtreeLeavesTheOldWindowsRingAndKeyHandlers) {
  Tree t;
  YControl* a = t.Add(t.window, "a", 0, 0, 10, 10);
  YControl* inner = t.Add(a, "inner", 0, 0, 5, 5);
  YControl* b = t.Add(t.window, "b", 20, 0, 10, 10);
  t.window->BuildFocusRing();
  // The handler lies below the control that is moved, so removing just the moved control itself
  // would not be enough.
  t.window->AddGlobalHandler(inner);
  a->SetParent(nullptr);
  // Ends on returning to the window; the null check stops the test if the ring was left open. From
  // window, a, inner, b only b may remain.
  for (YControl* c = t.window->nextInRing; c != t.window; c = c->nextInRing) {
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->IsDescendantOf(a));
  }
  EXPECT_EQ(t.window->nextInRing, b);
  EXPECT_EQ(t.window->globalHandlers.GetCount(), 0);
  delete a;
}

}  // namespace

namespace {

TEST(ControlTree, PreparingForTheManualOpensEnablesAndStopsSavingTheWholeSubtree) {
  Tree t;
  YControl* panel = t.Add(t.window, "panel", 0, 0, 10, 10);
  YControl* inner = t.Add(panel, "inner", 0, 0, 5, 5);
  panel->SetCollapsed(YCollapseRequest::Value(true));
  panel->flags.enablesChildren = 0;
  // Two separate obstacles: the panel passes no state down, and inner itself is off. Both have to
  // be overcome for inner to count as enabled.
  inner->flags.enabled = 0;
  t.window->PrepareForManual();
  EXPECT_FALSE(panel->IsCollapsed());
  EXPECT_TRUE(inner->IsEffectivelyEnabled());
  EXPECT_FALSE(inner->flags.autoSaveState);
  EXPECT_FALSE(t.window->flags.closeWhenDeactivated);
}

TEST(ControlProperties, TheCaptionObjectCarriesTheTextAsOneCentredLine) {
  Tree t;
  YControl* c = t.Add(t.window, "c", 0, 0, 1, 1);
  c->SetCaption(T("Gain"), 2);
  const YCaptionHandle handle = c->GetCaptionObject();
  // An ASSERT, because the lines below dereference the pointer.
  ASSERT_NE(handle.Get(), nullptr);
  EXPECT_TRUE(handle.Get()->text == T("Gain"));
  EXPECT_EQ(handle.Get()->textFlags, 24u);
  EXPECT_EQ(c->captionType, 2);
}

}  // namespace
