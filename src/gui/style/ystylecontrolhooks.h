#pragma once
// What the textured style asks of the controls it paints beyond the control base: their
// values, check state and scroll thumb. The standard controls implement it next to YControl;
// a control without it paints as one without values.
#include <cstdint>

#include "core/ystring.h"
#include "gui/controlbase/ycontrol.h"
#include "plugin/ycontrolevent.h"

class YStyleControlHooks {
 public:
  virtual ~YStyleControlHooks() = default;
  // The control's value objects (0 to 2) and each one's value normalised to 0..1.
  virtual int32_t GetStyleValueCount() const { return 0; }
  virtual double GetStyleValue(int32_t) const { return 0; }
  // Where a knob's arc starts: 0.5 for a bipolar value.
  virtual double GetStyleValueOrigin() const { return 0; }
  // Whether the control asks for the value field beside its tracker or knob.
  virtual bool WantsStyleValueButton() const { return false; }
  // The text a knob shows under its name.
  virtual YString GetStyleValueText() const { return {}; }
  // Check boxes: 0 off, 1 on, 2 grayed; radio buttons take the radio record.
  virtual int32_t GetStyleCheckValue() const { return 0; }
  virtual bool IsStyleRadioButton() const { return false; }
  // Scroll bars: where the thumb lies along the bar for the style's arrow length and
  // smallest thumb; false without one.
  virtual bool GetStyleThumb(int32_t, int32_t, int32_t&, int32_t&) { return false; }
  virtual bool IsStyleThumbDragged() const { return false; }
  // A press on the bar, with the length of its arrows: the bar steps, pages or starts
  // dragging its thumb.
  virtual void StyleScrollBarClick(YControlEvent&, int32_t) {}
};

inline YStyleControlHooks* StyleHooksOf(YControl* control) {
  return dynamic_cast<YStyleControlHooks*>(control);
}
inline uint8_t StyleVisualStateOf(YControl* control) {
  uint8_t state = 0;
  control->GetVisualState(state);
  return state;
}
