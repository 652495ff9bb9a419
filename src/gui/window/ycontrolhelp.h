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
  // The same for menus whose commands start at 0 (the settings menu's 50 % is 0): the chosen
  // command, -1 for none.
  virtual int32_t ShowMenuOrNone(YControl* control, const YArray<YMenuEntry>& entries) {
    const int32_t chosen = ShowMenu(control, entries);
    return chosen != 0 ? chosen : -1;
  }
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

// The context menu of a control that edits a value: "Default value" (command 1) and, for a
// control with a help text, "Help" (command 2).
constexpr int32_t kValueMenuDefault = 1;
constexpr int32_t kValueMenuHelp = 2;
inline void AddValueMenuEntries(YArray<YMenuEntry>& entries, bool withHelp) {
  const auto add = [&entries](const char* text, const char* description, int32_t icon, int32_t command) {
    YMenuEntry entry;
    entry.caption = YString::ConstructFromAscii(text);
    entry.tooltip = YString::ConstructFromAscii(description);
    entry.icon = icon;
    entry.command = command;
    entries.Add(entry);
  };
  add("Default value", "Resets the parameter to its default value.", 116, kValueMenuDefault);
  if (withHelp) add("Help", "Displays information about the parameter.", 30, kValueMenuHelp);
}
