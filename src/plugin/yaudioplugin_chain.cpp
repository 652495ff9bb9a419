// The plug-in operations that chains of nested modules build on: names, the module
// reports to a host, the child rows of the parameter table and the latency event relay.
#include "core/ymodule.h"
#include "plugin/yaudioplugin.h"

void YAudioPlugin::SetNames(const YString& name, const YString& secondName) {
  nameTexts[0] = name;
  for (int32_t i = 1; i < 5; ++i) nameTexts[i] = nameTexts[i - 1];
  secondaryName = secondName;
}

void YAudioPlugin::ReportParameterReplacements(YAudioPlugin* plugin, bool show) {
  if (plugin == nullptr || plugin->settings == nullptr) return;
  YString& log = plugin->settings->parameterReplacementLog;
  if (show && !log.IsEmpty() && (plugin->RuntimeFlags & kShowReplacementLog) != 0) {
    ShowWarningBox(log);
  }
  log = YString();
}

void YAudioPlugin::ReportGainReduction(YAudioPlugin* source, float** channels, int32_t n,
                                       int32_t channelCount) {
  // A plug-in that holds no modules has no meter to show them on.
  static_cast<void>(source);
  static_cast<void>(channels);
  static_cast<void>(n);
  static_cast<void>(channelCount);
}

void YAudioPlugin::ReportDetectorLevel(YAudioPlugin* source, float** channels, int32_t n,
                                       int32_t channelCount) {
  static_cast<void>(source);
  static_cast<void>(channels);
  static_cast<void>(n);
  static_cast<void>(channelCount);
}

void YAudioPlugin::UpdateIfParametersChanged(int32_t sampleCount) {
  static_cast<void>(sampleCount);
  if ((flagsB & kParametersChanged) == 0) return;
  flagsB &= static_cast<uint8_t>(~kParametersChanged);
  UpdateParameters();
}

void YAudioPlugin::AddChildParameters(YAudioPlugin* child, const YString& prefix, bool hide) {
  if (child == nullptr) return;
  const int32_t first = table.GetCount();
  if (child->table.GetCount() > 0) {
    for (int32_t i = 0; i < child->table.GetCount(); ++i) AddChildRow(child->table[i], prefix);
  } else {
    // A module whose own table is switched off is registered here directly.
    RegisterParameterList(child->ownParameters, prefix);
  }
  for (int32_t i = first; i < table.GetCount(); ++i) {
    YParameterRecord& row = table[i];
    row.isChildRow = true;
    if (hide) row.parameter->optionsA &= static_cast<uint8_t>(~YValueEvent::kHostVisible);
  }
}

void YAudioPlugin::FireLatencyChanged(YEventArgs* args) {
  static_cast<void>(args);
  YPluginEventArgs empty;
  empty.sender = this;
  GetEvent(3).ExecuteImmediately(&empty);
}
