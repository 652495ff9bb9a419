#pragma once
// What a control asks of the native window of its top-level window: repaint requests, the
// drawer of the paint, the mouse capture and pointer, the cursor and activation. A window
// has a native window while it holds one of these (its hasNativeWindow flag says so); every
// control operation does without one.
#include <cstdint>

#include "plugin/ygeometry.h"

class YCursorImage;
class YDrawer;

class YNativeWindow {
 public:
  virtual ~YNativeWindow() = default;

  // Asks for a repaint of an inclusive rectangle in window coordinates.
  virtual void InvalidateRect(YRect rect) = 0;
  // Repaints what is invalid now, before returning.
  virtual void Update() = 0;
  // The drawer of the paint in progress (or of the window's back buffer), its clip reset to
  // the whole window.
  virtual YDrawer* GetDrawer() = 0;
  virtual bool IsVisible() = 0;
  // Brings the native window to the front and gives it the keyboard.
  virtual void Activate() = 0;

  virtual void CaptureMouse() = 0;
  virtual void ReleaseMouse() = 0;
  // The pointer in window coordinates, and the buttons and keys down (the modifier bits of
  // YControlEvent).
  virtual YPoint GetMousePosition() = 0;
  virtual uint8_t GetModifierKeys() = 0;
  // Whether the window reports the pointer leaving it, so that a control need not test the
  // pointer against its own rectangle.
  virtual bool ReportsMouseLeave() = 0;
  virtual void TrackMouseLeave(bool track) = 0;

  // Cursor numbers: 0 arrow, 1 wait, 2 cross, 3 text beam, 4 hand, 5 forbidden, 9 move,
  // 10 diagonal resize, 11 vertical resize, 12 horizontal resize, 13 none, 14 drop allowed,
  // 15 drop refused. image is the style's picture of the cursor (null without a style), shown
  // for a number that names no system cursor.
  virtual void SetCursor(int32_t cursor, const YCursorImage* image) = 0;
  virtual void SetDefaultCursor() = 0;
};
