#pragma once
// The running mean over the last N values of a stream of floats: a ring of the last N values
// and their running sum in double precision. A small record meant to be embedded in larger
// per-channel records (true RMS of the dynamics detector, the gain matcher's running power).
//
// Rings of up to 8 values live inside the record; longer ones in a 32-byte-aligned heap
// block that the record owns. Because the ring can point into the record itself, the record
// is neither copied nor moved (nor relocated bytewise inside a growable array).
//
// The sum is kept, not recomputed, so rounding can drift over long runs; Process sets small
// negative means to 0 for that reason, and Push of a whole window starts a fresh, exact sum.
// A sum made non-finite by an infinite or NaN input is recomputed from the ring each time the
// ring wraps, so the mean recovers once such values have left the window.
#include <cmath>
#include <cstdint>

class YMovingAverage {
 public:
  // Rings up to this length use the record's own storage.
  static constexpr int32_t kInlineLength = 8;
  // The longest ring (the growth rule's largest power of two for an int32 count).
  static constexpr int32_t kMaximumLength = int32_t{1} << 30;

  // Holds no storage: the record needs SetLength before it is used; Push and Process do
  // nothing until then.
  YMovingAverage() noexcept = default;
  ~YMovingAverage();
  YMovingAverage(const YMovingAverage&) = delete;
  YMovingAverage& operator=(const YMovingAverage&) = delete;

  // N = length truncated toward zero, 1 when that is below 2 (also for NaN), at most
  // kMaximumLength. A new N brings the storage to the capacity rule (N below 9: N; else the
  // next power of two at or above N) and starts an empty window: sum, position and the N ring
  // values 0. The same N changes nothing. Allocates when the ring moves to a larger heap
  // block: call it in set-up.
  void SetLength(double length);
  // Whether SetLength(length) would take or give back heap storage.
  bool SetLengthNeedsStorage(double length) const;
  // Empties the window: sum 0, position 0, the ring values 0.
  void Reset();
  // Gives the storage back; the record must get SetLength before it is used again.
  void Free();

  // Adds count values to the window without output. At least N values replace the window by
  // the last N of them and recompute the sum.
  void Push(const float* src, int32_t count);
  // The running mean after each input value, negative means set to 0. src and dst may be
  // the same array.
  void Process(const float* src, float* dst, int32_t count);

  int32_t GetLength() const { return length; }
  double GetSum() const { return sum; }

  // The record; read freely, change through the operations above.
  int32_t position = 0;        // the ring index the next value overwrites
  double sum = 0;              // running sum of the ring's values
  double inverseLength = 0;    // 1 / N
  float* ring = nullptr;       // the last N values; null while the record holds no storage
  int32_t capacity = 0;        // floats the ring storage can hold
  int32_t length = 0;          // N
  alignas(32) float inlineStorage[kInlineLength] = {};

 private:
  // The capacity rule: N below 9 exactly, else the next power of two at or above N.
  static int32_t RuleCapacity(int32_t n);
  // Moves the ring to storage of exactly newCapacity floats (contents not kept).
  void SetCapacity(int32_t newCapacity);
  // The accurate single-precision sum of the ring, in double.
  double RingSum() const;
  // Advances `position` cyclically; at the wrap a non-finite sum is recomputed.
  void Advance() {
    if (++position == length) {
      position = 0;
      if (!std::isfinite(sum)) sum = RingSum();
    }
  }
};
