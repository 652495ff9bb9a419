/*
 * Creates X11 windows and talks to the window manager about them, either by writing properties on
 * a window or by sending client messages to the root. CreateNativeWindow makes the window and
 * leaves it unmapped with its first hints in place; the other functions adjust or query a window
 * by its id later. The one piece of state kept between calls is an error counter that creation
 * uses around a temporary Xlib error handler.
 */
#include "x11/window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

namespace platform::x11 {

namespace {

// Errors seen while CreateNativeWindow has its handler installed. Xlib's error handler is
// process-wide and has no user argument, so the count lives in a global and two creations must not
// overlap.
int g_createErrors = 0;
// Stands in for Xlib's default handler, which ends the process on a protocol error; here a refused
// window becomes a count.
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

void SetOverrideRedirect(void* connection, unsigned long window, bool overrideRedirect) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = overrideRedirect ? True : False;
  XChangeWindowAttributes(static_cast<Display*>(connection), window, CWOverrideRedirect,
                          &attributes);
}

void SetMaximizedState(void* connection, unsigned long window, bool maximized, bool mapped) {
  Display* display = static_cast<Display*>(connection);
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom both[2] = {XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                        XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
  if (mapped) {
    // The manager owns the state of a mapped window: it is asked, as the desktop's rules say.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = maximized ? 1 : 0;  // _NET_WM_STATE_ADD, _REMOVE
    event.xclient.data.l[1] = static_cast<long>(both[0]);
    event.xclient.data.l[2] = static_cast<long>(both[1]);
    event.xclient.data.l[3] = 1;  // a normal application
    // A client message sent to the root with the two substructure masks reaches the client that
    // selected them there, which is the window manager.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    return;
  }
  // Unmapped, the window's own property says it; the other states in it stay.
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<Atom> atoms;
  if (XGetWindowProperty(display, window, state, 0, 64, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    if (type == XA_ATOM && format == 32) {
      // Xlib hands out format 32 data as an array of long, eight bytes each on 64-bit Linux, so
      // the elements must not be read as uint32_t.
      const auto* held = reinterpret_cast<const unsigned long*>(data);
      // The maximized atoms are dropped in either case and appended again below if wanted, which
      // avoids duplicates. With ABOVE and VERT held, maximizing writes ABOVE, VERT, HORZ and
      // restoring writes ABOVE alone.
      for (unsigned long i = 0; i < count; ++i)
        if (held[i] != both[0] && held[i] != both[1]) atoms.push_back(static_cast<Atom>(held[i]));
    }
    XFree(data);
  }
  if (maximized) atoms.insert(atoms.end(), both, both + 2);
  XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(atoms.data()),
                  static_cast<int>(atoms.size()));
}

unsigned long WmStateAtom(void* display) {
  return XInternAtom(static_cast<Display*>(display), "WM_STATE", False);
}

// iconic is written only when true is returned; on false the caller's value stays as it was.
bool ReadIconicState(void* connection, unsigned long window, bool& iconic) {
  Display* display = static_cast<Display*>(connection);
  const Atom state = static_cast<Atom>(WmStateAtom(display));
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The property's type is the WM_STATE atom itself. With any other type the server returns no
  // items, so count is 0 and the state is reported as unread.
  if (XGetWindowProperty(display, window, state, 0, 2, False, state, &type, &format, &count, &after,
                         &data) != Success ||
      data == nullptr) {
    return false;
  }
  const bool read = format == 32 && count >= 1;
  if (read) iconic = reinterpret_cast<const unsigned long*>(data)[0] == IconicState;
  XFree(data);
  return read;
}

void Iconify(void* connection, unsigned long window) {
  Display* display = static_cast<Display*>(connection);
  XIconifyWindow(display, window, DefaultScreen(display));
}

void InvertScreenFrame(void* connection, int32_t x, int32_t y, int32_t width, int32_t height) {
  Display* display = static_cast<Display*>(connection);
  const Window root = DefaultRootWindow(display);
  XGCValues values{};
  // XOR with all 24 colour bits set is its own inverse: pixel 0x123456 becomes 0xEDCBA9, and a
  // second drawing turns it back.
  values.function = GXxor;
  values.foreground = 0xFFFFFF;
  // Without this the windows on the screen would clip the drawing, and the frame would show only
  // on the bare root.
  values.subwindow_mode = IncludeInferiors;
  GC gc = XCreateGC(display, root, GCFunction | GCForeground | GCSubwindowMode, &values);
  // Four nested outlines, the outer one on the rectangle's own edges.
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t w = width - 2 * i;
    const int32_t h = height - 2 * i;
    // Stops before a negative size turns into a huge unsigned one. With enough height, a width of
    // 5 gives outlines 5, 3 and 1 wide and no fourth.
    if (w < 0 || h < 0) break;
    XDrawRectangle(display, root, gc, x + i, y + i, static_cast<unsigned>(w),
                   static_cast<unsigned>(h));
  }
  XFreeGC(display, gc);
}

// Climbs from window towards the root, noting the first window that carries WM_STATE and the last
// one below the root. For an editor inside a host window inside the manager's frame, the host
// window becomes client and the frame topmost.
void RaiseTopLevel(void* connection, unsigned long window) {
  Display* display = static_cast<Display*>(connection);
  if (display == nullptr || window == 0) return;
  const Window root = DefaultRootWindow(display);
  const Atom wmState = static_cast<Atom>(WmStateAtom(display));
  // Up to the child of the root; the client window a manager manages carries WM_STATE.
  Window client = 0;
  Window topmost = window;
  for (Window at = window; at != 0 && at != root;) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // A read of length zero transfers no data but still reports the type, which is nonzero exactly
    // when the property exists. The test on client keeps the innermost match and saves later
    // requests.
    if (client == 0 && XGetWindowProperty(display, at, wmState, 0, 0, False, AnyPropertyType, &type,
                                          &format, &items, &after, &data) == Success) {
      if (type != 0) client = at;
    }
    if (data != nullptr) XFree(data);
    Window up = 0;
    Window rootReturn = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, at, &rootReturn, &up, &children, &count) == 0) break;
    if (children != nullptr) XFree(children);
    topmost = at;
    at = up;
  }
  // No manager has marked a window, so nobody would answer the message; the server restacks the
  // root's child directly.
  if (client == 0) {
    XRaiseWindow(display, topmost);
    return;
  }
  // A pager's request: the plug-in asks on the user's behalf, as a click in it did.
  SendToWindowManager(display, client, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
}

void SendToWindowManager(void* connection, unsigned long window, const char* messageType,
                         long first, long second) {
  Display* display = static_cast<Display*>(connection);
  if (display == nullptr) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, messageType, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = first;
  event.xclient.data.l[1] = second;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void SetSizeHints(void* connection, unsigned long window, int32_t x, int32_t y, int32_t width,
                  int32_t height, int32_t minWidth, int32_t minHeight, int32_t maxWidth,
                  int32_t maxHeight) {
  Display* display = static_cast<Display*>(connection);
  XSizeHints* hints = XAllocSizeHints();
  if (display == nullptr || hints == nullptr) return;
  const auto side = [](int32_t value) { return std::clamp(value, 1, 32767); };
  hints->flags = PPosition | PSize | PMinSize | PMaxSize | PWinGravity;
  hints->x = x;
  hints->y = y;
  hints->width = side(width);
  hints->height = side(height);
  hints->min_width = side(minWidth);
  hints->min_height = side(minHeight);
  // The maximum never falls below the minimum: with a minimum of 400 and a maximum of 300 both end
  // up 400, which fixes that side.
  hints->max_width = std::max(side(maxWidth), hints->min_width);
  hints->max_height = std::max(side(maxHeight), hints->min_height);
  hints->win_gravity = StaticGravity;
  XSetWMNormalHints(display, window, hints);
  XFree(hints);
}

// The window is made first and its errors are collected synchronously; the title and the manager's
// hints follow only once it is known to exist.
unsigned long CreateNativeWindow(void* connection, const WindowParameters& p, std::string& error) {
  Display* display = static_cast<Display*>(connection);
  if (display == nullptr) {
    error = "There is no X display.";
    return 0;
  }
  const Window parent = p.parent != 0 ? p.parent : DefaultRootWindow(display);
  XSetWindowAttributes attributes{};
  attributes.event_mask = WindowEventMask();
  // A popup with a parent is made as an ordinary child: managers deal with children of the root,
  // so the flag matters only there.
  attributes.override_redirect = p.popup && p.parent == 0 ? True : False;
  attributes.background_pixmap = None;
  attributes.border_pixel = 0;
  // X refuses sizes of 0 and sizes beyond 16 bits.
  const unsigned width = static_cast<unsigned>(std::clamp(p.width, 1, 32767));
  const unsigned height = static_cast<unsigned>(std::clamp(p.height, 1, 32767));
  // Delivers errors from earlier requests to the handler still in place, so that the count
  // starting at zero below covers the creation alone.
  XSync(display, False);
  g_createErrors = 0;
  auto* previous = XSetErrorHandler(&CountCreateError);
  // XCreateWindow picks the id on the client side and returns without waiting, so a nonzero id
  // does not prove that the window exists.
  const Window window =
      XCreateWindow(display, parent, std::clamp(p.x, -32768, 32767), std::clamp(p.y, -32768, 32767),
                    width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWEventMask | CWOverrideRedirect | CWBackPixmap | CWBorderPixel, &attributes);
  // Waits until the server has dealt with the creation. Without it an error could arrive after the
  // previous handler is back.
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
      // The flag says that the decorations field is valid, and the zero in that field asks for
      // none. The elements are long because Xlib expects that for format 32.
      const unsigned long hints[5] = {kMotifDecorationsFlag, 0, 0, 0, 0};
      const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
      XChangeProperty(display, window, motif, motif, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(hints), 5);
    }
    // Writing the property directly works because the window is not mapped yet; afterwards such a
    // change has to go through the manager, as in SetMaximizedState.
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
      size->flags = PPosition | PSize | PWinGravity;
      size->win_gravity = StaticGravity;
      size->x = p.x;
      size->y = p.y;
      size->width = static_cast<int>(width);
      size->height = static_cast<int>(height);
      XSetWMNormalHints(display, window, size);
      XFree(size);
    }
  }
  // Xlib buffers requests; this sends the hints out now rather than with some later call.
  XFlush(display);
  return window;
}

}  // namespace platform::x11
