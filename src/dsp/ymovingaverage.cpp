#include "dsp/ymovingaverage.h"

#include <algorithm>
#include <cstring>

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
  for (int32_t i = 0; i < count; ++i) {
    const float v = src[i];
    const double old = ring[position];
    ring[position] = v;
    sum = v + (sum - old);
    dst[i] = static_cast<float>(sum);
    Advance();
  }
  const float scale = static_cast<float>(inverseLength);
  for (int32_t i = 0; i < count; ++i) {
    const float mean = dst[i] * scale;
    dst[i] = mean < 0.0f ? 0.0f : mean;
  }
}
