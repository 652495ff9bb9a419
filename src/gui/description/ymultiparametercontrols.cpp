// What a multiparameter keeps for the editor's controls: the list of its controls and their
// enabled and visible states, the caption list of its list controls and the choice made
// there, and the items of an order control shown for it.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

#include "control/ymultiparameter.h"
#include "core/ycolor.h"
#include "core/ylock.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controls/yordercontrol.h"
#include "gui/description/yitemlistvalue.h"
#include "gui/description/yproducteditor.h"
#include "gui/image/ycolorhelpers.h"
#include "gui/plugineditor/yguieditorhook.h"
#include "plugin/yaudioplugin.h"
#include "plugin/ycaption.h"

namespace {

constexpr int32_t kValueModeByBankNumber = 7;
// "Check-boxes" .. "Selector (big)" of the editor kinds.
constexpr int32_t kFirstListKind = 9;
constexpr int32_t kLastListKind = 15;

// Raises a plug-in's undo suspension for a scope, lowered again also when a handler throws.
class UndoPause {
 public:
  explicit UndoPause(std::atomic<int32_t>& counter) : counter_(counter) {
    counter_.fetch_add(1, std::memory_order_acq_rel);
  }
  ~UndoPause() { counter_.fetch_sub(1, std::memory_order_acq_rel); }
  UndoPause(const UndoPause&) = delete;
  UndoPause& operator=(const UndoPause&) = delete;

 private:
  std::atomic<int32_t>& counter_;
};

// Rounds in the current floating-point mode, by default with halves going to the even neighbour:
// 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2.
int32_t Nearest(double x) { return static_cast<int32_t>(std::nearbyint(x)); }

// The value's position, on the value parameter's own steps when it has three or more.
double QuantisedValue(YMultiParameter& multi) {
  // With five steps a value of 0.3 becomes nearest(1.2) = 1 and so 0.25. With fewer than three
  // steps the position is passed on unrounded.
  double e = multi.Value.GetNormalized();
  const int32_t s = multi.Value.GetStepCount();
  if (s >= 3) e = Nearest(e * (s - 1)) / static_cast<double>(s - 1);
  return e;
}

// The entry of the list value that the multiparameter's value selects.
int32_t ListIndexOf(YMultiParameter& multi, int32_t itemCount) {
  if (multi.Mode == YMultiParameter::kBanks) {
    const int32_t n = multi.BankCount;
    if (n <= 0) return 0;
    // A cyclic value divides the circle into n parts and a plain one the range into n - 1. With
    // four banks, 0.75 selects bank 3 when cyclic and 1.0 wraps to bank 0; without the cycle 1.0
    // selects bank 3.
    const int32_t c = multi.CyclicMode ? 0 : 1;
    const int32_t i = Nearest((n - c) * multi.Value.GetNormalized()) % n;
    return i < 0 ? i + n : i;
  }
  if (itemCount < 2) return 0;
  return std::clamp(Nearest(QuantisedValue(multi) * (itemCount - 1)), 0, itemCount - 1);
}

}  // namespace

// ---- the list value ----

YItemListValue::YItemListValue(const YStringArray& captions, int32_t current, int32_t defaultIndex,
                               const YArray<uint8_t>* markup)
    : YIntValue(nullptr, 0, 0, std::max(captions.GetCount() - 1, 0)) {
  // A markup array that is null or shorter than the captions leaves the remaining flags at 0, so
  // both arrays end up equally long and share one index.
  for (int32_t i = 0; i < captions.GetCount(); ++i) {
    items.Add(captions[i]);
    markupItems.Add(markup != nullptr && i < markup->GetCount() ? (*markup)[i] : 0);
  }
  Set(std::clamp(current, 0, max));
  def = std::clamp(defaultIndex, 0, max);
  // The initial choice does not count as an edit, so this has to follow Set.
  changed = 0;
}

YString YItemListValue::GetText() const {
  // An empty list still has the valid index 0, because max is held at 0 or above, so the index
  // must be checked against the items too.
  const int32_t i = Get();
  return i >= 0 && i < items.GetCount() ? items[i] : YString();
}

int32_t YItemListValue::Find(const YString& text) const {
  for (int32_t i = 0; i < items.GetCount(); ++i) {
    // The comparison covers only the length of the searched text, so without the length test "Low"
    // would match a caption "Low cut".
    if (items[i].GetLength() == text.GetLength() &&
        items[i].CompareNoCase(0, text, 0, text.GetLength()) == 0) {
      return i;
    }
  }
  return -1;
}

void YItemListValue::SetText(const YString& text) { ParseText(text); }

// The result tells whether the index moved, not whether the text was found. Text of the caption
// that is already current marks the value as changed but returns false; unknown text touches
// nothing.
bool YItemListValue::ParseText(const YString& text) {
  const int32_t i = Find(text);
  if (i < 0) return false;
  changed = 1;
  if (i == Get()) return false;
  Set(i);
  return true;
}

int32_t YItemListValue::IndexAt(double x) const {
  const int32_t n = items.GetCount();
  if (n == 0) return 0;
  // Each caption owns an equal slice of the range. With four captions 0.3 gives nearest(0.7) = 1,
  // while 1.0 gives nearest(3.5) = 4, which the clamp brings back to 3.
  return std::clamp(Nearest(n * x - 0.5), 0, n - 1);
}

YString YItemListValue::FormatValue(double x) {
  return items.GetCount() > 0 ? items[IndexAt(x)] : YString();
}

double YItemListValue::ParseNormalized(const YString& text) {
  const int32_t i = Find(text);
  const int32_t n = items.GetCount();
  // A single caption has no second position to scale against, and n - 1 would be a division by
  // zero.
  if (i < 0 || n < 2) return 0;
  return i / static_cast<double>(n - 1);
}

YCaptionHandle YItemListValue::GetStepCaption(int32_t index) {
  const bool inside = index >= 0 && index < items.GetCount();
  const YString text = inside ? items[index] : YString();
  if (inside && markupItems[index] != 0) {
    YCaptionHandle caption;
    caption.Edit().SetRichTextMarkup(text);
    return caption;
  }
  return YCaptionHandle(text, YCaptionHandle::kValueFlags);
}

// ---- the multiparameter's side ----

bool YMultiParameter::HasContinuousValue() const {
  if (Mode == kSwitch || Mode == kTrigger) return false;
  return !(Mode == kBanks && EditorKind >= kFirstListKind && EditorKind <= kLastListKind);
}

// Fills ItemList with one caption for each selectable position and wraps a copy of it in a new
// list value. Further calls get the same value until ClearGUIControls drops it, so the list
// controls of one build share one choice.
YItemListValue* YMultiParameter::BuildItemList() {
  // The list follows the multiparameter's display changes through the hook.
  InstallGuiEditorHook();
  if (ItemList.GetCount() > 0 && ListValue != nullptr) return ListValue;
  ItemList.Clear();
  YArray<uint8_t> markup;
  int32_t defaultIndex = 0;
  if (Mode != kBanks) {
    const int32_t steps = StepCount.value.Get();
    // Fewer than three steps are shown as two captions, for the values 0 and 1. This also keeps
    // the divisor n - 1 at 1 or more. Five steps give captions for 0, 0.25, 0.5, 0.75 and 1.
    const int32_t n = steps < 3 ? 2 : steps;
    for (int32_t i = 0; i < n; ++i) ItemList.Add(FormatValueText(i / static_cast<double>(n - 1)));
    defaultIndex = Nearest((n - 1) * DefaultValue);
  } else {
    const int32_t n = std::max(BankCount, 0);
    for (int32_t i = 0; i < n; ++i) {
      if (ValueMode == kValueModeByBankNumber) {
        ItemList.Add(YString::FromInteger(i + 1));
        markup.Add(0);
        continue;
      }
      // A bank without a name in either list still gets an empty caption, because the caption's
      // index must stay the bank's index.
      YString name = i < BankCheckNames.GetCount() ? BankCheckNames[i] : YString();
      if (name.IsEmpty() && i < BankNames.GetCount()) name = BankNames[i];
      // A "~" name is markup, which the list's menus show rendered.
      const bool isMarkup = name.GetLength() > 0 && name.GetAt(0) == u'~';
      if (isMarkup) name = name.Mid(1, name.GetLength() - 1);
      markup.Add(isMarkup ? 1 : 0);
      ItemList.Add(name);
    }
    defaultIndex = Nearest((n - 1) * DefaultValue);
  }
  ListValue = new YItemListValue(ItemList, ListIndexOf(*this, ItemList.GetCount()), defaultIndex, &markup);
  return ListValue;
}

// Turns the chosen index back into a normalized value, the reverse of ListIndexOf, then passes it
// on and notifies. Without a list value only the notification is sent.
void YMultiParameter::OnItemSelected(YEventArgs* args) {
  static_cast<void>(args);
  if (ListValue != nullptr) {
    const int32_t i = ListValue->Get();
    double x = 0;
    if (Mode == kBanks) {
      // The divisor must match the one ListIndexOf multiplies by. Of four banks, bank 3 is stored
      // as 0.75 when cyclic and as 1.0 when not; with the other divisor the list would jump to a
      // different entry on its next update.
      const int32_t span = BankCount - (CyclicMode ? 0 : 1);
      x = span > 0 ? i / static_cast<double>(span) : 0;
    } else {
      const int32_t n = ListValue->items.GetCount();
      x = n > 1 ? i / static_cast<double>(n - 1) : 0;
    }
    x = std::clamp(x, 0.0, 1.0);
    Value.SetNormalized(x);
    Value.SetTargetNormalized(x);
    PropagateValue(false, false);
  }
  Value.SetValueAndNotify(true, false, true);
}

// Drops every pointer into the editor. The next build fills them again: LinkTitleEnableGroups sets
// the enabling multiparameter, and a null ListValue makes BuildItemList start afresh.
void YMultiParameter::ClearGUIControls() {
  Controls.Free();
  ListValue = nullptr;
  EnablingMultiParameter = nullptr;
  // The panel goes with the editor's other controls.
  Panel = nullptr;
  ItemList.Clear();
}

// Derives one enabled and one visible state and applies them to all controls of this
// multiparameter. The list value is then brought in line with the parameter before the controls
// refresh from it.
void YMultiParameter::UpdateGUIControls(bool repaint) {
  YAudioPlugin* plugin = Owner;
  const bool advancedShown = plugin != nullptr && plugin->MultiParameterOptions().ShowAdvancedControls;
  bool enabled = Enabled.GetNormalized() >= 0.5 && (!Advanced || advancedShown);
  if (enabled && EnablingMultiParameter != nullptr) {
    // The enabling value is rounded to its own steps first, so a value between two steps counts as
    // the step it belongs to.
    enabled = QuantisedValue(*EnablingMultiParameter) >= 0.5;
  }
  const bool hidden = Visible.GetNormalized() < 0.5 || (Advanced && !advancedShown);
  const bool bypassed = plugin != nullptr && plugin->Bypass.GetNormalized() >= 0.5;
  bool visibilityChanged = false;
  for (YControl* control : Controls) {
    control->SetEnabled(enabled);
    const bool shown = !hidden && !(HideOnBypass && bypassed);
    // Only a real change is applied and remembered, so that updates which hide or show nothing
    // cause no new layout below.
    if (control->flags.visible != (shown ? 1 : 0)) {
      control->SetVisible(shown);
      visibilityChanged = true;
    }
  }
  if (ListValue != nullptr) {
    ListValue->Set(ListIndexOf(*this, ListValue->items.GetCount()));
    for (YControl* control : Controls) control->Actualise();
  }
  // The editor's builder passes false, since its remaining elements are not placed yet at that
  // point.
  if (visibilityChanged && repaint) {
    if (Panel != nullptr) Panel->RestyleAndGrow(false);
    if (plugin != nullptr) plugin->RefreshEditor();
  }
}

// Acts as a click on the control. A randomizer without a switch time runs its whole press and
// release here under the plug-in's locks; any other multiparameter takes its new value, starts its
// ramp if it is a switch or trigger, and propagates once.
void YMultiParameter::Press() {
  auto setValue = [this](double v) {
    v = std::clamp(v, 0.0, 1.0);
    Value.SetNormalized(v);
    Value.SetTargetNormalized(v);
  };
  // A trigger goes to 1 on each press. The other modes flip around the middle: 0.2 becomes 1 and
  // 0.7 becomes 0.
  const double next = Mode == kTrigger ? 1.0 : (Value.GetNormalized() < 0.5 ? 1.0 : 0.0);
  setValue(next);
  YAudioPlugin* plugin = Owner;
  const bool instantRandomizer =
      ((Mode == kTrigger && Randomizer) || ActLikeRandomizer) && SwitchTime.value.Get() < 1e-10;
  if (instantRandomizer && plugin != nullptr) {
    // The audio side must not process between the two propagations.
    std::optional<YLock> processing(std::in_place, plugin->GetProcessingLock(), true, true);
    std::optional<YLock> data(std::in_place, plugin->GetDataLock(), true, true);
    // The value returns to 0 before the settings are stored, so the undo point holds the control
    // released and not at the 1 set above.
    setValue(0);
    plugin->UndoStoreSettings(true);
    // One undo point for the whole randomization: what the propagations change records none.
    UndoPause pause(plugin->undoSuspension);
    LastTriggerValue = 0;
    RampPosition = 1;
    // This kind is propagated twice, once at 1 and once at 0. The trigger kind is propagated once,
    // at 0 with the ramp position at 1. Both end with the value and the ramp position at 0.
    if (ActLikeRandomizer) {
      setValue(1);
      PropagateValue(false, false);
      LastTriggerValue = 1;
      RampPosition = 0;
      setValue(0);
      PropagateValue(false, false);
    } else {
      PropagateValue(false, false);
      LastTriggerValue = 0;
      RampPosition = 0;
      setValue(0);
    }
    // The queued events run their handlers after the locks are released, so no handler runs
    // under the plug-in's locks and the audio thread is not held back by them; the undo pause
    // still covers what they change.
    data.reset();
    // The locks are released in the reverse of the order they were taken. They sit in optionals so
    // that they can end here while the undo pause lasts to the end of the block.
    processing.reset();
    GlobalEventQueue.ExecutePendingEvents();
  } else {
    // Only these two modes ramp: upwards after a press to 1, downwards after a switch goes back to
    // 0.
    if (Mode == kSwitch || Mode == kTrigger) {
      RampRunning = true;
      RampDirection = next >= 0.5 ? 1 : -1;
    }
    PropagateValue(false, false);
  }
  if (plugin != nullptr) {
    // Every multiparameter is updated, because this one may be the enabling one of others.
    for (YMultiParameter* multi : plugin->MultiParameters) multi->UpdateGUIControls(true);
    plugin->RelayoutEditor();
  }
  if (!instantRandomizer) Value.SetValueAndNotify(true, false, true);
}

// ---- the order control ----

bool YMultiParameter::BindOrderControl(YOrderControl& control) {
  // Info holds items separated by ';', each a name with an optional '#' colour and an optional '*'
  // multiparameter number, and help text from the first '<' on. "Low#red*2;High*5<b>Order</b>"
  // gives the items Low, in the colour of "red" with multiparameter 2, and High with
  // multiparameter 5; the help is "<b>Order</b>".
  if (Info.IsEmpty()) return false;
  YString list = Info;
  YString help;
  const int32_t markup = Info.Find(YString("<"));
  if (markup >= 0) {
    list = Info.Mid(0, markup);
    help = Info.Mid(markup, Info.GetLength() - markup);
  }
  YStringArray fields;
  yeditordescription::SplitFields(list, u';', fields);
  const int32_t n = fields.GetCount();
  // The permutation gets its length from the fields before any item is added, and ReadParameter
  // runs only once all items exist.
  control.permutation->Reset(n);
  const int32_t m = Owner != nullptr ? Owner->MultiParameters.GetCount() : 0;
  bool references = false;
  for (int32_t i = 0; i < n; ++i) {
    YString item = fields[i];
    item.TrimLeft();
    item.TrimRight();
    const int32_t hash = item.Find(YString("#"));
    const int32_t star = item.Find(YString("*"));
    // The first item decides for the whole list. If it has a '*', each item adds one switch entry,
    // null where it names no valid multiparameter, so the switches stay in step with the items.
    if (i == 0) references = star >= 0;
    int32_t nameEnd = item.GetLength();
    if (hash >= 0) nameEnd = hash;
    // The name ends at whichever mark comes first, so the colour and the number may stand in
    // either order.
    if (star >= 0 && star < nameEnd) nameEnd = star;
    uint32_t colour = 0;
    if (hash >= 0) {
      const int32_t end = star > hash ? star : item.GetLength();
      const YString colourText = item.Mid(hash + 1, end - hash - 1);
      // The category table answers every name; a name it does not know gets its fallback
      // colour, which then means the text is hexadecimal digits.
      colour = CategoryColor(colourText);
      if (colour == CategoryColor(YString())) colour = HexTextToColor(colourText);
    } else {
      // Items without a colour get hues that step down by 47 and wrap within a byte: 255, 208, 161
      // and so on, which keeps neighbours apart.
      HSVToRGB(&colour, static_cast<uint8_t>(~(47 * i) & 0xFF), 128, 128);
      colour |= 0xFF000000u;
    }
    if (references) {
      YParameter* reference = nullptr;
      if (star >= 0) {
        int32_t number = 0;
        YString::ParseInteger(item, number, star + 1);
        // The numbers in the text count from 1 and the list from 0, so "*2" refers to entry 1.
        // Numbers outside the list leave the reference null.
        if (number >= 1 && number <= m) reference = &Owner->MultiParameters[number - 1]->Value;
      }
      if (reference != nullptr) reference->Changed.AddUniqueHandler(&control, &YOrderControl::OnItemSwitchChanged);
      control.itemSwitches.push_back(reference);
    }
    control.AddItem(YCaptionHandle(item.Mid(0, nameEnd), 0), colour);
  }
  control.SetHelp(help);
  control.ReadParameter();
  return true;
}
