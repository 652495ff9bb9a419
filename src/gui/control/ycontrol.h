#pragma once
// What the plug-in core calls of a control that shows a parameter.

class YControl {
 public:
  virtual ~YControl() = default;

  virtual void SetEnabled(bool enabled) = 0;
  virtual void SetVisible(bool visible) = 0;
  // Shows a normalized value (a switch's state, a knob's position).
  virtual void SetValue(double normalized) = 0;

 protected:
  YControl() = default;
};
