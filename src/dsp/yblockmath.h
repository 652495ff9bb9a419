#pragma once
// ln and e^x over blocks of floats, in groups of four lanes, for the DSP blocks' per-sample gain
// paths, where the runtime's scalar functions cost more than everything around them. They run
// through the kernel table, whose AVX2 and AVX-512 builds take 8 or 16 lanes per step and give
// the baseline's bits (the grouping by four, which decides where the runtime's function runs,
// included). Each
// result is within 2 ulp of the runtime's (correctly rounded or nearly so) logf and expf; an
// input outside the lanes' range (not a positive normal float for ln, outside -87 .. 88 for
// e^x: zero, subnormals, infinities, NaN) takes the runtime's function, so special values come
// out exactly as std::log and std::exp give them. out may be x.
#include <cstdint>

void LogFloats(float* out, const float* x, int32_t n);
void ExpFloats(float* out, const float* x, int32_t n);
// e^x in double precision, in groups of four, within 2 ulp of std::exp; outside -700 .. 700
// (and for NaN) std::exp itself. out may be x.
void ExpDoubles(double* out, const double* x, int32_t n);
// x clipped to -level .. level in place, NaN made 0 (what a host may receive of an output); a
// sample inside the range keeps its bits, a denormal too whatever the flush mode. The plug-in
// core is built for the baseline instruction set, where the compiler leaves the plain loop
// scalar with a branch per sample; here it runs through the kernel table, in groups of four
// lanes or, where the processor has them, eight or sixteen, every width giving the same bits.
void ClipSamples(float* x, int32_t n, float level);
// The largest magnitude of x[0 .. n) and peak, as a chain of "peak < |x| ? |x| : peak" gives
// it: a NaN never wins, and with denormals treated as zero a denormal does not either. Through
// the kernel table at the processor's width; the order does not change the result.
float PeakMagnitude(const float* x, int32_t n, float peak);
// ClipSamples(x, n, level), then PeakMagnitude(x, n, peak) of the clipped samples, in one pass
// over a block that needs no clip.
float ClipSamplesPeak(float* x, int32_t n, float level, float peak);
// The angle of each of n complex values stored as (re, im) pairs, atan2(im, re) in [-pi, pi],
// in single precision by the steps of the runtime's atan2f (the classic one, within 1 ulp of
// the true angle), so that on this runtime it gives its bits; a pair with a zero, subnormal,
// infinite or NaN part, a real part of 1, or parts more than 2^58 apart takes the runtime's
// function itself. angle may not overlap pairs.
void BinAngles(float* angle, const float* pairs, int32_t n);
// sin x and cos x in double precision, within 2 ulp of the runtime's; |x| above 2^20 and NaN
// take the runtime's functions. sine and cosine may be x.
void SineCosineDoubles(double* sine, double* cosine, const double* x, int32_t n);
// ln x in double precision, within 2 ulp of std::log; zero, subnormals, negative numbers,
// infinities and NaN take std::log. out may be x.
void LogDoubles(double* out, const double* x, int32_t n);
// The nearest whole number to x, ties to even, as nearbyint gives it in the default rounding
// mode, for |x| < 2^51: adding 1.5 * 2^52 leaves no fraction bits to keep, so the sum is the
// rounding, and taking it away again is exact. Beyond that the result stays beyond 2^50 on
// the same side (infinities and NaN pass), so a clamp to a narrower range after it gives what
// it gives after nearbyint. The core's instruction set has no rounding instruction, and the
// runtime's call per element costs more than the work around it.
inline double RoundToEven(double x) {
  constexpr double kShift = 6755399441055744.0;
  return (x + kShift) - kShift;
}
