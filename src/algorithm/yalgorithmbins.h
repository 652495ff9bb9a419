#pragma once
// "spectral": a spectral reverberator. Every channel runs through overlapped FFT frames whose
// bins are replaced by a peak-held, attack/release envelope of their power with a random
// phase; the release follows the settings' decay time, shaped per bin by the damping shelves.
// "transient": a transient shaper; a short and a long running mean of the level give a rise
// ratio that turns into a held gain, exactly GainDb at the detector's reference value.
#include <cstdint>

#include "algorithm/yalgorithmprocessor.h"
#include "dsp/ymovingaverage.h"
#include "dsp/ystft.h"

class YAlgorithmSpectral;

struct YSpectralBinDecay {
  double reserved[2] = {1.0, 0.0};
  double Attack = 0.0;
  double Release = 0.0;
  double Hold = 0.0;
};

struct YSpectralBinState {
  double Peak = 0.0;
  double Envelope = 0.0;
};

class YSpectralDecayFilter : public YSpectralFilter {
 public:
  void OnSpectrum(int32_t n, float* spectrum) override;
  // Sizes the bin states and the frame's work arrays for the frame size; zeroed.
  void Prepare(int32_t bins);

  YAlgorithmSpectral* Owner = nullptr;
  YArray<YSpectralBinState, 0, YArrayHeap::kAligned32> BinState;
  YFloatArray magnitudes;
  YFloatArray phases;
  // The phases' own generator: the audio thread never shares one with other threads.
  uint64_t random = 0;
};

class YAlgorithmSpectral : public YAlgorithmProcessor {
 public:
  // "frame size at 48 kHz;attack;hold": attack and hold 0 to 1, times 10 s.
  void SetParameters(YString text) override;
  void Reset() override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  int32_t FrameSize = 1024;
  double AttackTime = 0.1;
  double HoldTime = 0.0;
  YArray<YSpectralBinDecay, 0, YArrayHeap::kAligned32> DecayTable;
  YChannelObjects<YSpectralDecayFilter> Filters;
};

struct YTransientDetector {
  YTransientDetector() {
    ShortAverage.SetLength(1);
    LongAverage.SetLength(1);
  }
  YTransientDetector(const YTransientDetector&) = delete;
  YTransientDetector& operator=(const YTransientDetector&) = delete;
  // One sample's square in, the detector value out.
  float Step(float x);

  double Time = 0.01;
  double SampleRate = 0.0;
  double RateScale = 0.0;
  double Reference = 0.0;
  double Level = 0.0;
  YMovingAverage ShortAverage;
  YMovingAverage LongAverage;
  double HoldTime = 0.0;
  double HoldCoefficient = 0.0;
  double Output = 0.0;
};

class YAlgorithmTransient : public YAlgorithmProcessor {
 public:
  // "gain / 20 dB;hold s;time s;linked".
  void SetParameters(YString text) override;
  // Linked channels follow channel 0's detector sample by sample, so with two channels or
  // more the kind sees all of them at once.
  void Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) override;
  void Reset() override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  // The reference value K(time) at which the full gain applies.
  static double ReferenceFor(double time);

  double GainDb = -6.0;
  double Time = 0.05;
  double HoldTime = 0.0;
  bool Linked = true;
  YChannelObjects<YTransientDetector> Detectors;
  // The gains of channel 0's last block, for the linked channels.
  YFloatArray GainBuffer;
};
