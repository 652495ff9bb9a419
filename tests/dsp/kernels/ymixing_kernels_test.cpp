// The mixing, mid/side and modulation-combine kernels, called through the kernel table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ymixing_reference.h"

namespace {

using mixtest::Case;
using mixtest::kNaN;
using mixtest::Noise;
using mixtest::NoiseWithSpecials;
using Pointers = std::vector<float*>;
using Run = std::function<void(const Pointers&, int32_t)>;

// A kernel call over n samples, with data and scalars that vary with the seed.
struct Kernel {
  // Label for failure messages only; Expand appends the length, and CheckAgainstReference adds the
  // offset when it traces the case.
  std::string what;
  // Expand calls this once for each length and offset, with a new seed each time, so the data and
  // scalars of a case depend on nothing but n and seed.
  std::function<Case(int32_t n, uint32_t seed)> make;
};

// Leaves what, offset and tolerance for Expand to fill in. The order of arrays has to agree in
// three places: the reference function named by op, the pointer indices used in run, and the rule
// that the written arrays come first.
Case MakeCase(const std::string& op, std::vector<double> scalars,
              std::vector<std::vector<float>> arrays, size_t outputs, Run run) {
  // The first outputs arrays are compared with the reference, and the remaining ones must come
  // back bit for bit unchanged. An output's starting contents are also sent to the reference, so a
  // kernel that accumulates can be checked in the same way as one that overwrites.
  Case c;
  c.op = op;
  c.scalars = std::move(scalars);
  c.arrays = std::move(arrays);
  c.outputs = outputs;
  c.run = std::move(run);
  return c;
}

// Picks a gain by seed modulo 7. Expand gives each kernel twelve consecutive seeds (six lengths at
// two offsets), so a kernel using Gain(s) meets all seven values, including zero, one and the
// negative ones.
float Gain(uint32_t seed) {
  const float gains[] = {0.5f, -1.25f, 0.0f, 1.0f, 0.3f, 2.0f, -0.7f};
  return gains[seed % 7];
}

// Needs n >= 0, because the cast would turn a negative length into a huge one. Specials appear
// from 17 elements on: for n 17 and seed 1 the NaN lands at index 7, +inf at 12, -inf at 0 and
// -0.0 at 5. Neighbouring seeds place them differently, so passing s, s + 1, s + 2 gives the
// arrays of a call different data.
std::vector<float> Sized(int32_t n, uint32_t seed) { return NoiseWithSpecials(static_cast<size_t>(n), seed); }

// Every kernel over every length, at an aligned and an unaligned address.
std::vector<Case> Expand(const std::vector<Kernel>& kernels, double tolerance) {
  std::vector<Case> cases;
  // Starts at a fixed value, so a run is repeatable. The seed runs on across kernels: the first
  // takes 1 to 12 and the second 13 to 24, so inserting an entry in a table changes the data of
  // the entries after it.
  uint32_t seed = 1;
  for (const Kernel& k : kernels) {
    for (const int32_t n : mixtest::kLengths) {
      for (const int32_t offset : {0, 1}) {
        // The seed advances for each offset too, so the aligned and the unaligned call of one
        // length work on different data.
        Case c = k.make(n, seed++);
        c.what = k.what + ", n " + std::to_string(n);
        // One float off the boundary is 4 bytes, and it applies to the case's arrays together, so
        // they stay equally misaligned relative to each other.
        c.offset = offset;
        c.tolerance = tolerance;
        cases.push_back(std::move(c));
      }
    }
  }
  return cases;
}

// ---- pair writers and mixes ----

TEST(MixingKernelsTest, PairWritersAndMixesMatchTheReference) {
  namespace K = YVectorKernels;
  // In each entry the arrays are listed in the order the reference takes them. An in-place entry
  // lists the shared data twice, once in the output slot and once in the input slot, but passes
  // the output pointer for both arguments. The reference then still sees separate input data,
  // while the kernel overwrites what it reads.
  const std::vector<Kernel> kernels = {
      {"CopyScaledToPair",
       [](int32_t n, uint32_t s) {
         // The gain is captured by value in the run closure, because the call is made after this
         // function has returned and the reference has run for the whole batch.
         const float g = Gain(s);
         return MakeCase("CopyScaledToPair", {g}, {Sized(n, s), Sized(n, s + 1), Sized(n, s + 2)}, 2,
                         [g](const Pointers& p, int32_t count) { K::CopyScaledToPair(p[0], p[1], p[2], count, g); });
       }},
      {"CopyScaledToPair, out0 in place of x",
       [](int32_t n, uint32_t s) {
         const float g = Gain(s);
         // Slot 0 starts as x and is both read and written by the call; slot 2 is the copy that
         // the reference reads.
         const std::vector<float> x = Sized(n, s);
         return MakeCase("CopyScaledToPair", {g}, {x, Sized(n, s + 1), x}, 2,
                         [g](const Pointers& p, int32_t count) { K::CopyScaledToPair(p[0], p[1], p[0], count, g); });
       }},
      {"AddScaledToPair",
       [](int32_t n, uint32_t s) {
         const float g = Gain(s);
         // Slots 0 and 1 hold noise before the call, and the reference receives the same noise as
         // the values to add to.
         return MakeCase("AddScaledToPair", {g}, {Sized(n, s), Sized(n, s + 1), Sized(n, s + 2)}, 2,
                         [g](const Pointers& p, int32_t count) { K::AddScaledToPair(p[0], p[1], p[2], count, g); });
       }},
      {"CopyProductToPair",
       [](int32_t n, uint32_t s) {
         return MakeCase("CopyProductToPair", {},
                         {Sized(n, s), Sized(n, s + 1), Sized(n, s + 2), Sized(n, s + 3)}, 2,
                         [](const Pointers& p, int32_t count) { K::CopyProductToPair(p[0], p[1], p[2], p[3], count); });
       }},
      {"AddProductToPair",
       [](int32_t n, uint32_t s) {
         return MakeCase("AddProductToPair", {},
                         {Sized(n, s), Sized(n, s + 1), Sized(n, s + 2), Sized(n, s + 3)}, 2,
                         [](const Pointers& p, int32_t count) { K::AddProductToPair(p[0], p[1], p[2], p[3], count); });
       }},
      {"MixTwo",
       [](int32_t n, uint32_t s) {
         const float ga = Gain(s);
         // Three places further along the gain table, so the two gains never come from the same
         // entry: seed 1 gives -1.25 and 0.3. Swapped gains would therefore show up in the result.
         const float gb = Gain(s + 3);
         return MakeCase("MixTwo", {ga, gb}, {Sized(n, s), Sized(n, s + 1), Sized(n, s + 2)}, 1,
                         [=](const Pointers& p, int32_t count) { K::MixTwo(p[0], p[1], p[2], count, ga, gb); });
       }},
      {"MixTwo, dry/wet in place of a",
       [](int32_t n, uint32_t s) {
         // 0.375 and 1 - 0.375 = 0.625 are both exact in binary, so the reference gets the same
         // gains as the kernel.
         const float m = 0.375f;
         const std::vector<float> a = Sized(n, s);
         return MakeCase("MixTwo", {1 - m, m}, {a, a, Sized(n, s + 2)}, 1,
                         [=](const Pointers& p, int32_t count) { K::MixTwo(p[0], p[0], p[2], count, 1 - m, m); });
       }},
      {"MixTwo, in place of b",
       [](int32_t n, uint32_t s) {
         const float ga = Gain(s);
         const float gb = Gain(s + 1);
         const std::vector<float> b = Sized(n, s + 2);
         // The array order stays out, a, b although out and b share storage in the call, so b's
         // data fills slots 0 and 2.
         return MakeCase("MixTwo", {ga, gb}, {b, Sized(n, s), b}, 1,
                         [=](const Pointers& p, int32_t count) { K::MixTwo(p[0], p[1], p[0], count, ga, gb); });
       }},
      {"MixInto",
       [](int32_t n, uint32_t s) {
         const float gy = Gain(s);
         const float gx = Gain(s + 2);
         return MakeCase("MixInto", {gy, gx}, {Sized(n, s), Sized(n, s + 1)}, 1,
                         [=](const Pointers& p, int32_t count) { K::MixInto(p[0], p[1], count, gy, gx); });
       }},
      {"MixTwoVarying",
       [](int32_t n, uint32_t s) {
         // Slots 3 and 4 are per-sample gains, passed after the count. They come from Sized as
         // well, so from 17 elements on the gains also contain NaN, infinities and a negative
         // zero.
         return MakeCase("MixTwoVarying", {},
                         {Sized(n, s), Sized(n, s + 1), Sized(n, s + 2), Sized(n, s + 3), Sized(n, s + 4)}, 1,
                         [](const Pointers& p, int32_t count) { K::MixTwoVarying(p[0], p[1], p[2], count, p[3], p[4]); });
       }},
      {"MixIntoVarying",
       [](int32_t n, uint32_t s) {
         return MakeCase("MixIntoVarying", {}, {Sized(n, s), Sized(n, s + 1), Sized(n, s + 2), Sized(n, s + 3)},
                         1, [](const Pointers& p, int32_t count) { K::MixIntoVarying(p[0], p[1], count, p[2], p[3]); });
       }},
      {"MixTwoRamp",
       [](int32_t n, uint32_t s) {
         // A crossfade from m0 over n samples, with steps that are not exact in binary.
         const double m0 = 0.1 * (s % 5);
         // The division is defined because the shortest length is 1. The sign follows the parity
         // of the seed, and the two offsets of a length have consecutive seeds, so each length
         // gets both a rising and a falling ramp. With s 4 and n 5, m0 is 0.4 and dm 0.14, and the
         // last sample has gain 0.4 + 4 * 0.14 = 0.96.
         const double dm = (s % 2 == 0 ? 0.7 : -0.3) / n;
         // Scalars go as start and step for a, then start and step for b. The steps are opposite,
         // so the two gains add up to 1 along the ramp apart from rounding.
         return MakeCase("MixTwoRamp", {1 - m0, -dm, m0, dm}, {Sized(n, s), Sized(n, s + 1), Sized(n, s + 2)}, 1,
                         [=](const Pointers& p, int32_t count) { K::MixTwoRamp(p[0], p[1], p[2], count, 1 - m0, -dm, m0, dm); });
       }},
      {"MixTwoRamp, unrelated gains in place of a",
       [](int32_t n, uint32_t s) {
         // These gains do not add up to 1, so a kernel that derived one from the other would not
         // match. Over 1001 samples ga climbs from -0.8 to 2.3 and passes through zero; when s is
         // a multiple of 3, gb has no step and stays at 1.7.
         const double ga = -0.8, dga = 3.1e-3, gb = 1.7, dgb = -2.3e-3 * (s % 3);
         const std::vector<float> a = Sized(n, s);
         return MakeCase("MixTwoRamp", {ga, dga, gb, dgb}, {a, a, Sized(n, s + 2)}, 1,
                         [=](const Pointers& p, int32_t count) { K::MixTwoRamp(p[0], p[0], p[2], count, ga, dga, gb, dgb); });
       }},
      {"CrossMix, the reverb's two thirds and one third",
       [](int32_t n, uint32_t s) {
         // The single-precision values of 2/3 and 1/3, written out as doubles; their sum is
         // slightly above 1.
         const double p = 0.6666666865348816, q = 0.3333333432674408;
         return MakeCase("CrossMix", {p, q}, {Sized(n, s), Sized(n, s + 1), Sized(n, s + 2), Sized(n, s + 3)}, 2,
                         [=](const Pointers& a, int32_t count) { K::CrossMix(a[0], a[1], a[2], a[3], count, p, q); });
       }},
      {"CrossMix, doubles that round, in place",
       [](int32_t n, uint32_t s) {
         // Neither value is exact in binary, and as doubles they carry more digits than a float
         // can hold.
         const double p = 0.1, q = -1.0 / 3.0;
         const std::vector<float> x0 = Sized(n, s);
         const std::vector<float> x1 = Sized(n, s + 1);
         // Both outputs overlay the inputs, and each output needs both inputs. A kernel that
         // stored out0[i] before reading x0[i] for out1[i] would give a wrong second output.
         return MakeCase("CrossMix", {p, q}, {x0, x1, x0, x1}, 2,
                         [=](const Pointers& a, int32_t count) { K::CrossMix(a[0], a[1], a[0], a[1], count, p, q); });
       }},
      {"Interpolate",
       [](int32_t n, uint32_t s) {
         // Slot 3 is the per-sample weight, passed after the count. Being noise in -1..1 it is
         // often negative, so the reference also covers weights outside 0..1.
         return MakeCase("Interpolate", {}, {Sized(n, s), Sized(n, s + 1), Sized(n, s + 2), Sized(n, s + 3)}, 1,
                         [](const Pointers& p, int32_t count) { K::Interpolate(p[0], p[1], p[2], count, p[3]); });
       }},
      {"Interpolate, in place of a",
       [](int32_t n, uint32_t s) {
         const std::vector<float> a = Sized(n, s);
         return MakeCase("Interpolate", {}, {a, a, Sized(n, s + 2), Sized(n, s + 3)}, 1,
                         [](const Pointers& p, int32_t count) { K::Interpolate(p[0], p[0], p[2], count, p[3]); });
       }},
      {"Interpolate, in place of b",
       [](int32_t n, uint32_t s) {
         const std::vector<float> b = Sized(n, s + 1);
         // The output slot starts with b's data because the call reads b from there; a stays in
         // slot 1.
         return MakeCase("Interpolate", {}, {b, Sized(n, s), b, Sized(n, s + 3)}, 1,
                         [](const Pointers& p, int32_t count) { K::Interpolate(p[0], p[1], p[0], count, p[3]); });
       }},
  };
  // Two products and a sum of values within 2 in single precision; the ramp's gains may round
  // one unit differently from the exact start + i * step after the lanes' double sums.
  mixtest::CheckAgainstReference("mixing_kernels.py", Expand(kernels, 1e-6));
}

// ---- mid/side ----

TEST(MixingKernelsTest, MidSideMatchesTheReference) {
  namespace K = YVectorKernels;
  // Both kernels turn two arrays into two arrays, so slots 0 and 1 are outputs in each entry and
  // slots 2 and 3 the inputs.
  const std::vector<Kernel> kernels = {
      {"EncodeMidSide",
       [](int32_t n, uint32_t s) {
         return MakeCase("EncodeMidSide", {}, {Sized(n, s), Sized(n, s + 1), Sized(n, s + 2), Sized(n, s + 3)}, 2,
                         [](const Pointers& p, int32_t count) { K::EncodeMidSide(p[0], p[1], p[2], p[3], count); });
       }},
      {"EncodeMidSide in place (mid = left, side = right)",
       [](int32_t n, uint32_t s) {
         const std::vector<float> l = Sized(n, s);
         const std::vector<float> r = Sized(n, s + 1);
         // Left and right must both be read before mid or side is stored, since each output
         // depends on both. The call passes slots 0 and 1 twice, and slots 2 and 3 serve the
         // reference.
         return MakeCase("EncodeMidSide", {}, {l, r, l, r}, 2,
                         [](const Pointers& p, int32_t count) { K::EncodeMidSide(p[0], p[1], p[0], p[1], count); });
       }},
      {"DecodeMidSide",
       [](int32_t n, uint32_t s) {
         return MakeCase("DecodeMidSide", {}, {Sized(n, s), Sized(n, s + 1), Sized(n, s + 2), Sized(n, s + 3)}, 2,
                         [](const Pointers& p, int32_t count) { K::DecodeMidSide(p[0], p[1], p[2], p[3], count); });
       }},
      {"DecodeMidSide in place (left = mid, right = side)",
       [](int32_t n, uint32_t s) {
         const std::vector<float> m = Sized(n, s);
         const std::vector<float> d = Sized(n, s + 1);
         // The same overlap in the other direction: left replaces mid while right still needs the
         // old mid.
         return MakeCase("DecodeMidSide", {}, {m, d, m, d}, 2,
                         [](const Pointers& p, int32_t count) { K::DecodeMidSide(p[0], p[1], p[0], p[1], count); });
       }},
  };
  // One sum and a halving: exact but for the rounding of the sum.
  mixtest::CheckAgainstReference("mixing_kernels.py", Expand(kernels, 1e-7));
}

// Needs no python reference. It checks that the two kernels fit each other, which comparing each
// one separately does not show directly.
TEST(MixingKernelsTest, DecodingUndoesEncodingAndMonoHasNoSide) {
  // Plain noise rather than Sized: a NaN or an infinity would not survive the round trip, and
  // ASSERT_NEAR cannot accept a NaN.
  const std::vector<float> left = Noise(1001, 5);
  const std::vector<float> right = Noise(1001, 6);
  std::vector<float> l = left;
  std::vector<float> r = right;
  // After this call l holds mid and r holds side, and the decode below puts left and right back in
  // the same arrays.
  YVectorKernels::EncodeMidSide(l.data(), r.data(), l.data(), r.data(), 1001);
  YVectorKernels::DecodeMidSide(l.data(), r.data(), l.data(), r.data(), 1001);
  for (size_t i = 0; i < left.size(); ++i) {
    // Two roundings of values within 2.
    ASSERT_NEAR(l[i], left[i], 3e-7) << i;
    ASSERT_NEAR(r[i], right[i], 3e-7) << i;
  }

  // 9 lies outside the noise range of -1..1, so an element the kernel skipped would differ from
  // the expected result.
  std::vector<float> mid(17, 9.0f);
  std::vector<float> side(17, 9.0f);
  const std::vector<float> mono = Noise(17, 8);
  // Left and right may be the same array here because both are only read.
  YVectorKernels::EncodeMidSide(mid.data(), side.data(), mono.data(), mono.data(), 17);
  // Exact comparison works: x + x doubles without rounding and halving restores x, while x - x is
  // zero.
  EXPECT_EQ(mid, mono);
  EXPECT_EQ(side, std::vector<float>(17, 0.0f));
}

// ---- modulation combine ----

TEST(MixingKernelsTest, ModulationCombinesMatchTheReference) {
  namespace K = YVectorKernels;
  // Depths inside and outside 0..1; constant sources including a NaN.
  const auto depth = [](uint32_t s) {
    // Expand's twelve consecutive seeds cover all six entries, both when indexed by s and when
    // indexed by s / 2.
    const float depths[] = {1.0f, 0.5f, 0.0f, -0.75f, 1.5f, 0.3f};
    return depths[s % 6];
  };
  // A seed that leaves remainder 2 when divided by 5 selects the NaN source.
  const auto source = [](uint32_t s) {
    const float values[] = {0.25f, -0.5f, kNaN, 1.0f, 0.0f};
    return values[s % 5];
  };
  std::vector<Kernel> kernels;
  using Constant = int32_t (*)(float*, int32_t, float, float);
  // Each name serves both as the failure label and as the reference function's name, so it must
  // match a function in the script.
  const std::pair<const char*, Constant> constants[] = {
      {"ModulateAddConstant", &K::ModulateAddConstant},
      {"ModulateSubtractConstant", &K::ModulateSubtractConstant},
      {"ModulateMaxConstant", &K::ModulateMaxConstant},
      {"ModulateMinConstant", &K::ModulateMinConstant},
  };
  for (const auto& [name, kernel] : constants) {
    // The name is copied into a std::string and the function pointer by value, so the closure does
    // not depend on the loop's bindings when Expand calls it later.
    kernels.push_back({name, [=, name = std::string(name)](int32_t n, uint32_t s) {
                         const float v = source(s);
                         // Depth moves on at every second seed while the source moves at each one,
                         // which mixes the pairings. Seed 7, for example, gives a NaN source (7 %
                         // 5 = 2) with depth -0.75 (7 / 2 = 3).
                         const float d = depth(s / 2);
                         return MakeCase(name, {v, d}, {Sized(n, s)}, 1,
                                         [=](const Pointers& p, int32_t count) { kernel(p[0], count, v, d); });
                       }});
  }
  using PerSample = std::function<void(float*, const float*, int32_t, float)>;
  const std::pair<const char*, PerSample> perSample[] = {
      {"ModulateMultiply", [](float* y, const float* s, int32_t n, float d) { K::ModulateMultiply(y, s, n, d); }},
      {"ModulateAdd", [](float* y, const float* s, int32_t n, float d) { K::ModulateAdd(y, s, n, d); }},
      {"ModulateSubtract", [](float* y, const float* s, int32_t n, float d) { K::ModulateSubtract(y, s, n, d); }},
      {"ModulateMax", [](float* y, const float* s, int32_t n, float d) { K::ModulateMax(y, s, n, d); }},
      {"ModulateMin", [](float* y, const float* s, int32_t n, float d) { K::ModulateMin(y, s, n, d); }},
  };
  for (const auto& [name, kernel] : perSample) {
    kernels.push_back({name, [=, name = std::string(name)](int32_t n, uint32_t s) {
                         const float d = depth(s);
                         // Slot 0 is the modulated signal, updated in place, and slot 1 the
                         // source, which must come back unchanged.
                         return MakeCase(name, {d}, {Sized(n, s), Sized(n, s + 1)}, 1,
                                         [=](const Pointers& p, int32_t count) { kernel(p[0], p[1], count, d); });
                       }});
  }
  // A product, a difference and a sum of values within a few units.
  mixtest::CheckAgainstReference("mixing_kernels.py", Expand(kernels, 1e-6));
}

// ---- the documented examples and rules, exactly ----

TEST(MixingKernelsTest, DocumentedExamples) {
  {
    // The first element is below the source and moves; the second is above it and stays. At full
    // depth 0 becomes 1, and at half depth it becomes 0.5, while 2 is kept both times.
    std::vector<float> y = {0, 2};
    const std::vector<float> s = {1, 1};
    YVectorKernels::ModulateMax(y.data(), s.data(), 2, 1.0f);
    EXPECT_EQ(y, (std::vector<float>{1, 2}));
    // Restored because the call above overwrote y.
    y = {0, 2};
    YVectorKernels::ModulateMax(y.data(), s.data(), 2, 0.5f);
    EXPECT_EQ(y, (std::vector<float>{0.5f, 2}));
  }
  {
    // Small binary fractions, so the products are exact and can be compared with EXPECT_EQ, for
    // example -3 * 0.5 = -1.5. Nine elements make two groups of four and one left over.
    const std::vector<float> start = {0.5f, -3, 2, 0.25f, 1, 7, -1, 4, 0.125f};
    const std::vector<float> s = {2, 0.5f, -1, 4, 3, 0, 0.5f, -2, 8};
    std::vector<float> y = start;
    YVectorKernels::ModulateMultiply(y.data(), s.data(), 9, 1.0f);
    for (size_t i = 0; i < y.size(); ++i) EXPECT_EQ(y[i], start[i] * s[i]) << i;
    const std::vector<float> zeros(9, 0.0f);
    y = start;
    // A zero source at depth 0.5 leaves half of y instead of silencing it: 4 becomes 2.
    YVectorKernels::ModulateMultiply(y.data(), zeros.data(), 9, 0.5f);
    for (size_t i = 0; i < y.size(); ++i) EXPECT_EQ(y[i], start[i] / 2) << i;
  }
  {
    // A NaN source, or a NaN in y, fails the comparison and keeps y; so does a tie.
    const std::vector<float> start = {0.5f, kNaN, -2, 3, 0, 1, -1, 2, 5};
    std::vector<float> y = start;
    YVectorKernels::ModulateMaxConstant(y.data(), 9, kNaN, 1.0f);
    for (size_t i = 0; i < y.size(); ++i) {
      // NaN is not equal to itself, so an element that was NaN at the start needs the second
      // condition to count as unchanged.
      EXPECT_TRUE(y[i] == start[i] || (std::isnan(y[i]) && std::isnan(start[i]))) << i;
    }
    y = start;
    // A constant of 0 at full depth: the 3 at index 3 drops to 0, the -2 at index 2 is already
    // lower and stays, the 0 at index 4 is a tie, and the NaN at index 1 remains.
    YVectorKernels::ModulateMinConstant(y.data(), 9, 0.0f, 1.0f);
    EXPECT_TRUE(std::isnan(y[1]));
    EXPECT_EQ(y[4], 0.0f);
    EXPECT_EQ(y[2], -2.0f);
    EXPECT_EQ(y[3], 0.0f);
    // NaN in the source at indices 1 to 8 and a tie at index 0, so no element may change.
    std::vector<float> s(9, kNaN);
    s[0] = 0.5f;  // a tie
    y = start;
    YVectorKernels::ModulateMin(y.data(), s.data(), 9, 1.0f);
    for (size_t i = 0; i < y.size(); ++i) {
      EXPECT_TRUE(y[i] == start[i] || (std::isnan(y[i]) && std::isnan(start[i]))) << i;
    }
  }
  {
    const std::vector<float> a(4, 1.0f);
    const std::vector<float> b(4, 0.0f);
    std::vector<float> out(4, 9.0f);
    // With a at 1 and b at 0 the output is a's gain itself. The first sample uses the start gain
    // before any step, so four samples give 1, 0.75, 0.5, 0.25 and do not reach 0. The step is
    // exact in binary, which permits the exact comparison.
    YVectorKernels::MixTwoRamp(out.data(), a.data(), b.data(), 4, 1.0, -0.25, 0.0, 0.25);
    EXPECT_EQ(out, (std::vector<float>{1, 0.75f, 0.5f, 0.25f}));
  }
  {
    // Noise without specials, because a NaN would make the vector comparison below fail even for a
    // correct copy.
    const std::vector<float> x0 = Noise(9, 3);
    const std::vector<float> x1 = Noise(9, 4);
    std::vector<float> out0(9);
    std::vector<float> out1(9);
    // The first gain weights the input with the output's own index and the second the other input,
    // so 1 and 0 copy x0 to out0 and x1 to out1.
    YVectorKernels::CrossMix(out0.data(), out1.data(), x0.data(), x1.data(), 9, 1.0, 0.0);
    EXPECT_EQ(out0, x0);
    EXPECT_EQ(out1, x1);
    // With equal gains both outputs are the average of the inputs. Halving adds no rounding of its
    // own here, so the result can equal (x0 + x1) / 2 exactly.
    YVectorKernels::CrossMix(out0.data(), out1.data(), x0.data(), x1.data(), 9, 0.5, 0.5);
    for (size_t i = 0; i < 9; ++i) {
      EXPECT_EQ(out0[i], (x0[i] + x1[i]) / 2) << i;
      EXPECT_EQ(out1[i], out0[i]) << i;
    }
  }
}

TEST(MixingKernelsTest, CountsOfZeroOrLessTouchNothing) {
  namespace K = YVectorKernels;
  // The wrappers share one signature and receive five pointers, the number MixTwoVarying needs;
  // the others use the leading ones. The constants 9 for max and -9 for min would replace the 0.5
  // fill if a sample were processed.
  const std::vector<std::pair<const char*, std::function<void(float* const*, int32_t)>>> kernels = {
      {"CopyScaledToPair", [](float* const* p, int32_t n) { K::CopyScaledToPair(p[0], p[1], p[2], n, 2); }},
      {"AddScaledToPair", [](float* const* p, int32_t n) { K::AddScaledToPair(p[0], p[1], p[2], n, 2); }},
      {"CopyProductToPair", [](float* const* p, int32_t n) { K::CopyProductToPair(p[0], p[1], p[2], p[3], n); }},
      {"AddProductToPair", [](float* const* p, int32_t n) { K::AddProductToPair(p[0], p[1], p[2], p[3], n); }},
      {"MixTwo", [](float* const* p, int32_t n) { K::MixTwo(p[0], p[1], p[2], n, 2, 3); }},
      {"MixInto", [](float* const* p, int32_t n) { K::MixInto(p[0], p[1], n, 2, 3); }},
      {"MixTwoVarying", [](float* const* p, int32_t n) { K::MixTwoVarying(p[0], p[1], p[2], n, p[3], p[4]); }},
      {"MixIntoVarying", [](float* const* p, int32_t n) { K::MixIntoVarying(p[0], p[1], n, p[2], p[3]); }},
      {"MixTwoRamp", [](float* const* p, int32_t n) { K::MixTwoRamp(p[0], p[1], p[2], n, 1, 0.1, 0, 0.1); }},
      {"CrossMix", [](float* const* p, int32_t n) { K::CrossMix(p[0], p[1], p[2], p[3], n, 0.6, 0.4); }},
      {"Interpolate", [](float* const* p, int32_t n) { K::Interpolate(p[0], p[1], p[2], n, p[3]); }},
      {"EncodeMidSide", [](float* const* p, int32_t n) { K::EncodeMidSide(p[0], p[1], p[2], p[3], n); }},
      {"DecodeMidSide", [](float* const* p, int32_t n) { K::DecodeMidSide(p[0], p[1], p[2], p[3], n); }},
      {"ModulateAddConstant", [](float* const* p, int32_t n) { K::ModulateAddConstant(p[0], n, 1, 1); }},
      {"ModulateSubtractConstant", [](float* const* p, int32_t n) { K::ModulateSubtractConstant(p[0], n, 1, 1); }},
      {"ModulateMaxConstant", [](float* const* p, int32_t n) { K::ModulateMaxConstant(p[0], n, 9, 1); }},
      {"ModulateMinConstant", [](float* const* p, int32_t n) { K::ModulateMinConstant(p[0], n, -9, 1); }},
      {"ModulateMultiply", [](float* const* p, int32_t n) { K::ModulateMultiply(p[0], p[1], n, 1); }},
      {"ModulateAdd", [](float* const* p, int32_t n) { K::ModulateAdd(p[0], p[1], n, 1); }},
      {"ModulateSubtract", [](float* const* p, int32_t n) { K::ModulateSubtract(p[0], p[1], n, 1); }},
      {"ModulateMax", [](float* const* p, int32_t n) { K::ModulateMax(p[0], p[1], n, 1); }},
      {"ModulateMin", [](float* const* p, int32_t n) { K::ModulateMin(p[0], p[1], n, 1); }},
  };
  for (const auto& [name, call] : kernels) {
    // Negative counts matter as well as zero: a loop that tested for a count other than zero, or
    // took it as unsigned, would run far past the eight elements.
    for (const int32_t n : {0, -1, -1000}) {
      // Built afresh for each count, so a stray write in one call cannot affect the check of the
      // next.
      std::vector<std::vector<float>> arrays(5, std::vector<float>(8, 0.5f));
      float* const pointers[] = {arrays[0].data(), arrays[1].data(), arrays[2].data(), arrays[3].data(),
                                 arrays[4].data()};
      call(pointers, n);
      // Compares the inputs along with the outputs, over their full length.
      EXPECT_EQ(arrays, (std::vector<std::vector<float>>(5, std::vector<float>(8, 0.5f)))) << name << " n " << n;
    }
  }
}

}  // namespace
