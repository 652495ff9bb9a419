/*
 * Shows one value, or a range of two, as a caption with an optional bar, and carries keys, taps,
 * menu choices and popup choices into the value objects. An edit changes its target, refreshes the
 * display and calls ExecuteOnChange, even when the target reports no change. Painting, measuring
 * and Actualise go through UpdateCaption, which rebuilds the caption under a lock, so the text
 * follows the value. Two option bits record which value objects the control must delete. Window
 * state keeps the values in the sub items "Value" and "MaxValue".
 */
#include "gui/controls/yvaluecontrol.h"

#include <algorithm>
#include <cmath>

#include "core/ytimer.h"
#include "core/yvariant.h"
#include "gui/controlbase/yuppercaseoff.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/draw/yclipguard.h"
#include "gui/draw/ydrawer.h"
#include "gui/layout/yguityperegistry.h"
#include "gui/style/ystyle.h"
#include "gui/window/ycontrolhelp.h"
#include "io/yarchive.h"
#include "io/yxmlitem.h"
#include "plugin/yvalue.h"

// Shared by all value controls, so one tap is timed at a time; 0 means that none is running.
uint32_t YValueControl::tapStartTime = 0;

namespace {

// Caption text layout flags: one line, centred both ways.
constexpr uint8_t kCaptionFlags = 25;

// Holds the section for a scope, so the lock is released on whichever path the scope is left.
class CaptionLock {
 public:
  explicit CaptionLock(YCriticalSection& section) : section_(section) { section_.Lock(true, true, false); }
  ~CaptionLock() { section_.Unlock(true); }
  CaptionLock(const CaptionLock&) = delete;
  CaptionLock& operator=(const CaptionLock&) = delete;

 private:
  YCriticalSection& section_;
};

// The text colour with the value colour mixed in by weight a (0 keeps the text colour, 255
// takes the value colour's red, green and blue); the text colour's alpha stays.
YColor MixValueColor(YColor text, YColor value, int32_t a) {
  if (a <= 0) return text;
  // The ends are handled apart because the division by 256 below never quite reaches a full
  // colour: mixing 255 with 255 gives 255 * 255 / 256 = 254.
  if (a >= 255) return (text & 0xFF000000u) | (value & 0x00FFFFFFu);
  const auto mix = [a](uint32_t t, uint32_t v) {
    return (t * static_cast<uint32_t>(255 - a) + v * static_cast<uint32_t>(a)) / 256u;
  };
  YColor result = text & 0xFF000000u;
  for (int32_t shift = 0; shift <= 16; shift += 8) {
    result |= mix((text >> shift) & 255u, (value >> shift) & 255u) << shift;
  }
  return result;
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundToInt(double x) { return static_cast<int32_t>(std::nearbyint(x)); }

}  // namespace

YValueControl::YValueControl(YControl* parentControl, const YString& controlName, YValue* newValue,
                             bool ownsValue, YValue* newMaximum, bool ownsMaximum)
      : YStaticControl(parentControl, controlName, YCaptionHandle(YString(), YCaptionHandle::kValueFlags)),
      value(newValue),
      maximum(newMaximum) {
  options = static_cast<uint8_t>(kDefaultOptions | (ownsValue ? kOwnsValue : 0) | (ownsMaximum ? kOwnsMaximum : 0));
  if (value != nullptr) {
    Invalidate();
    UpdateCaption();
  }
}

YValueControl::~YValueControl() {
  // The pointers go first: the control base's destroy event must find no deleted value.
  YValue* ownedValue = (options & kOwnsValue) != 0 ? value : nullptr;
  YValue* ownedMaximum = (options & kOwnsMaximum) != 0 ? maximum : nullptr;
  value = nullptr;
  maximum = nullptr;
  delete ownedValue;
  delete ownedMaximum;
  // The pointer is cleared before the delete, so that OnEntryWindowDestroyed, if it is called
  // meanwhile, no longer matches the sender. The popup below is treated the same way.
  YControl* entry = entryWindow;
  entryWindow = nullptr;
  delete entry;
  YPopupMenu* popup = choicePopup;
  choicePopup = nullptr;
  delete popup;
}

// Any other selector than kMaximum means the main value. The result can be null, which the edit
// methods test before they use it.
YValue* YValueControl::GetValueObject(int32_t which) const { return which == kMaximum ? maximum : value; }

bool YValueControl::IsDiscreteSingle() const {
  return value != nullptr && maximum == nullptr && value->discrete != 0;
}

// ---- the caption ----

void YValueControl::BuildCaption() {
  // Expects the caption lock to be held, as UpdateCaption does.
  if (value == nullptr) {
    captionHandle = YCaptionHandle(YString(), YCaptionHandle::kValueFlags);
    return;
  }
  if (maximum != nullptr) {
    YString text = value->GetValueText();
    text.Append(YString(" .. "));
    text.Append(maximum->GetValueText());
    YCaption& range = captionHandle.Edit();
    range.textCallback = nullptr;
    range.SetText(text);
  } else {
    captionHandle = value->GetCaption();
  }
  YCaption& shown = captionHandle.Edit();
  if ((captionStyle & 1) != 0) {
    YStyle* current = GetStyle();
    uint8_t a = captionAlpha;
    if (captionAlphaIndex >= 0 && current != nullptr) {
      // Clamped before the cast, which would otherwise wrap: a metric of 300 would become 44
      // instead of 255.
      a = static_cast<uint8_t>(std::clamp(current->GetMetric(captionAlphaIndex), 0, 255));
    }
    shown.textAlpha = a;
    shown.iconAlpha = a;
    if (captionColorIndex >= 0 && current != nullptr) {
      const uint8_t state = [this] {
        uint8_t s = 0;
        GetVisualState(s);
        return s;
      }();
      const YColor text = current->GetColor(this, state, 0);
      // The alpha of this colour scales the style's metric into the mixing weight: alpha 127 with
      // metric 200 gives 128 * 200 / 256 = 100.
      const YColor valueColor = current->GetValueButtonColor(this, state);
      // A style metric outside its range would push the weight past full.
      const int64_t weight = (static_cast<int64_t>(valueColor >> 24) + 1) * current->GetMetric(captionColorIndex) / 256;
      shown.colorIndex = -1;
      shown.fixedColor = MixValueColor(text, valueColor, static_cast<int32_t>(std::clamp<int64_t>(weight, 0, 255)));
    }
  }
  // Set last, because the handle may just have been replaced by the value's own caption.
  shown.textFlags = kCaptionFlags;
}

// Also runs while painting and measuring, so either of these can reorder a crossed range and
// report a change.
void YValueControl::UpdateCaption() {
  // A range whose ends crossed is put back in order before it shows.
  if (value != nullptr && maximum != nullptr && (options & kKeepOrder) == 0) {
    const double low = value->GetNormalized();
    const double high = maximum->GetNormalized();
    if (low > high) {
      // Both ends were read before the first write, so this is a plain swap: 0.7 and 0.4 become
      // 0.4 and 0.7.
      value->SetNormalized(high);
      maximum->SetNormalized(low);
      ExecuteOnChange(this);
    }
  }
  // Taken after the swap, so that the change listeners do not run under the lock taken here.
  CaptionLock lock(captionLock);
  BuildCaption();
}

YExtent YValueControl::GetMinimalSize() {
  // Refreshed first, so that the base class works with the current text.
  UpdateCaption();
  return YStaticControl::GetMinimalSize();
}

void YValueControl::UpdateGeometry() {
  YControl::UpdateGeometry();
  Actualise();
}

void YValueControl::Actualise() {
  YControl::Invalidate();
  UpdateCaption();
}

void YValueControl::Paint(YDrawer& drawer) {
  UpdateCaption();
  if (value != nullptr && valueBar != 0 && !clientRect.IsEmpty()) {
    // The bar spans from the value's origin to its shown position, on whichever side of the origin
    // that lies. With left 10, right 110, origin 0.5 and position 0.2, the ends are 60 and 30, and
    // the bar covers 30 to 60.
    const double d = value->GetOriginNormalized();
    const double v = value->GetDisplayNormalized();
    YRect bar = clientRect;
    if ((options & kHorizontal) != 0) {
      const int32_t span = clientRect.right - clientRect.left;
      const int32_t a = std::clamp(clientRect.left + RoundToInt(d * span), clientRect.left, clientRect.right);
      const int32_t b = std::clamp(clientRect.left + RoundToInt(v * span), clientRect.left, clientRect.right);
      bar.left = std::min(a, b);
      bar.right = std::max(a, b);
    } else {
      // Vertical bars grow upwards, so positions are subtracted from the bottom: with top 0,
      // bottom 100, origin 0 and position 0.25 the bar covers 75 to 100.
      const int32_t span = clientRect.bottom - clientRect.top;
      const int32_t a = std::clamp(clientRect.bottom - RoundToInt(d * span), clientRect.top, clientRect.bottom);
      const int32_t b = std::clamp(clientRect.bottom - RoundToInt(v * span), clientRect.top, clientRect.bottom);
      bar.top = std::min(a, b);
      bar.bottom = std::max(a, b);
    }
    if (YStyle* current = GetStyle()) {
      uint8_t state = 0;
      GetVisualState(state);
      drawer.FillRectangle(bar, current->GetValueButtonColor(this, state), YBlendMode::AlphaBlend);
    }
  }
  YUpperCaseOff upper(*this);
  // Comes after the bar, so that what the base class draws lies over it.
  YStaticControl::Paint(drawer);
}

int32_t YValueControl::GetStyleValueCount() const { return (value != nullptr ? 1 : 0) + (maximum != nullptr ? 1 : 0); }

double YValueControl::GetStyleValue(int32_t index) const {
  // Index 0 is the first value that exists, so a control with just a maximum shows it there. Other
  // indexes reach the maximum when both exist and give 0 otherwise.
  const YValue* shown = index == 0 ? (value != nullptr ? value : maximum) : (value != nullptr ? maximum : nullptr);
  return shown != nullptr ? shown->GetDisplayNormalized() : 0;
}

double YValueControl::GetStyleValueOrigin() const { return value != nullptr ? value->GetOriginNormalized() : 0; }

YString YValueControl::GetStyleValueText() const {
  YString text;
  YSharedCaption::GetText(captionHandle, text);
  return text;
}

// ---- description and state ----

void YValueControl::LoadDescription(const YXmlItem& element) {
  YStaticControl::LoadDescription(element);
  // Without the sub item or the type registry the old value and its ownership stay. Otherwise the
  // old object is deleted if owned, and the new one belongs to the control.
  const auto replace = [&element](const char* itemName, YValue*& slot, uint8_t& optionBits, uint8_t ownBit) {
    const YXmlItem* sub = element.FindSubItem(YString::ConstructFromAscii(itemName));
    if (sub == nullptr) return;
    auto* types = static_cast<YGuiTypeRegistry*>(GetGlobals().GetGuiTypes());
    if (types == nullptr) return;
    YValue* made = types->CreateValue(*sub);
    if ((optionBits & ownBit) != 0) delete slot;
    slot = made;
    optionBits |= ownBit;
  };
  // Must come before the replacements, which give up when there is no registry.
  GetGlobals().EnsureGuiTypes();
  replace("value", value, options, kOwnsValue);
  replace("maxvalue", maximum, options, kOwnsMaximum);
  Actualise();
}

bool YValueControl::SaveWindowState(YXmlItem& state) {
  const bool base = YControl::SaveWindowState(state);
  if (value != nullptr) {
    YArchive archive{YArchive::Storing, state.GetOrAddSubItem(YString("Value"))};
    value->Store(archive);
  }
  if (maximum != nullptr) {
    YArchive archive{YArchive::Storing, state.GetOrAddSubItem(YString("MaxValue"))};
    maximum->Store(archive);
  }
  return value != nullptr || maximum != nullptr || base;
}

void YValueControl::LoadWindowState(const YXmlItem& state) {
  YControl::LoadWindowState(state);
  // Loading reads the items only.
  auto* item = const_cast<YXmlItem*>(&state);
  // A "selected" attribute holds a step index and takes precedence: the sub items are then not
  // read and the maximum stays as it is.
  if (state.HasAttribute("selected")) {
    const int32_t index = state.GetAttribute().ToInt();
    if (value != nullptr) value->SetStep(index);
  } else {
    if (value != nullptr) {
      YXmlItem* sub = item->FindSubItem(YString("Value"));
      // State without a "Value" sub item is read as the value's own data.
      YArchive archive{0, sub != nullptr ? sub : item};
      value->Store(archive);
    }
    if (maximum != nullptr) {
      // The maximum falls back to an empty item rather than to the state itself, which may hold
      // the main value's data. It is declared before the archive that points to it, so it outlives
      // it.
      YXmlItem empty;
      YXmlItem* sub = item->FindSubItem(YString("MaxValue"));
      YArchive archive{0, sub != nullptr ? sub : &empty};
      maximum->Store(archive);
    }
  }
  Actualise();
  YEventArgs args;
  args.sender = this;
  stateRestoredEvent.ExecuteImmediately(&args);
}

void YValueControl::RefreshValues() {
  YControl::RefreshValues();
  if (value != nullptr) value->ResetToDefault();
  if (maximum != nullptr) maximum->ResetToDefault();
  Actualise();
  // The resets are reported through the window's event rather than ExecuteOnChange, so a control
  // without a window has nothing left to do.
  if (window == nullptr) return;
  YEventArgs args;
  args.sender = this;
  window->valuesChangedEvent.ExecuteImmediately(&args);
}

// ---- the value objects ----

void YValueControl::SetValueObject(YValue* newValue, bool owns) {
  // Passing the same object again must not delete it; then just the ownership changes.
  if (newValue != value) {
    if ((options & kOwnsValue) != 0) delete value;
    value = newValue;
  }
  SetFlagBits(options, kOwnsValue, owns);
  Actualise();
}

YCaptionHandle YValueControl::GetEntryTitleDefault() { return YCaptionHandle(YString(), YCaptionHandle::kValueFlags); }

YString YValueControl::GetEntryTitle() {
  // The cast also gives null when no control is linked, so that case falls through to the default
  // title, as does a label with empty text.
  if (auto* label = dynamic_cast<YStaticControl*>(linkedControl)) {
    YString text = label->GetCaptionText();
    if (!text.IsEmpty()) return text;
  }
  YString text;
  YSharedCaption::GetText(GetEntryTitleDefault(), text);
  return text;
}

// ---- edits ----

void YValueControl::StepValue(int32_t units, int32_t which) {
  YValue* target = GetValueObject(which);
  if (units == 0 || target == nullptr) return;
  if (target->Step(units)) Actualise();
  ExecuteOnChange(this);
}

bool YValueControl::StepByKey(int32_t key, bool ctrl, int32_t which) {
  switch (key) {
    case yvalueinput::kVkHome:
      SetNormalizedValue(0.0, which);
      return true;
    case yvalueinput::kVkEnd:
      SetNormalizedValue(1.0, which);
      return true;
    case YControlEvent::kVkLeft:
    case YControlEvent::kVkDown:
      // Ctrl selects the fine step of 1 unit; without it a key press moves 10.
      StepValue(ctrl ? -1 : -10, which);
      return true;
    case YControlEvent::kVkUp:
    case YControlEvent::kVkRight:
      StepValue(ctrl ? 1 : 10, which);
      return true;
    default:
      return false;
  }
}

void YValueControl::SetNormalizedValue(double x, int32_t which) {
  YValue* target = GetValueObject(which);
  if (target == nullptr) return;
  if (target->SetNormalized(std::clamp(x, 0.0, 1.0))) Actualise();
  ExecuteOnChange(this);
}

void YValueControl::Tap(bool pressed, int32_t which) {
  if (pressed) {
    tapStartTime = static_cast<uint32_t>(GetMillisecondTime());
    return;
  }
  // A release without a recorded press is ignored.
  if (tapStartTime == 0) return;
  // The unsigned 32-bit difference stays right when the clock wraps: a start of 0xFFFFFF00 and an
  // end of 0x00000100 give 512 ms, or 0.512 seconds.
  const double seconds = static_cast<uint32_t>(static_cast<uint32_t>(GetMillisecondTime()) - tapStartTime) * 0.001;
  // Cleared before the target is looked up, so the tap ends even if there is no value to set.
  tapStartTime = 0;
  YValue* target = GetValueObject(which);
  if (target == nullptr) return;
  if (target->SetFromDuration(seconds)) Actualise();
  ExecuteOnChange(this);
}

bool YValueControl::ResetValues() {
  bool changed = false;
  if (value != nullptr && value->ResetToDefault()) changed = true;
  if (maximum != nullptr && maximum->ResetToDefault()) changed = true;
  ExecuteOnChange(this);
  if (changed) Actualise();
  return changed;
}

bool YValueControl::OnValueChanged(const YControlEvent* event) {
  bool changed = false;
  if (value != nullptr) {
    if (event != nullptr) {
      const uint8_t keys = event->modifiers & (YControlEvent::kControl | YControlEvent::kAlt | YControlEvent::kShift);
      // Exactly Ctrl resets at once; no modifier, or Ctrl together with Shift or Alt, opens the
      // menu instead. A null event skips this choice and resets directly.
      if (keys != YControlEvent::kControl) {
        ShowContextMenu();
        // Answered whatever was chosen in the menu, even nothing.
        return true;
      }
    }
    changed = value->ResetToDefault();
  }
  if (maximum != nullptr && maximum->ResetToDefault()) changed = true;
  ExecuteOnChange(this);
  if (changed) Actualise();
  return changed;
}

bool YValueControl::ShowContextMenu() {
  YArray<YMenuEntry> entries;
  AddValueMenuEntries(entries, !help.IsEmpty());
  const int32_t chosen = ShowMenuEntries(this, entries);
  if (chosen == kValueMenuDefault) {
    ResetValues();
    return true;
  }
  if (chosen == kValueMenuHelp) {
    if (YControlHelp* shower = GetControlHelp()) shower->ShowControlHelp(this);
    return true;
  }
  return false;
}

void YValueControl::CycleStep(int32_t direction) {
  if (!IsDiscreteSingle()) return;
  const int32_t n = value->GetStepCount();
  if (n < 1) return;
  // Turns the normalized position into a step index: 5 steps at 0.5 give step 2.
  const int32_t k = n > 1 ? RoundToInt((n - 1) * value->GetNormalized()) : 0;
  // Adding 100 * n keeps the sum positive for ordinary backward steps, and 64 bits keep it from
  // overflowing. With n = 5, going back from step 0 gives 499 % 5 = 4, and going forward from step
  // 4 gives 505 % 5 = 0.
  const int64_t next = (static_cast<int64_t>(direction) + k + 100LL * n) % n;
  // Brings a remainder that is still negative, from a very large backward step, into 0 to n - 1.
  value->SetStep(static_cast<int32_t>((next + n) % n));
  ExecuteOnChange(this);
  Relayout();
}

void YValueControl::ApplyStep(int32_t index) {
  if (value == nullptr) return;
  value->SetStep(index);
  ExecuteOnChange(this);
  Relayout();
}

void YValueControl::OnChoiceSelected(YEventArgs* args) {
  static_cast<void>(args);
  // A negative value means that nothing was chosen; 0 is a valid step.
  if (choicePopup == nullptr || choicePopup->chosenValue < 0) return;
  ApplyStep(static_cast<int32_t>(choicePopup->chosenValue));
}

void YValueControl::OnChoicePopupDestroyed(YEventArgs* args) {
  // The sender is compared so that the late end of an earlier popup cannot clear the pointer to a
  // newer one.
  if (args != nullptr && args->sender == choicePopup) choicePopup = nullptr;
}

void YValueControl::OnEntryWindowDestroyed(YEventArgs* args) {
  if (args != nullptr && args->sender == entryWindow) entryWindow = nullptr;
}
