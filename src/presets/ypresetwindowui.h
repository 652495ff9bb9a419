#pragma once
// The preset code's user interface on the framework's own windows: the message boxes and
// edit dialogs, the window system's popup menu for the quick preset menu, and the presets
// window, opened over the asking control. The bar's buttons stay the framework's caption
// buttons. No file selection window exists yet, so choosing a file or folder is cancelled.
#include "presets/ypresetui.h"

class YWindowPresetUI : public YPresetUI {
 public:
  int32_t RunMenu(YControl* window, const YPresetMenuItem* items, int32_t count) override;
  void ErrorBox(YControl* window, const YString& message) override;
  bool QuestionBox(YControl* window, const YString& text) override;
  int32_t ChoiceBox(YControl* window, const YString& title, const YString& text,
                    const YStringArray& buttons) override;
  void InformationBox(YControl* window, const YString& text) override;
  void ViewTextDialog(YControl* window, const YString& title, const YString& text) override;
  bool ChooseFile(YControl* window, const YPresetFileRequest& request, YString& path,
                  YString& infoText) override;
  bool ChooseDirectory(YControl* window, const YString& windowName, const YString& title,
                       YString& path) override;
  void SetButtonCaption(YCaptionButton* button, const YString& text, int32_t icon) override;
  void EnableButton(YCaptionButton* button, bool enabled) override;
  void RestyleControl(YControl* control) override;
  YCaptionButton* AddCaptionButton(YControl* host, const YPresetButtonRequest& request) override;
  YEvent<YEventArgs>* GetClickEvent(YCaptionButton* button) override;
  YPresetsWindow* CreatePresetsWindow(YPresetManager& manager, YControl* parent) override;
  void ShowPresetsWindow(YPresetsWindow* window, YControl* parent, bool popup) override;
  bool IsPresetsWindowShown(YPresetsWindow* window) override;
  void DestroyPresetsWindow(YPresetsWindow* window) override;
};

// What a program with windows installs at start-up: this interface as the preset code's
// and the colour-scheme reader of the style settings. Idempotent.
void InstallPresetWindows();
