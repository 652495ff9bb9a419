// The tie between a control and its parameter.
#include "gui/description/ycontrolbinding.h"

#include "control/ymultiparameter.h"
#include "gui/controlbase/ycontrol.h"
#include "plugin/ycontrolevent.h"
#include "plugin/yparameter.h"

YControlBinding::YControlBinding(YParameter& boundParameter, YControl* boundControl)
    : parameter(&boundParameter), control(boundControl) {
  control->changeEvent.AddHandler(this, &YControlBinding::OnControlChanged);
  control->rawInputEvent.AddHandler(this, &YControlBinding::OnRawInput);
  parameter->Changed.AddHandler(this, &YControlBinding::OnParameterChanged);
  parameter->SetControl(control);
}

YControlBinding::~YControlBinding() {
  if (parameter->GetControl() == control) parameter->SetControl(nullptr);
}

void YControlBinding::OnControlChanged(YEventArgs* args) {
  static_cast<void>(args);
  // The control edited the parameter's value object itself: the parameter takes it over,
  // tells the host and posts the change to the parameter's other controls.
  parameter->SetValueAndNotify(true, false, true);
}

void YControlBinding::OnRawInput(YRawInputArgs* args) {
  if (args == nullptr || args->event == nullptr) return;
  const int32_t type = args->event->type;
  if (type != YControlEvent::kEditStart && type != YControlEvent::kEditEnd) return;
  // The host sees one gesture from the press to the release.
  YControlEvent gesture = *args->event;
  YGestureArgs gestureArgs;
  gestureArgs.sender = control;
  gestureArgs.event = &gesture;
  parameter->RaiseGesture(&gestureArgs);
}

void YControlBinding::OnParameterChanged(YEventArgs* args) {
  static_cast<void>(args);
  if (listOwner != nullptr) listOwner->UpdateGUIControls(true);
  control->Actualise();
}
