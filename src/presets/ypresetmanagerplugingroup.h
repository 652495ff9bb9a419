#pragma once
// The presets of a plug-in's parameter group: a preset manager whose target is the group of
// parameters that follow an on/off header, moved through the plug-in's group store.
#include <cstdint>
#include <memory>

#include "plugin/yparametergrouppresets.h"
#include "plugin/ypresetable.h"
#include "presets/ypresetmanager.h"

class YOnOffParameter;

class YPresetManagerPluginGroupBase : public YPresetable {
 public:
  using YPresetable::LoadPreset;
  using YPresetable::SavePreset;
  // Names the preset through the default, then the plug-in stores the group into it.
  bool SavePreset(YXmlItem& element, int32_t number, YControl* window, bool skipPrompt,
                  const YString& name) override;
  // The plug-in loads the group; its after-load work runs whatever the load did.
  bool LoadPreset(YXmlItem& tree, YControl* window) override;

  YOnOffParameter* parameter = nullptr;
  int32_t groupKind = 0;
};

class YPresetManagerPluginGroup : public YPresetManager, public YParameterGroupPresets {
 public:
  YPresetManagerPluginGroup(YOnOffParameter& parameter, const YString& presetSetName, int32_t groupKind);

  int32_t Randomize() override { return YPresetManager::Randomize(); }
  YCurrentPreset& GetCurrentPreset() override { return current; }

  YPresetManagerPluginGroupBase groupTarget;
};

// The factory the parameter classes call; installed by InstallGroupPresets.
std::unique_ptr<YParameterGroupPresets> CreatePluginGroupPresets(YOnOffParameter& parameter,
                                                                 const YString& presetSetName,
                                                                 int32_t groupKind);
void InstallGroupPresets();
