#pragma once
// The complex spectrum products of the oversampler's polyphase FIR (see YOversampler), in an
// SSE2 and an AVX2 build, and the choice between them for this processor.
//
// A filter spectrum G of points complex values is kept spread into two arrays of 2 points
// floats: real holds each real part twice, imaginary each imaginary part negated and as it
// is, so that a complex value a times G is a (re, re) + swap(a) (-im, im), a multiply and a
// fused or plain multiply-add per register with no shuffle of G.
//
// MultiplyUnfolded: z = X G over all size complex bins, X given as the packed half spectrum
// of size real values (bins size/2 + 1 .. size - 1 are the conjugates of size/2 - 1 .. 1).
// AccumulatePair: sum (packed, size values) = or += the real part of U(k) minus(k) +
// conj U(size - k) plus(k) for k = 0 .. size/2, U being size complex values and minus and
// plus spread one after the other, real and imaginary, size/2 + 1 values each.
// SplitHalves: from z, the spectrum of the half = N/2 complex points x[2m] + i x[2m+1], to
// the packed spectrum of the N real values x in out. MergeHalves: the way back, from the
// packed spectrum x to the spectrum z of the N/2 complex points, times scale (with 1 / N the
// unscaled complex inverse of N/2 points gives x back). Both read twiddles,
// exp(-2 pi i k / N) for k = 0 .. N/4, real and imaginary parts interleaved.
// size and N are powers of two of at least 2; no array overlaps another. The builds agree up
// to rounding (the AVX2 build fuses multiply-adds).
#include <cstdint>

namespace ykernels {

using MultiplyUnfoldedFn = void(float* z, const float* packed, const float* real,
                                const float* imaginary, int32_t size);
using AccumulatePairFn = void(float* sum, const float* u, const float* spread, int32_t size,
                              bool accumulate);
using SplitHalvesFn = void(float* out, const float* z, const float* twiddles, int32_t half);
using MergeHalvesFn = void(float* z, const float* x, const float* twiddles, int32_t half,
                           float scale);

struct PolyphaseKernels {
  MultiplyUnfoldedFn* multiplyUnfolded;
  AccumulatePairFn* accumulatePair;
  SplitHalvesFn* splitHalves;
  MergeHalvesFn* mergeHalves;
};

namespace baseline {
MultiplyUnfoldedFn MultiplyUnfolded;
AccumulatePairFn AccumulatePair;
SplitHalvesFn SplitHalves;
MergeHalvesFn MergeHalves;
}  // namespace baseline
namespace avx2 {
MultiplyUnfoldedFn MultiplyUnfolded;
AccumulatePairFn AccumulatePair;
SplitHalvesFn SplitHalves;
MergeHalvesFn MergeHalves;
}  // namespace avx2

// Not slots of the kernel table, but chosen the way its binders choose: the AVX2 builds at a
// binding level of 8 or more (AVX2 and FMA), else the baseline builds.
PolyphaseKernels SelectPolyphaseKernels();

}  // namespace ykernels
