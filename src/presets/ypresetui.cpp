/*
 * Sends each user-interface request of the preset code through one process-wide pointer, which is
 * read afresh on every call, so an interface can be installed or removed between calls. With the
 * pointer null, a call returns a fixed answer, does nothing, prints the error or falls back to an
 * Own function. The Own functions never look at the pointer, so an installed interface may call
 * them; calling the plain counterpart from its own override would come straight back to it without
 * end.
 */
#include "presets/ypresetui.h"

#include <cstdio>

#include "core/ymemorybuffer.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controls/ybutton.h"
#include "plugin/ycaption.h"

// Returns a reference, so assigning to the result installs an interface. The object is not owned
// here: whoever installs it keeps it alive and resets the pointer before destroying it.
YPresetUI*& PresetUI() {
  static YPresetUI* ui = nullptr;
  return ui;
}

namespace presetui {

// Callers should treat any negative result as cancelled, not just -1. Zero is a real answer, being
// the default command of a menu item.
int32_t RunMenu(YControl* window, const YPresetMenuItem* items, int32_t count) {
  YPresetUI* ui = PresetUI();
  return ui != nullptr ? ui->RunMenu(window, items, count) : -1;
}

void ErrorBox(YControl* window, const YString& message) {
  if (YPresetUI* ui = PresetUI()) {
    ui->ErrorBox(window, message);
    return;
  }
  // The buffer is released by hand, so Free has to stay after the print. The message is passed as
  // an argument to %s, so a percent sign in it is printed as it stands.
  YMemoryBuffer text = YString::ToUtf8(message, true);
  std::fprintf(stderr, "Error: %s\n", reinterpret_cast<const char*>(text.data));
  text.Free();
}

bool QuestionBox(YControl* window, const YString& text) {
  YPresetUI* ui = PresetUI();
  return ui != nullptr && ui->QuestionBox(window, text);
}

int32_t ChoiceBox(YControl* window, const YString& title, const YString& text,
                  const YStringArray& buttons) {
  YPresetUI* ui = PresetUI();
  return ui != nullptr ? ui->ChoiceBox(window, title, text, buttons) : 0;
}

void InformationBox(YControl* window, const YString& text) {
  if (YPresetUI* ui = PresetUI()) ui->InformationBox(window, text);
}

void ViewTextDialog(YControl* window, const YString& title, const YString& text) {
  if (YPresetUI* ui = PresetUI()) ui->ViewTextDialog(window, title, text);
}

// Without an interface path and infoText keep what the caller put in them, so the result must be
// tested before they are used.
bool ChooseFile(YControl* window, const YPresetFileRequest& request, YString& path,
                YString& infoText) {
  YPresetUI* ui = PresetUI();
  return ui != nullptr && ui->ChooseFile(window, request, path, infoText);
}

bool ChooseDirectory(YControl* window, const YString& windowName, const YString& title,
                     YString& path) {
  YPresetUI* ui = PresetUI();
  return ui != nullptr && ui->ChooseDirectory(window, windowName, title, path);
}

// Without an installed interface the bar's buttons are the framework's own caption buttons:
// they are changed in place, and so is the button the caption bar built from them.
void SetButtonCaption(YCaptionButton* button, const YString& text, int32_t icon) {
  if (YPresetUI* ui = PresetUI()) {
    ui->SetButtonCaption(button, text, icon);
    return;
  }
  OwnSetButtonCaption(button, text, icon);
}

void OwnSetButtonCaption(YCaptionButton* button, const YString& text, int32_t icon) {
  if (button == nullptr) return;
  YCaptionHandle caption(text, 0);
  caption.Edit().SetStandardIcon(icon);
  button->switchedCaption = caption;
  // The caption is stored on the caption button in either case; a control is updated only if one
  // exists and is a YButton, as the cast gives null otherwise. The new text may need another
  // width, hence the relayout.
  if (auto* built = dynamic_cast<YButton*>(button->control)) {
    built->SetSwitchedCaption(caption);
    built->Relayout();
  }
}

void EnableButton(YCaptionButton* button, bool enabled) {
  if (YPresetUI* ui = PresetUI()) {
    ui->EnableButton(button, enabled);
    return;
  }
  OwnEnableButton(button, enabled);
}

// Keeps the flag and the control in step. The flag alone is changed while no control has been made
// yet.
void OwnEnableButton(YCaptionButton* button, bool enabled) {
  if (button == nullptr) return;
  if (enabled) {
    button->flags |= YCaptionButton::kEnabled;
  } else {
    button->flags &= static_cast<uint8_t>(~YCaptionButton::kEnabled);
  }
  if (button->control != nullptr) button->control->SetEnabled(enabled);
}

void RestyleControl(YControl* control) {
  if (YPresetUI* ui = PresetUI()) {
    ui->RestyleControl(control);
    return;
  }
  OwnRestyleControl(control);
}

void OwnRestyleControl(YControl* control) {
  if (control == nullptr) return;
  control->ApplyStyle();
  control->Relayout();
}

YCaptionButton* AddCaptionButton(YControl* host, const YPresetButtonRequest& request) {
  if (YPresetUI* ui = PresetUI()) return ui->AddCaptionButton(host, request);
  return OwnAddCaptionButton(host, request);
}

YCaptionButton* OwnAddCaptionButton(YControl* host, const YPresetButtonRequest& request) {
  if (host == nullptr) return nullptr;
  YCaptionHandle caption;
  if (request.text.IsEmpty()) {
    MakeIconCaption(caption, request.icon, 0);
  } else {
    caption = YCaptionHandle(request.text, 0);
  }
  auto* button = new YCaptionButton(request.name, caption, false);
  // The order key has to fit in -128 to 127: 200 would end up as -56 and sort before 0. Order and
  // help text are set before AddPart, so the host receives a finished button.
  button->order = static_cast<int8_t>(request.order);
  button->helpText = request.helpText;
  host->AddPart(button);
  return button;
}

YEvent<YEventArgs>* GetClickEvent(YCaptionButton* button) {
  if (button == nullptr) return nullptr;
  YPresetUI* ui = PresetUI();
  return ui != nullptr ? ui->GetClickEvent(button) : &button->ClickEvent;
}

YPresetsWindow* CreatePresetsWindow(YPresetManager& manager, YControl* parent) {
  YPresetUI* ui = PresetUI();
  return ui != nullptr ? ui->CreatePresetsWindow(manager, parent) : nullptr;
}

void ShowPresetsWindow(YPresetsWindow* window, YControl* parent, bool popup) {
  if (YPresetUI* ui = PresetUI()) ui->ShowPresetsWindow(window, parent, popup);
}

// The null test matters because CreatePresetsWindow can return null; such a window counts as not
// shown.
bool IsPresetsWindowShown(YPresetsWindow* window) {
  YPresetUI* ui = PresetUI();
  return ui != nullptr && window != nullptr && ui->IsPresetsWindowShown(window);
}

void DestroyPresetsWindow(YPresetsWindow* window) {
  if (YPresetUI* ui = PresetUI()) ui->DestroyPresetsWindow(window);
}

}  // namespace presetui
