// The meter's text button: where it goes, how it looks and that its clicks are the meter's.
#include <gtest/gtest.h>

#include "control_test_util.h"
#include "core/yevent.h"
#include "gui/controlbase/ybarmeter.h"
#include "gui/controls/ybutton.h"
#include "gui/layout/ysidelayout.h"
#include "text_util.h"

using testutil::T;
using controltest::Tree;

namespace {

// Stands in for whoever listens to the meter. The sender is kept as an untyped pointer because the
// test only compares its address.
struct Clicks : YEventReceiver {
  void OnClick(YEventArgs* args) {
    ++count;
    sender = args->sender;
  }
  int32_t count = 0;
  void* sender = nullptr;
};

}  // namespace

// The font and the two sizes are passed here as well, but with the third argument false they lead
// to neither a child nor a layout.
TEST(BarMeterText, AMeterWithoutTheButtonHasNoChildren) {
  Tree tree;
  YBarMeter meter(tree.window, T("meter"), false, true, 3, 40, 16);
  EXPECT_EQ(meter.textButton, nullptr);
  EXPECT_EQ(meter.GetChildCount(), 0);
  EXPECT_EQ(meter.layouts.GetCount(), 0);
}

TEST(BarMeterText, TheButtonIsAFramelessTextChildAtTheRightOrBelow) {
  struct Case {
    bool right;
    int32_t direction;
    YExtent minimalClient;
  };
  // Only the size across the chosen side is used: 40 becomes the least width at the right, 16 the
  // least height below, and the other extent stays 0.
  const Case cases[] = {{true, YSideLayout::kRight, {40, 0}}, {false, YSideLayout::kBottom, {0, 16}}};
  for (const Case& c : cases) {
    Tree tree;
    YBarMeter meter(tree.window, T("meter"), true, c.right, 3, 40, 16);
    ASSERT_NE(meter.textButton, nullptr);
    EXPECT_EQ(meter.textButton->parent, &meter);
    EXPECT_EQ(meter.textButton->name, T("text"));
    EXPECT_EQ(meter.textButton->GetCaptionText(), YString(" "));
    EXPECT_EQ(meter.textButton->controlType, kControlNoBackground);
    EXPECT_EQ(meter.textButton->font, 3);
    EXPECT_EQ(meter.textButton->minimalClientSize, c.minimalClient);
    ASSERT_EQ(meter.layouts.GetCount(), 1);
    auto* side = dynamic_cast<YSideLayout*>(meter.layouts[0]);
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->direction, c.direction);
    // The meter's own least size stays what it was.
    EXPECT_EQ(meter.GetMinimalSize(), (YExtent{10, 10}));
  }
}

TEST(BarMeterText, AClickOnTheButtonIsTheMetersClick) {
  Tree tree;
  YBarMeter meter(tree.window, T("meter"), true, true, 3, 40, 16);
  Clicks clicks;
  meter.meterClickEvent.AddHandler(&clicks, &Clicks::OnClick);
  meter.textButton->Click({1, 1});
  // The queue is run twice, so that an event raised by a handler during the first run is delivered
  // too. A count of 1 then also rules out a second delivery.
  GlobalEventQueue.ExecutePendingEvents();
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(clicks.count, 1);
  // The meter's event names the button as its sender, so a handler must not take the sender for
  // the meter.
  EXPECT_EQ(clicks.sender, meter.textButton);
}
