#include "dsp/analysis/yhistoryrings.h"

#include <algorithm>

#include "dsp/analysis/yanalysisarrays.h"

namespace {

// Returns false for an empty ring, which leaves a single 0.
bool CopyRing(const YFloatRingView* ring, int32_t index, YFloatArray& values) {
  const int32_t n = ring != nullptr && ring->data != nullptr ? ring->count : 0;
  if (n <= 0) {
    yanalysis::GrowAndFill(values, 1, 0.0f);
    return false;
  }
  yanalysis::GrowTo(values, n);
  // A write position outside the ring (a writer between its store and its wrap) counts as 0.
  const int32_t w = index >= 0 && index < n ? index : 0;
  std::copy(ring->data + w, ring->data + n, values.data);
  std::copy(ring->data, ring->data + w, values.data + (n - w));
  return true;
}

}  // namespace

void YHistoryRings::CopyFromRing() {
  if (!CopyRing(Source, SourceIndex, Values)) return;
  if (SecondSource != nullptr) CopyRing(SecondSource, SecondSourceIndex, SecondValues);
}
