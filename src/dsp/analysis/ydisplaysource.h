#pragma once
// The modulators' display sources and their level collectors. A display source is the
// modulator's handle on one stream it shows: it owns a collector (which turns the fed samples
// into levels, held peaks, maxima and a history ring of one value per display pixel) until it
// is attached to a meter display, and it feeds that collector once per block from the audio
// thread while the display shows it. The display layers that draw the collector's values,
// and the context menus, are the editor side's.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

#include "dsp/ylevelmeter.h"

// Decaying level with a two-second peak hold per channel; the decibel form maps levels onto
// the meter (-80 dB to 0 dB as 0 to 1) and onto the history (the display's range, -40 dB by
// default, to 0 dB as 0 to 1); the linear form shows values as they are.
class YLinearLevelProcessor : public YMultiChannelPeakMeter {
 public:
  YLinearLevelProcessor() noexcept { floor = 0.0f; }
  // Each channel's block peak through the decay and hold, then the largest as the level.
  void ProcessBlock(const float* const* pointers, int32_t count, int32_t channelCount) override;
  // all-time maximum, squared level max(x^2, c^n squared), and the hold.
  void UpdateChannel(int32_t i, double x, int32_t n);
};

class YDecibelLevelProcessor final : public YLinearLevelProcessor {
 public:
  double MapLevel(double v) override;
  double MapHistoryValue(double v) override;

  double historyRange = -40.0;  // dB at the bottom of the history display
};

// The range of the magnitudes in each block (lower and upper), in two history rings.
class YRangeProcessor final : public YMultiChannelProcessor {
 public:
  YRangeProcessor() noexcept { floor = 0.0f; }
  void Setup(int32_t channelCount, double t) override;
  float Reset() override;
  void ClearHistory() override;
  void SetHistoryLength(int32_t n) override;
  double GetHeld() override { return std::sqrt(upper.power); }
  void CopyHistorySeries(int32_t series, YFloatArray& array, int32_t& position) override;
  double SetLevel(double x) override;
  void ProcessBlock(const float* const* pointers, int32_t count, int32_t channelCount) override;
  void PushHistory() override;
  void SetRange(double minimum, double maximum);

  YMeterChannel upper;
};

enum class YDisplaySourceKind { Level, Value, Range };

class YDisplaySource {
 public:
  // A source of a kind; Create builds its collector.
  explicit YDisplaySource(YDisplaySourceKind kind) : kind_(kind) {}
  virtual ~YDisplaySource() = default;
  YDisplaySource(const YDisplaySource&) = delete;
  YDisplaySource& operator=(const YDisplaySource&) = delete;

  // Builds the collector of the kind: the level and value collectors with two meter
  // channels, the range collector with none. Called once, before Attach.
  void Create();
  // Hands the collector to the display, which owns it from then on, and starts feeding. The
  // flag is set only after the collector has gone over.
  YMultiChannelProcessor* Attach();
  // Stops feeding and forgets the collector without deleting it (the display keeps it).
  void Detach();
  bool IsAttached() const { return attached_.load(std::memory_order_acquire); }
  // The display tells whether its meter or its time graph shows the stream.
  void SetShown(bool meter, bool graph);

  // Audio thread; each does nothing unless the source is attached and shown.
  void FeedBlock(int32_t channel, const float* samples, int32_t count);
  // count copies of value, through a 64-value buffer on the stack.
  void FeedConstant(int32_t channel, float value, int32_t count);
  void FeedChannels(const float* const* channels, int32_t count, int32_t channelCount);

  // Whether a feed now reaches the collector: attached, and shown where the kind shows.
  bool IsFeeding() const;
  YMultiChannelProcessor* GetCollector() const { return collector_; }
  int32_t GetMeterChannels() const { return kind_ == YDisplaySourceKind::Range ? 0 : 2; }
  // The largest channel count the display shows; FeedChannels passes no more.
  int32_t maximumChannels = 2;

 private:
  YDisplaySourceKind kind_;
  std::unique_ptr<YMultiChannelProcessor> owned_;
  YMultiChannelProcessor* collector_ = nullptr;
  std::atomic<bool> attached_{false};
  std::atomic<bool> meterShown_{false};
  std::atomic<bool> graphShown_{false};
};
