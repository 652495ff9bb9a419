// AVX2 build of the distortion amp's loop on a stereo pair (yamp_kernels.h). The chain from
// one sample's feedback to the next is the baseline's; what the wider registers take is the
// work beside it: the sixteen values of the eight segments' cubics in four registers instead
// of eight, the cubics of segments 1 to 6 in three, the lines of segments 0 and 7 in the
// fourth, and their choice four lanes at a time. Each lane does the baseline's multiplies and
// adds in the baseline's order (no fused steps: the kernels keep two roundings), so every
// output, line value and memory is the baseline's, bit for bit.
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
  // Segment k's lanes hold where u reaches its edge and not the next one's; segment 0's where
  // u does not reach edge 1, segment 7's where it reaches edge 7.
  __m256d opens[4];
  __m256d closes[4];
  opens[0] = halves(edge(1), edge(7));
  closes[0] = _mm256_setzero_pd();
  for (int32_t r = 1; r < 4; ++r) {
    opens[r] = halves(edge(2 * r - 1), edge(2 * r));
    closes[r] = halves(edge(2 * r), edge(2 * r + 1));
  }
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
  for (int32_t i = first; i < first + n; ++i) {
    const __m128d blend = _mm_set1_pd(wet + step * i);
    const __m128d d = _mm_set_pd(static_cast<double>(ringRight[place]), static_cast<double>(ringLeft[place]));
    const __m128d in = _mm_set_pd(static_cast<double>(right[i]), static_cast<double>(left[i]));
    const __m128d u = _mm_add_pd(_mm_add_pd(in, _mm_mul_pd(delayedLane, d)), _mm_mul_pd(tLane, fb));
    const __m256d uu = halves(u, u);
    const __m256d u2 = _mm256_mul_pd(uu, uu);
    __m256d s = _mm256_add_pd(_mm256_mul_pd(c[2][0], uu), c[3][0]);
    s = _mm256_and_pd(_mm256_xor_pd(_mm256_cmp_pd(uu, opens[0], _CMP_GE_OQ), flipLow), s);
    for (int32_t r = 1; r < 4; ++r) {
      const __m256d high = _mm256_add_pd(_mm256_mul_pd(c[0][r], uu), c[1][r]);
      const __m256d low = _mm256_add_pd(_mm256_mul_pd(c[2][r], uu), c[3][r]);
      const __m256d p = _mm256_add_pd(_mm256_mul_pd(high, u2), low);
      const __m256d inside = _mm256_andnot_pd(_mm256_cmp_pd(uu, closes[r], _CMP_GE_OQ), _mm256_cmp_pd(uu, opens[r], _CMP_GE_OQ));
      s = _mm256_or_pd(s, _mm256_and_pd(inside, p));
    }
    // Exactly one segment's lanes hold a value.
    const __m128d picked = _mm_or_pd(_mm256_castpd256_pd128(s), _mm256_extractf128_pd(s, 1));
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
    _mm_store_ss(ringLeft + place, back);
    _mm_store_ss(ringRight + place, _mm_movehdup_ps(back));
    if (++place >= ringLength) place = 0;
    _mm_store_ss(left + i, out);
    _mm_store_ss(right + i, _mm_movehdup_ps(out));
  }
  _mm_storeu_pd(memory + kFeedback, fb);
  _mm_storeu_pd(memory + kX1, x1);
  _mm_storeu_pd(memory + kX2, x2);
  _mm_storeu_pd(memory + kY1, y1);
  _mm_storeu_pd(memory + kY2, y2);
  return place;
}

}  // namespace ykernels::avx2
