/*
 * Wraps the Xlib and Xcursor calls for cursor shapes, pointer grabs and pointer position behind
 * plain types, so callers need no X headers. The functions share no state beyond the display
 * passed in, and a null display makes each of them fail or do nothing. Cursors come back as server
 * resource ids that the caller owns and gives to FreeCursor.
 */
#include "x11/pointer.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>

#include <algorithm>

namespace platform::x11 {

unsigned long LoadSystemCursor(void* connection, const SystemCursor& cursor) {
  Display* display = static_cast<Display*>(connection);
  if (display == nullptr) return 0;
  if (cursor.kind == SystemCursor::kHidden) {
    // A one-pixel cursor whose only pixel is transparent.
    const char blank = 0;
    // The one bitmap is both shape and mask; its zero mask bit leaves the pixel undrawn. The
    // pixmap can be freed as soon as the cursor exists.
    const Pixmap pixmap = XCreateBitmapFromData(display, DefaultRootWindow(display), &blank, 1, 1);
    XColor black{};
    const Cursor hidden = XCreatePixmapCursor(display, pixmap, pixmap, &black, &black, 0, 0);
    XFreePixmap(display, pixmap);
    return hidden;
  }
  if (cursor.kind != SystemCursor::kShape) return 0;
  // The theme's cursor where there is a theme, else the core font's shape.
  Cursor themed = cursor.name != nullptr ? XcursorLibraryLoadCursor(display, cursor.name) : 0;
  // A cursor without a name, or one the theme lookup does not find, takes the font shape.
  return themed != 0 ? themed : XCreateFontCursor(display, cursor.fontShape);
}

unsigned long CreateImageCursor(void* connection, const uint32_t* argb, int32_t width,
                                int32_t height, int32_t hotX, int32_t hotY) {
  Display* display = static_cast<Display*>(connection);
  if (display == nullptr || argb == nullptr || width <= 0 || height <= 0 || width > 1024 ||
      height > 1024)
    return 0;
  XcursorImage* image = XcursorImageCreate(width, height);
  if (image == nullptr) return 0;
  // The hot spot has to lie inside the image: with a width of 32, a hotX of 40 becomes 31.
  image->xhot = static_cast<XcursorDim>(std::clamp(hotX, 0, width - 1));
  image->yhot = static_cast<XcursorDim>(std::clamp(hotY, 0, height - 1));
  // The source rows must be packed, exactly width words each, as no stride is passed.
  std::copy(argb, argb + static_cast<size_t>(width) * height, image->pixels);
  const Cursor cursor = XcursorImageLoadCursor(display, image);
  XcursorImageDestroy(image);
  return cursor;
}

void FreeCursor(void* display, unsigned long cursor) {
  if (display != nullptr && cursor != 0) XFreeCursor(static_cast<Display*>(display), cursor);
}

bool CapturePointer(void* connection, unsigned long window) {
  Display* display = static_cast<Display*>(connection);
  if (display == nullptr || window == 0) return false;
  const unsigned mask =
      ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
  // Asynchronous modes keep pointer and keyboard events flowing during the grab. The call waits
  // for the server's reply, so the result is final on return.
  return XGrabPointer(display, window, True, mask, GrabModeAsync, GrabModeAsync, None, None,
                      CurrentTime) == GrabSuccess;
}

void ReleasePointer(void* connection) {
  Display* display = static_cast<Display*>(connection);
  if (display == nullptr) return;
  XUngrabPointer(display, CurrentTime);
  // Xlib only queues the request; without the flush the grab could last until something else sends
  // the queue.
  XFlush(display);
}

void WarpPointer(void* connection, int32_t x, int32_t y) {
  Display* display = static_cast<Display*>(connection);
  if (display == nullptr) return;
  // With None as the source window the move is unconditional, and the root as destination makes x
  // and y root coordinates.
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
  XFlush(display);
}

// Asks the server and waits for its answer. On failure x and y keep their old values, which
// includes a pointer that is on another screen.
bool GetPointerPosition(void* connection, int32_t& x, int32_t& y) {
  Display* display = static_cast<Display*>(connection);
  if (display == nullptr) return false;
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
  unsigned buttons = 0;
  if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX,
                    &windowY, &buttons) == False)
    return false;
  x = rootX;
  y = rootY;
  return true;
}

}  // namespace platform::x11
