// The polyphase spectrum products written once over a register policy, and included inside
// each build's namespace (see ypolyphase_kernels.h). The policy P gives the register type R,
// the complex values per register kPoints, Load and Store (unaligned), Add, Conjugate,
// Reverse (the complex values in the opposite order) and Times (a register of complex values
// times a spread spectrum), and Plus (Times added to a register); for the passes between the
// halves also Sub, Scale, Swap (real and imaginary parts swapped), NegateReal, TwiddleTimes
// (w o) and TwiddleConjugateTimes (conj(w) o). The including file brings <cstdint>: this one
// sits inside a namespace.
#pragma once

namespace {

// One complex value (ar, ai) times a spread spectrum, written to out.
inline void TimesOne(float ar, float ai, const float* real, const float* imaginary, float* out) {
  out[0] = ar * real[0] + ai * imaginary[0];
  out[1] = ai * real[1] + ar * imaginary[1];
}

template <typename P>
void MultiplyUnfoldedOver(float* z, const float* packed, const float* real, const float* imaginary,
                          int32_t size) {
  constexpr int32_t w = P::kPoints;
  const int32_t half = size / 2;
  TimesOne(packed[0], 0.0f, real, imaginary, z);
  TimesOne(packed[1], 0.0f, real + size, imaginary + size, z + size);
  int32_t k = 1;
  // Bins k .. k + w - 1 as they are, and size - k - w + 1 .. size - k from their conjugates
  // in the opposite order.
  for (; k + w <= half; k += w) {
    const typename P::R x = P::Load(packed + 2 * k);
    P::Store(z + 2 * k, P::Times(x, real + 2 * k, imaginary + 2 * k));
    const int32_t j = 2 * (size - k - w + 1);
    P::Store(z + j, P::Times(P::Reverse(P::Conjugate(x)), real + j, imaginary + j));
  }
  for (; k < half; ++k) {
    const float xr = packed[2 * k];
    const float xi = packed[2 * k + 1];
    TimesOne(xr, xi, real + 2 * k, imaginary + 2 * k, z + 2 * k);
    const int32_t j = 2 * (size - k);
    TimesOne(xr, -xi, real + j, imaginary + j, z + j);
  }
}

template <typename P>
void AccumulatePairOver(float* sum, const float* u, const float* spread, int32_t size,
                        bool accumulate) {
  constexpr int32_t w = P::kPoints;
  const int32_t half = size / 2;
  const int32_t bins = half + 1;
  const float* minusReal = spread;
  const float* minusImaginary = spread + 2 * bins;
  const float* plusReal = spread + 4 * bins;
  const float* plusImaginary = spread + 6 * bins;
  const auto term = [&](int32_t k, float* out) {
    const int32_t j = k == 0 ? 0 : size - k;
    float a[2];
    float b[2];
    TimesOne(u[2 * k], u[2 * k + 1], minusReal + 2 * k, minusImaginary + 2 * k, a);
    TimesOne(u[2 * j], -u[2 * j + 1], plusReal + 2 * k, plusImaginary + 2 * k, b);
    out[0] = a[0] + b[0];
    out[1] = a[1] + b[1];
  };
  float value[2];
  term(0, value);
  sum[0] = (accumulate ? sum[0] : 0.0f) + value[0];
  term(half, value);
  sum[1] = (accumulate ? sum[1] : 0.0f) + value[0];
  int32_t k = 1;
  // Bins k .. k + w - 1 with their partners size - k .. size - k - w + 1, loaded backwards.
  for (; k + w <= half; k += w) {
    const typename P::R a = P::Load(u + 2 * k);
    const typename P::R b = P::Conjugate(P::Reverse(P::Load(u + 2 * (size - k - w + 1))));
    const typename P::R p = P::Plus(P::Times(b, plusReal + 2 * k, plusImaginary + 2 * k), a,
                                    minusReal + 2 * k, minusImaginary + 2 * k);
    P::Store(sum + 2 * k, accumulate ? P::Add(P::Load(sum + 2 * k), p) : p);
  }
  for (; k < half; ++k) {
    term(k, value);
    sum[2 * k] = (accumulate ? sum[2 * k] : 0.0f) + value[0];
    sum[2 * k + 1] = (accumulate ? sum[2 * k + 1] : 0.0f) + value[1];
  }
}

template <typename P>
void SplitHalvesOver(float* out, const float* z, const float* w, int32_t half) {
  using R = typename P::R;
  constexpr int32_t n = P::kPoints;
  out[0] = z[0] + z[1];
  out[1] = z[0] - z[1];
  int32_t k = 1;
  // Bins k .. k + n - 1 from the front and their partners from the back at a time.
  for (; 2 * (k + n - 1) < half; k += n) {
    const int32_t j = half - k - n + 1;
    const R a = P::Load(z + 2 * k);
    const R b = P::Conjugate(P::Reverse(P::Load(z + 2 * j)));  // conj z[half - k], ...
    const R e = P::Scale(P::Add(a, b), 0.5f);
    // o = d / i = (d.im, -d.re)
    const R o = P::Conjugate(P::Swap(P::Scale(P::Sub(a, b), 0.5f)));
    const R t = P::TwiddleTimes(P::Load(w + 2 * k), o);
    P::Store(out + 2 * k, P::Add(e, t));
    P::Store(out + 2 * j, P::Reverse(P::Conjugate(P::Sub(e, t))));
  }
  for (; 2 * k <= half; ++k) {
    const int32_t j = half - k;
    const float ar = z[2 * k];
    const float ai = z[2 * k + 1];
    const float br = z[2 * j];
    const float bi = -z[2 * j + 1];
    const float er = (ar + br) * 0.5f;
    const float ei = (ai + bi) * 0.5f;
    const float orr = (ai - bi) * 0.5f;
    const float oi = (br - ar) * 0.5f;
    const float wr = w[2 * k];
    const float wi = w[2 * k + 1];
    const float tr = wr * orr - wi * oi;
    const float ti = wr * oi + wi * orr;
    out[2 * j] = er - tr;
    out[2 * j + 1] = ti - ei;
    out[2 * k] = er + tr;
    out[2 * k + 1] = ei + ti;
  }
}

template <typename P>
void MergeHalvesOver(float* z, const float* x, const float* w, int32_t half, float scale) {
  using R = typename P::R;
  constexpr int32_t n = P::kPoints;
  z[0] = (x[0] + x[1]) * scale;
  z[1] = (x[0] - x[1]) * scale;
  int32_t k = 1;
  for (; 2 * (k + n - 1) < half; k += n) {
    const int32_t j = half - k - n + 1;
    const R a = P::Load(x + 2 * k);
    const R b = P::Conjugate(P::Reverse(P::Load(x + 2 * j)));
    const R sum = P::Add(a, b);  // 2E
    // (x[k] - conj x[half - k]) conj(w^k) = 2O, and i O = (-O.im, O.re)
    const R io = P::NegateReal(P::Swap(P::TwiddleConjugateTimes(P::Load(w + 2 * k), P::Sub(a, b))));
    P::Store(z + 2 * k, P::Scale(P::Add(sum, io), scale));
    // z[half - k] = conj(2E) + i conj(2O) = conj(2E - i 2O)
    P::Store(z + 2 * j, P::Reverse(P::Scale(P::Conjugate(P::Sub(sum, io)), scale)));
  }
  for (; 2 * k <= half; ++k) {
    const int32_t j = half - k;
    const float ar = x[2 * k];
    const float ai = x[2 * k + 1];
    const float br = x[2 * j];
    const float bi = -x[2 * j + 1];
    const float sr = ar + br;
    const float si = ai + bi;
    const float dr = ar - br;
    const float di = ai - bi;
    const float wr = w[2 * k];
    const float wi = w[2 * k + 1];
    const float orr = dr * wr + di * wi;
    const float oi = di * wr - dr * wi;
    z[2 * j] = (sr + oi) * scale;
    z[2 * j + 1] = (orr - si) * scale;
    z[2 * k] = (sr - oi) * scale;
    z[2 * k + 1] = (si + orr) * scale;
  }
}

}  // namespace
