#pragma once
// The windows in which the user edits the style of the GUI live: every change is applied to
// the style and shown in every window at once, Ok keeps it and Cancel puts back the settings
// the style had when the window opened. The colour schemes of the style are presets kept by
// the window's own scheme manager.
#include <cstdint>

#include "gui/window/ywindowsystem.h"
#include "io/yxmlitem.h"
#include "plugin/yvalue.h"
#include "presets/ycolorschemepresets.h"

class YSelector;
class YTexturedStyle;

class YBaseStyleConfiguration : public YWindowControl {
 public:
  YBaseStyleConfiguration(YControl* requester, YTexturedStyle* configured);
  ~YBaseStyleConfiguration() override;

  // Writes the window's settings into the style; setDefaultColors takes the chosen style's
  // own colours, refreshOnly re-applies the style as it is and refreshes the window.
  virtual void Apply(bool setDefaultColors, bool refreshOnly) = 0;
  // Re-reads the style's definition and shows it in every window that uses it; with unshare
  // the style is made this module's own first.
  void ReapplyStyle(bool unshare);
  // The module's style becomes private to it (a copy when other modules share it), and the
  // window, its own painting and the scheme target follow the style that results.
  void MakeStylePrivate();
  void OnCancel(YControlPositionArgs* args);
  void OnStyleChosen(YEventArgs* args);
  void OnSettingChanged(YEventArgs* args);
  void OnSchemeLoaded(YEventArgs* args);

  bool applied = false;
  YColorSchemePresetManager schemePresets;
  YXmlItem snapshot;
  // Not owned: the style being configured.
  YTexturedStyle* style = nullptr;
};

class YColorSettingsWindow : public YBaseStyleConfiguration {
 public:
  static constexpr int32_t kSizeCount = 11;
  static constexpr int32_t kDefaultSize = 2;

  YColorSettingsWindow(YControl* requester, YTexturedStyle* configured);

  void Apply(bool setDefaultColors, bool refreshOnly) override;
  // The size item of a "Resize" factor: the first percentage not below it (100 x factor,
  // rounded), 90% above 300%.
  static int32_t SizeIndexOf(double resize);
  static int32_t SizePercent(int32_t index);
  YString GetSelectedStyleName() const;

  YSelector* styleList = nullptr;
  YStringArray styleNames;
  int32_t sizeIndex = kDefaultSize;
  YChoiceValue sizeValue;
  bool invertColors = false;
  bool enableUpperCase = false;
  int32_t mainColors[5] = {-1, -1, -1, -1, -1};

 private:
  void CopyFromStyle();
  void OnSchemeLoadedPost(YEventArgs* args);
  void OnOk(YControlPositionArgs* args);
};
