#include "x11/window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace platform::x11 {

namespace {

int g_createErrors = 0;
int CountCreateError(Display*, XErrorEvent*) {
  ++g_createErrors;
  return 0;
}

// The layout of _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr unsigned long kMotifDecorationsFlag = 1UL << 1;

}  // namespace

long WindowEventMask() {
  return ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
         ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask |
         FocusChangeMask | PropertyChangeMask;
}

unsigned long DeleteWindowAtom(void* display) {
  return XInternAtom(static_cast<Display*>(display), "WM_DELETE_WINDOW", False);
}

unsigned long CreateNativeWindow(void* connection, const WindowParameters& p, std::string& error) {
  Display* display = static_cast<Display*>(connection);
  if (display == nullptr) {
    error = "There is no X display.";
    return 0;
  }
  const Window parent = p.parent != 0 ? p.parent : DefaultRootWindow(display);
  XSetWindowAttributes attributes{};
  attributes.event_mask = WindowEventMask();
  attributes.override_redirect = p.popup && p.parent == 0 ? True : False;
  attributes.background_pixmap = None;
  attributes.border_pixel = 0;
  // X refuses sizes of 0 and sizes beyond 16 bits.
  const unsigned width = static_cast<unsigned>(std::clamp(p.width, 1, 32767));
  const unsigned height = static_cast<unsigned>(std::clamp(p.height, 1, 32767));
  XSync(display, False);
  g_createErrors = 0;
  auto* previous = XSetErrorHandler(&CountCreateError);
  const Window window =
      XCreateWindow(display, parent, std::clamp(p.x, -32768, 32767), std::clamp(p.y, -32768, 32767),
                    width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWEventMask | CWOverrideRedirect | CWBackPixmap | CWBorderPixel, &attributes);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (window == 0 || g_createErrors != 0) {
    error = p.parent != 0 ? "The host's window does not take a child."
                          : "The X server refuses the window.";
    if (window != 0 && g_createErrors == 0) XDestroyWindow(display, window);
    return 0;
  }
  if (!p.title.empty()) {
    XStoreName(display, window, p.title.c_str());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(p.title.data()),
                    static_cast<int>(p.title.size()));
  }
  if (p.parent == 0 && !p.popup) {
    Atom protocols[] = {static_cast<Atom>(DeleteWindowAtom(display))};
    XSetWMProtocols(display, window, protocols, 1);
    if (!p.decorated) {
      const unsigned long hints[5] = {kMotifDecorationsFlag, 0, 0, 0, 0};
      const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
      XChangeProperty(display, window, motif, motif, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(hints), 5);
    }
    if (p.above) {
      const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
      XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(&above), 1);
    }
    if (p.utility) {
      const Atom utility = XInternAtom(display, "_NET_WM_WINDOW_TYPE_UTILITY", False);
      XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                      32, PropModeReplace, reinterpret_cast<const unsigned char*>(&utility), 1);
    }
    if (p.transientFor != 0) XSetTransientForHint(display, window, p.transientFor);
    // The manager places the window where it was asked to be.
    XSizeHints* size = XAllocSizeHints();
    if (size != nullptr) {
      size->flags = PPosition | PSize;
      size->x = p.x;
      size->y = p.y;
      size->width = static_cast<int>(width);
      size->height = static_cast<int>(height);
      XSetWMNormalHints(display, window, size);
      XFree(size);
    }
  }
  XFlush(display);
  return window;
}

}  // namespace platform::x11
