#pragma once
// Whether a block runs in its channel mode without a conversion: asked by the block driver's
// plain block of every module on every block and by the conversion itself, inline for both.
#include "plugin/yaudioplugin.h"

namespace ychannelmodes {

// Every nested module runs in a multichannel mode, most with every channel enabled at unity
// volume: then the packing keeps each pointer where it is and the volumes change no sample,
// and the block runs on the driver's own arrays.
// Asked per module and block: the arrays are read once rather than per channel, and a
// channel past either array counts as enabled at unity, as the settings' own getters give it.
inline bool KeepsEveryChannel(const YAudioPlugin& plugin) {
  const int32_t processed = plugin.ProcessChannelCount < plugin.ChannelStride ? plugin.ProcessChannelCount : plugin.ChannelStride;
  const YSurroundSettings& surround = plugin.SurroundSettings;
  const int32_t flagCount = surround.workingEnabled.GetCount();
  const int32_t volumeCount = surround.channelVolumes.GetCount();
  const uint8_t* enabled = surround.workingEnabled.GetData();
  const double* volumes = surround.channelVolumes.GetData();
  // Each array up to the shorter of its count and the processed channels: a loop each, with
  // no bound to look at per channel.
  const int32_t flags = flagCount < processed ? flagCount : processed;
  const int32_t gains = volumeCount < processed ? volumeCount : processed;
  for (int32_t c = 0; c < flags; ++c) {
    if (enabled[c] == 0) return false;
  }
  for (int32_t c = 0; c < gains; ++c) {
    if (static_cast<float>(volumes[c]) != 1.0f) return false;
  }
  return true;
}

// KeepsEveryChannel as the block driver asks it: the flags and volumes change only with a
// set-up or a load, which count the surround settings' revision on, so the answer for the
// same processed channels at the same revision is the one taken before.
[[gnu::always_inline]] inline bool KeepsEveryChannelRemembered(const YAudioPlugin& plugin) {
  const int32_t processed = plugin.ProcessChannelCount < plugin.ChannelStride ? plugin.ProcessChannelCount : plugin.ChannelStride;
  const YSurroundSettings& surround = plugin.SurroundSettings;
  YSurroundSettings::KeepMemo& memo = surround.keepMemo;
  if (memo.channels == processed && memo.revision == surround.revision) return memo.keeps;
  memo.keeps = KeepsEveryChannel(plugin);
  memo.channels = processed;
  memo.revision = surround.revision;
  return memo.keeps;
}

// YAudioPlugin::ChannelModeKeepsBlock. The plain block, which asks on every block, takes the
// remembered answer; the conversion and ChannelModeKeepsBlock read the arrays.
[[gnu::always_inline]] inline bool KeepsBlock(const YAudioPlugin& plugin, bool remembered = false) {
  const int32_t mode = plugin.EffectiveChannelMode;
  // The multichannel modes first: every nested module's block asks in one of them.
  if (mode >= kChannelModeSurround) return remembered ? KeepsEveryChannelRemembered(plugin) : KeepsEveryChannel(plugin);
  const bool stereo = plugin.ProcessChannelCount == 2 && plugin.ChannelStride >= 2 && mode >= kChannelModeLeft &&
                      mode <= kChannelModeStereoZeroMono;
  return !stereo;
}

}  // namespace ychannelmodes
