#pragma once
// The running statistics that a resolution level of an analyzer channel keeps of its
// magnitude spectra: a moving average, a long-term average, a decaying peak and a maximum
// hold. The spectra are usually natural logarithms of magnitudes, so averages are then
// averages of logarithms and the fall of the decaying peak is linear in decibels.
//
// All operations run under the lock of the channel that owns the statistic; Process and
// GetResult allocate nothing.
#include <cstdint>

#include "core/yarray.h"

// The analyzer's magnitude buffer as the statistics see it: count values (N/2) at data.
struct YSpectrumRecord {
  float* data = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};

// The empty value of the averages: ln(1e-10) as a float.
inline constexpr float kStatisticEmptyAverage = -23.025850296020508f;
// The empty value of the two peak kinds.
inline constexpr float kStatisticEmptyPeak = -400.0f;
// Frames whose maximum lies below ln(1e-4) (80 dB below full scale in the log domain) do not
// count for the long-term average.
inline constexpr float kStatisticSilenceGate = -9.210340372f;

// Kinds, in the order of the channel's statistic table.
enum YSpectrumStatisticKind : int32_t {
  kStatisticMovingAverage = 0,
  kStatisticLongTermAverage = 1,
  kStatisticDecayingPeak = 2,
  kStatisticMaxHold = 3,
};
inline constexpr int32_t kStatisticKindCount = 4;

class SpectrumStatistic {
 public:
  virtual ~SpectrumStatistic() = default;
  // Prepares for spectra of N/2 bins; frames and framesPerSecond as the kind needs them.
  virtual void Setup(int32_t frames, int32_t n, double framesPerSecond) = 0;
  virtual void Reset() = 0;
  virtual void Process(const YSpectrumRecord& spectrum) = 0;
  // Writes count values; out may be the statistic's own data only where a kind says so.
  virtual void GetResult(YSpectrumRecord& out) = 0;

  // The statistic of a kind, or null for a kind outside 0 to 3.
  static SpectrumStatistic* Create(int32_t kind);
};

class MovingAverageStatistic final : public SpectrumStatistic {
 public:
  void Setup(int32_t frames, int32_t n, double framesPerSecond) override;
  void Reset() override;
  void Process(const YSpectrumRecord& spectrum) override;
  void GetResult(YSpectrumRecord& out) override;

  YFloatArray sum;
  YOwnedPointerArray<YFloatArray> history;  // F frames of B floats
  int32_t framesFilled = 0;
  int32_t position = 0;  // the oldest frame
  int32_t bins = 0;
};

class LongTermAverageStatistic final : public SpectrumStatistic {
 public:
  void Setup(int32_t frames, int32_t n, double framesPerSecond) override;
  void Reset() override;
  void Process(const YSpectrumRecord& spectrum) override;
  void GetResult(YSpectrumRecord& out) override;

  YFloatArray sum;
  int32_t framesCounted = 0;
  int32_t bins = 0;
};

// Kinds 2 and 3 share the held values, their reset and their result.
class PeakStatisticBase : public SpectrumStatistic {
 public:
  void Reset() override;
  void GetResult(YSpectrumRecord& out) override;

  YFloatArray held;
  int32_t bins = 0;

 protected:
  // Sizes the held values when B changed; true when it did.
  bool Resize(int32_t n);
};

class DecayingPeakStatistic final : public PeakStatisticBase {
 public:
  void Setup(int32_t frames, int32_t n, double framesPerSecond) override;
  void Process(const YSpectrumRecord& spectrum) override;

  float decayStep = 0.0f;
};

class MaxHoldStatistic final : public PeakStatisticBase {
 public:
  void Setup(int32_t frames, int32_t n, double framesPerSecond) override;
  void Process(const YSpectrumRecord& spectrum) override;
};
