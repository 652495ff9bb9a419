#include <emmintrin.h>

#include "multiband/ytapconvolution.h"

namespace ytapconvolution {

void AddBaseline(double* h, const double* x, const double* c, int32_t n) {
  // One row of products, two taps a step.
  const auto row = [h, x, c, n](int32_t i) {
    const double xi = x[i];
    if (xi == 0.0) return;
    double* to = h + i;
    const __m128d scale = _mm_set1_pd(xi);
    int32_t j = 0;
    for (; j + 2 <= n; j += 2) {
      _mm_storeu_pd(to + j, _mm_add_pd(_mm_loadu_pd(to + j), _mm_mul_pd(scale, _mm_loadu_pd(c + j))));
    }
    for (; j < n; ++j) to[j] += xi * c[j];
  };
  // Four rows at once where none is zero: an element of h is loaded and stored once for four
  // products instead of four times, and still takes them in the order of i. Element i + m
  // takes row r where 0 <= m - r < n: the first three and last three elements only some rows.
  int32_t i = 0;
  while (i < n) {
    if (n < 4 || i + 4 > n || x[i] == 0.0 || x[i + 1] == 0.0 || x[i + 2] == 0.0 || x[i + 3] == 0.0) {
      row(i);
      ++i;
      continue;
    }
    const double* xs = x + i;
    double* to = h + i;
    for (int32_t m = 0; m < 3; ++m) {
      for (int32_t r = 0; r <= m; ++r) to[m] += xs[r] * c[m - r];
    }
    const __m128d s0 = _mm_set1_pd(xs[0]);
    const __m128d s1 = _mm_set1_pd(xs[1]);
    const __m128d s2 = _mm_set1_pd(xs[2]);
    const __m128d s3 = _mm_set1_pd(xs[3]);
    int32_t m = 3;
    for (; m + 2 <= n; m += 2) {
      __m128d v = _mm_loadu_pd(to + m);
      v = _mm_add_pd(v, _mm_mul_pd(s0, _mm_loadu_pd(c + m)));
      v = _mm_add_pd(v, _mm_mul_pd(s1, _mm_loadu_pd(c + m - 1)));
      v = _mm_add_pd(v, _mm_mul_pd(s2, _mm_loadu_pd(c + m - 2)));
      v = _mm_add_pd(v, _mm_mul_pd(s3, _mm_loadu_pd(c + m - 3)));
      _mm_storeu_pd(to + m, v);
    }
    for (; m < n; ++m) {
      for (int32_t r = 0; r < 4; ++r) to[m] += xs[r] * c[m - r];
    }
    for (m = n; m < n + 3; ++m) {
      for (int32_t r = m - n + 1; r < 4; ++r) to[m] += xs[r] * c[m - r];
    }
    i += 4;
  }
}

}  // namespace ytapconvolution
