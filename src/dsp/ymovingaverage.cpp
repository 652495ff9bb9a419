#include "dsp/ymovingaverage.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

#include "core/yarray.h"

YMovingAverage::~YMovingAverage() { Free(); }

int32_t YMovingAverage::RuleCapacity(int32_t n) {
  if (n <= kInlineLength) return n;
  int32_t fitted = 1;
  while (fitted < n) fitted <<= 1;
  return fitted;
}

void YMovingAverage::SetCapacity(int32_t newCapacity) {
  float* const old = capacity > kInlineLength ? ring : nullptr;
  if (newCapacity <= 0) {
    ring = nullptr;
  } else if (newCapacity <= kInlineLength) {
    ring = inlineStorage;
  } else {
    // The new block is made before the old one goes, so a failed allocation leaves the
    // record as it was.
    ring = static_cast<float*>(yarray::HeapReallocate(
        nullptr, static_cast<size_t>(newCapacity) * sizeof(float), true));
  }
  if (old != nullptr) yarray::HeapFree(old, true);
  capacity = newCapacity;
}

void YMovingAverage::SetLength(double requestedLength) {
  int32_t n = 1;
  if (requestedLength >= kMaximumLength) {
    n = kMaximumLength;
  } else if (requestedLength >= 2) {
    n = static_cast<int32_t>(requestedLength);
  }
  if (n == length) return;
  const int32_t fitted = RuleCapacity(n);
  if (n > length) {
    if (capacity < n) SetCapacity(fitted);
  } else if (capacity != fitted) {
    SetCapacity(fitted);
  }
  length = n;
  inverseLength = 1.0 / n;
  Reset();
}

bool YMovingAverage::SetLengthNeedsStorage(double requestedLength) const {
  int32_t n = 1;
  if (requestedLength >= kMaximumLength) {
    n = kMaximumLength;
  } else if (requestedLength >= 2) {
    n = static_cast<int32_t>(requestedLength);
  }
  if (n == length) return false;
  const int32_t fitted = RuleCapacity(n);
  const bool change = n > length ? capacity < n : capacity != fitted;
  // Moves between the record's own storage and none take nothing from the heap.
  return change && (fitted > kInlineLength || capacity > kInlineLength);
}

void YMovingAverage::Reset() {
  sum = 0;
  position = 0;
  if (ring != nullptr && length > 0) std::fill(ring, ring + length, 0.0f);
}

void YMovingAverage::Free() {
  position = 0;
  sum = 0;
  SetCapacity(0);
  length = 0;
}

double YMovingAverage::RingSum() const {
  double total = 0;
  for (int32_t i = 0; i < length; ++i) total += ring[i];
  return static_cast<float>(total);
}

void YMovingAverage::Push(const float* src, int32_t count) {
  if (count <= 0 || length < 1) return;
  if (count >= length) {
    std::memcpy(ring, src + (count - length), static_cast<size_t>(length) * sizeof(float));
    sum = RingSum();
    position = 0;
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    const float v = src[i];
    sum += static_cast<double>(v) - ring[position];
    ring[position] = v;
    Advance();
  }
}

void YMovingAverage::Process(const float* src, float* dst, int32_t count) {
  if (count <= 0 || length < 1) return;
  // The running values live in locals here: the ring may be the record's own storage, so
  // through the members every store to the ring would send the sum and the position through
  // memory, in the one chain of dependent steps that this loop is.
  float* const values = ring;
  double s = sum;
  int32_t p = position;
  // A stretch at a time up to the ring's wrap: the steps within it need no test of the
  // position (the same steps in the same order; the wrap's look at the sum follows each).
  for (int32_t i = 0; i < count;) {
    const int32_t stretch = std::min(count - i, length - p);
    const float* const in = src + i;
    float* const out = dst + i;
    float* const at = values + p;
    for (int32_t k = 0; k < stretch; ++k) {
      const float v = in[k];
      const double old = at[k];
      at[k] = v;
      s = v + (s - old);
      out[k] = static_cast<float>(s);
    }
    i += stretch;
    p += stretch;
    if (p == length) {
      p = 0;
      if (!std::isfinite(s)) s = RingSum();
    }
  }
  sum = s;
  position = p;
  // mean < 0 ? 0 : mean, four at a time: the maximum with 0 first keeps NaN and -0 as the
  // comparison does.
  const __m128 scale4 = _mm_set1_ps(static_cast<float>(inverseLength));
  const __m128 zero = _mm_setzero_ps();
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    _mm_storeu_ps(dst + i, _mm_max_ps(zero, _mm_mul_ps(_mm_loadu_ps(dst + i), scale4)));
  }
  const float scale = static_cast<float>(inverseLength);
  for (; i < count; ++i) {
    const float mean = dst[i] * scale;
    dst[i] = mean < 0.0f ? 0.0f : mean;
  }
}
