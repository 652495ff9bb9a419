#pragma once
// Keeps the loudness of a plug-in's output equal to that of its input: both are measured as
// the K-weighted (ITU-R BS.1770) mean square over all channels, averaged over `window`
// seconds, and the output is scaled by the square root of their ratio, the gain gliding
// linearly across each block. The input measurement can be delayed by the plug-in's latency
// so that both see the same moment of the signal.
//
// The owner sets `delay` (and, if it wants, `kWeighted` or `window`) and calls Setup whenever
// channel count, sample rate or latency change; then MeasureInput before and MatchOutput
// after every processing call. For the first two seconds after Setup the output is only ever
// attenuated, never boosted, and the first block glides up from silence.
#include <cstdint>

#include "core/yarray.h"
#include "dsp/ybiquad.h"
#include "dsp/ydelaybuffer.h"
#include "dsp/ymovingaverage.h"

// The running states of the two weighting sections for one channel.
struct YGainMatcherStates {
  YBiquadState stage[2];
};

class YGainMatcher {
 public:
  // The gain never goes beyond these bounds (+-40 dB).
  static constexpr double kMaximumGain = 100.0;
  static constexpr double kMinimumGain = 0.01;
  // Below this output power the output counts as silent and the gain is 1.
  static constexpr double kSilence = 1e-10;

  YGainMatcher();
  YGainMatcher(const YGainMatcher&) = delete;
  YGainMatcher& operator=(const YGainMatcher&) = delete;

  // Stores the channel count and rate, sizes and empties both averages, designs the weighting
  // and zeroes its states (when kWeighted), and, when delay > 0, gives every channel a delay
  // buffer of delay samples, zeroed. The gain restarts at 0 and the two-second warm-up
  // begins. Allocates: call it outside the audio path.
  void Setup(int32_t channelCount, double rate);
  // Adds the mean square over the channels of the (delayed, weighted) input block to the
  // input average. The inputs are not changed.
  void MeasureInput(const float* const* inputs, int32_t count, int32_t channelCount);
  // Adds the weighted output block's mean square to the output average, derives the new gain
  // and scales the outputs in place by a gain moving linearly from the last one to it.
  void MatchOutput(float* const* outputs, int32_t count, int32_t channelCount);

  double GetGain() const { return gain; }

  // The record; read freely. delay, window and kWeighted are the owner's settings, read by
  // Setup; the rest changes through the operations above.
  YMovingAverage inputAverage;
  YMovingAverage outputAverage;
  YBiquad kWeighting[2];  // the high shelf, then the high-pass
  int32_t stageCount = 2;
  YArray<YGainMatcherStates, 2> inputStates;
  YArray<YGainMatcherStates, 2> outputStates;
  YArray<YDelayBuffer, 2> inputDelays;
  int32_t warmup = 0;  // samples during which the gain may not exceed 1
  double sampleRate = 0;
  int32_t channels = 0;
  double gain = 0;     // the gain reached at the end of the last output block
  int32_t delay = 0;   // input delay in samples, 0 = none
  double window = 0.4; // averaging time in seconds
  bool kWeighted = true;

 private:
  // The mean square over the channels of one block into sum (work as scratch), each channel
  // through its delay (when delayed) and its weighting states.
  void MeanSquare(const float* const* channelData, int32_t count, int32_t channelCount,
                  YArray<YGainMatcherStates, 2>& states, bool delayed, float* sum, float* work);
};
