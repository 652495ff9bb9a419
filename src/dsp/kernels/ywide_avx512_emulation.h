#pragma once
// For the emulated AVX-512 builds only (ywide_avx512_intrinsics.h includes this after SIMDe):
// the intrinsics that the kernels use and SIMDe 0.7.4 lacks or gets wrong. Its roundscale
// rounds to halves where the scale is 0, and without FMA hardware its fused multiply-adds
// round twice, where the kernels' range reductions need one rounding. The missing and wrong
// ones are put together from two 256-bit halves of SIMDe's forms, which keep the x86 rules
// (truncation's out-of-range value, the conversions' rounding); the reciprocal estimate is
// the exact quotient, as SIMDe gives for the narrower estimates too; the fused forms round
// once per lane through std::fma.
#include <simde/x86/avx512.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#define __mmask8 simde__mmask8
#define __mmask16 simde__mmask16
#define _MM_FROUND_NO_EXC SIMDE_MM_FROUND_NO_EXC

namespace {

inline simde__m512 EmulatedJoin(simde__m256 low, simde__m256 high) {
  return simde_mm512_castpd_ps(simde_mm512_insertf64x4(
      simde_mm512_castpd256_pd512(simde_mm256_castps_pd(low)), simde_mm256_castps_pd(high), 1));
}
inline simde__m512d EmulatedJoin(simde__m256d low, simde__m256d high) {
  return simde_mm512_insertf64x4(simde_mm512_castpd256_pd512(low), high, 1);
}
inline simde__m512i EmulatedJoin(simde__m256i low, simde__m256i high) {
  return simde_mm512_inserti64x4(simde_mm512_castsi256_si512(low), high, 1);
}
inline simde__m256 EmulatedLow(simde__m512 a) { return simde_mm512_castps512_ps256(a); }
inline simde__m256 EmulatedHigh(simde__m512 a) {
  return simde_mm256_castpd_ps(simde_mm512_extractf64x4_pd(simde_mm512_castps_pd(a), 1));
}
inline simde__m256d EmulatedLow(simde__m512d a) { return simde_mm512_castpd512_pd256(a); }
inline simde__m256d EmulatedHigh(simde__m512d a) { return simde_mm512_extractf64x4_pd(a, 1); }
inline simde__m256i EmulatedLow(simde__m512i a) { return simde_mm512_castsi512_si256(a); }
inline simde__m256i EmulatedHigh(simde__m512i a) { return simde_mm512_extracti64x4_epi64(a, 1); }

inline simde__mmask16 EmulatedCmpLtEpi32Mask(simde__m512i a, simde__m512i b) {
  return simde_mm512_cmpgt_epi32_mask(b, a);
}
inline simde__mmask8 EmulatedCmpLtEpi64Mask(simde__m512i a, simde__m512i b) {
  return simde_mm512_cmpgt_epi64_mask(b, a);
}
inline simde__m512i EmulatedCvtEpi32Epi64(simde__m256i a) {
  return EmulatedJoin(simde_mm256_cvtepi32_epi64(simde_mm256_castsi256_si128(a)),
                      simde_mm256_cvtepi32_epi64(simde_mm256_extracti128_si256(a, 1)));
}
inline simde__m512d EmulatedCvtEpi32Pd(simde__m256i a) {
  return EmulatedJoin(simde_mm256_cvtepi32_pd(simde_mm256_castsi256_si128(a)),
                      simde_mm256_cvtepi32_pd(simde_mm256_extracti128_si256(a, 1)));
}
inline simde__m512 EmulatedCvtEpi32Ps(simde__m512i a) {
  return EmulatedJoin(simde_mm256_cvtepi32_ps(EmulatedLow(a)), simde_mm256_cvtepi32_ps(EmulatedHigh(a)));
}
inline simde__m256 EmulatedCvtPdPs(simde__m512d a) {
  return simde_mm256_set_m128(simde_mm256_cvtpd_ps(EmulatedHigh(a)), simde_mm256_cvtpd_ps(EmulatedLow(a)));
}
inline simde__m512d EmulatedCvtPsPd(simde__m256 a) {
  return EmulatedJoin(simde_mm256_cvtps_pd(simde_mm256_castps256_ps128(a)),
                      simde_mm256_cvtps_pd(simde_mm256_extractf128_ps(a, 1)));
}
inline simde__m256i EmulatedCvttPdEpi32(simde__m512d a) {
  return simde_mm256_set_m128i(simde_mm256_cvttpd_epi32(EmulatedHigh(a)), simde_mm256_cvttpd_epi32(EmulatedLow(a)));
}
inline simde__m256i EmulatedCvtPdEpi32(simde__m512d a) {
  return simde_mm256_set_m128i(simde_mm256_cvtpd_epi32(EmulatedHigh(a)), simde_mm256_cvtpd_epi32(EmulatedLow(a)));
}
inline simde__m512i EmulatedCvttPsEpi32(simde__m512 a) {
  return EmulatedJoin(simde_mm256_cvttps_epi32(EmulatedLow(a)), simde_mm256_cvttps_epi32(EmulatedHigh(a)));
}
// Two bits of the control per 128-bit lane, the low four for the low half.
inline simde__m512d EmulatedPermutePd(simde__m512d a, int control) {
  return EmulatedJoin(simde_mm256_permute_pd(EmulatedLow(a), control & 15),
                      simde_mm256_permute_pd(EmulatedHigh(a), (control >> 4) & 15));
}
// The kernels round with scale 0 only, where the control is the rounding control of the
// narrower rounds.
inline simde__m512 EmulatedRoundscalePs(simde__m512 a, int control) {
  return EmulatedJoin(simde_mm256_round_ps(EmulatedLow(a), control & 15),
                      simde_mm256_round_ps(EmulatedHigh(a), control & 15));
}
inline simde__m512d EmulatedRoundscalePd(simde__m512d a, int control) {
  return EmulatedJoin(simde_mm256_round_pd(EmulatedLow(a), control & 15),
                      simde_mm256_round_pd(EmulatedHigh(a), control & 15));
}
// a * b + c rounded once in every lane (in the low lane only for the scalar forms, the others
// taken from a); the fused negated forms negate the product or the addend, which is exact.
template <typename V, typename T, bool kNegateProduct, bool kNegateAddend, bool kLowLaneOnly = false>
inline V EmulatedFused(V a, V b, V c) {
  constexpr size_t kLanes = sizeof(V) / sizeof(T);
  T x[kLanes], y[kLanes], z[kLanes];
  std::memcpy(x, &a, sizeof(V));
  std::memcpy(y, &b, sizeof(V));
  std::memcpy(z, &c, sizeof(V));
  for (size_t i = 0; i < (kLowLaneOnly ? 1 : kLanes); ++i) {
    x[i] = std::fma(kNegateProduct ? -x[i] : x[i], y[i], kNegateAddend ? -z[i] : z[i]);
  }
  V r;
  std::memcpy(&r, x, sizeof(V));
  return r;
}
// The masked loads and stores lane by lane: a load's unselected lanes +0 and never read, a
// store's left as they are in memory.
template <typename V, typename T, typename Mask>
inline V EmulatedMaskedLoad(Mask mask, const void* from) {
  constexpr size_t kLanes = sizeof(V) / sizeof(T);
  T x[kLanes] = {};
  for (size_t i = 0; i < kLanes; ++i) {
    if (((mask >> i) & 1) != 0) std::memcpy(x + i, static_cast<const char*>(from) + i * sizeof(T), sizeof(T));
  }
  V r;
  std::memcpy(&r, x, sizeof(V));
  return r;
}
template <typename V, typename T, typename Mask>
inline void EmulatedMaskedStore(void* to, Mask mask, V v) {
  constexpr size_t kLanes = sizeof(V) / sizeof(T);
  T x[kLanes];
  std::memcpy(x, &v, sizeof(V));
  for (size_t i = 0; i < kLanes; ++i) {
    if (((mask >> i) & 1) != 0) std::memcpy(static_cast<char*>(to) + i * sizeof(T), x + i, sizeof(T));
  }
}
// The expanding load: the selected lanes in turn take the elements from from on, the others +0.
template <typename V, typename T, typename Mask>
inline V EmulatedExpandingLoad(Mask mask, const void* from) {
  constexpr size_t kLanes = sizeof(V) / sizeof(T);
  T x[kLanes] = {};
  size_t next = 0;
  for (size_t i = 0; i < kLanes; ++i) {
    if (((mask >> i) & 1) != 0) std::memcpy(x + i, static_cast<const char*>(from) + next++ * sizeof(T), sizeof(T));
  }
  V r;
  std::memcpy(&r, x, sizeof(V));
  return r;
}
inline simde__m512 EmulatedRcp14Ps(simde__m512 a) { return simde_mm512_div_ps(simde_mm512_set1_ps(1.0f), a); }

}  // namespace

#define _mm512_cmplt_epi32_mask EmulatedCmpLtEpi32Mask
#define _mm512_cmplt_epi64_mask EmulatedCmpLtEpi64Mask
#define _mm512_cvtepi32_epi64 EmulatedCvtEpi32Epi64
#define _mm512_cvtepi32_pd EmulatedCvtEpi32Pd
#define _mm512_cvtepi32_ps EmulatedCvtEpi32Ps
#define _mm512_cvtpd_ps EmulatedCvtPdPs
#define _mm512_cvtps_pd EmulatedCvtPsPd
#define _mm512_cvttpd_epi32 EmulatedCvttPdEpi32
#define _mm512_cvtpd_epi32 EmulatedCvtPdEpi32
#define _mm512_cvttps_epi32 EmulatedCvttPsEpi32
#define _mm512_permute_pd EmulatedPermutePd
#define _mm512_rcp14_ps EmulatedRcp14Ps
#define _mm256_maskz_loadu_ps EmulatedMaskedLoad<simde__m256, float, simde__mmask8>
#define _mm512_maskz_loadu_pd EmulatedMaskedLoad<simde__m512d, double, simde__mmask8>
#define _mm512_mask_storeu_pd EmulatedMaskedStore<simde__m512d, double, simde__mmask8>
#define _mm512_maskz_expandloadu_pd EmulatedExpandingLoad<simde__m512d, double, simde__mmask8>
#undef _mm512_roundscale_ps
#undef _mm512_roundscale_pd
#define _mm512_roundscale_ps EmulatedRoundscalePs
#define _mm512_roundscale_pd EmulatedRoundscalePd
// The fused multiply-adds of every width, fused.
#undef _mm512_fmadd_ps
#define _mm512_fmadd_ps EmulatedFused<simde__m512, float, false, false>
#undef _mm512_fmadd_pd
#define _mm512_fmadd_pd EmulatedFused<simde__m512d, double, false, false>
#undef _mm512_fmsub_ps
#define _mm512_fmsub_ps EmulatedFused<simde__m512, float, false, true>
#undef _mm512_fmsub_pd
#define _mm512_fmsub_pd EmulatedFused<simde__m512d, double, false, true>
#undef _mm512_fnmadd_ps
#define _mm512_fnmadd_ps EmulatedFused<simde__m512, float, true, false>
#undef _mm512_fnmadd_pd
#define _mm512_fnmadd_pd EmulatedFused<simde__m512d, double, true, false>
#undef _mm256_fmadd_ps
#define _mm256_fmadd_ps EmulatedFused<simde__m256, float, false, false>
#undef _mm256_fmadd_pd
#define _mm256_fmadd_pd EmulatedFused<simde__m256d, double, false, false>
#undef _mm256_fmsub_ps
#define _mm256_fmsub_ps EmulatedFused<simde__m256, float, false, true>
#undef _mm256_fmsub_pd
#define _mm256_fmsub_pd EmulatedFused<simde__m256d, double, false, true>
#undef _mm256_fnmadd_ps
#define _mm256_fnmadd_ps EmulatedFused<simde__m256, float, true, false>
#undef _mm256_fnmadd_pd
#define _mm256_fnmadd_pd EmulatedFused<simde__m256d, double, true, false>
#undef _mm_fmadd_ps
#define _mm_fmadd_ps EmulatedFused<simde__m128, float, false, false>
#undef _mm_fmadd_pd
#define _mm_fmadd_pd EmulatedFused<simde__m128d, double, false, false>
#undef _mm_fmsub_ps
#define _mm_fmsub_ps EmulatedFused<simde__m128, float, false, true>
#undef _mm_fmsub_pd
#define _mm_fmsub_pd EmulatedFused<simde__m128d, double, false, true>
#undef _mm_fnmadd_ps
#define _mm_fnmadd_ps EmulatedFused<simde__m128, float, true, false>
#undef _mm_fnmadd_pd
#define _mm_fnmadd_pd EmulatedFused<simde__m128d, double, true, false>
#undef _mm_fmadd_ss
#define _mm_fmadd_ss EmulatedFused<simde__m128, float, false, false, true>
#undef _mm_fmsub_ss
#define _mm_fmsub_ss EmulatedFused<simde__m128, float, false, true, true>
#undef _mm_fnmadd_ss
#define _mm_fnmadd_ss EmulatedFused<simde__m128, float, true, false, true>
#undef _mm_fmadd_sd
#define _mm_fmadd_sd EmulatedFused<simde__m128d, double, false, false, true>
