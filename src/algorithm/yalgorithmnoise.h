#pragma once
// "noise": uniform noise between 0 and 1 in place of the input (inside "mul" a random
// amplitude modulation). "convonoise": each channel convolved with its own impulse of
// decaying noise, whose length follows the decay time, with an adjustable envelope curve and
// optional low-pass and high-pass sweeps over its length; parameter changes rebuild the
// impulse on the worker pool and cross over to it.
#include <cstdint>
#include <mutex>

#include "algorithm/yalgorithmprocessor.h"
#include "dsp/yconvolution.h"

class YAlgorithmNoise : public YAlgorithmProcessor {
 public:
  // Seeded by the millisecond clock, so every parse gives a different sequence.
  YAlgorithmNoise();
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  uint64_t NoiseState = 0;
};

// The impulse parameters of one channel's engine.
struct YNoiseImpulse {
  double SampleRate = 0.0;
  int32_t LengthSamples = -1;
  double Curve = 0.0;
  double HighFrequency = 20000.0;
  double HighQ = 0.4;
  double HighCurve = 0.0;
  double LowFrequency = 20.0;
  double LowQ = 0.0;
  double LowCurve = 0.0;
  int32_t Seed = 0;
};

class YNoiseConvolution : public YConvolutionEngine<6> {
 public:
  ~YNoiseConvolution() override;
  // Copies the parameters in and tells whether any changed; set-up thread.
  bool SetImpulse(const YNoiseImpulse& wanted);
  YNoiseImpulse GetImpulse();
  void BuildImpulse(StateSet& set) override;
  // The impulse for the parameters, into h (resized); empty below one sample.
  static void MakeImpulse(const YNoiseImpulse& p, YFloatArray& h);

 private:
  // The set-up thread writes the parameters while a rebuild may read them on a worker.
  std::mutex parameterLock;
  YNoiseImpulse impulse;
};

class YAlgorithmConvoNoise : public YAlgorithmProcessor {
 public:
  ~YAlgorithmConvoNoise() override;
  // "curve;length s;high curve;high Q;high Hz;low curve;low Q;low Hz".
  void SetParameters(YString text) override;
  void Reset() override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  YChannelObjects<YNoiseConvolution> Engines;
  bool LengthGiven = false;
  double Length = 1.0;
  double Curve = 0.0;
  int32_t LengthSamples = 0;
  bool HighFrequencyGiven = false;
  double HighFrequency = 20000.0;
  bool HighQGiven = false;
  double HighQ = 0.4;
  bool HighCurveGiven = false;
  double HighCurve = 0.0;
  bool LowFrequencyGiven = false;
  double LowFrequency = 20.0;
  bool LowQGiven = false;
  double LowQ = 0.4;
  bool LowCurveGiven = false;
  double LowCurve = 0.0;
};
