#pragma once
// The Schroeder all-pass ("allpass", "a") and the vibrato ("vibrato", "v").
//
// The all-pass computes v[n] = x[n] - c v[n - L], y[n] = c v[n] + v[n - L], its coefficient
// following the decay time; the vibrato reads a delay line at a position that swings
// sinusoidally between 3 and 3 + 2D samples in the past, with four-point Catmull-Rom
// interpolation.
#include <cstdint>

#include "algorithm/yalgorithmdelay.h"
#include "dsp/ysignalmerger.h"

class YAlgorithmAllpass : public YAlgorithmDelay {
 public:
  // "coefficient;delay ms": the coefficient clamped to [-1, 1]; 0 takes an input gain.
  void SetParameters(YString text) override;
  void Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) override;
  int32_t GetLatency(int32_t channel) override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  bool GainNonZero = false;
  float Gain = 0.0f;
  YChannelArray<float> Coefficient;
};

class YAlgorithmVibrato : public YAlgorithmProcessor {
 public:
  // Sines are computed for this many samples at a time.
  static constexpr int32_t kChunk = 1024;

  // "depth ms;rate Hz": depth 0.01 to 10 ms; rate 1e-5 to 20000 Hz, drawn when absent.
  void SetParameters(YString text) override;
  void Reset() override;
  int32_t GetLatency(int32_t channel) override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  YChannelObjects<YFloatDelayLine> lines;
  YChannelArray<int32_t> DepthSamples;
  YChannelArray<double> Phase;
  YChannelArray<double> PhaseIncrement;
  bool HasRate = false;
  double Rate = 0.0;
  double Depth = 0.001;
};

// The all-pass coefficient for a ring of length samples: the given one, or two thirds of an
// input gain, times the decay of one pass.
float AllpassCoefficient(int32_t length, YAlgorithmChannelState& state, bool gainNonZero,
                         float gain);
