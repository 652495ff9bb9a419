#pragma once
// The envelope generator's own presets, the "YADSR" section: a preset manager bound to the
// ADSR as a settings object. The ADSR makes it through the maker that InstallADSRPresets puts
// in place (generator/yadsr.h).
#include "control/yadsrpresetable.h"
#include "presets/ypresetmanager.h"

class YADSRPresets : public YADSRPresetSection {
 public:
  explicit YADSRPresets(YADSR& owner);

  YPresetable& GetTarget() override { return target; }
  YPresetManager& GetManager() override { return manager; }
  YCurrentPreset& GetCurrentPreset() override { return manager.current; }
  void SetCurrentPreset(const YCurrentPreset& preset) override {
    manager.current = preset;
    manager.UpdateButtons();
  }

  YADSRPresetable target;
  YPresetManager manager;
};

// Gives every ADSR its "YADSR" presets at its first request from now on.
void InstallADSRPresets();
