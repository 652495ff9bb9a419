// libFuzzer target for the stored forms of the EQ: the side chain's graph (bands under
// "Graph", area rows under "Areas", listen and cut settings) or a bare band list. The first
// byte chooses the owner (band count, cut settings present, graph or band list), the rest is
// the tree in any form the item loader reads. Loading takes the tree or refuses it with a
// YException; loaded bands lie inside the graph's limits with finite settings; load, store,
// load gives the same stored form; and the loaded graph designs finite filters that keep a
// finite signal finite.
//
// A longer run by hand, say ten minutes over a scratch copy of the seeds:
//
//   scripts/fuzz --build-only
//   mkdir -p /tmp/yeqgraph_store && cp tests/fuzz/corpus/yeqgraph_store/* /tmp/yeqgraph_store/
//   build/fuzz/tests/fuzz/yeqgraph_store_fuzz -max_total_time=600 -timeout=10 /tmp/yeqgraph_store
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/yexception.h"
#include "dsp/eq/yeqgraph.h"
#include "fuzz_util.h"
#include "io/yarchive.h"

namespace {

struct Options {
  int32_t bandCount;
  bool cuts;
  bool bandList;
};

std::unique_ptr<YEqGraph> Fresh(const Options& o) {
  auto graph = std::make_unique<YEqGraph>();
  graph->BandCount = o.bandCount;
  graph->ResetBands(false);
  if (o.cuts) {
    graph->HighPassFrequency = std::make_unique<YEqCutFrequency>();
    graph->HighPassType = std::make_unique<YEqCutType>();
    graph->LowPassFrequency = std::make_unique<YEqCutFrequency>();
    graph->LowPassType = std::make_unique<YEqCutType>();
    graph->HighPassFrequency->value = kEqHighPassDefault;
    graph->LowPassFrequency->value = kEqLowPassDefault;
    graph->HighPassType->value = 2;
    graph->LowPassType->value = 2;
  }
  return graph;
}

void Transfer(YEqGraph& graph, YXmlItem& item, bool storing, const Options& o) {
  YArchive archive{storing ? YArchive::Storing : uint8_t{0}, &item};
  if (o.bandList) {
    graph.Bands.Store(archive);
  } else {
    graph.Store(archive);
  }
}

void CheckBands(const YEqGraph& graph) {
  const YEqBandList& bands = graph.Bands;
  for (const YEqBand* band : bands) {
    fuzz::Check(band->X >= bands.XMin && band->X <= bands.XMax, "a band's X lies in the limits");
    fuzz::Check(band->Y >= bands.YMin && band->Y <= bands.YMax, "a band's Y lies in the limits");
    fuzz::Check(band->Width >= 0 && band->Width <= 1, "a band's width lies in 0 to 1");
    fuzz::Check(std::isfinite(band->HarmonicsDepth) && std::isfinite(band->HarmonicsSemitones) &&
                    std::isfinite(band->DynamicGain),
                "a band's settings are finite");
  }
}

// Designs the filters at 48 kHz and runs a block of a sine through them.
void CheckFilters(YEqGraph& graph) {
  graph.SetSampleRate(1, 48000);
  graph.UpdateFilters();
  for (int32_t i = 0; i < graph.FilterCount; ++i) {
    const YEqFilter& f = *graph.Filters[i];
    fuzz::Check(std::isfinite(f.b0) && std::isfinite(f.b1) && std::isfinite(f.b2) &&
                    std::isfinite(f.fa1) && std::isfinite(f.fa2),
                "the designed sections are finite");
  }
  std::vector<float> x(256);
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(std::sin(0.05 * i));
  std::vector<float> y(x.size());
  YDetectorChannel channel;
  graph.ProcessChannel(0, channel, x.data(), y.data(), static_cast<int32_t>(x.size()));
  for (float v : y) fuzz::Check(std::isfinite(v), "the loaded EQ keeps a finite signal finite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Options o{1 + (data[0] & 7), (data[0] & 8) != 0, (data[0] & 16) != 0};
  YXmlItem tree;
  if (!fuzz::LoadTree(tree, data + 1, size - 1)) return 0;

  std::unique_ptr<YEqGraph> first = Fresh(o);
  try {
    Transfer(*first, tree, false, o);
  } catch (const YException&) {
    // A "Harmonics" item without its required "value" is refused.
    return 0;
  }
  CheckBands(*first);

  YXmlItem stored;
  Transfer(*first, stored, true, o);
  std::unique_ptr<YEqGraph> second = Fresh(o);
  Transfer(*second, stored, false, o);
  YXmlItem again;
  Transfer(*second, again, true, o);
  fuzz::CheckSameTree(again, stored, "load-store-load is stable");

  if (!o.bandList) CheckFilters(*first);
  return 0;
}
