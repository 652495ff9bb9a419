// Built with -mavx and without contraction (src/CMakeLists.txt): only what the processor
// level this is chosen at runs here.
#include <immintrin.h>

#include "multiband/ytapconvolution.h"

namespace ytapconvolution {
namespace {

// One row of products, four taps a step.
inline void Row(double* to, double xi, const double* c, int32_t n) {
  const __m256d scale = _mm256_set1_pd(xi);
  int32_t j = 0;
  for (; j + 4 <= n; j += 4) {
    _mm256_storeu_pd(to + j, _mm256_add_pd(_mm256_loadu_pd(to + j), _mm256_mul_pd(scale, _mm256_loadu_pd(c + j))));
  }
  for (; j < n; ++j) to[j] += xi * c[j];
}

constexpr int32_t kRows = 8;

// kRows rows at once, none of them zero (n >= kRows): element m takes row r where
// 0 <= m - r < n, so the first and the last kRows - 1 elements take only some rows; the ones
// between take all of them, each loaded and stored once for the kRows products.
inline void Rows(double* to, const double* xs, const double* c, int32_t n) {
  for (int32_t m = 0; m < kRows - 1; ++m) {
    for (int32_t r = 0; r <= m; ++r) to[m] += xs[r] * c[m - r];
  }
  const __m256d s0 = _mm256_set1_pd(xs[0]);
  const __m256d s1 = _mm256_set1_pd(xs[1]);
  const __m256d s2 = _mm256_set1_pd(xs[2]);
  const __m256d s3 = _mm256_set1_pd(xs[3]);
  const __m256d s4 = _mm256_set1_pd(xs[4]);
  const __m256d s5 = _mm256_set1_pd(xs[5]);
  const __m256d s6 = _mm256_set1_pd(xs[6]);
  const __m256d s7 = _mm256_set1_pd(xs[7]);
  int32_t m = kRows - 1;
  for (; m + 4 <= n; m += 4) {
    __m256d v = _mm256_loadu_pd(to + m);
    v = _mm256_add_pd(v, _mm256_mul_pd(s0, _mm256_loadu_pd(c + m)));
    v = _mm256_add_pd(v, _mm256_mul_pd(s1, _mm256_loadu_pd(c + m - 1)));
    v = _mm256_add_pd(v, _mm256_mul_pd(s2, _mm256_loadu_pd(c + m - 2)));
    v = _mm256_add_pd(v, _mm256_mul_pd(s3, _mm256_loadu_pd(c + m - 3)));
    v = _mm256_add_pd(v, _mm256_mul_pd(s4, _mm256_loadu_pd(c + m - 4)));
    v = _mm256_add_pd(v, _mm256_mul_pd(s5, _mm256_loadu_pd(c + m - 5)));
    v = _mm256_add_pd(v, _mm256_mul_pd(s6, _mm256_loadu_pd(c + m - 6)));
    v = _mm256_add_pd(v, _mm256_mul_pd(s7, _mm256_loadu_pd(c + m - 7)));
    _mm256_storeu_pd(to + m, v);
  }
  for (; m < n; ++m) {
    for (int32_t r = 0; r < kRows; ++r) to[m] += xs[r] * c[m - r];
  }
  for (m = n; m < n + kRows - 1; ++m) {
    for (int32_t r = m - n + 1; r < kRows; ++r) to[m] += xs[r] * c[m - r];
  }
}

}  // namespace

void AddAvx(double* h, const double* x, const double* c, int32_t n) {
  int32_t i = 0;
  while (i < n) {
    bool whole = i + kRows <= n;
    for (int32_t r = 0; whole && r < kRows; ++r) whole = x[i + r] != 0.0;
    if (whole) {
      Rows(h + i, x + i, c, n);
      i += kRows;
      continue;
    }
    if (x[i] != 0.0) Row(h + i, x[i], c, n);
    ++i;
  }
}

}  // namespace ytapconvolution
