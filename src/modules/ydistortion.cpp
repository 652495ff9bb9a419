#include "modules/ydistortion.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "core/yformatter.h"
#include "core/yintlimits.h"
#include "dsp/envelope/yenvelopesegment.h"
#include "dsp/kernels/yamp_kernels.h"
#include "dsp/kernels/yamp_segments_sse2.h"
#include "dsp/kernels/ydestroyer_kernels.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/yblockmath.h"
#include "modules/ymodulefactory.h"
#include "modules/ymodulestate.h"
#include "plugin/yformattedparameter_impl.h"

namespace {

constexpr double kEqual = 1e-10;
constexpr double kLn10 = 2.302585092994046;
constexpr double kLn2 = 0.6931471805599453;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kDriftStep1 = 25.6;
constexpr double kDriftStep2 = 19.692307692307693;
// Designs above this share of the rate would put a section's poles outside the unit circle.
constexpr double kNyquistShare = 0.499;
constexpr int32_t kDriftHoldBlocks = 256;
// The curves drift in steps of this many samples, the block length whose drift per block the
// step sizes were made for.
constexpr int32_t kDriftStepSamples = 512;

const char* const kSkandor = "YSkandor";

double Power10(double exponent) { return std::exp(exponent * kLn10); }

// The amount of a blended stage for this block: ramped from the last block's value when it
// moved, else constant; false when the stage does nothing.
bool BlendAmount(double current, double& last, int32_t n, double& start, double& step) {
  if (std::fabs(current - last) >= kEqual) {
    start = last;
    step = (current - last) / n;
    last = current;
    return true;
  }
  start = current;
  step = 0;
  return std::fabs(current) >= kEqual;
}

// The smallest u of each segment k = 1 .. 7 by YDistortionCurve::SegmentOf, found on the
// ordered doubles between -2 and 2 (the segment never falls as u grows), so that for every u
// but a NaN SegmentOf(u) >= k exactly when u >= the edge k.
struct SegmentEdges {
  double at[9];
  SegmentEdges() {
    // Below everything, and a closing edge that nothing reaches (not even an infinity).
    at[0] = -HUGE_VAL;
    at[8] = std::numeric_limits<double>::quiet_NaN();
    for (int32_t k = 1; k < 8; ++k) {
      double low = -2.0;  // SegmentOf(low) < k
      double high = 2.0;  // SegmentOf(high) >= k
      while (std::nextafter(low, high) != high) {
        double middle = 0.5 * (low + high);
        if (middle == low || middle == high) middle = std::nextafter(low, high);
        (YDistortionCurve::SegmentOf(middle) >= k ? high : low) = middle;
      }
      at[k] = high;
    }
  }
};
const SegmentEdges kSegmentEdges;

// The crusher's blended stage, x + g (S(x) - x) with g ramped from start by step a sample as
// the other stages blend: S(x) the step count of q x, clamped to the 32-bit range (beyond it
// the count saturates), over q, or times the exact reciprocal on a whole-bit grid. Two
// samples in the lanes of a vector, each as the one-sample form works it out.
template <bool kReciprocal>
void CrushSamples(float* x, int32_t n, double q, double reciprocal, double start, double step) {
  auto shape = [q, reciprocal](double v) {
    const double steps = std::clamp(RoundToEven(q * v), double{kInt32Min}, double{kInt32Max});
    return kReciprocal ? steps * reciprocal : steps / q;
  };
  const __m128d shift = _mm_set1_pd(6755399441055744.0);
  const __m128d low = _mm_set1_pd(double{kInt32Min});
  const __m128d high = _mm_set1_pd(double{kInt32Max});
  const __m128d qLane = _mm_set1_pd(q);
  const __m128d reciprocalLane = _mm_set1_pd(reciprocal);
  const __m128d startLane = _mm_set1_pd(start);
  const __m128d stepLane = _mm_set1_pd(step);
  const __m128d two = _mm_set1_pd(2.0);
  __m128d index = _mm_set_pd(1.0, 0.0);
  int32_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128d v = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + i))));
    // RoundToEven's sum and difference, then std::clamp's choices.
    __m128d steps = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(qLane, v), shift), shift);
    steps = _mm_min_pd(high, _mm_max_pd(low, steps));
    const __m128d crushed = kReciprocal ? _mm_mul_pd(steps, reciprocalLane) : _mm_div_pd(steps, qLane);
    const __m128d g = _mm_add_pd(startLane, _mm_mul_pd(stepLane, index));
    const __m128d y = _mm_add_pd(v, _mm_mul_pd(g, _mm_sub_pd(crushed, v)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(x + i), _mm_castps_si128(_mm_cvtpd_ps(y)));
    index = _mm_add_pd(index, two);
  }
  for (; i < n; ++i) {
    const double v = x[i];
    x[i] = static_cast<float>(v + (start + step * i) * (shape(v) - v));
  }
}

// The crusher at its whole amount on a grid of whole bits (q a power of two), four samples at a
// time in floats. The blend x + 1 (S(x) - x) in doubles is S(x) itself while |x| < 2^25: S(x)
// lies within half a step of x, so the difference is exact, and so is the sum. And q x, its
// nearest whole step N and N / q are exact in floats too, but for the one rounding of N / q to
// a float that the double form makes as well. A group with a sample at 2^25 or beyond (or not
// finite) takes the blend as CrushSamples works it out.
void CrushWholeSamples(float* x, int32_t n, double q, double reciprocal) {
  const __m128 scale = _mm_set1_ps(static_cast<float>(q));
  const __m128 back = _mm_set1_ps(static_cast<float>(reciprocal));
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 bound = _mm_set1_ps(33554432.0f);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 v = _mm_loadu_ps(x + i);
    if (_mm_movemask_ps(_mm_cmpnlt_ps(_mm_and_ps(v, magnitude), bound)) != 0) {
      CrushSamples<true>(x + i, 4, q, reciprocal, 1.0, 0.0);
      continue;
    }
    _mm_storeu_ps(x + i, _mm_mul_ps(_mm_cvtepi32_ps(_mm_cvtps_epi32(_mm_mul_ps(v, scale))), back));
  }
  if (i < n) CrushSamples<true>(x + i, n - i, q, reciprocal, 1.0, 0.0);
}

// Two channels of the amp's loop in the two lanes of a vector, each lane worked out as the
// one-channel step works its channel out, bit for bit, or with the steps of the feedback's
// chain in another order (see ProcessAmpLanes). Every sample waits for the one before it
// through the feedback, so the loop's pace is that chain's: a pair in lanes runs one chain where
// two channels side by side ran two, and the input, the delayed term, the ring and the blend
// fill the time the chain leaves free.
struct AmpPair {
  // The curves of the pair, a lane each, in every segment's lanes: the loop works all eight
  // cubics out and keeps the one of u's segment. For the reordered chain each cubic comes times
  // the curve's gain and b0, the feedback section's first coefficient, so that the curve's
  // value goes into the section's sum as it is (the curve's own value is that over b0).
  void Take(double b0, bool reordered) { TakeInto(reinterpret_cast<double*>(&c[0][0]), b0, reordered); }
  // The same into `into` laid out as c (an entry's two lanes in order), which the kernel's
  // record takes as it is: two coefficients of a segment a vector, scaled, then paired up.
  void TakeInto(double* into, double b0, bool reordered) {
    const YDistortionCurve& a = *curves[0];
    const YDistortionCurve& b = curves[1] != nullptr ? *curves[1] : a;
    const __m128d scaleA = _mm_set1_pd(reordered ? b0 * a.gain : 1.0);
    const __m128d scaleB = _mm_set1_pd(reordered ? b0 * b.gain : 1.0);
    for (int32_t k = 0; k < 8; ++k) {
      for (int32_t j = 0; j < 4; j += 2) {
        const __m128d ta = _mm_mul_pd(scaleA, _mm_loadu_pd(&a.coefficients[k][j]));
        const __m128d tb = _mm_mul_pd(scaleB, _mm_loadu_pd(&b.coefficients[k][j]));
        _mm_storeu_pd(into + (j * 8 + k) * 2, _mm_unpacklo_pd(ta, tb));
        _mm_storeu_pd(into + ((j + 1) * 8 + k) * 2, _mm_unpackhi_pd(ta, tb));
      }
    }
    gain = _mm_set_pd(b.gain, a.gain);
  }

  __m128d c[4][8];  // [coefficient][segment], for the reordered chain times b0 and the gain
  __m128d gain;
  __m128d fb;
  __m128d x1;
  __m128d x2;
  __m128d y1;
  __m128d y2;
  // The second lane carries no channel when the first is the last one: it runs on silence.
  YDistortionCurve* curves[2] = {};
  float* ring[2] = {};
  int32_t length[2] = {};
  int32_t position[2] = {};
  float* x[2] = {};
};

}  // namespace

// ---- the amp style table ----

const YDistortionStyle kDistortionStyles[kDistortionStyleCount] = {
    {"Default", 0, 0, {}},
    {"Deep 1", 5, 5, {{1.109306, 3, 3.807378, -24}, {1.109306, 3, 2.278081, -6.820524}, {6.868528, 0, 4.287846, -24}, {2.760307, 0, 3.625737, 11.142857}, {2.760307, 0, 3.025151, -9.795162}}},
    {"Deep 2", 6, 2, {{0.179159, 2, 2.448003, -24}, {1.109306, 2, 1.53101, -24}, {1.91688, 0, 2.073003, 19.531059}, {2.760307, 0, 4.076909, -19.585537}, {3.312369, 0, 2.629643, -12.15286}, {3.974842, 0, 3.608159, 8.319465}}},
    {"Metal 1", 5, 0, {{1.109306, 2, 1.867925, -24}, {3.312369, 0, 3.719487, 11.142857}, {0.704994, 4, 4.05103, -24}, {1.109306, 2, 1.545659, -7.198227}, {5.723773, 0, 3.256596, -8.626063}}},
    {"Metal 2", 6, -1.67, {{1.109306, 2, 1.72144, -20.811151}, {1.109306, 3, 4.032964, -19.453022}, {3.393034, 0, 3.605229, 11.142857}, {9.89068, 0, 3.865971, -12.37217}, {6.868528, 0, 3.180425, -9.717313}, {6.868528, 0, 2.831792, 7.38515}}},
    {"Metal 3", 6, 4, {{0.534966, 0, 4.261479, -24}, {3.312369, 0, 4.279057, -24}, {1.109306, 2, 3.479253, -5.35557}, {1.109306, 3, 4.299565, -24}, {1.109306, 2, 1.384526, -12.759366}, {1.554652, 0, 3.877953, 4.707022}}},
    {"Metal Bright 1", 6, 1.5, {{1.109306, 2, 1.841557, -24}, {1.109306, 3, 4.132573, -23.472854}, {3.312369, 0, 3.209721, -16.053974}, {4.769811, 0, 3.69312, 6.857143}, {2.300256, 0, 2.638432, -8.524951}, {1.109306, 2, 1.551518, -6.726797}}},
    {"Metal Bright 2", 6, -2, {{1.109306, 2, 1.882573, -24}, {2.760307, 0, 3.710698, 16.203049}, {9.89068, 0, 4.15894, 19.337365}, {1.109306, 2, 1.595464, -7.677461}, {9.89068, 0, 3.898198, -12.105015}, {1.5974, 0, 2.612065, -4.575653}}},
    {"Rock 1", 6, -1, {{1.109306, 2, 1.686284, -18.296695}, {4.769811, 0, 3.622807, 12.403198}, {6.868528, 0, 4.103276, -11.499479}, {4.769811, 0, 3.183354, -9.407073}, {9.89068, 0, 2.840581, 8.282744}, {6.868528, 0, 3.863042, 6.8341}}},
    {"Rock 2", 6, 1, {{1.109306, 2, 1.859135, -24}, {0.445805, 0, 4.287846, -24}, {1.109306, 2, 1.554448, -18.636905}, {4.769811, 0, 3.215581, -14.742268}, {5.723773, 0, 3.657964, 9.959796}, {6.868528, 0, 3.901128, -8.05652}}},
    {"Pop", 6, -3, {{0.05, 0, 4.299565, -24}, {1.109306, 2, 1.938237, -24}, {1.109306, 3, 3.842534, -24}, {1.109306, 3, 4.06519, -22.374108}, {0.445805, 0, 3.397221, 10.376613}, {0.924421, 2, 1.475346, -21.931327}}},
    {"Country", 6, 3, {{0.05, 2, 3.089604, -17.342604}, {1.109306, 2, 1.610112, -12.726744}, {5.723773, 0, 4.120854, -23.932879}, {1.331167, 0, 2.213628, 11.879379}, {3.312369, 0, 3.681401, 15.087682}, {9.89068, 0, 2.831792, 13.102349}}},
    {"Alternative", 5, 1, {{0.05, 0, 4.299565, -21.68049}, {1.109306, 2, 1.90894, -24}, {1.109306, 3, 4.185307, -18.820501}, {0.371504, 0, 3.359135, 5.09516}, {1.109306, 2, 1.683354, -4.544441}}},
    {"Bass 1", 6, 4, {{0.05, 0, 4.032964, -24}, {0.124416, 0, 4.299565, -24}, {1.109306, 2, 1.81226, -24}, {1.109306, 3, 4.097417, -24}, {1.109306, 2, 1.569096, -16.919482}, {0.257989, 0, 3.247807, 5.707731}}},
    {"Bass 2", 6, 4, {{0.05, 0, 4.141362, -24}, {1.109306, 2, 1.859135, -24}, {1.109306, 3, 3.810307, -24}, {1.109306, 2, 1.580815, -20.064015}, {1.109306, 3, 4.112065, -24}, {3.974842, 0, 3.385503, -14.261518}}},
};

// ---- the transfer curve ----

void YDistortionCurve::Build(YDistortionCurve& curve, double harshness, double bias, double imperfection,
                             double s1, double s2) {
  const bool even = !(std::fabs(imperfection) >= kEqual);
  // Every drift step rebuilt the curves from a dozen sines even where none of them counts.
  if (Keeps(curve, harshness, bias, imperfection)) return;
  curve.builtHarshness = harshness;
  curve.builtBias = bias;
  curve.even = even;
  ++curve.builds;
  const double a = harshness * harshness;
  const double h = 1.5707963266948965 * a + 1e-10;
  // Knots at -1, -2/3, -1/3, 0, 1/3, 2/3, 1.
  double y[7];
  double s[7];
  for (int32_t i = 0; i < 7; ++i) {
    const double u = (i - 3) / 3.0;
    y[i] = std::sin(h * u) / h;
    s[i] = std::cos(h * u);
  }
  y[3] = 0;
  s[3] = 1;
  if (std::fabs(bias) >= kEqual) {
    const double f = 0.1 + 0.9 * std::max(1 - std::fabs(bias), 0.0);
    const int32_t first = bias > 0 ? 0 : 4;
    for (int32_t i = first; i < first + 3; ++i) {
      y[i] *= f;
      s[i] *= f;
    }
  }
  curve.gain = std::exp((4 * a + 6 * std::fabs(bias)) * (kLn10 / 20));
  if (std::fabs(imperfection) >= kEqual) {
    const double k = 0.1 * imperfection;
    const double in = 0.05 * imperfection;
    const double l = in * s1;
    const double j = in * s2;
    y[2] += k;
    y[1] -= k;
    y[4] -= k;
    y[5] += k;
    s[0] += 0.01 * l;
    s[1] += j;
    s[2] -= l;
    s[3] = 1 + l - j;
    s[4] -= j;
    s[5] += l;
    s[6] += 0.01 * j;
  }
  for (int32_t k = 0; k < 6; ++k) {
    const double u0 = (k - 3) / 3.0;
    const double u1 = (k - 2) / 3.0;
    FitCubicSegment(curve.coefficients[k + 1], YSegmentPoint{u0, y[k]}, s[k], YSegmentPoint{u1, y[k + 1]}, s[k + 1]);
  }
  FitLineSegment(curve.coefficients[0], YSegmentPoint{-1, y[0]}, s[0]);
  FitLineSegment(curve.coefficients[7], YSegmentPoint{1, y[6]}, s[6]);
}

bool YDistortionCurve::Keeps(const YDistortionCurve& curve, double harshness, double bias, double imperfection) {
  const bool even = !(std::fabs(imperfection) >= kEqual);
  return even && curve.even && harshness == curve.builtHarshness && bias == curve.builtBias;
}

void YDistortionCurveLanes::Take(const YDistortionCurve& curve) {
  for (int32_t j = 0; j < 4; ++j) {
    for (int32_t r = 0; r < 4; ++r) c[j][r] = _mm_set_pd(curve.coefficients[2 * r + 1][j], curve.coefficients[2 * r][j]);
  }
  for (int32_t r = 0; r < 4; ++r) {
    opens[r] = _mm_set_pd(kSegmentEdges.at[2 * r + 1], kSegmentEdges.at[2 * r]);
    closes[r] = _mm_set_pd(kSegmentEdges.at[2 * r + 2], kSegmentEdges.at[2 * r + 1]);
  }
  gain = curve.gain;
}

// ---- the gate ----

void YDistortionGate::SetThreshold(double low, double high, double smoothing) {
  if (shaped && low == shapedLow && high == shapedHigh && smoothing == shapedSmoothing && envelope.GetPointCount() == 4) {
    // The same points: the evaluator only starts its search afresh, as after a rebuild.
    evaluator.Update(envelope, false, false);
    return;
  }
  shaped = true;
  shapedLow = low;
  shapedHigh = high;
  shapedSmoothing = smoothing;
  envelope.DeletePoints(false);
  envelope.BumpChangeCounter();
  const double xs[4] = {0, low, high, 1};
  const double ys[4] = {0, 0, high, 1};
  for (int32_t i = 0; i < 4; ++i) {
    YEnvelopePoint point(xs[i], ys[i], 0.0);
    if (i == 1 || i == 2) {
      point.SmoothX1 = smoothing;
      point.SmoothX2 = smoothing;
    }
    envelope.AddPoint(point);
  }
  evaluator.Update(envelope, false, false);
}

double YDistortionGate::Gain(double v) { return v > kEqual ? evaluator.GetValue(v) / v : 0.0; }

// Gain(v[j]) for each j < m (m at most 64), with the evaluator's search from segment to
// segment as GetValue makes it, the straight segments (most of the curve) worked out here as
// their own evaluation does, and the divisions two or four at a time.
bool YDistortionGate::Gains(double* v, int32_t m) {
  alignas(16) double curve[64];
  const int32_t count = evaluator.Segments.count;
  const YEnvelopeSegment* segments = evaluator.Segments.data;
  int32_t s = count > 0 && evaluator.LastSegment < count ? evaluator.LastSegment : count - 1;
  double lastX = evaluator.LastX;
  // A stretch whose levels all stay in the straight segment where the search last ended (a
  // signal above the gate's knees, as a rule) is that segment's for every level, which the
  // search would only confirm level by level: the values and gains are worked out as below,
  // through the kernel table (four at a time in its wide build).
  if (count > 0 && m > 0 && s >= 0 && segments[s].GetKind() == YSegmentKind::Linear) {
    // The walk keeps s for a level above kEqual at or above the segment's start and below its
    // end; ordered comparisons, so a NaN level fails them and takes the walk.
    const double start = s >= 1 ? segments[s - 1].EndX : -__builtin_inf();
    const double end = s < count - 1 ? segments[s].EndX : __builtin_inf();
    const double slope = segments[s].Numbers[2];
    const double offset = segments[s].Numbers[1];
    const double last = v[m - 1];
    if (YVectorKernels::StraightGains(v, m, kEqual, start, end, slope, offset)) {
      evaluator.LastSegment = s;
      evaluator.LastX = last;
      // On the curve's identity line (above its upper knee) every gain is (v + 0) / v, which is
      // 1 for each level the test let through (finite and above kEqual).
      return slope == 1.0 && offset == 0.0;
    }
  }
  for (int32_t j = 0; j < m; ++j) {
    const double x = v[j];
    curve[j] = 0.0;
    if (!(x > kEqual) || count == 0) continue;
    // The walk back is GetValue's for a level below the last one; for any other it stops at
    // once (the last level lies in segment s), so it runs untested: the levels rise and fall
    // at random, and the test was a branch that missed half the time.
    while (s >= 1 && !(x >= segments[s - 1].EndX)) --s;
    while (s < count - 1 && x >= segments[s].EndX) ++s;
    lastX = x;
    const YEnvelopeSegment& segment = segments[s];
    curve[j] = segment.GetKind() == YSegmentKind::Linear ? segment.Numbers[2] * x + segment.Numbers[1]
                                                          : segment.Evaluate(x);
  }
  if (count > 0) {
    evaluator.LastSegment = s;
    evaluator.LastX = lastX;
  }
  // A level at or below kEqual has the gain 0 (its lane's quotient, 0 / v, is dropped).
  const __m128d smallest = _mm_set1_pd(kEqual);
  int32_t j = 0;
  for (; j + 2 <= m; j += 2) {
    const __m128d x = _mm_loadu_pd(v + j);
    const __m128d q = _mm_div_pd(_mm_load_pd(curve + j), x);
    _mm_storeu_pd(v + j, _mm_and_pd(_mm_cmpgt_pd(x, smallest), q));
  }
  for (; j < m; ++j) v[j] = v[j] > kEqual ? curve[j] / v[j] : 0.0;
  return false;
}

namespace {

// Two floats as doubles, and two doubles rounded to floats, in the low halves of the vectors.
inline __m128d LoadTwo(const float* x) {
  return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x))));
}
inline void StoreTwo(float* x, __m128d v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(x), _mm_castps_si128(_mm_cvtpd_ps(v)));
}

// out[j] = in[j] * gains[j] in doubles, rounded to a float, for from <= j < m; two samples a
// step. in may be out: each sample is read before its own place is written, and no other.
void ScaleByGains(const float* in, float* out, const double* gains, int32_t from, int32_t m) {
  int32_t j = from;
  for (; j + 2 <= m; j += 2) StoreTwo(out + j, _mm_mul_pd(LoadTwo(in + j), _mm_loadu_pd(gains + j)));
  for (; j < m; ++j) out[j] = static_cast<float>(in[j] * gains[j]);
}

}  // namespace

// The detector runs in stretches, each step of its own over the whole stretch: the two
// one-poles from sample to sample, the root and the gain curve beside them, each sample as the
// one-sample loop works it out, so the curve's lookups and the roots no longer wait in the
// chain of the recursions. A stereo stretch's gains reach its samples while the next
// stretch's recursions run, in the time those leave free between their steps; each sample
// has the product it had.
void YDistortionGate::Process(double& meanSquare, double& level, float** in, float** out, int32_t n,
                              int32_t channels) {
  if (channels <= 0) return;
  constexpr int32_t kStretch = 64;
  double levels[2][kStretch];
  const double oldWeight = weightOld;
  const double newWeight = weightNew;
  const double rise = attack;
  const double fall = release;
  // A stretch's samples written after the next stretch's read: no channel's samples may be
  // another's.
  const bool carry = channels == 2 && in[0] != in[1] && out[0] != out[1] && out[0] != in[1] && out[1] != in[0];
  // The gains of samples first + from .. first + m - 1; at gains of 1 every sample is as it is.
  auto apply = [&](int32_t first, int32_t from, int32_t m, const double* gains, bool ones) {
    if (from >= m) return;
    if (ones) {
      for (int32_t c = 0; c < channels; ++c) {
        if (out[c] != in[c]) {
          std::memmove(out[c] + first + from, in[c] + first + from, static_cast<size_t>(m - from) * sizeof(float));
        }
      }
      return;
    }
    for (int32_t c = 0; c < channels; ++c) ScaleByGains(in[c] + first, out[c] + first, gains, from, m);
  };
  const double* pending = nullptr;
  int32_t pendingFirst = 0;
  int32_t pendingCount = 0;
  bool pendingOnes = false;
  for (int32_t first = 0, buffer = 0; first < n; first += kStretch, buffer ^= 1) {
    double* const v = levels[buffer];
    const int32_t m = std::min(kStretch, n - first);
    // The detector's steps beside the gains of the stretch before.
    const int32_t carried = pending != nullptr && !pendingOnes ? std::min(m, pendingCount) : 0;
    // The channels' mean power of each sample, times the detector's weight of the new power
    // (the product the recursion's step takes, ready before the step). A pair's powers after
    // the carried steps form in the kernel beside its steps.
    const int32_t formed = channels == 2 ? carried : m;
    if (channels == 1) {
      for (int32_t j = 0; j < m; ++j) {
        const double x = in[0][first + j];
        v[j] = newWeight * (x * x);
      }
    } else if (channels == 2) {
      // Four samples a step, each lane the float products and sum of its sample and the
      // double's halving (exact) of that sum.
      const float* const left = in[0] + first;
      const float* const right = in[1] + first;
      const __m128d half = _mm_set1_pd(0.5);
      const __m128d weight = _mm_set1_pd(newWeight);
      int32_t j = 0;
      for (; j + 4 <= formed; j += 4) {
        const __m128 l = _mm_loadu_ps(left + j);
        const __m128 r = _mm_loadu_ps(right + j);
        const __m128 p = _mm_add_ps(_mm_mul_ps(l, l), _mm_mul_ps(r, r));
        _mm_storeu_pd(v + j, _mm_mul_pd(weight, _mm_mul_pd(half, _mm_cvtps_pd(p))));
        _mm_storeu_pd(v + j + 2, _mm_mul_pd(weight, _mm_mul_pd(half, _mm_cvtps_pd(_mm_movehl_ps(p, p)))));
      }
      for (; j < formed; ++j) {
        const float l = left[j];
        const float r = right[j];
        v[j] = newWeight * (0.5 * static_cast<double>(l * l + r * r));
      }
    } else {
      for (int32_t j = 0; j < m; ++j) {
        double p = 0;
        for (int32_t c = 0; c < channels; ++c) p += static_cast<double>(in[c][first + j] * in[c][first + j]);
        v[j] = newWeight * (p / channels);
      }
    }
    // In locals, so that the chains never go through memory (the state may share it). The two
    // recursions share one loop, so that each runs while the other waits on its last step.
    // The choice between attack and release is a mask: the level crosses its input at random.
    // The mask picks the step's factor while the difference is worked out, so that the
    // product waits on neither; the factor's product and sum are the ones of the step picked,
    // and the factor is the release's with the bits that differ in the attack's flipped where
    // the level rises.
    // Every value sits in both lanes of a vector and every step is a whole-vector one: a
    // one-lane step keeps the register's other lane, and the moves that kept it stood in the
    // level's chain, as did the runtime's test of the power before its root (the power is
    // never negative).
    __m128d power = _mm_set1_pd(meanSquare);
    __m128d smoothed = _mm_set1_pd(level);
    const __m128d oldLane = _mm_set1_pd(oldWeight);
    const __m128d fallLane = _mm_set1_pd(fall);
    const __m128d flipLane = _mm_xor_pd(_mm_set1_pd(rise), fallLane);
    auto detect = [&](int32_t j) __attribute__((always_inline)) {
      power = _mm_add_pd(_mm_mul_pd(oldLane, power), _mm_set1_pd(v[j]));
      const __m128d root = _mm_sqrt_pd(power);
      const __m128d rising = _mm_cmpgt_pd(root, smoothed);
      const __m128d difference = _mm_sub_pd(smoothed, root);
      const __m128d factor = _mm_xor_pd(fallLane, _mm_and_pd(rising, flipLane));
      smoothed = _mm_add_pd(root, _mm_mul_pd(difference, factor));
      _mm_store_sd(v + j, smoothed);
    };
    int32_t j = 0;
    if (carried > 0) {
      // The stretch before's gains on its samples, a sample of each channel a step.
      const double* const gains = pending;
      const float* const inLeft = in[0] + pendingFirst;
      const float* const inRight = in[1] + pendingFirst;
      float* const outLeft = out[0] + pendingFirst;
      float* const outRight = out[1] + pendingFirst;
      // Two samples of each channel a vector step, between two steps of the detector.
      for (; j + 2 <= carried; j += 2) {
        detect(j);
        detect(j + 1);
        const __m128d g = _mm_loadu_pd(gains + j);
        StoreTwo(outLeft + j, _mm_mul_pd(LoadTwo(inLeft + j), g));
        StoreTwo(outRight + j, _mm_mul_pd(LoadTwo(inRight + j), g));
      }
      for (; j < carried; ++j) {
        detect(j);
        outLeft[j] = static_cast<float>(inLeft[j] * gains[j]);
        outRight[j] = static_cast<float>(inRight[j] * gains[j]);
      }
    }
    // The steps with nothing beside them go to the kernel table, whose wide build takes the
    // same steps in fewer instructions.
    double detector[2] = {_mm_cvtsd_f64(power), _mm_cvtsd_f64(smoothed)};
    if (j < m) {
      const float* const left = channels == 2 ? in[0] + first + j : nullptr;
      const float* const right = channels == 2 ? in[1] + first + j : nullptr;
      YVectorKernels::GateDetector(v + j, left, right, m - j, detector, newWeight, oldWeight, rise, fall);
    }
    meanSquare = detector[0];
    level = detector[1];
    if (pending != nullptr) apply(pendingFirst, carried, pendingCount, pending, pendingOnes);
    const bool ones = Gains(v, m);
    if (carry) {
      pending = v;
      pendingFirst = first;
      pendingCount = m;
      pendingOnes = ones;
    } else {
      apply(first, 0, m, v, ones);
    }
  }
  if (pending != nullptr) apply(pendingFirst, 0, pendingCount, pending, pendingOnes);
}

// ---- bias texts ----

YString YDistortionBiasValue::FormatNumber(double v) const {
  const double a = std::fabs(v);
  const char* word = a < 0.25 ? "transistor" : (a < 0.5 ? "tube" : "extreme");
  return YFormatter(YString("{0}% ({1})"))
      .ArgInt(static_cast<int64_t>(std::nearbyint(v * 100)))
      .Arg(YString::ConstructFromAscii(word))
      .GetText();
}

template class YValueParameterOf<YDistortionBiasValue>;

// ---- state ----

void YDistortionState::Prepare(YDistortion& module) {
  const int32_t channels = std::max(module.GetInternalChannelCount(), 0);
  const size_t c = static_cast<size_t>(channels);
  for (auto& f : inputFilters) f.assign(c, YBiquadState{});
  for (auto& f : toneFilters) f.assign(c, YBiquadState{});
  for (auto& f : styleFilters) f.assign(c, YBiquadState{});
  feedback.assign(c, 0.0);
  if (delayCount != channels) {
    delays.reset(channels > 0 ? new YDelayBuffer[c] : nullptr);
    delayCount = channels;
  }
  const int32_t delay = static_cast<int32_t>(0.01 * module.SampleRate);
  for (int32_t k = 0; k < delayCount; ++k) {
    YDelayBuffer& line = delays[static_cast<size_t>(k)];
    line.SetDelay(delay);
    if (line.samples.data != nullptr && line.length > 0) {
      std::memset(line.samples.data, 0, static_cast<size_t>(line.length) * sizeof(float));
    }
    line.position = 0;
  }
  linesFinite = true;
  curves.assign(c, YDistortionCurve{});
  // New curves may lie where the last ones lay, at the same build counts.
  recordCurves[0] = recordCurves[1] = nullptr;
  held.assign(c, 0.0f);
  reducers.assign(c, Reducer{});
  // Sized in place: a restart from silence at unchanged sizes takes no memory.
  SizeZeroedRows(dry, c, std::max(module.MaxSubBlockSize, 1));
  phase1 = 0;
  phase2 = 0;
  blockCounter = 0;
  driftCountdown = 0;
  holdCountdown = 0;
  meanSquare = 0;
  level = 0;
  const double rate = module.SampleRate > 0 ? module.SampleRate : 44100.0;
  phase1 += kDriftStep1 / rate;
  phase2 += kDriftStep2 / rate;
  const double harshness = module.Harshness.GetProcessing();
  const double bias = module.Bias.GetProcessing();
  const double imperfection = module.Imperfection.GetProcessing();
  for (int32_t k = 0; k < channels; ++k) {
    YDistortionCurve::Build(curves[static_cast<size_t>(k)], harshness, bias, imperfection, std::sin(phase1 + k),
                            std::sin(phase2 + k));
  }
}

// ---- the module ----

YDistortion::YDistortion(const YPluginCreationContext& context) : YAudioPlugin(context) {
  SetNames(Text("YDistortion"), Text("Distortion"));
  // The choice keeps the pointer to its item list, so the list outlives every module.
  static const auto names = [] {
    std::array<const char*, kDistortionStyleCount> list{};
    for (int32_t i = 0; i < kDistortionStyleCount; ++i) list[i] = kDistortionStyles[i].name;
    return list;
  }();
  Style.SetItems(names.data(), kDistortionStyleCount);
  styleSectionCount = 0;
  styleGain = 1.0f;
}

void YDistortion::CreateParameters() {
  YAudioPlugin::CreateParameters();
  const bool skandor = productName.FindNoCase(YString::ConstructFromAscii(kSkandor), 0) >= 0;
  auto quiet = [](YParameter& p) { p.optionsA &= static_cast<uint8_t>(~YValueEvent::kMarksOwner); };
  auto decibels = [this](YDecibelParameter& p, const char* label, const char* key, const char* help,
                         double minimum, double maximum, double def) {
    modulestate::InitializeDecibels(p, this, label, key, help, minimum, maximum, def);
  };
  auto percent = [this](YIntPercentParameter& p, const char* label, const char* key,
                        const char* help,
                        double def) { InitializeNumber(p, this, label, key, help, 0, 1, def); };

  InitializeNumber(DryWet, this, "Dry/Wet", "depth",
                   "<name>Dry/Wet</name> defines ratio between dry and wet signals. 100% means fully processed, 0% "
                   "means no processing at all.",
                   0, 1, 1);
  quiet(DryWet);
  DryWet.order = 11;
  decibels(OutputGain, "Output gain", "OutputGain",
           "<name>Output gain</name> defines the power modification applied to the output signal.", -24, 24, 0);
  quiet(OutputGain);
  OutputGain.SetAlternateName(YShortString("Output"));
  OutputGain.optionsC |= YValueEvent::kHasAlternateName;
  OutputGain.optionsA &= static_cast<uint8_t>(~kFirstOptionHighBit);
  YDoubleValue::ConstructGain(GateThreshold.value, -120, 0);
  GateThreshold.value.def = -70;
  GateThreshold.value.Set(-70);
  GateThreshold.minText = Text("Off");
  GateThreshold.InitializeFormatted(this, Text("Gate threshold"), Text("GateThreshold"),
                                    Text("<name>Gate threshold</name> defines the minimum level accepted by the "
                                         "processor."));
  GateThreshold.optionsA &= static_cast<uint8_t>(~kFirstOptionHighBit);
  AmpSimulator.InitializeOnOff(this, Text("Amp simulator"), Text("Distortion"),
                               Text("<name>Amp simulator panel</name> contains the parameters of the distortion amp "
                                    "simulator."),
                               true, !skandor);
  Style.InitializeChoice(this, Text("Style"), Text("Style"),
                         Text("<name>Style</name> provides simulations of typical amp characteristics listed by "
                              "style."),
                         0);
  decibels(Drive, "Drive", "Drive",
           "<name>Drive</name> defines the input gain, the power modification applied to the incoming signal.", -6,
           48, 30);
  quiet(Drive);
  percent(DistortionDryWet, "Dry/Wet", "DistortionDryWet",
          "<name>Dry/Wet</name> defines how powerful the distortion is, thus this is the ratio between dry and wet "
          "signals.",
          1);
  percent(Color, "Color", "DistortionColor",
          "<name>Color</name> affects the frequency range being distorted and the harmonics being generated, thus "
          "the color of the resulting sound.",
          0.3);
  percent(Feedback, "Feedback", "DistortionFeedback",
          "<name>Feedback</name> controls the amount of signal getting back into the amp heavily affecting its "
          "color.",
          0.8);
  percent(Character, "Character", "DistortionCharacter",
          "<name>Character</name> defines the colorization of the feedback sound.", 1);
  InitializeNumber(Bias, this, "Bias", "DistortionBias",
                   "<name>Bias</name> defines the sound color. Zero simulates a transistor sound, nonzero a tube.", -1,
                   1, 0);
  percent(Harshness, "Harshness", "DistortionDepth",
          "<name>Harshness</name> defines the sound character of the distortion.", 0.2);
  percent(Imperfection, "Imperfection", "DistortionImperfection",
          "<name>Imperfection</name> defines how far the plugin emulates imperfect analog circuits, rather than "
          "perfect digital distortions.",
          0.2);
  Destroyer.InitializeOnOff(this, Text("Destroyer"), YString(),
                            Text("<name>Destroyer panel</name> contains parameters of specific proprietary distortion "
                                 "algorithms."),
                            true, skandor);
  quiet(Destroyer);
  percent(Devastator, "Devastator", "Destroyer3", "", 0);
  percent(Fatalizer, "Fatalizer", "Destroyer4", "", 0);
  percent(Annihilator, "Annihilator", "Destroyer1", "", 0);
  percent(Demolisher, "Demolisher", "Destroyer2", "", 0);
  for (YParameter* p : {static_cast<YParameter*>(&Devastator), static_cast<YParameter*>(&Fatalizer),
                        static_cast<YParameter*>(&Annihilator), static_cast<YParameter*>(&Demolisher)}) {
    quiet(*p);
  }
  modulestate::SetLogRange(Reducer, 20, 20000, 20000, Text("Off"));
  Reducer.InitializeLog(this, Text("Reducer"), YString(), YString());
  quiet(Reducer);
  Reducer.order = 110000;
  percent(SampleAndHold, "S&H", "DestroyerSH", "", 0);
  percent(SampleAndHoldCharacter, "S&H character", "PDestroyerSHLength", "", 0.1);
  quiet(SampleAndHold);
  quiet(SampleAndHoldCharacter);
  SampleAndHold.order = 55;
  SampleAndHoldCharacter.order = 55;
  percent(Crusher, "Crusher", "CrusherDryWet",
          "<name>Crusher</name> defines how powerful the bit crusher effect is, thus this is the ratio between dry "
          "and wet signals.",
          0);
  quiet(Crusher);
  InitializeNumber(CrusherBits, this, "Crusher bits", "CrusherBits",
                   "<name>Crusher bits</name> defines number of bits the result is smashed to by the bit crusher. The "
                   "lower the number, the higher the distortion.",
                   1, 5, 2);
  CrusherBits.value.SetFormat(YShortString("{0.2}"));
  quiet(CrusherBits);
  Equalizer.InitializeOnOff(this, Text("Equalizer"), Text("EqEnabled"),
                            Text("<name>Equalizer panel</name> contains the parameters of the equalizer processing the "
                                 "distorted signal. You can use it to emulate specific cabinets as well."),
                            true, !skandor);
  decibels(Bass, "Bass", "EqBass", "", -12, 12, 3);
  decibels(Middle, "Middle", "EqMiddle", "", -12, 12, -3);
  decibels(Presence, "Presence", "EqPresence", "", -12, 12, 3);
  decibels(Treble, "Treble", "EqTreble", "", -12, 12, 0);
  if ((PluginFlags & kPerSlotFlag) != 0) {
    EnsureModulation(&DryWet);
    EnsureModulation(&OutputGain);
    EnsureModulation(&Drive);
  }
  lastAmpWet = DistortionDryWet.GetProcessing();
  recordedDryWet = DryWet.GetProcessing();
  recordedOutputGain = OutputGain.GetProcessing();
  recordedDrive = Drive.GetProcessing();
}

void YDistortion::StartRampsAtTargets() {
  YAudioPlugin::StartRampsAtTargets();
  lastStage[kDevastator] = Devastator.GetProcessing();
  lastStage[kFatalizer] = Fatalizer.GetProcessing();
  lastStage[kAnnihilator] = Annihilator.GetProcessing();
  lastStage[kDemolisher] = Demolisher.GetProcessing();
  lastStage[kCrusher] = Crusher.GetProcessing();
  lastAmpWet = DistortionDryWet.GetProcessing();
}

void YDistortion::ResetProcessing() {
  YAudioPlugin::ResetProcessing();
  ownState.Prepare(*this);
  styleIndex = -1;
  const double r = SampleRate;
  const double e = std::fabs(0.0001 * r) >= kEqual ? std::exp(-10000 / r) : 0.0;
  gate.weightNew = 1 - e;
  gate.weightOld = e;
  gate.attack = std::fabs(0.001 * r) >= kEqual ? std::exp(-1000 / r) : 0.0;
  gate.release = std::fabs(0.02 * r) >= kEqual ? std::exp(-50 / r) : 0.0;
  // The style is redesigned for the new rate at once.
  UpdateParameters();
}

void YDistortion::UpdateParameters() {
  const double rate = SampleRate > 0 ? SampleRate : 44100.0;
  const double limit = kNyquistShare * rate;
  auto limited = [limit](double f) { return std::min(f, limit); };
  const double t = GateThreshold.GetProcessing();
  gateActive = t - kEqual > -120;
  if (gateActive) gate.SetThreshold(std::exp(t * (kLn10 / 20) - kLn10), std::exp(t * (kLn10 / 20)), 1.0);
  const double color = Color.GetProcessing();
  const double treble = Treble.GetProcessing();
  struct Design {
    YBiquadType type;
    double gain;
    double frequency;
    double q;
  } designs[9] = {{YBiquadType::LowPass, 0, std::min(0.499 * rate, 15000.0), 0.7},
                  {YBiquadType::HighPass, 0, 1000 * color + 20, 0.7},
                  {YBiquadType::HighPass, 0, 1000 * color + 20, 0.7},
                  {YBiquadType::LowShelf, Bass.GetProcessing(), 200, 0.7},
                  {YBiquadType::Peak, Middle.GetProcessing() - 6, 750, 1.0},
                  {YBiquadType::Peak, Presence.GetProcessing(), 2500, 0.6},
                  {YBiquadType::HighShelf, treble - 21, 4000, 0.9},
                  {YBiquadType::HighPass, 0, 50, 0.7},
                  {YBiquadType::LowPass, 0, 166.66666666666666 * treble + 8000, 1.0}};
  for (int32_t i = 0; i < 9; ++i) {
    filters[i].Setup(designs[i].type, designs[i].gain, limited(designs[i].frequency), rate, designs[i].q);
  }
  const int32_t s = std::clamp(Style.value.Get(), 0, kDistortionStyleCount - 1);
  if (s == styleIndex) return;
  styleIndex = s;
  const YDistortionStyle& row = kDistortionStyles[s];
  styleSectionCount = row.count;
  styleGain = static_cast<float>(Power10(row.gain / 20));
  if (s == 0) return;
  for (int32_t k = 0; k < std::max(row.count, 1); ++k) {
    const YDistortionStyle::Section& section = row.sections[k];
    styleSections[k].Setup(static_cast<YBiquadType>(section.type), section.gain,
                           limited(std::exp(section.logFrequency * kLn10)), rate, section.q);
  }
}

void YDistortion::UpdateIfParametersChanged(int32_t sampleCount) {
  YAudioPlugin::UpdateIfParametersChanged(sampleCount);
  modulestate::UpdateBlockFlags(
      {{DryWet, recordedDryWet}, {OutputGain, recordedOutputGain}, {Drive, recordedDrive}});
}

int32_t YDistortion::ConstructState(void* memory) { return modulestate::Construct<YDistortionState>(memory, this); }

bool YDistortion::PrepareState(const YMIDINoteEvent& event, void* state) {
  static_cast<void>(event);
  return modulestate::Prepare<YDistortionState>(state, *this);
}

void YDistortion::ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) {
  Process(nullptr, ownState, inputs, outputs, n);
}

int32_t YDistortion::ProcessBlock(void* argument, void* state, float** inputs, float** outputs, int32_t n,
                                  bool ownBuffers) {
  static_cast<void>(ownBuffers);
  Process(argument, modulestate::Find(state, ownState), inputs, outputs, n);
  return 0;
}

void YDistortion::RunFilter(YBiquad& biquad, std::vector<YBiquadState>& states, float** buffers,
                            int32_t n) {
  const int32_t channels = std::min(GetInternalChannelCount(), static_cast<int32_t>(states.size()));
  for (int32_t c = 0; c < channels; ++c) {
    YVectorKernels::ProcessBiquad(&biquad, &states[static_cast<size_t>(c)], buffers[c], buffers[c],
                                  n);
  }
}

bool YDistortion::RunCascade(std::initializer_list<int32_t> sections, std::vector<YBiquadState>* states,
                             int32_t first, float** buffers, int32_t n) {
  const int32_t channels = GetInternalChannelCount();
  YBiquad* stages[9];
  YBiquadState* lists[9];
  YBiquadState* memories[2][9];
  int32_t count = 0;
  // A channel runs when every section has its state: the channels below the shortest list.
  int64_t ready = channels;
  for (const int32_t k : sections) {
    std::vector<YBiquadState>& list = states[k - first];
    stages[count] = &filters[k];
    lists[count++] = list.data();
    ready = std::min(ready, static_cast<int64_t>(list.size()));
  }
  if (count == 0) return false;
  const auto gather = [&](int32_t c, YBiquadState** into) {
    for (int32_t j = 0; j < count; ++j) into[j] = lists[j] + c;
  };
  int32_t c = 0;
  // The sections one after another on each sample in double precision, side by side in the
  // kernel's lanes, rather than each over the whole block with a float buffer between them;
  // the two channels of a pair share the kernel's steps.
  for (; c + 1 < ready; c += 2) {
    gather(c, memories[0]);
    gather(c + 1, memories[1]);
    YVectorKernels::ProcessBiquadCascadeIndirectPair(stages, memories[0], memories[1], count, buffers[c], buffers[c],
                                                     buffers[c + 1], buffers[c + 1], n, false);
  }
  if (c < ready) {
    gather(c, memories[0]);
    YVectorKernels::ProcessBiquadCascadeIndirect(stages, memories[0], count, buffers[c], buffers[c], n, false);
  }
  return ready >= channels;
}

float** YDistortion::DryInputs(YDistortionState& state, float** in, float** out, int32_t n, float** room) {
  const int32_t channels = GetInternalChannelCount();
  bool aliased = false;
  for (int32_t c = 0; c < channels; ++c) aliased = aliased || in[c] == out[c];
  if (!aliased) return in;
  for (int32_t c = 0; c < channels && c < 16; ++c) {
    room[c] = in[c];
    if (in[c] == out[c] && c < static_cast<int32_t>(state.dry.size()) &&
        n <= state.dry[static_cast<size_t>(c)]->count) {
      room[c] = state.dry[static_cast<size_t>(c)]->data;
      std::memcpy(room[c], in[c], static_cast<size_t>(n) * sizeof(float));
    }
  }
  return room;
}

void YDistortion::Process(void* context, YDistortionState& state, float** in, float** out, int32_t n) {
  const int32_t channels = std::min(GetInternalChannelCount(), static_cast<int32_t>(state.curves.size()));
  if (in == nullptr || out == nullptr || n <= 0 || channels <= 0) return;
  const double rate = SampleRate;
  float* dryRoom[16];
  float** dry = DryInputs(state, in, out, n, dryRoom);
  // Every channel's line keeps 10 ms; it already has that length unless the rate changed
  // without a reset.
  const int32_t delay = static_cast<int32_t>(0.01 * rate);
  for (int32_t c = 0; c < channels && c < state.delayCount; ++c) {
    if (state.delays[static_cast<size_t>(c)].GetRequested() != delay) {
      state.delays[static_cast<size_t>(c)].SetDelay(delay);
      state.linesFinite = false;
    }
  }
  // A NaN or infinite sample would stay in every filter, detector and feedback memory of the
  // chain: it enters as silence. The kernel's look over a block finds a finite one at a glance,
  // where a test and a choice of each sample took a scalar step each, and takes the copy to the
  // outputs on its way rather than a pass of its own.
  for (int32_t c = 0; c < channels; ++c) {
    const uintptr_t to = reinterpret_cast<uintptr_t>(out[c]);
    const uintptr_t from = reinterpret_cast<uintptr_t>(in[c]);
    const uintptr_t bytes = static_cast<uintptr_t>(n) * sizeof(float);
    if (to == from || to + bytes <= from || from + bytes <= to) {
      YVectorKernels::CopyFiniteSamples(out[c], in[c], n);
    } else {
      std::memmove(out[c], in[c], static_cast<size_t>(n) * sizeof(float));
      YVectorKernels::ZeroNonFiniteSamples(out[c], n);
    }
  }
  if (gateActive) gate.Process(state.meanSquare, state.level, out, out, n, channels);
  const bool amp = AmpSimulator.IsOn();
  if (amp) {
    if (context != nullptr) {
      ApplyOutputGainAndMix(&Drive, context, out, out, n, 14.0f, channels);
    } else {
      ApplyGainRamp(Drive, out, n, 14.0);
    }
    const bool held = RunCascade({1, 0}, state.inputFilters, 0, out, n);
    ProcessAmp(state, out, n, held);
  }
  PairTail tail;
  if (Destroyer.IsOn() && channels == 2 && PlanPairTail(state, out, n, tail)) {
    ProcessPairTail(state, tail, out, n);
  } else {
    if (Destroyer.IsOn()) ProcessDestroyer(state, out, n);
    for (int32_t c = 0; c < channels; ++c) YVectorKernels::Clamp(out[c], out[c], n, -1.0f, 1.0f);
  }
  if (amp) {
    for (int32_t k = 0; k < styleSectionCount && k < 6; ++k) RunFilter(styleSections[k], state.styleFilters[k], out, n);
  }
  if (Equalizer.IsOn()) RunCascade({3, 4, 5, 6, 7, 8}, state.toneFilters, 3, out, n);
  const double scale = amp ? styleGain * 0.5 : styleGain;
  if (context != nullptr) {
    ApplyOutputGainAndMix(&OutputGain, context, out, out, n, static_cast<float>(scale), channels);
    MixDryWet(&DryWet, context, dry, out, n, false);
  } else {
    ApplyGainRamp(OutputGain, out, n, scale);
    MixDryWetRamp(DryWet, dry, out, n, false);
  }
}

// Counts samples from the state's preparation: every kDriftStepSamples samples the step count
// grows, and from the kDriftHoldBlocks-th step on the phases advance and the curves are built
// anew. A drift that stepped once per host block instead would run at a speed set by the
// host's block size.
struct YDistortion::DriftClock {
  DriftClock(const YDistortionState& state, double sampleRate)
      : phase1(state.phase1), phase2(state.phase2), steps(state.blockCounter),
        countdown(state.driftCountdown), rate(sampleRate > 0 ? sampleRate : 44100.0) {}
  // One sample on; true when the curves must be built for the phases now held.
  bool Tick() {
    bool moved = false;
    if (countdown <= 0) {
      countdown = kDriftStepSamples;
      if (steps >= kDriftHoldBlocks) {
        phase1 += kDriftStep1 / rate;
        phase2 += kDriftStep2 / rate;
        moved = true;
      }
      if (steps < INT32_MAX) ++steps;
    }
    --countdown;
    return moved;
  }
  // n samples on, as n Ticks: each run between two steps in one subtraction.
  void Advance(int32_t n) {
    while (n > 0) {
      Tick();
      --n;
      const int32_t run = std::min(n, countdown);
      countdown -= run;
      n -= run;
    }
  }
  void Store(YDistortionState& state) const {
    state.phase1 = phase1;
    state.phase2 = phase2;
    state.blockCounter = steps;
    state.driftCountdown = countdown;
  }

  double phase1;
  double phase2;
  int32_t steps;
  int32_t countdown;
  double rate;
};

void YDistortion::BuildCurve(YDistortionCurve& curve, int32_t channel, const DriftClock& clock) {
  const double k = static_cast<double>(channel);
  const double harshness = Harshness.GetProcessing();
  const double bias = Bias.GetProcessing();
  const double imperfection = Imperfection.GetProcessing();
  // A curve that Build would keep needs no drift sines (two library calls a channel at every
  // step of the clock).
  if (YDistortionCurve::Keeps(curve, harshness, bias, imperfection)) return;
  YDistortionCurve::Build(curve, harshness, bias, imperfection, std::sin(clock.phase1 + k),
                          std::sin(clock.phase2 + k));
}

template <int32_t kPairs>
void YDistortion::ProcessAmpLanes(YDistortionState& state, float** buffers, int32_t n, int32_t first,
                                  int32_t channels, double t, double delayed, double wet, double step,
                                  bool held) {
  const YBiquad& f = filters[2];
  // With a share fed straight back (t not 0) each sample waits on the one before it through
  // the curve and the feedback section, and the loop reorders that chain's steps to shorten
  // it: each step then lies within a few units of a double's last place of the one-channel
  // step's, and the direct share lets such a difference die away. Without that share the loop
  // closes only through the delay, on whose line no step waits within its length, and there a
  // difference can stay (at full feedback with a soft, drifting curve): the loop then keeps the
  // one-channel step's order, bit for bit.
  const bool reordered = t != 0 && std::isnormal(f.b0) && f.b0 > 0;
  AmpPair pairs[kPairs];
  for (int32_t p = 0; p < kPairs; ++p) {
    AmpPair& pair = pairs[p];
    double x1[2] = {};
    double x2[2] = {};
    double y1[2] = {};
    double y2[2] = {};
    double fb[2] = {};
    for (int32_t l = 0; l < 2; ++l) {
      const int32_t c = first + 2 * p + l;
      if (c >= channels) continue;
      const size_t k = static_cast<size_t>(c);
      const YBiquadState& s = state.inputFilters[2][k];
      x1[l] = s.x1;
      x2[l] = s.x2;
      y1[l] = s.y1;
      y2[l] = s.y2;
      fb[l] = state.feedback[k];
      YDelayBuffer& line = state.delays[k];
      pair.curves[l] = &state.curves[k];
      pair.ring[l] = line.samples.data;
      pair.length[l] = line.length;
      pair.position[l] = line.position;
      pair.x[l] = buffers[c];
    }
    pair.x1 = _mm_loadu_pd(x1);
    pair.x2 = _mm_loadu_pd(x2);
    pair.y1 = _mm_loadu_pd(y1);
    pair.y2 = _mm_loadu_pd(y2);
    pair.fb = _mm_loadu_pd(fb);
    // (The curves go in where the loop takes them: the kernel's record or the pair's c.)
  }
  const __m128d tLane = _mm_set1_pd(t);
  const __m128d b0 = _mm_set1_pd(f.b0);
  // For the reordered chain only, whose b0 is a positive normal number.
  const __m128d overB0 = _mm_set1_pd(reordered ? 1 / f.b0 : 1.0);
  const __m128d b1 = _mm_set1_pd(f.b1);
  const __m128d b2 = _mm_set1_pd(f.b2);
  const __m128d fa1 = _mm_set1_pd(f.fa1);
  const __m128d fa2 = _mm_set1_pd(f.fa2);
  const __m128d stateLow = _mm_set1_pd(-100000.0);
  const __m128d stateHigh = _mm_set1_pd(100000.0);
  const __m128d feedbackLow = _mm_set1_pd(-1000.0);
  const __m128d feedbackHigh = _mm_set1_pd(1000.0);
  __m128d edges[8];  // set where the loop below runs (the kernel's record holds its own)
  const __m128d delayedLane = _mm_set1_pd(delayed);
  const __m128d signBit = _mm_set1_pd(-0.0);
  const __m128d doubleMax = _mm_set1_pd(std::numeric_limits<double>::max());
  // A block that starts from finite memory and finite inputs keeps every u finite (the
  // feedback stays within its clamp, and so does every d it delays): its loop leaves out the
  // test for a u that the curve gives a NaN.
  bool plain = true;
  auto finite = [](const float* v, int32_t count) {
    // v - v is a zero for a finite v (a denormal too, flushed or not) and a NaN for an infinity
    // or a NaN, and an or of zeros and NaNs is a NaN where any lane held one: two steps a vector,
    // four vectors a turn, and one test at the end.
    __m128 a = _mm_setzero_ps();
    __m128 b = _mm_setzero_ps();
    int32_t k = 0;
    for (; k + 16 <= count; k += 16) {
      const __m128 p = _mm_loadu_ps(v + k);
      const __m128 q = _mm_loadu_ps(v + k + 4);
      const __m128 r = _mm_loadu_ps(v + k + 8);
      const __m128 s = _mm_loadu_ps(v + k + 12);
      a = _mm_or_ps(a, _mm_or_ps(_mm_sub_ps(p, p), _mm_sub_ps(q, q)));
      b = _mm_or_ps(b, _mm_or_ps(_mm_sub_ps(r, r), _mm_sub_ps(s, s)));
    }
    for (; k + 4 <= count; k += 4) {
      const __m128 p = _mm_loadu_ps(v + k);
      a = _mm_or_ps(a, _mm_sub_ps(p, p));
    }
    a = _mm_or_ps(a, b);
    bool all = _mm_movemask_ps(_mm_cmpunord_ps(a, a)) == 0;
    for (; k < count; ++k) all = all && std::fabs(v[k]) <= std::numeric_limits<float>::max();
    return all;
  };
  for (const AmpPair& pair : pairs) {
    if (!plain) break;
    // The memory finite, by v - v as finite() looks (a NaN for an infinity or a NaN).
    const __m128d fbAndX = _mm_or_pd(_mm_sub_pd(pair.fb, pair.fb),
                                     _mm_or_pd(_mm_sub_pd(pair.x1, pair.x1), _mm_sub_pd(pair.x2, pair.x2)));
    const __m128d ys = _mm_or_pd(_mm_sub_pd(pair.y1, pair.y1), _mm_sub_pd(pair.y2, pair.y2));
    const __m128d any = _mm_or_pd(fbAndX, ys);
    plain = _mm_movemask_pd(_mm_cmpunord_pd(any, any)) == 0;
    for (int32_t l = 0; l < 2 && plain; ++l) {
      // A block held by the input cascade is finite without a look.
      if (pair.x[l] != nullptr && !held) plain = finite(pair.x[l], n);
      const int32_t length = pair.length[l];
      // A line known to be finite needs no look.
      if (length <= 0 || !plain || state.linesFinite) continue;
      // The values this block reads from before it.
      const int32_t reads = std::min(n, length);
      const int32_t head = std::min(reads, length - pair.position[l]);
      plain = finite(pair.ring[l] + pair.position[l], head) && finite(pair.ring[l], reads - head);
    }
  }
  // One pair whose two channels both have their line, of one length and at one place (the
  // rule: every line keeps the same time): one place for both, and the loop without the
  // tests for a missing channel or line.
  const bool shared = pairs[0].x[1] != nullptr && pairs[0].length[0] > 0 &&
                      pairs[0].length[0] == pairs[0].length[1] && pairs[0].position[0] == pairs[0].position[1];
  DriftClock clock(state, SampleRate);
  auto run = [&](auto sharedTag, auto plainTag, auto reorderedTag) __attribute__((always_inline)) {
    constexpr bool kShared = decltype(sharedTag)::value;
    constexpr bool kPlain = decltype(plainTag)::value;
    constexpr bool kReordered = decltype(reorderedTag)::value;
    const int32_t sharedLength = pairs[0].length[0];
    int32_t place = pairs[0].position[0];
    if constexpr (kPairs == 1 && kShared && kPlain && kReordered) {
      // Redux's loop through the kernel table, whose wide build works the same steps out in
      // wider registers: the pair's curves and section in a record, and the block in runs
      // between the drift clock's steps, each run on the curves of its first sample.
      AmpPair& pair = pairs[0];
      static_assert(sizeof(state.ampRecord) == yamp::kRecordSize * sizeof(double), "the record's size");
      double* const record = state.ampRecord;
      alignas(16) double memory[yamp::kMemorySize];
      const auto keep = [&] {
        for (int32_t l = 0; l < 2; ++l) {
          state.recordCurves[l] = pair.curves[l];
          state.recordBuilds[l] = pair.curves[l]->builds;
        }
        state.recordB0 = f.b0;
      };
      // (b0 compared by its bits: the record holds the curves scaled by it.)
      if (state.recordCurves[0] != pair.curves[0] || state.recordCurves[1] != pair.curves[1] ||
          state.recordBuilds[0] != pair.curves[0]->builds || state.recordBuilds[1] != pair.curves[1]->builds ||
          __builtin_bit_cast(uint64_t, state.recordB0) != __builtin_bit_cast(uint64_t, f.b0)) {
        pair.TakeInto(record + yamp::kCoefficients, f.b0, reordered);
        record[yamp::kEdges] = 0.0;
        for (int32_t k = 1; k < 8; ++k) record[yamp::kEdges + k] = kSegmentEdges.at[k];
        for (int32_t k = yamp::kFa2 + 1; k < yamp::kRecordSize; ++k) record[k] = 0.0;
        keep();
      }
      record[yamp::kDirect] = t;
      record[yamp::kDelayed] = delayed;
      record[yamp::kOverB0] = 1 / f.b0;
      record[yamp::kB1] = f.b1;
      record[yamp::kB2] = f.b2;
      record[yamp::kFa1] = f.fa1;
      record[yamp::kFa2] = f.fa2;
      _mm_store_pd(memory + yamp::kFeedback, pair.fb);
      _mm_store_pd(memory + yamp::kX1, pair.x1);
      _mm_store_pd(memory + yamp::kX2, pair.x2);
      _mm_store_pd(memory + yamp::kY1, pair.y1);
      _mm_store_pd(memory + yamp::kY2, pair.y2);
      for (int32_t i = 0; i < n;) {
        if (clock.Tick()) {
          for (int32_t l = 0; l < 2; ++l) BuildCurve(*pair.curves[l], first + l, clock);
          // A curve without imperfections drifts by no bit, and its build keeps it.
          if (pair.curves[0]->builds != state.recordBuilds[0] || pair.curves[1]->builds != state.recordBuilds[1]) {
            pair.TakeInto(record + yamp::kCoefficients, f.b0, reordered);
            keep();
          }
        }
        // This sample and the ones before the clock's next step, whose Ticks move nothing.
        const int32_t span = std::min(n - i, clock.countdown + 1);
        clock.countdown -= span - 1;
        place = YVectorKernels::AmpLoopPair(pair.x[0], pair.x[1], pair.ring[0], pair.ring[1], memory, record, span, i,
                                            sharedLength, place, wet, step);
        i += span;
      }
      pair.fb = _mm_load_pd(memory + yamp::kFeedback);
      pair.x1 = _mm_load_pd(memory + yamp::kX1);
      pair.x2 = _mm_load_pd(memory + yamp::kX2);
      pair.y1 = _mm_load_pd(memory + yamp::kY1);
      pair.y2 = _mm_load_pd(memory + yamp::kY2);
      pairs[0].position[0] = pairs[0].position[1] = place;
      return;
    }
    for (AmpPair& pair : pairs) pair.Take(f.b0, reordered);
    edges[0] = _mm_setzero_pd();
    for (int32_t k = 1; k < 8; ++k) edges[k] = _mm_set1_pd(kSegmentEdges.at[k]);
    for (int32_t i = 0; i < n; ++i) {
      if (clock.Tick()) {
        for (int32_t p = 0; p < kPairs; ++p) {
          for (int32_t l = 0; l < 2; ++l) {
            if (pairs[p].curves[l] != nullptr) BuildCurve(*pairs[p].curves[l], first + 2 * p + l, clock);
          }
          pairs[p].Take(f.b0, reordered);
        }
      }
      const __m128d blend = _mm_set1_pd(wet + step * i);
      for (AmpPair& pair : pairs) {
        // Lanes set from registers: a vector load over two fresh scalar stores would wait for
        // them to retire, which puts the load in the chain.
        double d0;
        double d1;
        __m128d in;
        if constexpr (kShared) {
          d0 = static_cast<double>(pair.ring[0][place]);
          d1 = static_cast<double>(pair.ring[1][place]);
          in = _mm_set_pd(static_cast<double>(pair.x[1][i]), static_cast<double>(pair.x[0][i]));
        } else {
          d0 = pair.length[0] > 0 ? static_cast<double>(pair.ring[0][pair.position[0]]) : 0.0;
          d1 = pair.length[1] > 0 ? static_cast<double>(pair.ring[1][pair.position[1]]) : 0.0;
          in = _mm_set_pd(pair.x[1] != nullptr ? static_cast<double>(pair.x[1][i]) : 0.0,
                          static_cast<double>(pair.x[0][i]));
        }
        const __m128d d = _mm_set_pd(d1, d0);
        // u = in + t fb + delayed d; the reordered chain adds the delayed term (which waits on
        // no chain) first. At no delayed share the term is a zero of d's sign, which changes
        // nothing but a sum of -0 (from an input of -0) to +0 where d is +0 or above, as the
        // one-channel step's sum does.
        __m128d u;
        if constexpr (kReordered) {
          u = _mm_add_pd(_mm_add_pd(in, _mm_mul_pd(delayedLane, d)), _mm_mul_pd(tLane, pair.fb));
        } else {
          u = _mm_add_pd(_mm_add_pd(in, _mm_mul_pd(tLane, pair.fb)), _mm_mul_pd(delayedLane, d));
        }
        // u's segment's cubic: in Estrin's form for the reordered chain (its steps are the
        // baseline kernel's), in Horner's form, the one-channel step's, otherwise.
        __m128d s;
        if constexpr (kReordered) {
          s = yamp::sse2::EstrinCurve(pair.c, edges, u);
        } else {
          __m128d p[8];
          for (int32_t k = 0; k < 8; ++k) {
            __m128d q = _mm_add_pd(_mm_mul_pd(pair.c[0][k], u), pair.c[1][k]);
            q = _mm_add_pd(_mm_mul_pd(q, u), pair.c[2][k]);
            p[k] = _mm_add_pd(_mm_mul_pd(q, u), pair.c[3][k]);
          }
          s = yamp::sse2::PickSegment(edges, u, p);
        }
        __m128d y;
        __m128d w;
        if constexpr (kReordered) {
          if constexpr (!kPlain) {
            // An infinite or NaN u (only a block that is not plain can hold one): the curve
            // gives it a NaN, which no segment's lanes hold.
            const __m128d lost = _mm_cmpnle_pd(_mm_andnot_pd(signBit, u), doubleMax);
            if (_mm_movemask_pd(lost) != 0) s = _mm_or_pd(s, lost);
          }
          // s is b0 y; y itself waits on no later step of the chain.
          y = _mm_mul_pd(s, overB0);
          // The feedback section, b0 y + (b1 x1 + b2 x2) + (fa1 y1 + fa2 y2): the terms of its
          // memory, ready before the curve's value, summed apart, so that one sum follows the
          // curve on the chain.
          const __m128d memory = _mm_add_pd(_mm_add_pd(_mm_mul_pd(b1, pair.x1), _mm_mul_pd(b2, pair.x2)),
                                            _mm_add_pd(_mm_mul_pd(fa1, pair.y1), _mm_mul_pd(fa2, pair.y2)));
          w = _mm_add_pd(s, memory);
        } else {
          y = _mm_mul_pd(pair.gain, s);
          if (!kPlain && _mm_movemask_pd(_mm_cmpunord_pd(u, u)) != 0) {
            // A NaN lies in no segment's lanes; the curve gives it its middle segment.
            alignas(16) double us[2];
            alignas(16) double ys[2];
            _mm_store_pd(us, u);
            _mm_store_pd(ys, y);
            for (int32_t l = 0; l < 2; ++l) {
              if (!(us[l] == us[l]) && pair.curves[l] != nullptr) ys[l] = pair.curves[l]->Evaluate(us[l]);
            }
            y = _mm_load_pd(ys);
          }
          w = _mm_mul_pd(b0, y);
          w = _mm_add_pd(w, _mm_mul_pd(b1, pair.x1));
          w = _mm_add_pd(w, _mm_mul_pd(b2, pair.x2));
          w = _mm_add_pd(w, _mm_mul_pd(fa1, pair.y1));
          w = _mm_add_pd(w, _mm_mul_pd(fa2, pair.y2));
        }
        pair.x2 = pair.x1;
        pair.x1 = y;
        pair.y2 = pair.y1;
        // std::clamp's choices (a NaN passes); the feedback's narrower clamp of the state's is
        // the same clamp of w, which no longer waits for the state's.
        pair.y1 = _mm_min_pd(stateHigh, _mm_max_pd(stateLow, w));
        pair.fb = _mm_min_pd(feedbackHigh, _mm_max_pd(feedbackLow, w));
        alignas(16) float out[4];
        _mm_store_ps(out, _mm_cvtpd_ps(_mm_add_pd(in, _mm_mul_pd(blend, _mm_sub_pd(y, in)))));
        if constexpr (kShared) {
          alignas(16) float back[4];
          _mm_store_ps(back, _mm_cvtpd_ps(pair.fb));
          pair.ring[0][place] = back[0];
          pair.ring[1][place] = back[1];
          if (++place >= sharedLength) place = 0;
          pair.x[0][i] = out[0];
          pair.x[1][i] = out[1];
        } else {
          const double fb[2] = {_mm_cvtsd_f64(pair.fb), _mm_cvtsd_f64(_mm_unpackhi_pd(pair.fb, pair.fb))};
          for (int32_t l = 0; l < 2; ++l) {
            if (pair.length[l] > 0) {
              pair.ring[l][pair.position[l]] = static_cast<float>(fb[l]);
              if (++pair.position[l] >= pair.length[l]) pair.position[l] = 0;
            }
          }
          pair.x[0][i] = out[0];
          if (pair.x[1] != nullptr) pair.x[1][i] = out[1];
        }
      }
    }
    if constexpr (kShared) pairs[0].position[0] = pairs[0].position[1] = place;
  };
  auto runAs = [&](auto sharedTag) __attribute__((always_inline)) {
    if (plain && reordered) {
      run(sharedTag, std::true_type{}, std::true_type{});
    } else if (plain) {
      run(sharedTag, std::true_type{}, std::false_type{});
    } else if (reordered) {
      run(sharedTag, std::false_type{}, std::true_type{});
    } else {
      run(sharedTag, std::false_type{}, std::false_type{});
    }
  };
  bool ran = false;
  if constexpr (kPairs == 1) {
    if (shared) {
      runAs(std::true_type{});
      ran = true;
    }
  }
  if (!ran) runAs(std::false_type{});
  // A block that is not plain may have fed a NaN or an infinity back into a line.
  if (!plain) state.linesFinite = false;
  for (int32_t p = 0; p < kPairs; ++p) {
    AmpPair& pair = pairs[p];
    alignas(16) double x1[2];
    alignas(16) double x2[2];
    alignas(16) double y1[2];
    alignas(16) double y2[2];
    alignas(16) double fb[2];
    _mm_store_pd(x1, pair.x1);
    _mm_store_pd(x2, pair.x2);
    _mm_store_pd(y1, pair.y1);
    _mm_store_pd(y2, pair.y2);
    _mm_store_pd(fb, pair.fb);
    for (int32_t l = 0; l < 2; ++l) {
      const int32_t c = first + 2 * p + l;
      if (c >= channels) continue;
      const size_t k = static_cast<size_t>(c);
      YBiquadState& s = state.inputFilters[2][k];
      s.x1 = x1[l];
      s.x2 = x2[l];
      s.y1 = y1[l];
      s.y2 = y2[l];
      state.feedback[k] = fb[l];
      state.delays[k].position = pair.position[l];
    }
  }
}

void YDistortion::ProcessAmp(YDistortionState& state, float** buffers, int32_t n, bool held) {
  const double harshness = Harshness.GetProcessing();
  const double o = std::sqrt(std::max(Feedback.GetProcessing(), 0.0)) * (0.8 - 0.3 * harshness) *
                   (1 - 0.4 * std::fabs(Bias.GetProcessing()));
  const double t = Character.GetProcessing() * o;
  const double delayed = o - t;
  double wet = 0;
  double step = 0;
  // Every channel runs the same clock over the block; the state keeps where it ended.
  DriftClock end(state, SampleRate);
  end.Advance(n);
  struct Keep {
    const DriftClock& clock;
    YDistortionState& state;
    ~Keep() { clock.Store(state); }
  } keep{end, state};
  if (!BlendAmount(DistortionDryWet.GetProcessing(), lastAmpWet, n, wet, step)) {
    // The stage is silent, but its curves drift on as if it ran.
    if (end.phase1 != state.phase1) {
      for (size_t c = 0; c < state.curves.size(); ++c) BuildCurve(state.curves[c], static_cast<int32_t>(c), end);
    }
    return;
  }
  const YBiquad& f = filters[2];
  const int32_t channels = std::min(GetInternalChannelCount(), static_cast<int32_t>(state.curves.size()));
  // Channels on buffers of their own run in lanes, four at a time; two on one buffer run
  // sample by sample below, one after the other as each reads what the one before wrote.
  bool apart = channels <= 16;
  for (int32_t a = 0; apart && a < channels; ++a) {
    for (int32_t b = a + 1; apart && b < channels; ++b) apart = buffers[a] != buffers[b];
  }
  for (int32_t a = 0; apart && a < channels; ++a) {
    const size_t k = static_cast<size_t>(a);
    apart = k < state.feedback.size() && k < state.inputFilters[2].size() && a < state.delayCount;
  }
  if (apart) {
    int32_t c = 0;
    for (; c + 2 < channels; c += 4) ProcessAmpLanes<2>(state, buffers, n, c, channels, t, delayed, wet, step, held);
    if (c < channels) ProcessAmpLanes<1>(state, buffers, n, c, channels, t, delayed, wet, step, held);
    return;
  }
  // One channel's loop: each sample waits for the one before it through the feedback, so
  // channels run two at a time, their two chains side by side in one loop, each computed
  // exactly as alone. It makes no test of its values, so the lines are no longer known finite.
  state.linesFinite = false;
  struct Channel {
    YDistortionCurve& curve;
    YDistortionCurveLanes lanes;
    YBiquadState s;
    double fb;
    float* ring;
    int32_t length;
    int32_t position;
    float* x;
    void Step(int32_t i, const YBiquad& f, double t, double delayed, double wet, double step) {
      const double in = x[i];
      const double d = length > 0 ? ring[position] : 0.0;
      const double u = in + t * fb + delayed * d;
      const double y = lanes.Evaluate(curve, u);
      double w = f.b0 * y + f.b1 * s.x1 + f.b2 * s.x2 + f.fa1 * s.y1 + f.fa2 * s.y2;
      s.x2 = s.x1;
      s.x1 = y;
      s.y2 = s.y1;
      s.y1 = std::clamp(w, -100000.0, 100000.0);
      fb = std::clamp(s.y1, -1000.0, 1000.0);
      if (length > 0) {
        ring[position] = static_cast<float>(fb);
        if (++position >= length) position = 0;
      }
      x[i] = static_cast<float>(in + (wet + step * i) * (y - in));
    }
  };
  auto channelAt = [&](int32_t c) {
    const size_t k = static_cast<size_t>(c);
    YDelayBuffer& line = state.delays[k];
    Channel channel{state.curves[k], {}, state.inputFilters[2][k], state.feedback[k], line.samples.data,
                    line.length, line.position, buffers[c]};
    channel.lanes.Take(channel.curve);
    return channel;
  };
  auto keepChannel = [&](int32_t c, const Channel& channel) {
    state.inputFilters[2][static_cast<size_t>(c)] = channel.s;
    state.feedback[static_cast<size_t>(c)] = channel.fb;
    state.delays[static_cast<size_t>(c)].position = channel.position;
  };
  int32_t c = 0;
  for (; c + 1 < channels; c += 2) {
    Channel a = channelAt(c);
    Channel b = channelAt(c + 1);
    DriftClock clock(state, SampleRate);
    for (int32_t i = 0; i < n; ++i) {
      if (clock.Tick()) {
        BuildCurve(a.curve, c, clock);
        BuildCurve(b.curve, c + 1, clock);
        a.lanes.Take(a.curve);
        b.lanes.Take(b.curve);
      }
      a.Step(i, f, t, delayed, wet, step);
      b.Step(i, f, t, delayed, wet, step);
    }
    keepChannel(c, a);
    keepChannel(c + 1, b);
  }
  if (c < channels) {
    Channel a = channelAt(c);
    DriftClock clock(state, SampleRate);
    for (int32_t i = 0; i < n; ++i) {
      if (clock.Tick()) {
        BuildCurve(a.curve, c, clock);
        a.lanes.Take(a.curve);
      }
      a.Step(i, f, t, delayed, wet, step);
    }
    keepChannel(c, a);
  }
}

template <class Shape>
void YDistortion::ProcessBlended(YIntPercentParameter& amount, double& last, float** buffers, int32_t n,
                                 Shape shape) {
  double start = 0;
  double step = 0;
  if (!BlendAmount(amount.GetProcessing(), last, n, start, step)) return;
  const int32_t channels = GetInternalChannelCount();
  for (int32_t c = 0; c < channels; ++c) {
    float* x = buffers[c];
    for (int32_t i = 0; i < n; ++i) {
      const double v = x[i];
      x[i] = static_cast<float>(v + (start + step * i) * (shape(v) - v));
    }
  }
}

void YDistortion::ProcessDevastator(YDistortionState&, float** buffers, int32_t n) {
  ProcessBlended(Devastator, lastStage[kDevastator], buffers, n,
                 [](double x) { return x >= 0 ? std::sqrt(x) : -std::sqrt(-x); });
}

void YDistortion::ProcessAnnihilator(YDistortionState&, float** buffers, int32_t n) {
  ProcessBlended(Annihilator, lastStage[kAnnihilator], buffers, n, [](double x) {
    const double k = x > 0 ? 2.0 / 3.0 : -2.0 / 3.0;
    const double c = x > 0 ? 1.5 : -1.5;
    return k * x * (c - k * x * x / 3);
  });
}

void YDistortion::ProcessCrusher(YDistortionState&, float** buffers, int32_t n) {
  const double q = std::exp(CrusherBits.GetProcessing() * kLn2);
  double start = 0;
  double step = 0;
  if (!BlendAmount(Crusher.GetProcessing(), lastStage[kCrusher], n, start, step)) return;
  // At whole bits the grid is a power of two, whose reciprocal is exact: the multiplication
  // then gives the quotient itself, bit for bit, and costs far less.
  int32_t exponent = 0;
  const bool whole = std::frexp(q, &exponent) == 0.5;
  const int32_t channels = GetInternalChannelCount();
  for (int32_t c = 0; c < channels; ++c) {
    if (whole && start == 1.0 && step == 0.0) {
      CrushWholeSamples(buffers[c], n, q, 1.0 / q);
    } else if (whole) {
      CrushSamples<true>(buffers[c], n, q, 1.0 / q, start, step);
    } else {
      CrushSamples<false>(buffers[c], n, q, 1.0 / q, start, step);
    }
  }
}

void YDistortion::ProcessDestroyer(YDistortionState& state, float** buffers, int32_t n) {
  ProcessDevastator(state, buffers, n);
  ProcessBlended(Fatalizer, lastStage[kFatalizer], buffers, n, [](double x) { return x * x; });
  ProcessAnnihilator(state, buffers, n);
  ProcessBlended(Demolisher, lastStage[kDemolisher], buffers, n, [](double x) { return std::sin(x * kHalfPi); });
  ProcessReducer(state, buffers, n);
  ProcessSampleAndHold(state, buffers, n);
  ProcessCrusher(state, buffers, n);
}

bool YDistortion::PlanPairTail(const YDistortionState& state, float** buffers, int32_t n, PairTail& tail) {
  if (GetInternalChannelCount() != 2 || state.reducers.size() < 2 || state.held.size() < 2 || n <= 0 ||
      buffers[0] == buffers[1]) {
    return false;
  }
  // A blended stage runs unless its amount neither moved nor is above zero (BlendAmount's
  // tests), and one that does not run keeps its memory.
  auto idle = [](double current, double last) {
    return !(std::fabs(current - last) >= kEqual) && !(std::fabs(current) >= kEqual);
  };
  if (!idle(Devastator.GetProcessing(), lastStage[kDevastator]) ||
      !idle(Fatalizer.GetProcessing(), lastStage[kFatalizer]) ||
      !idle(Annihilator.GetProcessing(), lastStage[kAnnihilator]) ||
      !idle(Demolisher.GetProcessing(), lastStage[kDemolisher])) {
    return false;
  }
  const double crusher = Crusher.GetProcessing();
  if (std::fabs(crusher - lastStage[kCrusher]) >= kEqual) return false;
  tail.crush = std::fabs(crusher) >= kEqual;
  if (tail.crush) {
    // ProcessCrusher's grid.
    tail.q = std::exp(CrusherBits.GetProcessing() * kLn2);
    int32_t exponent = 0;
    if (!(std::frexp(tail.q, &exponent) == 0.5 && crusher == 1.0)) return false;
    tail.reciprocal = 1.0 / tail.q;
  }
  // ProcessReducer's and ProcessSampleAndHold's tests, in their terms.
  const double f = Reducer.GetProcessing();
  tail.reduce = false;
  if (f < 19999.9999999999 && SampleRate > 0) {
    tail.rate = static_cast<float>(std::min(f / SampleRate, 1.0));
    tail.reduce = tail.rate < 0.9999999999;
  }
  // The channels' phases step alike from their preparation on, so one phase serves both.
  if (tail.reduce && !(state.reducers[0].phase == state.reducers[1].phase)) return false;
  tail.amount = static_cast<float>(SampleAndHold.GetProcessing());
  tail.hold = std::fabs(tail.amount) >= kEqual;
  tail.length = tail.hold
                    ? static_cast<int32_t>(std::nearbyint(SampleAndHoldCharacter.GetProcessing() * 0.001 * SampleRate))
                    : 0;
  return true;
}

// Each pass on its own waited on a chain of its own from sample to sample (the Reducer's
// phase, the hold's countdown) with a channel at a time or two scalar chains side by side;
// in the kernel the chains are one for both channels (its wide build then takes the samples
// eight at a time along time), and every step on the samples is the arithmetic of its stage.
void YDistortion::ProcessPairTail(YDistortionState& state, const PairTail& tail, float** buffers, int32_t n) {
  using namespace ydestroyer;
  YDistortionState::Reducer& a = state.reducers[0];
  YDistortionState::Reducer& b = state.reducers[1];
  alignas(16) float memory[kMemorySize] = {};
  memory[kPhase] = a.phase;
  memory[kPrevious] = a.previous;
  memory[kPrevious + 1] = b.previous;
  memory[kLatched] = a.latched;
  memory[kLatched + 1] = b.latched;
  memory[kHeld] = state.held[0];
  memory[kHeld + 1] = state.held[1];
  const int32_t stages = (tail.reduce ? kReduce : 0) | (tail.hold ? kHold : 0) | (tail.crush ? kCrush : 0);
  const int32_t countdown = YVectorKernels::DestroyerTailPair(buffers[0], buffers[1], memory, n, stages,
                                                              state.holdCountdown, tail.length, tail.rate,
                                                              tail.amount, tail.q, tail.reciprocal);
  if (tail.reduce) {
    a.phase = b.phase = memory[kPhase];
    a.previous = memory[kPrevious];
    b.previous = memory[kPrevious + 1];
    a.latched = memory[kLatched];
    b.latched = memory[kLatched + 1];
    a.step = b.step = tail.rate;
  }
  if (tail.hold) {
    state.held[0] = memory[kHeld];
    state.held[1] = memory[kHeld + 1];
    state.holdCountdown = countdown;
  }
}

void YDistortion::ProcessReducer(YDistortionState& state, float** buffers, int32_t n) {
  const double f = Reducer.GetProcessing();
  const int32_t channels = std::min(GetInternalChannelCount(), static_cast<int32_t>(state.reducers.size()));
  if (!(f < 19999.9999999999) || channels <= 0 || !(SampleRate > 0)) return;
  const float r = static_cast<float>(std::min(f / SampleRate, 1.0));
  if (!(r < 0.9999999999)) return;
  // Each channel's phase is a chain of additions from sample to sample: channels run two at a
  // time, their chains side by side in one loop, each computed exactly as alone.
  auto step = [r](YDistortionState::Reducer& s, float* x, int32_t i) {
    if (s.phase >= 1) {
      s.previous = s.latched;
      s.latched = x[i];
      s.phase -= 1;
    }
    x[i] = s.previous + (s.latched - s.previous) * s.phase;
    s.phase += r;
  };
  // (Two channels on one buffer run one after the other, as the second reads what the first
  // wrote.)
  int32_t c = 0;
  while (c < channels) {
    YDistortionState::Reducer a = state.reducers[static_cast<size_t>(c)];
    float* x = buffers[c];
    const bool pair = c + 1 < channels && buffers[c + 1] != x;
    if (pair) {
      YDistortionState::Reducer b = state.reducers[static_cast<size_t>(c + 1)];
      float* y = buffers[c + 1];
      for (int32_t i = 0; i < n; ++i) {
        step(a, x, i);
        step(b, y, i);
      }
      b.step = r;
      state.reducers[static_cast<size_t>(c + 1)] = b;
    } else {
      for (int32_t i = 0; i < n; ++i) step(a, x, i);
    }
    a.step = r;
    state.reducers[static_cast<size_t>(c)] = a;
    c += pair ? 2 : 1;
  }
}

void YDistortion::ProcessSampleAndHold(YDistortionState& state, float** buffers, int32_t n) {
  const float amount = static_cast<float>(SampleAndHold.GetProcessing());
  if (!(std::fabs(amount) >= kEqual) || n <= 0) return;
  const int32_t length =
      static_cast<int32_t>(std::nearbyint(SampleAndHoldCharacter.GetProcessing() * 0.001 * SampleRate));
  const int32_t channels = std::min(GetInternalChannelCount(), static_cast<int32_t>(state.held.size()));
  // Captures one sample, then holds over the run of the countdown: each run channel by channel
  // in one loop over its samples.
  int32_t i = 0;
  while (i < n) {
    if (state.holdCountdown <= 0) {
      for (int32_t c = 0; c < channels; ++c) state.held[static_cast<size_t>(c)] = buffers[c][i];
      state.holdCountdown = length;
      ++i;
      continue;
    }
    const int32_t run = std::min(state.holdCountdown, n - i);
    for (int32_t c = 0; c < channels; ++c) {
      const float held = state.held[static_cast<size_t>(c)];
      float* x = buffers[c] + i;
      for (int32_t j = 0; j < run; ++j) x[j] = x[j] + amount * (held - x[j]);
    }
    state.holdCountdown -= run;
    i += run;
  }
}

YAudioPlugin* CreateDistortion(const YPluginCreationContext& context) { return MakeModule<YDistortion>(context); }
