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

void AddTakenPairs(float* pairs, const double* magnitudes, const double* re, const double* im, int32_t n) {
  const __m512d zero = _mm512_setzero_pd();
  // Eight pairs' parts interleaved: the real part of pair j at 2j, its imaginary part at 2j + 1.
  const __m512i interleave = _mm512_set_epi32(15, 7, 14, 6, 13, 5, 12, 4, 11, 3, 10, 2, 9, 1, 8, 0);
  int32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const __mmask8 taken = _mm512_cmp_pd_mask(_mm512_loadu_pd(magnitudes + k), zero, _CMP_GT_OQ);
    const __m256 x = _mm512_cvtpd_ps(_mm512_maskz_mov_pd(taken, _mm512_loadu_pd(re + k)));
    const __m256 y = _mm512_cvtpd_ps(_mm512_maskz_mov_pd(taken, _mm512_loadu_pd(im + k)));
    const __m512 both = _mm512_castpd_ps(
        _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(x)), _mm256_castps_pd(y), 1));
    float* out = pairs + 2 * k;
    _mm512_storeu_ps(out, _mm512_add_ps(_mm512_loadu_ps(out), _mm512_permutexvar_ps(interleave, both)));
  }
  AddTakenPairsTail(pairs, magnitudes, re, im, k, n);
}
}  // namespace ykernels::avx512
