// The loop shapes and ramps that the width-generic kernel sources share, written over the
// vector-width policies (see ywide_avx2_vector.h) and included, like them, inside a wide
// build's namespace.
//
// Shape: passes of a few vectors (a vector is one full register of lanes), then the rest one
// element at a time with the same formula and the same fusing. Each vector is loaded before
// it is stored and no later vector reads what an earlier one wrote, so an output may be the
// very block of an input wherever the kernel allows it.
#pragma once

namespace {

constexpr int32_t kVectorsPerPass = 4;

// vector(i) on whole vectors from 0 in passes of kVectors, then one(i) on the rest.
template <int32_t kLanes, int32_t kVectors = kVectorsPerPass, typename Vector, typename One>
inline __attribute__((always_inline)) int32_t Passes(int32_t n, Vector vector, One one) {
  constexpr int32_t kPass = kLanes * kVectors;
  int32_t i = 0;
  for (; i + kPass <= n; i += kPass) {
    // Unrolled: left as a loop (as -O2 leaves it), the pass's own counter and branch cost a
    // plain block operation such as the scale nearly as much as its loads and stores.
#pragma GCC unroll 8
    for (int32_t v = 0; v < kVectors; ++v) vector(i + v * kLanes);
  }
  for (; i < n; ++i) one(i);
  return 0;
}

template <int32_t kVectors = kVectorsPerPass, typename Vector, typename One>
inline __attribute__((always_inline)) int32_t FloatPasses(int32_t n, Vector vector, One one) {
  return Passes<FloatLanes::kLanes, kVectors>(n, vector, one);
}

template <int32_t kVectors = kVectorsPerPass, typename Vector, typename One>
inline __attribute__((always_inline)) int32_t DoublePasses(int32_t n, Vector vector, One one) {
  return Passes<DoubleLanes::kLanes, kVectors>(n, vector, one);
}

// The float gains of a double ramp, one vector of them per call, in order: the lanes of the
// first start at start + lane * step (one fused multiply-add each), every later vector adds
// kLanes steps in double, and each position is rounded to float as it is handed out.
class FloatRamp {
  using F = FloatLanes;
  using D = DoubleLanes;

 public:
  FloatRamp(double start, double step)
      : low_(D::MulAdd(D::Iota(0), D::Set(step), D::Set(start))),
        high_(D::MulAdd(D::Iota(D::kLanes), D::Set(step), D::Set(start))),
        advance_(D::Set(static_cast<double>(F::kLanes) * step)) {}

  F::V Next() {
    const F::V gains = FloatRampLanes::ToFloats(low_, high_);
    low_ = D::Add(low_, advance_);
    high_ = D::Add(high_, advance_);
    return gains;
  }

 private:
  D::V low_, high_, advance_;
};

// The elements of a float ramp that the vector passes leave: the tail restarts at element
// `done` (one fused multiply-add) and adds step per element. Returns the position after the
// last element.
template <typename Apply>
inline __attribute__((always_inline)) double RampTail(int32_t done, int32_t n, double start,
                                                      double step, Apply apply) {
  double v = Scalar::MulAdd(static_cast<double>(done), step, start);
  for (int32_t i = done; i < n; ++i) {
    apply(i, Scalar::ToFloat(v));
    v += step;
  }
  return v;
}

// A float ramp over n elements: apply(i, gains) per vector, apply1(i, gain) per element, in
// passes of the width's kRampVectorsPerPass vectors.
template <int32_t kVectors = kRampVectorsPerPass, typename Apply, typename Apply1>
inline __attribute__((always_inline)) double RunRamp(int32_t n, double start, double step,
                                                     Apply apply, Apply1 apply1) {
  if (n <= 0) return start;
  constexpr int32_t kPass = FloatLanes::kLanes * kVectors;
  const int32_t done = n - n % kPass;
  if (done > 0) {
    FloatRamp ramp(start, step);
    for (int32_t i = 0; i < done; i += FloatLanes::kLanes) apply(i, ramp.Next());
  }
  return RampTail(done, n, start, step, apply1);
}

}  // namespace
