#pragma once
// Pitch tracking of a sample stream: an overlapped frame whose raw frames seed the spectral
// search with an autocorrelation period estimate and whose spectra run the detector.
//
// Owners set the frame size, the overlap and the detector's rate and parameters, call Setup
// (through the virtual call) whenever the size, the overlap or the rate change, feed audio
// with AddSamples and read detector.pitch. The detector's range, mode and stability settings
// are changed between blocks with its Update operations.
#include <cstdint>

#include "dsp/yfft.h"
#include "dsp/ypitchdetector.h"

class YPitchTracker : public YOverlapFrame {
 public:
  // A frame of size 0 with the Hann window, the detector with its defaults, overlap 0.5.
  YPitchTracker();
  // Frees the detector's frame buffers and FFT memory, then the frame's buffers.
  ~YPitchTracker() override;

  // The frame's set-up; with a detector rate of at least 1 the detector is configured for the
  // frame's overlap and size and the frame is emptied. The autocorrelation's FFT and scratch
  // block are made here too, so that the first frame does not plan or allocate.
  void Setup() override;
  // Seeds the spectral search from the autocorrelation period of the raw frame, unless the
  // range reaches 5001 Hz, the seed lands on 500 Hz or more, or the period may be a multiple
  // of the tone's.
  void OnFrame(int32_t n, float* frame) override;
  // Analyses the spectrum and looks for the pitch.
  void OnSpectrum(int32_t n, float* spectrum) override;

  YPitchDetector detector;
};

// The period in samples of n samples estimated from their autocorrelation (through an FFT of
// twice the length, rounded up to a power of two), or -1 for silence. outBins receives the
// fundamental in FFT bins of an n-point frame (n / period), or -1. Takes a scratch block from
// the pool; sizes fft for the transform (a no-op once it has that size). When mayBeMultiple is
// given, it is set when the period comes from a correlation peak and the correlation per
// overlapped sample at half or a third of it (the best of the three nearest lags) reaches 0.9
// of the peak's: the estimate may then have locked on a multiple of the tone's period.
int32_t AutocorrelationPeriod(int32_t n, const float* samples, int32_t& outBins, YFFT& fft,
                              bool* mayBeMultiple = nullptr);

// The FFT length that AutocorrelationPeriod uses for n samples: 2n, rounded up to a power of
// two when n > 1; 0 when n < 1 or the length is beyond what the FFT supports.
int32_t AutocorrelationLength(int32_t n);
