/*
 * Ties a preset manager to the tuner panel's settings and passes each load on to the panel through
 * OnLoaded.
 */
#include "presets/ytunerpresets.h"

YTunerPresets::YTunerPresets(YTunerSettingsPanel* owner) : panel(owner) {
  manager.SetTarget(&panel->presetTarget, YString("TunerSettings"), panel, YString());
  manager.PresetLoaded.AddHandler(this, &YTunerPresets::OnLoaded);
  manager.AddPresetButtons(panel, 1, true, true, true);
}

YTunerPresets::~YTunerPresets() { manager.ForgetButtons(); }

void YTunerPresets::OnLoaded(YEventArgs* args) { panel->OnSettingsLoaded(args); }

void InstallTunerPresetBar() {
  // The new bar is handed to the caller, and nothing here keeps it.
  TunerPresetBarMaker() = [](YTunerSettingsPanel* panel) -> YTunerPresetBar* { return new YTunerPresets(panel); };
}
