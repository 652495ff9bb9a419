/*
 * Lets a preset manager save and load just one parameter group of a plug-in. The manager's target
 * holds the on/off parameter and hands both directions to the same StoreParameterGroup call of the
 * owning plug-in; the archive's mode decides whether the element is written or read. Other code
 * gets such a manager through the factory that InstallGroupPresets registers.
 */
#include "presets/ypresetmanagerplugingroup.h"

#include "core/yexception.h"
#include "io/yarchive.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yparameterclasses.h"

bool YPresetManagerPluginGroupBase::SavePreset(YXmlItem& element, int32_t number, YControl* window,
                                               bool skipPrompt, const YString& name) {
  if (parameter == nullptr || parameter->owner == nullptr) return false;
  // The default runs first; when it declines, the plug-in is not asked to store anything.
  if (!YPresetable::SavePreset(element, number, window, skipPrompt, name)) return false;
  YArchive archive{YArchive::Storing, &element};
  return parameter->owner->StoreParameterGroup(parameter, archive);
}

bool YPresetManagerPluginGroupBase::LoadPreset(YXmlItem& tree, YControl* window) {
  static_cast<void>(window);
  if (parameter == nullptr || parameter->owner == nullptr) return false;
  YAudioPlugin* plugin = parameter->owner;
  bool loaded = false;
  try {
    YArchive archive{0, &tree};
    loaded = plugin->StoreParameterGroup(parameter, archive);
  } catch (const YException&) {
    loaded = false;
  } catch (...) {
    ReportSystemException(YString("SYSTEM EXCEPTION! YPresetManagerPluginGroupBase::LoadPreset"));
    loaded = false;
  }
  // Also runs after a failed load, since a load that threw may already have changed some
  // parameters.
  plugin->AfterLoad();
  plugin->CheckEditorResize();
  return loaded;
}

YPresetManagerPluginGroup::YPresetManagerPluginGroup(YOnOffParameter& parameter,
                                                     const YString& presetSetName, int32_t groupKind) {
  // The target gets its parameter before it is bound: while that is null, SavePreset and
  // LoadPreset both answer false.
  groupTarget.parameter = &parameter;
  groupTarget.groupKind = groupKind;
  SetTarget(&groupTarget, presetSetName, nullptr, YString());
}

std::unique_ptr<YParameterGroupPresets> CreatePluginGroupPresets(YOnOffParameter& parameter,
                                                                 const YString& presetSetName,
                                                                 int32_t groupKind) {
  return std::make_unique<YPresetManagerPluginGroup>(parameter, presetSetName, groupKind);
}

void InstallGroupPresets() { SetGroupPresetsFactory(&CreatePluginGroupPresets); }
