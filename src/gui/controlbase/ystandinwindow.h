#pragma once
// A native window for tests and the demo: it paints its control tree into a YBitmap through
// a recording drawer, keeps the pointer, buttons, capture and cursor in memory, and turns
// scripted input into the events a real window would dispatch. Tick does what the GUI timer
// does: it delivers the queued control events and turns the window's dirty state into a
// paint.
#include <cstdint>
#include <vector>

#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/ynativewindow.h"
#include "gui/draw/yrecordingdrawer.h"
#include "gui/image/ybitmap.h"
#include "gui/raster/ydrawertoybitmap.h"

class YStandInWindow : public YNativeWindow, public YEventReceiver {
 public:
  // Becomes the native window of window (a top-level control) at the given size.
  YStandInWindow(YControl* window, int32_t width, int32_t height);
  // Detaches itself when the window still exists; a window destroyed first is forgotten.
  ~YStandInWindow() override;
  YStandInWindow(const YStandInWindow&) = delete;
  YStandInWindow& operator=(const YStandInWindow&) = delete;

  // Lays the window out (positions, focus ring) and marks it laid out.
  void Layout();
  // Repaints the invalid area now; false when nothing was invalid.
  bool Paint();
  // One GUI timer tick: queued events, then the flush, then the paint it asks for.
  void Tick();
  // Forgets the window without touching it (it was destroyed).
  void Forget() { control = nullptr; }

  // Scripted input in window coordinates; each returns what the dispatch answered.
  int32_t MouseMove(int32_t x, int32_t y, uint8_t modifiers = 0);
  int32_t Press(int32_t type, int32_t x, int32_t y, uint8_t modifiers = 0);
  int32_t Wheel(int32_t x, int32_t y, int32_t delta, uint8_t modifiers = 0);
  int32_t Key(int32_t type, int32_t key, uint8_t modifiers = 0);

  // ---- the native window ----
  void InvalidateRect(YRect rect) override;
  void Update() override { Paint(); }
  YDrawer* GetDrawer() override { return &recorder; }
  bool IsVisible() override { return visible; }
  void Activate() override { ++activations; }
  void CaptureMouse() override { captured = true; }
  void ReleaseMouse() override { captured = false; }
  YPoint GetMousePosition() override { return mouse; }
  uint8_t GetModifierKeys() override { return modifiers; }
  bool ReportsMouseLeave() override { return true; }
  void TrackMouseLeave(bool track) override { trackingLeave = track; }
  void SetCursor(int32_t number, const YCursorImage* image) override {
    cursor = number;
    cursorImage = image;
  }
  void SetDefaultCursor() override { cursor = 0; }

  YControl* control;
  YBitmap bitmap;
  YDrawerToYBitmap pixels;
  // Every drawing call of every paint; Clear it between steps.
  YRecordingDrawer recorder;
  // What InvalidateRect asked for since the last paint (empty: nothing).
  YRect invalid;
  // The rectangles of the native repaint requests, in order.
  std::vector<YRect> requests;
  YPoint mouse;
  uint8_t modifiers = 0;
  bool visible = true;
  bool captured = false;
  bool trackingLeave = false;
  int32_t cursor = 0;
  // The style's picture that came with the cursor.
  const YCursorImage* cursorImage = nullptr;
  int32_t activations = 0;
  int32_t paints = 0;

 private:
  int32_t Send(YControlEvent& event);
  void OnWindowDestroyed(YEventArgs* args);
};
