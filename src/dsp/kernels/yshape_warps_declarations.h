// The inner routines' declarations, included once inside each wide build's namespace by
// yshape_warps.h (so without an include guard).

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
