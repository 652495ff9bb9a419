// The wide builds of the element-wise float and double kernels against their baseline builds
// (harness: ywide_kernel_harness.h). Exact where both builds run the same operations in the
// same order (MultiplyRamp's gains included); where the wide build fuses a multiply-add, or
// starts its ramp tail at another element, a few units of the last place of the formula's terms.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "dsp/kernels/ywide_kernel_harness.h"

namespace {

using widetest::Arena;
using widetest::Call;
using widetest::Exact;
using widetest::Fill;
using widetest::Ulps;

// Clamp bounds by variant: an ordinary range, and lo above hi (lo wins).
constexpr float kLo[] = {-0.5f, 0.25f};
constexpr float kHi[] = {0.5f, -0.25f};

// Sum-of-squares variants: channel count + 10 * gain code.
constexpr int32_t kChannels[] = {1, 2, 3, 5, 11, 12, 13, 15, 21, 22, 23, 25};
// Indexed by the tens of a kChannels entry: 3 picks 0.37, 13 picks 1.0 and 25 picks 0.0. An entry
// of 30 or more would read past the end.
constexpr float kGains[] = {0.37f, 1.0f, 0.0f};

// Serves both sum-of-squares rows, with the kernel's pointer type deciding whether a gain is
// passed. Any type other than SumOfSquaresFn* takes the call with the extra gain argument.
template <typename Kernel>
auto RunSumOfSquares(Kernel kernel, Arena& m, const Call& c) {
  // The units digit is the channel count, so 25 means five channels. The unscaled row's variants
  // 1, 2, 3 and 5 have no tens and pass through unchanged. A variant ending in 0 would give no
  // channels and, in place, a null output.
  const int32_t channels = c.variant % 10;
  std::vector<const float*> set;
  float* first = nullptr;
  for (int32_t k = 0; k < channels; ++k) {
    float* const block = m.Floats(c.n);
    if (k == 0) first = block;
    set.push_back(block);
  }
  // In place, the output is channel 0's own block while the other channels stay separate, so a
  // kernel that stored an element before reading channel 0 there would spoil its own input.
  float* const out = c.inPlace ? first : m.Floats(c.n);
  // The test has to be made at compile time: the two signatures differ in their number of
  // arguments, so the branch not taken would not compile for the kernel at hand.
  if constexpr (std::is_same_v<Kernel, ykernels::SumOfSquaresFn*>) {
    return kernel(out, set.data(), channels, c.n);
  } else {
    return kernel(out, set.data(), channels, c.n, kGains[c.variant / 10]);
  }
}

// The source block of a gather: exactly (n - 1) * stride + 1 floats, so a read beyond the
// last addressed element leaves the allocation.
int64_t GatherSource(int32_t n, int32_t stride) {
  // Five elements at stride 7 need 4 * 7 + 1 = 29 floats, the last read being index 28. Without
  // the test, a count of 0 would give a negative size (-6 at stride 7). The cast widens before the
  // multiplication, so a large count cannot overflow 32 bits.
  return n > 0 ? static_cast<int64_t>(n - 1) * stride + 1 : 0;
}

// Each row gives a kernel name, a tolerance, the sweep's options and a lambda that draws the
// arguments and makes the call. The options sit in parentheses because the preprocessor would
// otherwise split the macro's arguments at the commas inside the braces. Where a row allows
// inPlace, its lambda must pass one block as both input and output when c.inPlace is set.
const widetest::WideCase kCases[] = {
    YWIDE_CASE(AnyAbsAtLeast, Exact(), ({.variants = {0, 1, 2}}),
               [](auto kernel, Arena& m, const Call& c) {
                 // At 0.0 any magnitude except a NaN's reaches the threshold, while 1e31 is
                 // reached only by an infinity or a huge value.
                 constexpr float kThresholds[] = {0.999f, 1e31f, 0.0f};
                 return kernel(m.Floats(c.n, Fill::Specials), c.n, kThresholds[c.variant]);
               }),
    YWIDE_CASE(Negate, Exact(), (),
               [](auto kernel, Arena& m, const Call& c) {
                 return kernel(m.Floats(c.n, Fill::Specials), c.n);
               }),
    YWIDE_CASE(FillRamp, Ulps(1, 16), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 // Variant 0 draws an arbitrary ramp whose sums round. Variant 1 counts 0, 1, 2
                 // and so on, which float holds exactly up to 2^24.
                 const double start = c.variant == 0 ? m.Scalar(-2, 2) : 0.0;
                 const double step = c.variant == 0 ? m.Scalar(-0.01, 0.01) : 1.0;
                 return kernel(m.Floats(c.n), c.n, start, step);
               }),
    YWIDE_CASE(FractionalPart, Exact(), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 // The block is filled like a source because it is the source in place. Bounds of
                 // ten thousand give large whole parts yet leave a fraction to compare: floats
                 // near 10000 are 2^-10 apart.
                 float* const out = m.Floats(c.n, Fill::Specials, -1e4, 1e4);
                 const float* const x = c.inPlace ? out : m.Floats(c.n, Fill::Specials, -1e4, 1e4);
                 return kernel(out, x, c.n);
               }),
    YWIDE_CASE(SubtractFromConstant, Exact(), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 // This block is drawn without Specials, so the in-place run sees only ordinary
                 // values and the special ones come in through the separate source.
                 float* const out = m.Floats(c.n);
                 const float* const x = c.inPlace ? out : m.Floats(c.n, Fill::Specials);
                 return kernel(out, x, c.n, 0.75f);
               }),
    YWIDE_CASE(Clamp, Exact(), ({.inPlace = true, .variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* const out = m.Floats(c.n, Fill::Specials);
                 const float* const x = c.inPlace ? out : m.Floats(c.n, Fill::Specials);
                 return kernel(out, x, c.n, kLo[c.variant], kHi[c.variant]);
               }),
    YWIDE_CASE(DeinterleavePair, Exact(), (),
               [](auto kernel, Arena& m, const Call& c) {
                 // Here c.n counts the interleaved input floats, not the pairs. An odd count
                 // rounds down: with 7, each output holds 3 floats and there is no room for the
                 // last input.
                 float* const first = m.Floats(c.n / 2);
                 float* const second = m.Floats(c.n / 2);
                 return kernel(first, second, m.Floats(c.n, Fill::Specials), c.n);
               }),
    YWIDE_CASE(GatherStrided, Exact(), ({.variants = {1, 2, 3, 4, 8, 16, 32, 64, 128, 256, 7}}),
               [](auto kernel, Arena& m, const Call& c) {
                 // The variant is the stride itself. With 3 elements at stride 256 the source has
                 // 513 floats, of which only 0, 256 and 512 are addressed.
                 float* const out = m.Floats(c.n);
                 const float* const in = m.Floats(GatherSource(c.n, c.variant), Fill::Specials);
                 return kernel(out, in, c.n, c.variant);
               }),
    YWIDE_CASE(GatherStridedAdd, Exact(), ({.variants = {1, 2, 3, 4, 8, 16, 32, 64, 128, 256, 7}}),
               [](auto kernel, Arena& m, const Call& c) {
                 // y is an input as well as the output, since the gathered values are added to
                 // what it already holds.
                 float* const y = m.Floats(c.n);
                 const float* const in = m.Floats(GatherSource(c.n, c.variant), Fill::Specials);
                 return kernel(y, in, c.n, c.variant);
               }),
    YWIDE_CASE(MultiplyRamp, Exact(), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* const out = m.Floats(c.n);
                 const float* const x = c.inPlace ? out : m.Floats(c.n);
                 // Gains start on either side of 1 and may rise or fall. This draws one pair per
                 // call; ExpectMultiplyRampGivesTheBaselineBits below covers the pairs chosen for
                 // their rounding.
                 return kernel(out, x, c.n, m.Scalar(0.5, 1.5), m.Scalar(-1e-3, 1e-3));
               }),
    YWIDE_CASE(MultiplyAdd, Ulps(2, 2), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* const y = m.Floats(c.n);
                 const float* const x = c.inPlace ? y : m.Floats(c.n);
                 // In place x is y, so the sum reduces to 0.1875 * y. Such cancellation leaves a
                 // result smaller than its terms, which is why the tolerance is counted in units
                 // of the terms.
                 return kernel(y, x, c.n, -0.8125f);
               }),
    YWIDE_CASE(MultiplyRampAdd, Ulps(2, 4), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* const y = m.Floats(c.n);
                 const float* const x = c.inPlace ? y : m.Floats(c.n);
                 // Starting gains lie between -1 and 1, so a ramp can pass through zero, where the
                 // added product changes sign.
                 return kernel(y, x, c.n, m.Scalar(-1, 1), m.Scalar(-2e-3, 2e-3));
               }),
    YWIDE_CASE(OffsetScale, Exact(), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* const out = m.Floats(c.n);
                 const float* const x = c.inPlace ? out : m.Floats(c.n, Fill::Specials);
                 // The offset is added before the scaling, and a fused multiply-add only joins a
                 // multiplication to a following addition. Nothing here can be fused, so the row
                 // can ask for Exact where ScaleOffset cannot.
                 return kernel(out, x, c.n, 0.3f, -1.7f);
               }),
    YWIDE_CASE(OffsetScaleClamp, Exact(), ({.inPlace = true, .variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* const out = m.Floats(c.n);
                 const float* const x = c.inPlace ? out : m.Floats(c.n, Fill::Specials);
                 return kernel(out, x, c.n, 0.1f, 1.3f, kLo[c.variant], kHi[c.variant]);
               }),
    // Up to 4099 elements, for the passes that prefetch their output.
    YWIDE_CASE(ScaleOffset, Ulps(2, 2),
               ({.inPlace = true, .counts = {0, 1, 3, 7, 8, 9, 15, 16, 17, 31, 33, 1023, 2048, 4099}}),
               [](auto kernel, Arena& m, const Call& c) {
                 // The longest count, 4099, is 4096 + 3, so even the long run ends in a partial
                 // vector of either wide width.
                 float* const out = m.Floats(c.n);
                 const float* const x = c.inPlace ? out : m.Floats(c.n);
                 return kernel(out, x, c.n, 1.25f, -0.4f);
               }),
    YWIDE_CASE(MultiplyScaled, Exact(), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* const out = m.Floats(c.n, Fill::Specials);
                 const float* const a = c.inPlace ? out : m.Floats(c.n, Fill::Specials);
                 // Only the first factor ever shares the output's block; the second is a separate
                 // draw in both modes.
                 return kernel(out, a, m.Floats(c.n, Fill::Specials), c.n, 0.6f);
               }),
    YWIDE_CASE(MultiplyScaledAdd, Ulps(2, 2), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* const y = m.Floats(c.n);
                 const float* const a = c.inPlace ? y : m.Floats(c.n);
                 return kernel(y, a, m.Floats(c.n), c.n, 1.4f);
               }),
    YWIDE_CASE(MultiplyConjugate, Ulps(2, 2), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 // c.n counts complex values of two floats each, hence the doubled size, widened
                 // to 64 bits before it is doubled.
                 float* const out = m.Floats(2 * static_cast<int64_t>(c.n));
                 const float* const x = c.inPlace ? out : m.Floats(2 * static_cast<int64_t>(c.n));
                 return kernel(out, x, m.Floats(2 * static_cast<int64_t>(c.n)), c.n);
               }),
    YWIDE_CASE(PowerFour, Exact(), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* const out = m.Floats(c.n, Fill::Specials);
                 const float* const x = c.inPlace ? out : m.Floats(c.n, Fill::Specials);
                 return kernel(out, x, c.n);
               }),
    YWIDE_CASE(SumOfSquares, Ulps(2), ({.inPlace = true, .variants = {1, 2, 3, 5}}),
               [](auto kernel, Arena& m, const Call& c) { return RunSumOfSquares(kernel, m, c); }),
    YWIDE_CASE(SumOfSquaresScaled, Ulps(3),
               ({.inPlace = true, .variants = std::vector<int32_t>(std::begin(kChannels),
                                                                   std::end(kChannels))}),
               [](auto kernel, Arena& m, const Call& c) { return RunSumOfSquares(kernel, m, c); }),
    YWIDE_CASE(Add, Exact(), (),
               [](auto kernel, Arena& m, const Call& c) {
                 return kernel(m.Floats(c.n, Fill::Specials), m.Floats(c.n, Fill::Specials), c.n);
               }),
    YWIDE_CASE(MultiplyGeometric, Exact(), ({.inPlace = true, .variants = {0, 1, 2}}),
               [](auto kernel, Arena& m, const Call& c) {
                 // The ratios cover fast decay (0.5 shrinks the gain to 1/1024 in ten steps), slow
                 // decay, and a gain that changes sign at each element while slowly growing.
                 constexpr double kRatios[] = {0.5, 0.999, -1.01};
                 float* const out = m.Floats(c.n);
                 const float* const x = c.inPlace ? out : m.Floats(c.n, Fill::Specials);
                 return kernel(out, x, c.n, kRatios[c.variant]);
               }),
    YWIDE_CASE(NegateDouble, Exact(), (),
               [](auto kernel, Arena& m, const Call& c) {
                 return kernel(m.Doubles(c.n, Fill::Specials), c.n);
               }),
    YWIDE_CASE(FillRampDouble, widetest::Drift(2, 16, 1), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 // Variant 1 steps by quarters from 0.5, giving 0.5, 0.75, 1.0 and so on, all
                 // exact in double, so its sums do not round.
                 const double start = c.variant == 0 ? m.Scalar(-2, 2) : 0.5;
                 const double step = c.variant == 0 ? m.Scalar(-0.01, 0.01) : 0.25;
                 return kernel(m.Doubles(c.n), c.n, start, step);
               }),
    YWIDE_CASE(ClampDouble, Exact(), ({.inPlace = true, .variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 double* const out = m.Doubles(c.n, Fill::Specials);
                 const double* const x = c.inPlace ? out : m.Doubles(c.n, Fill::Specials);
                 // The float bounds widen to double without change, as 0.5 and 0.25 are exact in
                 // binary.
                 return kernel(out, x, c.n, kLo[c.variant], kHi[c.variant]);
               }),
    YWIDE_CASE(OffsetScaleDouble, Exact(), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 double* const out = m.Doubles(c.n);
                 const double* const x = c.inPlace ? out : m.Doubles(c.n, Fill::Specials);
                 return kernel(out, x, c.n, 1.0, 0.5);
               }),
    YWIDE_CASE(ScaleOffsetDouble, Ulps(2, 2), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 double* const out = m.Doubles(c.n);
                 const double* const x = c.inPlace ? out : m.Doubles(c.n);
                 return kernel(out, x, c.n, 19.5, -0.25);
               }),
    YWIDE_CASE(Normalize2D, Ulps(4), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 // c.n counts points, each taking two doubles. Only the run with a separate source
                 // meets special values.
                 double* const out = m.Doubles(2 * static_cast<int64_t>(c.n));
                 const double* const in =
                     c.inPlace ? out : m.Doubles(2 * static_cast<int64_t>(c.n), Fill::Specials);
                 return kernel(out, in, c.n);
               }),
    YWIDE_CASE(Perpendicular2D, Exact(), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 // Each output coordinate comes from the other input coordinate, so in place both
                 // must be read before either is stored.
                 double* const out = m.Doubles(2 * static_cast<int64_t>(c.n), Fill::Specials);
                 const double* const in =
                     c.inPlace ? out : m.Doubles(2 * static_cast<int64_t>(c.n), Fill::Specials);
                 return kernel(out, in, c.n);
               }),
    YWIDE_CASE(CubeDouble, Exact(), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 double* const out = m.Doubles(c.n, Fill::Specials);
                 const double* const x = c.inPlace ? out : m.Doubles(c.n, Fill::Specials);
                 return kernel(out, x, c.n);
               }),
    YWIDE_CASE(PowerFourDouble, Exact(), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 double* const out = m.Doubles(c.n, Fill::Specials);
                 const double* const x = c.inPlace ? out : m.Doubles(c.n, Fill::Specials);
                 return kernel(out, x, c.n);
               }),
    YWIDE_CASE(SwapDouble, Exact(), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 double* const a = m.Doubles(c.n, Fill::Specials);
                 // Both blocks are outputs. In place they are the same block, and swapping it with
                 // itself must leave it unchanged.
                 double* const b = c.inPlace ? a : m.Doubles(c.n, Fill::Specials);
                 return kernel(a, b, c.n);
               }),
};

// The shared block operations scale through ScaleOffset with an offset of -0, which must give
// each product's own bits (signed zeros, NaN, infinities and denormals among the inputs),
// whatever the output's alignment, in place too, and leave every float outside the block
// alone. Counts reach the passes that prefetch their output.
void ExpectScaleWithoutOffsetIsTheProduct(ykernels::ScaleOffsetFn* scale) {
  constexpr int32_t kGuard = 16;
  constexpr float kUntouched = 12345.0f;
  Arena arena(7, false);
  for (const int32_t n : {1, 5, 31, 33, 250, 2048, 4099}) {
    // The source stays untouched even for the in-place runs, which work on a copy, so it can serve
    // to compute the expected products.
    const float* const x = arena.Floats(n, Fill::Specials);
    for (const float g : {0.37f, -2.5f, 0.0f}) {
      // Sixteen shifts of one float span 64 bytes, so the block starts at each float position
      // within a 64-byte vector.
      for (int32_t shift = 0; shift < 16; ++shift) {
        for (const bool inPlace : {false, true}) {
          // The block has 16 + shift floats before it and 32 - shift after it. At shift 15 that is
          // 31 and 17, so at least kGuard remain on both sides.
          std::vector<float> storage(static_cast<size_t>(2 * kGuard + n + 16), kUntouched);
          float* const block = storage.data() + kGuard + shift;
          if (inPlace) std::copy(x, x + n, block);
          // The offset must be -0 and not +0. With x = -1 and g = 0 the product is -0; adding -0
          // keeps it, while adding +0 would turn it into +0.
          scale(block, inPlace ? block : x, n, g, -0.0f);
          for (int32_t i = 0; i < n; ++i) {
            const float expected = x[i] * g;
            // Bits are compared because == would accept +0 for -0 and would reject a NaN that
            // matches exactly.
            ASSERT_EQ(std::bit_cast<uint32_t>(block[i]), std::bit_cast<uint32_t>(expected))
                << "n " << n << ", g " << g << ", shift " << shift << ", in place " << inPlace
                << ", element " << i << ": " << block[i] << " for " << x[i] << " times " << g;
          }
          // These two loops cover the whole of the storage outside the block: the first starts at
          // storage element 0 and the second stops at its end.
          for (int32_t i = -kGuard - shift; i < 0; ++i) ASSERT_EQ(block[i], kUntouched) << i;
          for (int32_t i = n; i < n + 16 - shift + kGuard; ++i) ASSERT_EQ(block[i], kUntouched) << i;
        }
      }
    }
  }
}

// The baseline check comes before the skip, so it runs on every machine. The skip must stay ahead
// of the AVX2 call, whose instructions an older processor cannot execute.
TEST(WideScaleTest, ScaleWithoutOffsetIsTheProductInEveryBuild) {
  ExpectScaleWithoutOffsetIsTheProduct(&ykernels::baseline::ScaleOffset);
  YWIDE_SKIP_BELOW_LEVEL(8);
  ExpectScaleWithoutOffsetIsTheProduct(&ykernels::avx2::ScaleOffset);
}

// Kept apart from the test above so that a machine with AVX2 but no AVX-512 skips only this part.
TEST(WideScaleTest, Avx512ScaleWithoutOffsetIsTheProduct) {
  YWIDE_SKIP_BELOW_LEVEL(9);
  ExpectScaleWithoutOffsetIsTheProduct(&ykernels::avx512::ScaleOffset);
}

// MultiplyRamp's products are the baseline's to the bit for any start and step, not only for
// the few pairs the sweep draws: a gain whose double lies near a float's rounding boundary
// shows any other order of the ramp's sums, and a product with a gain above 1 doubles such a
// difference. Each pair runs at counts that end on every part of the baseline's eights and of
// a wide vector, and the positions after the ramp must match too. The pairs: slopes whose
// multiples of three, five and seven round (so an unfused lane start differs from a fused
// one), signed zeros, a gain crossing 1, long fades, and seeded draws.
void ExpectMultiplyRampGivesTheBaselineBits(ykernels::MultiplyRampFn* multiply) {
  struct Ramp {
    double start;
    double step;
  };
  // At 1023 elements, the ramp from 0.75 reaches 1 near element 750 and the one from 1.2 falls
  // below 1 at element 274. The slope of -1/1023 brings a gain of 1 down to about 0 just past the
  // last element.
  std::vector<Ramp> ramps = {
      {0.75, 1e-3 / 3},  {1.2, -7.3e-4},      {-0.0, 0.25},  {0.0, -0.0},
      {0.999, 1e-6 / 7}, {1.0, -1.0 / 1023}, {0.5, 1.0 / 3}, {-2.0, 0.01 / 5},
  };
  Arena arena(99, false);
  // Adds 64 pairs to the eight above. The braces also fix the order of the draws, start before
  // step.
  for (int32_t k = 0; k < 64; ++k) ramps.push_back({arena.Scalar(0.5, 1.5), arena.Scalar(-1e-3, 1e-3)});
  // For example, 7 is all tail, 8 is one full eight, 23 is 16 + 7, 40 is 2 * 16 + 8 and 255 is 15
  // * 16 + 15.
  for (const int32_t n : {1, 7, 8, 15, 16, 23, 24, 40, 48, 255, 1023}) {
    const float* const x = arena.Floats(n);
    std::vector<float> base(static_cast<size_t>(n));
    std::vector<float> wide(static_cast<size_t>(n));
    for (const Ramp& r : ramps) {
      const double baseEnd = ykernels::baseline::MultiplyRamp(base.data(), x, n, r.start, r.step);
      const double wideEnd = multiply(wide.data(), x, n, r.start, r.step);
      // The returned end position is checked before the products, and by its bits, so a zero of
      // the wrong sign fails too.
      ASSERT_EQ(std::bit_cast<uint64_t>(baseEnd), std::bit_cast<uint64_t>(wideEnd))
          << "n " << n << ", start " << r.start << ", step " << r.step;
      for (int32_t i = 0; i < n; ++i) {
        ASSERT_EQ(std::bit_cast<uint32_t>(base[i]), std::bit_cast<uint32_t>(wide[i]))
            << "n " << n << ", start " << r.start << ", step " << r.step << ", element " << i
            << ": baseline " << base[i] << ", wide " << wide[i];
      }
    }
  }
}

// No baseline run is needed here, as the baseline is the reference inside the helper.
TEST(WideRampTest, MultiplyRampGivesTheBaselineBits) {
  YWIDE_SKIP_BELOW_LEVEL(8);
  ExpectMultiplyRampGivesTheBaselineBits(&ykernels::avx2::MultiplyRamp);
}

TEST(WideRampTest, Avx512MultiplyRampGivesTheBaselineBits) {
  YWIDE_SKIP_BELOW_LEVEL(9);
  ExpectMultiplyRampGivesTheBaselineBits(&ykernels::avx512::MultiplyRamp);
}

}  // namespace

// Turns each row of kCases into its own test, named by CaseName, so a row added to the table needs
// no other registration.
INSTANTIATE_TEST_SUITE_P(Elementwise, WideKernelTest, ::testing::ValuesIn(kCases),
                         widetest::CaseName);
