#pragma once
// The point order shared by the envelope and its evaluators: a stable bottom-up merge sort
// whose comparison treats X values within 1e-10 as equal and then puts a point that is fixed
// in both X and Y first. The envelope sorts its point pointers, an evaluator its point copies;
// both run the same merges, so the two always agree on the order.
#include <cstdint>
#include <type_traits>

#include "core/ymergesort.h"
#include "dsp/envelope/yenvelopepoint.h"

namespace yenvelope {

// Whether the right point of a merge goes before the left one.
inline bool TakeRightFirst(const YEnvelopePoint& left, const YEnvelopePoint& right) {
  const double d = left.x - right.x;
  if (d > 1e-10) return true;
  if (d < -1e-10) return false;
  constexpr uint8_t kBoth = YEnvelopePoint::FixedX | YEnvelopePoint::FixedY;
  if (left.HasAll(kBoth)) return false;
  return right.HasAll(kBoth);
}

inline const YEnvelopePoint& PointOf(const YEnvelopePoint& p) { return p; }
inline const YEnvelopePoint& PointOf(const YEnvelopePoint* p) { return *p; }

// Sorts n points (or point pointers) with the shared stable merge of the arrays; from
// heapFrom on the scratch room comes from the heap, below it never.
template <typename T>
void SortPoints(T* data, int32_t n, int32_t heapFrom) {
  static_assert(std::is_trivially_copyable_v<T>);
  ymergesort::Sort(data, n, heapFrom, [](const T& left, const T& right) {
    return TakeRightFirst(PointOf(left), PointOf(right));
  });
}

}  // namespace yenvelope
