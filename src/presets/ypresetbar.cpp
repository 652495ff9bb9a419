// The preset bar's buttons and the clipboard transfer of the target's settings.
#include "presets/ypresetbar.h"

#include "core/yexception.h"
#include "core/yfold.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/yxmlclipboard.h"
#include "plugin/ycontrolevent.h"
#include "plugin/ypresetable.h"
#include "presets/ypresetmanager.h"

YPresetsCaptionButton::YPresetsCaptionButton(const YString& buttonName,
                                             const YCaptionHandle& buttonCaption,
                                             YPresetManager* owningManager)
    : YCaptionButton(buttonName, buttonCaption, false), manager(owningManager) {}

// The handlers run while the button is still whole. AddPresetButtons registers
// OnPresetsButtonDestroyed here, through which the manager forgets the bar's buttons.
YPresetsCaptionButton::~YPresetsCaptionButton() {
  YEventArgs args;
  Destroyed.ExecuteImmediately(&args);
}

namespace {

// The order keys of the bar; the caption bar sorts its buttons by them.
constexpr int8_t kPresetsOrder = static_cast<int8_t>(156);
// As signed bytes these keys are negative: 156 becomes -100, 157 becomes -99 and 165 becomes -91.
// They keep their order among themselves but compare below a key of 0.
constexpr int8_t kPreviousOrder = static_cast<int8_t>(157);
constexpr int8_t kNextOrder = static_cast<int8_t>(158);
constexpr int8_t kRandomOrder = static_cast<int8_t>(159);
constexpr int8_t kSaveOrder = static_cast<int8_t>(160);
constexpr int8_t kCreateOrder = static_cast<int8_t>(161);
// Copy and Paste share this key, so the key alone does not decide which of them comes first.
constexpr int8_t kClipboardOrder = static_cast<int8_t>(165);



YCaptionHandle IconCaption(int32_t icon) {
  YCaptionHandle caption;
  MakeIconCaption(caption, icon, 0);
  return caption;
}

}  // namespace

// Makes one plain button, records it in the manager's list and hands it to the control. Without a
// control the button is still made and recorded, but has no parent. The order key and the click
// handler are set before AddPart, so the control receives a button that is ready to sort and to
// click.
YCaptionButton* YPresetManager::AddBarButton(YControl* control, const char* buttonName,
                                            int32_t icon, int8_t order, const char* help,
                                            void (YPresetManager::*handler)(YEventArgs*)) {
  auto* button = new YCaptionButton(YString::ConstructFromAscii(buttonName), IconCaption(icon), false);
  button->order = order;
  if (help != nullptr) button->helpText = YString::ConstructFromAscii(help);
  button->ClickEvent.AddHandler(this, handler);
  buttons.Add(button);
  if (control != nullptr) {
    control->AddPart(button);
  }
  return button;
}

// Builds the bar from left to right by order key: Presets, then the optional steps, Random, and
// the design buttons. The Presets button does not go through AddBarButton because it needs its own
// class with the Destroyed event.
YPresetsCaptionButton* YPresetManager::AddPresetButtons(YControl* control, int32_t showName,
                                                        bool openMenuOnClick, bool withRandom,
                                                        bool withSteps) {
  showsName = showName > 0;
  auto* presets = new YPresetsCaptionButton(YString("Presets"), IconCaption(111), this);
  presets->order = kPresetsOrder;
  presetsButton = presets;
  buttons.Add(presets);
  presets->Destroyed.AddHandler(this, &YPresetManager::OnPresetsButtonDestroyed);
  if (showsName) {
    // Shows the current preset's name, or the default caption while no preset has a name, and
    // keeps the same icon as the plain caption.
    YCaptionHandle named(current.name.IsEmpty() ? defaultCaption : current.name, 0);
    named.Edit().SetStandardIcon(111);
    presets->switchedCaption = named;
    presets->flags2 |= YCaptionButton::kUseSwitchedCaption;
    presets->layoutRatio = 100;
    presets->widthLimit = 320;
  }
  // The flag picks what a plain click does: open the menu, or open the presets window with Ctrl as
  // the shortcut for a random preset.
  presets->ClickEvent.AddHandler(this, openMenuOnClick ? &YPresetManager::OnPresetsClick
                                                       : &YPresetManager::OnPresetsWindowClick);
  if (control != nullptr) control->AddPart(presets);
  presets->helpText = YString(
      "<name><img icon=presets /> Presets</name> button displays a window where you can load and "
      "manage available presets. Hold <control>Ctrl</control> when clicking to load a random "
      "preset instead.");
  // Follows the rightmost button made so far, because the spacer flag at the end has to sit on the
  // last one. With neither steps nor Random that is the Presets button itself.
  YCaptionButton* last = presets;
  if (withSteps) {
    AddBarButton(control, "Previous", 9, kPreviousOrder,
                 "<name><img icon=lefttriangle> Left arrow</name> button loads the previous preset.",
                 &YPresetManager::OnPreviousClick);
    last = AddBarButton(control, "Next", 8, kNextOrder,
                        "<name><img icon=righttriangle> Right arrow</name> button loads the next preset.",
                        &YPresetManager::OnNextClick);
  }
  if (withRandom) {
    last = AddBarButton(control, "Random", 112, kRandomOrder,
                        "<name><img icon=randomize> Randomize</name> button loads a random preset.",
                        &YPresetManager::OnRandomPresetClick);
  }
  // Save and Create appear just in design mode, and then just on a bar that has the step buttons
  // and shows the preset's name.
  if (withSteps && showsName && PresetDesignMode()) {
    AddBarButton(control, "Save", 36, kSaveOrder,
                 "<name><img icon=save> Save</name> button replaces the current preset.",
                 &YPresetManager::OnSaveClick);
    last = AddBarButton(control, "Create", 12, kCreateOrder, nullptr, &YPresetManager::OnCreateClick);
  }
  last->flags2 |= YCaptionButton::kSpacer;
  return presets;
}

void YPresetManager::AddClipboardButtons(YControl* control) {
  AddBarButton(control, "Copy", 63, kClipboardOrder,
               "<name><img icon=clipboardcopy> Copy</name> button copies the settings onto the system clipboard.",
               &YPresetManager::OnCopyClick);
  YCaptionButton* paste =
      AddBarButton(control, "Paste", 64, kClipboardOrder,
                   "<name><img icon=clipboardpaste> Paste</name> button loads the settings from the system clipboard.",
                   &YPresetManager::OnPasteClick);
  paste->flags2 |= YCaptionButton::kSpacer;
}

// Saves the target's settings into a fresh tree and puts that on the clipboard. The result is
// false when the manager is unbound, has no target, or an exception ends the copy.
bool YPresetManager::ClipboardCopy(YControl* control) {
  if (!IsBound() || target == nullptr) return false;
  try {
    YXmlItem item;
    // The manager's name marks the kind of settings; ClipboardPaste compares it before it loads
    // anything.
    item.name = name;
    target->SavePreset(item, 0, control, true, YString());
    const uint8_t keys = control != nullptr ? control->GetModifierKeys() : 0;
    // Holding Alt during the click turns the second argument to false. Without a control no keys
    // are read and it stays true.
    CopyXmlToClipboard(item, (keys & YControlEvent::kAlt) == 0);
    return true;
  } catch (const YException&) {
    return false;
  } catch (...) {
    // Exceptions other than YException are reported before the result turns false, while a
    // YException ends the copy quietly.
    ReportSystemException(YString("SYSTEM EXCEPTION! YPresetManager::ClipboardCopy"));
    return false;
  }
}

bool YPresetManager::ClipboardPaste(YControl* control) {
  if (!IsBound() || target == nullptr) return false;
  try {
    YXmlItem item;
    PasteXmlFromClipboard(item);
    // Loading an empty tree or another kind of settings would reset every setting the
    // target keeps to its default, with no way back: only this manager's own trees load.
    if (item.name.IsEmpty() || CompareFoldedTexts(item.name, name) != 0) return false;
    // A load that the target turns down fires no PresetLoaded and leaves the owner's style and
    // layout alone.
    if (!target->LoadPreset(item, control)) return false;
    YEventArgs args{nullptr, owner, nullptr};
    PresetLoaded.ExecuteImmediately(&args);
    // Comes after the event, so handlers have seen the loaded preset before the owner is styled
    // and laid out again.
    if (owner != nullptr) {
      owner->ApplyStyle();
      owner->Relayout();
    }
    return true;
  } catch (const YException&) {
    return false;
  } catch (...) {
    ReportSystemException(YString("SYSTEM EXCEPTION! YPresetManager::ClipboardPaste"));
    return false;
  }
}

// The sender is taken as the control that the presets window or the random load belongs to, so
// this handler has to be attached to controls. Without arguments no keys are read and the window
// opens with a null control.
void YPresetManager::OnPresetsWindowClick(YEventArgs* args) {
  if (!IsBound()) return;
  auto* window = args != nullptr ? static_cast<YControl*>(args->sender) : nullptr;
  const uint8_t keys = window != nullptr ? window->GetModifierKeys() : 0;
  if ((keys & YControlEvent::kControl) != 0) {
    LoadRandomPreset(window);
  } else {
    ShowPresetsWindow(window, false);
  }
}

void YPresetManager::OnCopyClick(YEventArgs* args) {
  ClipboardCopy(args != nullptr ? static_cast<YControl*>(args->sender) : nullptr);
}

void YPresetManager::OnPasteClick(YEventArgs* args) {
  ClipboardPaste(args != nullptr ? static_cast<YControl*>(args->sender) : nullptr);
}

void YPresetManager::OnPresetsButtonDestroyed(YEventArgs*) { ForgetButtons(); }
