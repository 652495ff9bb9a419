// What every build of the filter family shares: the limit and the plain one-sample steps of a
// section and of a merged pair, the split pair state, the two ways of passing a cascade's
// stages, the merged pair of two sections and the four-sample block matrices of a section and
// of a pair. Plain scalar code (and SSE2 intrinsics, which the wider builds encode in their
// own form), so every build computes the same bits; included inside each build's namespace
// after <emmintrin.h>, where everything here has internal linkage.
#pragma once

namespace {

constexpr double kLimit = 100000.0;

inline double Limit(double y) {
  return _mm_cvtsd_f64(
      _mm_max_sd(_mm_min_sd(_mm_set_sd(y), _mm_set_sd(kLimit)), _mm_set_sd(-kLimit)));
}

inline bool IsWithinLimit(double y) { return __builtin_expect(__builtin_fabs(y) <= kLimit, 1); }

inline double Limited(double y) { return IsWithinLimit(y) ? y : Limit(y); }

// The plain section recurrence for one sample, limited. Every sample-by-sample form (the lone
// last sample of a block, the stages of the short-block path) computes it in this order.
inline double SectionOutput(double b0, double fa1, double b1, double fa2, double b2, double x,
                            double y1, double x1, double y2, double x2) {
  return Limited(b0 * x + fa1 * y1 + b1 * x1 + fa2 * y2 + b2 * x2);
}

// The fourth-order recurrence for one sample, before the limit: k holds b0 .. b4, fa1 .. fa4.
// The terms of the newest outputs are added last (y1 waits for the previous step, y2 for the
// one before).
inline double PairSum(const double* k, double x, double x1, double x2, double x3, double x4,
                      double y1, double y2, double y3, double y4) {
  const double rest =
      ((k[0] * x + k[1] * x1) + (k[2] * x2 + k[3] * x3)) + ((k[4] * x4 + k[8] * y4) + k[7] * y3);
  return (rest + k[6] * y2) + k[5] * y1;
}

// One step on a history array x1 .. x4, y1 .. y4, which moves on by one sample.
inline double PairStep(const double* k, double x, double* h) {
  const double y = PairSum(k, x, h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7]);
  if (!IsWithinLimit(y)) {
    for (int32_t i = 0; i < 8; ++i) h[i] = 0.0;
    return Limit(y);
  }
  h[3] = h[2];
  h[2] = h[1];
  h[1] = h[0];
  h[0] = x;
  h[7] = h[6];
  h[6] = h[5];
  h[5] = h[4];
  h[4] = y;
  return y;
}

// While a pair runs merged, the first section's state holds the newest two samples of the
// pair's history and the second section's state the two before them.
YBiquadPairState GatherPair(const YBiquadState& first, const YBiquadState& second) {
  return {first.x1, first.x2, second.x1, second.x2, first.y1, first.y2, second.y1, second.y2};
}

void ScatterPair(const YBiquadPairState& pair, YBiquadState* first, YBiquadState* second) {
  first->x1 = pair.x1;
  first->x2 = pair.x2;
  second->x1 = pair.x3;
  second->x2 = pair.x4;
  first->y1 = pair.y1;
  first->y2 = pair.y2;
  second->y1 = pair.y3;
  second->y2 = pair.y4;
}

struct DirectStages {
  YBiquad* filters;
  YBiquadState* states;
  YBiquad* Filter(int32_t k) const { return filters + k; }
  YBiquadState* State(int32_t k) const { return states + k; }
};

struct IndirectStages {
  YBiquad* const* filters;
  YBiquadState* const* states;
  YBiquad* Filter(int32_t k) const { return filters[k]; }
  YBiquadState* State(int32_t k) const { return states[k]; }
};

// The first 32-byte boundary of a matrix area.
inline double* AlignedMatrix(double* area) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(area);
  return reinterpret_cast<double*>((address + 31) & ~uintptr_t{31});
}

// The product of the two sections' transfer functions (the order of the two does not matter).
inline void CombineSections(YBiquadCombined* section, const YBiquad& p, const YBiquad& q) {
  section->b0 = p.b0 * q.b0;
  section->b1 = p.b0 * q.b1 + q.b0 * p.b1;
  section->b2 = p.b0 * q.b2 + q.b0 * p.b2 + p.b1 * q.b1;
  section->b3 = p.b1 * q.b2 + q.b1 * p.b2;
  section->b4 = p.b2 * q.b2;
  section->fa1 = p.fa1 + q.fa1;
  section->fa2 = p.fa2 + q.fa2 - p.fa1 * q.fa1;
  section->fa3 = -(p.fa1 * q.fa2 + q.fa1 * p.fa2);
  section->fa4 = -(p.fa2 * q.fa2);
  section->changed = 1;
}

// The section's six rows of four: y[n-2], y[n-1] and the feed-forward sums w[n] .. w[n+3],
// column k multiplying into y[n+k].
inline void BuildSectionMatrix(double fa1, double fa2, double* matrix) {
  const double c1 = fa1;
  const double c2 = fa2;
  const double h1 = c1;
  const double h2 = c1 * c1 + c2;
  const double h3 = c1 * c1 * c1 + 2 * c1 * c2;
  const double h4 = c1 * c1 * c1 * c1 + 3 * c1 * c1 * c2 + c2 * c2;
  const double rows[YBiquad::kMatrixDoubles] = {
      c2, c2 * h1, c2 * h2, c2 * h3,  // y[n-2]
      h1, h2,      h3,      h4,       // y[n-1]
      1,  h1,      h2,      h3,       // w[n]
      0,  1,       h1,      h2,       // w[n+1]
      0,  0,       1,       h1,       // w[n+2]
      0,  0,       0,       1,        // w[n+3]
  };
  for (int32_t i = 0; i < YBiquad::kMatrixDoubles; ++i) matrix[i] = rows[i];
}

// The pair's twelve rows of four: x[n-1] .. x[n-4], x[n] .. x[n+3], y[n-1] .. y[n-4]; column k
// is y[n+k], found by unrolling y[n+k] = sum b_j x[n+k-j] + sum fa_i y[n+k-i] over the
// earlier columns.
inline void BuildPairMatrix(const YBiquadCombined& section, double* matrix) {
  const double b[5] = {section.b0, section.b1, section.b2, section.b3, section.b4};
  const double fa[5] = {0.0, section.fa1, section.fa2, section.fa3, section.fa4};
  double m[12][4] = {};
  for (int32_t k = 0; k < 4; ++k) {
    for (int32_t j = 0; j <= 4; ++j) {
      const int32_t d = k - j;
      m[d >= 0 ? 4 + d : -d - 1][k] += b[j];
    }
    for (int32_t i = 1; i <= 4; ++i) {
      const int32_t d = k - i;
      if (d < 0) {
        m[8 - d - 1][k] += fa[i];
      } else {
        for (int32_t r = 0; r < 12; ++r) m[r][k] += fa[i] * m[r][d];
      }
    }
  }
  for (int32_t r = 0; r < 12; ++r) {
    for (int32_t k = 0; k < 4; ++k) matrix[4 * r + k] = m[r][k];
  }
}

}  // namespace
