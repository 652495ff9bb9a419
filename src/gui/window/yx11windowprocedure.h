#pragma once
// The X11 window procedure's translation: one X event of a window into the control events
// its control tree takes. X reports no double clicks, so a second press of the same button
// close in time and place becomes the double click in place of its press; the wheel's
// buttons 4 and 5 become wheel steps of 120; keys become their virtual key codes, and the
// text a key types becomes one character event per UTF-16 unit.
#include <cstdint>
#include <vector>

#include "plugin/ycontrolevent.h"
#include "x11/input.h"

class YX11WindowProcedure {
 public:
  YX11WindowProcedure() = default;
  // Closes the input context.
  ~YX11WindowProcedure();
  YX11WindowProcedure(const YX11WindowProcedure&) = delete;
  YX11WindowProcedure& operator=(const YX11WindowProcedure&) = delete;

  // Opens the input context of the window (display a Display*) that Xutf8LookupString reads
  // a key's text through; without one, or when the server has no input method, a key's text
  // comes from the keyboard map alone (XLookupString, Latin-1).
  void OpenInputContext(void* display, unsigned long window);

  // Appends the control events of event (an XEvent*) to out; input X events that carry no
  // control event (a release of a wheel button, a key without code or text) append nothing.
  void Translate(void* event, std::vector<YControlEvent>& out);

  // The modifier bits of an X event's state mask.
  static uint8_t Modifiers(uint32_t state);

 private:
  platform::x11::DoubleClicks doubleClicks_;
  void* method_ = nullptr;
  void* context_ = nullptr;
};
