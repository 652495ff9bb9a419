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
