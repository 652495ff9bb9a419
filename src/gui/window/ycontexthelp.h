#pragma once
// The help the user reaches from a control: the right-click menu "Help" and, in windows
// with helpKeys, F1 or Ctrl+H over a control. The help window is an information box titled
// "Help" with the control's own text, the texts of its parts and sub-controls and a hint
// about F1. The window manager registers it while a window system runs.
#include <cstdint>

#include "core/ystring.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/window/ycontrolhelp.h"

class YControl;
class YXmlItem;

// The tag sets every help markup starts with.
extern const char* const kHelpTagSets;

// The base's help entry: "info" holds the control's help text when it has one.
void StoreHelpInfo(const YControl& control, YXmlItem& item);
// The listed help of the control's parts and sub-controls; empty unless the control shows
// its sub-controls' help.
YString BuildSubControlHelp(const YControl& control);
// The whole markup of the control's help window; empty when there is nothing to show.
YString BuildControlHelpMarkup(YControl& control);
// Shows the help window of control, when it has help to show.
void ShowControlHelp(YControl* control);
// The help of control, shown for the window of from.
void ShowHelpWindow(YControl* from, YControl* control);
// Whether the window may close: at once without confirmClose, else the user's answer to
// the close question.
bool ConfirmClose(YControl* window);

// The menu is the framework's popup menu; the help window and the close question are the
// framework's boxes.
class YGuiControlHelp : public YPopupMenuControlHelp {
 public:
  void ShowControlHelp(YControl* control) override;
  bool ConfirmClose(YControl* window) override { return ::ConfirmClose(window); }
};

// The manager's help, registered from the window system's start to its end.
void InstallContextHelp();
void RemoveContextHelp();
