// The selector's item layout, its selection by mouse, keys, value and window state.
#include "gui/controls/yselector.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/layout/yguityperegistry.h"
#include "io/yxmlitem.h"
#include "value_test_util.h"
#include "text_util.h"

namespace {

using testutil::T;
using E = YControlEvent;

struct Bar {
  Bar(int32_t n, int32_t width, int32_t height, int32_t columns = 0) {
    selector = new YSelector(&b.owner, T("Sel"), nullptr, false);
    for (int32_t i = 0; i < n; ++i) selector->AddItem(YCaptionHandle(T("x"), YCaptionHandle::kValueFlags));
    if (columns > 0) {
      selector->gridMode = true;
      selector->columns = columns;
    }
    controlstest::Place(selector, 10, 10, width, height);
    b.owner.UpdateWindowPositions();
    selector->changeEvent.AddHandler(&b.changes, &controlstest::Counter::OnEvent);
    selector->UpdateGeometry();
  }
  // Change events are queued, so the queue has to run before the count is read. The count is never
  // reset: each expected number is the total since the bar was built.
  int32_t Posted() {
    GlobalEventQueue.ExecutePendingEvents();
    return b.changes.count;
  }
  valuetest::Bench b;
  YSelector* selector = nullptr;
};

TEST(YSelector, RowItemsTouchWithoutGapsAndAGridFillsRowByRow) {
  Bar row(7, 100, 20);
  int32_t next = 0;
  for (const YSelectorItem* item : row.selector->items) {
    EXPECT_EQ(item->rect.left, next);
    const int32_t w = item->rect.right - item->rect.left + 1;
    // 100 pixels over 7 items is about 14.3 each, so whole-pixel widths must mix, for example five
    // of 14 and two of 15. Edges are inclusive, hence the + 1 here and in the next item's expected
    // left.
    EXPECT_TRUE(w == 14 || w == 15) << w;
    next = item->rect.right + 1;
  }
  EXPECT_EQ(next, 100);
  Bar grid(10, 90, 80, 3);
  // Item 9 in 3 columns is row 3, column 0. Cells are 90 / 3 = 30 wide and 80 / 4 = 20 high, which
  // gives 0 to 29 across and 60 to 79 down.
  const YRect last = grid.selector->items[9]->rect;
  EXPECT_EQ(last, (YRect{0, 60, 29, 79})) << "four rows, the last holding one item at the left";
  EXPECT_EQ(grid.selector->GetPlasticFlags(), 3);
}

TEST(YSelector, ClicksAndArrowsSelectWithTheChangeEventButNotAtTheEnds) {
  Bar bar(4, 100, 20);
  // The control starts at x 10 and its four items are 25 wide, so offset 60 falls in item 2, which
  // covers 50 to 74.
  bar.b.Send(E::kLeftDown, 10 + 60, 15);
  EXPECT_EQ(bar.selector->GetSelection(), 2);
  EXPECT_EQ(bar.Posted(), 1);
  bar.b.Send(E::kLeftDown, 10 + 60, 15);
  EXPECT_EQ(bar.Posted(), 1) << "the same item again";
  EXPECT_EQ(bar.b.Key(bar.selector, E::kVkRight), 1);
  // Item 3 is the last, so this second press moves nothing and adds no event, yet the key still
  // returns 1.
  EXPECT_EQ(bar.b.Key(bar.selector, E::kVkRight), 1);
  EXPECT_EQ(bar.selector->GetSelection(), 3);
  EXPECT_EQ(bar.Posted(), 2);
  // Passing false changes the selection without an event, so the total stays at 2 below.
  bar.selector->SetSelection(YBoundInt::Value(0), false);
  EXPECT_EQ(bar.b.Key(bar.selector, E::kVkLeft), 1);
  EXPECT_EQ(bar.Posted(), 2);
}

// A continuous value that offers five steps, so its normalized value can lie between them.
class FiveSteps : public YDoubleValue {
 public:
  explicit FiveSteps(double initial) : YDoubleValue(nullptr, initial, 0, 1) {}
  int32_t GetStepCount() const override { return 5; }
};

TEST(YSelector, AValueOfFiveStepsSelectsTheNearestStepHalvesToEven) {
  struct Case {
    double normalized;
    int32_t index;
  };
  // Five steps span four intervals: 0.625 * 4 = 2.5 goes down to 2, 0.875 * 4 = 3.5 goes up to 4,
  // and 0.3 * 4 = 1.2 goes to 1. Rounding halves up would fail the first case, truncating the
  // second.
  for (const Case c : {Case{0.625, 2}, Case{0.875, 4}, Case{0.3, 1}}) {
    valuetest::Bench b;
    auto* selector = new YSelector(&b.owner, T("Sel"), nullptr, false);
    selector->SetValueObject(new FiveSteps(c.normalized), true);
    EXPECT_EQ(selector->GetItemCount(), 5);
    EXPECT_EQ(selector->GetSelection(), c.index) << c.normalized;
  }
  YDoubleValue plain(nullptr, 0.625, 0, 1);
  EXPECT_EQ(YSelector::StepIndexOf(&plain), 0) << "no steps";
}

TEST(YSelector, ASavedSelectionIsClampedToTheItems) {
  Bar bar(4, 100, 20);
  YXmlItem state;
  YVariant stored;
  stored.SetInt32(99);
  state.SetAttribute(YHashedName("selected"), stored);
  bar.selector->LoadWindowState(state);
  EXPECT_EQ(bar.selector->GetSelection(), 3);
  // Restoring state moves the selection silently.
  EXPECT_EQ(bar.Posted(), 0);
  Bar empty(0, 100, 20);
  EXPECT_EQ(empty.selector->GetMinimalSize(), (YExtent{empty.selector->ScaleX(16), empty.selector->ScaleY(16)}));
  empty.selector->SetSelection(YBoundInt::Value(2), true);
  // With no items the selection stays 0, not -1.
  EXPECT_EQ(empty.selector->GetSelection(), 0);
}

TEST(YSelector, ADescriptionAddsAnItemPerItemElement) {
  valuetest::Bench b;
  YXmlItem root;
  YXmlItem* element = root.AppendSubItem(YString("selector"));
  for (const char* text : {"1/4", "1/8", "1/16"}) element->AppendSubItem(YString("item"))->value.SetText(T(text));
  YGuiTypeRegistry::CreateChildren(&b.owner, root);
  ASSERT_EQ(b.owner.GetChildCount(), 1);
  auto* selector = dynamic_cast<YSelector*>(b.owner.GetChild(0));
  ASSERT_NE(selector, nullptr);
  // Must stop the test on a mismatch, because items[2] is read below.
  ASSERT_EQ(selector->GetItemCount(), 3);
  YString text;
  YSharedCaption::GetText(selector->items[2]->caption, text);
  EXPECT_EQ(text, T("1/16"));
}

}  // namespace
