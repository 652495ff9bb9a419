#pragma once
// ln and e^x over blocks of floats, four lanes at a time, for the DSP blocks' per-sample gain
// paths, where the runtime's scalar functions cost more than everything around them. Each
// result is within 2 ulp of the runtime's (correctly rounded or nearly so) logf and expf; an
// input outside the lanes' range (not a positive normal float for ln, outside -87 .. 88 for
// e^x: zero, subnormals, infinities, NaN) takes the runtime's function, so special values come
// out exactly as std::log and std::exp give them. out may be x.
#include <cstdint>

void LogFloats(float* out, const float* x, int32_t n);
void ExpFloats(float* out, const float* x, int32_t n);
// e^x in double precision, two lanes at a time, within 2 ulp of std::exp; outside -700 .. 700
// (and for NaN) std::exp itself. out may be x.
void ExpDoubles(double* out, const double* x, int32_t n);
