// The Catmull-Rom step that the wide builds' cubic reads share (the wavetable reads and
// oscillators, the resampler), written over the float vector-width policies and included
// inside a wide build's namespace after them.
#pragma once

namespace {

// Catmull-Rom between y1 (t = 0) and y2 (t = 1), nested from the cubic term, which takes
// half the fraction.
template <typename L>
inline __attribute__((always_inline)) typename L::V CatmullRom(typename L::V y0, typename L::V y1,
                                                               typename L::V y2, typename L::V y3,
                                                               typename L::V t,
                                                               typename L::V halfT) {
  using V = typename L::V;
  const V cubic = L::MulAdd(L::Set(3.0f), L::Sub(y1, y2), L::Sub(y3, y0));
  const V quadratic =
      L::NegMulAdd(L::Set(0.5f), L::MulAdd(L::Set(5.0f), y1, y3), L::MulAdd(L::Set(2.0f), y2, y0));
  const V linear = L::Mul(L::Set(0.5f), L::Sub(y2, y0));
  V y = L::MulAdd(halfT, cubic, quadratic);
  y = L::MulAdd(y, t, linear);
  return L::MulAdd(y, t, y1);
}

inline float CatmullRomOne(float y0, float y1, float y2, float y3, float t, float halfT) {
  const float cubic = Scalar::MulAdd(3.0f, y1 - y2, y3 - y0);
  const float quadratic =
      Scalar::NegMulAdd(0.5f, Scalar::MulAdd(5.0f, y1, y3), Scalar::MulAdd(2.0f, y2, y0));
  const float linear = 0.5f * (y2 - y0);
  float y = Scalar::MulAdd(halfT, cubic, quadratic);
  y = Scalar::MulAdd(y, t, linear);
  return Scalar::MulAdd(y, t, y1);
}

}  // namespace
