#pragma once
// Clears a control's upper-case flag for a scope and puts it back, also when painting throws:
// values, units and axis labels keep their letter case under a style that capitalises
// control fonts ("kHz" is not "KHZ").
#include <cstdint>

#include "gui/controlbase/ycontrol.h"

class YUpperCaseOff {
 public:
  explicit YUpperCaseOff(YControl& control) : control_(control), saved_(control.flags.upperCase) {
    control_.flags.upperCase = 0;
  }
  ~YUpperCaseOff() { control_.flags.upperCase = saved_; }
  YUpperCaseOff(const YUpperCaseOff&) = delete;
  YUpperCaseOff& operator=(const YUpperCaseOff&) = delete;

 private:
  YControl& control_;
  uint8_t saved_;
};
