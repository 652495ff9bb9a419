// One block of multiparameter processing on the audio thread: 9 gliding multiparameters
// that drive 200 links to targets of every class (a quarter of them through a formula).
#include <benchmark/benchmark.h>

#include <string>

#include "control/link_host.h"
#include "control/ymultiparameter.h"

using namespace linkhost;

namespace {

void BM_MultiParameterBlock(benchmark::State& state) {
  MultiParameterScope scope;
  LinkHostPlugin plugin(200, 9);
  plugin.Initialize();
  plugin.ProcessingRate = 48000;
  for (int m = 0; m < 9; ++m) {
    YXmlItem element;
    SetNumber(element, "Speed", 10);
    for (int i = m; i < 200; i += 9) {
      YXmlItem* link = AddLink(element, "T" + std::to_string(i));
      SetNumber(*link, "FullRange", i % 5);
      SetNumber(*link, "Value", 0.3);
      if (i % 4 == 0) {
        SetNumber(*link, "ParameterExpressionEnabled", 1);
        SetText(*link, "ParameterExpression", "x*x+p1*0.1");
      }
    }
    LoadMulti(*plugin.Multi(m), element);
    Move(*plugin.Multi(m), 1.0);
  }
  const int32_t block = static_cast<int32_t>(state.range(0));
  bool low = false;
  for (auto _ : state) {
    // Every block moves every link, so every target is written.
    low = !low;
    for (YMultiParameter* multi : plugin.MultiParameters) multi->CurrentValue = low ? 0.0 : 0.5;
    for (YMultiParameter* multi : plugin.MultiParameters) {
      if (multi->CheckActive()) multi->ProcessBlock(block);
    }
  }
  benchmark::DoNotOptimize(plugin.Target(0)->GetNormalized());
  state.SetItemsProcessed(state.iterations() * 200);
}

}  // namespace

BENCHMARK(BM_MultiParameterBlock)->Arg(256);
