#include "hosts/vst2/yvst2entry.h"

#include <memory>

#include "core/yexception.h"
#include "hosts/vst2/yaudiopluginvstadapter.h"
#include "plugin/yaudioplugin.h"

using namespace platform::vst2;

YAudioPluginVSTAdapter* YVST2DispatchCreateInstance(const char* productName, const char* secondName,
                                                    int32_t uniqueID, HostCallback host) {
  return GuardedCall("VST Plugin main", static_cast<YAudioPluginVSTAdapter*>(nullptr), [&] {
    // This library makes one product, under its own name and without a second one.
    const YString name = YString::ConstructFromAscii(productName != nullptr ? productName : "");
    const bool hasSecond = secondName != nullptr && secondName[0] != 0;
    if (name != ProductName() || hasSecond) return static_cast<YAudioPluginVSTAdapter*>(nullptr);
    std::unique_ptr<YAudioPlugin> plugin(CreatePluginForEntryPoint());
    if (plugin == nullptr) return static_cast<YAudioPluginVSTAdapter*>(nullptr);
    // The adapter owns the plug-in from its first step; a construction that fails frees
    // both, and the host gets no half-built instance.
    return new YAudioPluginVSTAdapter(host, std::move(plugin), uniqueID);
  });
}

AEffect* VSTPluginMain(HostCallback host) {
  if (host == nullptr || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
    return nullptr;
  YAudioPluginVSTAdapter* adapter =
      YVST2DispatchCreateInstance("Ombrivox", "", kVST2UniqueID, host);
  return adapter != nullptr ? adapter->getAeffect() : nullptr;
}

AEffect* MAIN(HostCallback host) { return VSTPluginMain(host); }
