// The stereo balance and width kernels, called through the kernel table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ymixing_reference.h"

namespace {

using mixtest::Case;
using mixtest::kInf;
using mixtest::kNaN;
using mixtest::Noise;
using mixtest::NoiseWithSpecials;
using Pointers = std::vector<float*>;

// How a call is placed: adding or writing, with or without the per-sample gain, into separate
// outputs or in place.
struct Form {
  bool add;
  bool gain;
  bool inPlace;
};
// Six of the eight combinations: in place is tried for plain writing and for adding with a gain
// array, so in-place writing with a gain and in-place adding without one do not occur. AddCases
// alternates the alignment by the index in this list, so reordering the forms also changes which
// lengths run unaligned.
constexpr Form kForms[] = {{false, false, false}, {true, false, false}, {false, true, false},
                           {true, true, false},   {false, false, true}, {true, true, true}};

std::string Describe(const Form& f) {
  return std::string(f.add ? "add" : "write") + (f.gain ? ", gain array" : "") + (f.inPlace ? ", in place" : "");
}

// The arrays of a call over n samples: outputs (the inputs themselves in place), inputs and the
// gain array when the form has one. Ramps get a NaN but no infinity, which would meet a
// coefficient that is zero on one side of a rounding and tiny on the other.
std::vector<std::vector<float>> Arrays(const Form& f, int32_t n, uint32_t seed, bool infinities) {
  // The single NaN of a ramp array lands at (s * 3) % n: seed 7 with n = 17 gives index 4. Arrays
  // shorter than 17 get none, so the short blocks still compare ordinary values.
  const auto make = [&](uint32_t s) {
    std::vector<float> values = infinities ? NoiseWithSpecials(static_cast<size_t>(n), s)
                                           : Noise(static_cast<size_t>(n), s);
    if (!infinities && n >= 17) values[(s * 3) % static_cast<size_t>(n)] = kNaN;
    return values;
  };
  // One call uses up to five consecutive seeds, seed to seed + 4, so its arrays differ from each
  // other.
  std::vector<float> l = make(seed);
  std::vector<float> r = make(seed + 1);
  std::vector<std::vector<float>> arrays;
  // In place, the inputs are listed twice: the kernel works on entries 0 and 1, while entries 2
  // and 3 hold the same values. Every form thus has its inputs at 2 and 3 and its gain array at 4.
  if (f.inPlace) {
    arrays = {l, r, l, r};
  } else {
    arrays = {make(seed + 2), make(seed + 3), l, r};
  }
  // The gain array comes from the same generator as the samples, so it carries their NaN or
  // special values too; the factor 1.5 leaves those as they are and stretches the rest.
  if (f.gain) {
    std::vector<float> v = make(seed + 4);
    for (float& x : v) x *= 1.5f;
    arrays.push_back(v);
  }
  return arrays;
}

// The call's input pointers: the outputs themselves in place.
const float* InL(const Form& f, const Pointers& p) { return f.inPlace ? p[0] : p[2]; }
const float* InR(const Form& f, const Pointers& p) { return f.inPlace ? p[1] : p[3]; }
// Entry 4 exists only in the forms with a gain array, so the flag has to be tested before the
// index is used; a null pointer stands for a call without per-sample gain.
const float* Gain(const Form& f, const Pointers& p) { return f.gain ? p[4] : nullptr; }

using Call = std::function<void(const Form&, const Pointers&, int32_t)>;

// A kernel in every form, over every length, aligned and not.
void AddCases(std::vector<Case>& cases, const std::string& what, const std::string& op,
              const std::vector<double>& scalars, bool infinities, double tolerance, const Call& call) {
  // Seeds start from the number of cases already collected, so each call gets its own range. With
  // L lengths, the first call starts at 1 and reaches at most 6L + 4, while the second starts at
  // 66L + 1.
  uint32_t seed = static_cast<uint32_t>(cases.size()) * 11 + 1;
  for (size_t form = 0; form < std::size(kForms); ++form) {
    const Form& f = kForms[form];
    for (size_t length = 0; length < std::size(mixtest::kLengths); ++length) {
      const int32_t n = mixtest::kLengths[length];
      // Aligned and unaligned in turn, so every length and every form sees both.
      const int32_t offset = static_cast<int32_t>((form + length) % 2);
      {
        Case c;
        c.what = what + ", " + Describe(f) + ", n " + std::to_string(n);
        c.op = op;
        c.scalars = scalars;
        // The form's add flag travels as the last scalar: {g, b} becomes {g, b, 1} when adding and
        // {g, b, 0} when writing.
        c.scalars.push_back(f.add ? 1.0 : 0.0);
        c.arrays = Arrays(f, n, seed++, infinities);
        c.outputs = 2;
        c.tolerance = tolerance;
        c.offset = offset;
        // Both captures are copies because the case runs long after this loop: `call` refers to a
        // temporary made for the AddCases call, which is gone by the time the collected cases are
        // checked.
        c.run = [f, call](const Pointers& p, int32_t count) { call(f, p, count); };
        cases.push_back(std::move(c));
      }
    }
  }
}

// ---- balance ----

TEST(StereoKernelsTest, ConstantBalancesMatchTheReference) {
  namespace K = YVectorKernels;
  std::vector<Case> cases;
  // Balances on both sides, the ends, both zeros and a NaN; gains, compensations and widths
  // of the callers' ranges.
  const float balances[] = {0.3f, -0.6f, 1.0f, -1.0f, 0.0f, -0.0f, kNaN};
  const float gains[] = {1.0f, 0.5f, 1.7f, 1.0f, 0.25f, 1.0f, 1.0f};
  const float compensations[] = {0.501f, 0.5f, 2.0f, 1.3f, 0.0f, 0.8f, 0.6f};
  const float widths[] = {1.0f, 0.0f, 2.0f, 0.5f, 1.6f, -1.0f, 1.2f};
  // The four tables are read in parallel, so they need the same length. Entry 2, for example, is
  // gain 1.7, balance 1, compensation 2 and width 2, and the last entry pairs the NaN balance with
  // ordinary values for the others.
  for (size_t k = 0; k < std::size(balances); ++k) {
    const float g = gains[k];
    const float b = balances[k];
    const float c = compensations[k];
    const float w = widths[k];
    const std::string at = " g " + std::to_string(g) + " b " + std::to_string(b);
    // The scalars widen from float to double without rounding, so the reference works with the
    // very value the kernel receives, 0.3f and not 0.3. Constant coefficients are exact zeros
    // where they vanish, as at balance 1, which is why infinities can be included here.
    AddCases(cases, "Balance" + at, "Balance", {g, b}, true, 2e-6,
             [=](const Form& f, const Pointers& p, int32_t n) {
               K::Balance(p[0], p[1], InL(f, p), InR(f, p), n, g, b, f.add, Gain(f, p));
             });
    AddCases(cases, "BalanceCompensated" + at + " c " + std::to_string(c), "BalanceCompensated", {g, b, c},
             true, 2e-6, [=](const Form& f, const Pointers& p, int32_t n) {
               K::BalanceCompensated(p[0], p[1], InL(f, p), InR(f, p), n, g, b, c, f.add, Gain(f, p));
             });
    AddCases(cases, "WidthBalance" + at + " w " + std::to_string(w), "WidthBalance", {g, b, w}, true, 2e-6,
             [=](const Form& f, const Pointers& p, int32_t n) {
               K::WidthBalance(p[0], p[1], InL(f, p), InR(f, p), n, g, b, w, f.add, Gain(f, p));
             });
  }
  // Products and sums of a few terms within about 6 in single precision.
  mixtest::CheckAgainstReference("stereo_kernels.py", cases);
}

TEST(StereoKernelsTest, BalanceRampsMatchTheReference) {
  namespace K = YVectorKernels;
  // Each parameter is a start value and a step per sample, for gain, balance and compensation in
  // turn; sample i uses start + i * step.
  struct Ramp {
    float g0, dg, b0, db, c0, dc;
  };
  // Over 1001 samples these cross the centre, reach an end or stay on one side; the short
  // blocks see only their first samples.
  const Ramp ramps[] = {
      {1.0f, 0.0f, -0.6f, 1.1e-3f, 0.5f, 0.0f},
      {1.0f, 0.0f, 0.9f, -1.7e-3f, 0.501f, 2e-4f},
      {0.8f, 3e-4f, -1.0f, 9.99e-4f, 1.5f, -1e-3f},
      {1.2f, -5e-4f, 0.1f, 2e-4f, 0.7f, 1e-4f},
      {1.0f, 0.0f, 0.999f, -1.998e-3f, 0.4f, 6e-4f},
  };
  std::vector<Case> cases;
  // The first ramp changes side inside the block: its balance is -0.0005 at sample 545 and 0.0006
  // at sample 546. The third climbs from -1 to -0.001 and stays on the left, and the fourth goes
  // from 0.1 to 0.3 on the right.
  for (const Ramp& r : ramps) {
    const std::string at = " b0 " + std::to_string(r.b0) + " db " + std::to_string(r.db);
    // The value capture copies the whole ramp, although `r` is a reference here, so the stored
    // case does not depend on the loop or the table.
    AddCases(cases, "BalanceRamp" + at, "BalanceRamp", {r.g0, r.dg, r.b0, r.db}, false, 3e-5,
             [=](const Form& f, const Pointers& p, int32_t n) {
               K::BalanceRamp(p[0], p[1], InL(f, p), InR(f, p), n, r.g0, r.dg, r.b0, r.db, f.add, Gain(f, p));
             });
    AddCases(cases, "BalanceCompensatedRamp" + at, "BalanceCompensatedRamp",
             {r.g0, r.dg, r.b0, r.db, r.c0, r.dc}, false, 3e-5, [=](const Form& f, const Pointers& p, int32_t n) {
               K::BalanceCompensatedRamp(p[0], p[1], InL(f, p), InR(f, p), n, r.g0, r.dg, r.b0, r.db, r.c0,
                                         r.dc, f.add, Gain(f, p));
             });
  }
  // The kernels carry the parameters as single-precision sums (up to 250 vector steps), the
  // reference as exact start + i * step: errors of up to a few 1e-5 at the end of the long blocks.
  mixtest::CheckAgainstReference("stereo_kernels.py", cases);
}

// ---- width ----

TEST(StereoKernelsTest, WidthsMatchTheReference) {
  namespace K = YVectorKernels;
  std::vector<Case> cases;
  // The width kernels take neither an add flag nor a gain array, so only the placement varies, and
  // no add scalar is appended.
  const Form forms[] = {{false, false, false}, {false, false, true}};
  uint32_t seed = 3;
  const auto add = [&](const std::string& what, const std::string& op, const std::vector<double>& scalars,
                       bool infinities, std::function<void(const Pointers&, const float*, const float*, int32_t)> call) {
    for (const Form& f : forms) {
      for (const int32_t n : mixtest::kLengths) {
        // Every length runs both aligned and unaligned here, where AddCases alternates between the
        // two.
        for (const int32_t offset : {0, 1}) {
          Case c;
          c.what = what + (f.inPlace ? ", in place" : "") + ", n " + std::to_string(n);
          c.op = op;
          c.scalars = scalars;
          c.arrays = Arrays(f, n, seed++, infinities);
          c.outputs = 2;
          // Two products and a sum within about 3 in single precision.
          c.tolerance = 2e-6;
          c.offset = offset;
          // The input pointers are resolved from the form at this point, so the kernel calls below
          // are written once for separate outputs and for in place.
          c.run = [f, call](const Pointers& p, int32_t count) { call(p, InL(f, p), InR(f, p), count); };
          cases.push_back(std::move(c));
        }
      }
    }
  };
  for (const bool normalise : {false, true}) {
    const std::string how = normalise ? ", normalised" : "";
    // Width 1 is the case that copies; 1.0000001f rounds to the next float above 1 and so takes
    // the computed path with almost the same result. Zero gives mono and -1 swaps the channels
    // when not normalised.
    for (const float w : {0.0f, 0.5f, 1.0f, 1.0000001f, 1.37f, 2.0f, -1.0f}) {
      add("Width w " + std::to_string(w) + how, "Width", {w, normalise ? 1.0 : 0.0}, true,
          [=](const Pointers& p, const float* l, const float* r, int32_t n) {
            K::Width(p[0], p[1], l, r, n, w, normalise);
          });
    }
    // Start and step are doubles, so the reference gets the same literals that are passed in the
    // kernel call.
    struct Ramp {
      double w0, dw;
    };
    // Over 1001 samples the widths run from 1 to 2, 0.2 to 1.5, 1.9 to 0.2 and 0.5 to 2, three of
    // them passing 1 on the way. The ramp with step 0 holds width 1 throughout, sending the unit
    // width through the ramp kernel.
    for (const Ramp& r : {Ramp{1.0, 1e-3}, Ramp{0.2, 1.3e-3}, Ramp{1.9, -1.7e-3}, Ramp{1.0, 0.0}, Ramp{0.5, 1.5e-3}}) {
      add("WidthRamp w0 " + std::to_string(r.w0) + " dw " + std::to_string(r.dw) + how, "WidthRamp",
          {r.w0, r.dw, normalise ? 1.0 : 0.0}, false, [=](const Pointers& p, const float* l, const float* rr, int32_t n) {
            K::WidthRamp(p[0], p[1], l, rr, n, r.w0, r.dw, normalise);
          });
    }
  }
  mixtest::CheckAgainstReference("stereo_kernels.py", cases);
}

// ---- the documented examples and rules, exactly ----

struct Pair {
  float l, r;
};

// Runs a single sample in place, on local copies, with plain writing and no gain array. Both
// results have to be computed from the old pair before either is stored, or the second would read
// a changed input.
Pair RunBalance(float g, float b, Pair in) {
  float l = in.l;
  float r = in.r;
  YVectorKernels::Balance(&l, &r, &l, &r, 1, g, b, false, nullptr);
  return {l, r};
}

// A balance b > 0 moves the share b of the left channel into the right one, and b < 0 moves -b of
// the right into the left. For b = 0.25 and {1, 1}, the left keeps 0.75 and the right becomes
// 1.25. The sum of the outputs stays g * (L + R), and since the values are binary fractions, exact
// comparison holds.
TEST(StereoKernelsTest, BalanceMovesOneChannelIntoTheOther) {
  struct Example {
    float g, b;
    Pair in, out;
  };
  const Example examples[] = {
      {1, 1, {1, 0}, {0, 1}},       {1, 1, {0, 1}, {0, 1}},       {1, -0.5f, {0, 1}, {0.5f, 0.5f}},
      {1, -1, {0.25f, 2}, {2.25f, 0}}, {0.5f, 0, {3, -5}, {1.5f, -2.5f}}, {1, 0.25f, {1, 1}, {0.75f, 1.25f}},
  };
  for (const Example& e : examples) {
    const Pair out = RunBalance(e.g, e.b, e.in);
    EXPECT_EQ(out.l, e.out.l) << "g " << e.g << " b " << e.b;
    EXPECT_EQ(out.r, e.out.r) << "g " << e.g << " b " << e.b;
  }

  // -0 takes the b >= 0 case: its right output carries (-0 * g) * L, which keeps a -0 right
  // input negative; the b < 0 case would give +0.
  EXPECT_TRUE(std::signbit(RunBalance(1, -0.0f, {1, -0.0f}).r));
  EXPECT_FALSE(std::signbit(RunBalance(1, 0.0f, {1, 0.0f}).r));
  // A NaN fails both b >= 0 and b < 0, yet it has to reach both outputs instead of leaving one
  // channel looking valid.
  const Pair nan = RunBalance(1, kNaN, {0.5f, 0.5f});
  EXPECT_TRUE(std::isnan(nan.l) && std::isnan(nan.r));
}

TEST(StereoKernelsTest, BalanceAddsAndAppliesTheGainArray) {
  const std::vector<float> l = Noise(9, 1);
  const std::vector<float> r = Noise(9, 2);
  const std::vector<float> before = Noise(9, 3);
  std::vector<float> outL = before;
  std::vector<float> outR = before;
  // At balance 0 nothing crosses over, and halving is exact at these levels, so the final addition
  // is the one rounding and the results can be compared exactly.
  YVectorKernels::Balance(outL.data(), outR.data(), l.data(), r.data(), 9, 0.5f, 0.0f, true, nullptr);
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(outL[i], before[i] + l[i] * 0.5f) << i;
    EXPECT_EQ(outR[i], before[i] + r[i] * 0.5f) << i;
  }

  // Zero gains tell the two modes apart: writing must replace the old contents with zeros, while
  // adding must leave them as they were. The comparison accepts a zero of either sign.
  const std::vector<float> zeros(9, 0.0f);
  YVectorKernels::Balance(outL.data(), outR.data(), l.data(), r.data(), 9, 1.0f, 0.4f, false, zeros.data());
  EXPECT_EQ(outL, zeros);
  EXPECT_EQ(outR, zeros);
  outL = before;
  outR = before;
  YVectorKernels::Balance(outL.data(), outR.data(), l.data(), r.data(), 9, 1.0f, -0.4f, true, zeros.data());
  EXPECT_EQ(outL, before);
  EXPECT_EQ(outR, before);
}

TEST(StereoKernelsTest, BalanceRampSwitchesCaseAtTheCentre) {
  // Balances -0.5, -0.25, 0, 0.25 over L = R = 1: the left case takes the right channel into
  // the left one, the right case the other way.
  float l[4] = {1, 1, 1, 1};
  float r[4] = {1, 1, 1, 1};
  YVectorKernels::BalanceRamp(l, r, l, r, 4, 1.0f, 0.0f, -0.5f, 0.25f, false, nullptr);
  // The four samples fill one vector step that holds both cases, so the choice has to be made per
  // lane. The first has b = -0.5 and gives 1 + 0.5 left and 0.5 right; the last has b = 0.25 and
  // gives 0.75 and 1.25.
  EXPECT_EQ(std::vector<float>(l, l + 4), (std::vector<float>{1.5f, 1.25f, 1, 0.75f}));
  EXPECT_EQ(std::vector<float>(r, r + 4), (std::vector<float>{0.5f, 0.75f, 1, 1.25f}));

  // The same ramp through the scalar tail (three samples) gives the same values.
  float tl[3] = {1, 1, 1};
  float tr[3] = {1, 1, 1};
  YVectorKernels::BalanceRamp(tl, tr, tl, tr, 3, 1.0f, 0.0f, -0.5f, 0.25f, false, nullptr);
  EXPECT_EQ(std::vector<float>(tl, tl + 3), std::vector<float>(l, l + 3));
  EXPECT_EQ(std::vector<float>(tr, tr + 3), std::vector<float>(r, r + 3));
}

// At balance 1 the left channel empties and the right holds the sum of both, here scaled by the
// compensation 0.5 to their mean. At balance 0 the compensation must have no effect, so the result
// equals plain Balance exactly.
TEST(StereoKernelsTest, CompensationScalesTheExtremes) {
  const std::vector<float> l = Noise(7, 4);
  const std::vector<float> r = Noise(7, 5);
  std::vector<float> outL(7);
  std::vector<float> outR(7);
  YVectorKernels::BalanceCompensated(outL.data(), outR.data(), l.data(), r.data(), 7, 1.0f, 1.0f, 0.5f, false, nullptr);
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(outL[i], 0.0f) << i;
    EXPECT_NEAR(outR[i], 0.5 * (l[i] + r[i]), 1e-7) << i;
  }
  std::vector<float> plainL(7);
  std::vector<float> plainR(7);
  YVectorKernels::BalanceCompensated(outL.data(), outR.data(), l.data(), r.data(), 7, 0.8f, 0.0f, 0.5f, false, nullptr);
  YVectorKernels::Balance(plainL.data(), plainR.data(), l.data(), r.data(), 7, 0.8f, 0.0f, false, nullptr);
  EXPECT_EQ(outL, plainL);
  EXPECT_EQ(outR, plainR);
}

TEST(StereoKernelsTest, UnitWidthCopiesOrLeavesAlone) {
  // Bit patterns a computation would not keep: a signalling-looking NaN and a negative zero.
  std::vector<float> l = Noise(9, 6);
  std::vector<float> r = Noise(9, 7);
  const uint32_t pattern = 0x7F800001u;
  // Copying the bytes sets the bits directly; arithmetic on such a NaN would set its quiet bit and
  // change the pattern.
  std::memcpy(&l[2], &pattern, sizeof(pattern));
  r[5] = -0.0f;
  for (const bool normalise : {false, true}) {
    std::vector<float> inPlaceL = l;
    std::vector<float> inPlaceR = r;
    YVectorKernels::Width(inPlaceL.data(), inPlaceR.data(), inPlaceL.data(), inPlaceR.data(), 9, 1.0f, normalise);
    // Bytes are compared because a float comparison would reject the NaN even when it is
    // unchanged, and would accept +0 in place of -0.
    EXPECT_EQ(std::memcmp(inPlaceL.data(), l.data(), 9 * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(inPlaceR.data(), r.data(), 9 * sizeof(float)), 0);

    // The tenth element is a guard: a copy of nine samples must leave its 99 alone. Normalising
    // must not matter either, since its scale is 1 at unit width.
    std::vector<float> outL(10, 99.0f);
    std::vector<float> outR(10, 99.0f);
    YVectorKernels::Width(outL.data(), outR.data(), l.data(), r.data(), 9, 1.0f, normalise);
    EXPECT_EQ(std::memcmp(outL.data(), l.data(), 9 * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(outR.data(), r.data(), 9 * sizeof(float)), 0);
    EXPECT_EQ(outL[9], 99.0f);
    EXPECT_EQ(outR[9], 99.0f);
  }
}

// With width 0 both outputs carry the same signal: the mean (L + R) / 2, or (L + R) / sqrt(2) when
// normalised. For L = 1 and R = 0 that is 0.5 or about 0.707 on each side, the latter keeping the
// pair's total power at 1.
TEST(StereoKernelsTest, ZeroWidthIsMono) {
  const std::vector<float> l = Noise(9, 8);
  const std::vector<float> r = Noise(9, 9);
  std::vector<float> outL(9);
  std::vector<float> outR(9);
  YVectorKernels::Width(outL.data(), outR.data(), l.data(), r.data(), 9, 0.0f, false);
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(outL[i], (l[i] + r[i]) / 2) << i;
    EXPECT_EQ(outR[i], outL[i]) << i;
  }
  YVectorKernels::Width(outL.data(), outR.data(), l.data(), r.data(), 9, 0.0f, true);
  for (size_t i = 0; i < 9; ++i) {
    // The normalised scale within the 23 bits of a refined estimate.
    EXPECT_NEAR(outL[i], (l[i] + r[i]) * 0.70710678118654752, 4e-7) << i;
    EXPECT_EQ(outR[i], outL[i]) << i;
  }
}

// With step 0 the ramp must stay at its start value to the last sample. The assertions end the
// test at the first mismatch, so a drifting ramp does not report every later sample.
TEST(StereoKernelsTest, SteadyWidthRampAgreesWithWidth) {
  const std::vector<float> l = Noise(1001, 10);
  const std::vector<float> r = Noise(1001, 11);
  for (const bool normalise : {false, true}) {
    for (const float w : {0.0f, 0.35f, 1.5f, 2.0f}) {
      std::vector<float> wl(1001);
      std::vector<float> wr(1001);
      std::vector<float> rl(1001);
      std::vector<float> rr(1001);
      YVectorKernels::Width(wl.data(), wr.data(), l.data(), r.data(), 1001, w, normalise);
      YVectorKernels::WidthRamp(rl.data(), rr.data(), l.data(), r.data(), 1001, w, 0.0, normalise);
      for (size_t i = 0; i < wl.size(); ++i) {
        // A few roundings of coefficients within 1.1 and samples within 1.
        ASSERT_NEAR(rl[i], wl[i], 4e-7) << "w " << w << " " << i;
        ASSERT_NEAR(rr[i], wr[i], 4e-7) << "w " << w << " " << i;
      }
    }
  }
}

TEST(StereoKernelsTest, CountsOfZeroOrLessTouchNothing) {
  namespace K = YVectorKernels;
  // The calls mix adding and writing, with and without the gain array. Width 1 has its own entry
  // because its copy is a separate path that must check the count too.
  const std::vector<std::pair<const char*, std::function<void(float* const*, int32_t)>>> kernels = {
      {"Balance", [](float* const* p, int32_t n) { K::Balance(p[0], p[1], p[2], p[3], n, 1, 0.5f, true, p[4]); }},
      {"BalanceRamp",
       [](float* const* p, int32_t n) { K::BalanceRamp(p[0], p[1], p[2], p[3], n, 1, 0, -1, 0.1f, false, nullptr); }},
      {"BalanceCompensated",
       [](float* const* p, int32_t n) { K::BalanceCompensated(p[0], p[1], p[2], p[3], n, 1, 0.5f, 2, false, p[4]); }},
      {"BalanceCompensatedRamp",
       [](float* const* p, int32_t n) {
         K::BalanceCompensatedRamp(p[0], p[1], p[2], p[3], n, 1, 0, 0, 0.1f, 2, 0, true, nullptr);
       }},
      {"WidthBalance",
       [](float* const* p, int32_t n) { K::WidthBalance(p[0], p[1], p[2], p[3], n, 1, 0.5f, 0.5f, false, nullptr); }},
      {"Width", [](float* const* p, int32_t n) { K::Width(p[0], p[1], p[2], p[3], n, 0.5f, true); }},
      {"Width at 1 (the copy)", [](float* const* p, int32_t n) { K::Width(p[0], p[1], p[2], p[3], n, 1, false); }},
      {"WidthRamp", [](float* const* p, int32_t n) { K::WidthRamp(p[0], p[1], p[2], p[3], n, 0.5, 0.1, true); }},
  };
  for (const auto& [name, call] : kernels) {
    // Negative counts catch a count converted to an unsigned size before it is tested, where -1
    // would become a huge length.
    for (const int32_t n : {0, -1, -1000}) {
      std::vector<std::vector<float>> arrays(5, std::vector<float>(8, 0.5f));
      arrays[2].assign(8, 0.25f);
      // The inputs differ from the 0.5 held by the outputs, so a stray write shows. Infinity is
      // used because it equals itself in the comparison of the untouched arrays, which a NaN would
      // not.
      arrays[3].assign(8, kInf);
      const std::vector<std::vector<float>> before = arrays;
      float* const pointers[] = {arrays[0].data(), arrays[1].data(), arrays[2].data(), arrays[3].data(),
                                 arrays[4].data()};
      call(pointers, n);
      EXPECT_EQ(arrays, before) << name << " n " << n;
    }
  }
}

}  // namespace
