#pragma once
// The value histories that the modulators' time graphs paint: a linear copy, oldest value
// first, of a ring that the processing writes, and of an optional second ring.
#include <cstdint>

#include "core/yarray.h"

// A ring as its writer keeps it: count values and the write position (the oldest value).
struct YFloatRingView {
  const float* data = nullptr;
  int32_t count = 0;
};

struct YHistoryRings {
  // Values becomes the source ring from its write position on; an empty ring gives one 0, so
  // a painter always has a point. The second ring the same, when there is one.
  void CopyFromRing();

  YFloatArray Values;
  YFloatArray SecondValues;
  const YFloatRingView* Source = nullptr;
  const YFloatRingView* SecondSource = nullptr;
  int32_t SourceIndex = 0;
  int32_t SecondSourceIndex = 0;
};
