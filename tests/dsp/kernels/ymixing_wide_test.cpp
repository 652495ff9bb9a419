// The wide builds of the mixing, mid/side, stereo and modulation-combine kernels against their
// baseline builds (harness: ywide_kernel_harness.h). The wide builds fuse their multiply-adds,
// so most results may differ by a few units of the last place of the formula's terms (about 1
// for inputs within -1 to 1); the kernels that only multiply or add are exact.
#include <cstdint>

#include "dsp/kernels/ywide_kernel_harness.h"

namespace {

using widetest::Arena;
using widetest::Call;
using widetest::Exact;
using widetest::Fill;
using widetest::Ulps;

// Two outputs and two inputs of a stereo stage; in place the outputs are the inputs.
struct Stereo {
  float* out1;
  float* out2;
  // Both pairs may point at the same memory: in place in1 is out1 and in2 is out2, so const here
  // only means that the kernel does not write through these two pointers.
  const float* in1;
  const float* in2;
};

// Takes the outputs from the arena first in both modes, then either hands them back as inputs or
// takes two more blocks. The braces fill the members in declaration order and are evaluated left
// to right, so in1 is taken before in2; reordering the members of Stereo would silently swap the
// roles.
Stereo StereoBlocks(Arena& m, const Call& c) {
  float* const out1 = m.Floats(c.n);
  float* const out2 = m.Floats(c.n);
  if (c.inPlace) return {out1, out2, out1, out2};
  return {out1, out2, m.Floats(c.n), m.Floats(c.n)};
}

// Stereo variants: bit 0 accumulates, bit 1 takes an envelope block, bits 2 and up pick the
// parameters.
constexpr bool Accumulates(int32_t variant) { return (variant & 1) != 0; }
// Returns a block of gains between 0 and 1 when bit 1 is set, else null, which stands for a call
// without an envelope. Variant 2 gets a block; variant 5 (binary 101) gets null, accumulates and
// uses setting 1.
const float* Envelope(Arena& m, const Call& c) {
  return (c.variant & 2) != 0 ? m.Floats(c.n, Fill::Noise, 0.0, 1.0) : nullptr;
}
// Drops the two flag bits: variant 13 (binary 1101) gives setting 3, with accumulation on and no
// envelope. The result indexes the tables below unchecked, so the variants of a case must stay
// within the table it uses.
constexpr int32_t Setting(int32_t variant) { return variant >> 2; }

// Pans by setting: left, centre, right, either extreme.
constexpr float kPans[] = {-0.35f, 0.0f, 0.6f, -1.0f, 1.0f};
// Widths by setting: narrower, mono, swapped, wider.
constexpr float kWidths[] = {0.4f, 0.0f, -1.0f, 1.7f};

// Crosses the settings with the four flag combinations. The shift binds before the or, so setting
// 4 with flags 3 gives 4 * 4 + 3 = 19, and five settings yield the variants 0 to 19 in order.
std::vector<int32_t> StereoVariants(int32_t settings) {
  std::vector<int32_t> variants;
  for (int32_t s = 0; s < settings; ++s) {
    for (int32_t flags = 0; flags < 4; ++flags) variants.push_back(s << 2 | flags);
  }
  return variants;
}

// An entry holds a kernel's name, the agreement asked of its two builds, its options and a generic
// lambda that lays out the blocks and makes the call. The lambda takes the kernel as auto, so one
// body serves differing signatures. The options stand in parentheses because the preprocessor does
// not group by braces and would split them at their commas.
const widetest::WideCase kCases[] = {
    YWIDE_CASE(CopyScaledToPair, Exact(), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* const out0 = m.Floats(c.n);
                 float* const out1 = m.Floats(c.n);
                 // In place the input is out0 with its default fill, so the special values reach
                 // this kernel only when the blocks are separate. A build that stores out0 before
                 // it has read x for out1 would show up in the aliased run.
                 const float* const x = c.inPlace ? out0 : m.Floats(c.n, Fill::Specials);
                 return kernel(out0, out1, x, c.n, 0.7f);
               }),
    YWIDE_CASE(AddScaledToPair, Exact(), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* const y0 = m.Floats(c.n);
                 float* const y1 = m.Floats(c.n);
                 // The alias is the second output here, not the first as in CopyScaledToPair, so
                 // an update of y1 must not disturb the x that y0 still needs.
                 const float* const x = c.inPlace ? y1 : m.Floats(c.n, Fill::Specials);
                 return kernel(y0, y1, x, c.n, -1.3f);
               }),
    YWIDE_CASE(CopyProductToPair, Exact(), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* const out0 = m.Floats(c.n);
                 float* const out1 = m.Floats(c.n);
                 const float* const x = c.inPlace ? out0 : m.Floats(c.n, Fill::Specials);
                 // The second factor has its own block in both modes, so special values take part
                 // in the products even when x shares out0.
                 return kernel(out0, out1, x, m.Floats(c.n, Fill::Specials), c.n);
               }),
    YWIDE_CASE(AddProductToPair, Exact(), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* const y0 = m.Floats(c.n);
                 float* const y1 = m.Floats(c.n);
                 const float* const x = c.inPlace ? y0 : m.Floats(c.n);
                 return kernel(y0, y1, x, m.Floats(c.n), c.n);
               }),
    YWIDE_CASE(MixTwo, Ulps(2, 2), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* const out = m.Floats(c.n);
                 const float* const a = c.inPlace ? out : m.Floats(c.n);
                 // The two constants have opposite signs, so products of inputs with like signs
                 // can nearly cancel. A tolerance counted in units of the terms still holds there,
                 // while one relative to the small sum would not.
                 return kernel(out, a, m.Floats(c.n), c.n, 0.3f, -0.9f);
               }),
    YWIDE_CASE(MixInto, Ulps(2, 2), (),
               [](auto kernel, Arena& m, const Call& c) {
                 return kernel(m.Floats(c.n), m.Floats(c.n), c.n, 0.45f, 1.1f);
               }),
    YWIDE_CASE(MixTwoVarying, Ulps(2, 2), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* const out = m.Floats(c.n);
                 const float* const a = c.inPlace ? out : m.Floats(c.n);
                 return kernel(out, a, m.Floats(c.n), c.n, m.Floats(c.n), m.Floats(c.n));
               }),
    YWIDE_CASE(MixIntoVarying, Ulps(2, 2), (),
               [](auto kernel, Arena& m, const Call& c) {
                 return kernel(m.Floats(c.n), m.Floats(c.n), c.n, m.Floats(c.n), m.Floats(c.n));
               }),
    YWIDE_CASE(MixTwoRamp, Ulps(3, 3), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* const out = m.Floats(c.n);
                 const float* const a = c.inPlace ? out : m.Floats(c.n);
                 // Starts lie between 0 and 1 and steps within a thousandth either way, so over
                 // 500 values a gain moves by at most about 0.5. The stepping adds rounding of its
                 // own, and the tolerance is 3 where the mixes with constant gains have 2.
                 return kernel(out, a, m.Floats(c.n), c.n, m.Scalar(0, 1), m.Scalar(-1e-3, 1e-3),
                               m.Scalar(0, 1), m.Scalar(-1e-3, 1e-3));
               }),
    YWIDE_CASE(CrossMix, Ulps(2, 2), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 const Stereo s = StereoBlocks(m, c);
                 // Thirds have no exact binary form, so the products really round and the
                 // difference between fused and separate steps gets exercised.
                 return kernel(s.out1, s.out2, s.in1, s.in2, c.n, 2.0 / 3.0, 1.0 / 3.0);
               }),
    YWIDE_CASE(Interpolate, Ulps(2, 4), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* const out = m.Floats(c.n);
                 const float* const a = c.inPlace ? out : m.Floats(c.n);
                 // The last block holds the interpolation weights and is limited to 0 to 1
                 // explicitly, unlike the two signals, which keep the default range.
                 return kernel(out, a, m.Floats(c.n), c.n, m.Floats(c.n, Fill::Noise, 0.0, 1.0));
               }),
    YWIDE_CASE(EncodeMidSide, Exact(), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 // Mid and side both depend on left and right, so in place a build has to load
                 // both inputs of a position before it stores either output.
                 const Stereo s = StereoBlocks(m, c);
                 return kernel(s.out1, s.out2, s.in1, s.in2, c.n);
               }),
    YWIDE_CASE(DecodeMidSide, Exact(), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 const Stereo s = StereoBlocks(m, c);
                 return kernel(s.out1, s.out2, s.in1, s.in2, c.n);
               }),
    YWIDE_CASE(Balance, Ulps(3, 3), ({.inPlace = true, .variants = StereoVariants(5)}),
               [](auto kernel, Arena& m, const Call& c) {
                 const Stereo s = StereoBlocks(m, c);
                 // The variants 0 to 19 give settings 0 to 4, exactly the entries of kPans.
                 // Variant 14 (binary 1110) pans to -1, replaces the outputs and applies an
                 // envelope.
                 return kernel(s.out1, s.out2, s.in1, s.in2, c.n, 0.8f, kPans[Setting(c.variant)],
                               Accumulates(c.variant), Envelope(m, c));
               }),
    YWIDE_CASE(BalanceRamp, widetest::Drift(4, 3, 4),
               ({.inPlace = true, .variants = StereoVariants(2)}),
               [](auto kernel, Arena& m, const Call& c) {
                 const Stereo s = StereoBlocks(m, c);
                 // A pan that crosses the centre within the block, or one that holds.
                 const float db = Setting(c.variant) == 0 ? 2.0f / 1024.0f : 0.0f;
                 // The pan starts at -0.5 and climbs by 2/1024, which floats hold exactly, so it
                 // is 0 at index 256 and 0.5 at index 512; only blocks longer than 256 values get
                 // past the centre. The gain falls meanwhile from 0.9 by 0.0001 a value.
                 return kernel(s.out1, s.out2, s.in1, s.in2, c.n, 0.9f, -1e-4f, -0.5f, db,
                               Accumulates(c.variant), Envelope(m, c));
               }),
    YWIDE_CASE(BalanceCompensated, Ulps(4, 3), ({.inPlace = true, .variants = StereoVariants(5)}),
               [](auto kernel, Arena& m, const Call& c) {
                 const Stereo s = StereoBlocks(m, c);
                 return kernel(s.out1, s.out2, s.in1, s.in2, c.n, 1.1f, kPans[Setting(c.variant)],
                               0.5f, Accumulates(c.variant), Envelope(m, c));
               }),
    YWIDE_CASE(BalanceCompensatedRamp, widetest::Drift(5, 3, 4),
               ({.inPlace = true, .variants = StereoVariants(2)}),
               [](auto kernel, Arena& m, const Call& c) {
                 const Stereo s = StereoBlocks(m, c);
                 const float db = Setting(c.variant) == 0 ? 2.0f / 1024.0f : 0.0f;
                 // The pan moves as in BalanceRamp, but the gain rises instead of falling, and the
                 // compensation amount 0.7 has a step of its own. With setting 1 the pan holds at
                 // -0.5 while the other two still move.
                 return kernel(s.out1, s.out2, s.in1, s.in2, c.n, 0.9f, 1e-4f, -0.5f, db, 0.7f,
                               1e-4f, Accumulates(c.variant), Envelope(m, c));
               }),
    YWIDE_CASE(WidthBalance, Ulps(4, 3), ({.inPlace = true, .variants = StereoVariants(4)}),
               [](auto kernel, Arena& m, const Call& c) {
                 const Stereo s = StereoBlocks(m, c);
                 // One setting picks the pan and the width together, for example setting 1 is
                 // centred mono and setting 3 is hard to one side at width 1.7. The case asks for
                 // four settings because kWidths has four entries; a fifth would read past its
                 // end.
                 return kernel(s.out1, s.out2, s.in1, s.in2, c.n, 0.9f, kPans[Setting(c.variant)],
                               kWidths[Setting(c.variant)], Accumulates(c.variant), Envelope(m, c));
               }),
    YWIDE_CASE(Width, Ulps(3, 3), ({.inPlace = true, .variants = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}),
               [](auto kernel, Arena& m, const Call& c) {
                 // Settings 0 to 3 with and without normalising; 8 and 9 are width 1.
                 const Stereo s = StereoBlocks(m, c);
                 // The test for 8 must come before the lookup, since 8 / 2 = 4 lies past the end
                 // of kWidths. Variant 5 gives entry 2, width -1, and its low bit turns
                 // normalising on.
                 const float w = c.variant >= 8 ? 1.0f : kWidths[c.variant / 2];
                 return kernel(s.out1, s.out2, s.in1, s.in2, c.n, w, (c.variant & 1) != 0);
               }),
    YWIDE_CASE(WidthRamp, Ulps(3, 3), ({.inPlace = true, .variants = {0, 1, 2, 3}}),
               [](auto kernel, Arena& m, const Call& c) {
                 const Stereo s = StereoBlocks(m, c);
                 // Variants 0 and 1 narrow from 1 by 1.5/1024 a value, so the width changes sign
                 // at index 683 and reaches -0.5 at index 1024. Variants 2 and 3 hold it at 1.
                 const double dw = c.variant < 2 ? -1.5 / 1024.0 : 0.0;
                 return kernel(s.out1, s.out2, s.in1, s.in2, c.n, 1.0, dw, (c.variant & 1) != 0);
               }),
    YWIDE_CASE(ModulateAddConstant, Exact(), (),
               [](auto kernel, Arena& m, const Call& c) {
                 return kernel(m.Floats(c.n, Fill::Specials), c.n, 0.3f, -0.7f);
               }),
    YWIDE_CASE(ModulateSubtractConstant, Exact(), (),
               [](auto kernel, Arena& m, const Call& c) {
                 return kernel(m.Floats(c.n, Fill::Specials), c.n, 0.3f, 0.7f);
               }),
    YWIDE_CASE(ModulateMaxConstant, Ulps(2, 2), ({.variants = {0, 1, 2}}),
               [](auto kernel, Arena& m, const Call& c) {
                 // The variant is the index, so the list of variants and this table must grow
                 // together. Next to a partial depth the table holds 1 and 0, the ends of the
                 // range, where a scaled term keeps its full size or vanishes.
                 constexpr float kDepths[] = {0.6f, 1.0f, 0.0f};
                 return kernel(m.Floats(c.n), c.n, 0.2f, kDepths[c.variant]);
               }),
    YWIDE_CASE(ModulateMinConstant, Ulps(2, 2), ({.variants = {0, 1, 2}}),
               [](auto kernel, Arena& m, const Call& c) {
                 // The partial depth is negative here, so the scaled term pulls the other way than
                 // in the max case; the end values 1 and 0 stay the same.
                 constexpr float kDepths[] = {-0.6f, 1.0f, 0.0f};
                 return kernel(m.Floats(c.n), c.n, 0.2f, kDepths[c.variant]);
               }),
    YWIDE_CASE(ModulateMultiply, Ulps(3, 2), ({.variants = {0, 1, 2}}),
               [](auto kernel, Arena& m, const Call& c) {
                 constexpr float kDepths[] = {0.5f, 1.0f, 0.0f};
                 return kernel(m.Floats(c.n), m.Floats(c.n), c.n, kDepths[c.variant]);
               }),
    YWIDE_CASE(ModulateSubtract, Ulps(2, 2), (),
               [](auto kernel, Arena& m, const Call& c) {
                 return kernel(m.Floats(c.n), m.Floats(c.n), c.n, 0.8f);
               }),
    YWIDE_CASE(ModulateMax, Ulps(2, 2), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 return kernel(m.Floats(c.n), m.Floats(c.n), c.n, c.variant == 0 ? 0.4f : 1.0f);
               }),
    YWIDE_CASE(ModulateMin, Ulps(2, 2), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 return kernel(m.Floats(c.n), m.Floats(c.n), c.n, c.variant == 0 ? -0.4f : 1.0f);
               }),
};

}  // namespace

// Makes one parameterised test of each entry in kCases. ValuesIn copies the entries, and
// GoogleTest needs the names that CaseName returns to be unique within the suite, so two entries
// that yield the same name would clash.
INSTANTIATE_TEST_SUITE_P(Mixing, WideKernelTest, ::testing::ValuesIn(kCases), widetest::CaseName);
