// AVX2 build of the transformer's peak level kernel (ypeak_levels.h): four peaks in one
// register, each lane taking the baseline's steps in its order (no fused steps), so the levels
// are the baseline's bit for bit; the logarithms' map four at a time.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ypeak_levels.h"

namespace ykernels::avx2 {

#include "dsp/kernels/ypeak_levels_step.h"

void PeakLevels(double* levels, double* targets, const float* magnitude, const double* frequencies,
                const int32_t* peaks, const double* record, int32_t n, int32_t count) {
  using namespace ypeaklevels;
  const __m256d largest = _mm256_set1_pd(record[kLargest]);
  const __m256d smallest = _mm256_set1_pd(1e-10);
  const __m256d amount = _mm256_set1_pd(record[kAmount]);
  const __m256d wet = _mm256_set1_pd(record[kWet]);
  const __m256d from = _mm256_set1_pd(record[kFrom]);
  const __m256d to = _mm256_set1_pd(record[kTo]);
  const __m256d below = _mm256_set1_pd(record[kBelow]);
  const __m256d above = _mm256_set1_pd(record[kAbove]);
  const __m256d slope = _mm256_set1_pd(record[kSlope]);
  const __m256d offset = _mm256_set1_pd(record[kOffset]);
  int32_t i = 0;
  // Four loads, which cost less here than the gather instruction.
  for (; i + 4 <= n; i += 4) {
    const __m128 low = _mm_unpacklo_ps(_mm_load_ss(magnitude + peaks[i]), _mm_load_ss(magnitude + peaks[i + 1]));
    const __m128 high = _mm_unpacklo_ps(_mm_load_ss(magnitude + peaks[i + 2]), _mm_load_ss(magnitude + peaks[i + 3]));
    const __m256d share = _mm256_div_pd(_mm256_cvtps_pd(_mm_movelh_ps(low, high)), largest);
    // The masks are all bits or none in each lane, so the blends give the baseline's bits.
    const __m256d x = _mm256_blendv_pd(share, smallest, _mm256_cmp_pd(share, smallest, _CMP_LT_OQ));
    const __m256d root = _mm256_sqrt_pd(x);
    const __m256d line = _mm256_add_pd(_mm256_mul_pd(slope, root), offset);
    const __m256d lineOrAbove = _mm256_blendv_pd(above, line, _mm256_cmp_pd(root, to, _CMP_LT_OQ));
    const __m256d y = _mm256_blendv_pd(lineOrAbove, below, _mm256_cmp_pd(root, from, _CMP_NGE_UQ));
    const __m256d sum = _mm256_add_pd(x, _mm256_mul_pd(amount, _mm256_sub_pd(_mm256_mul_pd(y, y), x)));
    _mm256_storeu_pd(levels + i, _mm256_div_pd(_mm256_mul_pd(sum, wet), x));
  }
  for (; i < n; ++i) levels[i] = PeakLevel(magnitude[peaks[i]], record);
  if (count == 0) return;
  YVectorKernels::LogDoubles(targets, frequencies, count);
  const __m256d log10e = _mm256_set1_pd(kLog10e);
  const __m256d ln10 = _mm256_set1_pd(kLn10);
  const __m256d mapFrom = _mm256_set1_pd(record[kMapFrom]);
  const __m256d mapTo = _mm256_set1_pd(record[kMapTo]);
  const __m256d mapBelow = _mm256_set1_pd(record[kMapBelow]);
  const __m256d mapAbove = _mm256_set1_pd(record[kMapAbove]);
  const __m256d mapSlope = _mm256_set1_pd(record[kMapSlope]);
  const __m256d mapOffset = _mm256_set1_pd(record[kMapOffset]);
  for (i = 0; i + 4 <= count; i += 4) {
    const __m256d z = _mm256_mul_pd(_mm256_loadu_pd(targets + i), log10e);
    const __m256d line = _mm256_add_pd(_mm256_mul_pd(mapSlope, z), mapOffset);
    const __m256d lineOrAbove = _mm256_blendv_pd(mapAbove, line, _mm256_cmp_pd(z, mapTo, _CMP_LT_OQ));
    const __m256d y = _mm256_blendv_pd(lineOrAbove, mapBelow, _mm256_cmp_pd(z, mapFrom, _CMP_NGE_UQ));
    _mm256_storeu_pd(targets + i, _mm256_mul_pd(y, ln10));
  }
  for (; i < count; ++i) targets[i] = MappedLog(targets[i], record);
  YVectorKernels::ExpDoubles(targets, targets, count);
}

}  // namespace ykernels::avx2
