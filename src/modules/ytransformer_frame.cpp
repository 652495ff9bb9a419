// The transformer's frame routine: the working spectrum (smearing, dry share, feedback), its
// analysis into partials, and the peak-locked move of every partial to its target.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "algorithm/yalgorithmpitch.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ypeak_levels.h"
#include "dsp/kernels/ypeak_moves.h"
#include "dsp/yblockmath.h"
#include "dsp/yvectorprimitives.h"
#include "modules/ymodulefactory.h"
#include "modules/ytransformer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The frame loops below are written out in lanes: the compiler leaves them scalar, as it cannot
// rule out that their blocks partly overlap, and they took a fifth of a smearing frame. Each
// lane takes the scalar steps in their order (no fused products), so the results are the same.

// The largest |x|, NaNs passed over as std::max(most, NaN) passes them: the lanes' maximum
// keeps its second operand where the first is a NaN, and the order of a maximum is free.
float LargestAbsolute(const float* x, int32_t n) {
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  __m128 lanes = _mm_setzero_ps();
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) lanes = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(x + i), magnitude), lanes);
  alignas(16) float four[4];
  _mm_store_ps(four, lanes);
  float most = std::max(std::max(four[0], four[1]), std::max(four[2], four[3]));
  for (; i < n; ++i) most = std::max(most, std::fabs(x[i]));
  return most;
}

// out = a ga + b gb; out may be a or b.
void MixFloats(float* out, const float* a, float ga, const float* b, float gb, int32_t n) {
  const __m128 gav = _mm_set1_ps(ga);
  const __m128 gbv = _mm_set1_ps(gb);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    _mm_storeu_ps(out + i, _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(a + i), gav), _mm_mul_ps(_mm_loadu_ps(b + i), gbv)));
  }
  for (; i < n; ++i) out[i] = a[i] * ga + b[i] * gb;
}

// y += x g.
void AddScaledFloats(float* y, const float* x, float g, int32_t n) {
  const __m128 gv = _mm_set1_ps(g);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    _mm_storeu_ps(y + i, _mm_add_ps(_mm_loadu_ps(y + i), _mm_mul_ps(_mm_loadu_ps(x + i), gv)));
  }
  for (; i < n; ++i) y[i] += x[i] * g;
}

// out = x, widened to doubles (exactly).
void WidenFloats(double* out, const float* x, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 v = _mm_loadu_ps(x + i);
    _mm_storeu_pd(out + i, _mm_cvtps_pd(v));
    _mm_storeu_pd(out + i + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
  }
  for (; i < n; ++i) out[i] = x[i];
}

#include "dsp/kernels/ywrap_turns.h"

// The smoothed magnitudes that the envelope ratios read: three pairs of one-pole passes whose
// width in Hz is the same at every frame size and rate, a backward pass of unit gain and a
// forward pass of gain d / (1 - d), which together leave a constant spectrum as it is.
void SmoothMagnitudes(const float* source, float* destination, int32_t n, double rate) {
  if (n < 1) return;
  MoveBytesDown(destination, source, sizeof(float) * static_cast<size_t>(n));
  const double b = rate * 0.021333333333333333 / n;
  for (double scale : {0.5145731728297583, 1.0, 1.7369655941662063}) {
    const double d = std::exp2(-scale * b);
    double y = 0;
    for (int32_t i = n - 1; i >= 0; --i) {
      y = destination[i] + d * (y - destination[i]);
      destination[i] = static_cast<float>(y);
    }
    y = 0;
    for (int32_t i = 0; i < n; ++i) {
      y = d * (y + destination[i]);
      destination[i] = static_cast<float>(y);
    }
  }
}

// How much of the frame's energy lies at one instant: the size of the first circular moment of
// its energy over time, read from the spectrum as the sum of each bin times the conjugate of
// the one below, against the energy. A lone click gives 1; a steady sound under the analysis
// window gives 2/3 and noise about as much, whatever their spectra.
double TimeConcentration(const float* w, int32_t half) {
  double re = 0, im = 0, energy = 0;
  for (int32_t k = 1; k < half; ++k) {
    const double a = w[2 * k], b = w[2 * k + 1];
    energy += a * a + b * b;
    if (k + 1 < half) {
      const double c = w[2 * k + 2], d = w[2 * k + 3];
      re += c * a + d * b;
      im += d * a - c * b;
    }
  }
  return energy > 1e-30 ? std::sqrt(re * re + im * im) / energy : 0;
}

// Whether the frame holds a click, TimeConcentration(w, half) > threshold. The sums are formed
// in four interleaved parts first, which wait on each other four times less; their error is
// below 1e-11 of the energy, so a concentration farther than 1e-9 from the threshold (and an
// energy farther than that from its floor) decides as the sums in order would, and the rest
// are formed in order.
bool ConcentrationAbove(const float* w, int32_t half, double threshold) {
  // Nearly every frame lies far from the threshold (a steady sound near 2/3), which the sums
  // in floats show at a sixth of the cost of those in doubles. Each of the three lies within
  // g x E of its exact value (E the energy, g = (2 half + 8) 2^-24, the float underflows
  // below 1e-11 of an energy above 1e-20), and the lag sum's size is at most E, so the
  // concentration read from them lies within (1 + sqrt 2) g / (1 - g) < 3g of the exact one;
  // beyond that and 1e-8 more from the threshold every form of the test decides alike.
  const double g = (2.0 * half + 8) * 0x1p-24;
  if (g < 0.01) {
    double rough[3];
    YVectorKernels::RoughLagSums(rough, w, half);
    const double e = rough[0];
    if (e > 1e-20 && std::isfinite(e) && std::isfinite(rough[1]) && std::isfinite(rough[2])) {
      const double value = std::sqrt(rough[1] * rough[1] + rough[2] * rough[2]) / e;
      if (std::fabs(value - threshold) > 3 * g + 1e-8) return value > threshold;
    }
  }
  double sums[12];
  int32_t k = LagProductSums(sums, w, half);
  double* energy = sums;
  double* re = sums + 4;
  double* im = sums + 8;
  for (; k < half; ++k) {
    const double a = w[2 * k], b = w[2 * k + 1];
    energy[0] += a * a + b * b;
    if (k + 1 < half) {
      const double c = w[2 * k + 2], d = w[2 * k + 3];
      re[0] += c * a + d * b;
      im[0] += d * a - c * b;
    }
  }
  const double e = (energy[0] + energy[1]) + (energy[2] + energy[3]);
  const double x = (re[0] + re[1]) + (re[2] + re[3]);
  const double y = (im[0] + im[1]) + (im[2] + im[3]);
  const double value = e > 1e-30 ? std::sqrt(x * x + y * y) / e : 0;
  if (std::fabs(value - threshold) > 1e-9 && std::fabs(e - 1e-30) > 1e-39 && std::isfinite(e) && std::isfinite(value)) {
    return value > threshold;
  }
  return TimeConcentration(w, half) > threshold;
}

// Whether all n floats are zeros, read as bits under mask (0x7fffffff: of either sign;
// 0xffffffff: +0 only): a comparison would take a denormal for zero where denormals count as
// zero, and -0 for +0. Stops at the first vector that is not.
bool AllBitsZero(const float* x, int32_t n, uint32_t mask) {
  const __m128i magnitude = _mm_set1_epi32(static_cast<int32_t>(mask));
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_or_si128(_mm_castps_si128(_mm_loadu_ps(x + i)), _mm_castps_si128(_mm_loadu_ps(x + i + 4)));
    const __m128i b =
        _mm_or_si128(_mm_castps_si128(_mm_loadu_ps(x + i + 8)), _mm_castps_si128(_mm_loadu_ps(x + i + 12)));
    const __m128i bits = _mm_and_si128(_mm_or_si128(a, b), magnitude);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(bits, _mm_setzero_si128())) != 0xFFFF) return false;
  }
  uint32_t rest = 0;
  for (; i < n; ++i) {
    uint32_t b;
    std::memcpy(&b, x + i, sizeof(b));
    rest |= b & mask;
  }
  return rest == 0;
}

// Each draw u in [0, 1) raised to the exponent, in place.
void PowersOf(double* u, int32_t n, double exponent) {
  LogDoubles(u, u, n);
  for (int32_t i = 0; i < n; ++i) u[i] *= exponent;
  ExpDoubles(u, u, n);
}

// The history slot of draw j of a stretch of m draws, rint(u^exponent x top), with the powers
// formed as PowersOf forms them over the whole stretch: the exponential takes its groups of
// four together, so the group around j is raised as it was there.
int32_t ExactSlot(const uint32_t* raw, int32_t j, int32_t m, double exponent, double top) {
  const int32_t group = j & ~3;
  const int32_t count = std::min(4, m - group);
  double powers[4] = {};
  for (int32_t k = 0; k < count; ++k) powers[k] = YSmearSlots::Unit(raw[group + k]);
  PowersOf(powers, count, exponent);
  return static_cast<int32_t>(RoundToEven(powers[j - group] * top));
}

// A draw farther than this from every slot edge (relative to the edge) lies on the same side
// of it as its computed power does, whose error is below 1e-12 of it.
constexpr double kEdgeMargin = 1e-8;

// The generator's value below which a unit draw lies below u, as a signed number whose order
// is that of the unsigned values (the comparisons of the core's instruction set are signed).
int32_t RawBelow(double u) {
  const double r = std::floor(std::clamp(u, 0.0, 1.0) * 4294967296.0);
  return static_cast<int32_t>(static_cast<uint32_t>(std::min(r, 4294967295.0)) ^ 0x80000000u);
}

// Whether every magnitude is 0 or lies within 1e-20 .. 1e20, so that SmoothMagnitudes gives
// every bin of a non-zero magnitude a positive finite value: each pair of passes keeps at
// least (1 - d) d of a bin's own value, above 1e-6 over the three pairs for every frame size
// the frames take at any rate (rate / N stays within a factor of 1.5 of 48000 / 2^exponent),
// and no sum comes near the float range.
bool MagnitudesInPlainRange(const float* m, int32_t n) {
  // Four at a time: a NaN is not 0 and fails both bounds, as below.
  __m128 out = _mm_setzero_ps();
  const __m128 zero = _mm_setzero_ps();
  const __m128 least = _mm_set1_ps(1e-20f);
  const __m128 most = _mm_set1_ps(1e20f);
  const auto strays = [&](__m128 v) {
    return _mm_andnot_ps(_mm_and_ps(_mm_cmpge_ps(v, least), _mm_cmple_ps(v, most)), _mm_cmpneq_ps(v, zero));
  };
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    out = _mm_or_ps(out, _mm_or_ps(strays(_mm_loadu_ps(m + i)), strays(_mm_loadu_ps(m + i + 4))));
  }
  for (; i + 4 <= n; i += 4) out = _mm_or_ps(out, strays(_mm_loadu_ps(m + i)));
  int32_t outside = _mm_movemask_ps(out);
  for (; i < n; ++i) {
    const float v = m[i];
    outside |= static_cast<int32_t>(v != 0.0f) & ~static_cast<int32_t>((v >= 1e-20f) & (v <= 1e20f));
  }
  return outside == 0;
}

// The first bin (below half) whose phase-vocoder frequency lies above 20 kHz whatever its
// phases, half if none does: BinFrequencyAt moves a bin's frequency by at most pi / advance
// bins (the wrapped step over the advance), and a bin of margin is left above that.
int32_t AboveEveryTarget(const YPitchDetector& detector, int32_t half) {
  const double reach = 20000 / detector.binWidth + kPi / detector.phaseAdvance + 2;
  return reach >= 0 && reach < half ? static_cast<int32_t>(reach) : std::max(half, 0);
}

// Above this a frame holds a click rather than partials.
constexpr double kClickConcentration = 0.99;

// Whether a partial's move takes the same whole numbers at targets a <= b: the checks of the
// target's range, the bins it moves by and the ends of its region as the partial loop forms
// them. Each moves one way only as the target rises (a narrowed region widens to the
// unnarrowed one, which a ratio of 1 gives), so between a and b they are those at both ends.
inline bool SameWholeNumbers(double a, double b, double f, int32_t K, int32_t lo, int32_t hi, double binsPerHz) {
  if ((a >= 1) != (b >= 1) || (a > 20000) != (b > 20000) || (a * binsPerHz >= 1) != (b * binsPerHz >= 1)) return false;
  // Without the loop's clamp: beyond it both ends round alike or the check fails, either way
  // safely.
  if (RoundToEven((a - f) * binsPerHz) != RoundToEven((b - f) * binsPerHz)) return false;
  if (!(f > a)) return true;
  // Both ratios lie within a quarter over the farther end of 1 (a map that leaves the
  // partial where it was, within the bound, as an identity graph does): each end then lies
  // within 0.26 bins of its unnarrowed place (the roundings of the test, the quotient and the
  // product add some 1e-12 bins) and rounds to it at a and at b alike, so the quotients are
  // left out.
  const int32_t reach = std::max(std::max(std::abs(lo - K), std::abs(hi - K)), 1);
  if (a <= b && (f - a) * reach <= 0.25 * f) return true;
  const double rhoA = a / f;
  const double rhoB = f > b ? b / f : 1.0;
  return RoundToEven((lo - K) * rhoA) == RoundToEven((lo - K) * rhoB) &&
         RoundToEven((hi - K) * rhoA) == RoundToEven((hi - K) * rhoB);
}

// A straight curve into the peak level record at the level curve's fields (from kFrom) or at
// the map's (from kMapFrom), which lie in the same order.
void PutStraightCurve(double* record, int32_t from, const YStraightCurve& curve) {
  namespace pl = ypeaklevels;
  static_assert(pl::kMapTo - pl::kMapFrom == pl::kTo - pl::kFrom &&
                pl::kMapBelow - pl::kMapFrom == pl::kBelow - pl::kFrom &&
                pl::kMapAbove - pl::kMapFrom == pl::kAbove - pl::kFrom &&
                pl::kMapSlope - pl::kMapFrom == pl::kSlope - pl::kFrom &&
                pl::kMapOffset - pl::kMapFrom == pl::kOffset - pl::kFrom);
  double* fields = record + (from - pl::kFrom);
  fields[pl::kFrom] = curve.lineFrom;
  fields[pl::kTo] = curve.lineTo;
  fields[pl::kBelow] = curve.below;
  fields[pl::kAbove] = curve.above;
  fields[pl::kSlope] = curve.slope;
  fields[pl::kOffset] = curve.offset;
}

}  // namespace

YStraightCurve::YStraightCurve(const YEnvelopeEvaluator& curve) {
  if (curve.GetSegmentCount() != 3) return;
  const YEnvelopeSegment& first = curve.GetSegment(0);
  const YEnvelopeSegment& line = curve.GetSegment(1);
  const YEnvelopeSegment& last = curve.GetSegment(2);
  if (first.GetKind() != YSegmentKind::Constant || line.GetKind() != YSegmentKind::Linear ||
      last.GetKind() != YSegmentKind::Constant || !(first.EndX <= line.EndX)) {
    return;
  }
  straight = true;
  lineFrom = first.EndX;
  lineTo = line.EndX;
  below = first.Numbers[0];
  above = last.Numbers[0];
  slope = line.Numbers[2];
  offset = line.Numbers[1];
}

void YSmearSlots::Prepare(double blurExponent, int32_t historyFrames) {
  if (prepared && blurExponent == exponent && std::max(historyFrames, 1) == frames) return;
  prepared = true;
  exponent = blurExponent;
  frames = std::max(historyFrames, 1);
  edgeCount = 0;
  cells = false;
  // Slot j + 1 starts where u^exponent x top reaches j + 1/2.
  if (exponent > 1.0 && std::isfinite(exponent) && frames - 1 <= kMostEdges) {
    const double top = frames - 1;
    for (int32_t j = 0; j < frames - 1; ++j) {
      const double edge = std::pow((j + 0.5) / top, 1.0 / exponent);
      below[j] = RawBelow(edge * (1 - kEdgeMargin));
      above[j] = RawBelow(edge * (1 + kEdgeMargin));
    }
    edgeCount = frames - 1;
    if (edgeCount <= kFewEdges) {
      std::copy(above, above + edgeCount, bounds);
      std::copy(below, below + edgeCount, bounds + edgeCount);
    }
    // Past the last edge, edges no value lies above, so that the edges are counted four at a
    // time.
    static_assert(kMostEdges % 4 == 0, "the edges are read in fours");
    for (int32_t j = edgeCount; j < kMostEdges; ++j) below[j] = above[j] = INT32_MAX;
    // The edges rise with j, so the number of them below a value grows with it: a cell
    // whose lowest and highest values have the same count of sure and possible edges below
    // them has that slot throughout. The four counts move up the edges as the cells do.
    constexpr int32_t kShift = 32 - kCellBits;
    int32_t sureLow = 0, sureHigh = 0, mayLow = 0, mayHigh = 0;
    for (int32_t c = 0; c < (1 << kCellBits); ++c) {
      const uint32_t first = static_cast<uint32_t>(c) << kShift;
      const uint32_t last = first + ((1u << kShift) - 1);
      const int32_t low = static_cast<int32_t>(first ^ 0x80000000u);
      const int32_t high = static_cast<int32_t>(last ^ 0x80000000u);
      while (sureLow < edgeCount && low > above[sureLow]) ++sureLow;
      while (sureHigh < edgeCount && high > above[sureHigh]) ++sureHigh;
      while (mayLow < edgeCount && low > below[mayLow]) ++mayLow;
      while (mayHigh < edgeCount && high > below[mayHigh]) ++mayHigh;
      const bool one = sureLow == sureHigh && mayLow == mayHigh && sureLow == mayLow;
      cellSlot[c] = one ? sureLow : -1 - sureLow;
    }
    cells = true;
  }
}

int32_t YSmearSlots::SlotByEdges(const uint32_t* raw, int32_t j, int32_t m, uint32_t u, int32_t from) const {
  // The edges rise with their index, so the count of those below the value is the index of
  // the first that is not; past `from` a draw's cell holds one edge or two, which the counts
  // pass in a step or two, where a count over all edges took eight.
  const int32_t o = static_cast<int32_t>(u ^ 0x80000000u);
  int32_t sure = from;
  while (sure < edgeCount && o > above[sure]) ++sure;
  int32_t may = sure;
  while (may < edgeCount && o > below[may]) ++may;
  return sure != may ? std::clamp(ExactSlot(raw, j, m, exponent, frames - 1), 0, frames - 1) : sure;
}

int32_t YSmearSlots::EdgeSlot(void* context, const uint32_t* draws, int32_t j, int32_t m, int32_t cell) {
  const YSmearSlots& picks = *static_cast<const YSmearSlots*>(context);
  return picks.SlotByEdges(draws, j, m, draws[j] == 4294967295u ? 0u : draws[j], -1 - cell);
}

void YSmearSlots::Pick(const uint32_t* raw, int32_t m, int32_t* slots) const {
  const double top = frames - 1;
  if (cells) {
    // The slot of a draw is the number of edges below it: the edges that lie below it by the
    // margin and those that may lie below it agree for all but the few draws at an edge,
    // which are raised as the general form raises them. The cells give the slot of all draws
    // but those of the few cells an edge passes through.
    // The sign bits of the cells come back with them, one bit a draw, and lead straight to
    // the draws to raise (a stretch has about one), which are raised in their order.
    constexpr int32_t kRun = 256;
    uint32_t edges[kRun / 32];
    for (int32_t start = 0; start < m; start += kRun) {
      const int32_t count = std::min(kRun, m - start);
      DrawCells(slots + start, edges, raw + start, cellSlot, count, 32 - kCellBits);
      for (int32_t word = 0; word < (count + 31) / 32; ++word) {
        for (uint32_t bits = edges[word]; bits != 0; bits &= bits - 1) {
          const int32_t k = start + 32 * word + __builtin_ctz(bits);
          slots[k] = SlotByEdges(raw, k, m, raw[k] == 4294967295u ? 0u : raw[k], -1 - slots[k]);
        }
      }
    }
    return;
  }
  if (Whole()) {
    // At a blur of 100 % the exponent is exactly 1 and the draws are their own powers: u x top
    // is r x top / 2^32 exactly (below 2^53), so its rounding to even is that of the whole
    // numbers.
    WholeSlots(slots, raw, m, frames - 1);
    return;
  }
  constexpr int32_t kChunk = 64;
  double powers[kChunk];
  for (int32_t start = 0; start < m; start += kChunk) {
    const int32_t count = std::min(kChunk, m - start);
    for (int32_t j = 0; j < count; ++j) powers[j] = Unit(raw[start + j]);
    // At a blur of 100 % the exponent is exactly 1, and the draws are their own powers.
    if (exponent != 1.0) PowersOf(powers, count, exponent);
    for (int32_t j = 0; j < count; ++j) {
      slots[start + j] = std::clamp(static_cast<int32_t>(RoundToEven(powers[j] * top)), 0, frames - 1);
    }
  }
}

struct YTransformer::FrameValues {
  float smear;
  float wetScale;
  float dryScale;
  double pitchRatio;
  double offset;
  double formantFactor;
  double keepFormants;
  // "Keep formants" 0, no formant shift and no envelope graph: every bin's envelope ratio
  // compares its smoothed magnitude with itself.
  bool ownEnvelope;
  double transformAmount;
  double levelAmount;
  double variation;
  float feedback;
  bool envelopeOn;
  double envelopeDepth;
  int32_t frames;
  double blurExponent;
  const YSmearSlots* slots;
  bool keepPhase;
  bool pitchGate;
  bool kill;
  bool keepAbove;
  double rate;
};

void YTransformer::ProcessSpectrum(float* const* inputSpectra, float* const* outputSpectra, int32_t n) {
  const int32_t count = std::min(ProcessChannelCount, channelCount);
  const size_t frame = static_cast<size_t>(channelCount) * static_cast<size_t>(std::max(n, 0));
  if (n != FrameSize || n < 8 || workingSize < frame || historySets < 1) {
    // Not set up for this frame size: the frame passes unchanged.
    for (int32_t c = 0; c < count; ++c) {
      if (inputSpectra[c] != outputSpectra[c]) std::memcpy(outputSpectra[c], inputSpectra[c], sizeof(float) * n);
    }
    return;
  }
  framesWritten = true;
  transformEvaluator.Update(TransformGraph, false, false);
  levelEvaluator.Update(LevelGraph, false, false);
  envelopeEvaluator.Update(EnvelopeGraph, false, false);

  FrameValues v{};
  const float s = static_cast<float>(std::sqrt(std::clamp(Processing(Smearing), 0.0, 1.0)));
  v.smear = s;
  const double gain = std::pow(10.0, (Processing(Gain) + 6.0 * s) / 20.0);
  const double dryWet = Processing(DryWet);
  v.wetScale = static_cast<float>(dryWet * gain);
  v.dryScale = static_cast<float>(1.0 - dryWet);
  v.pitchRatio = std::exp2(Processing(PitchShift) / 12.0);
  const double shift = Processing(FrequencyShift);
  v.offset = 1000.0 * shift * shift * shift;
  v.formantFactor = std::exp2(-Processing(FormantShift) / 12.0);
  v.keepFormants = Processing(KeepFormants);
  v.transformAmount = Processing(Transform) * Processing(Transform);
  v.levelAmount = Processing(TransformLevel) * Processing(TransformLevel);
  const double variate = Processing(Variate);
  v.variation = variate * variate * variate;
  v.feedback = static_cast<float>(Processing(Feedback) * Processing(Feedback));
  const double depth = Processing(SpectralEnvelope);
  v.envelopeOn = SpectralEnvelopeEnabled && std::fabs(depth) > 1e-8;
  v.envelopeDepth = -depth;
  v.ownEnvelope = v.keepFormants == 0.0 && v.formantFactor == 1.0 && !v.envelopeOn;
  v.blurExponent = std::exp2(std::log2(50.0) * (1.0 - Processing(Blur)));
  v.keepPhase = KeepPhase.IsOn();
  v.kill = KillBelowPitch.IsOn();
  v.pitchGate = KeepBelowPitch.IsOn() || v.kill;
  v.keepAbove = KeepAbove20k.IsOn();
  v.rate = SampleRate > 0 ? SampleRate : 48000;

  // The history was made at set-up for the longest "Length": a longer one than its memory
  // budget allows uses what is there.
  const int32_t h = std::clamp(HistoryFramesFor(Processing(Length)), 1, HistoryCapacity());
  // The frames a longer "Length" takes in again start from silence; those no frame has
  // written since the set-up cleared them hold it already.
  if (h > HistoryFrames) {
    const int32_t from = std::max(HistoryFrames, 0);
    const int32_t to = std::min(h, historyWrittenFrames);
    if (to > from) std::fill(HistorySet(from), HistorySet(to), 0.0f);
  }
  // The rows of another length lie elsewhere in the ring: the runs of silent rows start over.
  if (h != HistoryFrames) {
    for (auto& channel : channels) channel->zeroRows = 0;
  }
  HistoryFrames = h;
  historyWrittenFrames = std::max(historyWrittenFrames, h);
  v.frames = h;
  if (s > 1e-8f && h > 1) smearSlots.Prepare(v.blurExponent, h);
  v.slots = &smearSlots;
  HistoryIndex = HistoryIndex % h;
  if (HistoryIndex < 0) HistoryIndex = 0;

  for (int32_t c = 0; c < count; ++c) {
    if (inputSpectra[c] == nullptr || outputSpectra[c] == nullptr) {
      // The channel's row at this index keeps what it held.
      if (c < static_cast<int32_t>(channels.size())) channels[static_cast<size_t>(c)]->zeroRows = 0;
      continue;
    }
    ProcessChannel(c, inputSpectra[c], outputSpectra[c], n, v);
  }
  HistoryIndex = HistoryIndex + 1;
}

void YTransformer::ProcessChannel(int32_t c, const float* input, float* output, int32_t n, const FrameValues& v) {
  Channel& channel = *channels[static_cast<size_t>(c)];
  YPitchDetector& detector = channel.detector;
  const int32_t half = n / 2;
  const size_t offset = static_cast<size_t>(c) * static_cast<size_t>(n);
  float* w = working.data() + offset;
  const float s = v.smear;

  // Wherever the history keeps W, W is formed and read there rather than copied to it. Each
  // element of W is formed from the elements at its own place alone (the input's, its draw's
  // row's, the feedback's), read before it is written, so the draws that fall on the row being
  // replaced read the frame it held, as they would from a copy. A frame smeared all the way
  // keeps the row as it was.
  const bool historyIsW = 1 - s > 1e-8f;
  if (historyIsW) w = HistorySet(HistoryIndex) + offset;
  // A silent input over a ring of silent rows (an unconnected side-chain, a pause): each
  // element of W is a zero times the input's share plus +0 times the draw's, +0 whichever row
  // the draw picks, which W's row holds already. Only the generator moves on, as the draws
  // would take it.
  const int32_t drawCount = v.keepPhase ? n / 2 : n;
  const bool silentRows = historyIsW && s > 1e-8f && v.frames > 1 && channel.zeroRows >= v.frames &&
                          v.feedback <= 1e-10f && AllBitsZero(input, n, 0x7fffffffu);
  if (silentRows) {
    RandomState = RandomStateAfter(RandomState, drawCount);
  } else if (s <= 1e-8f) {
    MoveBytesDown(w, input, sizeof(float) * n);
  } else if (v.frames <= 1) {
    MixFloats(w, input, 1 - s, HistorySet(0) + offset, s, n);
  } else {
    // Each element comes from a frame drawn at random, nearly always a cache miss: the draws
    // of a stretch are made first and its reads after them, so the reads wait side by side
    // instead of one after another between the draws. The draws keep their order. A stretch
    // takes a frame of 1024 bins whole, so that the kernels' set-up comes once or twice a
    // frame; the powers and cells go in groups that start at the same draws whatever it is.
    constexpr int32_t kStretch = 1024;
    uint32_t drawn[kStretch];
    int32_t picked[kStretch];
    // This channel's row of frame set 0; the set of slot j lies j x stride floats on.
    const float* rows = HistorySet(0) + offset;
    const int32_t stride = static_cast<int32_t>(historyStride);
    const int32_t draws = drawCount;
    const bool whole = v.slots->Whole();
    // Where the slots come from the cells or whole, each draw goes from the generator's lanes
    // to its slot and its mixed read in one kernel, neither the draws nor the slots stored.
    const int32_t* cells = v.slots->Cells();
    const bool direct = !v.keepPhase && (whole || cells != nullptr);
    for (int32_t start = 0; start < draws; start += kStretch) {
      const int32_t m = std::min(kStretch, draws - start);
      if (direct) {
        RandomState = YVectorKernels::MixGeneratedRows(w, input, rows, stride, RandomState, start, m, 1 - s, s,
                                                       v.slots->Bounds(), v.slots->BoundCount(), cells,
                                                       YSmearSlots::CellShift(), v.slots->Top(), &YSmearSlots::EdgeSlot,
                                                       const_cast<YSmearSlots*>(v.slots));
        continue;
      }
      if (whole) {
        RandomState = GeneratorSlots(picked, RandomState, m, v.slots->Top());
      } else {
        NextRandoms(drawn, m);
        v.slots->Pick(drawn, m, picked);
      }
      if (!v.keepPhase) {
        // Each element mixed with the input as it is read, in the kernel's lanes.
        MixDrawnRows(w, input, rows, stride, picked, start, m, 1 - s, s);
        continue;
      }
      for (int32_t j = 0; j < m; ++j) {
        const int32_t k = start + j;
        const float* from = rows + static_cast<std::ptrdiff_t>(picked[j]) * stride;
        w[2 * k] = from[2 * k];
        w[2 * k + 1] = from[2 * k + 1];
      }
    }
    if (v.keepPhase) MixFloats(w, input, 1 - s, w, s, n);
  }

  // The dry share goes into the output where the frame writes it: the input may be the output
  // array itself, and W is read from its own copy, so nothing reads the input after this.
  float* back = feedback.data() + offset;

  if (v.feedback > 1e-10f) {
    const float before = LargestAbsolute(w, n);
    AddScaledFloats(w, back, v.feedback, n);
    const float after = LargestAbsolute(w, n);
    if (after > before && before > 1e-10f) {
      const float scale = before / after;
      ScaleFloats(w, w, n, scale);
    }
  }

  // The run of silent rows goes on where this frame's row is +0 throughout.
  if (!historyIsW) {
    channel.zeroRows = 0;
  } else if (silentRows || AllBitsZero(w, n, 0xffffffffu)) {
    channel.zeroRows = std::min(channel.zeroRows + 1, INT32_MAX - 1);
  } else {
    channel.zeroRows = 0;
  }

  // Without the pitch gate a frame reads the frequencies of its peak bins only: they are
  // formed there, from the phases of the frame before, after the peaks are found, and the
  // phases are kept for the next frame after that.
  const bool peakFrequencies = !v.pitchGate;
  // Without "Keep above 20kHz" the peaks from AboveEveryTarget on lie too high for any phase
  // step to bring them to 20 kHz, so the partial loop would drop each of them: they are left
  // out, and still bound the region of the last partial below them. Their frequencies and
  // targets are formed up to the end of the group of four that ExpDoubles takes together with
  // the last one moved, which decides whether the group's powers come from the runtime.
  const int32_t top = AboveEveryTarget(detector, half);
  // The angles of the bins from top on are formed only as far as the frame reads them (see
  // PastAngles); the magnitudes of every bin are. The angles' runs are whole vectors of eight
  // where the frame has room, as the lanes leave the bins past the last to the runtime's
  // function one by one.
  const int32_t cut = peakFrequencies && !v.keepAbove && !formEveryAngle && detector.productPasses == 0 &&
                              channel.pastPairs.data() != nullptr &&
                              channel.pastPairs.size() >= static_cast<size_t>(n + half) &&
                              detector.magnitude.count >= half && detector.phase.count >= half
                          ? top & ~7
                          : half;
  float* angle = detector.phase.data;
  if (!peakFrequencies && channel.anglesTo < half) {
    // Every bin's frequency reads its previous phase.
    float* pairs = channel.pastPairs.data();
    const int32_t from = std::max(channel.anglesTo, 1);
    BinAngles(angle + from, pairs + 2 * from, half - from);
    WidenFloats(detector.previousPhase.data + from, angle + from, half - from);
  }
  // The frequencies of every bin leave its phase as the previous one.
  if (!peakFrequencies) channel.anglesTo = half;
  if (cut < half) {
    // AnalyzeSpectrum's magnitudes, peak and phases below the cut, with no frequency formed.
    const float below = BinAnglesMagnitudes(angle, detector.magnitude.data, w, cut);
    BinMagnitudes(detector.magnitude.data + cut, w + 2 * cut, half - cut);
    const float above = PeakMagnitude(detector.magnitude.data + cut, half - cut, 0.0f);
    detector.peak = below < above ? above : below;
    if (detector.analysedFrames < 2) ++detector.analysedFrames;
  } else {
    detector.AnalyzeSpectrum(w, 1, peakFrequencies ? 1 : half);
  }
  const auto keepPhases = [&] {
    if (!peakFrequencies) return;
    if (cut < half) BinAngles(angle + cut, w + 2 * cut, half - cut);
    if (half > 1) WidenFloats(detector.previousPhase.data + 1, detector.phase.data + 1, half - 1);
    channel.anglesTo = half;
  };
  if (!std::isfinite(detector.peak)) {
    // A NaN or an infinity in the input would stay in the feedback, the history and the
    // phases for good: this channel's state starts again from silence and the frame has no
    // wet signal.
    ScaleFloats(output, input, n, v.dryScale);
    std::fill(back, back + n, 0.0f);
    for (int32_t i = 0; i < historySets; ++i) std::fill(HistorySet(i) + offset, HistorySet(i) + offset + n, 0.0f);
    channel.zeroRows = 0;
    channel.phases.Silence(n);
    std::fill(detector.previousPhase.begin(), detector.previousPhase.end(), 0.0);
    channel.anglesTo = half;
    return;
  }
  if (v.pitchGate) detector.FindPitch();
  YPhaseArray& phases = channel.phases;
  // Where every magnitude is 0 (a silent frame) no bin is a peak, and the pairs, each below
  // 2^-126 in size, hold an energy far below the concentration's floor of 1e-30, which reads
  // as no click: neither is looked for.
  const bool noMagnitude = detector.peak == 0.0f;
  if (!noMagnitude && ConcentrationAbove(w, half, kClickConcentration)) {
    keepPhases();
    ScaleFloats(output, input, n, v.dryScale);
    PassClick(channel, w, output, n, v);
    MoveBytesDown(back, output, sizeof(float) * n);
    return;
  }
  int32_t* peaks = channel.peaks.data();
  int32_t* bounds = channel.bounds.data();
  const float* magnitude = detector.magnitude.data;
  int32_t peakCount = noMagnitude ? 0 : PartialPeaks(magnitude, half, peaks, bounds, v.keepAbove ? half : top);
  if (peakCount == 0 && detector.peak >= 1.0f) {
    // A spectrum without a peak (a click's is flat) moves as one region around its largest
    // bin, rather than leaving the frame without a wet part: a lone click came out as silence.
    int32_t loudest = 1;
    for (int32_t k = 2; k < half - 1; ++k) {
      if (magnitude[k] > magnitude[loudest]) loudest = k;
    }
    peaks[0] = loudest;
    peakCount = 1;
  }
  const int32_t moved =
      v.keepAbove ? peakCount : static_cast<int32_t>(std::lower_bound(peaks, peaks + peakCount, top) - peaks);
  const int32_t formed = std::min(peakCount, (moved + 3) & ~3);
  // Every output magnitude starts the frame at 0, as each move keeps the louder of what a bin
  // holds and its own: bin 0 and the pass that keeps the phases clear them, or one of their own.
  double* outMagnitude = detector.extraDoubles[0].data;
  // With the phases kept, the pass that widens them (which clears the output magnitudes) also
  // tests the range of the magnitudes above bin 0 for the smoothing below.
  bool plainAbove0 = false;
  if (peakFrequencies) {
    // The bins whose angles the frame reads: its moves' sources (up to the last region's end)
    // and its frequencies' peaks.
    int32_t reads = cut;
    if (moved > 0) reads = std::max(reads, moved < peakCount ? bounds[moved] : half);
    if (formed > 0) reads = std::max(reads, peaks[formed - 1] + 1);
    reads = std::min(cut + ((reads - cut + 7) & ~7), half);
    if (reads > cut) BinAngles(angle + cut, w + 2 * cut, reads - cut);
    PastAngles(channel, peaks, formed);
    // The peaks' frequencies and phases also go into lists in their order, from which the
    // targets and the moves read them rather than gathering them again.
    const PeakList listed = ListedPeaks(channel, formed);
    YVectorKernels::PeakFrequencies(detector.frequency.data, listed.frequencies, listed.phases,
                                    detector.previousPhase.data, detector.phase.data, peaks, formed,
                                    detector.phaseAdvance, detector.binWidth);
    plainAbove0 = YVectorKernels::WidenClearingPlain(detector.previousPhase.data + 1, outMagnitude + 1,
                                                     detector.phase.data + 1, magnitude + 1, half - 1);
    outMagnitude[0] = 0.0;
    // The previous phases from reads on were widened from no angle: the next frame forms
    // those it reads from the pairs.
    if (reads < half) {
      MoveBytesDown(channel.pastPairs.data() + 2 * reads, w + 2 * reads, sizeof(float) * 2 * (half - reads));
    }
    channel.anglesTo = reads;
  } else {
    std::fill(outMagnitude, outMagnitude + half, 0.0);
  }
  // Every bin belongs to a partial: the first owns everything from bin 1 on, the last
  // everything up to N/2.
  if (peakCount > 0) {
    bounds[0] = 1;
    bounds[peakCount] = half;
  }
  // A bin whose envelope ratio reads its own smoothed magnitude gets exactly 1 from it when
  // that is a positive finite float (and nothing at all when its magnitude is 0), so the
  // smoothing is left out when no bin could give anything else.
  const bool unitRatios =
      v.ownEnvelope && (peakFrequencies ? plainAbove0 && MagnitudesInPlainRange(magnitude, 1)
                                        : MagnitudesInPlainRange(magnitude, half));
  if (!unitRatios) SmoothMagnitudes(magnitude, detector.extraFloats[0].data, half, v.rate);
  // The largest magnitude, at least 1e-10: without product passes the detector's peak is that
  // of the same bins, and gives what PeakMagnitude(magnitude, half, 1e-10f) gives.
  const float largest = detector.productPasses > 0 ? PeakMagnitude(magnitude, half, 1e-10f)
                        : 1e-10f < detector.peak   ? detector.peak
                                                   : 1e-10f;
  phases.doubleBuffered = true;
  // A bin that no move takes keeps its previous phase. The frame after a silent one reads
  // phases of 0 but keeps those from before the silence, so it writes a copy.
  const bool endsSilence = detector.peak >= 1.0f && phases.silent;
  const bool phasesInPlace = !endsSilence && RotatesMoves(channel, unitRatios, moved);
  if (!phasesInPlace) MoveBytesDown(channel.nextPhases.data(), phases.phases.data(), sizeof(double) * half);
  if (detector.peak < 1.0f) {
    phases.silent = true;
  } else if (endsSilence) {
    phases.silent = false;
    std::fill(phases.phases.data(), phases.phases.data() + phases.phases.size(), 0.0);
  }
  MapPartials(channel, w, input, output, back, n, moved, formed, largest, unitRatios, phasesInPlace, v);
}

void YTransformer::PastAngles(Channel& channel, const int32_t* peaks, int32_t count) {
  const int32_t from = static_cast<int32_t>(std::lower_bound(peaks, peaks + count, channel.anglesTo) - peaks);
  if (from >= count) return;
  // The angles of the pairs from the first such peak to the last, each the one its bin's
  // angle would have been (an angle depends on its own pair alone).
  const int32_t first = peaks[from];
  float* pairs = channel.pastPairs.data();
  const int32_t half = static_cast<int32_t>(channel.pastPairs.size() / 3);
  const int32_t end = std::min(first + ((peaks[count - 1] + 1 - first + 7) & ~7), half);
  float* angles = pairs + 2 * half;
  BinAngles(angles, pairs + 2 * first, end - first);
  double* previous = channel.detector.previousPhase.data;
  for (int32_t i = from; i < count; ++i) previous[peaks[i]] = angles[peaks[i] - first];
}

int32_t YTransformer::PartialPeaks(const float* m, int32_t half, int32_t* peaks, int32_t* bounds, int32_t top) {
  // The search reads the bins two past its last candidate: the whole frame when the bins
  // from top on are few.
  constexpr int32_t kPast = 32;
  if (top > half - 2 * kPast || top < 0) return FindSpectralPeaks(m, half, peaks, bounds, half);
  // Whether a bin is a peak depends on its own neighbours alone, so a search over the first
  // bins finds the whole search's first peaks; the bins after it go one at a time (a noisy
  // frame's four peaks lie within the first bins past top) until four lie from top on.
  int32_t found = FindSpectralPeaks(m, top + kPast, peaks, nullptr, half);
  int32_t below = static_cast<int32_t>(std::lower_bound(peaks, peaks + found, top) - peaks);
  for (int32_t j = top + kPast - 2; j <= half - 3 && found - below < 4; ++j) {
    const float x = m[j];
    if (x > m[j - 1] && x > m[j + 1] && x > m[j - 2] && x > m[j + 2]) peaks[found++] = j;
  }
  // The valleys up to the one before the first peak from top on.
  PeakValleys(bounds, m, peaks, std::min(found, below + 1), half);
  return found;
}

void YTransformer::PassClick(Channel& channel, const float* w, float* output, int32_t n, const FrameValues& v) {
  // A click has no partial to move, and moving its flat spectrum as if it had one rotated
  // it by a phase that depended on where it fell in the frame, so that the overlapping frames
  // added it back partly cancelled (10 to 17.5 dB down, by position). It keeps its bins and
  // their phases instead, as every frame holding it does, and they overlap-add to the click
  // itself; the phases of the partials that follow start again from the click's.
  const int32_t half = n / 2;
  const double y = levelEvaluator.GetValue(1.0);
  const float level = static_cast<float>((1 + v.levelAmount * (y * y - 1)) * v.wetScale);
  // What lies above 20 kHz goes as a partial there would.
  const int32_t top = v.keepAbove ? half : std::min(half, static_cast<int32_t>(std::ceil(20000 * n / v.rate)));
  if (top > 1) AddScaledFloats(output + 2, w + 2, level, 2 * (top - 1));
  YPhaseArray& phases = channel.phases;
  const float* phase = channel.detector.phase.data;
  phases.doubleBuffered = true;
  phases.silent = channel.detector.peak < 1.0f;
  WidenFloats(phases.phases.data(), phase, half);
}

YTransformer::PeakList YTransformer::ListedPeaks(Channel& channel, int32_t count) {
  const size_t room = channel.moveBins.size() / 3;
  if (static_cast<size_t>(count) <= room) {
    // The sines' row, and the cosines' row's second half (the draws take the first).
    double* sines = channel.moveValues.data() + 2 * room;
    return {sines, reinterpret_cast<float*>(sines + room) + room};
  }
  double* row = channel.detector.extraDoubles[1].data;
  return {row, reinterpret_cast<float*>(row + count)};
}

bool YTransformer::RotatesMoves(const Channel& channel, bool unitRatios, int32_t peakCount) {
  return unitRatios && channel.detector.productPasses == 0 &&
         peakCount <= static_cast<int32_t>(channel.moveBins.size() / 3);
}

void YTransformer::MapPartials(Channel& channel, const float* w, const float* input, float* output, float* back,
                               int32_t n, int32_t peakCount, int32_t targetCount, float largest, bool unitRatios,
                               bool phasesInPlace, const FrameValues& v) {
  YPitchDetector& detector = channel.detector;
  const int32_t half = n / 2;
  const float* magnitude = detector.magnitude.data;
  const float* phase = detector.phase.data;
  const double* frequency = detector.frequency.data;
  const float* smoothed = detector.extraFloats[0].data;
  double* outMagnitude = detector.extraDoubles[0].data;
  double* cosines = detector.extraDoubles[1].data;
  double* sines = detector.extraDoubles[2].data;
  double* previous = channel.phases.phases.data();
  double* newPhase = phasesInPlace ? previous : channel.nextPhases.data();
  const double binWidth = detector.binWidth;
  const double binsPerHz = detector.binsPerHz;
  const double theta = detector.phaseAdvance;
  const bool pitchKnown = detector.pitch > 0;
  const int32_t pitchBin = detector.acceptedBin;
  const int32_t* peaks = channel.peaks.data();
  const int32_t* bounds = channel.bounds.data();
  const double m = largest;

  const YStraightCurve transformLine(transformEvaluator);
  const auto mapped = [&](double f) {
    const double x = std::log10(f);
    return std::pow(10.0, transformLine.straight ? transformLine.At(x) : transformEvaluator.GetValue(x));
  };
  // With a straight map every partial's target comes from LogDoubles and ExpDoubles over the
  // frame (the shares are no longer needed), within bound x target of the runtime's log10 and
  // pow. Where the whole numbers the target decides (the bins of its move, the ends of a
  // narrowed region, the checks of its range) could differ anywhere within that bound of it,
  // as at the ties of an octave's narrowing, the runtime's functions form the target: moving
  // those ties changed Pitch's renders by up to 3 dB. Elsewhere only the phase of the target
  // moves, by a few parts in 10^14.
  const bool blockTargets = v.transformAmount > 1e-10 && transformLine.straight && peakCount > 0;
  const double bound = 1e-13 * (1 + std::fabs(transformLine.slope));

  // Every peak's level from the level graph, formed before the partials are placed. A straight
  // graph takes each peak through every step in the kernel's lanes, which form the targets from
  // the frequencies too (one the loop passes over, not finite or 0 and below, takes the
  // runtime's ln); any other graph takes the divisions and square roots two peaks at a time, the
  // graph (whose segment search does not depend on the order of its calls) peak by peak, and the
  // kernel the targets alone. The sines and cosines take their places after the last partial.
  double* shares = cosines;
  double* levels = sines;
  double* targets = shares;
  const int32_t frequencyCount = blockTargets ? targetCount : 0;
  // The peaks' frequencies and phases in their order, listed as the frame formed the
  // frequencies peak by peak (without the pitch gate), else gathered here; where the lists
  // share the targets' row, the shares take it, the frequencies are gathered again after them
  // and the moves do not read the phases.
  const PeakList listed = ListedPeaks(channel, targetCount);
  const bool listedApart = listed.frequencies != targets;
  const auto gatherFrequencies = [&] {
    for (int32_t i = 0; i < frequencyCount; ++i) listed.frequencies[i] = frequency[peaks[i]];
    if (!listedApart) return;
    for (int32_t i = 0; i < frequencyCount; ++i) listed.phases[i] = phase[peaks[i]];
  };
  const YStraightCurve levelLine(levelEvaluator);
  double levelRecord[ypeaklevels::kRecordSize] = {};
  PutStraightCurve(levelRecord, ypeaklevels::kMapFrom, transformLine);
  if (levelLine.straight) {
    levelRecord[ypeaklevels::kLargest] = m;
    levelRecord[ypeaklevels::kAmount] = v.levelAmount;
    levelRecord[ypeaklevels::kWet] = v.wetScale;
    PutStraightCurve(levelRecord, ypeaklevels::kFrom, levelLine);
    if (v.pitchGate) gatherFrequencies();
    YVectorKernels::PeakLevels(levels, targets, magnitude, listed.frequencies, peaks, levelRecord, peakCount,
                               frequencyCount);
  } else {
    const __m128d largestPair = _mm_set1_pd(m);
    const __m128d smallest = _mm_set1_pd(1e-10);
    const __m128d amount = _mm_set1_pd(v.levelAmount);
    const __m128d wet = _mm_set1_pd(v.wetScale);
    int32_t i = 0;
    for (; i + 2 <= peakCount; i += 2) {
      const __m128d x = _mm_div_pd(_mm_set_pd(magnitude[peaks[i + 1]], magnitude[peaks[i]]), largestPair);
      // std::max(x, 1e-10): 1e-10 only where x lies below it.
      const __m128d below = _mm_cmplt_pd(x, smallest);
      const __m128d share = _mm_or_pd(_mm_and_pd(below, smallest), _mm_andnot_pd(below, x));
      _mm_storeu_pd(shares + i, share);
      _mm_storeu_pd(levels + i, _mm_sqrt_pd(share));
    }
    for (; i < peakCount; ++i) {
      shares[i] = std::max(magnitude[peaks[i]] / m, 1e-10);
      levels[i] = std::sqrt(shares[i]);
    }
    for (i = 0; i < peakCount; ++i) levels[i] = levelEvaluator.GetValue(levels[i]);
    for (i = 0; i + 2 <= peakCount; i += 2) {
      const __m128d x = _mm_loadu_pd(shares + i);
      const __m128d y = _mm_loadu_pd(levels + i);
      const __m128d sum = _mm_add_pd(x, _mm_mul_pd(amount, _mm_sub_pd(_mm_mul_pd(y, y), x)));
      _mm_storeu_pd(levels + i, _mm_div_pd(_mm_mul_pd(sum, wet), x));
    }
    for (; i < peakCount; ++i) {
      const double x = shares[i];
      const double y = levels[i];
      levels[i] = (x + v.levelAmount * (y * y - x)) * v.wetScale / x;
    }
    // The shares are no longer needed.
    if (frequencyCount > 0) {
      if (v.pitchGate || !listedApart) gatherFrequencies();
      YVectorKernels::PeakLevels(levels, targets, magnitude, listed.frequencies, peaks, levelRecord, 0,
                                 frequencyCount);
    }
  }

  // Where every bin keeps its own magnitude (read from the working spectrum itself), a moved
  // bin's output a (cos(phi + delta), sin(phi + delta)), with a = |w| x level and phi the
  // bin's phase, is level x w x e^(i delta): its pair rotated by the partial's turn. The moves
  // are listed in the loop and made after it, each rotation from the turn's sine and cosine
  // formed once per partial over the list, instead of a sine and cosine of every bin's new
  // phase. The phases kept for the next frame are formed as before; the output differs only
  // by the rounding of |w| and phi to floats, some 1e-7 of each bin.
  const int32_t moveRoom = static_cast<int32_t>(channel.moveBins.size() / 3);
  const bool rotate = RotatesMoves(channel, unitRatios, peakCount);
  int32_t* moveBins = channel.moveBins.data();
  double* moveLevels = channel.moveValues.data();
  double* moveTurns = moveLevels + moveRoom;
  double* moveSines = moveTurns + moveRoom;
  double* moveCosines = moveSines + moveRoom;
  int32_t moveCount = 0;
  // The variation's draws, one for every partial that reaches it (one whose frequency the
  // range checks keep), taken in one run of the generator before the loop: the same values in
  // the same order, into the cosines' row of the moves, which is free until after the loop.
  // The run has a value for every partial, as nearly all of them reach it; the generator then
  // goes on from where the draws taken leave it, as if only those had been drawn.
  const bool varied = v.variation > 1e-10;
  const bool drawsAhead = varied && peakCount <= moveRoom;
  uint32_t* draws = reinterpret_cast<uint32_t*>(moveCosines);
  int32_t drawn = 0;
  const uint64_t stateBeforeDraws = RandomState;
  if (drawsAhead) NextRandoms(draws, peakCount);
  // The bins any region writes lie within lowest .. highest - 1; the others keep magnitude 0
  // and add nothing but a zero to the output, so their sines and cosines are not formed.
  int32_t lowest = half;
  int32_t highest = 1;
  // One partial the one-by-one way: every setting the groups below do not take, and the
  // partials left after the last group.
  const auto onePartial = [&](int32_t i) __attribute__((always_inline)) {
    const int32_t K = peaks[i];
    const int32_t lo = bounds[i];
    const int32_t hi = bounds[i + 1];
    const double f = frequency[K];
    if (!(f >= 10)) return;
    double F = f;
    bool fromBlock = false;
    if (f > 20000) {
      if (!v.keepAbove) return;
    } else if (v.transformAmount > 1e-10) {
      fromBlock = blockTargets;
      const double g = fromBlock ? targets[i] : mapped(f);
      F = f + (g - f) * v.transformAmount;
    }
    // A draw r of the run gives 1 + (r == 2^32 - 1 ? -1 : r / 2^31 - 1) x variation, as the
    // kernel's lanes and SignedDraw give it.
    const auto drawnFactor = [&](uint32_t r) {
      return 1 + (r == 4294967295u ? -1.0 : r * (1.0 / 2147483648.0) - 1.0) * v.variation;
    };
    const double factor = drawsAhead ? drawnFactor(draws[drawn++]) : varied ? 1 + SignedDraw() * v.variation : 1.0;
    const auto targetOf = [&](double G) { return (varied ? G * factor : G) * v.pitchRatio + v.offset; };
    double T = targetOf(F);
    if (fromBlock) {
      const double spread = bound * (std::fabs(targets[i]) + std::fabs(F));
      if (!SameWholeNumbers(targetOf(F - spread), targetOf(F + spread), f, K, lo, hi, binsPerHz)) {
        T = targetOf(f + (mapped(f) - f) * v.transformAmount);
      }
    }
    if (!(T >= 1) || (T > 20000 && !v.keepAbove)) return;

    double level = levels[i];
    if (v.envelopeOn) {
      const double u = envelopeEvaluator.GetValue(std::log10(f));
      const double X = std::exp2(u * v.envelopeDepth);
      const double bin = std::clamp(RoundToEven(f * n * X / v.rate), 0.0, static_cast<double>(half - 1));
      const float here = std::max(smoothed[static_cast<int32_t>(bin)], 1e-10f);
      const float there = std::max(smoothed[K], 1e-10f);
      level *= std::min(10.0, std::max(0.1, static_cast<double>(here / there)));
    }
    if (v.pitchGate && pitchKnown && pitchBin > K) {
      if (v.kill) return;
      T = f;
    }

    // The region moves by the whole number of bins nearest the partial's own move, T - f,
    // so that it lands within half a bin of the frequency its phase advances at. Moving the
    // peak bin to the bin nearest the target instead (or scaling it by T / f) added the
    // distance of the partial from its peak bin, up to a bin in all, and the frames,
    // overlapping out of step, beat at the frame rate (sidebands 45 dB down at 93.75 Hz from
    // 100 Hz moved to 200 Hz, 61 dB down now).
    const double r = T * binsPerHz;
    if (!(r >= 1)) return;
    const int32_t d = static_cast<int32_t>(RoundToEven(std::clamp((T - f) * binsPerHz, -1e9, 1e9)));
    const int32_t U = K + d;
    if (U < 1) return;
    if (hi + d <= 0 || U >= half) return;
    int32_t W = lo + d;
    int32_t V = lo;
    int32_t S = hi;
    if (f > T) {
      // Downwards the region narrows with the ratio, so that it still ends below N/2.
      const double rho = T / std::max(f, 1.0);
      W = U + static_cast<int32_t>(RoundToEven((lo - K) * rho));
      S = K + static_cast<int32_t>(RoundToEven((hi - K) * rho));
      V = W - d;
    }
    const int32_t t0 = W >= 2 ? W : 1;
    const int32_t s0 = W > 0 ? V : V - W + 1;
    // The bins that would land at N/2 or above are dropped, as those below bin 1 are. The
    // last partial owns every bin up to N/2, so skipping a region whose moved end passes N/2
    // would drop the top partial of a sparse sound (a lone sine) at any upward shift.
    S = std::min(S, half - d);
    const double advanced = (U + (T - U * binWidth) * binsPerHz) * theta + previous[U];
    if (s0 >= S) return;
    const int32_t length = S - s0;
    if (unitRatios) {
      // Bins 1 .. N/2 - 1 on both sides, as the general loop's checks keep them.
      const int32_t first = std::max({0, 1 - s0, 1 - t0});
      const int32_t end = std::min({length, half - s0, half - t0});
      if (end > first && rotate) {
        // The move's turn from the phase it reaches and the peak's own phase; its sine and
        // cosine are formed for all moves after the loop.
        moveBins[3 * moveCount] = t0 + first;
        moveBins[3 * moveCount + 1] = s0 + first;
        moveBins[3 * moveCount + 2] = end - first;
        moveLevels[moveCount] = level;
        moveTurns[moveCount] = WrapToPi(advanced) - phase[K];
        ++moveCount;
      } else if (end > first) {
        const double delta = WrapToPi(advanced) - phase[K];
        MoveLouderBins(outMagnitude + t0 + first, newPhase + t0 + first, magnitude + s0 + first, phase + s0 + first,
                       level, delta, end - first);
        lowest = std::min(lowest, t0 + first);
        highest = std::max(highest, t0 + end);
      }
      return;
    }
    const double delta = WrapToPi(advanced) - phase[K];
    lowest = std::min(lowest, std::max(t0, 1));
    highest = std::max(highest, std::min(t0 + length, half));
    for (int32_t j = 0; j < length; ++j) {
      const int32_t s = s0 + j;
      const int32_t t = t0 + j;
      if (s < 1 || s >= half || t < 1 || t >= half) continue;
      const int32_t q = std::clamp(
          static_cast<int32_t>(((t - s) * v.keepFormants + s) * v.formantFactor), 0, half - 1);
      // A zero envelope at the source gives the limit rather than a NaN that no comparison
      // would let through.
      const float source = smoothed[s];
      const double ratio = source > 0 ? std::min(static_cast<double>(smoothed[q] / source), 100.0) : 100.0;
      const double a = magnitude[s] * level * ratio;
      if (a > outMagnitude[t]) {
        outMagnitude[t] = a;
        newPhase[t] = phase[s] + delta;
      }
    }
  };
  // Where every partial's move goes to the list and its target comes from the frame's
  // targets, the kernel takes the partials four at a time, in the same operations on each: the
  // checks become masks and a partial that fails one adds no move. A target the runtime's
  // functions must form again comes from mapped's steps, through the kernel's mapping.
  int32_t next = 0;
  if (rotate && blockTargets && listedApart && !v.envelopeOn && !(v.pitchGate && pitchKnown) &&
      (drawsAhead || !varied)) {
    double record[ypeakmoves::kRecordSize];
    record[ypeakmoves::kAmount] = v.transformAmount;
    record[ypeakmoves::kRatio] = v.pitchRatio;
    record[ypeakmoves::kOffset] = v.offset;
    record[ypeakmoves::kPerHz] = binsPerHz;
    record[ypeakmoves::kSpread] = bound;
    record[ypeakmoves::kWidth] = binWidth;
    record[ypeakmoves::kAdvance] = theta;
    record[ypeakmoves::kHalf] = half;
    record[ypeakmoves::kKeepAbove] = v.keepAbove ? 1.0 : 0.0;
    record[ypeakmoves::kVaried] = varied ? 1.0 : 0.0;
    record[ypeakmoves::kVariation] = v.variation;
    record[ypeakmoves::kRoom] = moveRoom;
    // mapped's steps on a copy of the line: with the frame's own line behind the context's
    // address, the loops over the frame would read it from memory again after every store.
    struct Mapping {
      YStraightCurve line;
      YEnvelopeEvaluator* evaluator;
    } context{transformLine, &transformEvaluator};
    const YPeakMapping mapping = [](void* from, double f) {
      const Mapping& map = *static_cast<const Mapping*>(from);
      const double x = std::log10(f);
      return std::pow(10.0, map.line.straight ? map.line.At(x) : map.evaluator->GetValue(x));
    };
    int32_t counts[2] = {moveCount, drawn};
    next = YVectorKernels::PeakMoves(moveBins, moveLevels, counts, peaks, bounds, listed.frequencies, targets, levels,
                                     draws, previous, listed.phases, record, mapping, &context, 0,
                                     peakCount & ~(ypeakmoves::kGroup - 1));
    moveCount = counts[0];
    drawn = counts[1];
  }
  for (; next < peakCount; ++next) onePartial(next);
  if (drawsAhead && drawn != peakCount) RandomState = RandomStateAfter(stateBeforeDraws, drawn);

  if (rotate) {
    // The cosines' storage now holds the output's (re, im) in float where a partial lands,
    // which its magnitude there marks (above 0); elsewhere it is not read. The kernels write
    // and read it as bytes.
    float* rotated = reinterpret_cast<float*>(cosines);
    SineCosineDoubles(moveSines, moveCosines, moveTurns, moveCount);
    MoveLouderPairList(outMagnitude, newPhase, rotated, magnitude, phase, w, moveBins, moveLevels, moveTurns,
                       moveCosines, moveSines, moveCount);
    if (!phasesInPlace) channel.phases.phases.Swap(channel.nextPhases);
    // The dry share with bins 1 .. N/2 - 1 in pairs, each adding +0 where it was not taken,
    // and an odd one left over only where it was, as the passes of the dry share, the moves
    // and the feedback's copy formed them one after another.
    const int32_t paired = std::max(half - 1, 0) & ~1;
    const float dry = v.dryScale;
    AddTakenPairs(output + 2, back + 2, input + 2, dry, outMagnitude + 1, rotated + 2, paired);
    for (int32_t j = 0; j < n; j = j == 1 ? 2 * (1 + paired) : j + 1) {
      output[j] = input[j] * dry;
      if (j >= 2 && j < 2 * half && outMagnitude[j / 2] > 0) {
        float taken;
        std::memcpy(&taken, rotated + j, sizeof(taken));
        output[j] += taken;
      }
      back[j] = output[j];
    }
    return;
  }
  // The new phases are the previous ones of the next frame.
  channel.phases.phases.Swap(channel.nextPhases);
  ScaleFloats(output, input, n, v.dryScale);
  if (highest > lowest) {
    const int32_t count = highest - lowest;
    SineCosineDoubles(sines + lowest, cosines + lowest, newPhase + lowest, count);
    AddPolarPairs(output + 2 * lowest, outMagnitude + lowest, cosines + lowest, sines + lowest, count);
  }
  MoveBytesDown(back, output, sizeof(float) * n);
}
