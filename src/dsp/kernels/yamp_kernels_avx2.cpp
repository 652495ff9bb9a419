// AVX2 build of the distortion amp's loop on a stereo pair (yamp_kernels.h). The chain from
// one sample's feedback to the next is the baseline's; what the wider registers take is the
// work beside it: the sixteen values of the eight segments' cubics in four registers instead
// of eight, the cubics of segments 1 to 6 in three, the lines of segments 0 and 7 in the
// fourth, and their choice by blends, four lanes at a time. Each lane does the baseline's
// multiplies and adds in the baseline's order (no fused steps: the kernels keep two roundings),
// so every output, line value and memory is the baseline's, bit for bit.
#include <immintrin.h>

#include <cstdint>

#include "dsp/kernels/yamp_kernels.h"
#include "dsp/kernels/ykernels.h"

namespace ykernels::avx2 {

int32_t AmpLoopPair(float* left, float* right, float* ringLeft, float* ringRight, double* memory,
                    const double* record, int32_t n, int32_t first, int32_t ringLength, int32_t place,
                    double wet, double step) {
  if (n <= 0 || ringLength <= 0) return place;
  if (place < 0 || place >= ringLength) place = 0;
  using namespace yamp;
  // Register r >= 1 holds segments 2 r - 1 and 2 r (both channels each); register 0 segment 0
  // in its low half and segment 7 in its high one.
  const auto pairOf = [record](int32_t j, int32_t k) { return _mm256_loadu_pd(record + kCoefficients + (j * 8 + k) * 2); };
  const auto halves = [](__m128d low, __m128d high) { return _mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1); };
  const auto laneOf = [record](int32_t j, int32_t k) { return _mm_loadu_pd(record + kCoefficients + (j * 8 + k) * 2); };
  __m256d c[4][4];
  for (int32_t j = 0; j < 4; ++j) {
    c[j][0] = halves(laneOf(j, 0), laneOf(j, 7));
    for (int32_t r = 1; r < 4; ++r) c[j][r] = pairOf(j, 2 * r - 1);
  }
  const auto edge = [record](int32_t k) { return _mm_set1_pd(record[kEdges + k]); };
  // Segment k (1 to 6) holds from edge k up to edge k + 1, segment 0 below edge 1 and segment 7
  // from edge 7 on. The segments are chosen in two halves: the low one takes segment 1, 3 or 5
  // as u reaches edges 3 and 5, and segment 0 below edge 1; the high one segment 2, 4 or 6 as u
  // reaches edges 4 and 6, and segment 7 from edge 7. The half that holds u's segment is the
  // high one when u reaches an odd count of edges 2 to 6 (segments 2, 4, 6 and 7). Each choice
  // takes a value as it is, so the sample gets the bits that the one segment holding it gives.
  const __m256d reaches2 = halves(edge(3), edge(4));
  const __m256d reaches3 = halves(edge(5), edge(6));
  const __m256d ends = halves(edge(1), edge(7));
  const __m128d edge2 = edge(2);
  const __m256d flipLow = _mm256_castsi256_pd(_mm256_set_epi64x(0, 0, -1, -1));
  const __m128d tLane = _mm_set1_pd(record[kDirect]);
  const __m128d delayedLane = _mm_set1_pd(record[kDelayed]);
  const __m128d overB0 = _mm_set1_pd(record[kOverB0]);
  const __m128d b1 = _mm_set1_pd(record[kB1]);
  const __m128d b2 = _mm_set1_pd(record[kB2]);
  const __m128d fa1 = _mm_set1_pd(record[kFa1]);
  const __m128d fa2 = _mm_set1_pd(record[kFa2]);
  const __m128d stateLow = _mm_set1_pd(-100000.0);
  const __m128d stateHigh = _mm_set1_pd(100000.0);
  const __m128d feedbackLow = _mm_set1_pd(-1000.0);
  const __m128d feedbackHigh = _mm_set1_pd(1000.0);
  __m128d fb = _mm_loadu_pd(memory + kFeedback);
  __m128d x1 = _mm_loadu_pd(memory + kX1);
  __m128d x2 = _mm_loadu_pd(memory + kX2);
  __m128d y1 = _mm_loadu_pd(memory + kY1);
  __m128d y2 = _mm_loadu_pd(memory + kY2);
  // The blend's wet + step i in both lanes, i counted in doubles (exact for every block
  // length): the conversion and the broadcast were steps of every sample.
  const __m128d wetLane = _mm_set1_pd(wet);
  const __m128d stepLane = _mm_set1_pd(step);
  const __m128d one = _mm_set1_pd(1.0);
  __m128d at = _mm_set1_pd(static_cast<double>(first));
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
    const auto sample = [&](int32_t k) __attribute__((always_inline)) {
      const __m128d blend = _mm_add_pd(wetLane, _mm_mul_pd(stepLane, at));
      at = _mm_add_pd(at, one);
      const __m128d d =
          _mm_set_pd(static_cast<double>(backRight[k]), static_cast<double>(backLeft[k]));
      const __m128d in =
          _mm_set_pd(static_cast<double>(outRight[k]), static_cast<double>(outLeft[k]));
      const __m128d u =
          _mm_add_pd(_mm_add_pd(in, _mm_mul_pd(delayedLane, d)), _mm_mul_pd(tLane, fb));
      const __m256d uu = halves(u, u);
      const __m256d u2 = _mm256_mul_pd(uu, uu);
      // The eight segments' values, two in each register (segments 0 and 7 are lines); the loop
      // unrolled, as -O2 left its count and branch in every sample.
      __m256d p[4];
      p[0] = _mm256_add_pd(_mm256_mul_pd(c[2][0], uu), c[3][0]);
#pragma GCC unroll 3
      for (int32_t r = 1; r < 4; ++r) {
        const __m256d high = _mm256_add_pd(_mm256_mul_pd(c[0][r], uu), c[1][r]);
        const __m256d low = _mm256_add_pd(_mm256_mul_pd(c[2][r], uu), c[3][r]);
        p[r] = _mm256_add_pd(_mm256_mul_pd(high, u2), low);
      }
      const __m256d at2 = _mm256_cmp_pd(uu, reaches2, _CMP_GE_OQ);
      const __m256d at3 = _mm256_cmp_pd(uu, reaches3, _CMP_GE_OQ);
      const __m256d outer = _mm256_xor_pd(_mm256_cmp_pd(uu, ends, _CMP_GE_OQ), flipLow);
      __m256d s = _mm256_blendv_pd(p[1], p[2], at2);
      s = _mm256_blendv_pd(s, p[3], at3);
      s = _mm256_blendv_pd(s, p[0], outer);
      const __m256d odd = _mm256_xor_pd(at2, at3);
      const __m128d upper =
          _mm_xor_pd(_mm_xor_pd(_mm256_castpd256_pd128(odd), _mm256_extractf128_pd(odd, 1)),
                     _mm_cmpge_pd(u, edge2));
      const __m128d picked =
          _mm_blendv_pd(_mm256_castpd256_pd128(s), _mm256_extractf128_pd(s, 1), upper);
      const __m128d y = _mm_mul_pd(picked, overB0);
      const __m128d sum = _mm_add_pd(_mm_add_pd(_mm_mul_pd(b1, x1), _mm_mul_pd(b2, x2)),
                                     _mm_add_pd(_mm_mul_pd(fa1, y1), _mm_mul_pd(fa2, y2)));
      const __m128d w = _mm_add_pd(picked, sum);
      x2 = x1;
      x1 = y;
      y2 = y1;
      y1 = _mm_min_pd(stateHigh, _mm_max_pd(stateLow, w));
      fb = _mm_min_pd(feedbackHigh, _mm_max_pd(feedbackLow, w));
      const __m128 out = _mm_cvtpd_ps(_mm_add_pd(in, _mm_mul_pd(blend, _mm_sub_pd(y, in))));
      const __m128 back = _mm_cvtpd_ps(fb);
      _mm_store_ss(backLeft + k, back);
      _mm_store_ss(backRight + k, _mm_movehdup_ps(back));
      _mm_store_ss(outLeft + k, out);
      _mm_store_ss(outRight + k, _mm_movehdup_ps(out));
    };
    // Two samples a turn, so that the section's memories trade registers by their names.
    int32_t k = 0;
    for (; k + 2 <= run; k += 2) {
      sample(k);
      sample(k + 1);
    }
    if (k < run) sample(k);
  }
  _mm_storeu_pd(memory + kFeedback, fb);
  _mm_storeu_pd(memory + kX1, x1);
  _mm_storeu_pd(memory + kX2, x2);
  _mm_storeu_pd(memory + kY1, y1);
  _mm_storeu_pd(memory + kY2, y2);
  return place;
}

}  // namespace ykernels::avx2
