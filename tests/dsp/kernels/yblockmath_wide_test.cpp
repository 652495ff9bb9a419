// The wide builds of the block logarithm and exponentials, the output clipping, the NaN and
// infinity check, the peak magnitude, the angles, sines and cosines and double logarithm, and
// the bins' frequencies and magnitudes against their baseline
// builds (harness: ywide_kernel_harness.h), to the bit: the inputs mix values inside the lanes'
// range with values the runtime's function takes (specials, and values past the range), so
// groups of four, or single elements, fall to the runtime's function at every position within
// a wide vector.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dsp/kernels/ywide_kernel_harness.h"

namespace {

using widetest::Arena;
using widetest::Call;
using widetest::Exact;
using widetest::Fill;

// Every run of the smearing's slots to 40 long, and longer ones of a stretch and either side.
std::vector<int32_t> RunsOfSlots() {
  std::vector<int32_t> counts;
  for (int32_t n = 0; n <= 40; ++n) counts.push_back(n);
  for (int32_t n : {255, 256, 257, 300, 457}) counts.push_back(n);
  return counts;
}

// A stand-in for the smearing's edge steps: a row of five from the draw's group of four (as
// far as its eight's count reaches) and its cell.
int32_t EdgeRow(void*, const uint32_t* draws, int32_t j, int32_t m, int32_t cell) {
  uint32_t mixed = static_cast<uint32_t>(-1 - cell) * 2654435761u;
  for (int32_t k = j & ~3; k < std::min((j & ~3) + 4, m); ++k) mixed = (mixed ^ draws[k]) * 16777619u;
  return static_cast<int32_t>(mixed % 5u);
}

// A block of inputs: variant 0 specials among values partly past the lanes' range (lo .. hi),
// variant 1 values within it only (inLo .. inHi).
template <typename T>
T* Inputs(Arena& m, const Call& c, double lo, double hi, double inLo, double inHi) {
  return c.variant == 0 ? m.Block<T>(c.n, Fill::Specials, lo, hi) : m.Block<T>(c.n, Fill::Noise, inLo, inHi);
}

// n complex values as (re, im) pairs, as Inputs gives them.
float* Pairs(Arena& m, const Call& c) {
  return c.variant == 0 ? m.Block<float>(2 * c.n, Fill::Specials, -1e20, 1e20) : m.Block<float>(2 * c.n, Fill::Noise, -2.0, 2.0);
}

// The pairs of the angle cases: specials in variant 0, noise in variant 1, and in variant 2
// ratios |y / x| on each bound of the arc tangent's ranges and a float step either side, in
// every quadrant (x is 2 or -2, so that y / x is exact), where a range's constants swap; in
// variant 3 zero pairs alone.
float* AnglePairs(Arena& m, const Call& c) {
  if (c.variant == 3) {
    // A silent spectrum: zero pairs only, +0 and -0 in every combination, the first 64 pairs
    // all +0 and the next 64 of -0 x, whole vectors of each width among them.
    float* pairs = m.Block<float>(2 * c.n, Fill::Zero);
    for (int32_t i = 0; i < c.n; ++i) {
      const int32_t signs = i < 64 ? 0 : i < 128 ? 1 : (i * 5) & 3;
      pairs[2 * i] = (signs & 1) != 0 ? -0.0f : 0.0f;
      pairs[2 * i + 1] = (signs & 2) != 0 ? -0.0f : 0.0f;
    }
    return pairs;
  }
  if (c.variant != 2) {
    return c.variant == 0 ? m.Block<float>(2 * c.n, Fill::Specials, -1e6, 1e6) : m.Block<float>(2 * c.n, Fill::Noise, -2.0, 2.0);
  }
  static constexpr float kBounds[] = {1.8626451492e-09f, 0.4375f, 0.6875f, 1.1875f, 2.4375f, 33554432.0f};
  float* pairs = m.Block<float>(2 * c.n, Fill::Zero);
  for (int32_t i = 0; i < c.n; ++i) {
    const float bound = kBounds[(i / 12) % 6];
    const float t = i % 3 == 0 ? std::nextafter(bound, 0.0f) : i % 3 == 1 ? bound : std::nextafter(bound, 1e30f);
    const int32_t quadrant = (i / 3) % 4;
    pairs[2 * i] = quadrant & 1 ? -2.0f : 2.0f;
    pairs[2 * i + 1] = quadrant & 2 ? -2.0f * t : 2.0f * t;
  }
  return pairs;
}

// The blocks of the rotated moves: the bins' magnitudes, phases and values that a move may
// take, and the moved bins' magnitudes, phases and pairs, with specials among those in
// variant 0.
struct Moved {
  Moved(Arena& m, const Call& c)
      : magnitudes(m.Block<double>(c.n, Fill::Noise, 0.0, 2.0)),
        phases(m.Block<double>(c.n, Fill::Noise, -4.0, 4.0)),
        re(m.Block<double>(c.n, Fill::Noise, -1.0, 1.0)),
        im(m.Block<double>(c.n, Fill::Noise, -1.0, 1.0)),
        magnitude(Inputs<float>(m, c, -1e20, 1e20, 0.0, 2.0)),
        phase(Inputs<float>(m, c, -1e20, 1e20, -3.2, 3.2)),
        pairs(Pairs(m, c)) {}
  double* magnitudes;
  double* phases;
  double* re;
  double* im;
  const float* magnitude;
  const float* phase;
  const float* pairs;
};

// Levels in the first fade (-90 .. -80 dB) or either side of it, step by step of 16 bins: the
// first 17 steps have their first 0 .. 16 bins in the fade, the later ones each four-bin group
// of a step a fade pattern of its own, every pattern at every group position in turn.
const float* FadeMix(Arena& m, const Call& c) {
  float* level = m.Block<float>(c.n, Fill::Zero);
  for (int32_t k = 0; k < c.n; ++k) {
    const int32_t step = k / 16;
    const int32_t lane = k % 16;
    const bool fade =
        step < 17 ? lane < step : ((((step + 7 * (lane / 4)) % 16) >> (lane % 4)) & 1) != 0;
    level[k] = fade ? -89.0f + float(k % 9) : ((k / 3) % 2 != 0 ? -100.0f : -60.0f);
  }
  return level;
}

// In place, the output block is filled as an input and passed as both.
const widetest::WideCase kCases[] = {
    YWIDE_CASE(LogFloats, Exact(), ({.inPlace = true, .variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* out = Inputs<float>(m, c, -0.5, 4.0, 1e-6, 4.0);
                 kernel(out, c.inPlace ? out : Inputs<float>(m, c, -0.5, 4.0, 1e-6, 4.0), c.n);
               }),
    // Levels on both sides of floors of 1e-15, 0 (whose logarithm is the runtime's), a denormal
    // and the largest float, with specials among them in variant 0; in variant 2 a block of
    // levels within the range but for one NaN or infinity, once for each of its places in
    // steps of 11, so that a run of whole vectors meets it in every vector and lane.
    YWIDE_CASE(FlooredLogFloats, Exact(), ({.inPlace = true, .variants = {0, 1, 2}}),
               [](auto kernel, Arena& m, const Call& c) {
                 for (int32_t at = 5; at < (c.variant == 2 ? c.n : 6); at += 11) {
                   for (float floor : {1e-15f, 0.0f, 1e-40f, 3.40282347e+38f}) {
                     float* out = Inputs<float>(m, c, -0.5, 4.0, -1.0, 4.0);
                     float* in = c.inPlace ? out : Inputs<float>(m, c, -0.5, 4.0, -1.0, 4.0);
                     if (c.variant == 2) {
                       in[at] = at % 2 != 0 ? std::numeric_limits<float>::quiet_NaN()
                                            : std::numeric_limits<float>::infinity();
                     }
                     kernel(out, in, c.n, floor, 8.68588924f);
                   }
                 }
               }),
    YWIDE_CASE(ExpFloats, Exact(), ({.inPlace = true, .variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* out = Inputs<float>(m, c, -100.0, 100.0, -80.0, 80.0);
                 kernel(out, c.inPlace ? out : Inputs<float>(m, c, -100.0, 100.0, -80.0, 80.0), c.n);
               }),
    YWIDE_CASE(ExpDoubles, Exact(), ({.inPlace = true, .variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 double* out = Inputs<double>(m, c, -800.0, 800.0, -60.0, 60.0);
                 kernel(out, c.inPlace ? out : Inputs<double>(m, c, -800.0, 800.0, -60.0, 60.0), c.n);
               }),
    // Samples past the level on both sides, with NaN, infinities and denormals among them.
    YWIDE_CASE(ClipSamples, Exact(), ({.inPlace = true, .variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 kernel(Inputs<float>(m, c, -3.0, 3.0, -1.5, 1.5), c.n, 1.0f);
               }),
    // From a peak of 0 and of one above most samples, so the start value wins at times.
    YWIDE_CASE(PeakMagnitude, Exact(), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 const float* x = Inputs<float>(m, c, -3.0, 3.0, -1.0, 1.0);
                 return kernel(x, c.n, 0.0f) + kernel(x, c.n, 0.9f);
               }),
    // Variant 0 clips (specials past the level), variant 1 needs no clip; from a peak of 0 and
    // again from one above most samples; 256, a block of whole vectors at every width, ends
    // without the samples after them.
    YWIDE_CASE(ClipSamplesPeak, Exact(),
               ({.inPlace = true, .variants = {0, 1}, .counts = {0, 1, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 48, 63, 64, 256, 1023}}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* x = Inputs<float>(m, c, -3.0, 3.0, -0.99, 0.99);
                 const float first = kernel(x, c.n, 1.0f, 0.0f);
                 return first + kernel(x, c.n, 1.0f, 0.9f);
               }),
    // Both channels of a pair: variant 0 clips (specials past the level) in both, variant 1
    // in neither, variant 2 in the right channel only, variant 3 neither, with denormals
    // alone in one of the left channel's lanes; from a peak of 0 and again from one above
    // most samples.
    YWIDE_CASE(ClipPairPeak, Exact(),
               ({.inPlace = true, .variants = {0, 1, 2, 3}, .counts = {0, 1, 7, 8, 31, 32, 33, 40, 48, 64, 256, 1023}}),
               [](auto kernel, Arena& m, const Call& c) {
                 auto channel = [&](bool specials) {
                   return specials ? m.Block<float>(c.n, Fill::Specials, -3.0, 3.0)
                                   : m.Block<float>(c.n, Fill::Noise, -0.99, 0.99);
                 };
                 float* left = channel(c.variant == 0);
                 float* right = channel(c.variant == 0 || c.variant == 2);
                 if (c.variant == 3) {
                   for (int32_t i = 2; i < c.n; i += 8) left[i] = 1e-40f;
                 }
                 const float first = kernel(left, right, c.n, 1.0f, 0.0f);
                 return first + kernel(left, right, c.n, 1.0f, 0.9f);
               }),
    // Variant 0 has NaNs and infinities to zero among the other specials, variant 1 none.
    YWIDE_CASE(ZeroNonFiniteSamples, Exact(), ({.inPlace = true, .variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) { kernel(Inputs<float>(m, c, -3.0, 3.0, -1.5, 1.5), c.n); }),
    // The same samples copied to a buffer of their own, or in place.
    YWIDE_CASE(CopyFiniteSamples, Exact(), ({.inPlace = true, .variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* x = Inputs<float>(m, c, -3.0, 3.0, -1.5, 1.5);
                 kernel(c.inPlace ? x : m.Block<float>(c.n, Fill::Zero), x, c.n);
               }),
    // Pairs of every sign and size, zeros and specials among them in variant 0, zero pairs
    // alone in variant 3.
    YWIDE_CASE(BinAngles, Exact(), ({.variants = {0, 1, 2, 3}}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* angle = m.Block<float>(c.n, Fill::Zero);
                 kernel(angle, AnglePairs(m, c), c.n);
               }),
    // Phases a few turns either way, and beyond the lanes' range in variant 0.
    YWIDE_CASE(SineCosineDoubles, Exact(), ({.inPlace = true, .variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 double* sine = Inputs<double>(m, c, -3e6, 3e6, -20.0, 20.0);
                 double* cosine = m.Block<double>(c.n, Fill::Zero);
                 kernel(sine, cosine, c.inPlace ? sine : Inputs<double>(m, c, -3e6, 3e6, -20.0, 20.0), c.n);
               }),
    // Spectra of every size, with specials among them in variant 0: the twelve sums and the
    // bin the parts end at, the same values (a sum that meets two NaN passes on either, so
    // NaN meets NaN of any sign).
    YWIDE_CASE(LagProductSums, widetest::Ulps(0), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 double* sums = m.Block<double>(12, Fill::Zero);
                 return kernel(sums, Pairs(m, c), c.n);
               }),
    // Products of every size, with specials among the magnitudes in variant 0.
    YWIDE_CASE(AddPolarPairs, Exact(), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* pairs = Pairs(m, c);
                 const double* cosine = m.Block<double>(c.n, Fill::Noise, -1.0, 1.0);
                 const double* sine = m.Block<double>(c.n, Fill::Noise, -1.0, 1.0);
                 kernel(pairs, Inputs<double>(m, c, -1e30, 1e30, 0.0, 4.0), cosine, sine, c.n);
               }),
    // Moved bins against magnitudes already there, about half of them larger, with specials
    // among the moved magnitudes and phases in variant 0.
    YWIDE_CASE(MoveLouderBins, Exact(), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 double* magnitudes = m.Block<double>(c.n, Fill::Noise, 0.0, 2.0);
                 double* phases = m.Block<double>(c.n, Fill::Noise, -4.0, 4.0);
                 const float* magnitude = Inputs<float>(m, c, -1e20, 1e20, 0.0, 2.0);
                 const float* phase = Inputs<float>(m, c, -1e20, 1e20, -3.2, 3.2);
                 kernel(magnitudes, phases, magnitude, phase, 1.25, 0.75, c.n);
               }),
    // The same moves with the rotated pairs, specials among the pairs too in variant 0.
    YWIDE_CASE(MoveLouderPairs, Exact(), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 const Moved b(m, c);
                 kernel(b.magnitudes, b.phases, b.re, b.im, b.magnitude, b.phase, b.pairs, 1.25, 0.75, 0.6, -0.8, c.n);
                 }),
    // The dry share and the taken bins' values into the output and its copy, about half of the
    // magnitudes above 0, specials among them and among the values in variant 0; in place
    // over the dry values in variant 1.
    YWIDE_CASE(AddTakenPairs, Exact(), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* pairs = Pairs(m, c);
                 float* copy = m.Block<float>(2 * c.n, Fill::Zero);
                 const float* dry = c.variant == 1 ? pairs : Pairs(m, c);
                 const double* magnitudes = Inputs<double>(m, c, -1.0, 1.0, -1.0, 1.0);
                 const float* rotated = Pairs(m, c);
                 kernel(pairs, copy, dry, 0.3f, magnitudes, rotated, c.n);
               }),
    // A frame's moves of every length up to the block's (the short ones through the narrower
    // steps), over bins that earlier moves took too, so that later moves meet what those left.
    YWIDE_CASE(MoveLouderPairList, Exact(), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 const Moved b(m, c);
                 const int32_t count = c.n > 0 ? 24 : 0;
                 int32_t* moves = m.Block<int32_t>(3 * count, Fill::Zero);
                 for (int32_t i = 0; i < count; ++i) {
                   const int32_t span = 1 + (i * 5) % std::min(c.n, 19);
                   moves[3 * i] = (i * 11) % (c.n - span + 1);
                   moves[3 * i + 1] = (i * 7 + 3) % (c.n - span + 1);
                   moves[3 * i + 2] = span;
                 }
                 const double* levels = m.Block<double>(count, Fill::Noise, 0.25, 2.0);
                 const double* turns = m.Block<double>(count, Fill::Noise, -4.0, 4.0);
                 const double* cosines = m.Block<double>(count, Fill::Noise, -1.0, 1.0);
                 const double* sines = m.Block<double>(count, Fill::Noise, -1.0, 1.0);
                 float* rotated = m.Block<float>(2 * c.n, Fill::Noise, -1.0, 1.0);
                 kernel(b.magnitudes, b.phases, rotated, b.magnitude, b.phase, b.pairs, moves, levels, turns, cosines,
                        sines, count);
               }),
    // Frames overlap-added one after another at hops from one sample to the whole frame, with
    // and without the gain and the window, specials among the frames' samples in variant 0.
    YWIDE_CASE(OverlapAddFrame, Exact(), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* accumulator = m.Block<float>(2 * c.n, Fill::Noise, -1.0, 1.0);
                 float* data = Inputs<float>(m, c, -3.0, 3.0, -1.0, 1.0);
                 const float* window = m.Block<float>(c.n, Fill::Noise, 0.0, 1.0);
                 const struct {
                   int32_t hop;
                   bool windowed;
                   float gain;
                 } steps[] = {{c.n / 4, true, 0.375f}, {1, false, 1.0f}, {c.n / 2, true, 1.0f}, {c.n, false, 2.5f}};
                 for (const auto& step : steps) {
                   kernel(accumulator, data, window, c.n, step.hop, step.gain, step.windowed ? 1 : 0);
                 }
               }),
    // Draws of every size, the largest among them, through tables of 1024, 16 and 2 entries
    // (a few of their entries negative), their sign bits into words that start out as noise.
    YWIDE_CASE(DrawCells, Exact(), ({.variants = {0, 1}, .counts = RunsOfSlots()}),
               [](auto kernel, Arena& m, const Call& c) {
                 uint32_t* draws = m.Block<uint32_t>(c.n, Fill::Noise, 0.0, 4294967296.0);
                 for (int32_t i = c.variant; i < c.n; i += 7) draws[i] = 4294967295u;
                 for (int32_t shift : {22, 28, 31}) {
                   const int32_t* table = m.Block<int32_t>(int64_t{1} << (32 - shift), Fill::Noise, -8.0, 40.0);
                   uint32_t* edges = m.Block<uint32_t>((c.n + 31) / 32, Fill::Noise, 0.0, 4294967296.0);
                   kernel(m.Block<int32_t>(c.n, Fill::Zero), edges, draws, table, c.n, shift);
                 }
               }),
    // Reads of every size from five rows of one block at an offset, a few floats more than the
    // reads apart, with specials among the rows and the input in variant 0; in variant 2 the
    // output is one of the rows the reads take, whose elements are each read before they are
    // written.
    YWIDE_CASE(MixDrawnRows, Exact(), ({.inPlace = true, .variants = {0, 1, 2}}),
               [](auto kernel, Arena& m, const Call& c) {
                 constexpr int32_t kAt = 3;
                 const int32_t length = kAt + c.n;
                 const int32_t stride = length + 5;
                 float* rows = c.variant == 0 ? m.Block<float>(5 * stride, Fill::Specials, -4.0, 4.0)
                                              : m.Block<float>(5 * stride, Fill::Noise, -2.0, 2.0);
                 float* in = c.variant == 0 ? m.Block<float>(length, Fill::Specials, -4.0, 4.0)
                                            : m.Block<float>(length, Fill::Noise, -2.0, 2.0);
                 const int32_t* picked = m.Block<int32_t>(c.n, Fill::Noise, 0.0, 5.0);
                 float* out = c.variant == 2 ? rows + 2 * stride : c.inPlace ? in : m.Block<float>(length, Fill::Zero);
                 kernel(out, in, rows, stride, picked, kAt, c.n, 1 - 0.6f, 0.6f);
               }),
    // Draws of every size, the largest among them, at tops of 0, 1, odd, even and 2^21.
    YWIDE_CASE(WholeSlots, Exact(), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 uint32_t* draws = m.Block<uint32_t>(c.n, Fill::Noise, 0.0, 4294967296.0);
                 for (int32_t i = c.variant; i < c.n; i += 5) draws[i] = i % 2 == 0 ? 4294967295u : 0x80000000u;
                 for (int32_t top : {0, 1, 7, 12, 2097152}) kernel(m.Block<int32_t>(c.n, Fill::Zero), draws, c.n, top);
               }),
    // Runs of every size to 40 and a few hundred long from a drawn state, through bounds of 0
    // to 8 edges (each edge's possible bound below its sure one, so that some draws take the
    // edge's steps; every count the lanes hold in registers and counts past them), cells of
    // 1024 and 16 entries (some negative, which the edge's stand-in turns into rows) and whole
    // slots at tops of 0, 1 and 4, reading nine rows of one block at an offset; in variant 1
    // the output is one of the rows the reads take. The last states' sum returned.
    YWIDE_CASE(MixGeneratedRows, Exact(), ({.variants = {0, 1}, .counts = RunsOfSlots()}),
               [](auto kernel, Arena& m, const Call& c) {
                 constexpr int32_t kAt = 3;
                 const int32_t length = kAt + c.n;
                 const int32_t stride = length + 5;
                 float* rows = m.Block<float>(9 * stride, Fill::Noise, -2.0, 2.0);
                 const float* in = m.Block<float>(length, Fill::Noise, -2.0, 2.0);
                 float* out = c.variant == 1 ? rows + 2 * stride : m.Block<float>(length, Fill::Zero);
                 const uint64_t state =
                     static_cast<uint64_t>(m.Scalar(0.0, 281474976710656.0)) & ((uint64_t{1} << 48) - 1);
                 double states = 0.0;
                 for (int32_t count : {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
                   int32_t* bounds = m.Block<int32_t>(2 * count, Fill::Zero);
                   for (int32_t e = 0; e < count; ++e) {
                     bounds[e] = static_cast<int32_t>(m.Scalar(-2147483648.0, 2147483647.0));
                   }
                   std::sort(bounds, bounds + count);
                   for (int32_t e = 0; e < count; ++e) {
                     bounds[count + e] = static_cast<int32_t>(std::max(int64_t{bounds[e]} - (int64_t{1} << 27),
                                                                       int64_t{INT32_MIN}));
                   }
                   const int32_t* cells = m.Block<int32_t>(1024, Fill::Noise, -3.0, 5.0);
                   states += static_cast<double>(kernel(out, in, rows, stride, state, kAt, c.n, 0.4f, 0.6f, bounds,
                                                        count, cells, 22, 0, EdgeRow, nullptr));
                 }
                 for (int32_t shift : {22, 28}) {
                   const int32_t* cells = m.Block<int32_t>(int64_t{1} << (32 - shift), Fill::Noise, -3.0, 5.0);
                   states += static_cast<double>(kernel(out, in, rows, stride, state, kAt, c.n, 0.4f, 0.6f, nullptr, 0,
                                                        cells, shift, 0, EdgeRow, nullptr));
                 }
                 for (int32_t top : {0, 1, 4}) {
                   states += static_cast<double>(kernel(out, in, rows, stride, state, kAt, c.n, 0.4f, 0.6f, nullptr, 0,
                                                        nullptr, 0, top, EdgeRow, nullptr));
                 }
                 return states;
               }),
    // Runs of every size from states of 0, the largest below 2^48 and one drawn at random;
    // the last state the sum of the three returned.
    YWIDE_CASE(GeneratorDraws, Exact(), ({.variants = {0}}),
               [](auto kernel, Arena& m, const Call& c) {
                 const uint64_t drawn = static_cast<uint64_t>(m.Scalar(0.0, 281474976710656.0));
                 double states = 0.0;
                 for (uint64_t state : {uint64_t{0}, (uint64_t{1} << 48) - 1, drawn & ((uint64_t{1} << 48) - 1)}) {
                   states += static_cast<double>(kernel(m.Block<uint32_t>(c.n, Fill::Zero), state, c.n));
                 }
                 return states;
               }),
    // Runs of every size to 40 and a few hundred long from states of 0, the largest below 2^48
    // and one drawn at random, at tops of 1, 2, an odd and an even one, 2^21 - 1 and 2^21:
    // the slots and the last state GeneratorDraws followed by WholeSlots give in the baseline;
    // the last states' sum returned.
    YWIDE_CASE(GeneratorSlots, Exact(), ({.counts = RunsOfSlots()}),
               [](auto kernel, Arena& m, const Call& c) {
                 const uint64_t drawn = static_cast<uint64_t>(m.Scalar(0.0, 281474976710656.0));
                 std::vector<uint32_t> draws(static_cast<size_t>(c.n));
                 std::vector<int32_t> slots(static_cast<size_t>(c.n));
                 double states = 0.0;
                 for (uint64_t state : {uint64_t{0}, (uint64_t{1} << 48) - 1, drawn & ((uint64_t{1} << 48) - 1)}) {
                   for (int32_t top : {1, 2, 7, 12, 2097151, 2097152}) {
                     int32_t* out = m.Block<int32_t>(c.n, Fill::Zero);
                     const uint64_t last = kernel(out, state, c.n, top);
                     EXPECT_EQ(last, ykernels::baseline::GeneratorDraws(draws.data(), state, c.n));
                     ykernels::baseline::WholeSlots(slots.data(), draws.data(), c.n, top);
                     // The first slot that differs, if any.
                     EXPECT_EQ(std::mismatch(out, out + c.n, slots.begin()).first - out, c.n) << "top " << top;
                     states += static_cast<double>(last);
                   }
                 }
                 return states;
               }),
    // Peaks among bins of every count, with specials among them in variant 0 and few levels
    // (ties and plateaus) in variant 1, the room the peaks may take and no more. Past the
    // peaks found the room is scratch that the builds fill with steps of their own widths and
    // that no caller reads (the search goes on writing from the count, and its users read the
    // peaks below the count it returns): it is cleared before the blocks are compared.
    YWIDE_CASE(PeakGroups, Exact(), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* x = m.Block<float>(c.n + 7, c.variant == 0 ? Fill::Specials : Fill::Noise, 0.0, 4.0);
                 if (c.variant == 1) {
                   for (int32_t i = 0; i < c.n + 7; ++i) x[i] = std::floor(x[i]);
                 }
                 const int32_t room = (c.n + 2) / 3 + 4;
                 int32_t* peaks = m.Block<int32_t>(room, Fill::Zero);
                 const int32_t found = kernel(peaks, x, 2, c.n + 2);
                 std::fill(peaks + std::clamp(found, 0, room), peaks + room, 0);
                 return found;
               }),
    // Phases widened and magnitudes cleared over every size, the magnitudes with specials
    // among them in variant 0 (NaNs, infinities, signed zeros, denormals: strays or not) and
    // all within the range in variant 1.
    YWIDE_CASE(WidenClearingPlain, Exact(), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 const float* x = m.Block<float>(c.n, Fill::Specials, -4.0, 4.0);
                 const float* magnitudes = c.variant == 0 ? m.Block<float>(c.n, Fill::Specials, 0.0, 4.0)
                                                          : m.Block<float>(c.n, Fill::Noise, 1e-3, 10.0);
                 double* out = m.Block<double>(c.n, Fill::Noise, -1.0, 1.0);
                 double* cleared = m.Block<double>(c.n, Fill::Noise, -1.0, 1.0);
                 return static_cast<int32_t>(kernel(out, cleared, x, magnitudes, c.n));
               }),
    // Valleys of 2 to 21 bins, a V of noise between places 3 to 22 bins apart, with specials
    // among them in variant 0 (which move, add and take away peaks) and few levels in variant
    // 1 (ties at the smallest), between the peaks the plain search finds, the last of them near
    // the end of the bins.
    YWIDE_CASE(PeakValleys, Exact(), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 const int32_t count = c.n + 5;
                 float* x = m.Block<float>(count, c.variant == 0 ? Fill::Specials : Fill::Noise, 0.0, 4.0);
                 for (int32_t k = 0, at = 0, gap = 3; k < count; ++k) {
                   if (k == at + gap) {
                     at = k;
                     gap = gap % 20 + 3;
                   }
                   const float v = c.variant == 1 ? std::floor(x[k]) : x[k];
                   x[k] = v + 200.0f - 8.0f * static_cast<float>(std::min(k - at, at + gap - k));
                 }
                 int32_t* peaks = m.Block<int32_t>(count, Fill::Zero);
                 int32_t found = 0;
                 for (int32_t j = 2; j <= count - 3; ++j) {
                   const float v = x[j];
                   if (v > x[j - 1] && v > x[j + 1] && v > x[j - 2] && v > x[j + 2]) peaks[found++] = j;
                 }
                 kernel(m.Block<int32_t>(found + 1, Fill::Zero), x, peaks, found, count);
               }),
    // Pairs of every size, with zeros, denormals, infinities and NaN among them in variant 0.
    YWIDE_CASE(PairMagnitudes, Exact(), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* magnitude = m.Block<float>(c.n, Fill::Zero);
                 kernel(magnitude, Pairs(m, c), c.n);
               }),
    // The same pairs' magnitudes times gains that round them, that overflow and underflow
    // them, and of -0 and NaN.
    YWIDE_CASE(PairMagnitudesScaled, Exact(), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 const float* pairs = Pairs(m, c);
                 for (float g : {0.0220970869f, 1.0f, 3e30f, 1e-30f, -0.0f, std::numeric_limits<float>::quiet_NaN()}) {
                   kernel(m.Block<float>(c.n, Fill::Zero), pairs, c.n, g);
                 }
               }),
    YWIDE_CASE(ScalePairs, Exact(), ({.inPlace = true, .variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* out = Pairs(m, c);
                 const float* pairs = c.inPlace ? out : Pairs(m, c);
                 kernel(out, pairs, Inputs<float>(m, c, -4.0, 4.0, 0.0, 2.0), c.n);
               }),
    // Levels far past the edges, so that exponentials leave the lanes' range, with specials
    // among them in variant 0; one to six bands (two to four have builds of their own), and a
    // slope of 0 whose terms are 0 x infinity. Beside them levels on both sides of the first
    // fade (-90 .. -80 dB) but for a bin in it now and then: runs of bins none of which needs
    // the larger of two bands' exponentials, next to runs with one bin that does.
    YWIDE_CASE(BandShares, Exact(), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 static const double kUpper[5] = {-80.0, -40.0, -20.0, -6.0, 0.0};
                 static const double kLower[5] = {-90.0, -50.0, -30.0, -16.0, -10.0};
                 const float* level = Inputs<float>(m, c, -3000.0, 3000.0, -120.0, 20.0);
                 float* apart = m.Block<float>(c.n, Fill::Noise, -70.0, 20.0);
                 for (int32_t k = 0; k < c.n; ++k) {
                   if (k % 37 == 5) {
                     apart[k] = -85.0f;
                   } else if (k % 3 == 0) {
                     apart[k] -= 110.0f;
                   }
                 }
                 for (const float* levels : {level, static_cast<const float*>(apart), FadeMix(m, c)}) {
                   for (int32_t bands : {1, 2, 3, 4, 6}) {
                     for (double slope : {1.35, 0.0, 10.0}) {
                       kernel(m.Block<float>(int64_t{bands} * c.n, Fill::Zero), levels, kUpper, kLower, c.n, bands,
                              slope, 0.115129254758358);
                     }
                   }
                 }
               }),
    // BandShares' inputs into rows of their own, one of them left out now and then, and levels
    // with every mix of bins in and out of the fade at every lane of a step.
    YWIDE_CASE(BandShareRows, Exact(), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 static const double kUpper[5] = {-80.0, -40.0, -20.0, -6.0, 0.0};
                 static const double kLower[5] = {-90.0, -50.0, -30.0, -16.0, -10.0};
                 const float* level = Inputs<float>(m, c, -3000.0, 3000.0, -120.0, 20.0);
                 float* apart = m.Block<float>(c.n, Fill::Noise, -70.0, 20.0);
                 for (int32_t k = 0; k < c.n; ++k) {
                   if (k % 37 == 5) {
                     apart[k] = -85.0f;
                   } else if (k % 3 == 0) {
                     apart[k] -= 110.0f;
                   }
                 }
                 for (const float* levels : {level, static_cast<const float*>(apart), FadeMix(m, c)}) {
                   for (int32_t bands : {1, 2, 3, 4, 6}) {
                     for (int32_t left : {-1, 0, bands - 1}) {
                       float* rows[16] = {};
                       for (int32_t d = 0; d < bands; ++d) {
                         rows[d] = d == left ? nullptr : m.Block<float>(c.n, Fill::Zero);
                       }
                       kernel(rows, levels, kUpper, kLower, c.n, bands, 1.35, 0.115129254758358);
                     }
                   }
                 }
               }),
    // Levels rising and falling against the ring's, with specials among them in variant 0; a
    // cap reached and not, a held value that decays past the floor, and a threshold of 0 whose
    // rises are NaN. Then held values below 0 as well, against settings whose falling lanes
    // keep their mask (a negative threshold or rate factor, a floor of 0 or below) and those
    // that leave it out.
    YWIDE_CASE(TransientRise, Exact(), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 for (double threshold : {0.0039, 0.0}) {
                   float* level = Inputs<float>(m, c, -1.0, 4.0, 0.0, 4.0);
                   float* ring = m.Block<float>(c.n, Fill::Noise, 0.0, 2.0);
                   double* sum = m.Block<double>(c.n, Fill::Noise, 0.0, 12.0);
                   double* held = m.Block<double>(c.n, Fill::Noise, 0.0, 1.5);
                   kernel(level, ring, sum, held, c.n, 1.0 / 6, 0.068, threshold, 0.967, 1e-15);
                   kernel(level, ring, sum, held, c.n, 1.0 / 6, 0.068, threshold, 1e-20, 1e-15);
                 }
                 struct Setting {
                   double threshold, rate, floor;
                 };
                 for (const Setting& s : {Setting{0.0039, 0.068, 1e-15}, Setting{-0.0039, 0.068, 1e-15},
                                          Setting{0.0039, -0.068, 1e-15}, Setting{0.0039, 0.0, 1e-15},
                                          Setting{0.0039, 0.068, 0.0}, Setting{0.0039, 0.068, -0.25},
                                          Setting{0.0039, 1e300, 1e-15}}) {
                   float* level = Inputs<float>(m, c, -1.0, 4.0, 0.0, 4.0);
                   float* ring = m.Block<float>(c.n, Fill::Noise, 0.0, 2.0);
                   double* sum = m.Block<double>(c.n, Fill::Noise, 0.0, 12.0);
                   double* held = m.Block<double>(c.n, Fill::Noise, -0.5, 1.5);
                   kernel(level, ring, sum, held, c.n, 1.0 / 6, s.rate, s.threshold, 0.967, s.floor);
                   kernel(level, ring, sum, held, c.n, 1.0 / 6, s.rate, s.threshold, -0.5, s.floor);
                 }
               }),
    // The same rises with their floored logarithms, at floors of 1e-15 and the largest float
    // (the fused pass) and of 0 and a denormal (the two passes, 0's logarithm the runtime's);
    // counts about one fused stretch and several at both widths, whole (as a frame's bins are)
    // or with bins past the last stretch.
    YWIDE_CASE(TransientRiseLogs, Exact(),
               ({.variants = {0, 1},
                 .counts = {0, 1, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 48, 127, 128, 129, 255, 256, 257, 1023, 1024}}),
               [](auto kernel, Arena& m, const Call& c) {
                 for (double threshold : {0.0039, 0.0}) {
                   for (float floor : {1e-15f, 3.40282347e+38f, 0.0f, 1e-40f}) {
                     float* level = Inputs<float>(m, c, -1.0, 4.0, 0.0, 4.0);
                     float* ring = m.Block<float>(c.n, Fill::Noise, 0.0, 2.0);
                     double* sum = m.Block<double>(c.n, Fill::Noise, 0.0, 12.0);
                     double* held = m.Block<double>(c.n, Fill::Noise, 0.0, 1.5);
                     kernel(level, ring, sum, held, c.n, 1.0 / 6, 0.068, threshold, 0.967, 1e-15, floor, 8.68588924f);
                     kernel(level, ring, sum, held, c.n, 1.0 / 6, 0.068, threshold, 1e-20, 1e-15, floor, 8.68588924f);
                   }
                 }
               }),
    // Spectra of every size, with specials among them in variant 0.
    YWIDE_CASE(MultiplyPackedSpectraDouble, Exact(), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 double* x = m.Block<double>(2 * c.n, c.variant == 0 ? Fill::Specials : Fill::Noise, -3.0, 3.0);
                 kernel(x, m.Block<double>(2 * c.n, Fill::Noise, -2.0, 2.0), c.n);
               }),
    YWIDE_CASE(LogDoubles, Exact(), ({.inPlace = true, .variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 double* out = Inputs<double>(m, c, -0.5, 4.0, 1e-9, 4.0);
                 kernel(out, c.inPlace ? out : Inputs<double>(m, c, -0.5, 4.0, 1e-9, 4.0), c.n);
               }),
    // Phases and previous phases a few turns apart, specials among them in variant 0; bins
    // from 0 and from far up the frame; a hop of a quarter and of a hundredth of the frame.
    YWIDE_CASE(BinFrequencies, Exact(), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 double* frequency = m.Block<double>(c.n, Fill::Zero);
                 double* previous = Inputs<double>(m, c, -40.0, 40.0, -40.0, 40.0);
                 const float* phase = Inputs<float>(m, c, -3.2, 3.2, -3.2, 3.2);
                 kernel(frequency, previous, phase, c.n, 0, 1.5707963267948966, 23.4375);
                 kernel(frequency, previous, phase, c.n, 3001, 0.061359231515425647, 5.859375);
               }),
    YWIDE_CASE(BinMagnitudes, Exact(), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* magnitude = m.Block<float>(c.n, Fill::Zero);
                 const float* pairs = c.variant == 0 ? m.Block<float>(2 * c.n, Fill::Specials, -1e6, 1e6)
                                                     : m.Block<float>(2 * c.n, Fill::Noise, -2.0, 2.0);
                 kernel(magnitude, pairs, c.n);
               }),
    YWIDE_CASE(BinAnglesMagnitudes, Exact(), ({.variants = {0, 1, 2, 3}}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* angle = m.Block<float>(c.n, Fill::Zero);
                 float* magnitude = m.Block<float>(c.n, Fill::Zero);
                 return kernel(angle, magnitude, AnglePairs(m, c), c.n);
               }),
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(BlockMath, WideKernelTest, ::testing::ValuesIn(kCases),
                         widetest::CaseName);
