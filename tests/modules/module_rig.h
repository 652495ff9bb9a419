#pragma once
// Drives one effect module as a plug-in: made through the catalogue after
// RegisterEffectModules, attached to a quiet host that sets it up for a rate and a channel
// count, and run block by block with buffers of its full bus layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "modular/ymodulecatalog.h"
#include "modules/yeffectmodules.h"
#include "plugin/test_host.h"

namespace moduletest {

inline YPluginCreationContext Context(const char* product = "Test") {
  return YPluginCreationContext{nullptr, YString::ConstructFromAscii(product), YString()};
}

// Makes the module of a catalogue row; inputBuses and outputBuses, when not negative, are
// the bus counts a modular host would give it.
inline YAudioPlugin* MakeFromCatalogue(const char* row, int32_t inputBuses = -1,
                                       int32_t outputBuses = -1, const char* product = "Test") {
  RegisterEffectModules();
  YModuleFactory factory = GetModuleFactory(row);
  if (factory == nullptr) return nullptr;
  YAudioPlugin* module = factory(Context(product));
  if (inputBuses >= 0) {
    module->InputBusCount = inputBuses;
    module->busValue3 = inputBuses;
  }
  if (outputBuses >= 0) module->OutputBusCount = outputBuses;
  return module;
}

// A parameter moved the way a host or a control moves it: value and processing target.
template <class P>
void SetValue(P& parameter, double v) {
  const double x = parameter.value.ToNormalized(v);
  parameter.SetNormalized(x);
  parameter.SetTargetNormalized(x);
}

struct ModuleRig {
  ModuleRig(const char* row, double rate = 48000, int32_t channels = 2, int32_t inputBuses = -1,
            int32_t outputBuses = -1, const char* product = "Test") {
    plugin = MakeFromCatalogue(row, inputBuses, outputBuses, product);
    EXPECT_NE(plugin, nullptr) << row;
    plugin->MaxChannelCount = 2;
    plugin->MinChannelCount = 1;
    host.AttachPlugin(plugin, YString("Host"));
    host.SetSampleRate(rate);
    host.SetChannelCounts(channels, channels);
    host.UpdateChannelConfiguration(false);
  }

  // Buffers of every bus: bus b, channel c at b * 2 + c, each n samples.
  struct Buses {
    Buses(int32_t buses, int32_t n) : data(static_cast<size_t>(buses) * 2, std::vector<float>(n, 0.0f)) {}
    // Taken anew for every block: a test may replace a channel's vector between blocks.
    float** Get() {
      pointers.clear();
      for (auto& d : data) pointers.push_back(d.data());
      return pointers.data();
    }
    std::vector<float>& operator[](size_t i) { return data[i]; }
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
  };

  // One block the way the plug-in core runs a module: the parameter update, then the block.
  void Process(float** inputs, float** outputs, int32_t n) {
    plugin->UpdateIfParametersChanged();
    plugin->ProcessBasicPlugin(inputs, outputs, n);
  }

  template <class T>
  T& As() {
    return *dynamic_cast<T*>(plugin);
  }

  testhost::QuietHost host;
  YAudioPlugin* plugin = nullptr;
};

// The module's settings saved into an item and loaded into a fresh module of the same row.
inline void StoreRoundTrip(YAudioPlugin& from, YAudioPlugin& to) {
  YXmlItem item;
  YArchive save{YArchive::Storing, &item};
  from.Store(save);
  YArchive load{YArchive::HashKeys, &item};
  to.Store(load);
}

// The module's settings saved into an item.
inline void Save(YAudioPlugin& from, YXmlItem& item) {
  YArchive save{YArchive::Storing, &item};
  from.Store(save);
}

// An element as compact XML text.
inline std::string XmlText(const YXmlItem& item) {
  YMemoryStream stream;
  YXmlItem::WriteXml(item, stream, false, true);
  return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

// A module loaded from XML text.
inline void LoadXml(YAudioPlugin& to, const char* text) {
  YMemoryStream stream;
  stream.Write(text, static_cast<int64_t>(std::char_traits<char>::length(text)));
  stream.Seek(0, 0);
  YXmlItem item;
  YXmlItem::ReadXml(item, stream);
  YArchive load{YArchive::HashKeys, &item};
  to.Store(load);
}

}  // namespace moduletest
