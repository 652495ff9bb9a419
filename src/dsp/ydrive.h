#pragma once
// The saturation ("drive") section of the dynamics module: a waveshaper curve, a Chebyshev
// series that adds odd harmonics, an optional hard clip and a fitted make-up gain that keeps
// the loudness roughly constant as the drive rises, then a 10 Hz DC-blocking high-pass. The
// non-linear part can run at eight times the sample rate between two 16th-order Butterworth
// low-pass cascades, which keeps the harmonics it makes from folding back into the audio band.
#include <cstdint>

#include "dsp/kernels/ybiquad_kernels.h"
#include "dsp/ybiquad.h"
#include "dsp/ywaveshaper.h"

// A sum of shifted Chebyshev polynomials of the first kind: each term is 0 at 0, so term n
// adds harmonic n of a full-scale sine with weight c_n and no DC offset.
struct YHarmonicSeries {
  double scale = 1;
  double c1 = 1;
  double c2 = 0;
  double c3 = 0;
  double c4 = 0;
  double c5 = 0;

  // buffer = c1 x + sum over n = 2 .. N of c_n (T_n(X) - T_n(0)), with x = scale buffer, X =
  // x limited to -1..1 and N the highest order whose coefficient exceeds 1e-8 in magnitude
  // (0 when none does, which silences the buffer). Single precision.
  void Process(float* buffer, int32_t count) const;
};

// One channel's state, owned by the caller: the DC blocker's, the up- and down-sampling
// cascades' and the waveshaper's.
struct YDriveChannelState {
  static constexpr int32_t kSections = 10;

  YBiquadState dcBlocker;
  YBiquadState upsampling[kSections];
  YBiquadState downsampling[kSections];
  YWaveshaperState shaper;
};

struct YDriveStage {
  static constexpr int32_t kOversampling = 8;

  YBiquad dcBlocker;
  YBiquad sections[YDriveChannelState::kSections];  // the first sectionCount are used
  int32_t sectionCount = YDriveChannelState::kSections;
  YWaveshaper shaper;         // mix 1; shape 0, no knee, normalised, never anti-aliased
  YHarmonicSeries harmonics;  // scale 1, c1 1, the others 0
  float makeup = 0;
  double sampleRate = 0;
  int32_t mode = 0;
  bool oversample = false;

  YDriveStage();

  // Designs the filters for sampleRate: the DC blocker (a 10 Hz Butterworth high-pass) and
  // the oversampling low-pass, eight Butterworth sections at min(sampleRate / 2, 20000) Hz
  // for 8 sampleRate, run merged in pairs. The channel states are the caller's to clear.
  void Reset(double sampleRate);

  // Sets the curve (mode 0 the rational tanh, else the arctangent) with mix drive^2 and
  // asymmetry 2 shape + 1, the harmonic weights c3 = -shape drive^2 and c5 = drive^2 (1.2
  // drive^2 from mode 2 on), and the make-up gain fitted to drive and shape. Takes effect
  // at the next block.
  void SetDrive(int32_t mode, double drive, double shape, bool oversample);

  // The non-linear chain over the work samples, in place: the shaper's block kernel with the
  // channel's shaper state, the harmonic series and, from mode 2 on, the clip to -1..1.
  // The caller multiplies by `makeup` afterwards (at the output rate).
  void ProcessAtWorkRate(YWaveshaperState* state, float* work, int32_t count) const;

  // One channel's block: the non-linear chain (oversampled when `oversample` is set), the
  // make-up gain and the DC blocker. input and output may be the same buffer. Without
  // `oversample` the up- and down-sampling states are left alone. Nothing is allocated: the
  // oversampled path works through the block in stretches that fit a fixed stack buffer.
  void Process(YDriveChannelState& state, const float* input, float* output, int32_t count);
};
