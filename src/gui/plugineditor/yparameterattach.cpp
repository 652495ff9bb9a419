// The binding of a parameter to the control that shows it.
#include "gui/controlbase/ycontrol.h"
#include "plugin/ycontrolevent.h"
#include "plugin/yparameter.h"

// Binds both ways: the control's events reach the parameter, as far as its option bits ask at this
// moment, and the parameter's Changed event reaches the control. A null on either side binds
// nothing.
void YParameter::AttachControl(YParameter* parameter, YControl* attached) {
  if (parameter == nullptr || attached == nullptr) return;
  if ((parameter->optionsB & kFollowsControlChange) != 0) {
    attached->changeEvent.AddUniqueHandler(parameter, &YParameter::OnAttachedControlChange);
  }
  if ((parameter->optionsB & kForwardsControlInput) != 0) {
    attached->rawInputEvent.AddUniqueHandler(parameter, &YParameter::OnAttachedControlInput);
  }
  parameter->Changed.AddUniqueHandler(attached, &YControl::ActualiseOnEvent);
  // A table full of other tags leaves the control without an attached value; the events
  // are bound all the same.
  attached->tags.FileReference(kTagParameter, parameter, YControl::kFirstValueEntry);
  // Runs before SetAttachedControl replaces the pointer read here. Attaching the same control
  // again must keep the tag just filed.
  if (YControl* earlier = parameter->GetAttachedControl();
      earlier != nullptr && earlier != attached) {
    earlier->tags.RemoveReference(kTagParameter, parameter, YControl::kFirstValueEntry);
  }
  attached->destroyEvent.AddUniqueHandler(parameter, &YParameter::OnAttachedControlDestroyed);
  parameter->SetAttachedControl(attached);
  parameter->SetControl(attached);
}

void YParameter::OnAttachedControlChange(YEventArgs* args) {
  static_cast<void>(args);
  SetValueAndNotify(true, false, true);
}

// The gesture lives on the stack, so it is valid only during the RaiseGesture call.
void YParameter::OnAttachedControlInput(YRawInputArgs* args) {
  if (args == nullptr) return;
  YGestureArgs gesture;
  gesture.sender = args->sender;
  gesture.event = args->event;
  RaiseGesture(&gesture);
}

// An earlier control can be destroyed after another took its place, so each pointer is cleared
// only while it still names the sender.
void YParameter::OnAttachedControlDestroyed(YEventArgs* args) {
  if (args == nullptr) return;
  if (args->sender == GetAttachedControl()) SetAttachedControl(nullptr);
  if (args->sender == GetControl()) SetControl(nullptr);
}
