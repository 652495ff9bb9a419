// The tracker's absolute and fine drags, keys, resets and interval ends, and the knob's
// label and entry zone.
#include "gui/controls/ytracker.h"

#include <gtest/gtest.h>

#include "gui/layout/ygridlayout.h"
#include "io/yxmlitem.h"
#include "value_test_util.h"
#include "text_util.h"

namespace {

using testutil::T;
using valuetest::Bench;
using valuetest::Of;
using valuetest::Units;
using E = YControlEvent;

// A track from x = 10 to x = 50 of the control, and the value text right of it.
class TrackStyle : public YFlatTestStyle {
 public:
  double GetTrackerValueAt(YControl*, int32_t x) override { return (x - 10) / 40.0; }
  YRect GetTrackerValueButtonRect(YControl*) override { return {52, 0, 59, 39}; }
};

// Outlives the window that paints with it.
struct TrackStyleHolder {
  TrackStyle track;
};

struct TrackBench : TrackStyleHolder, Bench {
  TrackBench() { owner.style = &track; }
  // A point of the control in window coordinates.
  YPoint At(const YControl* c, int32_t x, int32_t y) const { return {c->windowPosition.x + x, c->windowPosition.y + y}; }
  void Press(const YControl* c, int32_t type, int32_t x, int32_t y, uint8_t modifiers) {
    const YPoint p = At(c, x, y);
    Send(type, p.x, p.y, modifiers);
  }
};

// 0 to 1000 in steps of 1: four units make one increment.
YIntValue* Counts() { return new YIntValue(nullptr, 500, 0, 1000); }

TEST(YTracker, AbsoluteDragsFollowThePointerAndEscapeRestoresThePress) {
  TrackBench b;
  auto* tracker = b.Put(new YTracker(&b.owner, T("T"), Units(), true, nullptr, false));
  b.Press(tracker, E::kLeftDown, 10, 5, E::kLeftButton);
  EXPECT_EQ(Of(tracker), 0) << "the track's start is the minimum";
  b.Press(tracker, E::kMouseMove, 2, 5, E::kLeftButton);
  EXPECT_EQ(Of(tracker), 0) << "left of the track is held to the minimum";
  b.Press(tracker, E::kMouseMove, 30, 5, E::kLeftButton);
  EXPECT_EQ(Of(tracker), 2000);
  b.Key(tracker, E::kVkEscape);
  EXPECT_EQ(Of(tracker), 2000) << "the value of the press, not of the start of the test";
  b.Press(tracker, E::kMouseMove, 40, 5, E::kLeftButton);
  EXPECT_EQ(Of(tracker), 3000) << "the drag goes on";
  b.Press(tracker, E::kLeftUp, 40, 5, 0);
  EXPECT_EQ(tracker->dragState, 0);

  b.Press(tracker, E::kRightDown, 30, 5, E::kRightButton | E::kControl);
  b.Press(tracker, E::kRightUp, 30, 5, E::kControl);
  EXPECT_EQ(Of(tracker), 2000) << "Ctrl alone with the right button resets a single tracker";
}

TEST(YTracker, EscapeGivesBackTheValueThatTheRightButtonDrags) {
  TrackBench b;
  auto* tracker = b.Put(new YTracker(&b.owner, T("T"), Units(), true, Units(), true));
  static_cast<YDoubleValue*>(tracker->maximum)->Set(3000);
  b.Press(tracker, E::kRightDown, 50, 5, E::kRightButton);
  EXPECT_EQ(static_cast<YDoubleValue*>(tracker->maximum)->Get(), 4000);
  b.Key(tracker, E::kVkEscape);
  EXPECT_EQ(static_cast<YDoubleValue*>(tracker->maximum)->Get(), 3000);
  EXPECT_EQ(Of(tracker), 2000) << "the bottom limit was not dragged";
  b.Press(tracker, E::kRightUp, 50, 5, 0);

  b.Key(tracker, 35, E::kAlt);
  EXPECT_EQ(static_cast<YDoubleValue*>(tracker->maximum)->Get(), 4000) << "End with Alt: the top limit";
  b.Key(tracker, 35);
  EXPECT_EQ(Of(tracker), 4000) << "End: the bottom limit";
}

TEST(YTracker, FineDragsAndKeysMoveByIncrements) {
  TrackBench b;
  auto* tracker = b.Put(new YTracker(&b.owner, T("T"), Counts(), true, nullptr, false));
  const auto count = [tracker] { return static_cast<YIntValue*>(tracker->value)->Get(); };
  b.Press(tracker, E::kLeftDown, 20, 20, E::kLeftButton | E::kControl);
  EXPECT_EQ(count(), 500) << "a Ctrl press does not jump";
  b.Press(tracker, E::kMouseMove, 20, 17, E::kLeftButton | E::kControl);
  EXPECT_EQ(count(), 503) << "three pixels up give 12 units: three increments";
  EXPECT_EQ(tracker->dragAnchor, (YPoint{20, 20})) << "the pointer is held in place";
  b.Press(tracker, E::kLeftUp, 20, 20, 0);
  b.Key(tracker, E::kVkUp);
  EXPECT_EQ(count(), 505) << "Up: two increments";
  b.Key(tracker, E::kVkUp, E::kControl);
  EXPECT_EQ(count(), 506);
  b.Wheel(-240);
  EXPECT_EQ(count(), 504) << "two notches down";
}

TEST(YKnob, TheLabelComesFromTheDescriptionAndTheTextRightOfTheKnobOpensEntry) {
  Bench b;
  auto* knob = b.Put(new YKnob(&b.owner, T("K"), Units(), true));
  YXmlItem element;
  element.SetAttribute("label", YVariant()).SetText(YString("Gain"));
  knob->LoadDescription(element);
  EXPECT_EQ(knob->YControl::GetCaption(), YString("Gain")) << "the style writes it as the name";
  EXPECT_EQ(knob->controlType, kControlKnob);
  // 60 x 40: the knob's square is 40 wide.
  EXPECT_FALSE(knob->IsEntryZone({30, 20}));
  EXPECT_TRUE(knob->IsEntryZone({45, 20}));
  YXmlItem help;
  knob->StoreHelpInfo(help);
  ASSERT_TRUE(help.HasAttribute("controlname"));
  EXPECT_EQ(help.GetAttribute().ToString(), YString("Knob"));
}

TEST(YKnob, TheBuildingHelpersCaptionAndPlaceTheirKnobs) {
  Bench b;
  YKnob* first = AddKnob(&b.owner, YCaptionHandle(YString("Gain"), 8), T("Gain"), Units(), true);
  ASSERT_EQ(b.owner.layouts.GetCount(), 1);
  YLayout* grid = b.owner.layouts.GetLast();
  ASSERT_NE(dynamic_cast<YGridLayout*>(grid), nullptr);
  auto placed = [grid](YControl* member) {
    for (int32_t i = 0; i < grid->members.GetCount(); ++i) {
      if (grid->members[i] == member) return true;
    }
    return false;
  };
  YKnob* second = AddKnob(&b.owner, YCaptionHandle(YString("Pan"), 8), T("Pan"), Units(), true);
  EXPECT_EQ(b.owner.layouts.GetCount(), 1) << "a second knob reuses the grid";
  for (YKnob* knob : {first, second}) {
    EXPECT_TRUE(placed(knob));
    EXPECT_EQ(YGridLayout::HorizontalSpan(*knob), 2);
    EXPECT_EQ(knob->GetLabel().Get()->textFlags, 25);
  }
  EXPECT_EQ(first->YControl::GetCaption(), YString("Gain"));
  // The knob's copy keeps the caller's later edits out.
  YCaptionHandle shared(YString("Mix"), 8);
  SetKnobCaption(first, shared);
  shared.Edit().textFlags = 0;
  EXPECT_EQ(first->GetLabel().Get()->textFlags, 25);

  YKnob* last = AddKnobToLastLayout(&b.owner, "Width", T("Width"), Units(), true);
  EXPECT_TRUE(placed(last));
  EXPECT_EQ(last->YControl::GetCaption(), YString("Width"));
  EXPECT_EQ(last->GetLabel().Get()->textFlags, YCaptionHandle::kValueFlags);
}

}  // namespace
