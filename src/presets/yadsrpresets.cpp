/*
 * Binds a preset manager to a target built around one ADSR, and installs the maker that creates
 * such pairs.
 */
#include "presets/yadsrpresets.h"

#include <memory>

YADSRPresets::YADSRPresets(YADSR& owner) : target(owner) {
  manager.SetTarget(&target, YString("YADSR"), nullptr, YString());
}

void InstallADSRPresets() {
  ADSRPresetSectionMaker() = [](YADSR& adsr) -> std::unique_ptr<YADSRPresetSection> {
    return std::make_unique<YADSRPresets>(adsr);
  };
}
