/*
 * Keeps the delayed signal in a ring with one index for both reading and writing: a slot's old
 * sample goes out before the new one takes its place, so each sample returns `length` samples
 * later. Blocks move by bulk copies split at the wrap, or sample by sample where the ring or block
 * is too short for that. A length change first puts the ring in time order, because the stretch
 * interpolates between neighbouring indices.
 */
#include "dsp/ydelaybuffer.h"
#include "dsp/yvectorprimitives.h"

#include <algorithm>
#include <cstring>

namespace {

// a[j] + (a[j + 1] - a[j]) (x - j) at x = i (n - 1) / (m - 1), in double. j never passes
// n - 2, so a[j + 1] stays inside the old values even where x rounds up to n - 1.
inline float Interpolated(const float* a, int32_t i, int32_t n, int32_t m) {
  // With n = 3 and m = 5, i = 1 gives x = 0.5, halfway between a[0] and a[1]. m must be at least 2
  // and n at least 2.
  const double x = static_cast<double>(i) * (n - 1) / (m - 1);
  int32_t j = static_cast<int32_t>(x);
  if (j > n - 2) j = n - 2;
  const double left = a[j];
  return static_cast<float>(left + (static_cast<double>(a[j + 1]) - left) * (x - j));
}

}  // namespace

void StretchLinear(float* a, int32_t n, int32_t m) {
  if (m < 2 || n == m || n < 1) return;
  if (n == 1) {
    std::fill(a + 1, a + m, a[0]);
    return;
  }
  if (n < m) {
    // Downwards: each new value reads old values at or below its own index only.
    a[m - 1] = a[n - 1];
    for (int32_t i = m - 2; i >= 1; --i) a[i] = Interpolated(a, i, n, m);
    return;
  }
  // Upwards: each new value reads old values at or above its own index only.
  for (int32_t i = 1; i <= m - 2; ++i) a[i] = Interpolated(a, i, n, m);
  // Written last, since the loop may still need this slot's old value: with n = 5 and m = 4, i = 2
  // reads a[2] and a[3].
  a[m - 1] = a[n - 1];
}

bool YDelayBuffer::SetDelay(int32_t delay) {
  requested = delay;
  const int32_t newLength = delay < 2 ? 1 : delay;
  if (newLength == length) return false;
  Linearize();
  if (newLength > length) {
    // Taken before the growth: a count above 1 can mean stale scratch values past a one-sample
    // ring, which the stretch must overwrite.
    const int32_t had = samples.count;
    if (samples.count < newLength) samples.AppendFill(newLength - samples.count, 0.0f);
    // One silent sample stretched over fresh zeros is silence already: the pages of a new
    // line stay untouched until it runs.
    if (!(length == 1 && had <= 1 && SilentSample(samples.data[0]))) StretchLinear(samples.data, length, newLength);
  } else {
    StretchLinear(samples.data, length, newLength);
    if (newLength >= kShrinkStorageLength) {
      samples.count = newLength;
      samples.SetCapacity(YFloatArray::FittedCapacity(newLength));
    }
  }
  // Linearize and the stretch both need the old length, so it changes last.
  length = newLength;
  return true;
}

bool YDelayBuffer::SetDelayNeedsStorage(int32_t delay) const {
  const int32_t newLength = delay < 2 ? 1 : delay;
  if (newLength == length) return false;
  // Linearize borrows `position` slots past the ring: length 100 at position 30 needs 130.
  if (position > 0 && samples.count < position + length) return true;
  if (newLength > length) return samples.count < newLength;
  return newLength >= kShrinkStorageLength;
}

void YDelayBuffer::Linearize() {
  const int32_t p = position;
  if (p <= 0) return;
  const int32_t l = length;
  if (samples.count < p + l) samples.AppendFill(p + l - samples.count, 0.0f);
  float* ring = samples.data;
  // With l = 4 and p = 1, d a b c becomes d a b c d, and the move down leaves a b c d.
  CopyFloats(ring + l, ring, p);
  std::memmove(ring, ring + p, static_cast<size_t>(l) * sizeof(float));
  position = 0;
}

void YDelayBuffer::RingStep(const float* input, float* output, int32_t k) {
  float* ring = samples.data;
  const int32_t l = length;
  // With l = 5, position 3 and k = 4, slots 3 and 4 come first, then 0 and 1, and position ends at
  // 2.
  const int32_t first = std::min(k, l - position);
  CopyFloats(output, ring + position, first);
  CopyFloats(output + first, ring, k - first);
  if (k == l) {
    CopyFloats(ring, input, l);
    position = 0;
    return;
  }
  CopyFloats(ring + position, input, first);
  CopyFloats(ring, input + first, k - first);
  position += k;
  if (position >= l) position -= l;
}

void YDelayBuffer::Process(const float* input, float* output, int32_t count) {
  if (input == output) {
    ProcessInPlace(output, count);
    return;
  }
  if (count <= 0) return;
  if (requested <= 0) {
    CopyFloats(output, input, count);
    return;
  }
  const int32_t l = length;
  if (count <= l) {
    RingStep(input, output, count);
    return;
  }
  if (l >= kShortRing) {
    for (int32_t done = 0; done < count;) {
      const int32_t k = std::min(count - done, l);
      RingStep(input + done, output + done, k);
      done += k;
    }
    return;
  }
  float* ring = samples.data;
  int32_t p = position;
  for (int32_t i = 0; i < count; ++i) {
    output[i] = ring[p];
    ring[p] = input[i];
    if (++p == l) p = 0;
  }
  position = p;
}

void YDelayBuffer::ProcessInPlace(float* buffer, int32_t count) {
  if (requested <= 0 || count <= 0) return;
  const int32_t l = length;
  int32_t chunk = 0;
  if (count >= kInPlaceChunk && l >= kInPlaceChunk) {
    chunk = kInPlaceChunk;
  } else if (count >= kShortInPlaceChunk && l >= kShortInPlaceChunk) {
    chunk = kShortInPlaceChunk;
  }
  if (chunk > 0) {
    float held[kInPlaceChunk];
    for (int32_t done = 0; done < count;) {
      const int32_t k = std::min(count - done, chunk);
      // RingStep writes its output before it reads its input, so writing straight into buffer
      // would destroy samples not yet stored.
      RingStep(buffer + done, held, k);
      CopyFloats(buffer + done, held, k);
      done += k;
    }
    return;
  }
  float* ring = samples.data;
  int32_t p = position;
  for (int32_t i = 0; i < count; ++i) {
    std::swap(buffer[i], ring[p]);
    if (++p == l) p = 0;
  }
  position = p;
}
