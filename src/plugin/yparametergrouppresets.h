#pragma once
// The presets of a parameter group: the parameters that follow an on/off group header in its
// plug-in's table. The preset system makes them (its factory is installed when the product
// starts); the parameter only owns them, stores their current preset with its own settings
// and forwards its randomize request.
#include <cstdint>
#include <memory>

#include "core/ystring.h"

class YOnOffParameter;
struct YCurrentPreset;

class YParameterGroupPresets {
 public:
  virtual ~YParameterGroupPresets() = default;
  // Random settings mixed from the group's presets; the preset system's result.
  virtual int32_t Randomize() = 0;
  virtual YCurrentPreset& GetCurrentPreset() = 0;
  // Refreshes the group's preset buttons, where there are any.
  virtual void UpdateButtons() {}
};

using YGroupPresetsFactory = std::unique_ptr<YParameterGroupPresets> (*)(
    YOnOffParameter& parameter, const YString& presetSetName, int32_t groupKind);

void SetGroupPresetsFactory(YGroupPresetsFactory factory);
// Gives the group header presets of its own under the preset-set name, replacing earlier
// ones; without an installed preset system the group has none.
void AttachGroupPresets(YOnOffParameter& parameter, const YString& presetSetName, int32_t groupKind);
