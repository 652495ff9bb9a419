#pragma once
// "pitch": a peak-locked phase vocoder per channel. Every spectral peak of a frame moves to
// its shifted frequency with the bins it owns, keeping their phase relations to the peak; the
// spectral envelope can stay in place (Amount) and be moved on its own (FormantRatio). The
// frame size follows the sample rate.
#include <cstdint>

#include "algorithm/yalgorithmprocessor.h"
#include "dsp/analysis/ytuner.h"
#include "dsp/ypitchdetector.h"
#include "dsp/ystft.h"

class YSpectralPitchShifter : public YSpectralFilter {
 public:
  YSpectralPitchShifter();
  // The frame processor's set-up for the frame size, then the detector's for the rate.
  void SetSampleRate(double rate);
  void Reset() override;
  // N / 2 phases of 0, both flags cleared, and the frame's work arrays sized.
  void ResizePhases(int32_t n);
  void ClearSpectrum(float* frame) const;
  void ShiftSpectrum(float* frame);
  // With pitch search on, marks the frame pitched (the detector's seed flag) when its
  // autocorrelation finds a period, and keeps the fundamental's bin as the seed; a
  // fundamental at 500 Hz or more is no usable period (flag off, bin -1). With it off the
  // flag and the bin have no reader, and the frame's transform of twice its size is skipped.
  void OnFrame(int32_t n, float* frame) override;
  void OnSpectrum(int32_t n, float* frame) override;

  YPitchDetector Detector;
  // Pitch search: off as constructed, and nothing in the algorithm engine switches it on.
  // Only the search reads the frame hook's seed, so the hook estimates it only when this is
  // on. Set before SetSampleRate, which plans the estimate's transform only then.
  bool PitchSearch = false;
  // The output phase of every bin of the half spectrum, carried from frame to frame.
  YDoubleArray Phases;
  bool Restart = false;
  // The last frame was shifted down (a ratio below 1).
  bool BelowOne = false;
  double PitchRatio = 1.0;
  // How far the spectral envelope stays in place while the peaks move (0 to 1).
  double FormantAmount = 1.0;
  double FormantRatio = 1.0;

 private:
  double rate = 48000.0;
  YFloatArray newMagnitude;
  YFloatArray envelope;
  YDoubleArray phaseScratch;
  YArray<int32_t, 0, YArrayHeap::kAligned32> peaks;
  YArray<int32_t, 0, YArrayHeap::kAligned32> bounds;
  int32_t peakCount = 0;
};

class YAlgorithmPitch : public YAlgorithmProcessor {
 public:
  // "frame size at 48 kHz;shift semitones (c: the settings');formant semitones;amount".
  void SetParameters(YString text) override;
  void Reset() override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  // The frame size for a rate: FrameSize scaled from 48 kHz, to the nearest power of two.
  int32_t FrameSizeAt(double rate) const;

  YChannelObjects<YSpectralPitchShifter> Shifters;
  bool ShiftGiven = false;
  double Shift = 0.0;
  bool FormantGiven = false;
  double FormantShift = 0.0;
  double Amount = 1.0;
  int32_t FrameSize = 1024;
};
