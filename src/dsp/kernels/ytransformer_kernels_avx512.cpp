// The AVX-512 build of the transformer frame's widening of the phases and range test of the
// magnitudes: sixteen bins a step, exactly as the baseline (the widening is exact, the tests
// compare).
#include "dsp/kernels/ywide_avx512_intrinsics.h"

#include <cmath>
#include <cstdint>

#include "dsp/kernels/ykernels.h"

namespace ykernels::avx512 {
#include "dsp/kernels/ylag_sums_tail.h"

bool WidenClearingPlain(double* out, double* cleared, const float* x, const float* m, int32_t n) {
  const __m512d zeros = _mm512_setzero_pd();
  const __m512 zero = _mm512_setzero_ps();
  const __m512 least = _mm512_set1_ps(1e-20f);
  const __m512 most = _mm512_set1_ps(1e20f);
  // Ordered bounds and an unordered inequality: a NaN is not 0 and fails both bounds.
  __mmask16 strays = 0;
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512 v = _mm512_loadu_ps(m + i);
    const __mmask16 inside = _mm512_cmp_ps_mask(v, least, _CMP_GE_OQ) & _mm512_cmp_ps_mask(v, most, _CMP_LE_OQ);
    strays |= static_cast<__mmask16>(~inside & _mm512_cmp_ps_mask(v, zero, _CMP_NEQ_UQ));
    _mm512_storeu_pd(out + i, _mm512_cvtps_pd(_mm256_loadu_ps(x + i)));
    _mm512_storeu_pd(out + i + 8, _mm512_cvtps_pd(_mm256_loadu_ps(x + i + 8)));
    _mm512_storeu_pd(cleared + i, zeros);
    _mm512_storeu_pd(cleared + i + 8, zeros);
  }
  return FinishWidenClearingPlain(out, cleared, x, m, i, n, strays != 0);
}

}  // namespace ykernels::avx512
