#pragma once
// The biquad kinds: "filter" ("f", one filter of a named type), "filterl" and "filterh" ("fl",
// "fh", the settings' damping shelves with a random per-channel detuning), "filtera" ("fa",
// an all-pass at a given or random frequency) and "filteramod" ("fam", an all-pass swept by a
// sine); and "freqshift", which shifts every frequency by the same amount through a
// quadrature all-pass network and an oscillator, after a steep limiting filter that keeps the
// shifted band between 0 Hz and the Nyquist frequency.
#include <cstdint>

#include "algorithm/yalgorithmprocessor.h"
#include "dsp/ybiquad.h"

class YAlgorithmFilterBase : public YAlgorithmProcessor {
 public:
  void Reset() override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  bool Enabled = true;
  // One biquad and one state per channel; records never move once made.
  YChannelObjects<YBiquad> Biquads;
  YChannelArray<YBiquadState> States;

 protected:
  YBiquad& Ensure(int32_t channel);
};

class YAlgorithmFilter : public YAlgorithmFilterBase {
 public:
  // "frequency;type name;Q;gain dB".
  void SetParameters(YString text) override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;

  double Frequency = 8000.0;
  double Q = 0.7071067811865476;
  double Gain = -6.0;
  int32_t FilterType = 6;
};

// The reader shared by the damping kinds and "filtera": "first (>= 1);second (0.01 to 100)".
void ReadFilterPair(const YString& text, double& first, double& second);

class YAlgorithmDampFilter : public YAlgorithmFilterBase {
 public:
  void SetParameters(YString text) override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;

  double FrequencySpread = 0.0;  // octaves
  double QSpread = 0.0;

 protected:
  explicit YAlgorithmDampFilter(bool newHigh) : high(newHigh) {}

 private:
  const bool high;
};

class YAlgorithmDampLowFilter : public YAlgorithmDampFilter {
 public:
  YAlgorithmDampLowFilter() : YAlgorithmDampFilter(false) {}
};

class YAlgorithmDampHighFilter : public YAlgorithmDampFilter {
 public:
  YAlgorithmDampHighFilter() : YAlgorithmDampFilter(true) {}
};

class YAlgorithmRandomAllpass : public YAlgorithmFilterBase {
 public:
  void SetParameters(YString text) override;
  void Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;

  double Frequency = 0.0;  // 0: drawn
  double Q = 1.0;
};

class YAlgorithmModulatedAllpass : public YAlgorithmFilterBase {
 public:
  // Coefficients are recomputed every this many samples.
  static constexpr int32_t kPiece = 32;

  // "frequency depth oct;Q depth oct;rate Hz;frequency;Q".
  void SetParameters(YString text) override;
  void Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) override;
  void Reset() override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  double Frequency = 0.0;
  double Q = 1.0;
  bool RateGiven = false;
  double Rate = 0.2;
  double FrequencyDepth = 1.0;
  double QDepth = 0.0;
  double SampleRate = 48000.0;
  YChannelArray<double> ChannelFrequency;
  YChannelArray<double> ChannelQ;
  YChannelArray<double> Phase;
  YChannelArray<double> PhaseIncrement;
};

// The eight all-pass sections of the 90-degree phase-difference network: sections 0, 2, 4, 6
// form the in-phase chain, 1, 3, 5, 7 the quadrature chain.
struct YQuadratureAllpass {
  // Designs the sections (type 10 at 44100 Hz, whatever the running rate) from row 0 of the
  // network table, the only row this system uses; other rows give row 0 too.
  static void Setup(YBiquad* sections, int32_t row);
};

class YAlgorithmFreqShift : public YAlgorithmProcessor {
 public:
  struct ChannelStates {
    YBiquadState quadrature[8];
    YBiquadState limit[4];
  };

  YAlgorithmFreqShift();
  // "range Hz;fixed shift Hz;scale".
  void SetParameters(YString text) override;
  void Reset() override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  double Shift = 1000.0;
  bool FixedShiftGiven = false;
  double FixedShift = 0.0;
  bool ScaleGiven = false;
  double Scale = 0.0;
  YBiquad Quadrature[8];
  YChannelArray<ChannelStates> States;
  YChannelArray<double> Phase;
  YChannelArray<double> PhaseIncrement;
  YChannelObjects<YBiquad> AntiAliasFilters;
  YChannelArray<uint8_t> AntiAliasOn;
  // Set when the shift leaves no band that stays below the Nyquist frequency: silence.
  YChannelArray<uint8_t> Silent;
};
