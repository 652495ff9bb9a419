#pragma once
// A float delay line whose length changes glide instead of jumping: after a new delay is set,
// the read position moves through the ring at old / new speed for exactly new-delay samples,
// so the delay bends smoothly to its new value (with a brief pitch change) rather than
// clicking. Delays of two samples or less jump.
//
// The ring size is a power of two above the longest delay used so far; it grows only when a
// longer delay needs it, rotated first so that the delayed samples stay in order.
#include <cstdint>

#include "core/yarray.h"

class YGlidingDelayLine {
 public:
  YGlidingDelayLine() noexcept = default;
  YGlidingDelayLine(const YGlidingDelayLine&) = delete;
  YGlidingDelayLine& operator=(const YGlidingDelayLine&) = delete;

  // Sets the delay in samples, starting or restarting a glide where possible; true when
  // anything changed. A delay of 0 or less forgets the delay (the buffer is kept), so the
  // next delay starts from a silent ring. Allocates when the ring grows.
  bool SetDelay(int32_t delay);
  // Delays x in place, gliding while glide samples remain; a line without a delay leaves x
  // as it is.
  void ProcessGliding(float* x, int32_t n);
  // The plain ring delay in place.
  void Process(float* x, int32_t n);
  // Rotates the ring so that the delayed samples no longer wrap, before it grows; p is the
  // read position.
  void Grow(int32_t p);
  // Frees the buffer and forgets everything.
  void Clear();
  // Makes the buffer hold at least n samples, the ring in use kept as it is; new room is
  // zeroed. Allocates: set-up code, so that a later SetDelay within the room does not.
  void Reserve(int32_t n);

  // The longest delay SetDelay takes without growing the buffer: one below the largest power
  // of two the buffer holds (0 below two samples).
  int32_t LongestDelayInRoom() const;
  int32_t GetDelay() const { return delay; }
  int32_t GetSize() const { return size; }
  int32_t GetGlideRemaining() const { return glideRemaining; }
  double GetGlideIncrement() const { return glideIncrement; }

  YFloatArray buffer;
  int32_t delay = 0;
  int32_t requested = 0;
  int32_t size = 0;
  int32_t writeIndex = 0;
  int32_t readIndex = 0;
  double glidePosition = 0;
  double glideIncrement = 0;
  int32_t glideRemaining = 0;
  // When set, the next SetDelay first drops a glide in progress with the whole line.
  int32_t resetRequest = 0;

  // Every field but the buffer back to a line without a delay.
  void Forget();
};
