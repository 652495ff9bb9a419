// Built with -mavx2 -ffp-contract=off (platform/CMakeLists.txt); run only at level 8 and above.
// The baseline's loops of fft.cpp four bins wide: the same operations per bin in the same order.
#include <immintrin.h>

#include "ipp/fft_halves.h"

namespace platform::avx2 {
namespace {

// The four complex values of a vector in the opposite order: the partners N/2 - k of four
// bins k come from the back of the spectrum, last one first.
inline __m256 Reversed(__m256 v) {
  return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), _MM_SHUFFLE(0, 1, 2, 3)));
}

// Sign bits of the imaginary parts, and of the real parts.
inline __m256 ImaginarySigns() {
  return _mm256_castsi256_ps(_mm256_set_epi32(INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0));
}
inline __m256 RealSigns() {
  return _mm256_castsi256_ps(_mm256_set_epi32(0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN));
}

// Each complex value with its real and imaginary parts swapped.
inline __m256 Swapped(__m256 v) { return _mm256_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); }

// The twiddle factors' real parts, each twice, and their imaginary parts, each twice, as the
// table behind the pairs holds them (fft_halves.h), from factor k on.
struct Twiddles {
  Twiddles(const float* w, int32_t half) : real(w + 2 * (half / 2 + 1)), imaginary(real + 2 * (half / 2 + 1)) {}
  __m256 Real(int32_t k) const { return _mm256_loadu_ps(real + 2 * k); }
  __m256 Imaginary(int32_t k) const { return _mm256_loadu_ps(imaginary + 2 * k); }
  const float* real;
  const float* imaginary;
};

}  // namespace

int32_t SplitSpectrumLanes(float* out, const float* z, const float* w, int32_t half) {
  const __m256 halfOf = _mm256_set1_ps(0.5f);
  const __m256 conjugate = ImaginarySigns();
  const __m256 negateReal = RealSigns();
  const Twiddles twiddles(w, half);
  int32_t k = 1;
  // Four steps a pass: the loop's count, test and moves of its indices were a fifth of a step.
#pragma GCC unroll 4
  for (; 2 * k + 6 < half; k += 4) {
    const int32_t j = half - k - 3;  // partners of k + 3 down to k
    const __m256 a = _mm256_loadu_ps(z + 2 * k);
    const __m256 b = _mm256_xor_ps(Reversed(_mm256_loadu_ps(z + 2 * j)), conjugate);
    const __m256 e = _mm256_mul_ps(_mm256_add_ps(a, b), halfOf);
    const __m256 d = _mm256_mul_ps(_mm256_sub_ps(a, b), halfOf);
    const __m256 o = _mm256_xor_ps(Swapped(d), conjugate);
    const __m256 re = twiddles.Real(k);
    const __m256 im = twiddles.Imaginary(k);
    const __m256 t =
        _mm256_add_ps(_mm256_mul_ps(re, o), _mm256_xor_ps(_mm256_mul_ps(im, Swapped(o)), negateReal));
    _mm256_storeu_ps(out + 2 * k, _mm256_add_ps(e, t));
    _mm256_storeu_ps(out + 2 * j, Reversed(_mm256_xor_ps(_mm256_sub_ps(e, t), conjugate)));
  }
  return k;
}

namespace {

template <bool kWeighted, bool kScaled>
int32_t MergeLanes(float* z, const float* x, const float* gains, const float* w, int32_t half, float scale) {
  const __m256 s = _mm256_set1_ps(scale);
  const __m256 conjugate = ImaginarySigns();
  const __m256 negateReal = RealSigns();
  // The gains of bins m .. m + 3, each twice: for the real and the imaginary value.
  const __m256i doubled = _mm256_set_epi32(3, 3, 2, 2, 1, 1, 0, 0);
  const Twiddles twiddles(w, half);
  const auto pairGains = [gains, doubled](int32_t m) {
    return _mm256_permutevar8x32_ps(_mm256_castps128_ps256(_mm_loadu_ps(gains + m)), doubled);
  };
  int32_t k = 1;
  // Four steps a pass, as in the split.
#pragma GCC unroll 4
  for (; 2 * k + 6 < half; k += 4) {
    const int32_t j = half - k - 3;
    __m256 a = _mm256_loadu_ps(x + 2 * k);
    __m256 back = _mm256_loadu_ps(x + 2 * j);
    if constexpr (kWeighted) {
      a = _mm256_mul_ps(a, pairGains(k));
      back = _mm256_mul_ps(back, pairGains(j));
    }
    const __m256 b = _mm256_xor_ps(Reversed(back), conjugate);
    const __m256 sum = _mm256_add_ps(a, b);
    const __m256 diff = _mm256_sub_ps(a, b);
    const __m256 re = twiddles.Real(k);
    const __m256 im = twiddles.Imaginary(k);
    const __m256 o =
        _mm256_add_ps(_mm256_mul_ps(re, diff), _mm256_xor_ps(_mm256_mul_ps(im, Swapped(diff)), conjugate));
    const __m256 io = _mm256_xor_ps(Swapped(o), negateReal);
    __m256 front = _mm256_add_ps(sum, io);
    __m256 r = _mm256_xor_ps(_mm256_sub_ps(sum, io), conjugate);
    if constexpr (kScaled) {
      front = _mm256_mul_ps(front, s);
      r = _mm256_mul_ps(r, s);
    }
    _mm256_storeu_ps(z + 2 * k, front);
    _mm256_storeu_ps(z + 2 * j, Reversed(r));
  }
  return k;
}

}  // namespace

// A scale of 1 is left out, as in the baseline's build.
int32_t MergeSpectrumLanes(float* z, const float* x, const float* w, int32_t half, float scale) {
  return scale == 1.0f ? MergeLanes<false, false>(z, x, nullptr, w, half, scale)
                       : MergeLanes<false, true>(z, x, nullptr, w, half, scale);
}

int32_t MergeWeightedSpectrumLanes(float* z, const float* x, const float* gains, const float* w, int32_t half,
                                   float scale) {
  return scale == 1.0f ? MergeLanes<true, false>(z, x, gains, w, half, scale)
                       : MergeLanes<true, true>(z, x, gains, w, half, scale);
}

namespace {

// Four bins' values as the double lanes hold them: the real parts of bins k, k + 2, k + 1,
// k + 3 in one vector and their imaginary parts in another, which is what unpacking two
// vectors of pairs gives and packing undoes. Each lane then runs the scalar steps' operations
// as they are written, signs of zeros and all.
struct Bins {
  __m256d re;
  __m256d im;
};

// Bins k .. k + 3 from p + 2k.
inline Bins LoadFront(const double* p) {
  const __m256d a = _mm256_loadu_pd(p);
  const __m256d b = _mm256_loadu_pd(p + 4);
  return {_mm256_unpacklo_pd(a, b), _mm256_unpackhi_pd(a, b)};
}

inline void StoreFront(double* p, Bins v) {
  _mm256_storeu_pd(p, _mm256_unpacklo_pd(v.re, v.im));
  _mm256_storeu_pd(p + 4, _mm256_unpackhi_pd(v.re, v.im));
}

inline __m256d ReversedDouble(__m256d v) { return _mm256_permute4x64_pd(v, _MM_SHUFFLE(0, 1, 2, 3)); }

// The partners N/2 - k .. N/2 - k - 3 of bins k .. k + 3 from p + 2(N/2 - k - 3), in the
// front's lane order: the back's unpacked lanes hold them last one first.
inline Bins LoadBack(const double* p) {
  const Bins v = LoadFront(p);
  return {ReversedDouble(v.re), ReversedDouble(v.im)};
}

inline void StoreBack(double* p, Bins v) { StoreFront(p, {ReversedDouble(v.re), ReversedDouble(v.im)}); }

inline __m256d Negated(__m256d v) { return _mm256_xor_pd(v, _mm256_set1_pd(-0.0)); }

// x's bins times h's, as the scalar product forms them.
inline Bins Product(Bins x, Bins h) {
  return {_mm256_sub_pd(_mm256_mul_pd(x.re, h.re), _mm256_mul_pd(x.im, h.im)),
          _mm256_add_pd(_mm256_mul_pd(x.re, h.im), _mm256_mul_pd(x.im, h.re))};
}

template <bool kScaled, bool kProduct>
int32_t MergeLanesDouble(double* z, const double* x, const double* h, const double* w, int32_t half, double scale,
                         int32_t first) {
  const __m256d s = _mm256_set1_pd(scale);
  const auto scaled = [s](__m256d v) { return kScaled ? _mm256_mul_pd(v, s) : v; };
  int32_t k = first;
#pragma GCC unroll 2
  for (; 2 * k + 6 < half; k += 4) {
    const int32_t j = half - k - 3;
    Bins a = LoadFront(x + 2 * k);
    Bins b = LoadBack(x + 2 * j);
    if constexpr (kProduct) {
      a = Product(a, LoadFront(h + 2 * k));
      b = Product(b, LoadBack(h + 2 * j));
    }
    const __m256d bi = Negated(b.im);
    const __m256d sr = _mm256_add_pd(a.re, b.re);
    const __m256d si = _mm256_add_pd(a.im, bi);
    const __m256d dr = _mm256_sub_pd(a.re, b.re);
    const __m256d di = _mm256_sub_pd(a.im, bi);
    const Bins t = LoadFront(w + 2 * k);
    const __m256d orr = _mm256_add_pd(_mm256_mul_pd(dr, t.re), _mm256_mul_pd(di, t.im));
    const __m256d oi = _mm256_sub_pd(_mm256_mul_pd(di, t.re), _mm256_mul_pd(dr, t.im));
    StoreBack(z + 2 * j, {scaled(_mm256_add_pd(sr, oi)), scaled(_mm256_sub_pd(orr, si))});
    StoreFront(z + 2 * k, {scaled(_mm256_sub_pd(sr, oi)), scaled(_mm256_add_pd(si, orr))});
  }
  return k;
}

}  // namespace

int32_t SplitSpectrumLanesDouble(double* out, const double* z, const double* w, int32_t half) {
  const __m256d halfOf = _mm256_set1_pd(0.5);
  int32_t k = 1;
#pragma GCC unroll 2
  for (; 2 * k + 6 < half; k += 4) {
    const int32_t j = half - k - 3;
    const Bins a = LoadFront(z + 2 * k);
    const Bins b = LoadBack(z + 2 * j);
    const __m256d bi = Negated(b.im);
    const __m256d er = _mm256_mul_pd(_mm256_add_pd(a.re, b.re), halfOf);
    const __m256d ei = _mm256_mul_pd(_mm256_add_pd(a.im, bi), halfOf);
    const __m256d orr = _mm256_mul_pd(_mm256_sub_pd(a.im, bi), halfOf);
    const __m256d oi = _mm256_mul_pd(_mm256_sub_pd(b.re, a.re), halfOf);
    const Bins t = LoadFront(w + 2 * k);
    const __m256d tr = _mm256_sub_pd(_mm256_mul_pd(t.re, orr), _mm256_mul_pd(t.im, oi));
    const __m256d ti = _mm256_add_pd(_mm256_mul_pd(t.re, oi), _mm256_mul_pd(t.im, orr));
    StoreBack(out + 2 * j, {_mm256_sub_pd(er, tr), _mm256_sub_pd(ti, ei)});
    StoreFront(out + 2 * k, {_mm256_add_pd(er, tr), _mm256_add_pd(ei, ti)});
  }
  return k;
}

int32_t MergeSpectrumLanesDouble(double* z, const double* x, const double* w, int32_t half, double scale) {
  return scale == 1.0 ? MergeLanesDouble<false, false>(z, x, nullptr, w, half, scale, 1)
                      : MergeLanesDouble<true, false>(z, x, nullptr, w, half, scale, 1);
}

int32_t MergeProductLanesDouble(double* z, const double* x, const double* h, const double* w, int32_t half,
                                double scale, int32_t first) {
  return scale == 1.0 ? MergeLanesDouble<false, true>(z, x, h, w, half, scale, first)
                      : MergeLanesDouble<true, true>(z, x, h, w, half, scale, first);
}

}  // namespace platform::avx2
