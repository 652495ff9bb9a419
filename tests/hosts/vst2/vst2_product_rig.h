#pragma once
// The product's library opened through its entry point as a VST2 host opens it (open, rate,
// block size, resume), answering the offline process level (or the one given), and closed as a host closes it.
#include <cstdint>
#include <memory>

#include "hosts/vst2/vst2_fake_host.h"
#include "hosts/vst2/yaudiopluginvstadapter.h"
#include "hosts/yentrypoint.h"
#include "plugin/yaudioplugin.h"

namespace vst2test {

struct OfflineProduct {
  OfflineProduct(double rate, int32_t block, int32_t level = kVstProcessLevelOffline) {
    time.sampleRate = rate;
    time.tempo = 120;
    time.flags = kVstTempoValid | kVstTransportPlaying;
    host.processLevel = level;
    host.timeInfo = &time;
    plugin = CreatePluginForEntryPoint();
    if (plugin == nullptr) return;
    // The adapter goes with effClose.
    auto* adapter = new YAudioPluginVSTAdapter(&FakeHost::Callback, std::unique_ptr<YAudioPlugin>(plugin), 0x58424D4F);
    effect = adapter->getAeffect();
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    effect->dispatcher(effect, effSetBlockSize, 0, block, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
  }
  ~OfflineProduct() {
    if (effect == nullptr) return;
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  }
  OfflineProduct(const OfflineProduct&) = delete;
  OfflineProduct& operator=(const OfflineProduct&) = delete;

  // Suspend and resume, as a host that flushes its inserts.
  void Restart() {
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
  }

  VstTimeInfo time{};
  FakeHost host;
  YAudioPlugin* plugin = nullptr;
  AEffect* effect = nullptr;
};

}  // namespace vst2test
