#include "gui/controls/ybutton.h"

#include <algorithm>

#include "core/ykeywordtable.h"
#include "core/yvariant.h"
#include "gui/draw/ydrawer.h"
#include "gui/window/ywindowsystem.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"

namespace {

constexpr int32_t kHandCursor = 4;
constexpr int32_t kBoldFont = 1;
constexpr int32_t kProcessIcon = 113;

YEventArgs SenderArgs(void* sender) {
  YEventArgs args;
  args.sender = sender;
  return args;
}

bool IsEnter(const YControlEvent& event) { return event.key == YControlEvent::kVkEnter; }

}  // namespace

int32_t ParseModalValue(const YString& text) {
  if (text.IsEmpty()) return 0;
  static const char* const kNames[] = {"none", "ok", "cancel", "yes", "no"};
  static YKeywordTable table(kNames);
  const int32_t found = table.Find(text);
  return found < 0 ? 0 : found;
}

// ---- base ----

YButtonBase::YButtonBase(YControl* parentControl, const YString& controlName)
    : YStaticControl(parentControl, controlName, YCaptionHandle(YString(), 8)) {}

void YButtonBase::PrepareForManual() {
  YControl::PrepareForManual();
  YEventArgs args = SenderArgs(this);
  prepareEvent.ExecuteImmediately(&args);
}

void YButtonBase::WriteManualSection(YManualWriter& writer) {
  YEventArgs args = SenderArgs(this);
  args.data = &writer;
  manualEvent.ExecuteImmediately(&args);
}

// ---- button ----

YButton::YButton(YControl* parentControl, const YString& controlName,
                 const YCaptionHandle& newCaption, const YEventHandler& handler)
    : YButtonBase(parentControl, controlName) {
  captionHandle = newCaption;
  ResetSettings();
  OnCaptionChanged(captionHandle);
  if (handler.receiver != nullptr) buttonClickEvent.AddHandler(handler);
}

YButton::YButton(YControl* parentControl, const YString& controlName, YStandardButton kind)
    : YButtonBase(parentControl, controlName) {
  ResetSettings();
  static const char* const kCaptions[] = {"Ok", "Cancel", "Close", "Yes", "No"};
  static const int32_t kResults[] = {kModalAccepted, kModalCancelled, kModalCancelled, kModalYes,
                                     kModalNo};
  const auto index = static_cast<int32_t>(kind);
  if (index >= 0 && index < 5) {
    MakeTextCaption(captionHandle, kCaptions[index], 24);
    modalValue = kResults[index];
  } else if (kind == YStandardButton::kProcess) {
    MakeStyledTextCaption(captionHandle, "Process", kProcessIcon, YCaption::kIconLeft);
  }
  OnCaptionChanged(captionHandle);
  minimalClientSize.y = std::max(minimalClientSize.y, 24);
}

YButton::~YButton() = default;

void YButton::ResetSettings() {
  buttonFlags = kTogglesOnClick;
  buttonFlags2 = 0;
  flags.hotTracking = 1;
  flags.showsPressed = 1;
  flags.upperCase = 0;
  switched = YBoundBool();
  alternate = YBoundBool();
  groupVariable = nullptr;
  switchedValue = 0;
  unswitchedValue = -1;
  onAlpha = 255;
  backgroundAlpha = 255;
  colorIndex = -1;
  modalValue = 0;
  controlType = kControlButton;
}

void YButton::SetDefaultButton() {
  buttonFlags2 |= kDefaultButton;
  font = kBoldFont;
  if (window != nullptr) window->AddGlobalHandler(this);
}

void YButton::OnCaptionChanged(YCaptionHandle& newCaption) {
  // Icon and text centred together as one block.
  newCaption.Edit().alignment = 0;
}

bool YButton::IsOn() const {
  if (groupVariable != nullptr) return *groupVariable == switchedValue;
  return switched.Get() != 0;
}

void YButton::SwitchInGroup() {
  if (*groupVariable != switchedValue) {
    *groupVariable = switchedValue;
  } else if ((buttonFlags & kUnswitchable) != 0) {
    *groupVariable = unswitchedValue;
  } else {
    return;
  }
  Invalidate();
}

void YButton::SetSwitched(bool on) {
  if (groupVariable != nullptr) {
    SwitchInGroup();
    return;
  }
  if ((switched.Get() != 0) == on) return;
  switched.Put(on ? 1 : 0);
  Invalidate();
}

void YButton::SetSwitchedValue(int32_t value) {
  switchedValue = value;
  Invalidate();
}

void YButton::SetUnswitchedValue(int32_t value) {
  unswitchedValue = value;
  Invalidate();
}

void YButton::SetGroupVariable(int32_t* variable) {
  groupVariable = variable;
  Invalidate();
}

void YButton::SetFramed(bool framed) { controlType = framed ? kControlButton : kControlNoBackground; }

void YButton::ReplaceCaption(YCaptionHandle& slot, const YCaptionHandle& newCaption) {
  captionLock.Lock(true, true, false);
  slot = newCaption;
  OnCaptionChanged(slot);
  captionLock.Unlock(true);
  Invalidate();
}

void YButton::SetSwitchedCaption(const YCaptionHandle& newCaption) {
  buttonFlags |= kSwitchedCaption;
  ReplaceCaption(switchedCaption, newCaption);
}

void YButton::SetAlternateCaption(const YCaptionHandle& newCaption) {
  ReplaceCaption(alternateCaption, newCaption);
}

void YButton::SetWideCaption(const YCaptionHandle& newCaption) { ReplaceCaption(wideCaption, newCaption); }

void YButton::ClearSwitchedCaption() {
  buttonFlags &= static_cast<uint8_t>(~kSwitchedCaption);
  Invalidate();
}

YCaptionHandle YButton::GetCaptionToPaint(YDrawer* drawer, int32_t width, int32_t height) {
  if (width > 0 && drawer != nullptr && (buttonFlags & kWideCaption) != 0 && wideCaption.Get() != nullptr) {
    int32_t w = 0;
    int32_t h = 0;
    wideCaption.Get()->GetPreferredSize(wideCaption, *drawer, w, h);
    if (w <= width && h <= height) return wideCaption;
  }
  if (alternate.Get() != 0) return alternateCaption;
  if ((buttonFlags & kSwitchedCaption) != 0 && switched.Get() != 0) return switchedCaption;
  return captionHandle;
}

void YButton::LoadDescription(const YXmlItem& element) {
  YStaticControl::LoadDescription(element);
  bool b = false;
  if (yxml::ReadIfPresent(element, "switchable", b)) SetFlagBits(buttonFlags, kSwitchable, b);
  if (yxml::ReadIfPresent(element, "unswitchable", b)) SetFlagBits(buttonFlags, kUnswitchable, b);
  if (yxml::ReadIfPresent(element, "buttoncolored", b)) {
    SetFlagBits(buttonFlags2, kColoredByState, b);
  }
  if (yxml::ReadIfPresent(element, "switched", b)) SetSwitched(b);
  int32_t n = 0;
  if (yxml::ReadIfPresent(element, "switchedvalue", n)) SetSwitchedValue(n);
  if (yxml::ReadIfPresent(element, "unswitchedvalue", n)) SetUnswitchedValue(n);
  YString text;
  if (yxml::ReadIfPresent(element, "modalvalue", text)) modalValue = ParseModalValue(text);
  if (yxml::ReadIfPresent(element, "showbackground", b)) SetFramed(b);
}

bool YButton::SaveWindowState(YXmlItem& state) {
  YButtonBase::SaveWindowState(state);
  if (groupVariable != nullptr) {
    state.SetAttribute("switched", YVariant()).SetInt8(IsOn() ? 1 : 0);
  } else if ((buttonFlags & kSwitchable) != 0) {
    state.SetAttribute("switched", YVariant()).SetInt8(switched.Get() != 0 ? 1 : 0);
  }
  return true;
}

void YButton::LoadWindowState(const YXmlItem& state) {
  YButtonBase::LoadWindowState(state);
  if (groupVariable != nullptr) {
    int32_t on = 0;
    yxml::ReadIfPresent(state, "switched", on);
    if (on != 0 && *groupVariable != switchedValue) {
      *groupVariable = switchedValue;
      Invalidate();
    }
  } else if ((buttonFlags & kSwitchable) != 0) {
    bool on = switched.Get() != 0;
    yxml::ReadIfPresent(state, "switched", on);
    SetSwitched(on);
  }
}

void YButton::GetVisualState(uint8_t& state) {
  YControl::GetVisualState(state);
  state &= 0x07;
  if (IsOn() || (buttonFlags & (kPressedByMouse | kPressedByKey)) != 0) state |= 0x08;
}

void YButton::UpdateGeometry() {
  YControl::UpdateGeometry();
  buttonFlags &= static_cast<uint8_t>(~(kPressedByMouse | kPressedByKey));
}

bool YButton::PaintBackground(YDrawer& drawer) {
  if (controlType != kControlNoBackground) {
    if ((buttonFlags & kSwitchable) != 0 && (buttonFlags2 & kColoredByState) != 0) {
      colorize = IsOn() ? 0xFF00FF00u : 0xFFFF0000u;
    }
    return YStaticControl::PaintBackground(drawer);
  }
  if (backgroundAlpha == 0) return true;
  uint8_t state = 0;
  GetVisualState(state);
  YColor color = drawer.GetColor(colorIndex == -1 ? 1 : colorIndex);
  const uint32_t a = color >> 24;
  uint32_t alphaOut = 0;
  if ((state & 0x08) != 0) {
    if (onAlpha == 0) return true;
    alphaOut = ((a + 1) * onAlpha) >> 8;
    if (colorIndex == -1) {
      const uint32_t r = (color >> 16) & 0xFF;
      const uint32_t g = (color >> 8) & 0xFF;
      const uint32_t b = color & 0xFF;
      const uint32_t m = std::max({r, g, b});
      if (m == 0) {
        color = 0xFFFFFFu;
      } else if (m < 128) {
        color = ((r * 255 / m) << 16) | ((g * 255 / m) << 8) | (b * 255 / m);
      } else {
        color = 0;
      }
      alphaOut = (alphaOut * 230 + 230) >> 8;
    }
  } else if ((state & 0x04) != 0) {
    alphaOut = ((a + 1) * 30) >> 8;
  } else {
    return true;
  }
  const uint32_t t = (alphaOut + 1) * backgroundAlpha;
  if ((t & 0xFF00u) == 0) return true;
  const uint32_t drawnAlpha = (t >> 8) & 0xFF;
  const int32_t width = std::max(size.x, contentRect.right + 1);
  const int32_t height = std::max(size.y, contentRect.bottom + 1);
  drawer.FillRectangle({0, 0, width - 1, height - 1}, (color & 0x00FFFFFFu) | (drawnAlpha << 24),
                       YBlendMode::AlphaBlend);
  return true;
}

int32_t YButton::GetCursorAt(YPoint point, const YCursorImage*&) {
  static_cast<void>(point);
  return kHandCursor;
}

void YButton::Repress() {
  Relayout();
  Invalidate();
}

int32_t YButton::ProcessEvent(YControlEvent& event) {
  const YPoint local = LocalPoint(event);
  switch (event.type) {
    case YControlEvent::kLeftDown:
    case YControlEvent::kLeftDoubleClick: {
      const uint8_t keys = event.modifiers & (YControlEvent::kControl | YControlEvent::kAlt | YControlEvent::kShift);
      if (keys == (YControlEvent::kControl | YControlEvent::kAlt)) return 1;
      buttonFlags |= kPressedByMouse;
      if (!OnPress(local)) buttonFlags &= static_cast<uint8_t>(~kPressedByMouse);
      Invalidate();
      return 1;
    }
    case YControlEvent::kLeftUp:
      if ((buttonFlags & kPressedByMouse) != 0) {
        buttonFlags &= static_cast<uint8_t>(~kPressedByMouse);
        Repress();
        OnRelease(local);
      }
      return 1;
    case YControlEvent::kKeyDown:
      if (!IsEnter(event)) break;
      // Relaid out before the flag is set: the geometry update drops both pressed states.
      Repress();
      buttonFlags |= kPressedByKey;
      OnKeyPress(local);
      return 1;
    case YControlEvent::kKeyUp:
      if (!IsEnter(event)) break;
      // Only the key-up of a press this button took clicks it.
      if ((buttonFlags & kPressedByKey) != 0) {
        buttonFlags &= static_cast<uint8_t>(~kPressedByKey);
        Repress();
        OnKeyRelease(local);
      }
      return 1;
    default:
      break;
  }
  return YControl::ProcessEvent(event);
}

int32_t YButton::ProcessGlobalEvent(YControlEvent& event) {
  if (event.type == YControlEvent::kKeyDown && IsEnter(event)) {
    OnKeyPress(LocalPoint(event));
    Repress();
    buttonFlags |= kPressedByKey;
    return 1;
  }
  if (event.type == YControlEvent::kKeyUp && IsEnter(event)) {
    if ((buttonFlags & kPressedByKey) == 0) return 0;
    buttonFlags &= static_cast<uint8_t>(~kPressedByKey);
    Repress();
    OnKeyRelease(LocalPoint(event));
    return 1;
  }
  return YControl::ProcessGlobalEvent(event);
}

bool YButton::OnPress(YPoint point) {
  static_cast<void>(point);
  return true;
}

void YButton::OnRelease(YPoint point) {
  if (point.x >= visibleRect.left && point.x <= visibleRect.right && point.y >= visibleRect.top &&
      point.y <= visibleRect.bottom) {
    Click(point);
  }
}

void YButton::OnKeyPress(YPoint point) { static_cast<void>(point); }

void YButton::OnKeyRelease(YPoint point) { Click(point); }

void YButton::Click(YPoint point) {
  if ((buttonFlags & (kSwitchable | kTogglesOnClick)) == (kSwitchable | kTogglesOnClick)) {
    if (groupVariable != nullptr) {
      SwitchInGroup();
    } else {
      switched.Put(switched.Get() != 0 ? 0 : 1);
      Invalidate();
    }
  }
  YEventArgs change = SenderArgs(this);
  changeEvent.Post(&GlobalEventQueue, &change);
  YControlPositionArgs args;
  args.sender = this;
  args.x = point.x;
  args.y = point.y;
  // The reference keeps the action alive while it runs, even if it replaces itself.
  const YButtonActionRef current = GetAction();
  if (modalValue == 0) {
    buttonClickEvent.Post(&GlobalEventQueue, &args);
    if (current) current->clickEvent.Post(&GlobalEventQueue, &args);
    return;
  }
  buttonClickEvent.ExecuteImmediately(&args);
  if (current) current->clickEvent.ExecuteImmediately(&args);
  if (window != nullptr && window->IsNativeVisible()) window->CloseWindow(modalValue);
}

void YButton::SetAction(const YButtonActionRef& newAction) {
  {
    YLock lock(&actionLock, true, true);
    action = newAction;
  }
  OnActionChanged();
}

YButtonActionRef YButton::GetAction() {
  YLock lock(&actionLock, true, true);
  return action;
}

// ---- repeat button ----

YRepeaterButton::YRepeaterButton(YControl* parentControl, const YString& controlName,
                                 const YCaptionHandle& newCaption)
    : YButton(parentControl, controlName, newCaption),
      timer([](void* self) { static_cast<YRepeaterButton*>(self)->OnTimer(); }, this) {}

void YRepeaterButton::StartRepeat(YPoint point) {
  Click(point);
  period = initialPeriod;
  timer.Stop();
  timer.Start(period);
}

bool YRepeaterButton::OnPress(YPoint point) {
  StartRepeat(point);
  return true;
}

void YRepeaterButton::OnKeyPress(YPoint point) { StartRepeat(point); }

void YRepeaterButton::StopRepeat() {
  if (timer.IsRunning()) timer.Stop();
}

void YRepeaterButton::UpdateGeometry() {
  YButton::UpdateGeometry();
  StopRepeat();
}

void YRepeaterButton::OnTimer() {
  YPoint point;
  if (window != nullptr && window->IsNativeVisible()) {
    if (YWindowSystem* system = GetWindowSystem()) {
      if (auto* native = dynamic_cast<YWindowControl*>(window)) {
        point = system->GetCursorPosInWindow(native);
      }
    }
  }
  Click(point);
  period = std::max(static_cast<int32_t>(period * 0.9), minimumPeriod);
  timer.Start(period);
}
