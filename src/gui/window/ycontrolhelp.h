#pragma once
// What a control asks for when the user wants its help: the one-entry context menu of a
// right click and the help window, and the question before a window closes. They belong to
// the GUI module, which registers itself here; without one a control offers no help.
#include <cstdint>

#include "core/yarray.h"
#include "gui/window/ywindowsystem.h"

class YControl;

class YControlHelp {
 public:
  virtual ~YControlHelp() = default;
  // Shows the entries modally as a popup menu over control; the chosen command, 0 for none.
  virtual int32_t ShowMenu(YControl* control, const YArray<YMenuEntry>& entries) = 0;
  // Builds and shows the help window of control.
  virtual void ShowControlHelp(YControl* control) = 0;
  // Asks whether window, which wants its closing confirmed, may close. Without a way to
  // ask, it stays open rather than close unasked.
  virtual bool ConfirmClose(YControl* window) {
    static_cast<void>(window);
    return false;
  }
};

inline YControlHelp*& ControlHelpSlot() {
  static YControlHelp* help = nullptr;
  return help;
}
inline YControlHelp* GetControlHelp() { return ControlHelpSlot(); }
inline void SetControlHelp(YControlHelp* help) { ControlHelpSlot() = help; }
