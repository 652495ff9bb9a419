#pragma once
// What a control asks for when the user wants its help: the one-entry context menu of a
// right click and the help window. Both belong to the GUI module, which registers itself
// here; without one a control offers no help.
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
};

inline YControlHelp*& ControlHelpSlot() {
  static YControlHelp* help = nullptr;
  return help;
}
inline YControlHelp* GetControlHelp() { return ControlHelpSlot(); }
inline void SetControlHelp(YControlHelp* help) { ControlHelpSlot() = help; }
