#pragma once
// The waveshaper: a memoryless saturation curve chosen from nine shape codes, with an optional
// linear knee (`amount`), output normalisation, a wet/dry `mix`, an even-order `asymmetry`
// term and, for the plain curves, first-order antiderivative anti-aliasing.
//
// The owner embeds the record, calls SetShape right after construction and whenever the
// shape, amount, normalisation or permission change, sets `mix` and `asymmetry` directly, and
// runs audio through `blockKernel` with one YWaveshaperState per channel. SetShape resolves
// the shape, mode and folding once, so processing never branches on the shape code. No lock:
// SetShape must not run while a block of the same record is processed.
//
// Nothing here is inline code: the kernel builds for wider processors include this header.
#include <cstdint>

#include "dsp/kernels/ywaveshaper_kernels.h"

// The anti-aliasing memory of one channel, carried from block to block. All zero after a
// reset; non-anti-aliased operations ignore it.
struct YWaveshaperState {
  double lastInput = 0;           // the previous scaled input b
  double lastAntiderivative = 0;  // F(b) of the previous sample
  double lastOutput = 0;          // the previous anti-aliased quotient
};

struct YWaveshaper {
  enum Shape : int32_t {
    Sine = 0,
    Cubic = 1,
    Parabolic = 2,
    Rational = 3,
    Tanh = 4,
    RationalTanh = 5,
    Arctan = 6,
    FoldedCubic = 7,
    FoldedArctan = 8,
  };

  // (record, channel state, x) -> y: one sample through the curve, or the bare curve.
  using SampleOperation = float (*)(const YWaveshaper* record, YWaveshaperState* state, float x);
  // (record, channel state, in, out, count); in may equal out; count <= 0 does nothing.
  using BlockOperation = YWaveshaperKernel;

  float mix;        // share of the shaped signal in the output (1 shaped, 0 dry)
  float amount;     // knee: input magnitude up to which the curve is linear
  float asymmetry;  // weight of the squared (even-order) term of the output stage
  int32_t shape;    // shape code 0-8; -1 before the first SetShape
  bool antiAliased;
  bool normalize;   // full-scale input gives output 1
  float curveEnd;   // the curve at 1 - amount
  float gain;       // output gain of the shaped value
  float ceiling;    // shaped value from input magnitude 1 on (non-folding shapes)
  float drive;      // input scale of the curve
  float inverseDrive;  // output scale of the curve
  float foldScale;     // min(1 / (1 - amount), 100000): scale of the folding knee
  SampleOperation processSample;
  SampleOperation shapeSample;
  BlockOperation processBlock;
  YWaveshaperKernel blockKernel;  // from YVectorKernels::GetWaveshaperKernel, or the copy

  // mix 1, shape -1, antiAliased and normalize set, everything else 0. The operations pass
  // samples through unchanged until SetShape installs a shape's.
  YWaveshaper();

  // Configures the record for a shape code, knee amount, normalisation and permission to
  // anti-alias (which also needs amount <= 1e-8, shape < 7 and the global setting on).
  // Returns at once when nothing would change; never touches mix and asymmetry. A code
  // outside 0-8 makes the record a pass-through.
  void SetShape(int32_t shape, double amount, bool normalize, bool allowAntiAliasing);
};

// The global setting `SaturationAntialiasing` (on unless the settings turn it off): whether
// waveshapers may use their anti-aliased form. SetShape reads it on every call; a change
// takes effect at each owner's next SetShape.
bool SaturationAntialiasing();
void SetSaturationAntialiasing(bool on);
