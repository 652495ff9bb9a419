// libFuzzer target for the state chunk a host hands back: any bytes either load (a zlib
// binary tree or XML text) or are refused, and a refused chunk leaves the plug-in's settings
// as they were, to the byte. A loaded chunk saves and loads again to the same bytes.
//
// A longer run by hand:
//
//   scripts/fuzz --build-only
//   mkdir -p /tmp/yloadstate && cp tests/fuzz/corpus/yloadstate/* /tmp/yloadstate/
//   build/fuzz/tests/fuzz/yloadstate_fuzz -max_total_time=600 -timeout=10 /tmp/yloadstate
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_util.h"
#include "io/ystream.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yaudioplugininterface.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yparameterclasses.h"
#include "win32/message_box.h"

namespace {

class QuietHost : public YAudioPluginInterface {
 public:
  void BeginEdit(int32_t) override {}
  void AutomateParameter(int32_t, double) override {}
  void EndEdit(int32_t) override {}
  void GenerateMIDIEvent(int32_t, const uint8_t*) override {}
};

class StatePlugin : public YAudioPlugin {
 public:
  StatePlugin() : YAudioPlugin(YPluginCreationContext{nullptr, YString("Fuzz"), YString()}) {
    mix.InitializeFormatted(this, YString("Mix"), YString(), YString());
    steps.value.max = 8;
    steps.InitializeInt(this, YString("Steps"), YString(), YString(), 2);
    MaxChannelCount = 8;
  }
  YValueParameter mix;
  YIntParameter steps;
};

int QuietBox(const char16_t*, const char16_t*, uint32_t) { return platform::IDOK; }

fuzz::Bytes Save(QuietHost& host) {
  YMemoryStream out;
  fuzz::Check(host.SaveState(out), "a state saves");
  return fuzz::Bytes(out.GetData(), out.GetData() + out.GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const platform::MessageBoxHook previous = platform::SetMessageBoxHook(&QuietBox);
  static_cast<void>(previous);
  QuietHost host;
  auto* plugin = new StatePlugin;
  host.AttachPlugin(plugin, YString("Host"));
  host.SetSampleRate(48000);
  plugin->mix.SetNormalized(0.3);
  const fuzz::Bytes before = Save(host);
  if (!host.LoadState(data, static_cast<int64_t>(size))) {
    fuzz::Check(Save(host) == before, "a refused chunk changes nothing");
  } else {
    const fuzz::Bytes loaded = Save(host);
    fuzz::Check(host.LoadState(loaded.data(), static_cast<int64_t>(loaded.size())), "a saved state loads");
    fuzz::Check(Save(host) == loaded, "save, load, save gives the same bytes");
  }
  GlobalEventQueue.ExecutePendingEvents();
  return 0;
}
