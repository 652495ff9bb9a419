#pragma once
// The point order shared by the envelope and its evaluators: a stable bottom-up merge sort
// whose comparison treats X values within 1e-10 as equal and then puts a point that is fixed
// in both X and Y first. The envelope sorts its point pointers, an evaluator its point copies;
// both run the same merges, so the two always agree on the order.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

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

// Runs of width 1, 2, 4, ... are merged from data into scratch and back until one run covers
// the list; a result that ends in scratch is copied back. scratch holds n elements.
template <typename T>
void MergeSortPoints(T* data, T* scratch, int32_t n) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (n < 2) return;
  T* from = data;
  T* to = scratch;
  for (int64_t width = 1; width < n; width *= 2) {
    for (int64_t lo = 0; lo < n; lo += 2 * width) {
      const int64_t mid = std::min<int64_t>(lo + width, n);
      const int64_t hi = std::min<int64_t>(lo + 2 * width, n);
      int64_t i = lo;
      int64_t j = mid;
      int64_t k = lo;
      while (i < mid && j < hi) {
        if (TakeRightFirst(PointOf(from[i]), PointOf(from[j]))) {
          to[k++] = from[j++];
        } else {
          to[k++] = from[i++];
        }
      }
      while (i < mid) to[k++] = from[i++];
      while (j < hi) to[k++] = from[j++];
    }
    std::swap(from, to);
  }
  if (from != data) std::memcpy(static_cast<void*>(data), from, sizeof(T) * static_cast<size_t>(n));
}

}  // namespace yenvelope
