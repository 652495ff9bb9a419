#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/controlbase/cursor_at.h"
#include "gui/draw/yrecordingdrawer.h"
#include "io/yxmlitem.h"
#include "tree_test_util.h"

using treetest::E;
using treetest::Item;
using treetest::KeyOf;
using testutil::T;

namespace {

YVariant Text(const char* text) {
  YVariant v;
  v.SetText(T(text));
  return v;
}

YVariant Int(int32_t value) {
  YVariant v;
  v.SetInt32(value);
  return v;
}

// The "item" child with the id; null for none.
const YXmlItem* ItemWithId(const YXmlItem& parent, const char* id) {
  for (const YXmlItem* s = parent.subItems.first; s != nullptr; s = s->next) {
    if (testutil::S(s->name) == "item" && testutil::S(s->GetAttributeText("id", YString())) == id) return s;
  }
  return nullptr;
}

using Strings = std::vector<std::string>;

// Root { A { A1, A2 { A2x } }, B (closed) { B1 }, C }: with the root shown, seven rows of
// which six are visible.
struct ViewFixture : treetest::Fixture<YTreeView> {
  explicit ViewFixture(bool showRoot = true) {
    auto* top = new Item("Root");
    a = top->Add("A");
    a->Add("A1");
    a2 = a->Add("A2");
    a2->Add("A2x");
    b = top->Add("B");
    b->Add("B1");
    b->SetFlag(YTreeViewItem::kOpen, false);
    c = top->Add("C");
    if (!showRoot) view->treeOptions &= static_cast<uint8_t>(~YTreeView::kShowRoot);
    view->SetRoot(top, true);
    Start();
  }
  void Select(const char* key) {
    for (int32_t i = 0; i < view->GetRowCount(); ++i) {
      if (KeyOf(view->GetRow(i)) == key) view->SetCurrentNode(i, false);
    }
  }
  std::string Current() const { return KeyOf(view->GetCurrent()); }
  Item* a;
  Item* a2;
  Item* b;
  Item* c;
};

TEST(TreeView, RowsAreTheOpenItemsInPreOrder) {
  ViewFixture f;
  EXPECT_EQ(f.Rows(), "Root,A,A1,A2,A2x,B,C");
  EXPECT_EQ(f.Current(), "Root");
  EXPECT_EQ(f.view->vScrollBar->maximum, 69);
  EXPECT_EQ(f.view->GetMinimalSize(), (YExtent{0, 20}));
}

TEST(TreeView, AHiddenRootShowsOnlyItsFirstChildsBranch) {
  ViewFixture f(false);
  EXPECT_EQ(f.Rows(), "A,A1,A2,A2x");
  EXPECT_EQ(f.Current(), "A");
}

TEST(TreeView, AHiddenRootWithoutChildrenHasNoRowsAndLeavesKeysToTheBase) {
  treetest::Fixture<YTreeView> f;
  f.view->treeOptions &= static_cast<uint8_t>(~YTreeView::kShowRoot);
  f.view->SetRoot(new Item("Root"), true);
  f.Start();
  EXPECT_EQ(f.view->GetRowCount(), 0);
  EXPECT_EQ(f.view->GetCurrent(), nullptr);
  for (int32_t key : {E::kVkEnter, E::kVkDown, E::kVkUp}) {
    f.KeyDown(key);
    EXPECT_TRUE(f.Deliver().empty()) << key;
  }
}

TEST(TreeView, KeysMoveTheCurrentItemAndNotify) {
  struct Step {
    int32_t key;
    const char* current;
    Strings events;
  };
  const Step steps[] = {
      {E::kVkUp, "Root", {}},  // nothing above the first row
      {E::kVkDown, "A", {"change"}},
      {YScrollBar::kVkEnd, "C", {"change"}},
      {E::kVkDown, "C", {}},  // nothing below the last row
      {E::kVkUp, "B", {"change"}},
      {YScrollBar::kVkHome, "Root", {"change"}},
      {YScrollBar::kVkPageDown, "C", {"change"}},  // six rows a page, clamped to the last
      {YScrollBar::kVkPageUp, "Root", {"change"}},
  };
  ViewFixture f;
  for (const Step& s : steps) {
    f.KeyDown(s.key);
    EXPECT_EQ(f.Current(), s.current) << s.key;
    EXPECT_EQ(f.Deliver(), s.events) << s.key;
  }
}

TEST(TreeView, EnterOpensAndClosesAndSpaceChecksWhereThereIsABox) {
  ViewFixture f;
  f.Select("A");
  f.KeyDown(E::kVkEnter);
  EXPECT_EQ(f.Rows(), "Root,A,B,C");
  EXPECT_EQ(f.Deliver(), (Strings{"open A", "change"}));
  f.KeyDown(YTreeView::kVkSpace);
  EXPECT_EQ(f.a->GetCheck(), 1);
  EXPECT_EQ(f.Deliver(), (Strings{"check A"}));
  // Without a box, Space opens.
  f.a->SetFlag(YTreeViewItem::kHasCheckBox, false);
  f.KeyDown(YTreeView::kVkSpace);
  EXPECT_EQ(f.Rows(), "Root,A,A1,A2,A2x,B,C");
  // Enter on an item without children does nothing.
  f.Select("A1");
  f.Deliver();
  f.KeyDown(E::kVkEnter);
  EXPECT_EQ(f.Rows(), "Root,A,A1,A2,A2x,B,C");
  EXPECT_TRUE(f.Deliver().empty());
}

TEST(TreeView, TheMouseOpensByTheExpanderAndChecksByTheBox) {
  ViewFixture f;
  // B is at level 2: its expander spans x 16 to 30, its check box 30 to 38.
  f.Click(20, 5);
  EXPECT_EQ(f.Rows(), "Root,A,A1,A2,A2x,B,B1,C");
  EXPECT_EQ(f.Deliver(), (Strings{"open B", "change"}));
  // Opening showed B's last child: the view scrolled by a row. A double click on the
  // expander toggles once.
  EXPECT_EQ(f.view->vScrollBar->scrollPos, 10);
  f.Press(E::kLeftDoubleClick, 20, 5);
  EXPECT_FALSE(f.b->IsOpen());
  EXPECT_EQ(f.Deliver(), (Strings{"open B", "change"}));
  f.Click(33, 1);
  EXPECT_EQ(f.a->GetCheck(), 1);
  EXPECT_EQ(f.Current(), "Root");
  EXPECT_EQ(f.Deliver(), (Strings{"check A"}));
  // A disabled item keeps its check.
  f.b->SetFlag(YTreeViewItem::kEnabled, false);
  f.Click(33, 5);
  EXPECT_EQ(f.b->GetCheck(), 0);
  EXPECT_TRUE(f.Deliver().empty());
}

TEST(TreeView, ClosingABranchThatHoldsTheCurrentItemMakesTheBranchCurrent) {
  ViewFixture f;
  f.Click(70, 4);
  EXPECT_EQ(f.Current(), "A2x");
  EXPECT_EQ(f.Deliver(), (Strings{"change"}));
  f.Click(20, 1);
  EXPECT_EQ(f.Current(), "A");
  EXPECT_EQ(f.Rows(), "Root,A,B,C");
  // A double click on the text selects and toggles.
  f.native->Press(E::kLeftDoubleClick, 70, 15, E::kLeftButton);
  EXPECT_TRUE(f.a->IsOpen());
}

TEST(TreeView, APressBelowTheLastRowSelectsNothing) {
  ViewFixture f;
  f.a->SetFlag(YTreeViewItem::kOpen, false);
  f.view->Actualise();
  f.Deliver();
  f.Click(70, 5);
  EXPECT_EQ(f.Current(), "Root");
  EXPECT_TRUE(f.Deliver().empty());
}

TEST(TreeView, TheHandCursorShowsOverBoxesAndExpandersOnly) {
  ViewFixture f;
  // A (row 1): expander 16 to 30, check box 30 to 38, then its text.
  EXPECT_EQ(controltest::CursorAt(*f.view, {20, 15}), YTreeView::kCursorHand);
  EXPECT_EQ(controltest::CursorAt(*f.view, {34, 15}), YTreeView::kCursorHand);
  EXPECT_NE(controltest::CursorAt(*f.view, {60, 15}), YTreeView::kCursorHand);
  // A1 has no children: no expander.
  EXPECT_NE(controltest::CursorAt(*f.view, {34, 25}), YTreeView::kCursorHand);
}

TEST(TreeView, TheWheelScrollsUnlessAModifierIsHeld) {
  ViewFixture f;
  f.native->Wheel(50, 30, -120, E::kControl);
  EXPECT_EQ(f.view->vScrollBar->scrollPos, 0);
  f.native->Wheel(50, 30, -120);
  EXPECT_GT(f.view->vScrollBar->scrollPos, 0);
}

TEST(TreeView, WithoutARowHeightNothingIsHitAndARevealWaits) {
  treetest::Fixture<YTreeView> f;
  f.treeStyle.itemHeight = 0;
  f.view->itemHeight = 0;
  auto* top = new Item("Root");
  Item* last = nullptr;
  for (const char* key : {"a", "b", "c", "d", "e", "f", "g", "h"}) last = top->Add(key);
  f.view->SetRoot(top, true);
  f.Start();
  ASSERT_EQ(f.view->rowHeight, 0);
  f.Click(70, 3);
  f.KeyDown(YScrollBar::kVkPageDown);
  f.KeyDown(E::kVkDown);
  EXPECT_EQ(KeyOf(f.view->GetCurrent()), "a");
  f.view->EnsureNodeVisible(last);
  EXPECT_EQ(f.view->pendingReveal, last);
  // Once rows have a height, the remembered item comes into view.
  f.treeStyle.itemHeight = 10;
  f.view->Actualise();
  EXPECT_EQ(f.view->pendingReveal, nullptr);
  EXPECT_EQ(f.view->vScrollBar->scrollPos, 30);
}

TEST(TreeView, ExpandOnSelectClosesTheOtherTopLevelBranches) {
  ViewFixture f;
  f.view->treeOptions |= YTreeView::kExpandOnSelect;
  f.Click(70, 5);
  EXPECT_EQ(f.Rows(), "Root,A,B,B1,C");
  EXPECT_EQ(f.Current(), "B");
  EXPECT_EQ(f.Deliver(), (Strings{"change"}));
}

TEST(TreeView, ARowPaintsItsLinesExpanderAndBoxAtTheirPlaces) {
  ViewFixture f;
  YRecordingDrawer drawer(200, 200);
  // A2x: level 4, the last child of A2, below A, which has a sibling after it.
  f.treeStyle.log.clear();
  f.view->PaintTreeRow(drawer, {2, 40, 81, 49}, {2, 40, 81, 49}, 4);
  EXPECT_EQ(f.treeStyle.log, (Strings{"line 51,40-51,45", "line 51,45-58,45", "line 23,40-23,49", "check 0 at 60,41"}));
  // A: open with children, current after the click.
  f.view->SetCurrentNode(1, false);
  f.treeStyle.log.clear();
  f.view->PaintTreeRow(drawer, {2, 10, 81, 19}, {2, 10, 81, 19}, 1);
  EXPECT_EQ(f.treeStyle.log, (Strings{"current row flags 60", "line 23,10-23,19", "line 23,15-30,15",
                                      "expander 19,11 open", "check 0 at 32,11"}));
}

TEST(TreeView, StateSavesThePathAndTheOpenAndCheckedItemsAndRestoresThemByKey) {
  ViewFixture f;
  f.a2->flags |= 2;  // mixed
  f.c->SetFlag(YTreeViewItem::kOpen, false);
  f.Select("A2x");
  YXmlItem state;
  EXPECT_TRUE(f.view->SaveWindowState(state));
  const YXmlItem* selected = state.FindSubItem(T("selected"));
  ASSERT_NE(selected, nullptr);
  std::string path;
  for (const YXmlItem* s = selected->subItems.first; s != nullptr; s = s->next) {
    path += testutil::S(s->GetAttributeText("id", YString())) + "/";
  }
  EXPECT_EQ(path, "A/A2/A2x/");
  const YXmlItem* savedA = ItemWithId(state, "A");
  ASSERT_NE(savedA, nullptr);
  const YXmlItem* savedA2 = ItemWithId(*savedA, "A2");
  ASSERT_NE(savedA2, nullptr);
  EXPECT_EQ(testutil::S(savedA2->GetAttributeText("check", YString())), "1");
  // A closed, unchecked leaf leaves nothing to keep.
  EXPECT_EQ(ItemWithId(state, "C"), nullptr);

  // Everything closed and current elsewhere; the state brings it back.
  f.view->MarkItems(nullptr, false);
  f.view->Actualise();
  f.Select("B");
  f.Deliver();
  f.view->LoadWindowState(state);
  EXPECT_EQ(f.Rows(), "Root,A,A1,A2,A2x,B,C");
  EXPECT_EQ(f.Current(), "A2x");
  EXPECT_EQ(f.a2->GetCheck(), 1);
  EXPECT_EQ(f.Deliver(), (Strings{"change"}));
}

TEST(TreeView, RestoringMatchesKeysWithoutCaseAndStopsAtTheFirstUnknownKey) {
  ViewFixture f;
  YXmlItem state;
  YXmlItem* a = state.AppendSubItem(T("item"));
  a->SetAttribute("id", Text("a"));
  a->SetAttribute("open", Int(1));
  YXmlItem* a2 = a->AppendSubItem(T("item"));
  a2->SetAttribute("id", Text("A2"));
  a2->SetAttribute("check", Int(2));
  state.SetAttribute("open", Int(1));
  YXmlItem* selected = state.AppendSubItem(T("selected"));
  selected->AppendSubItem(T("item"))->SetAttribute("id", Text("A"));
  selected->AppendSubItem(T("item"))->SetAttribute("id", Text("gone"));
  f.view->LoadWindowState(state);
  EXPECT_EQ(f.Rows(), "Root,A,A1,A2,B,C");
  EXPECT_EQ(f.Current(), "A");
  // A mixed check toggles off; any check saves as 1.
  EXPECT_EQ(f.a2->GetCheck(), 2);
  f.view->ToggleCheck(f.a2);
  EXPECT_EQ(f.a2->GetCheck(), 0);
}

TEST(TreeView, SavingWithTheRootCurrentWritesAnEmptyPath) {
  ViewFixture f;
  f.view->viewOptions &= static_cast<uint8_t>(~YScrollView::kItemChecks);
  f.view->MarkItems(nullptr, false);
  YXmlItem state;
  EXPECT_TRUE(f.view->SaveWindowState(state));
  const YXmlItem* selected = state.FindSubItem(T("selected"));
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->subItems.first, nullptr);
  // Only the root is open: no item element is written.
  EXPECT_FALSE(state.HasSubItem(T("item")));
}

}  // namespace
