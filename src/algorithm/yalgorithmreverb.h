#pragma once
// The reverberator of the engine ("reverb", "r" with "fdn4" units; "reverbd", "rd" with
// "fdn4d" units): a ring of Complexity four-line networks in which the mixed signal of each
// unit's lines, passed through the optional damping shelves, is written into the lines of
// the unit before it (unit i feeds unit (i - 1) mod N).
//
// The mixed values are collected per channel in segment blocks no longer than the
// shortest line and written back when a block is full, every line read before the samples
// that feed it are written, so the ring runs exactly as if it ran sample by sample: any
// host block size, and in-place processing, give the same output bit for bit.
#include <cstdint>

#include "algorithm/yalgorithmfdn4.h"
#include "core/yarray.h"
#include "dsp/ybiquad.h"

class YAlgorithmReverbBase : public YAlgorithmProcessor {
 public:
  // Complexity is kept within 1 .. kMaxUnits.
  static constexpr int32_t kMaxUnits = 256;
  // Input copies for in-place blocks are made this many samples at a time.
  static constexpr int32_t kChunk = 1024;

  // What one channel keeps: the segment blocks (4N segments of BlockLen samples) and, for
  // the reverb with damping, a filter history per line and filter.
  struct Channel {
    YFloatArray buffer;
    YArray<YBiquadState, 0, YArrayHeap::kAligned32> lowStates;
    YArray<YBiquadState, 0, YArrayHeap::kAligned32> highStates;
  };

  ~YAlgorithmReverbBase() override;
  void Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) override;
  void Reset() override;
  int32_t GetLatency(int32_t channel) override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;
  // Hooks run on each line's block before it is written back; nothing here.
  virtual void ProcessLine(int32_t channel, int32_t line, float* block, int32_t samples);
  virtual void ProcessLineChannels(int32_t line, float* const* blocks, int32_t samples,
                                   int32_t channels);

  int32_t GetUnitCount() const { return Units.GetCount(); }
  YAlgorithmFDN4* GetUnit(int32_t i) const { return Units[i]; }
  const Channel* GetChannel(int32_t channel) const { return channels.Get(channel); }

  YOwnedPointerArray<YAlgorithmFDN4> Units;
  YChannelObjects<Channel> channels;
  YChannelArray<int32_t> Fill;
  YChannelArray<int32_t> BlockLen;
  int32_t Mode = -1;
  int32_t ChannelCount = 0;
  int32_t UnitCount = 0;

 protected:
  explicit YAlgorithmReverbBase(bool newDenseUnits) : denseUnits(newDenseUnits) {}

  // Writes channel c's pending segment block back into the lines.
  void Flush(int32_t channel);
  // Every channel's pending block (in joint mode, the one block all channels share).
  void FlushAll();
  // The joint mode's pending block of every channel, line by line across the channels.
  void FlushJoint();

  // Per channel: a segment pointer of the joint flush.
  YChannelArray<float*> segments;

 private:
  void ResizeUnits(int32_t n);
  const bool denseUnits;
};

class YAlgorithmReverb : public YAlgorithmReverbBase {
 public:
  YAlgorithmReverb() : YAlgorithmReverbBase(false) {}

  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessLine(int32_t channel, int32_t line, float* block, int32_t samples) override;
  void ProcessLineChannels(int32_t line, float* const* blocks, int32_t samples,
                           int32_t channels) override;

  bool DampLowOn = false;
  bool DampHighOn = false;
  int32_t DampLowInterval = 1;
  int32_t DampHighInterval = 1;
  YBiquad LowFilter;
  YBiquad HighFilter;

 protected:
  explicit YAlgorithmReverb(bool newDenseUnits) : YAlgorithmReverbBase(newDenseUnits) {}
};

class YAlgorithmReverbD : public YAlgorithmReverb {
 public:
  YAlgorithmReverbD() : YAlgorithmReverb(true) {}
};
