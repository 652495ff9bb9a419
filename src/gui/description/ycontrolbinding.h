#pragma once
// The tie between a control and the parameter it edits: the control's edits set the
// parameter and reach the host as one gesture from press to release, and the parameter's
// changes (from the host, the audio side or another control) repaint the control.
#include "core/yevent.h"

class YControl;
class YParameter;
struct YRawInputArgs;

class YControlBinding : public YEventReceiver {
 public:
  // The control becomes the parameter's control (the one whose enabled and visible state
  // the parameter sets).
  YControlBinding(YParameter& boundParameter, YControl* boundControl);
  // The parameter forgets the control when it is still this binding's.
  ~YControlBinding() override;
  YControlBinding(const YControlBinding&) = delete;
  YControlBinding& operator=(const YControlBinding&) = delete;

  YParameter* parameter;
  YControl* control;

 private:
  void OnControlChanged(YEventArgs* args);
  void OnRawInput(YRawInputArgs* args);
  void OnParameterChanged(YEventArgs* args);
};
