// The width-generic builds of the block logarithm and exponentials, the output clipping, the
// peak magnitude, and the angles, sines and cosines and double logarithm (dsp/yblockmath.h),
// included inside a wide build's namespace after its policies. Each one computes every element
// exactly
// as the baseline build does: the same range reductions and polynomials in the same order of
// operations (no fused multiply-adds), and the runtime's function for every group of four that
// the baseline hands to it (a group holding an input outside the lanes' range, and the last
// count % 4 elements), so the results are the baseline's to the bit at any width.
#pragma once

#include "dsp/kernels/yblocklog_lanes.h"
#include "dsp/kernels/yfinite_tails.h"

namespace {

template <typename L>
inline __attribute__((always_inline)) typename L::V BlockExpLanes(typename L::V x) {
  using V = typename L::V;
  static constexpr float kExp[6] = {1.9875691500e-4f, 1.3981999507e-3f, 8.3334519073e-3f,
                                    4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f};
  // round(x / ln 2) to even, as the conversion in the default rounding mode gives it.
  const V kf = L::RoundEven(L::Mul(x, L::Set(1.44269504088896341f)));
  const auto k = L::Truncate(kf);
  V r = L::Sub(x, L::Mul(kf, L::Set(kBlockLn2High)));
  r = L::Sub(r, L::Mul(kf, L::Set(kBlockLn2Low)));
  const V z = L::Mul(r, r);
  const V y = L::Add(L::Add(L::Mul(BlockPolynomial<L>(r, kExp), z), r), L::Set(1.0f));
  const V scale = L::FromBits(L::template ShiftLeft<23>(L::IntAdd(k, L::IntSet(127))));
  return L::Mul(y, scale);
}

template <typename D>
inline __attribute__((always_inline)) typename D::V BlockExpDoubleLanes(typename D::V x) {
  using V = typename D::V;
  constexpr double kLn2HighD = 6.93147180369123816490e-01;
  constexpr double kLn2LowD = 1.90821492927058770002e-10;
  const V kf = D::RoundEven(D::Mul(x, D::Set(1.4426950408889634074)));
  V r = D::Sub(x, D::Mul(kf, D::Set(kLn2HighD)));
  r = D::Sub(r, D::Mul(kf, D::Set(kLn2LowD)));
  const auto pair = [r](double a, double b) { return D::Add(D::Set(a), D::Mul(D::Set(b), r)); };
  const V r2 = D::Mul(r, r);
  const V r4 = D::Mul(r2, r2);
  const V t0 = D::Add(pair(1.0 / 2, 1.0 / 6), D::Mul(r2, pair(1.0 / 24, 1.0 / 120)));
  const V t1 = D::Add(pair(1.0 / 720, 1.0 / 5040), D::Mul(r2, pair(1.0 / 40320, 1.0 / 362880)));
  const V t2 = D::Add(pair(1.0 / 3628800, 1.0 / 39916800),
                      D::Mul(r2, pair(1.0 / 479001600, 1.0 / 6227020800)));
  const V p = D::Add(t0, D::Mul(r4, D::Add(t1, D::Mul(r4, t2))));
  const V y = D::Add(D::Set(1.0), D::Add(r, D::Mul(r2, p)));
  // 2^k: k + 1023 sits in the low mantissa bits of k + 2^52 + 1023 (exact for |k| <= 1010),
  // from where the shift moves it into the exponent field.
  const V biased = D::Add(kf, D::Set(4503599627370496.0 + 1023.0));
  return D::Mul(y, D::FromBits(D::template ShiftLeft<52>(D::Bits(biased))));
}

// BlockApply's inputs as they are.
struct BlockInputs {
  template <typename V>
  __attribute__((always_inline)) V operator()(V v) const {
    return v;
  }
};

// The baseline's grouping: whole groups of four run through the lanes when all four inputs are
// within [lo, hi] (NaN is not), else through the runtime's function, as does the tail. The
// inputs are prepare's of x (its vector and its scalar form give the same values).
template <typename L, typename T, typename Lanes, typename Scalar, typename Prepare = BlockInputs>
inline void BlockApply(T* out, const T* x, int32_t n, T lo, T hi, Lanes lanes, Scalar scalar,
                       Prepare prepare = {}) {
  using V = typename L::V;
  constexpr int32_t W = L::kLanes;
  const V low = L::Set(lo);
  const V high = L::Set(hi);
  const auto inside = [&](V v) { return L::And(L::GreaterEqual(v, low), L::GreaterEqual(high, v)); };
  const auto load = [&](const T* p) { return prepare(L::Load(p)); };
  // Groups of four within one vector of lanes whose inputs are not all inside.
  const auto mixed = [&](T* o, const T* in, V v, int32_t count) {
    alignas(64) T y[W];
    L::Store(y, lanes(v));
    for (int32_t g = 0; g < count; g += 4) {
      bool clean = true;
      for (int32_t k = g; k < g + 4; ++k) clean &= prepare(in[k]) >= lo && prepare(in[k]) <= hi;
      for (int32_t k = g; k < g + 4; ++k) o[k] = clean ? y[k] : scalar(prepare(in[k]));
    }
  };
  const int32_t whole = n & ~3;
  int32_t i = 0;
  // Four vectors side by side: each is one long chain of dependent steps.
  for (; i + 4 * W <= whole; i += 4 * W) {
    const V v0 = load(x + i);
    const V v1 = load(x + i + W);
    const V v2 = load(x + i + 2 * W);
    const V v3 = load(x + i + 3 * W);
    if (L::All(L::And(L::And(inside(v0), inside(v1)), L::And(inside(v2), inside(v3))))) {
      const V y0 = lanes(v0);
      const V y1 = lanes(v1);
      const V y2 = lanes(v2);
      const V y3 = lanes(v3);
      L::Store(out + i, y0);
      L::Store(out + i + W, y1);
      L::Store(out + i + 2 * W, y2);
      L::Store(out + i + 3 * W, y3);
    } else {
      for (int32_t j = 0; j < 4 * W; j += W) mixed(out + i + j, x + i + j, load(x + i + j), W);
    }
  }
  for (; i + W <= whole; i += W) {
    const V v = load(x + i);
    if (L::All(inside(v))) {
      L::Store(out + i, lanes(v));
    } else {
      mixed(out + i, x + i, v, W);
    }
  }
  if (i < whole) {
    // The last groups of four, padded to a vector with an input inside the range.
    alignas(64) T padded[W];
    for (int32_t k = 0; k < W; ++k) padded[k] = i + k < whole ? prepare(x[i + k]) : T(1);
    mixed(out + i, x + i, L::Load(padded), whole - i);
  }
  for (i = whole; i < n; ++i) out[i] = scalar(prepare(x[i]));
}

// max(x, floor) as the maximum instruction gives it, in the lanes and in one element.
struct BlockFloor {
  FloatLanes::V floors;
  float floor;
  __attribute__((always_inline)) FloatLanes::V operator()(FloatLanes::V v) const {
    return FloatLanes::Max(floors, v);
  }
  __attribute__((always_inline)) float operator()(float v) const {
    return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(floor), _mm_set_ss(v)));
  }
};

}  // namespace

void LogFloats(float* out, const float* x, int32_t n) {
  BlockApply<FloatLanes>(out, x, n, 1.17549435e-38f, 3.40282347e+38f,
                         [](FloatLanes::V v) { return BlockLogLanes<FloatLanes>(v); },
                         [](float v) { return std::log(v); });
}

namespace {

// FlooredLogFloats the whole way, each group of four tested on its own.
__attribute__((noinline)) void FlooredLogGroups(float* out, const float* x, int32_t n, float floor, float scale) {
  const FloatLanes::V scales = FloatLanes::Set(scale);
  BlockApply<FloatLanes>(
      out, x, n, 1.17549435e-38f, 3.40282347e+38f,
      [scales](FloatLanes::V v) { return FloatLanes::Mul(BlockLogLanes<FloatLanes>(v), scales); },
      [scale](float v) { return std::log(v) * scale; }, BlockFloor{FloatLanes::Set(floor), floor});
}

// The scaled logarithms of four vectors of floored levels, every one of them within the lanes'
// range, into out: four chains side by side.
inline __attribute__((always_inline)) void StoreScaledLogs(float* out, FloatLanes::V m0, FloatLanes::V m1,
                                                           FloatLanes::V m2, FloatLanes::V m3, FloatLanes::V scales) {
  using F = FloatLanes;
  constexpr int32_t W = F::kLanes;
  const F::V y0 = F::Mul(BlockLogLanes<F>(m0), scales);
  const F::V y1 = F::Mul(BlockLogLanes<F>(m1), scales);
  const F::V y2 = F::Mul(BlockLogLanes<F>(m2), scales);
  const F::V y3 = F::Mul(BlockLogLanes<F>(m3), scales);
  F::Store(out, y0);
  F::Store(out + W, y1);
  F::Store(out + 2 * W, y2);
  F::Store(out + 3 * W, y3);
}

// The floored, scaled logarithms of a stretch of kLogStretch floats whose floored values all
// lie within the lanes' range, from x into out (which may be x).
constexpr int32_t kLogStretch = 16 * FloatLanes::kLanes;
inline __attribute__((always_inline)) void StoreStretchLogs(float* out, const float* x, FloatLanes::V floors,
                                                            FloatLanes::V scales) {
  using F = FloatLanes;
  constexpr int32_t W = F::kLanes;
  const auto floored = [&](const float* v) __attribute__((always_inline)) { return F::Max(floors, F::Load(v)); };
  for (int32_t k = 0; k < kLogStretch; k += 4 * W) {
    StoreScaledLogs(out + k, floored(x + k), floored(x + k + W), floored(x + k + 2 * W), floored(x + k + 3 * W),
                    scales);
  }
}

}  // namespace

// With a floor within the normal floats every floored level is at or above the least normal
// one, so only NaN and +infinity, which both fail "at most the largest float", leave the lanes'
// range: one test a vector instead of two, all of a stretch's tests before its logarithms,
// whose loop then holds no call and keeps its constants where the steps read them (the
// general loop kept them on the stack). A stretch with such a level goes the general way,
// whose groups of four start where the whole block's do.
void FlooredLogFloats(float* out, const float* x, int32_t n, float floor, float scale) {
  using F = FloatLanes;
  constexpr int32_t W = F::kLanes;
  int32_t i = 0;
  if (floor >= 1.17549435e-38f && floor <= 3.40282347e+38f) {
    const F::V floors = F::Set(floor);
    const F::V scales = F::Set(scale);
    const F::V highest = F::Set(3.40282347e+38f);
    for (; i + kLogStretch <= n; i += kLogStretch) {
      F::V in = F::GreaterEqual(highest, F::Max(floors, F::Load(x + i)));
#pragma GCC unroll 16
      for (int32_t k = W; k < kLogStretch; k += W) {
        in = F::And(in, F::GreaterEqual(highest, F::Max(floors, F::Load(x + i + k))));
      }
      if (F::All(in)) {
        StoreStretchLogs(out + i, x + i, floors, scales);
      } else {
        FlooredLogGroups(out + i, x + i, kLogStretch, floor, scale);
      }
    }
  }
  if (i < n) FlooredLogGroups(out + i, x + i, n - i, floor, scale);
}

void ExpFloats(float* out, const float* x, int32_t n) {
  BlockApply<FloatLanes>(out, x, n, -87.0f, 88.0f,
                         [](FloatLanes::V v) { return BlockExpLanes<FloatLanes>(v); },
                         [](float v) { return std::exp(v); });
}

void ExpDoubles(double* out, const double* x, int32_t n) {
  BlockApply<DoubleLanes>(out, x, n, -700.0, 700.0,
                          [](DoubleLanes::V v) { return BlockExpDoubleLanes<DoubleLanes>(v); },
                          [](double v) { return std::exp(v); });
}

namespace {

// The baseline's selections by comparison, lane for lane, so every width gives its bits: a
// NaN becomes 0, and a denormal keeps its bits whatever the flush mode (minimum and maximum
// instructions would flush it).
template <typename L>
inline __attribute__((always_inline)) typename L::V ClipSampleLanes(typename L::V v, typename L::V low,
                                                                    typename L::V high) {
  const typename L::V infinity = L::Set(__builtin_inff());
  const typename L::V over = L::Less(high, v);
  const typename L::V under = L::Less(v, low);
  // Ordered: every value but NaN is below +infinity or above -infinity.
  const typename L::V ordered = L::Or(L::Less(v, infinity), L::Less(L::Set(-__builtin_inff()), v));
  const typename L::V keep = L::AndNot(L::Or(over, under), ordered);
  return L::Or(L::And(keep, v), L::Or(L::And(over, high), L::And(under, low)));
}

// The larger of |v| and peak as the maximum instruction gives it with the magnitude first: it
// hands back its second operand (peak) for a NaN and for equal values, so, as in the scalar
// chain "peak < |x| ? |x| : peak", a NaN never wins and, with denormals treated as zero, a
// denormal does not either.
template <typename L>
inline __attribute__((always_inline)) typename L::V GreaterMagnitudeLanes(typename L::V peak, typename L::V v) {
  return L::Max(L::Abs(v), peak);
}

// The end of the peak's four chains: the rest of the block past the last whole vector, padded
// with zeros as the baseline pads its last group, then the largest lane. The chains hold
// magnitudes and the start value only, so no NaN comes in here that was not there from the
// start; the order of the maxima does not change the result.
template <typename L>
inline float FinishPeakChains(typename L::V a, typename L::V b, typename L::V c, typename L::V d, const float* x,
                              int32_t i, int32_t n, float peak) {
  constexpr int32_t W = L::kLanes;
  if (i < n) {
    alignas(64) float rest[W] = {};
    for (int32_t k = i; k < n; ++k) rest[k - i] = x[k];
    b = GreaterMagnitudeLanes<L>(b, L::Load(rest));
  }
  a = L::Max(L::Max(a, b), L::Max(c, d));
  alignas(64) float lanes[W];
  L::Store(lanes, a);
  for (float v : lanes) peak = peak < v ? v : peak;
  return peak;
}

// The largest magnitude bits of x's whole vectors, eight (then four) vectors a step into one
// chain (an integer maximum waits one cycle, so one chain keeps up with the loads); end is
// where the whole vectors stop. A magnitude's bits order as the magnitude does, an infinity's
// lie above every finite one and a NaN's above those.
// With kCopy the whole vectors are stored to copy on the way, so that a copy takes the look
// without a second read.
template <typename L, bool kCopy = false>
inline typename L::I TopMagnitudeBits(const float* x, int32_t n, int32_t& end,
                                      float* copy = nullptr) {
  constexpr int32_t W = L::kLanes;
  const typename L::I magnitude = L::IntSet(0x7fffffff);
  auto bits = [&](int32_t at) {
    const typename L::V v = L::Load(x + at);
    if constexpr (kCopy) L::Store(copy + at, v);
    return L::IntAnd(L::Bits(v), magnitude);
  };
  typename L::I top = L::IntSet(0);
  int32_t i = 0;
  // Eight vectors a step while they last: the loop's own count and branch, paid per step, are
  // then a smaller share of a check that every module's outputs take on every block.
  for (; i + 8 * W <= n; i += 8 * W) {
    const typename L::I first =
        L::IntMax(L::IntMax(bits(i), bits(i + W)), L::IntMax(bits(i + 2 * W), bits(i + 3 * W)));
    const typename L::I second =
        L::IntMax(L::IntMax(bits(i + 4 * W), bits(i + 5 * W)), L::IntMax(bits(i + 6 * W), bits(i + 7 * W)));
    top = L::IntMax(top, L::IntMax(first, second));
  }
  for (; i + 4 * W <= n; i += 4 * W) {
    top = L::IntMax(top, L::IntMax(L::IntMax(bits(i), bits(i + W)), L::IntMax(bits(i + 2 * W), bits(i + 3 * W))));
  }
  for (; i + W <= n; i += W) top = L::IntMax(top, bits(i));
  end = i;
  return top;
}

// Whether every sample lies below a normal level: the whole vectors' top bits against the
// level's, which decides as the floats' comparison does, then the samples after them.
template <typename L>
inline bool BelowNormalLevel(typename L::I top, const float* x, int32_t end, int32_t n, float level) {
  int32_t levelBits = 0;
  std::memcpy(&levelBits, &level, sizeof(levelBits));
  bool quiet = L::All(L::IntLess(top, L::IntSet(levelBits)));
  for (int32_t k = end; quiet && k < n; ++k) quiet = std::fabs(x[k]) < level;
  return quiet;
}

}  // namespace

namespace {

// The clip of a block in which some sample reaches the level (or that the check could not
// clear), out of line: the check before it then needs no stack frame of its own.
__attribute__((noinline)) void ClipReachingSamples(float* x, int32_t n, float level) {
  using L = FloatLanes;
  constexpr int32_t W = L::kLanes;
  const L::V high = L::Set(level);
  const L::V low = L::Set(-level);
  int32_t i = 0;
  for (; i + W <= n; i += W) L::Store(x + i, ClipSampleLanes<L>(L::Load(x + i), low, high));
  if (i < n) {
    alignas(64) float rest[W] = {};
    for (int32_t k = i; k < n; ++k) rest[k - i] = x[k];
    L::Store(rest, ClipSampleLanes<L>(L::Load(rest), low, high));
    for (int32_t k = i; k < n; ++k) x[k] = rest[k - i];
  }
}

// The floats' check of a short block or another level, then the clip where it is needed.
__attribute__((noinline)) void ClipShortOrOddLevel(float* x, int32_t n, float level) {
  using L = FloatLanes;
  constexpr int32_t W = L::kLanes;
  if (n >= W) {
    const L::V high = L::Set(level);
    L::V inside = L::Less(L::Abs(L::Load(x)), high);
    int32_t k = W;
    for (; k + W <= n; k += W) inside = L::And(inside, L::Less(L::Abs(L::Load(x + k)), high));
    bool quiet = L::All(inside);
    for (; quiet && k < n; ++k) quiet = std::fabs(x[k]) < level;
    if (quiet) return;
  }
  ClipReachingSamples(x, n, level);
}

}  // namespace

// Blocks from 32 samples on take the clip's integer check: some chains run sub-blocks of 32
// samples, and at the widest lanes those are only two vectors, which the floats' loop would
// take one sample at a time.
constexpr int32_t kBitsCheckFrom = 32;
static_assert(kBitsCheckFrom >= FloatLanes::kLanes, "the integer check needs a whole vector");

void ClipSamples(float* x, int32_t n, float level) {
  using L = FloatLanes;
  // A block with every sample inside the level, as nearly every one is, reads once and
  // writes nothing: a NaN, an infinity or a sample at the level takes the full form.
  // Every module's outputs pass here on every block, so the check is ClipSamplesPeak's integer
  // maximum (one chain, eight vectors a step), which decides as the floats' comparison does
  // against a normal level; any other level, and a short block, compare the floats.
  if (n >= kBitsCheckFrom && level >= 0x1p-126f) {
    int32_t end = 0;
    const L::I top = TopMagnitudeBits<L>(x, n, end);
    if (BelowNormalLevel<L>(top, x, end, n, level)) return;
    ClipReachingSamples(x, n, level);
    return;
  }
  ClipShortOrOddLevel(x, n, level);
}

float PeakMagnitude(const float* x, int32_t n, float peak) {
  using L = FloatLanes;
  constexpr int32_t W = L::kLanes;
  // Four chains side by side: each step waits on its predecessor's comparison and selection.
  L::V a = L::Set(peak);
  L::V b = a;
  L::V c = a;
  L::V d = a;
  int32_t i = 0;
  for (; i + 4 * W <= n; i += 4 * W) {
    a = GreaterMagnitudeLanes<L>(a, L::Load(x + i));
    b = GreaterMagnitudeLanes<L>(b, L::Load(x + i + W));
    c = GreaterMagnitudeLanes<L>(c, L::Load(x + i + 2 * W));
    d = GreaterMagnitudeLanes<L>(d, L::Load(x + i + 3 * W));
  }
  for (; i + W <= n; i += W) a = GreaterMagnitudeLanes<L>(a, L::Load(x + i));
  return FinishPeakChains<L>(a, b, c, d, x, i, n, peak);
}

namespace {

// The clip where a sample needs it, then PeakMagnitude, out of line: the common block's check
// before it then needs no stack frame of its own.
__attribute__((noinline)) float ClipThenMeasure(float* x, int32_t n, float level, float peak, bool clip) {
  if (clip) ClipSamples(x, n, level);
  return PeakMagnitude(x, n, peak);
}

// The chains' end over the largest bits of the whole vectors and the samples after them.
__attribute__((noinline)) float FinishTopLanes(FloatLanes::I top, const float* x, int32_t i, int32_t n, float peak) {
  const FloatLanes::V lanes = FloatLanes::FromBits(top);
  return FinishPeakChains<FloatLanes>(lanes, lanes, lanes, lanes, x, i, n, peak);
}

}  // namespace

// PeakMagnitude's result and the clip's check from one integer maximum per vector: a
// magnitude's bits order as the magnitude does, an infinity's lie above every finite one and
// a NaN's above those, so the largest bits tell both the peak and whether any sample reaches
// the level. A block that needs no clip gives PeakMagnitude's result (a lane whose largest
// magnitude is a denormal takes PeakMagnitude's own steps, which the denormal flags may
// change); any other is clipped and measured.
float ClipSamplesPeak(float* x, int32_t n, float level, float peak) {
  using L = FloatLanes;
  // The bits compare as the floats do only against a normal level (the denormal flags may
  // make a denormal one 0, and a NaN compares with nothing): a short block or another level
  // takes the floats' check, then the clip where a sample needs it and PeakMagnitude, as the
  // chains give.
  if (n < kBitsCheckFrom || !(level >= 0x1p-126f)) {
    bool quiet = true;
    for (int32_t k = 0; quiet && k < n; ++k) quiet = std::fabs(x[k]) < level;
    return ClipThenMeasure(x, n, level, peak, !quiet);
  }
  int32_t i = 0;
  const L::I top = TopMagnitudeBits<L>(x, n, i);
  const bool quiet = BelowNormalLevel<L>(top, x, i, n, level);
  if (!quiet) return ClipThenMeasure(x, n, level, peak, true);
  if (L::Any(L::And(L::IntLess(L::IntSet(0), top), L::IntLess(top, L::IntSet(0x00800000))))) {
    return ClipThenMeasure(x, n, level, peak, false);
  }
  if (i < n) return FinishTopLanes(top, x, i, n, peak);
  // The lanes hold magnitudes that are 0 or normal, so the largest bits are the largest lane,
  // and the chains' last steps over the lanes come to this one comparison.
  const int32_t largest = L::IntMaxLanes(top);
  float v = 0.0f;
  std::memcpy(&v, &largest, sizeof(v));
  return peak < v ? v : peak;
}

namespace {

// The two channels one after the other, out of line: the common pair's check before it then
// needs no stack frame of its own.
__attribute__((noinline)) float ClipPairInTurn(float* left, float* right, int32_t n, float level, float peak) {
  return ClipSamplesPeak(right, n, level, ClipSamplesPeak(left, n, level, peak));
}

}  // namespace

// Where both channels are whole vectors below a normal level with no lane whose largest
// magnitude is a denormal, each channel's ClipSamplesPeak is the one comparison of its lanes'
// largest bits; the two comparisons in a row come to one over the larger of the two, since
// both are finite magnitudes (sign clear) and the start value wins ties either way. Any other
// pair takes the two calls.
float ClipPairPeak(float* left, float* right, int32_t n, float level, float peak) {
  using L = FloatLanes;
  constexpr int32_t W = L::kLanes;
  if (n >= kBitsCheckFrom && n % W == 0 && level >= 0x1p-126f) {
    // TopMagnitudeBits of both channels in one loop, four vectors of each a step, with no
    // call between: the check runs for the two channels of every module's stereo bus.
    const L::I magnitude = L::IntSet(0x7fffffff);
    auto bits = [&](const float* x) { return L::IntAnd(L::Bits(L::Load(x)), magnitude); };
    L::I topLeft = L::IntSet(0);
    L::I topRight = topLeft;
    int32_t i = 0;
    for (; i + 4 * W <= n; i += 4 * W) {
      const float* a = left + i;
      const float* b = right + i;
      topLeft = L::IntMax(topLeft, L::IntMax(L::IntMax(bits(a), bits(a + W)), L::IntMax(bits(a + 2 * W), bits(a + 3 * W))));
      topRight = L::IntMax(topRight, L::IntMax(L::IntMax(bits(b), bits(b + W)), L::IntMax(bits(b + 2 * W), bits(b + 3 * W))));
    }
    for (; i < n; i += W) {
      topLeft = L::IntMax(topLeft, bits(left + i));
      topRight = L::IntMax(topRight, bits(right + i));
    }
    int32_t levelBits = 0;
    std::memcpy(&levelBits, &level, sizeof(levelBits));
    const L::I zero = L::IntSet(0);
    const L::I normal = L::IntSet(0x00800000);
    const L::I top = L::IntMax(topLeft, topRight);
    auto denormal = [&](L::I t) { return L::And(L::IntLess(zero, t), L::IntLess(t, normal)); };
    if (L::All(L::IntLess(top, L::IntSet(levelBits))) && !L::Any(L::Or(denormal(topLeft), denormal(topRight)))) {
      const int32_t largest = L::IntMaxLanes(top);
      float v = 0.0f;
      std::memcpy(&v, &largest, sizeof(v));
      return peak < v ? v : peak;
    }
  }
  return ClipPairInTurn(left, right, n, level, peak);
}

// The largest magnitude bits of the block: an infinity's and a NaN's lie above every finite
// magnitude's, so one integer maximum per vector tells whether the block is finite. One that
// is not has its NaNs and infinities made 0, as the baseline makes them.
// out = x with every NaN and infinity as +0; out is x or lies apart from it. The look over
// the block finds a finite one at a glance; only a block with a non-finite sample is read again.
template <bool kCopy>
inline void FiniteSamples(float* out, const float* x, int32_t n) {
  using L = FloatLanes;
  int32_t i = 0;
  const L::I top = TopMagnitudeBits<L, kCopy>(x, n, i, out);
  FinishFiniteSamples<kCopy>(out, x, i, n, L::All(L::IntLess(top, L::IntSet(0x7f800000))));
}

void ZeroNonFiniteSamples(float* x, int32_t n) { FiniteSamples<false>(x, x, n); }
void CopyFiniteSamples(float* out, const float* x, int32_t n) {
  out == x ? FiniteSamples<false>(out, x, n) : FiniteSamples<true>(out, x, n);
}

// The baseline's mask and selection, a vector of bins at a time; its scalar tail takes the
// last bins here too, as each bin's result depends on that bin alone.
void MoveLouderBins(double* magnitudes, double* phases, const float* magnitude, const float* phase, double gain,
                    double turn, int32_t n) {
  using D = DoubleLanes;
  constexpr int32_t W = D::kLanes;
  const D::V g = D::Set(gain);
  const D::V t = D::Set(turn);
  int32_t j = 0;
  for (; j + W <= n; j += W) {
    const D::V a = D::Mul(D::LoadFloats(magnitude + j), g);
    const D::V before = D::Load(magnitudes + j);
    const D::V larger = D::Greater(a, before);
    D::Store(magnitudes + j, D::Select(larger, a, before));
    D::Store(phases + j, D::Select(larger, D::Add(D::LoadFloats(phase + j), t), D::Load(phases + j)));
  }
  for (; j < n; ++j) {
    const double a = magnitude[j] * gain;
    if (a > magnitudes[j]) {
      magnitudes[j] = a;
      phases[j] = phase[j] + turn;
    }
  }
}

#include "dsp/kernels/yblockmath_angles.h"

void BinAngles(float* angle, const float* pairs, int32_t n) {
  AngleBlock<FloatLanes>(angle, pairs, n, [](int32_t, int32_t, FloatLanes::V, FloatLanes::V) {});
}

float BinAnglesMagnitudes(float* angle, float* magnitude, const float* pairs, int32_t n) {
  using F = FloatLanes;
  using D = DoubleLanes;
  // The largest magnitude in lanes as each vector is stored: the magnitudes are +0, positive
  // or NaN, which a lane's maximum passes over as PeakMagnitude's chains do, and the order of
  // a maximum is free.
  F::V most = F::Zero();
  float peak = 0.0f;
  AngleBlock<F>(angle, pairs, n, [&](int32_t i, int32_t m, F::V x, F::V y) {
    if (m < F::kLanes) {
      BinMagnitudeBlock<D>(magnitude + i, pairs + 2 * i, m);
      for (int32_t k = i; k < i + m; ++k) peak = peak < magnitude[k] ? magnitude[k] : peak;
      return;
    }
    // The x and y lanes the angles read, widened as they stand: BinMagnitudeBlock's steps on
    // the same doubles, with one store of the whole vector.
    D::V xLow;
    D::V xHigh;
    D::V yLow;
    D::V yHigh;
    FloatRampLanes::Widen(x, xLow, xHigh);
    FloatRampLanes::Widen(y, yLow, yHigh);
    const D::V low = D::Sqrt(D::Add(D::Mul(xLow, xLow), D::Mul(yLow, yLow)));
    const D::V high = D::Sqrt(D::Add(D::Mul(xHigh, xHigh), D::Mul(yHigh, yHigh)));
    const F::V v = FloatRampLanes::ToFloats(low, high);
    F::Store(magnitude + i, v);
    most = F::Max(v, most);
  });
  alignas(64) float lanes[F::kLanes];
  F::Store(lanes, most);
  for (float v : lanes) peak = peak < v ? v : peak;
  return peak;
}

void SineCosineDoubles(double* sine, double* cosine, const double* x, int32_t n) {
  SineCosineBlock<DoubleLanes>(sine, cosine, x, n);
}

void LogDoubles(double* out, const double* x, int32_t n) { LogDoubleBlock<DoubleLanes>(out, x, n); }

void BinFrequencies(double* frequency, double* previous, const float* phase, int32_t n, int32_t first, double advance,
                    double binWidth) {
  BinFrequencyBlock<DoubleLanes>(frequency, previous, phase, n, first, advance, binWidth);
}

void BinMagnitudes(float* magnitude, const float* pairs, int32_t n) { BinMagnitudeBlock<DoubleLanes>(magnitude, pairs, n); }

namespace {

// Whether a float lanes policy forms the pairs' squared magnitudes in order itself
// (kPairSquares and PairSquares).
template <typename L, typename = void>
struct HasPairSquares : std::false_type {};
template <typename L>
struct HasPairSquares<L, std::void_t<decltype(L::kPairSquares)>> : std::bool_constant<L::kPairSquares> {};

// re^2 + im^2 of the pairs in a, b, in order.
template <typename L>
inline __attribute__((always_inline)) typename L::V PairSquaresOf(typename L::V a, typename L::V b) {
  if constexpr (HasPairSquares<L>::value) {
    return L::PairSquares(a, b);
  } else {
    const typename L::V re = L::Evens(a, b);
    const typename L::V im = L::Odds(a, b);
    return L::Add(L::Mul(re, re), L::Mul(im, im));
  }
}

// Every step rounds as the baseline's scalar one does (no fused multiply-add), so each width
// gives its bits; with kScaled each magnitude is then multiplied by g.
template <bool kScaled>
inline __attribute__((always_inline)) void PairMagnitudeBlock(float* magnitude, const float* pairs, int32_t n, float g) {
  using L = FloatLanes;
  constexpr int32_t W = L::kLanes;
  const L::V gains = L::Set(g);
  int32_t i = 0;
  // Four vectors a pass: the loop's steps were a fifth of a vector's instructions.
#pragma GCC unroll 4
  for (; i + W <= n; i += W) {
    const L::V a = L::Load(pairs + 2 * i);
    const L::V b = L::Load(pairs + 2 * i + W);
    const L::V m = L::Sqrt(PairSquaresOf<L>(a, b));
    L::Store(magnitude + i, kScaled ? L::Mul(m, gains) : m);
  }
  for (; i < n; ++i) {
    const float re = pairs[2 * i];
    const float im = pairs[2 * i + 1];
    const float m = std::sqrt(re * re + im * im);
    magnitude[i] = kScaled ? m * g : m;
  }
}

}  // namespace

void PairMagnitudes(float* magnitude, const float* pairs, int32_t n) {
  PairMagnitudeBlock<false>(magnitude, pairs, n, 1.0f);
}

void PairMagnitudesScaled(float* magnitude, const float* pairs, int32_t n, float g) {
  PairMagnitudeBlock<true>(magnitude, pairs, n, g);
}

// One min(x, 0) term of a band gain, a NaN (0 x infinity) taking -6 dB.
template <typename D>
inline __attribute__((always_inline)) typename D::V BandEdgeTerm(typename D::V x) {
  const typename D::V zero = D::Zero();
  const typename D::V term = D::Select(D::Less(x, zero), x, zero);
  return D::Select(D::Unordered(x, x), D::Set(-6.0), term);
}

namespace {

// The shares of BandShares for kFixed bands (0: bandCount of them, at most 16). A count known
// at compile time unrolls the bands and keeps their powers in registers; the steps and their
// order are the same for every count.
template <int32_t kFixed>
inline __attribute__((always_inline)) void BandSharesBlock(float* const* rows, const float* levelDb, const double* upper,
                                                           const double* lower, int32_t n, int32_t bandCountGiven,
                                                           double slope, double scale) {
  using D = DoubleLanes;
  using V = D::V;
  constexpr int32_t W = D::kLanes;
  const int32_t bandCount = kFixed > 0 ? kFixed : bandCountGiven;
  const int32_t whole = n & ~3;
  const V slopes = D::Set(slope);
  const V scales = D::Set(scale);
  const V one = D::Set(1.0);
  // Band d's exponent at a vector of levels: the sum of its edges' terms, scaled.
  const auto exponentOf = [&](V level, int32_t d) __attribute__((always_inline)) {
    V g = D::Zero();
#pragma GCC unroll 4
    for (int32_t j = 0; j < d; ++j) g = D::Add(g, BandEdgeTerm<D>(D::Mul(D::Sub(level, D::Set(upper[j])), slopes)));
#pragma GCC unroll 4
    for (int32_t j = d; j < bandCount - 1; ++j) {
      g = D::Add(g, BandEdgeTerm<D>(D::Mul(D::Sub(D::Set(lower[j]), level), slopes)));
    }
    return D::Mul(g, scales);
  };
  // The shares as floats: a product of two floats is exact in double, so rounding it once
  // gives the float product.
  const auto shareOf = [&](V sum) __attribute__((always_inline)) {
    return D::Select(D::Greater(sum, D::Zero()), D::RoundToFloat(D::Div(one, sum)), one);
  };
  // One vector of bins: the way of the counts without a build of their own, of the last bins
  // and of a step with an exponent outside the lanes' range.
  const auto vectorAt = [&](int32_t i) __attribute__((always_inline)) {
    V power[kFixed > 0 ? kFixed : 16];
    const int32_t count = n - i < W ? n - i : W;
    // The last vector padded with 0 dB; its elements past n are never stored.
    alignas(64) float padded[W];
    const float* source = levelDb + i;
    if (count < W) {
      for (int32_t k = 0; k < W; ++k) padded[k] = k < count ? levelDb[i + k] : 0.0f;
      source = padded;
    }
    const V level = D::LoadFloats(source);
    V sum = D::Zero();
#pragma GCC unroll 4
    for (int32_t d = 0; d < bandCount; ++d) {
      const V x = exponentOf(level, d);
      // A band at full share in every lane (all its terms 0, as most bins are in one band or
      // another) has e^0, which the lanes and the runtime both give as exactly 1.
      if (D::All(D::And(D::GreaterEqual(x, D::Zero()), D::GreaterEqual(D::Zero(), x)))) {
        power[d] = one;
        sum = D::Add(sum, one);
        continue;
      }
      V p = BlockExpDoubleLanes<D>(x);
      // As the block exponential groups them: a group of four with an input outside -700 ..
      // 700 (or NaN), and the last n % 4 elements, take the runtime's function.
      const V inside = D::And(D::GreaterEqual(x, D::Set(-700.0)), D::GreaterEqual(D::Set(700.0), x));
      if (!D::All(inside) || i + W > whole) {
        alignas(64) double exponent[W];
        alignas(64) double lanes[W];
        D::Store(exponent, x);
        D::Store(lanes, p);
        for (int32_t q = 0; q < count; q += 4) {
          bool clean = i + q + 4 <= whole;
          for (int32_t k = q; k < q + 4 && clean; ++k) clean = exponent[k] >= -700.0 && exponent[k] <= 700.0;
          for (int32_t k = q; k < q + 4 && k < count && !clean; ++k) lanes[k] = std::exp(exponent[k]);
        }
        p = D::Load(lanes);
      }
      power[d] = p;
      sum = D::Add(sum, p);
    }
    const V share = shareOf(sum);
#pragma GCC unroll 4
    for (int32_t d = 0; d < bandCount; ++d) {
      if (rows[d] == nullptr) continue;
      const V gain = D::Mul(D::RoundToFloat(power[d]), share);
      float* row = rows[d] + i;
      if (count == W) {
        D::StoreFloats(row, gain);
      } else {
        alignas(64) float rest[W];
        D::StoreFloats(rest, gain);
        for (int32_t k = 0; k < count; ++k) row[k] = rest[k];
      }
    }
  };
  int32_t i = 0;
  if constexpr (kFixed > 0) {
    // Four vectors a step without the test for a band at full share: e^0 is 1 in the lanes as
    // well, and a branch on the levels (a band at full share in one vector of bins and not in
    // the next, half the time in a two-band split of noise) is missed as often as it is taken.
    // The four chains of exponential and division interleave; a step with an input outside
    // -700 .. 700 (or NaN) goes a vector at a time. Each edge's terms are formed once, as the
    // minimum instruction: min(x, 0) returns 0 for NaN, so a NaN product sends its step the
    // vector way too, and a term is never -0, so the first one is the sum 0 + term. At a positive
    // finite scale every exponent is a number at or below 0, so the lowest alone tells whether a
    // vector's exponents lie in the range.
    const bool plain = scale > 0.0 && scale <= 1.7976931348623157e+308;
    const V low = D::Set(-700.0);
    const V high = D::Set(700.0);
    const V zero = D::Zero();
    constexpr int32_t U = 4;
    constexpr int32_t E = kFixed > 1 ? kFixed - 1 : 1;
    float* row[kFixed];
    for (int32_t d = 0; d < kFixed; ++d) row[d] = rows[d];
    // A step's shares are divided and written just before the next step's exponentials, so
    // that the four divisions, whose results nothing else in their step waits for, run beside
    // that step's long chains instead of at the end of their own step (3 to 5 % less time in
    // the shares of a frame's levels, though the powers kept between the steps take more
    // instructions; the gains written beside each vector's own exponential took 9 % more time).
    // The powers and sums of the step not yet written, from bin keptAt (none below 0):
    V keptPower[U][kFixed] = {};
    V kept[U] = {};
    int32_t keptAt = -1;
    // The shares and gains as float lanes: the float product of a rounded power and the
    // rounded share is the double product rounded once, as the vector way rounds it.
    const auto flush = [&]() __attribute__((always_inline)) {
      if (keptAt < 0) return;
#pragma GCC unroll 4
      for (int32_t u = 0; u < U; ++u) {
        const typename D::Floats share = D::ToFloatLanes(D::Div(one, kept[u]));
#pragma GCC unroll 4
        for (int32_t d = 0; d < kFixed; ++d) {
          if (row[d] != nullptr) {
            D::StoreFloatLanes(row[d] + keptAt + u * W, D::MulFloatLanes(D::ToFloatLanes(keptPower[u][d]), share));
          }
        }
      }
      keptAt = -1;
    };
    for (; i + U * W <= whole; i += U * W) {
      V x[U][kFixed];
      V inside = D::GreaterEqual(zero, zero);
#pragma GCC unroll 4
      for (int32_t u = 0; u < U; ++u) {
        const V level = D::LoadFloats(levelDb + i + u * W);
        V above[E];
        V below[E];
#pragma GCC unroll 4
        for (int32_t j = 0; j < kFixed - 1; ++j) {
          const V a = D::Mul(D::Sub(level, D::Set(upper[j])), slopes);
          const V b = D::Mul(D::Sub(D::Set(lower[j]), level), slopes);
          inside = D::AndNot(D::Unordered(a, b), inside);
          above[j] = D::Min(a, zero);
          below[j] = D::Min(b, zero);
        }
#pragma GCC unroll 4
        for (int32_t d = 0; d < kFixed; ++d) {
          V g = zero;
#pragma GCC unroll 4
          for (int32_t j = 0; j < kFixed - 1; ++j) {
            const V term = j < d ? above[j] : below[j];
            g = j == 0 ? term : D::Add(g, term);
          }
          x[u][d] = D::Mul(g, scales);
          if (!plain) {
            inside = D::And(inside, D::And(D::GreaterEqual(x[u][d], low), D::GreaterEqual(high, x[u][d])));
          }
        }
        if (plain) {
          V lowest = x[u][0];
#pragma GCC unroll 4
          for (int32_t d = 1; d < kFixed; ++d) lowest = D::Min(lowest, x[u][d]);
          inside = D::And(inside, D::GreaterEqual(lowest, low));
        }
      }
      if (!D::All(inside)) {
        for (int32_t u = 0; u < U; ++u) vectorAt(i + u * W);
        continue;
      }
      // Every exponent here lies in -700 .. 700, so every power is a positive normal number
      // and so is their sum: 0 + p is p, and the sum needs no test before the division.
      V p[U][kFixed];
      V sum[U];
      // Of two bands a bin outside the fade between them has one exponent 0 and its power
      // exactly 1, so a step none of whose bins lies in the fade needs the exponentials of its
      // smaller exponents alone (the levels of a level split mostly lie apart from its splits).
      // The exponential works lane by lane, so every power has the bits of the full
      // computation. The test is one per step: one per vector would be missed about as often as
      // taken where the levels cross the fade now and then, as a transient split's do.
      bool flat = false;
      if constexpr (kFixed == 2) {
        // No exponent is NaN here, so the least and the greatest of the larger ones tell.
        V least = D::Max(x[0][0], x[0][1]);
        V greatest = least;
#pragma GCC unroll 4
        for (int32_t u = 1; u < U; ++u) {
          const V top = D::Max(x[u][0], x[u][1]);
          least = D::Min(least, top);
          greatest = D::Max(greatest, top);
        }
        flat = !D::Any(D::Or(D::Less(least, zero), D::Greater(greatest, zero)));
      }
      // The step before's gains, whose divisions then run beside this step's exponentials.
      flush();
      if (flat) {
#pragma GCC unroll 4
        for (int32_t u = 0; u < U; ++u) {
          const V lesser = BlockExpDoubleLanes<D>(D::Min(x[u][0], x[u][1]));
          const V first = D::GreaterEqual(x[u][1], x[u][0]);
          p[u][0] = D::Select(first, lesser, one);
          p[u][1] = D::Select(first, one, lesser);
          // Whichever band has the 1: a sum of two is the same in either order.
          sum[u] = D::Add(lesser, one);
        }
      } else {
#pragma GCC unroll 4
        for (int32_t d = 0; d < kFixed; ++d) {
#pragma GCC unroll 4
          for (int32_t u = 0; u < U; ++u) {
            p[u][d] = BlockExpDoubleLanes<D>(x[u][d]);
            sum[u] = d == 0 ? p[u][d] : D::Add(sum[u], p[u][d]);
          }
        }
      }
#pragma GCC unroll 4
      for (int32_t u = 0; u < U; ++u) {
        kept[u] = sum[u];
#pragma GCC unroll 4
        for (int32_t d = 0; d < kFixed; ++d) keptPower[u][d] = p[u][d];
      }
      keptAt = i;
    }
    flush();
  }
  for (; i < n; i += W) vectorAt(i);
}

}  // namespace

void BandShareRows(float* const* rows, const float* levelDb, const double* upper, const double* lower, int32_t n,
                   int32_t bandCount, double slope, double scale) {
  if (n < 1 || bandCount < 1 || bandCount > 16) return;
  // The splitters' usual counts get their own unrolled builds.
  switch (bandCount) {
    case 2:
      BandSharesBlock<2>(rows, levelDb, upper, lower, n, bandCount, slope, scale);
      return;
    case 3:
      BandSharesBlock<3>(rows, levelDb, upper, lower, n, bandCount, slope, scale);
      return;
    case 4:
      BandSharesBlock<4>(rows, levelDb, upper, lower, n, bandCount, slope, scale);
      return;
    default:
      BandSharesBlock<0>(rows, levelDb, upper, lower, n, bandCount, slope, scale);
      return;
  }
}

void BandShares(float* gains, const float* levelDb, const double* upper, const double* lower, int32_t n,
                int32_t bandCount, double slope, double scale) {
  if (n < 1 || bandCount < 1 || bandCount > 16) return;
  float* rows[16];
  for (int32_t d = 0; d < bandCount; ++d) rows[d] = gains + static_cast<int64_t>(d) * n;
  BandShareRows(rows, levelDb, upper, lower, n, bandCount, slope, scale);
}

namespace {

// The steps of the baseline's loop, lane for lane: std::max(a, b) and std::min(a, b) ("a < b ?
// b : a", "b < a ? b : a") as the maximum and minimum instructions with b first, which return
// the second operand for NaN as the selections do; a selection of 0 is a mask. Under the
// denormal flags such an instruction returns a denormal operand as 0 where a selection keeps
// its bits: that operand is a held value or rise, which then meets a floor above the denormals
// and becomes 0 either way.
struct RiseLanes {
  using D = DoubleLanes;
  using F = FloatLanes;
  static constexpr int32_t W = D::kLanes;

  RiseLanes(double reciprocalLength, double rateFactor, double threshold, double decayFactor, double floorLevel)
      : scale(D::Set(reciprocalLength)),
        thresholds(D::Set(threshold)),
        inverse(D::Set(1.0 / threshold)),
        rate(D::Set(rateFactor)),
        decay(D::Set(decayFactor)),
        floor(D::Set(floorLevel)) {
    // The rise's quotient by the threshold without a second division: with y the rounded
    // reciprocal of the threshold t and q the rounded product y c, the remainder c - q t is
    // exact in one fused step, and q + (c - q t) y rounded is the rounded quotient c / t
    // (Markstein's theorem) as long as no step leaves the normal range. A rising lane's
    // dividend lies between 2^-52 times a positive rate factor and the threshold (or is the
    // threshold), so factors within 2^+-400 keep every step normal; the quotients of the lanes
    // that do not rise are masked away. Other factors take the division.
    const auto moderate = [](double v) { return std::fabs(v) >= 0x1p-400 && std::fabs(v) <= 0x1p400; };
    corrected = moderate(threshold) && rateFactor >= 0x1p-400 && rateFactor <= 0x1p400;
    // A lane that does not rise has a ratio of at most 1, so with a positive threshold and a
    // rate factor that is not negative its quotient is at most 0 or NaN: the maximum with the
    // decayed value then gives that value, as the masked 0 does, or a value at most 0 where the
    // masked one is 0, and a positive floor drops both. The mask is then left out.
    unmasked = floorLevel > 0.0 && threshold > 0.0 && !(rateFactor < 0.0);
  }

  // The first half of Pair: the ring and the sums move on, and the ratios of the new means to
  // the old come back (their divisions still under way while the caller goes on). A level that
  // is not finite enters as 0; the test works on the floats, whose bits the ring keeps (under
  // the denormal flags a denormal level stays one in the ring where a round trip through double
  // made it 0, and it is read as 0 there).
  __attribute__((always_inline)) void Ratios(float* l, float* r, double* s, D::V& ratio0, D::V& ratio1) const {
    const F::V in = F::Load(l);
    const F::V finite = F::And(F::GreaterEqual(F::Set(3.40282347e+38f), F::Abs(in)), in);
    const D::V old0 = D::LoadFloats(r);
    const D::V old1 = D::LoadFloats(r + W);
    F::Store(r, finite);
    D::V x0;
    D::V x1;
    FloatRampLanes::Widen(finite, x0, x1);
    ratio0 = Ratio(x0, old0, s);
    ratio1 = Ratio(x1, old1, s + W);
  }

  // The second half of Pair: the held values move on from the ratios, and the levels are stored.
  template <bool kFused, bool kMasked>
  __attribute__((always_inline)) void Levels(float* l, double* h, D::V ratio0, D::V ratio1) const {
    D::StoreFloats(l, Held<kFused, kMasked>(ratio0, h));
    D::StoreFloats(l + W, Held<kFused, kMasked>(ratio1, h + W));
  }

  // The mean of one vector of bins whose finite levels x and ring values old are given over the
  // mean before it (the sums move on).
  __attribute__((always_inline)) D::V Ratio(D::V x, D::V old, double* s) const {
    const D::V tiny = D::Set(1e-8);
    const D::V oldMean = D::Max(tiny, D::Mul(D::Load(s), scale));
    const D::V total = D::Add(D::Load(s), D::Sub(x, old));
    D::Store(s, total);
    return D::Div(D::Max(tiny, D::Mul(total, scale)), oldMean);
  }

  // min(held, 1) of one vector of bins from their ratios (the held values move on).
  template <bool kFused, bool kMasked>
  __attribute__((always_inline)) D::V Held(D::V ratio, double* h) const {
    const D::V one = D::Set(1.0);
    const D::V excess = D::Mul(D::Sub(ratio, one), rate);
    const D::V capped = D::Min(thresholds, excess);
    D::V quotient;
    if constexpr (kFused) {
      const D::V q = D::Mul(capped, inverse);
      quotient = D::MulAdd(D::NegMulAdd(q, thresholds, capped), inverse, q);
    } else {
      quotient = D::Div(capped, thresholds);
    }
    const D::V rise = kMasked ? D::And(D::Greater(ratio, one), quotient) : quotient;
    const D::V kept = D::Max(rise, D::Mul(D::Load(h), decay));
    const D::V live = D::And(D::GreaterEqual(kept, floor), kept);
    D::Store(h, live);
    return D::Min(one, live);
  }

  // Two vectors of bins: the ring, the sums and the held values move on, and min(held, 1) of
  // each bin comes back for its level.
  template <bool kFused, bool kMasked>
  __attribute__((always_inline)) void Pair(float* l, float* r, double* s, double* h) const {
    D::V ratio0;
    D::V ratio1;
    Ratios(l, r, s, ratio0, ratio1);
    Levels<kFused, kMasked>(l, h, ratio0, ratio1);
  }

  // Bins from i to n: whole pairs of vectors (the loop's count and test were a seventh of a
  // lone vector's instructions), then the last bins through padded copies whose padding's
  // results are never stored.
  template <bool kFused, bool kMasked>
  __attribute__((always_inline)) void Rest(float* level, float* ring, double* sum, double* held, int32_t i,
                                           int32_t n) const {
    // The pairs counted before the loop, whose test is then the count's alone. Each pair's
    // ratios are begun two pairs before its held values are worked out from them: the steps
    // after a division wait on it, and in the order of one whole pair after another they
    // filled the queues the instructions wait in, so that few pairs were under way at once.
    int32_t pairs = i < n ? (n - i) / (2 * W) : 0;
    if (pairs == 1) {
      Pair<kFused, kMasked>(level + i, ring + i, sum + i, held + i);
      i += 2 * W;
    } else if (pairs >= 2) {
      D::V first0;
      D::V first1;
      D::V second0;
      D::V second1;
      Ratios(level + i, ring + i, sum + i, first0, first1);
      Ratios(level + i + 2 * W, ring + i + 2 * W, sum + i + 2 * W, second0, second1);
      for (pairs -= 2; pairs > 0; --pairs, i += 2 * W) {
        const int32_t ahead = i + 4 * W;
        D::V next0;
        D::V next1;
        Ratios(level + ahead, ring + ahead, sum + ahead, next0, next1);
        Levels<kFused, kMasked>(level + i, held + i, first0, first1);
        first0 = second0;
        first1 = second1;
        second0 = next0;
        second1 = next1;
      }
      Levels<kFused, kMasked>(level + i, held + i, first0, first1);
      Levels<kFused, kMasked>(level + i + 2 * W, held + i + 2 * W, second0, second1);
      i += 4 * W;
    }
    if (i < n) {
      alignas(64) float l[2 * W] = {};
      alignas(64) float r[2 * W] = {};
      alignas(64) double s[2 * W] = {};
      alignas(64) double h[2 * W] = {};
      const int32_t rest = n - i;
      for (int32_t k = 0; k < rest; ++k) {
        l[k] = level[i + k];
        r[k] = ring[i + k];
        s[k] = sum[i + k];
        h[k] = held[i + k];
      }
      Pair<kFused, kMasked>(l, r, s, h);
      for (int32_t k = 0; k < rest; ++k) {
        level[i + k] = l[k];
        ring[i + k] = r[k];
        sum[i + k] = s[k];
        held[i + k] = h[k];
      }
    }
  }

  // Rest with the build the settings take.
  __attribute__((always_inline)) void Run(float* level, float* ring, double* sum, double* held, int32_t i,
                                          int32_t n) const {
    if (corrected && unmasked) {
      Rest<true, false>(level, ring, sum, held, i, n);
    } else if (corrected) {
      Rest<true, true>(level, ring, sum, held, i, n);
    } else if (unmasked) {
      Rest<false, false>(level, ring, sum, held, i, n);
    } else {
      Rest<false, true>(level, ring, sum, held, i, n);
    }
  }

  D::V scale, thresholds, inverse, rate, decay, floor;
  bool corrected = false;
  bool unmasked = false;
};

}  // namespace

void TransientRise(float* level, float* ring, double* sum, double* held, int32_t n, double reciprocalLength,
                   double rateFactor, double threshold, double decay, double floor) {
  const RiseLanes lanes(reciprocalLength, rateFactor, threshold, decay, floor);
  lanes.Run(level, ring, sum, held, 0, n);
}

// The rises of a stretch of bins, then their logarithms while the stretch is still in the first
// cache, each pass with its own chains side by side (one pass whose every vector waited on its
// division, then on its logarithm, ran slower than the two). A level the rise leaves is at
// most 1 and never NaN (a NaN held value is dropped as 0), so with a floor within the normal
// floats every floored level lies in the range where FlooredLogFloats takes the lanes'
// logarithm: the logarithms need no range test, and the lanes give its bits. Other floors and
// the bins past the last whole stretch take the two passes, whose groups of four start where
// the whole block's do.
void TransientRiseLogs(float* level, float* ring, double* sum, double* held, int32_t n, double reciprocalLength,
                       double rateFactor, double threshold, double decay, double floor, float logFloor,
                       float logScale) {
  using F = FloatLanes;
  const RiseLanes lanes(reciprocalLength, rateFactor, threshold, decay, floor);
  int32_t i = 0;
  if (logFloor >= 1.17549435e-38f && logFloor <= 3.40282347e+38f) {
    const F::V floors = F::Set(logFloor);
    const F::V scales = F::Set(logScale);
    for (; i + kLogStretch <= n; i += kLogStretch) {
      lanes.Run(level, ring, sum, held, i, i + kLogStretch);
      StoreStretchLogs(level + i, level + i, floors, scales);
    }
  }
  if (i < n) {
    lanes.Run(level, ring, sum, held, i, n);
    FlooredLogFloats(level + i, level + i, n - i, logFloor, logScale);
  }
}

// Bins 1 .. n - 1 in vectors of W / 2: both operands split into real and imaginary lanes in
// the same order, which Join undoes.
void MultiplyPackedSpectraDouble(double* x, const double* h, int32_t n) {
  using D = DoubleLanes;
  constexpr int32_t W = D::kLanes;
  if (n < 1) return;
  x[0] *= h[0];
  x[1] *= h[1];
  int32_t k = 1;
  for (; k + W <= n; k += W) {
    D::V xr, xi, hr, hi;
    D::Split(D::Load(x + 2 * k), D::Load(x + 2 * k + W), xr, xi);
    D::Split(D::Load(h + 2 * k), D::Load(h + 2 * k + W), hr, hi);
    const D::V re = D::Sub(D::Mul(xr, hr), D::Mul(xi, hi));
    const D::V im = D::Add(D::Mul(xr, hi), D::Mul(xi, hr));
    D::V a, b;
    D::Join(re, im, a, b);
    D::Store(x + 2 * k, a);
    D::Store(x + 2 * k + W, b);
  }
  for (; k < n; ++k) {
    const double re = x[2 * k] * h[2 * k] - x[2 * k + 1] * h[2 * k + 1];
    const double im = x[2 * k] * h[2 * k + 1] + x[2 * k + 1] * h[2 * k];
    x[2 * k] = re;
    x[2 * k + 1] = im;
  }
}

// The baseline's products in its order, so that each width gives its bits. Every vector reads
// the accumulator hop samples past where it writes, beyond all that was written before it.
void OverlapAddFrame(float* accumulator, float* data, const float* window, int32_t n, int32_t hop, float gain,
                     uint8_t windowed) {
  using L = FloatLanes;
  constexpr int32_t W = L::kLanes;
  if (n < 1) return;
  const bool scaled = gain != 1.0f;
  const L::V g = L::Set(gain);
  int32_t i = 0;
  // One loop for each choice of gain and window, so that no test is left in the loop; two
  // vectors a step, the accumulator loads of both ahead of their stores (each reads hop past
  // where it writes, so the order changes no value).
  const auto run = [&](auto withGain, auto withWindow) __attribute__((always_inline)) {
    const auto frame = [&](int32_t at) __attribute__((always_inline)) {
      L::V v = L::Load(data + at);
      if constexpr (decltype(withGain)::value) v = L::Mul(v, g);
      if constexpr (decltype(withWindow)::value) v = L::Mul(v, L::Load(window + at));
      return v;
    };
    // Two steps a pass, which halves the loop's share of a frame's instructions.
#pragma GCC unroll 2
    for (; i + 2 * W <= n; i += 2 * W) {
      const L::V v0 = frame(i);
      const L::V v1 = frame(i + W);
      const L::V a0 = L::Load(accumulator + i + hop);
      const L::V a1 = L::Load(accumulator + i + W + hop);
      L::Store(data + i, v0);
      L::Store(data + i + W, v1);
      L::Store(accumulator + i, L::Add(a0, v0));
      L::Store(accumulator + i + W, L::Add(a1, v1));
    }
    for (; i + W <= n; i += W) {
      const L::V v = frame(i);
      L::Store(data + i, v);
      L::Store(accumulator + i, L::Add(L::Load(accumulator + i + hop), v));
    }
  };
  if (scaled) {
    if (windowed != 0) {
      run(std::true_type{}, std::true_type{});
    } else {
      run(std::true_type{}, std::false_type{});
    }
  } else if (windowed != 0) {
    run(std::false_type{}, std::true_type{});
  } else {
    run(std::false_type{}, std::false_type{});
  }
  OverlapAddFrameTail(accumulator, data, window, i, n, hop, gain, scaled, windowed);
}

void ScalePairs(float* out, const float* pairs, const float* gain, int32_t n) {
  using L = FloatLanes;
  constexpr int32_t W = L::kLanes;
  int32_t i = 0;
  for (; i + W <= n; i += W) {
    const L::V g = L::Load(gain + i);
    L::V low;
    L::V high;
    L::Interleave(g, g, low, high);
    const L::V a = L::Load(pairs + 2 * i);
    const L::V b = L::Load(pairs + 2 * i + W);
    L::Store(out + 2 * i, L::Mul(a, low));
    L::Store(out + 2 * i + W, L::Mul(b, high));
  }
  for (; i < n; ++i) {
    const float g = gain[i];
    out[2 * i] = pairs[2 * i] * g;
    out[2 * i + 1] = pairs[2 * i + 1] * g;
  }
}
