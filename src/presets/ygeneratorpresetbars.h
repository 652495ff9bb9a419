#pragma once
// The preset bars of the signal generator's editor and windows, one preset manager per
// section; the GUI reaches them through gui/generator/ygeneratorpresets.h.
#include "gui/generator/ygeneratorpresets.h"
#include "presets/ypresetmanager.h"

class YGeneratorPresetManagerBar : public YGeneratorPresetBar {
 public:
  // Binds the manager to the request's target and section and puts Random, the preset bar
  // and Copy and Paste into the owner's caption.
  explicit YGeneratorPresetManagerBar(const YGeneratorPresetRequest& request);
  // The buttons go with their window, after the bar.
  ~YGeneratorPresetManagerBar() override;

  void OpenPresets(YControl* window) override;
  void MixRandom(YControl* window) override;
  void UpdateButtons() override { manager.UpdateButtons(); }
  YCurrentPreset GetCurrentPreset() const override { return manager.current; }
  void SetCurrentPreset(const YCurrentPreset& preset) override {
    manager.current = preset;
    manager.UpdateButtons();
  }

  YPresetManager manager;
};

// Lets every generator editor and window made from now on carry its bar.
void InstallGeneratorPresetBars();
