// The loop shapes and ramps that the width-generic kernel sources share, written over the
// vector-width policies (see ywide_avx2_vector.h) and included, like them, inside a wide
// build's namespace.
//
// Shape: passes of a few vectors (a vector is one full register of lanes), then, where a pass
// is longer than 32 elements, whole vectors one at a time, then the rest one element at a time
// with the same formula and the same fusing. Each vector is loaded before it is stored and no
// later vector reads what an earlier one wrote, so an output may be the very block of an input
// wherever the kernel allows it.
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
  // The whole vectors after the passes where a pass is longer than the 32-sample sub-blocks
  // some chains run (four vectors of the widest float lanes are 64): those would otherwise go
  // one element at a time.
  if constexpr (kPass > 32) {
    for (; i + kLanes <= n; i += kLanes) vector(i);
  }
  for (; i < n; ++i) one(i);
  return 0;
}

template <int32_t kVectors = kVectorsPerPass, typename Vector, typename One>
inline __attribute__((always_inline)) int32_t FloatPasses(int32_t n, Vector vector, One one) {
  return Passes<FloatLanes::kLanes, kVectors>(n, vector, one);
}

// From this block length on, an output and its input fill half the first-level cache or
// more, and the output's lines have mostly left it before they are written again: each store
// would wait for its line to be read in first. StoreAlignedPasses then prefetches the lines
// for writing, a pass ahead, so they are owned by the time the stores reach them.
constexpr int32_t kPrefetchOutputFrom = 2048;

// Whether lane width A is narrower than B. A build whose half and quarter widths are one type
// would otherwise compare that type's lane count with itself, which clang reports.
template <typename A, typename B>
constexpr bool kNarrower = A::kLanes < B::kLanes;

// out[i] for every i from the inputs at the same positions, for the plain block operations
// whose whole cost is their loads and stores: value(L{}, i) gives out[i, i + L::kLanes) at
// lane width L (FloatLanes or a narrower width of the same build), one(i) gives out[i].
// A store that splits over two cache lines costs about two, so the elements before out's
// first full-vector boundary go one at a time and then a quarter and a half vector, which
// leaves every full-vector store aligned; the rest after the passes takes the same steps
// down. Every element is computed once, by the same formula at every width, and each pass
// loads all its vectors before it stores any, so out may be the input itself.
template <typename Value, typename One>
inline __attribute__((always_inline)) int32_t StoreAlignedPasses(float* out, int32_t n, Value value,
                                                                 One one) {
  using F = FloatLanes;
  using H = HalfFloatLanes;
  using Q = QuarterFloatLanes;
  const auto misaligned = [&](int32_t i, int32_t lanes) {
    return (reinterpret_cast<uintptr_t>(out + i) & (uintptr_t(lanes) * sizeof(float) - 1)) != 0;
  };
  int32_t i = 0;
  if (n >= 2 * F::kLanes && misaligned(0, F::kLanes)) {
    for (; misaligned(i, Q::kLanes) && i < Q::kLanes; ++i) out[i] = one(i);
    if (Q::kLanes < F::kLanes && misaligned(i, 2 * Q::kLanes)) {
      Q::Store(out + i, value(Q{}, i));
      i += Q::kLanes;
    }
    if (kNarrower<Q, H> && misaligned(i, 2 * H::kLanes)) {
      H::Store(out + i, value(H{}, i));
      i += H::kLanes;
    }
  }
  constexpr int32_t kPass = F::kLanes * kVectorsPerPass;
  constexpr int32_t kLine = 64 / sizeof(float);
  const auto pass = [&](int32_t at) {
    F::V v[kVectorsPerPass];
#pragma GCC unroll 8
    for (int32_t k = 0; k < kVectorsPerPass; ++k) v[k] = value(F{}, at + k * F::kLanes);
#pragma GCC unroll 8
    for (int32_t k = 0; k < kVectorsPerPass; ++k) F::Store(out + at + k * F::kLanes, v[k]);
  };
  if (n >= kPrefetchOutputFrom) {
    // Never past the block's end.
    for (; i + 2 * kPass <= n; i += kPass) {
#pragma GCC unroll 8
      for (int32_t k = 0; k < kPass; k += kLine) __builtin_prefetch(out + i + kPass + k, 1, 3);
      pass(i);
    }
  }
  for (; i + kPass <= n; i += kPass) pass(i);
  if (i == n) return 0;
  for (; i + F::kLanes <= n; i += F::kLanes) F::Store(out + i, value(F{}, i));
  if (H::kLanes < F::kLanes && i + H::kLanes <= n) {
    H::Store(out + i, value(H{}, i));
    i += H::kLanes;
  }
  if (kNarrower<Q, H> && i + Q::kLanes <= n) {
    Q::Store(out + i, value(Q{}, i));
    i += Q::kLanes;
  }
  for (; i < n; ++i) out[i] = one(i);
  return 0;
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

// The gains of a float ramp in the baseline build's order, for the block kernels that must
// give its bits: eight running positions, one per element modulo eight, that start at start
// (element 0), start + step and start + k * step (product and sum rounded apart), each advanced
// by eight steps per eight elements, a double rounded to float as it is handed out. Every
// position is its own chain of additions, so no width reaches the same sums in fewer of them;
// a vector of sixteen takes two additions of the one chain vector in turn.
class BaselineOrderRamp {
  using F = FloatLanes;
  using D = DoubleLanes;
  static constexpr int32_t kChains = 8 / D::kLanes;
  static_assert(kChains * D::kLanes == 8 && (F::kLanes == 8 || F::kLanes == 16));

 public:
  BaselineOrderRamp(double start, double step) : advance_(D::Set(8.0 * step)) {
    const double first[8] = {start,              start + step,       start + 2.0 * step,
                             start + 3.0 * step, start + 4.0 * step, start + 5.0 * step,
                             start + 6.0 * step, start + 7.0 * step};
    for (int32_t c = 0; c < kChains; ++c) chains_[c] = D::Load(first + c * D::kLanes);
  }

  F::V Next() {
    if constexpr (F::kLanes == 8) {
      const F::V gains = FloatRampLanes::ToFloats(chains_[0], chains_[1]);
      chains_[0] = D::Add(chains_[0], advance_);
      chains_[1] = D::Add(chains_[1], advance_);
      return gains;
    } else {
      const D::V low = chains_[0];
      chains_[0] = D::Add(low, advance_);
      const F::V gains = FloatRampLanes::ToFloats(low, chains_[0]);
      chains_[0] = D::Add(chains_[0], advance_);
      return gains;
    }
  }

  // The next eight gains, where a vector holds more.
  void NextEight(float* gains) {
    for (int32_t c = 0; c < kChains; ++c) {
      D::StoreFloats(gains + c * D::kLanes, chains_[c]);
      chains_[c] = D::Add(chains_[c], advance_);
    }
  }

 private:
  D::V chains_[kChains];
  D::V advance_;
};

// A float ramp over n elements with the baseline build's gains, for the kernels whose products
// must be its bits (a gain one unit of the last place apart, above 1, is two units of a
// product above 1/2): apply(i, gains) per vector and apply1(i, gain) per element. The whole
// eights take the running positions; the last n % 8 restart at start + i * step (rounded
// apart) and add step per element. Returns the position after the last element.
template <typename Apply, typename Apply1>
inline __attribute__((always_inline)) double RunBaselineOrderRamp(int32_t n, double start,
                                                                  double step, Apply apply,
                                                                  Apply1 apply1) {
  if (n <= 0) return start;
  const int32_t eights = n - n % 8;
  int32_t i = 0;
  if (eights > 0) {
    BaselineOrderRamp ramp(start, step);
    for (; i + FloatLanes::kLanes <= eights; i += FloatLanes::kLanes) apply(i, ramp.Next());
    if (i < eights) {
      float gains[8];
      ramp.NextEight(gains);
      for (int32_t k = 0; k < 8; ++k) apply1(i + k, gains[k]);
      i += 8;
    }
  }
  double v = start + static_cast<double>(i) * step;
  for (; i < n; ++i) {
    apply1(i, Scalar::ToFloat(v));
    v += step;
  }
  return v;
}

}  // namespace
