#pragma once
// The tuner settings panel's presets (set "TunerSettings"): a preset manager on the panel's
// settings record with its bar in the panel's caption, and the panel told of every load.
#include "core/yevent.h"
#include "gui/analysis/ytunersettingspanel.h"
#include "presets/ypresetmanager.h"

class YTunerPresets : public YTunerPresetBar, public YEventReceiver {
 public:
  explicit YTunerPresets(YTunerSettingsPanel* owner);
  // The buttons go with the panel's window, after this bar.
  ~YTunerPresets() override;

  void OnLoaded(YEventArgs* args);

  YTunerSettingsPanel* panel;
  YPresetManager manager;
};

// Lets every tuner settings panel made from now on carry the bar.
void InstallTunerPresetBar();
