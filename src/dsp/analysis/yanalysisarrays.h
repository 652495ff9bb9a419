#pragma once
// Sizing of the analysis buffers: they grow to the next power of two of a request and never
// shrink, so that a later request of the same or a smaller size costs nothing.
#include <algorithm>
#include <cstdint>

#include "core/yarray.h"

namespace yanalysis {

// Makes room for n floats and sets the count to n; new room is zeroed, old values are kept.
inline void GrowTo(YFloatArray& array, int32_t n) {
  if (n < 0) n = 0;
  if (n > array.capacity) array.SetCapacity(YFloatArray::FittedCapacity(n));
  if (n > array.count) std::fill(array.data + array.count, array.data + n, 0.0f);
  array.count = n;
}

// GrowTo, then every value set to value.
inline void GrowAndFill(YFloatArray& array, int32_t n, float value) {
  GrowTo(array, n);
  std::fill(array.data, array.data + array.count, value);
}

}  // namespace yanalysis
