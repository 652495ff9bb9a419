/*
 * Plays the native window for a control in memory: it collects repaint requests into one invalid
 * area, paints that area into a bitmap through a recording drawer, and turns simulated input into
 * events for the control. Tick runs one round in order: queued events, pending paint, then the
 * paint itself. The control is not owned and may be destroyed first.
 */
#include "gui/controlbase/ystandinwindow.h"

#include "core/yevent.h"
#include "gui/controlbase/ycontrolpainter.h"

YStandInWindow::YStandInWindow(YControl* window, int32_t width, int32_t height)
    : control(window), bitmap(YSize{width, height}), pixels(&bitmap), recorder(&pixels) {
  control->size = {width, height};
  control->AttachNativeWindow(this);
  control->destroyEvent.AddHandler(this, &YStandInWindow::OnWindowDestroyed);
}

void YStandInWindow::OnWindowDestroyed(YEventArgs* args) {
  static_cast<void>(args);
  // From here on Paint, Tick and Send do nothing, and the destructor does not touch the dead
  // control.
  control = nullptr;
}

YStandInWindow::~YStandInWindow() {
  if (control == nullptr) return;
  control->AttachNativeWindow(nullptr);
  control->destroyEvent.RemoveHandlersOf(this);
}

void YStandInWindow::Layout() {
  control->flags.windowLaidOut = 1;
  control->RelayoutWindow();
}

void YStandInWindow::InvalidateRect(YRect rect) {
  // Logged even when empty, though an empty rectangle does not enlarge the invalid area.
  requests.push_back(rect);
  if (rect.IsEmpty()) return;
  invalid = UnionRect(invalid, rect);
}

bool YStandInWindow::Paint() {
  if (control == nullptr || invalid.IsEmpty()) return false;
  // The paint's clip is the invalid area, as a native paint's would be.
  YRect area = invalid;
  // Cleared before painting, so that a request made while painting is kept for the next Paint.
  invalid = YRect{};
  ++paints;
  pixels.SetClipRect(area);
  control->PerformPaintDispatch();
  pixels.SetClipRect({0, 0, bitmap.GetWidth() - 1, bitmap.GetHeight() - 1});
  return true;
}

void YStandInWindow::Tick() {
  GlobalEventQueue.ExecutePendingEvents();
  // Tested only now because a queued event may have destroyed the window.
  if (control == nullptr) return;
  control->FlushPendingPaint();
  Paint();
}

int32_t YStandInWindow::Send(YControlEvent& event) {
  if (control == nullptr) return 0;
  event.sender = control;
  return control->DispatchEvent(event);
}

int32_t YStandInWindow::MouseMove(int32_t x, int32_t y, uint8_t keys) {
  return Press(YControlEvent::kMouseMove, x, y, keys);
}

int32_t YStandInWindow::Press(int32_t type, int32_t x, int32_t y, uint8_t keys) {
  mouse = {x, y};
  YControlEvent event;
  event.type = type;
  event.position = mouse;
  event.modifiers = keys;
  return Send(event);
}

int32_t YStandInWindow::Wheel(int32_t x, int32_t y, int32_t delta, uint8_t keys) {
  mouse = {x, y};
  YControlEvent event;
  event.type = YControlEvent::kMouseWheel;
  event.position = mouse;
  event.wheelDelta = delta;
  event.modifiers = keys;
  return Send(event);
}

int32_t YStandInWindow::Key(int32_t type, int32_t key, uint8_t keys) {
  YControlEvent event;
  event.type = type;
  event.key = key;
  // Key events carry the position of the last mouse or wheel event.
  event.position = mouse;
  event.modifiers = keys;
  return Send(event);
}
