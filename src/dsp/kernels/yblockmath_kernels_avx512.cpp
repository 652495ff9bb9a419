// The AVX-512 builds of the block logarithm and exponentials, the output clipping and the peak
// magnitude, and of the spectral transformer's list of rotated moves (in four-bin steps: the
// moves are a few bins long) and their sum.
#include "dsp/kernels/ywide_avx512_intrinsics.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "dsp/kernels/ykernels.h"

namespace ykernels::avx512 {
#include "dsp/kernels/ywide_avx512_vector.h"
#include "dsp/kernels/yframetails.h"
#include "dsp/kernels/yblockmath_wide.h"
#include "dsp/kernels/ylouder_moves_avx2.h"

// A bin's rotated pair is one 64-bit lane, kept where its mask is set and +0 elsewhere.
void AddTakenPairs(float* pairs, const double* magnitudes, const float* rotated, int32_t n) {
  const __m512d zero = _mm512_setzero_pd();
  int32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const __mmask8 taken = _mm512_cmp_pd_mask(_mm512_loadu_pd(magnitudes + k), zero, _CMP_GT_OQ);
    const __m512 both = _mm512_castpd_ps(
        _mm512_maskz_mov_pd(taken, _mm512_loadu_pd(reinterpret_cast<const double*>(rotated + 2 * k))));
    float* out = pairs + 2 * k;
    _mm512_storeu_ps(out, _mm512_add_ps(_mm512_loadu_ps(out), both));
  }
  AddTakenPairsTail(pairs, magnitudes, rotated, k, n);
}
}  // namespace ykernels::avx512
