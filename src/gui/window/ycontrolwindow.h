#pragma once
// Turning window controls into top-level windows and running them: creation of the native
// window, owners, placing on the screen, hiding (with the window's state file), and showing
// modally, modelessly or as a popup. A window starts hidden; its owner's hiding hides it.
#include <cstdint>

#include "core/ystring.h"
#include "gui/window/ywindowsystem.h"
#include "plugin/ygeometry.h"

namespace ycontrolwindow {

// Makes control a top-level window owned by owner's window (none for a null owner or the
// GUI root) and creates its native window, hidden. A position with a coordinate above 0
// and a width of at least 2 set the place and the size (style units scaled to pixels);
// otherwise the control keeps them. The native window is never smaller than 16 x 16 and
// its size is rounded up to the manager's size step.
void CreateWindow(YWindowControl* control, YWindowControl* owner, const YString& title,
                  int32_t options, YPoint position, YExtent size, bool toolWindow);
// The native window of a control that is already its own window (the editor's root); false
// when it has one.
bool CreateNativeWindow(YWindowControl* control, int32_t options, bool toolWindow);
// Makes owner's window this window's owner (null: none).
void SetOwnerWindow(YWindowControl* control, YWindowControl* owner);
// Embeds the window in a foreign window (null takes it out); the embedded flag follows.
void SetNativeParent(YWindowControl* control, void* parent, int32_t option);
// Moves the window's top-left corner to point, kept inside the work area of its monitor.
void PlaceWindowAt(YWindowControl* control, YPoint point);

// Hides the window and every window it owns; with autoSaveState (and, with
// saveOnlyIfAccepted, only when not cancelled) its state file is written first.
void HideWindow(YWindowControl* control);
// Shows the window (its first layout reads its state file), gives the focus to the first
// control of its ring that takes it when none has it, shows again the owned windows that
// were shown, and activates it; the activated window (null without a native window).
YControl* ShowWindow(YWindowControl* control);
// Runs the window modally; its result (cancelled at once without a native window).
int32_t ShowModal(YWindowControl* control);
void ShowModeless(YWindowControl* control);
// Places a popup centred on the anchor, below it with below, inside the work area.
void ShowPopupAt(YWindowControl* control, YControl* anchor, bool below);
// Ends a running modal window with result; any other window stores result and closes.
// Nothing without a native window.
void CloseWindow(YWindowControl* control, int32_t result);
// Closes what the window owns, then, when it is visible, hides it, activates its owner,
// ends the message loop when the manager quits on the last window and none is left open,
// and posts its closeEvent.
void Close(YWindowControl* control);
// Cancels what the window owns, then ends a running modal window with the cancelled result
// or stores that result and closes any other window.
void CancelWindow(YWindowControl* control);
// Destroys the native window and takes the window out of the manager's list and its owner's.
void DetachNativeWindow(YWindowControl* control);
// The work area of the control's window (of the primary monitor without a native window)
// in style units of the control's style; empty without a window system.
YExtent GetAvailableSize(YControl* control);

}  // namespace ycontrolwindow
