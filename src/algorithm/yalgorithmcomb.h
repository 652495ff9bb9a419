#pragma once
// The feedback combs: "comb" ("c"), "combb" ("cb"), "xcomba" ("x"), "xcombb" ("xb").
// Each channel's loop loses 60 dB in the settings' Length, with a random sign per channel;
// the definition (or an input gain) may scale the feedback. The output is normalised by
// power (sqrt(1 - g^2)) or by peak (1 - |g|) and taken from the delayed value or from the
// value just written: with v[n] = x[n] + g v[n - L], "comb" and "xcomba" give o v[n - L],
// "combb" and "xcombb" give o v[n].
#include <cstdint>

#include "algorithm/yalgorithmdelay.h"

class YAlgorithmComb : public YAlgorithmDelay {
 public:
  YAlgorithmComb() = default;

  // "gain;delay ms": the gain clamped to [-1, 1]; a gain that reads as 0 takes an input gain.
  void SetParameters(YString text) override;
  void Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  bool ParametersGiven = false;
  bool GainNonZero = false;
  float Gain = 0.0f;
  YChannelArray<float> Feedback;
  YChannelArray<float> OutputGain;

 protected:
  YAlgorithmComb(bool newPeakNormalised, bool newSummedTap)
      : peakNormalised(newPeakNormalised), summedTap(newSummedTap) {}

 private:
  const bool peakNormalised = false;
  const bool summedTap = false;
};

class YAlgorithmCombB : public YAlgorithmComb {
 public:
  YAlgorithmCombB() : YAlgorithmComb(false, true) {}
};

class YAlgorithmXCombA : public YAlgorithmComb {
 public:
  YAlgorithmXCombA() : YAlgorithmComb(true, false) {}
};

class YAlgorithmXCombB : public YAlgorithmComb {
 public:
  YAlgorithmXCombB() : YAlgorithmComb(true, true) {}
};

// The part of a parameter text after its first ";" (empty without one).
YString TextAfterSeparator(const YString& text);
// The gain at the start of a parameter text, clamped to [-1, 1]; nonZero: |gain| >= 1e-10.
float ReadGainParameter(const YString& text, bool& nonZero);
// exp(length x DecayPerSample) in single precision, at most 1: the loss of one pass through
// a loop of length samples.
float DecayFactor(int32_t length, const YAlgorithmChannelState& state);
// The comb's feedback and output coefficients for a loop of length samples: the decay with
// a random sign, scaled by the given gain or an input gain when parameters were given, and
// the power (or peak) normalisation with its own random sign.
void CombCoefficients(int32_t length, YAlgorithmChannelState& state, bool parametersGiven,
                      bool gainNonZero, float gain, bool peakNormalised, float& feedback,
                      float& output);
