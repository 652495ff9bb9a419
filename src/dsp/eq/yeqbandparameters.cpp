#include "dsp/eq/yeqbandparameters.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "dsp/eq/yeqgraph.h"

namespace {

// Installed once by the plug-in core; read by every graph that builds its band sets.
std::atomic<YEqBandParameterFactory> gFactory{nullptr};

}  // namespace

void YEqBandParameterList::SetFactory(YEqBandParameterFactory factory) {
  gFactory.store(factory, std::memory_order_release);
}

YEqBandParameterFactory YEqBandParameterList::GetFactory() {
  return gFactory.load(std::memory_order_acquire);
}

void YEqBandParameterList::Create(YEqGraph& graph, const YString& prefix) {
  Graph = &graph;
  if (!prefix.IsEmpty()) Prefix = prefix;
  BandSets.Clear();
  const YEqBandParameterFactory factory = GetFactory();
  if (factory == nullptr) return;
  for (int32_t i = 0; i < graph.BandCount; ++i) {
    std::unique_ptr<YEqBandParameters> set(factory(graph, i));
    // A factory that makes no set for a band ends the list there, so that set i always
    // belongs to band i.
    if (!set) break;
    BandSets.Add(set.get());
    set.release();
  }
}

void YEqBandParameterList::BindToBands() {
  if (Graph == nullptr) return;
  // The band count must not change after Create; should it, only the pairs that exist
  // are bound.
  const int32_t n = std::min({Graph->BandCount, Graph->Bands.GetCount(), BandSets.GetCount()});
  for (int32_t i = 0; i < n; ++i) BandSets[i]->BindToBand(*Graph, i);
}
