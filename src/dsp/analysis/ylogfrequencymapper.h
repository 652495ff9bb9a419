#pragma once
// Maps the bins of a magnitude spectrum onto display points at logarithmically spaced
// frequencies. Below the point where consecutive points lie more than one bin apart the
// points are interpolated between bins (in the log domain, with a Catmull-Rom cubic next to
// a local maximum); from there on each point aggregates the bins between its neighbour and
// itself.
//
// The work copy that the interpolation reads is handed in by the caller, so that two readers
// (the audio thread's frames and the GUI's readouts) can share one mapper.
#include <cstdint>

#include "core/yarray.h"

class LogFrequencyMapper {
 public:
  // Display frequencies 10^(a + i d / (C - 1)); nothing when C and the range are unchanged.
  void SetRange(int32_t c, double fmin, double fmax);
  // The range, then the bin positions for N bins at rate; nothing more when N, the range and
  // the rate are unchanged.
  void Setup(int32_t n, int32_t c, double rate, double fmin, double fmax);
  // out receives C values from the N/2 magnitudes in bins; work holds at least
  // GetWorkCount() floats. peaks: the aggregated points take the maximum of their bins, else
  // the mean. linear: interpolate the magnitudes themselves instead of their logarithms.
  void Map(const float* bins, float* out, bool peaks, bool linear, float* work) const;

  int32_t GetPointCount() const { return count; }
  int32_t GetWorkCount() const { return binsNeeded; }
  int32_t GetInterpolatedCount() const { return interpolated; }
  float GetFrequency(int32_t i) const { return frequency[i]; }
  float GetPosition(int32_t i) const { return position[i]; }

  YFloatArray frequency;
  YFloatArray position;  // fractional FFT bin of each point
  int32_t count = 0;     // C
  double minimum = 0.0;
  double maximum = 0.0;
  double logMinimum = 0.0;
  double logMaximum = 0.0;
  double pointsPerDecade = 0.0;
  int32_t fftSize = 0;
  double sampleRate = 0.0;
  int32_t interpolated = 0;  // P
  int32_t binsNeeded = 0;    // K
};
