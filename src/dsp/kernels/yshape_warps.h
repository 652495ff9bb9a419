#pragma once
// The inner routines of the wide builds of the signal generator's operators that need powers,
// exponentials, a sine or a division: the phase maps of the bend (operator 6), S-curve (15) and
// mirrored bend (19) operators, the amplitude bend (26), the sine ring multiplication (11) and
// the mirrored skew (18). They are not table slots; the AVX2 operator kernels call them.
//
// Whole-block routines (out, phases, params, count) use params[i] for sample i and compute
// every sample: groups of eight, then of four, then the last zero to three samples with the
// runtime's exp2f, expf, powf and sinf. Vector parts (out, phases, params, firstIndex,
// paramShift, done, count) start at sample *done, take the parameter of sample i from
// params[(firstIndex + i) >> (paramShift & 31)], compute groups of eight while eight samples
// remain and then of four while four remain, and leave *done at the first sample not
// computed (zero to three before count); with fewer than four samples left they compute
// nothing. The amplitude bend and the sine ring transform out in place (the amplitude bend
// does not read phases). A count of 0 or less writes nothing.
//
// The vector groups evaluate exp, ln and sin by the wide builds' polynomial approximations
// and divide by the refined reciprocal estimate, so they equal the scalar formulas up to
// rounding.
#include <cstdint>

namespace ykernels::avx2 {

// e = 2^(3 |2m - 1|); m >= 0.5: p^e; m < 0.5: max(1 - (1 - p)^e, 0).
void BendPhaseMap(float* out, const float* phases, const float* params, int32_t count);
void BendPhaseMapVectorPart(float* out, const float* phases, const float* params, int32_t firstIndex,
                            int32_t paramShift, int32_t* done, int32_t count);
void BendPhaseMapVectorPart4(float* out, const float* phases, const float* params, int32_t firstIndex,
                             int32_t paramShift, int32_t* done, int32_t count);

// out *= sin(x), x = 2 pi p + (2 pi p) 15 m as one fused multiply-add, 2 pi = 6.2831855f.
void SineRingMultiplyVectorPart(float* out, const float* phases, const float* params, int32_t firstIndex,
                                int32_t paramShift, int32_t* done, int32_t count);

// e = exp(8m - 4); p <= 0.5: 0.5 (2p)^e; else min(1 - 0.5 (2 - 2p)^e, 1).
void SCurvePhaseMap(float* out, const float* phases, const float* params, int32_t count);
void SCurvePhaseMapVectorPart(float* out, const float* phases, const float* params, int32_t firstIndex,
                              int32_t paramShift, int32_t* done, int32_t count);
void SCurvePhaseMapVectorPart4(float* out, const float* phases, const float* params, int32_t firstIndex,
                               int32_t paramShift, int32_t* done, int32_t count);

// a = |2p - 1|, k = 0.98m + 0.01; a <= k: 0.5 a / k; else 0.5 + 0.5 (a - k) / (1 - k).
void MirrorSkewPhaseMapVectorPart(float* out, const float* phases, const float* params, int32_t firstIndex,
                                  int32_t paramShift, int32_t* done, int32_t count);

// a = |2p - 1|, e = 2^(3 |2m - 1|); m >= 0.5: min(a^e, 1); m < 0.5: max(1 - (1 - a)^e, 0).
void MirrorBendPhaseMap(float* out, const float* phases, const float* params, int32_t count);
void MirrorBendPhaseMapVectorPart(float* out, const float* phases, const float* params, int32_t firstIndex,
                                  int32_t paramShift, int32_t* done, int32_t count);
void MirrorBendPhaseMapVectorPart4(float* out, const float* phases, const float* params, int32_t firstIndex,
                                   int32_t paramShift, int32_t* done, int32_t count);

// In place: k = 20^(2m - 1); v >= 0: v^k; v < 0: -((-v)^k).
void AmplitudeBendMap(float* out, const float* phases, const float* params, int32_t count);
void AmplitudeBendMapVectorPart(float* out, const float* phases, const float* params, int32_t firstIndex,
                                int32_t paramShift, int32_t* done, int32_t count);
void AmplitudeBendMapVectorPart4(float* out, const float* phases, const float* params, int32_t firstIndex,
                                 int32_t paramShift, int32_t* done, int32_t count);

}  // namespace ykernels::avx2
