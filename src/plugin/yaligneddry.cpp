/*
 * Delays up to eight channels through one ring buffer each, with a single write position shared by
 * them all, where the slot at that position holds the oldest sample. Keep and Pass both start with
 * Adopt, so a new length or a clearing takes effect only between blocks. Lines change hands
 * through two atomic pointers, pending towards the audio thread and retired back from it, so that
 * thread neither allocates nor frees.
 */
#include "plugin/yaligneddry.h"

#include <algorithm>
#include <cstring>
#include <new>

YAlignedDry::~YAlignedDry() {
  delete line;
  delete pending.load(std::memory_order_acquire);
  delete retired.load(std::memory_order_acquire);
}

void YAlignedDry::Resize(int32_t length) {
  if (length < 0) length = 0;
  const std::lock_guard<std::mutex> hold(resizing);
  // Freed before the length check, so even a call that changes nothing unblocks a line still
  // waiting in pending.
  delete retired.exchange(nullptr, std::memory_order_acq_rel);
  if (length == madeLength) return;
  Line* fresh = nullptr;
  try {
    fresh = new Line(length);
  } catch (const std::bad_alloc&) {
    // The line keeps its old length: such a block is then misaligned, as it always was.
    return;
  }
  // Set only once the allocation has succeeded, so a failed length can be asked for again.
  madeLength = length;
  // What comes back is a line the audio thread never took up; the exchange leaves it with one
  // owner, so it can be deleted here.
  delete pending.exchange(fresh, std::memory_order_acq_rel);
}

void YAlignedDry::Adopt() {
  // Comes before the clearing, so that samples carried into a new line are wiped too.
  TakeUpResized();
  if (!clearing.exchange(false, std::memory_order_acq_rel) || line == nullptr) return;
  std::fill(line->samples.get(), line->samples.get() + static_cast<std::ptrdiff_t>(line->length) * kChannels, 0.0f);
  line->position = 0;
}

void YAlignedDry::TakeUpResized() {
  // The line given up waits to be freed off the audio thread; until it is, a new one waits.
  if (retired.load(std::memory_order_acquire) != nullptr) return;
  Line* fresh = pending.exchange(nullptr, std::memory_order_acq_rel);
  if (fresh == nullptr) return;
  if (line != nullptr && line->length > 0 && fresh->length > 0) {
    // The newest samples of the old line, oldest first, so the delay carries on unbroken.
    const int32_t carried = std::min(line->length, fresh->length);
    for (int32_t k = 0; k < kChannels; ++k) {
      const float* from = line->Channel(k);
      float* to = fresh->Channel(k);
      for (int32_t a = carried; a >= 1; --a) {
        // The remainder of a negative number is negative in C++, hence the added length: with
        // position 2, length 5 and a = 4, -2 becomes slot 3. The newest sample lands in the last
        // slot of fresh, whose position 0 is then the oldest.
        const int32_t at = ((line->position - a) % line->length + line->length) % line->length;
        to[fresh->length - a] = from[at];
      }
    }
  }
  retired.store(line, std::memory_order_release);
  line = fresh;
}

void YAlignedDry::Keep(const float* const* inputs, int32_t inputCount, int32_t sampleCount) {
  Adopt();
  if (line == nullptr || line->length == 0 || sampleCount <= 0) return;
  const int32_t length = line->length;
  // Only the last length samples of a longer block stay.
  const int32_t skip = sampleCount > length ? sampleCount - length : 0;
  const int32_t n = sampleCount - skip;
  // With length 5, position 3 and 7 samples, 2 are skipped and writing starts at slot 0, as if all
  // 7 had gone in.
  const int32_t start = static_cast<int32_t>((line->position + static_cast<int64_t>(skip)) % length);
  for (int32_t k = 0; k < kChannels; ++k) {
    float* ring = line->Channel(k);
    const float* in = inputs != nullptr && k < inputCount ? inputs[k] : nullptr;
    // The part that fits before the ring's end; the rest wraps to slot 0.
    const int32_t first = std::min(n, length - start);
    if (in == nullptr) {
      std::fill(ring + start, ring + start + first, 0.0f);
      std::fill(ring, ring + (n - first), 0.0f);
    } else {
      std::memcpy(ring + start, in + skip, static_cast<std::size_t>(first) * sizeof(float));
      std::memcpy(ring, in + skip + first, static_cast<std::size_t>(n - first) * sizeof(float));
    }
  }
  line->position = static_cast<int32_t>((start + static_cast<int64_t>(n)) % length);
}

void YAlignedDry::Pass(const float* const* inputs, int32_t inputCount, float* const* outputs,
                       int32_t outputCount, int32_t sampleCount) {
  Adopt();
  if (outputs == nullptr || sampleCount <= 0) return;
  const int32_t length = line != nullptr ? line->length : 0;
  const std::size_t bytes = static_cast<std::size_t>(sampleCount) * sizeof(float);
  for (int32_t k = 0; k < outputCount; ++k) {
    float* out = outputs[k];
    const float* in = inputs != nullptr && k < inputCount ? inputs[k] : nullptr;
    if (length == 0 || k >= kChannels) {
      if (out == nullptr) continue;
      if (in == nullptr) {
        std::memset(out, 0, bytes);
      } else if (in != out) {
        std::memmove(out, in, bytes);
      }
      continue;
    }
    float* ring = line->Channel(k);
    int32_t p = line->position;
    for (int32_t i = 0; i < sampleCount; ++i) {
      // Read before the slot is overwritten, and the input before the output is written, so a
      // channel can be delayed in place.
      const float delayed = ring[p];
      ring[p] = in != nullptr ? in[i] : 0.0f;
      if (out != nullptr) out[i] = delayed;
      if (++p == length) p = 0;
    }
  }
  // Channels without an output still take their input, so every channel stays in step.
  for (int32_t k = std::max(outputCount, 0); k < kChannels && length > 0; ++k) {
    float* ring = line->Channel(k);
    const float* in = inputs != nullptr && k < inputCount ? inputs[k] : nullptr;
    int32_t p = line->position;
    for (int32_t i = 0; i < sampleCount; ++i) {
      ring[p] = in != nullptr ? in[i] : 0.0f;
      if (++p == length) p = 0;
    }
  }
  if (length > 0) line->position = static_cast<int32_t>((line->position + static_cast<int64_t>(sampleCount)) % length);
}
