/*
 * Checks how controls hang together in a tree: parents and windows, focus, enabled and visible
 * state, collapsing, and the small lookups that walk up the parents. The tests build a few
 * controls under the window of a Tree, set flags and fields directly, make a call and then read
 * the links and state it left behind. Tests that depend on a finished layout or a clean repaint
 * flag call Show first; the others work on a tree that was never laid out. Focus tests also clear
 * the window's own tab stop, because the window is a member of the focus ring.
 */
#include <gtest/gtest.h>

#include "control_test_util.h"
#include "core/yexception.h"

using controltest::LoggingControl;
using controltest::Name;
using controltest::Tree;

namespace {

TEST(ControlTree, NewControlsStartWithTheDocumentedFlagBytes) {
  Tree t;
  YControl* c = t.Add(t.window, "c", 0, 0, 1, 1);
  const uint8_t expected[12] = {0x0E, 0x12, 0x0C, 0xC0, 0x01, 0x23, 0x6A, 0x01, 0x03, 0xF8, 0x51, 0x0F};
  // GetByte counts from 0 while the failure message counts from 1. Comparing whole bytes means
  // that a changed default or a flag moved to another bit fails here.
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(c->flags.GetByte(i), expected[i]) << "byte " << i + 1;
  EXPECT_TRUE(c->name == Name("c"));
  // An empty name does not stay empty: the constructor puts a placeholder in its place.
  YControl unnamed(t.window, YString());
  EXPECT_TRUE(unnamed.name == Name("IDNotDefined"));
}

TEST(ControlTree, TheGuiRootMakesTopLevelWindowsAndANullParentIsRefused) {
  Tree t;
  EXPECT_TRUE(t.window->IsWindow());
  EXPECT_EQ(t.window->parent, nullptr);
  // The window was constructed with the root as its parent, yet neither side keeps the link.
  // Deleting the root therefore does not reach the window, which is why Tree deletes it by itself.
  EXPECT_EQ(t.root->GetChildCount(), 0);
  YControl* a = t.Add(t.window, "a", 0, 0, 1, 1);
  YControl* b = t.Add(a, "b", 0, 0, 1, 1);
  EXPECT_EQ(b->window, t.window);
  EXPECT_EQ(a->GetChild(0), b);
  EXPECT_EQ(t.window->CountDescendants(), 2);
  EXPECT_THROW(YControl(nullptr, Name("x")), YException);
}

TEST(ControlTree, SetParentMovesTheSubtreeAndClearsTheWindowsPaths) {
  Tree t;
  YControl* a = t.Add(t.window, "a", 0, 0, 10, 10);
  YControl* b = t.Add(t.window, "b", 0, 0, 10, 10);
  YControl* inner = t.Add(a, "inner", 0, 0, 5, 5);
  // All three pointers lead into the subtree about to move. They have to be cleared even though
  // the new parent is in the same window, since the path to the moved controls has changed.
  t.window->focusedControl = inner;
  t.window->focusChild = a;
  t.window->hoverChild = a;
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
  // Now that it has no parent, a is no longer reached from t.window, so the test has to delete it.
  delete a;
}

TEST(ControlTree, SortChildrenIsStableAndDeleteChildrenKeepsWhatItIsAskedTo) {
  Tree t;
  const int8_t orders[] = {2, 1, 2, 1, 0};
  const char* names[] = {"a", "b", "c", "d", "e"};
  for (int32_t i = 0; i < 5; ++i) t.Add(t.window, names[i], 0, 0, 1, 1)->order = orders[i];
  // Sorting by order gives e (0), then b and d (1), then a and c (2); equal orders keep the
  // sequence in which they were added.
  t.window->SortChildren();
  std::string sorted;
  for (int32_t i = 0; i < 5; ++i) sorted += static_cast<char>(t.window->GetChild(i)->name.GetAt(0));
  EXPECT_EQ(sorted, "ebdac");
  t.window->GetChild(3)->flags.keptOnRebuild = 1;  // a
  t.window->focusedControl = t.window->GetChild(4);
  // The first two children, e and b, are kept by the count and a by its flag, while d and c go.
  // The focus was on c, so it must be cleared with it.
  EXPECT_TRUE(t.window->DeleteChildren(2));
  std::string kept;
  for (int32_t i = 0; i < t.window->GetChildCount(); ++i) {
    kept += static_cast<char>(t.window->GetChild(i)->name.GetAt(0));
  }
  EXPECT_EQ(kept, "eba");
  EXPECT_EQ(t.window->focusedControl, nullptr);
  // With a count of 0 even the marked a is deleted, and the expected answer is false.
  EXPECT_FALSE(t.window->DeleteChildren(0));
  EXPECT_EQ(t.window->GetChildCount(), 0);
}

TEST(ControlTree, EffectiveEnablednessWalksUpWhileTheParentLetsItThrough) {
  struct Case {
    bool parentEnabled;
    bool parentEnablesChildren;
    bool childFollows;
    bool childPartOfParent;
    bool expected;
  };
  // The seven rows fit one rule: the child counts as enabled when the parent is enabled and at
  // least one of the other three flags is set. The child's own enabled flag keeps its default
  // throughout.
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
    EXPECT_EQ(c->IsEffectivelyEnabled(), k.expected)
        << k.parentEnabled << k.parentEnablesChildren << k.childFollows << k.childPartOfParent;
  }
}

TEST(ControlTree, SetEnabledRepaintsOnlyOnAChangeAndFollowsTheLinkedControl) {
  Tree t;
  YControl* a = t.Add(t.window, "a", 0, 0, 10, 10);
  YControl* b = t.Add(t.window, "b", 20, 0, 10, 10);
  a->linkedControl = b;
  // Show ends the first paint, so dirtyFlag starts at 0 and the no-change call after it can be
  // told from a real change.
  t.Show();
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
  // Without this the window itself could take the focus, as it is part of the ring, and the
  // expected control would not be reached.
  t.window->flags.tabStop = 0;
  t.Show();
  a->SetFocus();
  a->SetEnabled(false);
  EXPECT_EQ(t.window->focusedControl, b);
  // With no other control that can take it, the focus stays put.
  a->SetEnabled(true);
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
  // The window stands at both ends of the array, so four steps check the forward and backward
  // links, including the one that closes the ring. The child a1 comes before its parent's sibling
  // b.
  const YControl* order[] = {t.window, a, a1, b, t.window};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(order[i]->nextInRing, order[i + 1]);
    EXPECT_EQ(order[i + 1]->previousInRing, order[i]);
  }
}

TEST(ControlTree, CollapsingBeforeTheFirstLayoutOnlyChangesTheState) {
  Tree t;
  auto* c = t.Add(t.window, "c", 0, 0, 40, 30);
  // Show was not called, so the window must keep its 100 by 80; the callback still runs once.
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
  b->LinkCollapsedWith(a);
  b->SetCollapsed(YCollapseRequest::Value(true));
  EXPECT_TRUE(a->IsCollapsed());
  // The request went to b, but a is told as well, because the state it shows has changed too.
  EXPECT_EQ(a->collapseCalls, 1);
  a->ToggleCollapsed();
  EXPECT_FALSE(b->IsCollapsed());
  // Back to their own bytes, each shows what its own byte holds.
  b->SetCollapsed(YCollapseRequest::Value(true));
  // Own makes b show its own byte again. That byte is still false, so the shared true was not
  // written into it, while a goes on showing true.
  b->SetCollapsed(YCollapseRequest::Own());
  EXPECT_FALSE(b->IsCollapsed());
  EXPECT_TRUE(a->IsCollapsed());
}

TEST(ControlTree, CollapsingAControlThatGrewItsWindowShrinksItByTheDifference) {
  Tree t;
  auto* c = t.Add(t.window, "c", 0, 0, 40, 30);
  c->collapsedSize = {50, 6};
  // The window is resized only after a first layout, so Show has to come before the collapse.
  t.Show();
  c->flags.grewWindowX = 1;
  c->flags.grewWindowY = 1;
  c->SetCollapsed(YCollapseRequest::Value(true));
  // Width: 40 - 50 is negative, so nothing; height: 30 - 6.
  EXPECT_EQ(t.window->size, (YExtent{100, 56}));
  // The displayed size is the collapsed size in both directions, even in width, where 50 is more
  // than the full 40.
  EXPECT_EQ(c->GetDisplayedWidth(), 50);
  EXPECT_EQ(c->GetDisplayedHeight(), 6);
}

TEST(ControlHelpers, TheNamePathSkipsUnnamedControlsAndCutsEachName) {
  Tree t;
  YControl* panel = new YControl(t.window, YString());
  // The name is cleared after construction, since the constructor would replace an empty one and
  // the path would then include the placeholder.
  panel->name = YString();
  YControl* knob = new YControl(panel, Name("Gain"));
  EXPECT_TRUE(knob->GetNamePath(56) == Name("Main_Gain"));
  // The limit applies to the single names and not to the whole path: with 2, Main_Gain becomes
  // Ma_Ga.
  EXPECT_TRUE(knob->GetNamePath(2) == Name("Ma_Ga"));
  knob->name = YString();
  EXPECT_TRUE(knob->GetNamePath(56) == Name("Main"));
}

TEST(ControlHelpers, TheClientControlCarriesTheLayoutPlacedMark) {
  Tree t;
  YControl* a = t.Add(t.window, "a", 0, 0, 1, 1);
  YControl* b = t.Add(t.window, "b", 0, 0, 1, 1);
  t.window->SetClientControl(a);
  EXPECT_TRUE(a->flags.layoutPlaced);
  // Choosing another client control takes the mark from the previous one, so two controls never
  // carry it here at once.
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
  // The search passes over the control's own button type and stops at the panel, which is nearer
  // than the window.
  EXPECT_EQ(inPanel->GetEnclosingControlType(), kControlPanel);
}

TEST(ControlHelpers, SetVisibleReportsAChangeAndHidingTheFocusedControlMovesTheFocus) {
  Tree t;
  YControl* a = t.Add(t.window, "a", 0, 0, 10, 10);
  YControl* b = t.Add(t.window, "b", 20, 0, 10, 10);
  t.window->flags.tabStop = 0;
  t.Show();
  EXPECT_FALSE(a->ChangeVisible(true));
  b->flags.showable = 0;
  b->flags.visible = 0;
  // A control that is not showable refuses to become visible, and the call reports no change. Once
  // showable is set again the same call succeeds, which b needs in order to take the focus below.
  EXPECT_FALSE(b->ChangeVisible(true));
  b->flags.showable = 1;
  EXPECT_TRUE(b->ChangeVisible(true));
  a->SetFocus();
  EXPECT_TRUE(a->ChangeVisible(false));
  EXPECT_EQ(t.window->focusedControl, b);
}

}  // namespace
