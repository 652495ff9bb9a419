// Name lookup and change reports in a table of 2,000 parameters.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "plugin/yaudioplugin.h"
#include "plugin/yaudioplugininterface.h"
#include "plugin/yformattedparameter.h"

namespace {

// Measures two operations on a plug-in that registers 2000 parameters in its constructor: finding
// a row by name and reporting a changed value. The host's callbacks are empty, so they add no work
// of their own to a report. Each benchmark attaches a fresh plug-in before it uses the table.
class QuietHost : public YAudioPluginInterface {
 public:
  void BeginEdit(int32_t) override {}
  void AutomateParameter(int32_t, double) override {}
  void EndEdit(int32_t) override {}
  void GenerateMIDIEvent(int32_t, const uint8_t*) override {}
};

class ManyParameters : public YAudioPlugin {
 public:
  ManyParameters() : YAudioPlugin(YPluginCreationContext{nullptr, YString("Bench"), YString()}) {
    for (int i = 0; i < 2000; ++i) {
      auto p = std::make_unique<YValueParameter>();
      // Row 57 becomes "Group 1 Parameter 57": neighbours share a long prefix, yet no two names
      // are equal.
      const std::string label = "Group " + std::to_string(i / 50) + " Parameter " + std::to_string(i);
      p->InitializeFormatted(this, YString::ConstructFromAscii(label.c_str()), YString(), YString());
      // Moving the pointer leaves the parameter at the address it had when it was initialised.
      parameters.push_back(std::move(p));
    }
  }
  std::vector<std::unique_ptr<YValueParameter>> parameters;
};

void BM_ParameterNameLookup(benchmark::State& state) {
  QuietHost host;
  auto* plugin = new ManyParameters;
  host.AttachPlugin(plugin, YString("Bench"));
  std::vector<YString> names;
  for (int i = 0; i < 2000; i += 7) {
    names.push_back(YString::ConstructFromAscii(plugin->GetTable()[i].name));
  }
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(plugin->GetParameterIndex(names[k]));
    k = (k + 1) % names.size();
  }
}

void BM_ParameterChangedReport(benchmark::State& state) {
  QuietHost host;
  auto* plugin = new ManyParameters;
  host.AttachPlugin(plugin, YString("Bench"));
  double value = 0;
  int32_t row = 0;
  for (auto _ : state) {
    value = value > 0.9 ? 0 : value + 0.01;
    plugin->ParameterChanged(row, value);
    // 13 and 2000 share no factor, so all 2000 rows are visited before one repeats.
    row = (row + 13) % 2000;
  }
}

}  // namespace

BENCHMARK(BM_ParameterNameLookup);
BENCHMARK(BM_ParameterChangedReport);
