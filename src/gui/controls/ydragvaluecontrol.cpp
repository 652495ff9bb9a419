// Direct editing of a value control by mouse and keyboard.
#include <cmath>

#include "core/yvariant.h"
#include "gui/controls/yvaluecontrol.h"
#include "gui/window/ywindowpointer.h"
#include "gui/window/ywindowsystem.h"
#include "io/yxmlitem.h"
#include "plugin/yaudioplugininterface.h"
#include "plugin/yvalue.h"

namespace {

using E = YControlEvent;
using namespace yvalueinput;

// A discrete value's whole range takes about 1000 drag units.
constexpr int32_t kRangeUnits = 1000;

}  // namespace

YDragValueControl::YDragValueControl(YControl* parentControl, const YString& controlName, YValue* newValue, bool ownsValue)
    : YValueControl(parentControl, controlName, newValue, ownsValue, nullptr, false) {
  options |= kHorizontal;
  const int32_t n = newValue != nullptr ? newValue->GetStepCount() : 0;
  // Spreads the range over the drag units: 4 steps give 250 units a step and 500 steps give 2.
  // From 501 steps on the quotient is 1, so stepInterval keeps its default. A null value counts as
  // having no steps.
  if (n > 0 && kRangeUnits / n >= 2) stepInterval = kRangeUnits / n;
}

// No point is an entry zone here, so a single click opens the text entry only with Shift held.
bool YDragValueControl::IsEntryZone(YPoint point) {
  static_cast<void>(point);
  return false;
}

// dragState also holds the mode bits, such as kClickCycles and kDragAlongX, so only the dragging
// bit may be cleared.
void YDragValueControl::StopDrag() { dragState &= static_cast<uint8_t>(~kDragging); }

// Keeps the value from before the drag for Escape and Backspace, and drops the remainder so that
// units left over from an earlier drag do not count in this one.
void YDragValueControl::StartDrag(YPoint point) {
  dragState |= kDragging;
  referencePoint = point;
  dragRemainder = 0;
  if (value != nullptr) startValue = value->GetNormalized();
}

void YDragValueControl::OpenTextEntry() {
  // The menu is offered only while the interval is at least 2, which keeps it to values with a
  // limited number of steps; the constructor sets such an interval for up to 500. Everything else
  // is edited as text.
  if (stepInterval >= 2 && IsDiscreteSingle() && (options & kChoiceMenu) != 0) {
    ShowChoiceMenu();
  } else {
    EditValueAsText(false);
  }
}

int32_t YDragValueControl::ProcessEvent(YControlEvent& event) {
  const YPoint local{event.position.x - windowPosition.x, event.position.y - windowPosition.y};
  switch (event.type) {
    case E::kLeftDown:
    case E::kLeftUp:
    case E::kLeftDoubleClick:
    case E::kRightDown:
    case E::kRightDoubleClick:
    case E::kRightUp:
    case E::kMiddleDown:
    case E::kMiddleUp:
      return ProcessMouseButton(event, local);
    case E::kMouseMove:
      // A move matters only while dragging; otherwise the base class handles it as plain hovering.
      if (!IsDragging()) return YControl::ProcessEvent(event);
      DragTo(event, local);
      return 1;
    // The drag ends here because the release may never arrive once the pointer or the focus is
    // gone. The base class still gets the event.
    case E::kMouseLeave:
    case E::kFocusLost:
      StopDrag();
      return YControl::ProcessEvent(event);
    case E::kMouseWheel:
      return ProcessWheel(event);
    case E::kKeyDown:
    case E::kKeyUp:
      return ProcessKey(event);
    default:
      return YControl::ProcessEvent(event);
  }
}

int32_t YDragValueControl::ProcessMouseButton(YControlEvent& event, YPoint local) {
  const uint8_t keys = event.modifiers & kModifierKeys;
  const bool alt = (keys & E::kAlt) != 0;
  const bool shift = (keys & E::kShift) != 0;
  const bool entry = (options & kTextEntry) != 0;
  switch (event.type) {
    case E::kLeftDown:
      StopDrag();
      if (alt) {
        if (value != nullptr) Tap(true, kValue);
      } else if ((dragState & (kClickOpensMenu | kClickCycles)) != 0) {
      } else if (entry && (shift || IsEntryZone(local))) {
        // The release opens the entry.
      } else {
        StartDrag(local);
      }
      return 1;
    case E::kLeftUp:
      // A release without a press on this control must not trigger a click action.
      if (!flags.leftPressed) return YControl::ProcessEvent(event);
      // The drag is tested first, so that letting go after a drag does not also cycle, open a menu
      // or start the text entry.
      if (IsDragging()) {
        StopDrag();
      } else if (alt) {
        Tap(false, kValue);
      } else if ((dragState & kClickCycles) != 0 && (keys & E::kControl) == 0) {
        CycleStep(1);
      } else if ((dragState & kClickOpensMenu) != 0) {
        if (IsDiscreteSingle()) ShowChoiceMenu();
      } else if (entry && (shift || IsEntryZone(local))) {
        OpenTextEntry();
      }
      return 1;
    case E::kLeftDoubleClick:
      StopDrag();
      if (alt) {
        if (value != nullptr) Tap(true, kValue);
      } else if ((dragState & kClickOpensMenu) != 0) {
      } else if (entry) {
        OpenTextEntry();
      } else {
        StartDrag(local);
      }
      return 1;
    case E::kRightDown:
    case E::kRightDoubleClick:
      StopDrag();
      if (keys == E::kAlt) {
        if (maximum != nullptr) Tap(true, kMaximum);
        return 1;
      }
      // With Ctrl a cycling control steps backwards, the counterpart of the left click's step
      // forwards.
      if (keys == E::kControl && (dragState & kClickCycles) != 0) {
        CycleStep(-1);
        return 1;
      }
      return YControl::ProcessEvent(event);
    case E::kRightUp:
      if (alt) {
        Tap(false, kMaximum);
        return 1;
      }
      if (value == nullptr) return YControl::ProcessEvent(event);
      if (keys == E::kControl) {
        // A control that cycles took Ctrl with the press as a step back; resetting now
        // would undo it at once.
        if ((dragState & kClickCycles) == 0) ResetValues();
      } else {
        ShowContextMenu();
      }
      return 1;
    case E::kMiddleDown:
      // The middle button drags in every mode, even where the left button cycles or opens a menu.
      StartDrag(local);
      return 1;
    case E::kMiddleUp:
      StopDrag();
      return 1;
    default:
      return YControl::ProcessEvent(event);
  }
}

void YDragValueControl::DragTo(YControlEvent& event, YPoint local) {
  // Moving right or up counts as positive; y grows downwards, hence the swapped operands.
  const int32_t d = (dragState & kDragAlongX) != 0 ? local.x - referencePoint.x : referencePoint.y - local.y;
  double scale = 1.0;
  auto* native = dynamic_cast<YWindowControl*>(window);
  if (native != nullptr) scale = native->GetSystem()->GetScale(native);
  // Written as a negated test so that NaN is caught as well as zero and negative scales, before
  // the division below.
  if (!(scale > 0)) scale = 1.0;
  // One unscaled pixel is 4 units, and units too few for a step are carried over. With an interval
  // of 250, 60 pixels at scale 1 give 240 units, so no step and a remainder of 240; 3 more pixels
  // make 252, which is one step with 2 left. Division and remainder both round towards zero, so
  // dragging back behaves the same way.
  const int32_t u = static_cast<int32_t>(std::nearbyint(4.0 * d / scale)) + dragRemainder;
  const int32_t interval = stepInterval >= 1 ? stepInterval : 1;
  dragRemainder = u % interval;
  int32_t q = u / interval;
  // Only values without a step interval get the faster drag. One pixel at scale 1 moves 16 steps,
  // or 8 with kCoarseByTwo; Ctrl or the middle button leaves it at 4 for fine work.
  if ((event.modifiers & E::kControl) == 0 && interval == 1 && !flags.middlePressed) {
    q *= (dragState & kCoarseByTwo) != 0 ? 2 : 4;
  }
  if (q != 0 && value != nullptr) {
    if (value->Step(q)) Actualise();
    ExecuteOnChange(this);
  }
  if (local.x != referencePoint.x || local.y != referencePoint.y) {
    // Touch and pen stay where they are; Bitwig's windows do not take a moved pointer.
    const bool keep = event.contact > 0 || IsBitwigHost() || window == nullptr || !window->IsNativeVisible();
    // The returned point is the reference for the next move, so each event counts only the
    // movement since this one.
    referencePoint = ywindowpointer::MoveMouseCursor(this, referencePoint, local, keep);
  }
}

int32_t YDragValueControl::ProcessWheel(YControlEvent& event) {
  if ((event.modifiers & kModifierKeys) != 0) return YControl::ProcessEvent(event);
  // A notch is worth 4 steps, the same as one pixel of a fine drag at scale 1.
  StepValue(4 * WheelNotches(event.wheelDelta), kValue);
  return 1;
}

int32_t YDragValueControl::ProcessKey(YControlEvent& event) {
  const int32_t key = event.key;
  const bool ctrl = (event.modifiers & E::kControl) != 0;
  const bool restoreKey = key == kVkBackspace || key == E::kVkEscape;
  if (event.type == E::kKeyUp) {
    // The release of a key that is used on its press is taken too, so that the base class does not
    // see half of a key stroke.
    if (IsStepKey(key) || (restoreKey && IsDragging())) return 1;
    return YControl::ProcessEvent(event);
  }
  if (restoreKey) {
    // Without a drag there is no start value to go back to, so Escape and Backspace stay available
    // to the base class.
    if (!IsDragging()) return YControl::ProcessEvent(event);
    if (value != nullptr) {
      // The drag itself goes on: the next move changes the restored value, and a second press
      // restores the same start value again.
      value->SetNormalized(startValue);
      ExecuteOnChange(this);
      Actualise();
    }
    return 1;
  }
  if (StepByKey(key, ctrl, kValue)) return 1;
  return YControl::ProcessEvent(event);
}

int32_t YDragValueControl::GetCursorAt(YPoint point, const YCursorImage*&) {
  if ((dragState & (kClickOpensMenu | kClickCycles)) != 0) return kCursorHand;
  if ((options & kTextEntry) != 0) {
    // The modifier keys are asked for only when the native window is visible; the event that led
    // here carries none into this method.
    const bool shift = window != nullptr && window->IsNativeVisible() && (GetModifierKeys() & E::kShift) != 0;
    if (shift || IsEntryZone(point)) return kCursorHand;
  }
  if (IsDragging()) return kCursorHidden;
  return (dragState & kDragAlongX) != 0 ? kCursorResizeHorizontal : kCursorResizeVertical;
}

void YDragValueControl::StoreHelpInfo(YXmlItem& page) const {
  const char* const kLines[] = {
      "<control>Click and drag using the left mouse button</control> to change the value.",
      "<control>Right mouse button</control> shows a menu with additional options. Hold <control>ctrl/cmd</control> "
      "to select the default value.",
      "<control>Mouse wheel</control>, <control>arrow keys</control> and vertical drag using <control>middle mouse "
      "button</control> or using <control>left mouse button while holding Ctrl</control> modifies the value more "
      "precisely.",
      "<control>Home key</control> configures the minimal possible value, conversely <control>end key</control> "
      "setups the maximal one.",
      "<control>Esc or Backspace keys</control> restore the original value when either one is pressed during "
      "dragging.",
      "<control>Shift + left mouse button</control> or <control>double-click using left mouse button</control> lets "
      "you edit the value as text. You can use the virtual keyboard or type on your computer keyboard. In some cases "
      "this shows a menu with all possible values instead.",
      "<control>Alt + press then release</control> measures the time between the press and the release and applies "
      "it as time/frequency tap. Usable only for certain values of course.",
  };
  // The text entry line is replaced by null when the option is off, and AddHelpLines skips it. The
  // count passed below is the size of this array, nulls included, so both must change together.
  const char* const shown[] = {kLines[0], kLines[1], kLines[2], kLines[3], kLines[4],
                               (options & kTextEntry) != 0 ? kLines[5] : nullptr, kLines[6]};
  AddHelpLines(page, shown, 7);
}

void SetHelpTitle(YXmlItem& page, const char* title, const char* description) {
  page.SetAttribute("controlname", YVariant()).SetText(YString::ConstructFromAscii(title));
  page.SetAttribute("control", YVariant()).SetText(YString::ConstructFromAscii(description));
}

// Appends one "controlitem" per line in the given order; null entries let callers leave out lines
// without building a shorter array.
void AddHelpLines(YXmlItem& page, const char* const* lines, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (lines[i] == nullptr) continue;
    page.AppendSubItem(YString("controlitem"))->SetAttribute("text", YVariant()).SetText(YString::ConstructFromAscii(lines[i]));
  }
}
