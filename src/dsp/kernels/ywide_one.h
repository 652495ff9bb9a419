// The one-element policy of the width-generic kernel sources: one float or double with the
// operations that the lane policies offer, with the processor's scalar rules (fused steps
// rounded once, the SSE minimum and maximum), so that a formula written once over a lane
// policy also serves the elements that no longer fill a vector. Included inside a wide
// build's namespace after the policies.
#pragma once

namespace {

// One element, float or double, with the operations the shapes use on lanes.
template <typename T>
struct One {
  using V = T;
  static V Set(double v) { return static_cast<T>(v); }
  static V Zero() { return T(0); }
  static V Add(V a, V b) { return a + b; }
  static V Sub(V a, V b) { return a - b; }
  static V Mul(V a, V b) { return a * b; }
  static V MulAdd(V a, V b, V c) { return Scalar::MulAdd(a, b, c); }
  static V MulSub(V a, V b, V c) { return Scalar::MulAdd(a, b, -c); }
  static V NegMulAdd(V a, V b, V c) { return Scalar::MulAdd(-a, b, c); }
  // The SSE minimum: b unless a < b.
  static V Min(V a, V b) { return Scalar::Min(a, b); }
  // The SSE maximum: b unless a > b, so a NaN in a gives b and a NaN in b gives b.
  static V Max(V a, V b) { return Scalar::Max(a, b); }
  static V Sqrt(V a) { return static_cast<T>(Scalar::Sqrt(a)); }
  static V Abs(V a) {
    if constexpr (sizeof(T) == sizeof(float)) {
      return Scalar::Abs(a);
    } else {
      return _mm_cvtsd_f64(_mm_andnot_pd(_mm_set_sd(-0.0), _mm_set_sd(a)));
    }
  }
  static V Floor(V a) {
    if constexpr (sizeof(T) == sizeof(float)) {
      return Scalar::Floor(a);
    } else {
      const __m128d v = _mm_set_sd(a);
      return _mm_cvtsd_f64(_mm_floor_sd(v, v));
    }
  }
  // The processor's truncation to a 32-bit integer, back in T: out of range and NaN give
  // -2^31, as the lanes' conversion does.
  static V TruncateTo32(V a) {
    if constexpr (sizeof(T) == sizeof(float)) {
      return static_cast<T>(_mm_cvttss_si32(_mm_set_ss(a)));
    } else {
      return static_cast<T>(_mm_cvttsd_si32(_mm_set_sd(a)));
    }
  }
  // odd where the processor's truncation of a to a 32-bit integer is odd, else even.
  static V SelectOdd(V a, V odd, V even) {
    if constexpr (sizeof(T) == sizeof(float)) {
      return (_mm_cvttss_si32(_mm_set_ss(a)) & 1) != 0 ? odd : even;
    } else {
      return (_mm_cvttsd_si32(_mm_set_sd(a)) & 1) != 0 ? odd : even;
    }
  }
  // Comparisons give a plain truth value, which Select takes in place of a lane mask.
  static bool Less(V a, V b) { return a < b; }
  static bool Greater(V a, V b) { return a > b; }
  static bool GreaterEqual(V a, V b) { return a >= b; }
  static V Select(bool mask, V yes, V no) { return mask ? yes : no; }
  static V Load(const T* p) { return *p; }
  static void Store(T* p, V v) { *p = v; }
};

// Whether a policy is one element (the shapes' remainder form).
template <typename L>
constexpr bool kIsOne = false;
template <typename T>
constexpr bool kIsOne<One<T>> = true;

// Whether a policy's lanes (or its one element) are doubles.
template <typename L>
constexpr bool kDoubleLanes = requires { requires L::kDouble; };
template <typename T>
constexpr bool kDoubleLanes<One<T>> = sizeof(T) == sizeof(double);

}  // namespace
