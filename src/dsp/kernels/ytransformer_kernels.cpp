// The baseline builds of the transformer frame's own passes. The click test's rough sums take
// the energy and the lag product in floats, four lanes at a time: only their size against the
// energy is read, so the lanes sum in any order, within the bound the slot's list promises.
#include <emmintrin.h>

#include <cstdint>

#include "dsp/kernels/ykernels.h"

namespace ykernels::baseline {

void RoughLagSums(double* sums, const float* pairs, int32_t n) {
  __m128 e = _mm_setzero_ps();
  __m128 r = _mm_setzero_ps();
  // Lanes 0 and 2 take a d, lanes 1 and 3 take b c, of bin (a, b) below (c, d).
  __m128 i = _mm_setzero_ps();
  int32_t k = 1;
  for (; k + 2 < n; k += 2) {
    // Bins k, k + 1 and k + 1, k + 2 beside them.
    const __m128 p = _mm_loadu_ps(pairs + 2 * k);
    const __m128 q = _mm_loadu_ps(pairs + 2 * k + 2);
    e = _mm_add_ps(e, _mm_mul_ps(p, p));
    r = _mm_add_ps(r, _mm_mul_ps(p, q));
    i = _mm_add_ps(i, _mm_mul_ps(p, _mm_shuffle_ps(q, q, _MM_SHUFFLE(2, 3, 0, 1))));
  }
  alignas(16) float le[4], lr[4], li[4];
  _mm_store_ps(le, e);
  _mm_store_ps(lr, r);
  _mm_store_ps(li, i);
  float energy = (le[0] + le[1]) + (le[2] + le[3]);
  float re = (lr[0] + lr[1]) + (lr[2] + lr[3]);
  float im = (li[0] + li[2]) - (li[1] + li[3]);
  for (; k < n; ++k) {
    const float a = pairs[2 * k], b = pairs[2 * k + 1];
    energy += a * a + b * b;
    if (k + 1 < n) {
      const float c = pairs[2 * k + 2], d = pairs[2 * k + 3];
      re += c * a + d * b;
      im += d * a - c * b;
    }
  }
  sums[0] = energy;
  sums[1] = re;
  sums[2] = im;
}

}  // namespace ykernels::baseline
