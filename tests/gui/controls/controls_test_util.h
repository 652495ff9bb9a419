#pragma once
// A live window for the standard controls: the control tests' stand-in window and flat test
// style, a manual millisecond clock for the GUI timers, and a helper that places a control.
#include <cstdint>
#include <string>
#include <string>
#include <vector>

#include "../controlbase/control_test_util.h"
#include "../image/font_test_util.h"
#include "core/yevent.h"
#include "core/ytimer.h"
#include "gui/image/yfontface.h"
#include "text_util.h"

namespace controlstest {

using testutil::T;

// Every GUI timer reads this clock while the object lives.
class ManualTime {
 public:
  ManualTime() { previous_ = SetMillisecondSource(&Now); Clock() = 0; }
  ~ManualTime() { SetMillisecondSource(previous_); }
  ManualTime(const ManualTime&) = delete;
  ManualTime& operator=(const ManualTime&) = delete;

  // One millisecond at a time: due timers run, then posted events are delivered.
  void Advance(int32_t ms) {
    for (int32_t i = 0; i < ms; ++i) {
      ++Clock();
      YTimer::RunDueTimers(Clock());
      GlobalEventQueue.ExecutePendingEvents();
    }
  }
  static uint64_t& Clock() {
    static uint64_t now = 0;
    return now;
  }

 private:
  static uint64_t Now() { return Clock(); }
  YMillisecondSource previous_ = nullptr;
};

template <typename C>
C* Place(C* control, int32_t x, int32_t y, int32_t w, int32_t h) {
  control->position = {x, y};
  control->size = {w, h};
  control->contentRect = {0, 0, w - 1, h - 1};
  control->clientRect = {0, 0, w - 1, h - 1};
  return control;
}

// Counts a control's posted or immediate events.
class Counter : public YEventReceiver {
 public:
  void OnPosition(YControlPositionArgs* args) {
    ++count;
    times.push_back(static_cast<int64_t>(ManualTime::Clock()));
    last = {args->x, args->y};
  }
  void OnEvent(YEventArgs* args) {
    static_cast<void>(args);
    ++count;
  }
  int32_t count = 0;
  std::vector<int64_t> times;
  YPoint last;
};

// DejaVu Sans Mono at 16 pixels: every unit one cell wide, so caret and wrap positions
// follow by hand.
struct MonoFont {
  MonoFont() {
    YFontRequest request;
    request.family = "DejaVu Sans Mono Book";
    request.height = request.width = -16;
    font.Set(request);
    cell = font.GetAdvance('a');
    line = font.face != nullptr ? font.face->lineHeight : 0;
  }
  ~MonoFont() { font.Clear(); }
  testutil::TestFonts files{"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
  YFont font;
  int32_t cell = 0;
  int32_t line = 0;
};

// Sends each unit of the text as a typed character to the focused control.
inline void Type(controltest::Tree& t, const std::u16string& units) {
  for (char16_t unit : units) {
    YControlEvent event;
    event.type = YControlEvent::kCharacter;
    event.character = unit;
    event.sender = t.window;
    t.window->DispatchEvent(event);
  }
}

}  // namespace controlstest
