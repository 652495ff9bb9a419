// Baseline build of the distortion amp's loop on a stereo pair (yamp_kernels.h): both
// channels in the two lanes of a vector, each lane worked out as the distortion module's
// reordered one-pair loop works it out (the curve's step is that loop's own, from
// yamp_segments_sse2.h).
#include <emmintrin.h>

#include <cstdint>

#include "dsp/kernels/yamp_kernels.h"
#include "dsp/kernels/yamp_segments_sse2.h"
#include "dsp/kernels/ykernels.h"

namespace ykernels::baseline {

// Processes n frames in place from index first and returns the ring position for the next call.
// The filter history and feedback in memory are loaded once and written back after the loop, so
// consecutive calls continue the same recursion.
int32_t AmpLoopPair(float* left, float* right, float* ringLeft, float* ringRight, double* memory,
                    const double* record, int32_t n, int32_t first, int32_t ringLength, int32_t place,
                    double wet, double step) {
  if (n <= 0 || ringLength <= 0) return place;
  if (place < 0 || place >= ringLength) place = 0;
  using namespace yamp;
  __m128d c[4][8];
  for (int32_t j = 0; j < 4; ++j) {
    // Coefficients lie as left and right pairs: j = 1, k = 2 reads doubles 20 and 21 after
    // kCoefficients, left in the low lane.
    for (int32_t k = 0; k < 8; ++k) c[j][k] = _mm_loadu_pd(record + kCoefficients + (j * 8 + k) * 2);
  }
  __m128d edges[8] = {};
  for (int32_t k = 1; k < 8; ++k) edges[k] = _mm_set1_pd(record[kEdges + k]);
  const auto [tLane, delayedLane, overB0, b1, b2, fa1, fa2, stateLow, stateHigh, feedbackLow, feedbackHigh] =
      SectionOf<__m128d>(record, [](double v) { return _mm_set1_pd(v); });
  __m128d fb = _mm_loadu_pd(memory + kFeedback);
  __m128d x1 = _mm_loadu_pd(memory + kX1);
  __m128d x2 = _mm_loadu_pd(memory + kX2);
  __m128d y1 = _mm_loadu_pd(memory + kY1);
  __m128d y2 = _mm_loadu_pd(memory + kY2);
  for (int32_t i = first; i < first + n; ++i) {
    // The ramp counts from index 0, not from first: wet 0.5, step 0.01 and first 10 start at 0.6.
    const __m128d blend = _mm_set1_pd(wet + step * i);
    // Read before this frame overwrites the slot, so the delay is exactly ringLength frames.
    const __m128d d = _mm_set_pd(static_cast<double>(ringRight[place]), static_cast<double>(ringLeft[place]));
    const __m128d in = _mm_set_pd(static_cast<double>(right[i]), static_cast<double>(left[i]));
    const __m128d u = _mm_add_pd(_mm_add_pd(in, _mm_mul_pd(delayedLane, d)), _mm_mul_pd(tLane, fb));
    const __m128d s = sse2::EstrinCurve(c, edges, u);
    const __m128d y = _mm_mul_pd(s, overB0);
    const __m128d sum = _mm_add_pd(_mm_add_pd(_mm_mul_pd(b1, x1), _mm_mul_pd(b2, x2)),
                                   _mm_add_pd(_mm_mul_pd(fa1, y1), _mm_mul_pd(fa2, y2)));
    const __m128d w = _mm_add_pd(s, sum);
    // The older value must move first, or both history slots would hold the same sample.
    x2 = x1;
    x1 = y;
    y2 = y1;
    // The history and the feedback are limited separately, each from the unclamped w.
    y1 = _mm_min_pd(stateHigh, _mm_max_pd(stateLow, w));
    fb = _mm_min_pd(feedbackHigh, _mm_max_pd(feedbackLow, w));
    alignas(16) float out[4];
    // Blend 0 leaves the input and 1 gives y; w is heard only through later frames.
    _mm_store_ps(out, _mm_cvtpd_ps(_mm_add_pd(in, _mm_mul_pd(blend, _mm_sub_pd(y, in)))));
    alignas(16) float back[4];
    _mm_store_ps(back, _mm_cvtpd_ps(fb));
    // The ring keeps the feedback rounded to float, while fb carries it to the next frame in
    // double.
    ringLeft[place] = back[0];
    ringRight[place] = back[1];
    if (++place >= ringLength) place = 0;
    left[i] = out[0];
    right[i] = out[1];
  }
  _mm_storeu_pd(memory + kFeedback, fb);
  _mm_storeu_pd(memory + kX1, x1);
  _mm_storeu_pd(memory + kX2, x2);
  _mm_storeu_pd(memory + kY1, y1);
  _mm_storeu_pd(memory + kY2, y2);
  return place;
}

}  // namespace ykernels::baseline
