#pragma once
// A whole-sample delay for one channel of float samples: latency compensation and path
// alignment.
//
// Changing the delay never clears or cuts what the buffer holds: the stored signal is
// resampled to the new length (StretchLinear), so a latency change glides instead of leaving
// a gap or a click. Processing never allocates; only SetDelay grows the storage, and the
// storage is kept when the delay shrinks unless it is very long, so repeated latency changes
// do not reallocate.
#include <bit>
#include <cstdint>

#include "core/yarray.h"

// Resamples the first oldLength values of samples in place to newLength values by linear
// interpolation. samples[0] stays as it is and the last new value is the last old value.
// Nothing changes for newLength < 2, for oldLength == newLength and for oldLength < 1. The
// array must hold at least max(oldLength, newLength) values.
void StretchLinear(float* samples, int32_t oldLength, int32_t newLength);

// Whether a sample is +0, the value that fresh storage reads (a stretch of -0 writes -0).
inline bool SilentSample(float sample) { return std::bit_cast<uint32_t>(sample) == 0; }

class YDelayBuffer {
 public:
  // At or above this length a shorter delay gives its spare storage back.
  static constexpr int32_t kShrinkStorageLength = 1250000;
  // In-place processing holds a chunk's output aside in a stack area of this many samples.
  static constexpr int32_t kInPlaceChunk = 128;
  static constexpr int32_t kShortInPlaceChunk = 16;
  // Rings shorter than this are run sample by sample.
  static constexpr int32_t kShortRing = 16;

  YDelayBuffer() noexcept = default;
  YDelayBuffer(const YDelayBuffer&) = delete;
  YDelayBuffer& operator=(const YDelayBuffer&) = delete;

  // Sets the delay in samples. The effective length is delay, or 1 for delays below 2; a
  // delay of 0 or less switches the buffer to pass-through (the ring is kept for later).
  // The stored signal is stretched or squeezed to the new length. Returns whether the length
  // changed; `requested` takes delay either way. May allocate: call it between blocks.
  bool SetDelay(int32_t delay);
  // Whether SetDelay(delay) would grow or refit the storage.
  bool SetDelayNeedsStorage(int32_t delay) const;

  // Writes count samples of input, delayed by `length` samples, to output. The same buffer
  // for both is processed in place; pass-through copies.
  void Process(const float* input, float* output, int32_t count);
  // The same in place.
  void ProcessInPlace(float* buffer, int32_t count);

  // Rotates the ring so that its oldest sample is at index 0 and `position` is 0.
  void Linearize();

  int32_t GetLength() const { return length; }
  int32_t GetRequested() const { return requested; }
  bool IsPassThrough() const { return requested <= 0; }

  // The record; read freely, change through the operations above.
  YFloatArray samples;     // the first `length` values are the ring, the rest scratch
  int32_t length = 0;      // the effective delay, at least 1 once the delay was set
  int32_t requested = 0;   // the delay as last given to SetDelay
  int32_t position = 0;    // next sample read (the oldest) and next sample written

 private:
  // Delays a chunk of k <= length samples: reads k from the ring, then stores the chunk's
  // input. output and input must not overlap.
  void RingStep(const float* input, float* output, int32_t k);
};
