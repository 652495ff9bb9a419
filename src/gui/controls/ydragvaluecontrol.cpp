// Direct editing of a value control by mouse and keyboard.
#include <cmath>
#include <cstdlib>

#include "core/yvariant.h"
#include "gui/controls/yvaluecontrol.h"
#include "gui/window/ywindowpointer.h"
#include "gui/window/ywindowsystem.h"
#include "io/yxmlitem.h"
#include "plugin/yaudioplugininterface.h"
#include "plugin/yvalue.h"

namespace {

using E = YControlEvent;

constexpr uint8_t kModifierKeys = E::kControl | E::kAlt | E::kShift;
constexpr int32_t kVkBackspace = 8;
constexpr int32_t kVkEnd = 35;
constexpr int32_t kVkHome = 36;

// Cursor codes of the window system.
constexpr int32_t kCursorHand = 4;
constexpr int32_t kCursorResizeVertical = 11;
constexpr int32_t kCursorResizeHorizontal = 12;
constexpr int32_t kCursorHidden = 13;

// A discrete value's whole range takes about 1000 drag units.
constexpr int32_t kRangeUnits = 1000;
constexpr int32_t kWheelNotch = 120;

bool IsArrow(int32_t key) { return key >= E::kVkLeft && key <= E::kVkDown; }

}  // namespace

YDragValueControl::YDragValueControl(YControl* parentControl, const YString& controlName, YValue* newValue, bool ownsValue)
    : YValueControl(parentControl, controlName, newValue, ownsValue, nullptr, false) {
  options |= kHorizontal;
  const int32_t n = newValue != nullptr ? newValue->GetStepCount() : 0;
  if (n > 0 && kRangeUnits / n >= 2) stepInterval = kRangeUnits / n;
}

bool YDragValueControl::IsEntryZone(YPoint point) {
  static_cast<void>(point);
  return false;
}

void YDragValueControl::StopDrag() { dragState &= static_cast<uint8_t>(~kDragging); }

void YDragValueControl::StartDrag(YPoint point) {
  dragState |= kDragging;
  referencePoint = point;
  dragRemainder = 0;
  if (value != nullptr) startValue = value->GetNormalized();
}

void YDragValueControl::OpenTextEntry() {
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
      if (!IsDragging()) return YControl::ProcessEvent(event);
      DragTo(event, local);
      return 1;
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
      if (!flags.leftPressed) return YControl::ProcessEvent(event);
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
  const int32_t d = (dragState & kDragAlongX) != 0 ? local.x - referencePoint.x : referencePoint.y - local.y;
  double scale = 1.0;
  auto* native = dynamic_cast<YWindowControl*>(window);
  if (native != nullptr) scale = native->GetSystem()->GetScale(native);
  if (!(scale > 0)) scale = 1.0;
  const int32_t u = static_cast<int32_t>(std::nearbyint(4.0 * d / scale)) + dragRemainder;
  const int32_t interval = stepInterval >= 1 ? stepInterval : 1;
  dragRemainder = u % interval;
  int32_t q = u / interval;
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
    referencePoint = ywindowpointer::MoveMouseCursor(this, referencePoint, local, keep);
  }
}

int32_t YDragValueControl::ProcessWheel(YControlEvent& event) {
  if ((event.modifiers & kModifierKeys) != 0) return YControl::ProcessEvent(event);
  const int32_t w = event.wheelDelta;
  if (w == 0) return 1;
  const int32_t notches = std::abs(w) >= kWheelNotch ? w / kWheelNotch : (w > 0 ? 1 : -1);
  StepValue(4 * notches, kValue);
  return 1;
}

int32_t YDragValueControl::ProcessKey(YControlEvent& event) {
  const int32_t key = event.key;
  const bool ctrl = (event.modifiers & E::kControl) != 0;
  const bool restoreKey = key == kVkBackspace || key == E::kVkEscape;
  if (event.type == E::kKeyUp) {
    if (key == kVkEnd || key == kVkHome || IsArrow(key) || (restoreKey && IsDragging())) return 1;
    return YControl::ProcessEvent(event);
  }
  if (restoreKey) {
    if (!IsDragging()) return YControl::ProcessEvent(event);
    if (value != nullptr) {
      value->SetNormalized(startValue);
      ExecuteOnChange(this);
      Actualise();
    }
    return 1;
  }
  switch (key) {
    case kVkEnd:
      SetNormalizedValue(1.0, kValue);
      return 1;
    case kVkHome:
      SetNormalizedValue(0.0, kValue);
      return 1;
    case E::kVkLeft:
    case E::kVkDown:
      StepValue(ctrl ? -1 : -10, kValue);
      return 1;
    case E::kVkUp:
    case E::kVkRight:
      StepValue(ctrl ? 1 : 10, kValue);
      return 1;
    default:
      return YControl::ProcessEvent(event);
  }
}

int32_t YDragValueControl::GetCursorAt(YPoint point) {
  if ((dragState & (kClickOpensMenu | kClickCycles)) != 0) return kCursorHand;
  if ((options & kTextEntry) != 0) {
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
  for (int32_t i = 0; i < 7; ++i) {
    if (i == 5 && (options & kTextEntry) == 0) continue;
    page.AppendSubItem(YString("controlitem"))->SetAttribute("text", YVariant()).SetText(YString::ConstructFromAscii(kLines[i]));
  }
}
