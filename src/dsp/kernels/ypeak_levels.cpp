// Baseline build of the transformer's peak level kernel (ypeak_levels.h): two peaks and two
// logarithms' maps at a time in SSE2 lanes, the checks as masks.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ypeak_levels.h"

namespace ykernels::baseline {

#include "dsp/kernels/ypeak_levels_step.h"

// Fills two independent rows: n levels from the peaks' magnitudes, then count targets from the
// frequencies. The targets' row is its own workspace, holding first the natural logarithms, then
// the mapped ones, then their exponentials, so those three passes must keep their order. Pairs go
// through the lanes, and an odd last element through the one-by-one functions, whose formulas and
// rounding steps the lanes repeat.
void PeakLevels(double* levels, double* targets, const float* magnitude, const double* frequencies,
                const int32_t* peaks, const double* record, int32_t n, int32_t count) {
  using namespace ypeaklevels;
  const __m128d largest = _mm_set1_pd(record[kLargest]);
  const __m128d smallest = _mm_set1_pd(1e-10);
  const __m128d amount = _mm_set1_pd(record[kAmount]);
  const __m128d wet = _mm_set1_pd(record[kWet]);
  const __m128d from = _mm_set1_pd(record[kFrom]);
  const __m128d to = _mm_set1_pd(record[kTo]);
  const __m128d below = _mm_set1_pd(record[kBelow]);
  const __m128d above = _mm_set1_pd(record[kAbove]);
  const __m128d slope = _mm_set1_pd(record[kSlope]);
  const __m128d offset = _mm_set1_pd(record[kOffset]);
  int32_t i = 0;
  for (; i + 2 <= n; i += 2) {
    // The set takes the high lane first, so peak i lands in lane 0 and the store below puts its
    // level at levels + i.
    const __m128d share = _mm_div_pd(_mm_set_pd(magnitude[peaks[i + 1]], magnitude[peaks[i]]), largest);
    // std::max(share, 1e-10): 1e-10 only where the share lies below it.
    const __m128d tiny = _mm_cmplt_pd(share, smallest);
    // A NaN share compares false and passes through, as std::max with the share first would pass
    // it; x is otherwise at least 1e-10, which keeps the division by x from dividing by zero.
    const __m128d x = _mm_or_pd(_mm_and_pd(tiny, smallest), _mm_andnot_pd(tiny, share));
    const __m128d root = _mm_sqrt_pd(x);
    // Not-greater-or-equal rather than less-than: it is also true for NaN, which so takes the
    // below value as in StraightValue.
    const __m128d before = _mm_cmpnge_pd(root, from);
    const __m128d on = _mm_cmplt_pd(root, to);
    const __m128d line = _mm_add_pd(_mm_mul_pd(slope, root), offset);
    const __m128d lineOrAbove = _mm_or_pd(_mm_and_pd(on, line), _mm_andnot_pd(on, above));
    // Chosen last, so that below wins over the other two whatever the second comparison said, like
    // StraightValue's early return.
    const __m128d y = _mm_or_pd(_mm_and_pd(before, below), _mm_andnot_pd(before, lineOrAbove));
    // With x = 0.25, y = 0.8, amount 0.5 and wet 1: 0.64 - 0.25 = 0.39, the sum is 0.445 and the
    // level 1.78. Fusing or reordering these steps would change the last bits against the tail's.
    const __m128d sum = _mm_add_pd(x, _mm_mul_pd(amount, _mm_sub_pd(_mm_mul_pd(y, y), x)));
    _mm_storeu_pd(levels + i, _mm_div_pd(_mm_mul_pd(sum, wet), x));
  }
  for (; i < n; ++i) levels[i] = PeakLevel(magnitude[peaks[i]], record);
  // The levels are already written here; the targets stay untouched.
  if (count == 0) return;
  YVectorKernels::LogDoubles(targets, frequencies, count);
  const __m128d log10e = _mm_set1_pd(kLog10e);
  const __m128d ln10 = _mm_set1_pd(kLn10);
  const __m128d mapFrom = _mm_set1_pd(record[kMapFrom]);
  const __m128d mapTo = _mm_set1_pd(record[kMapTo]);
  const __m128d mapBelow = _mm_set1_pd(record[kMapBelow]);
  const __m128d mapAbove = _mm_set1_pd(record[kMapAbove]);
  const __m128d mapSlope = _mm_set1_pd(record[kMapSlope]);
  const __m128d mapOffset = _mm_set1_pd(record[kMapOffset]);
  for (i = 0; i + 2 <= count; i += 2) {
    // Natural to decimal logarithm: 1000 Hz gives about 6.908, so z is 3. A line of slope 1 and
    // offset 0.3 makes it 3.3, and the scaling by ln 10 lets the exponential return 10^3.3, about
    // 1995.
    const __m128d z = _mm_mul_pd(_mm_loadu_pd(targets + i), log10e);
    const __m128d before = _mm_cmpnge_pd(z, mapFrom);
    const __m128d on = _mm_cmplt_pd(z, mapTo);
    const __m128d line = _mm_add_pd(_mm_mul_pd(mapSlope, z), mapOffset);
    const __m128d lineOrAbove = _mm_or_pd(_mm_and_pd(on, line), _mm_andnot_pd(on, mapAbove));
    const __m128d y = _mm_or_pd(_mm_and_pd(before, mapBelow), _mm_andnot_pd(before, lineOrAbove));
    _mm_storeu_pd(targets + i, _mm_mul_pd(y, ln10));
  }
  for (; i < count; ++i) targets[i] = MappedLog(targets[i], record);
  YVectorKernels::ExpDoubles(targets, targets, count);
}

}  // namespace ykernels::baseline
