#pragma once
// A live window for control tests: a top-level control under the GUI root, painted by the
// flat test style into a stand-in window.
#include <memory>
#include <string>
#include <vector>

#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/yflatteststyle.h"
#include "gui/controlbase/ystandinwindow.h"
#include "text_util.h"

namespace controltest {

using testutil::T;

// A control that logs the events it handles and can answer them.
class LoggingControl : public YControl {
 public:
  LoggingControl(YControl* parentControl, const char* controlName, std::vector<std::string>* sharedLog)
      : YControl(parentControl, T(controlName)), log(sharedLog), tag(controlName) {}

  // The entry is written before the base handles the event, so it precedes entries the base may
  // cause. Mouse moves are left out. A nonzero result from the base wins; answer is used only when
  // the base returns 0.
  int32_t ProcessEvent(YControlEvent& event) override {
    if (log != nullptr && event.type != YControlEvent::kMouseMove) {
      std::string entry = tag + ":" + TypeName(event.type);
      if (event.type == YControlEvent::kMouseWheel) entry += std::to_string(event.wheelDelta);
      // The key number follows without a separator: key 9 sent to control a is logged as
      // a:KeyDown9.
      if (event.type == YControlEvent::kKeyDown) entry += std::to_string(event.key);
      log->push_back(entry);
    }
    lastModifiers = event.modifiers;
    const int32_t own = YControl::ProcessEvent(event);
    return own != 0 ? own : answer;
  }
  void OnCollapsedChanged(const YCollapseRequest&) override { ++collapseCalls; }
  bool DragOver(YControl* source, const YString& text, YPoint point) override {
    // The control tagged Main keeps the base's rule, so acceptDrop decides only for the other
    // controls.
    return tag != "Main" ? acceptDrop : YControl::DragOver(source, text, point);
  }
  bool Drop(YControl* source, const YString& text, YPoint point) override {
    ++drops;
    dropText = text;
    dropPoint = point;
    static_cast<void>(source);
    return acceptDrop;
  }
  void EndDrag(YControl* target, const YString&, YPoint, bool accepted) override {
    ++endDrags;
    endTarget = target;
    endAccepted = accepted;
  }

  // With ownCursor set, the cursor it answers: cursorNumber, with cursorPicture as its own
  // picture; otherwise the base's rule.
  int32_t GetCursorAt(YPoint point, const YCursorImage*& description) override {
    if (!ownCursor) return YControl::GetCursorAt(point, description);
    description = cursorPicture;
    return cursorNumber;
  }

  static std::string TypeName(int32_t type) {
    // The position in the table is the event type's number. An added name must also raise the
    // upper bound in the return line, or it would still be logged as a number.
    static const char* const kNames[] = {
        "LeftDown", "RightDown", "MiddleDown", "LeftUp", "RightUp", "MiddleUp", "LeftDouble",
        "RightDouble", "MiddleDouble", "Move", "Wheel", "Enter", "Leave", "KeyDown", "KeyUp",
        "Char", "FocusGained", "FocusLost", "Activation", "Hidden", "20", "WindowActivated"};
    return type >= 0 && type <= 21 ? kNames[type] : std::to_string(type);
  }

  // Not owned, and may be null, which turns logging off.
  std::vector<std::string>* log;
  std::string tag;
  int32_t answer = 0;
  uint8_t lastModifiers = 0;
  int32_t collapseCalls = 0;
  int32_t drops = 0;
  int32_t endDrags = 0;
  bool acceptDrop = true;
  YControl* endTarget = nullptr;
  bool endAccepted = false;
  YString dropText;
  YPoint dropPoint;
  bool ownCursor = false;
  int32_t cursorNumber = -1;
  const YCursorImage* cursorPicture = nullptr;
};

struct Tree {
  explicit Tree(int32_t width = 100, int32_t height = 80)
      : root(YControl::MakeGuiRoot()), window(new LoggingControl(root.get(), "Main", &log)) {
    window->style = &style;
    style.framed = false;
    window->controlType = kControlWindow;
    native = std::make_unique<YStandInWindow>(window, width, height);
  }
  ~Tree() {
    native->Forget();
    delete window;
  }
  // Controls hold the addresses of this object's log and style, so a copy would share the first
  // object's members.
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  // A child placed at (x, y) with a size, its whole area its content.
  LoggingControl* Add(YControl* parent, const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
    auto* c = new LoggingControl(parent, name, &log);
    c->position = {x, y};
    c->size = {w, h};
    // The right and bottom edges are inclusive: a width of 10 ends at 9.
    c->contentRect = {0, 0, w - 1, h - 1};
    return c;
  }
  void Show() {
    window->contentRect = {0, 0, window->size.x - 1, window->size.y - 1};
    native->Layout();
    native->Tick();
    // Clearing comes after the layout and tick, so that the recorder, the style and the log hold
    // only what the test does next.
    native->recorder.Clear();
    style.painted.clear();
    log.clear();
  }

  std::vector<std::string> log;
  YFlatTestStyle style;
  std::unique_ptr<YControl> root;
  LoggingControl* window;
  std::unique_ptr<YStandInWindow> native;
};

}  // namespace controltest
