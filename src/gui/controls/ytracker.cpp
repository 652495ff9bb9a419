/*
 * Implements the controls that edit a value by dragging: a horizontal tracker with an optional
 * second value for an interval, the knob, the value button and the vertical slider. The tracker
 * handles its own input: a press saves the old value and starts an absolute or a fine drag, moves
 * act on the drag bits in dragState, and the release clears them. The other three inherit their
 * dragging from YDragValueControl and mainly say where a click opens text entry. Geometry comes
 * from the style where the style draws the parts, so hit tests follow what is painted.
 */
#include "gui/controls/ytracker.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/yvariant.h"
#include "gui/draw/ydrawer.h"
#include "gui/layout/ygridlayout.h"
#include "gui/style/ystyle.h"
#include "gui/window/ywindowpointer.h"
#include "gui/window/ywindowsystem.h"
#include "io/yxmlitem.h"
#include "plugin/yvalue.h"

namespace {

using E = YControlEvent;
using namespace yvalueinput;

// All four edges count as inside.
bool Inside(const YRect& r, YPoint p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

// Alt without Ctrl and Shift.
bool AltAlone(uint8_t modifiers) { return (modifiers & kModifierKeys) == E::kAlt; }

// Used as a divisor, so the result is always positive: a control without a native window and a
// scale of 0 or less both give 1.
double WindowScale(YControl* control) {
  auto* native = dynamic_cast<YWindowControl*>(control->window);
  const double scale = native != nullptr ? native->GetSystem()->GetScale(native) : 1.0;
  return scale > 0 ? scale : 1.0;
}

// Lets a unique_ptr own a measuring drawer, so that each early return frees it.
struct DrawerDeleter {
  void operator()(YDrawer* drawer) const { delete drawer; }
};

}  // namespace

// ---- tracker ----

YTracker::YTracker(YControl* parentControl, const YString& controlName, YValue* newValue, bool ownsValue, YValue* top,
                   bool ownsTop)
    : YValueControl(parentControl, controlName, newValue, ownsValue, top, ownsTop) {
  controlType = kControlTracker;
  layoutRatio.y = 0;
  captionAlphaIndex = kMetricUnitAlpha;
  captionColorIndex = kMetricUnitColorize;
  flags.hotTracking = 1;
}

// The style knows where it draws the track, so it also converts x into a normalized value. Without
// a style the result is 0.
double YTracker::ValueAt(int32_t x) {
  YStyle* current = GetStyle();
  return current != nullptr ? current->GetTrackerValueAt(this, x) : 0;
}

bool YTracker::IsOnValueText(YPoint point) {
  YStyle* current = GetStyle();
  return current != nullptr && Inside(current->GetTrackerValueButtonRect(this), point);
}

// In an interval Alt addresses the upper value; a plain tracker ignores Alt here and keeps to its
// single value.
int32_t YTracker::SecondValue(uint8_t modifiers) const {
  return IsInterval() && (modifiers & E::kAlt) != 0 ? kMaximum : kValue;
}

void YTracker::Save(int32_t which) {
  // Escape gives back the value that is being dragged, whichever button drags it.
  savedWhich = which;
  if (YValue* target = GetValueObject(which)) savedValue = target->GetNormalized();
}

// dragAnchor is the point from which the next move is measured and to which the pointer is pulled
// back.
void YTracker::StartFineDrag(YPoint local, int32_t which) {
  Save(which);
  dragAnchor = local;
  dragState |= kFineDrag;
}

void YTracker::StartAbsoluteDrag(int32_t which, int32_t x) {
  // Has to come before the new value is set, or Escape would restore the value under the click
  // instead of the old one.
  Save(which);
  dragState |= kAbsoluteDrag;
  SetNormalizedValue(ValueAt(x), which);
}

int32_t YTracker::ProcessEvent(YControlEvent& event) {
  const YPoint local{event.position.x - windowPosition.x, event.position.y - windowPosition.y};
  switch (event.type) {
    case E::kLeftDown:
    case E::kLeftDoubleClick:
    case E::kLeftUp:
    case E::kRightDown:
    case E::kRightDoubleClick:
    case E::kRightUp:
    case E::kMiddleDown:
    case E::kMiddleUp:
      return ProcessButton(event, local);
    case E::kMouseMove: {
      if ((dragState & kFineDrag) != 0) {
        // Four steps per unscaled pixel, positive upward as y grows downward: 3 pixels up give 12
        // steps at scale 1 and 6 at scale 2. Moves that round to 0 leave the value alone.
        const int32_t d = static_cast<int32_t>(std::nearbyint(4.0 * (dragAnchor.y - local.y) / WindowScale(this)));
        if (d != 0) StepValue(d, SecondValue(event.modifiers));
        if (local.x != dragAnchor.x || local.y != dragAnchor.y) {
          // The pointer returns to the anchor after each move, so the drag is not stopped by the
          // edge of the screen. The returned point becomes the new anchor, because the next
          // distance is measured from it.
          dragAnchor = ywindowpointer::MoveMouseCursor(this, dragAnchor, local, event.contact > 0);
        }
        return 1;
      }
      // The button that is held decides which end moves; with both held, the left one wins and
      // moves the lower value.
      if ((dragState & kAbsoluteDrag) != 0) {
        if ((event.modifiers & E::kLeftButton) != 0) {
          SetNormalizedValue(ValueAt(local.x), kValue);
          return 1;
        }
        if ((event.modifiers & E::kRightButton) != 0 && IsInterval()) {
          SetNormalizedValue(ValueAt(local.x), kMaximum);
          return 1;
        }
      }
      return YControl::ProcessEvent(event);
    }
    case E::kMouseWheel: {
      if ((event.modifiers & kModifierKeys) != 0 || event.wheelDelta == 0) return YControl::ProcessEvent(event);
      // One wheel notch counts as much as one pixel of fine drag at scale 1.
      StepValue(4 * WheelNotches(event.wheelDelta), kValue);
      return 1;
    }
    case E::kKeyDown:
    case E::kKeyUp:
      return ProcessKey(event);
    default:
      return YControl::ProcessEvent(event);
  }
}

// Decides what a button does, in a fixed priority: for the left button Alt taps, Ctrl drags
// finely, Shift or a click on the value text opens text entry, and anything else drags absolutely.
// The right button does the same for the upper value of an interval, without the fine drag, which
// the middle button offers for both.
int32_t YTracker::ProcessButton(YControlEvent& event, YPoint local) {
  const uint8_t keys = event.modifiers & kModifierKeys;
  const bool alt = (keys & E::kAlt) != 0;
  const bool entry = (options & kTextEntry) != 0;
  // Text entry must be enabled; then Shift works anywhere on the control, while a click without
  // Shift has to hit the value text.
  const bool entryClick = entry && ((keys & E::kShift) != 0 || IsOnValueText(local));
  switch (event.type) {
    case E::kLeftDoubleClick:
      EndFineDrag();
      if (alt) {
        Tap(true, kValue);
        return 1;
      }
      if (entry) {
        EditValueAsText(false);
        return 1;
      }
      // Without text entry a double-click acts as an ordinary press, so fast repeated clicks still
      // start a drag.
      [[fallthrough]];
    case E::kLeftDown:
      EndFineDrag();
      if (alt) {
        // Starts the tap; the matching call with false on release ends it.
        Tap(true, kValue);
      } else if ((keys & E::kControl) != 0) {
        StartFineDrag(local, kValue);
      } else if (entryClick) {
        // No drag starts here, so the release finds no drag bit set and opens the editor.
        Save(kValue);
      } else {
        StartAbsoluteDrag(kValue, local.x);
      }
      return 1;
    case E::kLeftUp:
      if (!flags.leftPressed) return YControl::ProcessEvent(event);
      // The drag bits are tested before the click zones, so a drag that happens to end on the
      // value text does not open the editor.
      if ((dragState & kAbsoluteDrag) != 0) {
        dragState &= static_cast<uint8_t>(~kAbsoluteDrag);
      } else if ((dragState & kFineDrag) != 0) {
        EndFineDrag();
        if (alt) Tap(false, kValue);
      } else if (entryClick) {
        EditValueAsText(false);
      } else if (alt) {
        Tap(false, kValue);
      }
      return 1;
    case E::kRightDoubleClick:
      EndFineDrag();
      // The right button taps with Alt alone, whereas the left button accepts Alt together with
      // other modifiers.
      if (AltAlone(keys)) {
        if (IsInterval()) Tap(true, kMaximum);
        return 1;
      }
      if (entry && IsInterval()) {
        EditValueAsText(true);
        return 1;
      }
      [[fallthrough]];
    case E::kRightDown:
      EndFineDrag();
      if (AltAlone(keys)) {
        if (IsInterval()) Tap(true, kMaximum);
        return 1;
      }
      if (entryClick) return 1;
      // A plain tracker has no upper value to drag, so the right press takes another path and no
      // drag begins.
      if (!IsInterval()) {
        OnValueChanged(&event);
        return 1;
      }
      StartAbsoluteDrag(kMaximum, local.x);
      return 1;
    case E::kRightUp:
      // A release goes to the base class when there is no upper value or when the press did not
      // start on this control.
      if (!IsInterval() || !flags.rightPressed) return YControl::ProcessEvent(event);
      if ((dragState & kAbsoluteDrag) != 0) {
        dragState &= static_cast<uint8_t>(~kAbsoluteDrag);
      } else if (AltAlone(keys)) {
        Tap(false, kMaximum);
      } else if (entryClick) {
        EditValueAsText(true);
      }
      return 1;
    case E::kMiddleDown:
      // Alt is read at the press to decide which value Escape restores. Each move reads it again,
      // so the dragged end follows the key.
      StartFineDrag(local, SecondValue(event.modifiers));
      return 1;
    case E::kMiddleUp:
      EndFineDrag();
      return 1;
    default:
      return YControl::ProcessEvent(event);
  }
}

// Handles stepping keys and the two restore keys. Releases of keys that the tracker uses are
// consumed as well, so the base class does not get them alone.
int32_t YTracker::ProcessKey(YControlEvent& event) {
  const int32_t key = event.key;
  const bool dragging = (dragState & (kFineDrag | kAbsoluteDrag)) != 0;
  const bool restoreKey = key == kVkBackspace || key == E::kVkEscape;
  if (event.type == E::kKeyUp) {
    if (IsStepKey(key) || (restoreKey && (dragState & kFineDrag) != 0)) return 1;
    return YControl::ProcessEvent(event);
  }
  const int32_t which = SecondValue(event.modifiers);
  const bool ctrl = (event.modifiers & E::kControl) != 0;
  if (restoreKey) {
    // Outside a drag there is nothing to restore, so Escape and Backspace stay free for the base
    // class.
    if (!dragging) return YControl::ProcessEvent(event);
    // Uses the value noted at the press, not the one that Alt selects now.
    if (YValue* target = GetValueObject(savedWhich)) {
      target->SetNormalized(savedValue);
      ExecuteOnChange(this);
      Actualise();
    }
    return 1;
  }
  if (StepByKey(key, ctrl, which)) return 1;
  return YControl::ProcessEvent(event);
}

int32_t YTracker::GetCursorAt(YPoint point, const YCursorImage*& description) {
  if ((options & kTextEntry) != 0) {
    // The keyboard is asked only while the window is visible. With Shift held the hand shows
    // everywhere on the control, because a click anywhere then edits the text.
    const bool shift = window != nullptr && window->IsNativeVisible() && (GetModifierKeys() & E::kShift) != 0;
    if (shift || IsOnValueText(point)) return kCursorHand;
  }
  // The pointer is held at the anchor during a fine drag, so it is hidden to avoid visible
  // jumping.
  if ((dragState & kFineDrag) != 0) return kCursorHidden;
  if ((dragState & kAbsoluteDrag) != 0) return kCursorArrow;
  return YControl::GetCursorAt(point, description);
}

void YTracker::StoreHelpInfo(YXmlItem& page) const {
  SetHelpTitle(page, IsInterval() ? "Interval tracker" : "Tracker",
               "Slider is an alternative to knob control, which is used by dragging the handle horizontally. This way "
               "it is quicker to set the value roughly, but fine tuning is needed to get higher accuracy.");
  const bool entry = (options & kTextEntry) != 0;
  if (!IsInterval()) {
    const char* const lines[] = {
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
        entry ? "<control>Shift + left mouse button or double-click</control> lets you edit the value as text. You can "
                "use the virtual keyboard or type on your computer keyboard."
              : nullptr,
        "<control>Alt + press then release</control> measures the time between the press and the release and applies "
        "it as a time/frequency tap. Usable only for certain values of course.",
    };
    // The count includes the slot that is null without text entry, so it must equal the length of
    // the array.
    AddHelpLines(page, lines, 7);
    return;
  }
  const char* const lines[] = {
      "<control>Click and drag using the left mouse button</control> to change the bottom limit.",
      entry ? "<control>Shift + left mouse button or double-click</control> lets you edit the bottom value as text. You "
              "can use the virtual keyboard or type on your computer keyboard."
            : nullptr,
      "<control>Click and drag using the right mouse button</control> to change the top limit.",
      entry ? "<control>Shift + right mouse button or double-click</control> lets you edit the top value as text. You "
              "can use the virtual keyboard or type on your computer keyboard."
            : nullptr,
      "<control>Mouse wheel</control>, <control>arrow keys</control> and vertical drag using <control>middle mouse "
      "button</control> or using <control>left mouse button while holding Ctrl</control> modifies the bottom limit "
      "more precisely.",
      "<control>Esc or Backspace keys</control> restore the original value when either one is pressed during "
      "dragging.",
      "<control>Home key</control> configures the minimal possible value, conversely <control>End key</control> sets "
      "the maximal one to the bottom limit. Hold <control>Alt key</control> to apply remarked tasks to the top limit.",
      "<control>Alt + press then release</control> measures the time between the press and the release and applies "
      "it as time/frequency tap. Usable only for certain values of course.",
  };
  AddHelpLines(page, lines, 8);
}

// ---- knob ----

YKnob::YKnob(YControl* parentControl, const YString& controlName, YValue* newValue, bool ownsValue, bool rotator)
    : YDragValueControl(parentControl, controlName, newValue, ownsValue) {
  controlType = rotator ? kControlRotator : kControlKnob;
}

void YKnob::LoadDescription(const YXmlItem& element) {
  YValueControl::LoadDescription(element);
  if (element.HasAttribute("label")) {
    SetLabel(YCaptionHandle(element.GetAttribute().ToString(), YCaptionHandle::kValueFlags));
  }
}

// Keeps the label as a caption of its own and hands its plain text to the control.
void YKnob::SetLabel(const YCaptionHandle& label, uint8_t textFlags) {
  YString text;
  {
    // Covers the swap of the label and the reading of its text, so no other thread sees a
    // half-changed caption. The inner block ends before SetCaption and Invalidate, which therefore
    // run without this lock.
    YLock lock(&captionLock, true, true);
    labelCaption = label;
    labelCaption.Edit().textFlags = textFlags;
    YSharedCaption::GetText(labelCaption, text);
  }
  // The style writes the control's caption text as the knob's name.
  YControl::SetCaption(text, captionType);
  Invalidate();
}

// Returns a handle copied under the lock, so the caller can use it after SetLabel has replaced the
// label.
YCaptionHandle YKnob::GetLabel() {
  YLock lock(&captionLock, true, true);
  return labelCaption;
}

void SetKnobCaption(YKnob* knob, const YCaptionHandle& caption) { knob->SetLabel(caption, 25); }

// The knob is not yet in any layout; the caller has to place it, as AddKnobToLastLayout does.
YKnob* CreateKnob(YControl* parent, const char* text, const YString& name, YValue* value, bool ownsValue) {
  auto* knob = new YKnob(parent, name, value, ownsValue);
  YCaptionHandle caption;
  MakeTextCaption(caption, text, YCaptionHandle::kValueFlags);
  knob->SetLabel(caption);
  return knob;
}

namespace {

// A control without layouts would leave the knob unplaced.
YLayout* LastLayoutOrGrid(YControl* control) {
  YLayout* layout = control->layouts.GetLast();
  return layout != nullptr ? layout : new YGridLayout(control, 2);
}

}  // namespace

YKnob* AddKnobToLastLayout(YControl* control, const char* text, const YString& name, YValue* value,
                           bool ownsValue) {
  YKnob* knob = CreateKnob(control, text, name, value, ownsValue);
  LastLayoutOrGrid(control)->AddControlDefault(knob);
  return knob;
}

YKnob* AddKnob(YControl* control, const YCaptionHandle& caption, const YString& name, YValue* value,
               bool ownsValue) {
  auto* knob = new YKnob(control, name, value, ownsValue);
  SetKnobCaption(knob, caption);
  YLayout* layout = LastLayoutOrGrid(control);
  layout->AddControlDefault(knob);
  // The span applies to a control that the layout already holds, so it follows AddControlDefault.
  layout->SetControlSpan(knob, 2, 1);
  return knob;
}

// The caption is refreshed first so that the current text is measured. Width and height grow
// separately: a minimum of 40 by 60 with a text of 55 by 12 gives 55 by 60.
YExtent YKnob::GetMinimalSize() {
  UpdateCaption();
  YExtent least = minimalClientSize;
  if (YStyle* current = GetStyle()) {
    int32_t width = 0;
    int32_t height = 0;
    current->GetKnobTextSize(this, width, height);
    least = {std::max(least.x, width), std::max(least.y, height)};
  }
  return least;
}

// Draws nothing itself; it just brings the caption up to date for the style.
void YKnob::Paint(YDrawer& drawer) {
  static_cast<void>(drawer);
  UpdateCaption();
}

bool YKnob::IsEntryZone(YPoint point) {
  // The left part, as wide as the client area is high, is kept for dragging, and what lies to its
  // right opens text entry. With top 0 and bottom 39, x has to be above 40.
  return Inside(clientRect, point) && point.x > clientRect.bottom - clientRect.top + 1;
}

void YKnob::StoreHelpInfo(YXmlItem& page) const {
  // The base class goes first, so that the title set afterwards is the knob's own.
  YDragValueControl::StoreHelpInfo(page);
  SetHelpTitle(page, "Knob", "Knob simulates physical knobs used to edit various values.");
}

// ---- value button ----

YValueButton::YValueButton(YControl* parentControl, const YString& controlName, YValue* newValue, bool ownsValue)
    : YDragValueControl(parentControl, controlName, newValue, ownsValue) {
  controlType = kControlValue;
  valueBar = 1;
  captionAlphaIndex = kMetricUnitAlpha;
  captionColorIndex = kMetricUnitColorize;
}

// Only the drawn text opens text entry, so the caption is measured anew on each call. Without a
// caption or a measuring drawer there is no zone and the whole button drags.
bool YValueButton::IsEntryZone(YPoint point) {
  if (!Inside(clientRect, point)) return false;
  YCaptionHandle shown = GetCaption();
  YCaption* text = shown.Get();
  if (text == nullptr) return false;
  std::unique_ptr<YDrawer, DrawerDeleter> drawer(CreateMeasuringDrawer(this));
  if (!drawer) return false;
  int32_t width = 0;
  int32_t height = 0;
  text->GetPreferredSize(shown, *drawer, width, height);
  // The caption is centred both ways.
  const int32_t left = (clientRect.left + clientRect.right + 1 - width) / 2;
  // Each span is halved after adding 1 for the inclusive edge: in a client area from 0 to 99, a
  // text 40 wide starts at (99 + 1 - 40) / 2 = 30 and covers 30 to 69.
  const int32_t top = (clientRect.top + clientRect.bottom + 1 - height) / 2;
  return point.x >= left && point.x < left + width && point.y >= top && point.y < top + height;
}

void YValueButton::StoreHelpInfo(YXmlItem& page) const {
  YDragValueControl::StoreHelpInfo(page);
  SetHelpTitle(page, "Value button",
               "Value button is an alternative to the knobs and its main advantage is that it is very small. In some "
               "cases the button simply serves as a clickable item and a menu is shown when clicked. However the mouse "
               "wheel and other controls still do work.");
}

// ---- vertical slider ----

YVerticalSlider::YVerticalSlider(YControl* parentControl, const YString& controlName, YValue* newValue, bool ownsValue)
    : YDragValueControl(parentControl, controlName, newValue, ownsValue) {
  controlType = kControlVTracker;
  // The slider has no metric indices of its own; it shares those of the horizontal tracker, so a
  // change there affects both.
  captionAlphaIndex = YTracker::kMetricUnitAlpha;
  captionColorIndex = YTracker::kMetricUnitColorize;
}

// The style places the value text, so without a style no point opens text entry.
bool YVerticalSlider::IsEntryZone(YPoint point) {
  YStyle* current = GetStyle();
  return current != nullptr && Inside(current->GetVTrackerValueButtonRect(this), point);
}

void YVerticalSlider::StoreHelpInfo(YXmlItem& page) const {
  YDragValueControl::StoreHelpInfo(page);
  SetHelpTitle(page, "Value button",
               "Vertical slider is used in special cases, where the value has vertical meaning. It's operated the same "
               "way as knobs and value buttons, mainly using vertical dragging.");
}
