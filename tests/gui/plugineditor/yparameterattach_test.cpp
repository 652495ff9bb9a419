/*
 * Binds parameters to controls with YParameter::AttachControl and checks the traffic both ways: a
 * control's change or raw input reaches the parameter if its option bits ask for it, and the
 * parameter's Changed event actualises the control. The link is also filed in the control's tag
 * table, which GetAttachedValue depends on. The small helper types count what arrives, so the
 * tests raise events by hand and then read the counters.
 */
#include <gtest/gtest.h>

#include <memory>

#include "gui/controlbase/ycontrol.h"
#include "plugin/ycontrolevent.h"
#include "plugin/yparameter.h"

namespace {

class ValueParameter : public YParameter {
 public:
  // Returns the plain field, so a test can move the value without raising an event.
  double GetNormalized() override { return value; }
  // Notes the value before passing it on, because the base call is what reports the change to the
  // listeners.
  void SetTargetNormalized(double x) override {
    target = x;
    YParameter::SetTargetNormalized(x);
  }
  double value = 0.25;
  // Lies outside the normalized range 0 to 1, so a target that was never set can be told from a
  // real one.
  double target = -1;
};

struct ActualisedControl : YControl {
  void Actualise() override { ++actualised; }
  int actualised = 0;
};

struct Recorder : YEventReceiver {
  void OnValue(YEventArgs* args) { sender = args->sender, ++values; }
  void OnGesture(YGestureArgs* args) {
    // Stores the event's type rather than the event, which lives on the stack of RaiseInput and is
    // gone when the test looks.
    ++gestures;
    gestureSender = args->sender;
    gestureType = args->event != nullptr ? args->event->type : -1;
  }
  int values = 0, gestures = 0, gestureType = 0;
  void* sender = nullptr;
  void* gestureSender = nullptr;
};

// Sends the event straight through the control's rawInputEvent, so no window or real mouse is
// needed.
void RaiseInput(YControl& control, int32_t type) {
  YControlEvent event;
  event.type = type;
  YRawInputArgs args;
  args.sender = &control;
  args.event = &event;
  control.rawInputEvent.ExecuteImmediately(&args);
}

}  // namespace

TEST(YParameterAttachControl, TheOptionBitsChooseWhichControlEventsTheParameterFollows) {
  struct Case {
    uint8_t optionsB;
    bool followsChange;
    bool forwardsInput;
  };
  const Case cases[] = {
      {YParameter::kFollowsControlChange, true, false},
      {YParameter::kForwardsControlInput, false, true},
      {YParameter::kFollowsControlChange | YParameter::kForwardsControlInput, true, true},
      {0, false, false},
  };
  for (const Case& c : cases) {
    ValueParameter parameter;
    parameter.optionsB = c.optionsB;
    ActualisedControl control;
    Recorder recorder;
    parameter.ValueChanged.AddHandler(&recorder, &Recorder::OnValue);
    parameter.Gesture.AddHandler(&recorder, &Recorder::OnGesture);
    YParameter::AttachControl(&parameter, &control);
    // Attaching the same pair again binds nothing twice.
    YParameter::AttachControl(&parameter, &control);
    EXPECT_EQ(parameter.GetControl(), &control);

    // Writing the field tells nobody; the control's change event on the next line is what makes a
    // following parameter pick up 0.75.
    parameter.value = 0.75;
    ExecuteOnChange(&control);
    // The parameter takes the control's value over and reports it.
    EXPECT_EQ(recorder.values, c.followsChange ? 1 : 0);
    EXPECT_EQ(parameter.target, c.followsChange ? 0.75 : -1);
    RaiseInput(control, YControlEvent::kMouseMove);
    EXPECT_EQ(recorder.gestures, c.forwardsInput ? 1 : 0);
    if (c.forwardsInput) {
      EXPECT_EQ(recorder.gestureType, YControlEvent::kMouseMove);
      EXPECT_EQ(recorder.gestureSender, &control);
    }
    // The parameter's own change, whatever its options, actualises the control.
    YEventArgs args;
    args.sender = &parameter;
    parameter.Changed.ExecuteImmediately(&args);
    // The count covers the whole case: a second binding would make it 2, and so would a control
    // change or raw input that actualised the control as well.
    EXPECT_EQ(control.actualised, 1);
  }
}

TEST(YParameterAttachControl, ASecondParameterTakesTheSameTagEntryAndBothStaySubscribed) {
  auto first = std::make_unique<ValueParameter>();
  ValueParameter second;
  ActualisedControl control;
  // Another tag at the probe's start: the parameter takes the next free entry.
  control.tags.FileReference(MakeTag('A', 'B', 'C', 'D'), &control, 2);
  YParameter::AttachControl(first.get(), &control);
  EXPECT_EQ(control.GetAttachedValue(), first.get());
  // Entry 2 is held by the other tag, so the search that begins at kFirstValueEntry ends at 3.
  EXPECT_EQ(control.tags.ReferenceIndex(kTagParameter, YControl::kFirstValueEntry), 3);
  YParameter::AttachControl(&second, &control);
  EXPECT_EQ(control.GetAttachedValue(), &second);
  // The second parameter replaces the pointer in entry 3 instead of moving on to entry 4, as the
  // parameter tag is already there.
  EXPECT_EQ(control.tags.ReferenceIndex(kTagParameter, YControl::kFirstValueEntry), 3);
  Recorder recorder;
  first->ValueChanged.AddHandler(&recorder, &Recorder::OnValue);
  second.ValueChanged.AddHandler(&recorder, &Recorder::OnValue);
  ExecuteOnChange(&control);
  // The table names just the second parameter, yet both handlers are still on the control's change
  // event, so one change makes two reports.
  EXPECT_EQ(recorder.values, 2);
  // The first one's death leaves the second's entry alone.
  first.reset();
  EXPECT_EQ(control.GetAttachedValue(), &second);
}

TEST(YParameterAttachControl, EitherSideMayDieFirst) {
  {
    ValueParameter parameter;
    auto control = std::make_unique<ActualisedControl>();
    YParameter::AttachControl(&parameter, control.get());
    control.reset();
    EXPECT_EQ(parameter.GetControl(), nullptr);
    YEventArgs args;
    // With the control gone this must run without reaching it; a handler left behind would be
    // called on freed memory.
    parameter.Changed.ExecuteImmediately(&args);
  }
  {
    ActualisedControl control;
    auto parameter = std::make_unique<ValueParameter>();
    YParameter::AttachControl(parameter.get(), &control);
    parameter.reset();
    EXPECT_EQ(control.GetAttachedValue(), nullptr);
    EXPECT_EQ(control.changeEvent.GetHandlerCount(), 0);
    // No handler of the dead parameter is left to run.
    EXPECT_FALSE(ExecuteOnChange(&control));
  }
}

TEST(YParameterAttachControl, AFullTagTableStillBindsTheEvents) {
  ValueParameter parameter;
  ActualisedControl control;
  // Fills entries 0 to 15 with tags 1000 to 1015, which leaves the parameter no entry to take.
  for (int32_t tag = 0; tag < 16; ++tag) control.tags.FileReference(1000 + tag, &control, tag);
  YParameter::AttachControl(&parameter, &control);
  EXPECT_EQ(control.GetAttachedValue(), nullptr);
  Recorder recorder;
  parameter.ValueChanged.AddHandler(&recorder, &Recorder::OnValue);
  ExecuteOnChange(&control);
  // The event handlers do not depend on the tag entry: the change still arrives although
  // GetAttachedValue gives null.
  EXPECT_EQ(recorder.values, 1);
}
