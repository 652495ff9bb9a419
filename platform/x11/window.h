#pragma once
// The native X windows of the window system: top-levels with the hints that window managers
// read (decorations through _MOTIF_WM_HINTS, _NET_WM_STATE_ABOVE, the utility type,
// WM_TRANSIENT_FOR, WM_DELETE_WINDOW), override-redirect popups that no manager touches, and
// the editor window made as a child of the host's own window, which then moves with it.
#include <cstdint>
#include <string>

namespace platform::x11 {

struct WindowParameters {
  // The host's window for an embedded editor; 0 makes a top-level (or a popup).
  unsigned long parent = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 1;
  int32_t height = 1;
  bool decorated = true;
  // Override-redirect: menus and tooltips, placed where asked and never managed.
  bool popup = false;
  bool above = false;
  bool utility = false;
  unsigned long transientFor = 0;
  // UTF-8.
  std::string title;
};

// The events every window of the framework listens to.
long WindowEventMask();

// Creates the window (unmapped); 0 with the reason in error when the server refuses.
unsigned long CreateNativeWindow(void* display, const WindowParameters& parameters,
                                 std::string& error);

// Whether the next mapping of the unmapped window bypasses the window manager, as a menu's
// does: placed where asked, never decorated or moved.
void SetOverrideRedirect(void* display, unsigned long window, bool overrideRedirect);

// Tells the window manager the top-level is maximized or not (_NET_WM_STATE_MAXIMIZED_VERT
// and _HORZ): a mapped window asks the manager through the root, an unmapped one carries the
// state for its mapping.
void SetMaximizedState(void* display, unsigned long window, bool maximized, bool mapped);

// What the window manager's WM_STATE property of the top-level says: true with iconic set
// when the property is there (IconicState or not), false when no manager has set it.
bool ReadIconicState(void* display, unsigned long window, bool& iconic);

// The WM_STATE atom, whose PropertyNotify tells that the manager changed the state.
unsigned long WmStateAtom(void* display);

// Asks the window manager to iconify the top-level (WM_CHANGE_STATE); mapping it again
// brings it back.
void Iconify(void* display, unsigned long window);

// Draws the rectangle's outline inverted on the whole screen, over every window; drawn
// again with the same values it is gone.
void InvertScreenFrame(void* display, int32_t x, int32_t y, int32_t width, int32_t height);

// Tells the window manager (WM_NORMAL_HINTS) where the top-level asks to be and the size
// limits it keeps; its place is its own corner's (static gravity), not its frame's.
void SetSizeHints(void* display, unsigned long window, int32_t x, int32_t y, int32_t width,
                  int32_t height, int32_t minWidth, int32_t minHeight, int32_t maxWidth,
                  int32_t maxHeight);

// Asks the window manager something about window through the root (a client message of
// format 32 with the message type named and its first two data values).
void SendToWindowManager(void* display, unsigned long window, const char* messageType, long first,
                         long second);

// Brings the top-level that holds window (a host's window an editor is embedded in) to the
// front: the window manager is asked to activate it (_NET_ACTIVE_WINDOW), and without one the
// server raises it.
void RaiseTopLevel(void* display, unsigned long window);

// The window manager's WM_DELETE_WINDOW atom that a ClientMessage of WM_PROTOCOLS carries when the user closes
// a top-level through its manager.
unsigned long DeleteWindowAtom(void* display);

}  // namespace platform::x11
