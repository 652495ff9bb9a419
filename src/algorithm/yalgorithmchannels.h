#pragma once
// Kinds that work across channels or modulate levels: "swap" (pairs exchanged), "mono" (the
// mean of all channels), "lrtoms" and "mstolr" (mid/side and back), "widening" (mid/side
// width), "saturation" ("sat", a waveshaper blended with the dry signal), "tremolo" (a sine
// level oscillator per channel) and "autopan" (one oscillator moving left into right and
// back, keeping L + R).
//
// The channel-mixing leaves see all channels at once only when there are two or more; with
// one channel they copy.
#include <cstdint>

#include "algorithm/yalgorithmprocessor.h"
#include "dsp/ywaveshaper.h"

// The leaves that mix channels: AllChannels from two channels on; one channel is copied.
class YAlgorithmChannelLeaf : public YAlgorithmProcessor {
 public:
  void Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) override;
};

class YAlgorithmSwap : public YAlgorithmChannelLeaf {
 public:
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;
};

class YAlgorithmMono : public YAlgorithmChannelLeaf {
 public:
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;
};

class YAlgorithmLRToMS : public YAlgorithmChannelLeaf {
 public:
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;
};

class YAlgorithmMSToLR : public YAlgorithmChannelLeaf {
 public:
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;
};

class YAlgorithmWidening : public YAlgorithmChannelLeaf {
 public:
  // The width minus one, -1 to 4; drawn as s^3 + 1 when absent.
  void SetParameters(YString text) override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  bool WidthGiven = false;
  float Width = 0.0f;
};

class YAlgorithmSaturation : public YAlgorithmProcessor {
 public:
  // The output attenuation of 1.5 dB.
  static constexpr float kOutputGain = 0.8413951396942139f;

  YAlgorithmSaturation();
  // "mix;shape": the mix unclamped (drawn when negative), the shape 0 to 8.
  void SetParameters(YString text) override;
  void Reset() override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  int32_t ShapeIndex = 0;
  double Mix = -1.0;
  YWaveshaper Shaper;
  YChannelArray<YWaveshaperState> ShaperStates;
};

// The depth and rate of the oscillator kinds: "depth;rate Hz".
struct YAlgorithmOscillatorSettings {
  void Read(const YString& text);
  // The rate, given or drawn (0.1 to 10.1 Hz), then the depth, given or drawn.
  void Draw(YAlgorithmChannelState& state, double& rate, float& depth) const;

  bool DepthGiven = false;
  double Depth = 0.5;
  bool RateGiven = false;
  double Rate = 0.2;
};

class YAlgorithmTremolo : public YAlgorithmProcessor {
 public:
  void SetParameters(YString text) override;
  void Reset() override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  YAlgorithmOscillatorSettings oscillator;
  float CurrentDepth = 0.0f;
  YChannelArray<double> Phase;
  YChannelArray<double> PhaseIncrement;
};

class YAlgorithmAutopan : public YAlgorithmChannelLeaf {
 public:
  void SetParameters(YString text) override;
  void Reset() override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  YAlgorithmOscillatorSettings oscillator;
  float CurrentDepth = 0.0f;
  double Phase = 0.0;
  double PhaseIncrement = 0.0;
};

// sin(phase + i x increment) for i < samples, the phases formed in double.
void FillSines(float* sines, double phase, double increment, int32_t samples);
// fmod(phase + samples x increment, 2 pi).
double AdvancePhase(double phase, double increment, int32_t samples);
