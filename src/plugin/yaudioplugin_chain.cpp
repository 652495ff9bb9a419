// The plug-in operations that chains of nested modules build on: names, the module
// reports to a host and the latency event relay.
#include "plugin/yaudioplugin.h"

void YAudioPlugin::SetNames(const YString& newName, const YString& newSecondName) {
  nameTexts[0] = newName;
  for (int32_t i = 1; i < 5; ++i) nameTexts[i] = nameTexts[i - 1];
  secondaryName_ = newSecondName;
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

void YAudioPlugin::FireLatencyChanged(YEventArgs* args) {
  static_cast<void>(args);
  YPluginEventArgs empty;
  empty.sender = this;
  GetEvent(kEventLatencyChanged).ExecuteImmediately(&empty);
}
