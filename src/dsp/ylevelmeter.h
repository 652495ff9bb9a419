#pragma once
// Level measurement of a multi-channel signal for the meters and scrolling time graphs of the
// modulators' panels.
//
// Audio arrives channel by channel from the processing path; the processor cuts it into
// measurement blocks whose length the owning display sets, measures each block and appends
// one value per block to a ring of display values that the display reads. Measurement blocks
// span processing blocks: `fill` carries a partial block over to the next call. Whole blocks
// that arrive whole are measured where they lie, without a copy.
//
// YMultiChannelProcessor is the base, YMultiChannelPeakMeter the peak meter; the modulators
// derive decaying peaks with hold, decibel mappings and min/max graphs from both, so every
// step is virtual. The displays read the levels and copy the history on their own thread;
// whatever locking that needs is the owner's.
//
// Processing allocates only when a buffer must grow (first use, longer blocks, more
// channels); ReserveBuffers makes that room in set-up so that the audio thread never does.
#include <cstdint>

#include "core/yarray.h"
#include "core/ystring.h"
#include "dsp/ymeterowner.h"

// A ring of float values: the array's count is the ring length, `position` the next write,
// which is also the oldest value.
class YFloatRing : public YFloatArray {
 public:
  YFloatRing() noexcept = default;

  int32_t GetLength() const { return count; }

  // Gives the storage back: length 0, position 0.
  void Release();
  // Every value becomes value; position 0.
  void Fill(float value);
  // Changes the length to n (n < 0 counts as 0); nothing when it already is n.
  // keepOrder: the values stay at their indices; the position restarts at 0 when it is not
  // below n; a longer ring gets fillValue at its end, a shorter one loses its end.
  // Otherwise the newest values are kept in time order: the ring grows on the oldest side
  // (fillValue before the oldest value) or loses its oldest values, and afterwards runs from
  // oldest to newest with the next write at index 0.
  void Resize(int32_t n, bool keepOrder, float fillValue);

  int32_t position = 0;
};

// One meter: a channel, or the combined signal.
class YMeterChannel {
 public:
  // The decay of a meter that was never set up is that of this time constant, in samples;
  // its hold length is not twice that but kDefaultHoldLength.
  static constexpr double kDefaultTimeConstant = 2560;
  static constexpr int32_t kDefaultHoldLength = 256;

  YMeterChannel() noexcept;
  virtual ~YMeterChannel();
  YMeterChannel(const YMeterChannel&) = delete;
  YMeterChannel& operator=(const YMeterChannel&) = delete;

  // decay = c = exp(-10 / t), smoothing = 1 - c, holdLength = int(2 t); c = 0 when |0.1 t|
  // is below 1e-10.
  void SetTimeConstant(double t);

  double power = 0;       // the square of the last measured level
  double smoothing = 0;   // 1 - c
  double decay = 0;       // c, the per-sample factor of falling levels in the subclasses
  double held = 0;        // the held level
  int32_t holdCounter = 0;  // samples since the held level was taken
  int32_t holdLength = 0;   // hold length in samples
  double maximum = 0;       // the largest level since the last reset
  YFloatRing history;
  int32_t historyFlag = 0;  // the displays' flag; cleared on every push and re-positioning
};

class YMultiChannelProcessor {
 public:
  YMultiChannelProcessor() noexcept;
  virtual ~YMultiChannelProcessor();
  YMultiChannelProcessor(const YMultiChannelProcessor&) = delete;
  YMultiChannelProcessor& operator=(const YMultiChannelProcessor&) = delete;

  // Whether the processor has settings of its own to store: none here.
  virtual bool HasOwnSettings() const { return false; }
  // Sets the channel count and the time constant t in samples: the meters' decay and hold,
  // the per-channel arrays; a ring whose write position is above 0 is released. May
  // allocate.
  virtual void Setup(int32_t channelCount, double t);
  // Maximum = floor; power, held level and hold counter 0. Returns floor.
  virtual float Reset();
  // Fills the history with floor; position 0.
  virtual void ClearHistory();
  // Puts the oldest history value at index p, the order of values unchanged (p at or beyond
  // the ring length releases the ring), and restarts the measurement block. p < 0 only
  // restarts the block.
  virtual void SetHistoryPosition(int32_t p);
  // Stages one channel of a processing block; the last channel (channelCount - 1) runs
  // ProcessChannels over all of them. Channel 0 takes the owner's block length. A null
  // channel counts as floor values, and a null last channel makes every channel floor.
  virtual void InputChannel(int32_t index, const float* samples, int32_t count);
  // Measures count samples of each channel (null pointers, or a null list, give floor
  // values): block by block of the owner's measurement length, pushing one history value per
  // block; without a history ring the whole input is measured at once and nothing is pushed.
  virtual void ProcessChannels(const float* const* pointers, int32_t count, int32_t channelCount);
  // The value as decibels, with " dB" or as a bare number ("silence" / "-inf" below 1e-10).
  virtual void FormatLevel(YString& text, double value, bool withUnit);
  // Resizes the history to n values, filling with floor; the owner's shared position keeps
  // the ring's order, otherwise the newest values keep theirs. May allocate.
  virtual void SetHistoryLength(int32_t n);
  // The display mappings of a level (the subclasses map decibels onto 0 to 1).
  virtual double MapLevel(double x) { return x; }
  virtual double MapHistoryValue(double x) { return x; }
  virtual double GetLevel();
  virtual double GetHeld();
  // Whether the display offers a context menu for the processor.
  virtual bool HasContextMenu() const { return true; }
  virtual double GetMaximum();
  // The history in ring order and its write position (0 when the position is the owner's,
  // which receives it instead). May allocate when the array is too small.
  virtual void CopyHistory(YFloatArray& array, int32_t& position);
  // Per-channel readings; -1 where the processor keeps no channel meters.
  virtual double GetChannelLevel(int32_t i);
  virtual double GetChannelHeld(int32_t i);
  virtual double GetChannelMaximum(int32_t i);
  // A further history series of the subclasses (a min/max graph's second ring); none here.
  virtual void CopyHistorySeries(int32_t series, YFloatArray& array, int32_t& position);
  // The combined level of a block: power = x squared, maximum raised to x. Returns x squared.
  virtual double SetLevel(double x);
  // Measures one measurement block; nothing here.
  virtual void ProcessBlock(const float* const* pointers, int32_t count, int32_t channelCount);
  // Appends MapHistoryValue(GetLevel()) to the history.
  virtual void PushHistory();

  // Set-up: grows every channel's staging buffer to maximumCount samples and its block
  // buffer to the larger of maximumBlockLength and the owner's block length, so that
  // processing inputs up to that size allocates nothing. Call after Setup.
  void ReserveBuffers(int32_t maximumCount, int32_t maximumBlockLength);

  // The record; read freely, change through the operations above.
  YMeterOwner* owner = nullptr;
  int32_t ownerSettings[2] = {};  // two settings of the owner's classes, not read here
  float floor = 0;                // the value where no signal exists
  int32_t channels = 0;
  double timeConstant = YMeterChannel::kDefaultTimeConstant;
  YMeterChannel total;            // the combined level; its ring is the displayed history
  YArray<const float*, 2> sourcePointers;
  YArray<YFloatArray, 2> stagingBuffers;  // each channel's latest input block
  YArray<float*, 2> blockPointers;
  YArray<YFloatArray, 2> blockBuffers;    // each channel's partial measurement block
  int32_t fill = 0;                       // samples gathered in the current block
  int32_t blockLengthSnapshot = 0;        // the owner's block length when channel 0 came
  YArray<const float*, 2> workingPointers;  // the sources as a block is taken from them

 protected:
  // The owner's measurement block length, at least 1 (1 without an owner).
  int32_t OwnerBlockLength() const;
  bool IsPositionShared() const;
  // Re-positions one meter's ring as SetHistoryPosition describes.
  static void RepositionHistory(YMeterChannel& meter, int32_t p);
};

class YMultiChannelPeakMeter : public YMultiChannelProcessor {
 public:
  YMultiChannelPeakMeter() noexcept = default;
  ~YMultiChannelPeakMeter() override;

  // The base set-up, then one channel meter per channel with the combined meter's decay,
  // smoothing and hold length.
  void Setup(int32_t channelCount, double t) override;
  float Reset() override;
  void ClearHistory() override;
  void SetHistoryPosition(int32_t p) override;
  // The largest channel held level, at least 0.
  double GetHeld() override;
  double GetChannelLevel(int32_t i) override;
  double GetChannelHeld(int32_t i) override;
  double GetChannelMaximum(int32_t i) override;
  // Each channel's peak, then the largest of them as the block's level.
  void ProcessBlock(const float* const* pointers, int32_t count, int32_t channelCount) override;
  // floor for no samples, 0 for count < 1, else the largest magnitude (NaN samples are
  // passed over).
  virtual double MeasureChannel(int32_t i, const float* samples, int32_t count);
  // The channel's power = x squared; the combined maximum raised to x. Returns x squared.
  virtual double SetChannelLevel(int32_t i, double x);

  YArray<YMeterChannel, 2> channelMeters;

 protected:
  bool IsChannel(int32_t i) const { return i >= 0 && i < channelMeters.count; }
};
