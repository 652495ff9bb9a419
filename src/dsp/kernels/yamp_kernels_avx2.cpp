// AVX2 build of the distortion amp's loop on a stereo pair (yamp_kernels.h). The chain from
// one sample's feedback to the next is the baseline's, but for clamps that change nothing
// (below); what the wider registers take is the work beside it: the sixteen values of the
// eight segments' cubics in four registers instead of eight, the cubics of segments 1 to 6 in
// three, the lines of segments 0 and 7 in the fourth, and their choice by blends, four lanes
// at a time. Each lane does the baseline's multiplies and adds in the baseline's order (no
// fused steps: the kernels keep two roundings), so every output, line value and memory is the
// baseline's, bit for bit.
//
// The chain waited on the clamps of the section's output w (to +-1000 for the fed-back value,
// to +-100000 for the section's memory), which leave w as it is but where a section runs away.
// The loop takes w as it is while it lies within +-1000 (then both clamps give w's own bits: a
// denormal w, which DAZ would clamp to zero, is no sum's result under FTZ), and a test beside
// the chain (a branch that holds) finds the first w beyond or a NaN: that sample's memory and
// line value take the clamps, and the rest of the run the clamped steps.
#include <immintrin.h>

#include <cstdint>
#include <type_traits>

#include "dsp/kernels/yamp_kernels.h"
#include "dsp/kernels/ykernels.h"

namespace ykernels::avx2 {

int32_t AmpLoopPair(float* left, float* right, float* ringLeft, float* ringRight, double* memory,
                    const double* record, int32_t n, int32_t first, int32_t ringLength, int32_t place,
                    double wet, double step) {
  if (n <= 0 || ringLength <= 0) return place;
  if (place < 0 || place >= ringLength) place = 0;
  using namespace yamp;
  // Every value on the feedback chain lives in a register as [left, left, right, right]: each
  // channel's two lanes stay in its own 128-bit half from the fed-back value to the next one,
  // so that the chain crosses no halves (a crossing was two of its steps each sample). Register
  // r >= 1 holds segments 2 r - 1 and 2 r of each channel side by side, register 0 segment 0
  // and segment 7.
  const auto sideBySide = [](__m256d v) { return _mm256_permute4x64_pd(v, 0xd8); };
  const auto pairOf = [record](int32_t j, int32_t k) { return _mm256_loadu_pd(record + kCoefficients + (j * 8 + k) * 2); };
  const auto laneOf = [record](int32_t j, int32_t k) { return _mm_loadu_pd(record + kCoefficients + (j * 8 + k) * 2); };
  __m256d c[4][4];
  for (int32_t j = 0; j < 4; ++j) {
    c[j][0] = sideBySide(_mm256_insertf128_pd(_mm256_castpd128_pd256(laneOf(j, 0)), laneOf(j, 7), 1));
    for (int32_t r = 1; r < 4; ++r) c[j][r] = sideBySide(pairOf(j, 2 * r - 1));
  }
  const auto edges = [record](int32_t k, int32_t m) {
    return _mm256_setr_pd(record[kEdges + k], record[kEdges + m], record[kEdges + k], record[kEdges + m]);
  };
  // Segment k (1 to 6) holds from edge k up to edge k + 1, segment 0 below edge 1 and segment 7
  // from edge 7 on. The segments are chosen in two lanes of each channel: the first takes
  // segment 1, 3 or 5 as u reaches edges 3 and 5, and segment 0 below edge 1; the second
  // segment 2, 4 or 6 as u reaches edges 4 and 6, and segment 7 from edge 7. The lane that holds
  // u's segment is the second when u reaches an odd count of edges 2 to 6 (segments 2, 4, 6 and
  // 7). Each choice takes a value as it is, so the sample gets the bits that the one segment
  // holding it gives.
  const __m256d reaches2 = edges(3, 4);
  const __m256d reaches3 = edges(5, 6);
  const __m256d ends = edges(1, 7);
  const __m256d edge2 = _mm256_set1_pd(record[kEdges + 2]);
  const __m256d flipFirst = _mm256_castsi256_pd(_mm256_setr_epi64x(-1, 0, -1, 0));
  const __m256d signBit = _mm256_set1_pd(-0.0);
  // Named locals rather than a structured binding: the per-sample lambda below captures them,
  // which not every compiler the project builds with accepts of a binding.
  const SectionLanes<__m256d> section =
      SectionOf<__m256d>(record, [](double v) { return _mm256_set1_pd(v); });
  const __m256d tLane = section.direct, delayedLane = section.delayed, overB0 = section.overB0;
  const __m256d b1 = section.b1, b2 = section.b2, fa1 = section.fa1, fa2 = section.fa2;
  const __m256d stateLow = section.stateLow, stateHigh = section.stateHigh;
  const __m256d feedbackLow = section.feedbackLow, feedbackHigh = section.feedbackHigh;
  const auto fetch = [memory](int32_t at) {
    return _mm256_permute4x64_pd(_mm256_castpd128_pd256(_mm_loadu_pd(memory + at)), 0x50);
  };
  const auto keep = [memory](int32_t at, __m256d v) {
    _mm_storeu_pd(memory + at, _mm256_castpd256_pd128(_mm256_permute4x64_pd(v, 0x08)));
  };
  // [l, l, r, r] from two broadcasting loads and a blend: the loads take no shuffle, where two
  // unpacks stood on the one shuffle unit beside the chain's own moves.
  const auto widen = [](const float* l, const float* r) {
    return _mm256_cvtps_pd(_mm_blend_ps(_mm_broadcast_ss(l), _mm_broadcast_ss(r), 0xc));
  };
  __m256d fb = fetch(kFeedback);
  __m256d x1 = fetch(kX1);
  __m256d x2 = fetch(kX2);
  __m256d y1 = fetch(kY1);
  __m256d y2 = fetch(kY2);
  // The blend's wet + step i in every lane, i counted in doubles (exact for every block
  // length): the conversion and the broadcast were steps of every sample.
  const __m256d wetLane = _mm256_set1_pd(wet);
  const __m256d stepLane = _mm256_set1_pd(step);
  const __m256d one = _mm256_set1_pd(1.0);
  __m256d at = _mm256_set1_pd(static_cast<double>(first));
  // Without a ramp (a step of zero, the mix held) every sample's wet + step i is the first's:
  // step i is then a zero of the step's sign for every i from a first at or above zero. The
  // three steps a sample stood beside the chain, whose pace they slowed.
  const bool ramps = !(step == 0.0 && first >= 0);
  const __m256d held = _mm256_add_pd(wetLane, _mm256_mul_pd(stepLane, at));
  // The samples in runs up to the ring's end, so that its place moves on with the sample
  // instead of a test and a wrap each.
  for (int32_t i = first, end = first + n; i < end;) {
    const int32_t run = end - i < ringLength - place ? end - i : ringLength - place;
    float* const backLeft = ringLeft + place;
    float* const backRight = ringRight + place;
    float* const outLeft = left + i;
    float* const outRight = right + i;
    place += run;
    if (place >= ringLength) place = 0;
    i += run;
    // Sample k, with w taken as it is for kWithin; then true when w lies within +-1000.
    const auto sample = [&](int32_t k, auto withinTag, auto rampTag) __attribute__((always_inline)) {
      constexpr bool kWithin = decltype(withinTag)::value;
      constexpr bool kRamps = decltype(rampTag)::value;
      __m256d blend = held;
      if constexpr (kRamps) {
        blend = _mm256_add_pd(wetLane, _mm256_mul_pd(stepLane, at));
        at = _mm256_add_pd(at, one);
      }
      const __m256d d = widen(backLeft + k, backRight + k);
      const __m256d in = widen(outLeft + k, outRight + k);
      const __m256d u =
          _mm256_add_pd(_mm256_add_pd(in, _mm256_mul_pd(delayedLane, d)), _mm256_mul_pd(tLane, fb));
      const __m256d u2 = _mm256_mul_pd(u, u);
      // The eight segments' values, two of each channel in each register (segments 0 and 7 are
      // lines), each (c0 u + c1) u^2 + (c2 u + c3) as before. The three cubics' upper halves
      // lead the chain and go first: the processor takes the oldest step that is ready, and
      // with the lower halves written among them (the compiler's order) their products waited
      // behind those. The empty statements hold that order.
      __m256d high[4];
#pragma GCC unroll 3
      for (int32_t r = 1; r < 4; ++r) high[r] = _mm256_mul_pd(c[0][r], u);
      __asm__("" : "+x"(high[1]), "+x"(high[2]), "+x"(high[3]));
      __m256d square = u2;
      __asm__("" : "+x"(square));
#pragma GCC unroll 3
      for (int32_t r = 1; r < 4; ++r) high[r] = _mm256_add_pd(high[r], c[1][r]);
      __asm__("" : "+x"(high[1]), "+x"(high[2]), "+x"(high[3]));
      __m256d p[4];
      p[0] = _mm256_add_pd(_mm256_mul_pd(c[2][0], u), c[3][0]);
#pragma GCC unroll 3
      for (int32_t r = 1; r < 4; ++r) {
        const __m256d low = _mm256_add_pd(_mm256_mul_pd(c[2][r], u), c[3][r]);
        p[r] = _mm256_add_pd(_mm256_mul_pd(high[r], square), low);
      }
      const __m256d at2 = _mm256_cmp_pd(u, reaches2, _CMP_GE_OQ);
      const __m256d at3 = _mm256_cmp_pd(u, reaches3, _CMP_GE_OQ);
      const __m256d outer = _mm256_xor_pd(_mm256_cmp_pd(u, ends, _CMP_GE_OQ), flipFirst);
      // Segments 0 and 7 over 5 and 6 over the rest, in two steps after the cubics instead of
      // three.
      const __m256d inner = _mm256_blendv_pd(p[1], p[2], at2);
      const __m256d rim = _mm256_blendv_pd(p[3], p[0], outer);
      const __m256d s = _mm256_blendv_pd(inner, rim, _mm256_or_pd(at3, outer));
      const __m256d odd = _mm256_xor_pd(at2, at3);
      // Per channel, in both its lanes: the second lane holds u's segment. Every lane of the
      // mask is all ones or all zeros (comparisons and their exclusive ors), and the blend
      // takes the first lane's value twice or the second's twice by it: a variable permute by
      // the same mask picked the same lanes, but it and its passage between the units took
      // several cycles more on the chain than the two fixed copies and the blend.
      const __m256d upper = _mm256_xor_pd(_mm256_xor_pd(odd, _mm256_permute_pd(odd, 0x5)),
                                          _mm256_cmp_pd(u, edge2, _CMP_GE_OQ));
      const __m256d picked = _mm256_blendv_pd(_mm256_movedup_pd(s), _mm256_permute_pd(s, 0xf), upper);
      const __m256d y = _mm256_mul_pd(picked, overB0);
      const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(b1, x1), _mm256_mul_pd(b2, x2)),
                                        _mm256_add_pd(_mm256_mul_pd(fa1, y1), _mm256_mul_pd(fa2, y2)));
      const __m256d w = _mm256_add_pd(picked, sum);
      x2 = x1;
      x1 = y;
      y2 = y1;
      if constexpr (kWithin) {
        y1 = w;
        fb = w;
      } else {
        y1 = _mm256_min_pd(stateHigh, _mm256_max_pd(stateLow, w));
        fb = _mm256_min_pd(feedbackHigh, _mm256_max_pd(feedbackLow, w));
      }
      const __m128 out = _mm256_cvtpd_ps(_mm256_add_pd(in, _mm256_mul_pd(blend, _mm256_sub_pd(y, in))));
      const __m128 back = _mm256_cvtpd_ps(fb);
      _mm_store_ss(backLeft + k, back);
      _mm_store_ss(backRight + k, _mm_movehl_ps(back, back));
      _mm_store_ss(outLeft + k, out);
      _mm_store_ss(outRight + k, _mm_movehl_ps(out, out));
      if constexpr (kWithin) {
        // |w| <= 1000 fails for a NaN too.
        const __m256d beyond = _mm256_cmp_pd(_mm256_andnot_pd(signBit, w), feedbackHigh, _CMP_NLE_UQ);
        return _mm256_testz_pd(beyond, beyond) != 0;
      }
      return true;
    };
    // Sample k's w beyond +-1000, taken as it is: its clamps, and its line value again.
    const auto clampAt = [&](int32_t k) {
      y1 = _mm256_min_pd(stateHigh, _mm256_max_pd(stateLow, y1));
      fb = _mm256_min_pd(feedbackHigh, _mm256_max_pd(feedbackLow, fb));
      const __m128 back = _mm256_cvtpd_ps(fb);
      _mm_store_ss(backLeft + k, back);
      _mm_store_ss(backRight + k, _mm_movehl_ps(back, back));
    };
    // Two samples a turn, so that the section's memories trade registers by their names: w as
    // it is up to the first w beyond +-1000, then that sample's clamps and the clamped steps.
    const auto turns = [&](auto rampTag) __attribute__((always_inline)) {
      int32_t k = 0;
#pragma GCC unroll 2
      for (; k < run; ++k) {
        if (__builtin_expect(!sample(k, std::true_type{}, rampTag), 0)) break;
      }
      if (k < run) {
        clampAt(k++);
        for (; k + 2 <= run; k += 2) {
          sample(k, std::false_type{}, rampTag);
          sample(k + 1, std::false_type{}, rampTag);
        }
        if (k < run) sample(k, std::false_type{}, rampTag);
      }
    };
    if (ramps) {
      turns(std::true_type{});
    } else {
      turns(std::false_type{});
    }
  }
  keep(kFeedback, fb);
  keep(kX1, x1);
  keep(kX2, x2);
  keep(kY1, y1);
  keep(kY2, y2);
  return place;
}

}  // namespace ykernels::avx2
