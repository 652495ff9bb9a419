// The order control's layout, its drag that reorders and writes the bound parameter, the
// double-click switch and the arrow keys.
#include "gui/controls/yordercontrol.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/draw/yrecordingdrawer.h"
#include "plugin/yparameter.h"
#include "value_test_util.h"
#include "text_util.h"

namespace {

using testutil::T;
using valuetest::Bench;
using E = YControlEvent;

using Plain = valuetest::PlainParameter;

struct Order {
  // Builds n items on a control placed at 10, 10. The layout comes last because the item
  // rectangles depend on both the item count and the control's size.
  Order(int32_t n, int32_t width, YValueEvent* bound = nullptr) {
    control = new YOrderControl(&b.owner, T("Order"), bound);
    for (int32_t i = 0; i < n; ++i) control->AddItem(YCaptionHandle(), 0xFF204080u + static_cast<uint32_t>(i));
    control->permutation->Reset(n);
    controlstest::Place(control, 10, 10, width, 20);
    b.owner.UpdateWindowPositions();
    control->changeEvent.AddHandler(&b.changes, &controlstest::Counter::OnEvent);
    control->LayOutItems();
  }
  // Lists item numbers by position: {1, 2, 0} means that item 0 stands last.
  std::vector<int32_t> Sequence() const {
    return std::vector<int32_t>(control->permutation->order, control->permutation->order + control->permutation->count);
  }
  // The centre of the slot at a position, in the owner's coordinates.
  int32_t SlotX(int32_t position) const {
    const YRect& r = control->items[control->permutation->order[position]]->rect;
    // Item rectangles are relative to the control, so its left edge of 10 is added.
    return 10 + (r.left + r.right) / 2;
  }
  Bench b;
  YOrderControl* control = nullptr;
};

TEST(YOrderControl, SharesTheExtentOutWithTheRemainderToTheLastPositions) {
  Order o(7, 100);
  std::vector<int32_t> widths;
  int32_t previous = -1;
  for (const YOrderItem* item : o.control->items) {
    widths.push_back(item->rect.right - item->rect.left + 1);
    if (previous >= 0) {
      EXPECT_EQ(item->rect.left - previous - 1, 2) << "the gap between slots";
    }
    previous = item->rect.right;
  }
  // Six gaps of 2 leave 100 - 12 = 88 pixels. 88 / 7 is 12 with 4 left over, so the last four
  // slots get 13 each.
  EXPECT_EQ(widths, (std::vector<int32_t>{12, 12, 12, 13, 13, 13, 13}));
  EXPECT_EQ(o.control->items.back()->rect.right, 99);
}

TEST(YOrderControl, ReadsTheOrderFromTheBoundParameterOnTheFixedScale) {
  Plain bound;
  bound.normalized = 0.5;
  Order o(12, 300, &bound);
  o.control->ReadParameter();
  // The scale is 12! - 1 = 479001599, and half of it, 239500799.5, rounds to 239500800 = 12! / 2.
  // The first position weighs least in the index, so this value exchanges just the last two items.
  EXPECT_EQ(o.control->permutation->index, 239500800);
  EXPECT_EQ(o.Sequence(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10}));
  bound.normalized = 1.0;
  Order three(3, 90, &bound);
  // The scale stays at 12! - 1 with only three items; its top value still means the fully reversed
  // order.
  three.control->ReadParameter();
  EXPECT_EQ(three.Sequence(), (std::vector<int32_t>{2, 1, 0}));
}

TEST(YOrderControl, DraggingAnItemAcrossTheSlotsReordersAndWritesTheIndex) {
  Plain bound;
  Order o(3, 90, &bound);
  int32_t reorders = 0;
  struct Listener : YEventReceiver {
    void On(YEventArgs*) { ++*count; }
    int32_t* count = nullptr;
  } listener;
  listener.count = &reorders;
  o.control->orderEvent.AddHandler(&listener, &Listener::On);
  const int32_t last = o.SlotX(2);
  o.b.Send(E::kLeftDown, o.SlotX(0), 20);
  EXPECT_EQ(o.control->GetSelectedPosition(), 0);
  EXPECT_EQ(o.control->dragPosition, 0);
  o.b.Send(E::kMouseMove, last, 20);
  EXPECT_EQ(o.Sequence(), (std::vector<int32_t>{1, 2, 0}));
  // Item 1 is number 1 among {0, 1, 2}, and item 2 is number 1 among the remaining {0, 2}; the
  // second choice weighs 3, so the index is 1 + 3 * 1 = 4.
  EXPECT_EQ(o.control->permutation->index, 4);
  EXPECT_DOUBLE_EQ(bound.normalized, 4.0 / 479001599.0);
  // The selection is a position, so it has to move along with the dragged item.
  EXPECT_EQ(o.control->GetSelectedPosition(), 2);
  // One move across two slots counts as a single reorder.
  EXPECT_EQ(reorders, 1);
  o.b.Send(E::kLeftUp, last, 20);
  EXPECT_EQ(o.control->dragPosition, -1);
}

TEST(YOrderControl, ADoubleClickSwitchesAnItemWithASwitchAndPressesOtherwise) {
  Order o(3, 90);
  Plain itemSwitch;
  itemSwitch.normalized = 1;
  // The list is indexed by item: item 0 has a null switch, item 1 a real one, and item 2 lies past
  // the end.
  o.control->itemSwitches = {nullptr, &itemSwitch};
  o.b.Send(E::kLeftDoubleClick, o.SlotX(0), 20);
  EXPECT_TRUE(o.control->IsItemOn(0));
  EXPECT_EQ(o.control->dragPosition, 0) << "no switch: a press that starts a drag";
  o.b.Send(E::kLeftUp, o.SlotX(0), 20);
  o.b.Send(E::kLeftDoubleClick, o.SlotX(1), 20);
  EXPECT_FALSE(o.control->IsItemOn(1));
  EXPECT_EQ(itemSwitch.normalized, 0);
  // A double-click that switches must not also begin a drag.
  EXPECT_EQ(o.control->dragPosition, -1);
  // Item 2 lies beyond the switch list: always on, and it cannot be switched.
  EXPECT_TRUE(o.control->IsItemOn(2));
  EXPECT_FALSE(o.control->SetItemOn(2, false));
}

TEST(YOrderControl, ArrowKeysMoveTheSelectionAndAreConsumedAtTheEnds) {
  Order o(3, 90);
  EXPECT_EQ(o.b.Key(o.control, E::kVkLeft), 1);
  EXPECT_EQ(o.control->GetSelectedPosition(), 0);
  const int32_t before = o.b.changes.count;
  EXPECT_EQ(o.b.Key(o.control, E::kVkRight), 1);
  EXPECT_EQ(o.b.Key(o.control, E::kVkRight), 1);
  EXPECT_EQ(o.b.Key(o.control, E::kVkRight), 1);
  EXPECT_EQ(o.control->GetSelectedPosition(), 2);
  // The steps go from 0 to 1 to 2, and the third Right has nowhere to go. It is still consumed but
  // raises no change event, hence two and not three.
  EXPECT_EQ(o.b.changes.count, before + 2);
  YControlEvent up;
  up.type = E::kKeyUp;
  up.key = E::kVkLeft;
  // The release of an arrow key is consumed just like its press.
  EXPECT_EQ(o.control->ProcessEvent(up), 1);
}

}  // namespace

namespace {

TEST(YOrderControl, PaintsTheSelectedItemLastAtTheDragPositionInsideTheClientArea) {
  Order o(3, 90);
  o.control->SetSelectedPosition(nullptr, 0, false);
  // 200 is far outside the 90 pixel wide control, which forces the limit to take effect.
  o.control->dragPosition = 200;
  YRecordingDrawer drawer{90, 20};
  o.control->Paint(drawer);
  std::vector<std::string> fills;
  for (const std::string& call : drawer.GetLog()) {
    if (call.rfind("FillRectangle(", 0) == 0) fills.push_back(call);
  }
  ASSERT_EQ(fills.size(), 3u);
  // Slots of 28, 29 and 29 with gaps of 2; the dragged first item is pushed back to end at 89.
  EXPECT_NE(fills[0].find("{30,0,58,19}"), std::string::npos) << fills[0];
  EXPECT_NE(fills[2].find("{62,0,89,19}"), std::string::npos) << fills[2];
  // The highlight: value 128 of the blue item falls by 60 to 68, at the item's full alpha.
  EXPECT_EQ(drawer.Count("FillRoundRectangle"), 1);
  // The log is read by index, so a drawing call added before the highlight shifts this entry.
  EXPECT_EQ(drawer.GetLog()[7], "FillRoundRectangle({62,0,89,19},4,0xff112344,1)");
}

}  // namespace
