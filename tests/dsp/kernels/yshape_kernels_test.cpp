#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "dsp/kernels/ysignal_kernels_test_util.h"
#include "dsp/kernels/ykernels.h"

namespace {

using kerneltest::TestWavetable;

using ShapeFn = void (*)(const float* const*, float*, const float*, const float*, int32_t, int32_t,
                         uint8_t);

// Transform type t (1 .. 29) is kernel slot t + 4.
const ShapeFn kShapes[29] = {&YVectorKernels::ShapeSkew,
                             &YVectorKernels::ShapeBend,
                             &YVectorKernels::ShapeSqueeze,
                             &YVectorKernels::ShapeMultiply,
                             &YVectorKernels::ShapeMultiplyEdgeFade,
                             &YVectorKernels::ShapeMultiplyHann,
                             &YVectorKernels::ShapeSineRing,
                             &YVectorKernels::ShapeChirp,
                             &YVectorKernels::ShapeChirpEdgeFade,
                             &YVectorKernels::ShapeChirpHann,
                             &YVectorKernels::ShapeSymmetricBend,
                             &YVectorKernels::ShapePhaseOffset,
                             &YVectorKernels::ShapeDoubleSkew,
                             &YVectorKernels::ShapeMirrorSkew,
                             &YVectorKernels::ShapeMirrorBend,
                             &YVectorKernels::ShapeReverseAfter,
                             &YVectorKernels::ShapeReverseBlend,
                             &YVectorKernels::ShapeInvertAfter,
                             &YVectorKernels::ShapeFlipAbove,
                             &YVectorKernels::ShapeFloor,
                             &YVectorKernels::ShapeGate,
                             &YVectorKernels::ShapePower,
                             &YVectorKernels::ShapeQuantizePhase,
                             &YVectorKernels::ShapeRingOffset,
                             &YVectorKernels::ShapeRingReverse,
                             &YVectorKernels::ShapeSelfLookup,
                             &YVectorKernels::ShapeSelfLookupTwice,
                             &YVectorKernels::ShapeSelfModulate,
                             &YVectorKernels::ShapeSelfModulateTwice};

ShapeFn Shape(int type) { return kShapes[type - 1]; }

std::string ShapeName(int type) { return ykernels::testing::SlotName(type + 4); }

// The types that read the phase again after writing out, so out must be a separate array.
bool NeedsSeparateOutput(int type) {
  return type == 5 || type == 6 || type == 7 || type == 9 || type == 10 || type == 18;
}

// Phases as the renderer's ramp gives them, with the period's ends and the fade windows'
// corners among them.
std::vector<float> ShapePhases(size_t count) {
  std::vector<float> phases = kerneltest::Uniform(count, 5, 0.0f, 1.0f);
  const float chosen[] = {0.0f, 1.0f, 0.25f, 0.75f, 0.5f, 0.99999994f, 0.125f};
  for (size_t i = 0; i < std::size(chosen); ++i) phases[i * 11 % count] = chosen[i];
  return phases;
}

std::vector<float> RunShape(const TestWavetable& table, int type, const std::vector<float>& phase,
                            const std::vector<float>& param, int32_t shift, bool cubic) {
  std::vector<float> out(phase.size());
  Shape(type)(table.table(), out.data(), phase.data(), param.data(), shift,
              static_cast<int32_t>(phase.size()), cubic ? 1 : 0);
  return out;
}

// Allowed error relative to max(1, |expected|), by type. The phases are single precision and
// the test table's slope reaches about 15 per cycle, so the error of a transformed phase shows
// in the value read: a few units in the last place for most types (3e-6), more where the phase
// is multiplied up to 16 times (types 4-10) and where the value read is fed back into further
// reads, each scaling the error of the one before (types 27-29).
double Tolerance(int type) {
  if (type >= 4 && type <= 10) return 4e-5;
  if (type == 27) return 1e-5;
  if (type == 28) return 5e-5;
  if (type == 29) return 3e-4;
  return 3e-6;
}

TEST(ShapeKernelTest, EveryTransformMatchesItsFormulaOverTheTable) {
  // A table that goes past -1..+1 (so the fed-back values are clamped), 1003 samples (several
  // blocks of the two-read transforms and a remainder of three) and a parameter per sample.
  const TestWavetable table(1.2);
  constexpr size_t kCount = 1003;
  const std::vector<float> phases = ShapePhases(kCount);
  const std::vector<float> params = kerneltest::Uniform(kCount, 17, 0.0f, 1.0f);
  const std::vector<double> expected =
      kerneltest::RunReference("shape_kernels.py", {table.Period(), phases, params});
  ASSERT_EQ(expected.size(), 2 * 29 * kCount);

  size_t at = 0;
  for (const bool cubic : {false, true}) {
    for (int type = 1; type <= 29; ++type, at += kCount) {
      SCOPED_TRACE(ShapeName(type) + (cubic ? " cubic" : " linear"));
      // Out of place at an address one float past alignment.
      std::vector<float> out(kCount + 1);
      Shape(type)(table.table(), out.data() + 1, phases.data(), params.data(), 0, kCount, cubic);
      size_t skipped = 0;
      for (size_t k = 0; k < kCount; ++k) {
        const double e = expected[at + k];
        if (std::isnan(e)) {
          ++skipped;
          continue;
        }
        ASSERT_NEAR(out[k + 1], e, Tolerance(type) * std::max(1.0, std::fabs(e)))
            << "phase " << phases[k] << " p " << params[k];
      }
      EXPECT_LT(skipped, kCount / 100);
      // In place over the phases, where the type allows it: the very same values.
      if (!NeedsSeparateOutput(type)) {
        std::vector<float> inPlace(phases);
        Shape(type)(table.table(), inPlace.data(), inPlace.data(), params.data(), 0, kCount, cubic);
        EXPECT_TRUE(std::equal(inPlace.begin(), inPlace.end(), out.begin() + 1));
      }
    }
  }
}

TEST(ShapeKernelTest, TheParameterIsAddressedThroughTheShiftFromTheStartOfTheCall) {
  const TestWavetable table;
  const std::vector<float> phases = ShapePhases(1003);
  const std::vector<float> quarter = kerneltest::Uniform(251, 23, 0.0f, 1.0f);
  std::vector<float> perSample(phases.size());
  for (size_t k = 0; k < phases.size(); ++k) perSample[k] = quarter[k >> 2];
  const std::vector<float> single = {0.3f};
  const std::vector<float> constant(phases.size(), single[0]);
  for (int type = 1; type <= 29; ++type) {
    SCOPED_TRACE(ShapeName(type));
    const bool cubic = type % 2 == 0;
    const std::vector<float> expanded = RunShape(table, type, phases, perSample, 0, cubic);
    // One parameter per four samples, the shift given modulo 32.
    EXPECT_EQ(RunShape(table, type, phases, quarter, 2, cubic), expanded);
    EXPECT_EQ(RunShape(table, type, phases, quarter, 34, cubic), expanded);
    // One value for the block (the renderer's shift 30): the parameter array has one element.
    EXPECT_EQ(RunShape(table, type, phases, single, 30, cubic),
              RunShape(table, type, phases, constant, 0, cubic));
  }
}

TEST(ShapeKernelTest, NothingIsWrittenForCountZeroOrLess) {
  const TestWavetable table;
  const float phases[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  const float params[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  for (int type = 1; type <= 29; ++type) {
    for (const int32_t count : {0, -1, -300}) {
      float out[4] = {7, 7, 7, 7};
      Shape(type)(table.table(), out, phases, params, 0, count, 1);
      EXPECT_TRUE(std::all_of(std::begin(out), std::end(out), [](float v) { return v == 7; }))
          << ShapeName(type) << " count " << count;
    }
  }
}

// Where a transform is the plain read, it gives the read's very values.
TEST(ShapeKernelTest, NeutralParametersGiveThePlainReadExactly) {
  const TestWavetable table;
  const std::vector<float> phases = ShapePhases(257);
  std::vector<float> linear(phases.size()), cubic(phases.size());
  YVectorKernels::WavetableReadLinear(table.table(), linear.data(), phases.data(), 257);
  YVectorKernels::WavetableReadCubic(table.table(), cubic.data(), phases.data(), 257);
  const struct {
    int type;
    float p;
  } identities[] = {{1, 0.5f}, {2, 0.5f},  {11, 0.5f}, {22, 0.5f},  // w = 0.5, b = c = g = 1
                    {4, 0.0f}, {12, 0.0f}, {21, 0.0f},  // one period, no offset, no gate
                    {3, 1.0f}};                         // w = 1
  for (const auto& id : identities) {
    SCOPED_TRACE(testing::Message() << ShapeName(id.type) << " p " << id.p);
    const std::vector<float> gotLinear = RunShape(table, id.type, phases, {id.p}, 30, false);
    const std::vector<float> gotCubic = RunShape(table, id.type, phases, {id.p}, 30, true);
    const std::optional<ykernels::YKernelChoice> bound = ykernels::testing::HeldBuild(id.type + 4);
    ASSERT_TRUE(bound.has_value());
    if (bound->build == ykernels::YKernelBuild::Baseline) {
      EXPECT_EQ(gotLinear, linear);
      EXPECT_EQ(gotCubic, cubic);
      continue;
    }
    // The wide builds divide by a refined reciprocal estimate and take powers from vector
    // approximations, so the neutral warp keeps the phase to within a few units in the last
    // place, and the value read moves by that times the table's slope.
    for (size_t i = 0; i < phases.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "phase " << phases[i]);
      const double tolerance = Tolerance(id.type);
      EXPECT_NEAR(gotLinear[i], linear[i], tolerance * std::max(1.0f, std::fabs(linear[i])));
      EXPECT_NEAR(gotCubic[i], cubic[i], tolerance * std::max(1.0f, std::fabs(cubic[i])));
    }
  }
}

TEST(ShapeKernelTest, EdgeParametersAndComparisonBoundaries) {
  const TestWavetable table;
  const float* const t = table.t;
  const auto one = [&](int type, float phase, float p, bool cubic = false) {
    float out = 0;
    Shape(type)(table.table(), &out, &phase, &p, 0, 1, cubic);
    return out;
  };
  const auto read = [&](float phase) {
    float out = 0;
    YVectorKernels::WavetableReadLinear(table.table(), &out, &phase, 1);
    return out;
  };

  // p = 1: type 4 reads 16 periods; type 20 is 1 wherever y <= 1.
  EXPECT_EQ(one(4, 0.1f, 1.0f), read(1.6f));
  EXPECT_EQ(one(20, 0.3f, 1.0f), 1.0f);
  // Type 23 quantises the phase to 0 and 0.5 at p = 0, to 102 steps at p = 1.
  EXPECT_EQ(one(23, 0.49f, 0.0f), t[0]);
  EXPECT_EQ(one(23, 0.51f, 0.0f), t[4096]);
  EXPECT_EQ(one(23, 0.999f, 0.0f), t[4096]);
  EXPECT_EQ(one(23, 0.5f / 102, 1.0f), t[0]);
  EXPECT_EQ(one(23, 1.5f / 102, 1.0f), read(1.0f / 102));
  // Type 3 holds t[0] beyond w.
  EXPECT_EQ(one(3, 0.6f, 0.5f), t[0]);
  EXPECT_EQ(one(3, 0.999f, 0.0f, true), t[0]);
  // Type 13: at phi = w the second pass starts, at phase 0.
  const float w = 0.01f + 0.98f * 0.25f;
  EXPECT_EQ(one(13, w, 0.25f), t[0]);
  EXPECT_EQ(one(13, w / 2, 0.25f), read(0.5f));
  // Type 14 at p = 0.5 plays backwards over the first half period, forwards over the second.
  EXPECT_EQ(one(14, 0.25f, 0.5f), read(0.5f));
  EXPECT_EQ(one(14, 0.125f, 0.5f), read(0.75f));
  EXPECT_EQ(one(14, 0.875f, 0.5f), read(0.75f));
  // Type 16 reverses from phi = p on; type 18 keeps y at phi = p.
  EXPECT_EQ(one(16, 0.25f, 0.25f), read(0.75f));
  EXPECT_EQ(one(16, 0.24f, 0.25f), read(0.24f));
  EXPECT_EQ(one(18, 0.25f, 0.25f), read(0.25f));
  EXPECT_EQ(one(18, 0.2500001f, 0.25f), -read(0.2500001f));
  // Type 19 flips at y = 2p - 1: with t[0] = 0.5, p = 0.75 flips it to 2p - y = 1.
  {
    TestWavetable flat;
    flat.storage[1] = flat.storage[kWavetableSize + 1] = 0.5f;  // t[0] and its guard t[8192]
    float out = 0;
    const float zero = 0.0f;
    for (const bool cubic : {false, true}) {
      float p = 0.75f;
      YVectorKernels::ShapeFlipAbove(flat.table(), &out, &zero, &p, 0, 1, cubic);
      EXPECT_EQ(out, 1.0f);
      p = std::nextafter(0.75f, 1.0f);
      YVectorKernels::ShapeFlipAbove(flat.table(), &out, &zero, &p, 0, 1, cubic);
      EXPECT_EQ(out, 0.5f);
    }
  }
  // Type 21 keeps y where |y| = p, and silences it just below.
  const float y1 = read(0.3f);
  EXPECT_EQ(one(21, 0.3f, std::fabs(y1)), y1);
  EXPECT_EQ(one(21, 0.3f, std::nextafter(std::fabs(y1), 2.0f)), 0.0f);
  // Type 22 at p = 1 raises to the power 20, at p = 0 to 1/20, keeping the sign.
  const float y2 = read(0.6f);
  ASSERT_LT(y2, 0.0f);
  EXPECT_NEAR(one(22, 0.6f, 1.0f), -std::pow(-y2, 20.0f), 1e-5);
  EXPECT_NEAR(one(22, 0.6f, 0.0f), -std::pow(-y2, 0.05f), 1e-5);
  // The fades: E is 1 from 0.25 to 0.75 inclusive and 0 at the period's ends, H is 1 at the
  // middle and 0 at the ends.
  EXPECT_EQ(one(5, 0.25f, 0.0f), read(0.25f));
  EXPECT_EQ(one(5, 0.75f, 0.0f), read(0.75f));
  EXPECT_EQ(one(9, 0.0f, 0.5f), 0.0f);
  EXPECT_NEAR(one(6, 0.5f, 0.0f), read(0.5f), 1e-7);
  EXPECT_EQ(one(10, 0.0f, 0.5f), 0.0f);
}

TEST(ShapeKernelTest, FedBackValuesAreClampedIntoTheirPhaseRange) {
  // A table of constant 3: every fed-back value is clamped to 1 before it becomes a phase.
  std::vector<float> storage(kWavetableSize + 3, 3.0f);
  // Only t[0] differs, so a read lands on it exactly when the clamped phase wraps to 0.
  storage[1] = storage[kWavetableSize + 1] = 0.25f;
  const float* t = storage.data() + 1;
  const float* const* table = &t;
  const float phase = 0.5f;
  float out = 0;
  const float pHalf = 0.5f;
  // Type 26 at p = 1: z = read(clamp01(0.5 * 3 + 0.5)) = read(1) = t[0].
  float p = 1.0f;
  YVectorKernels::ShapeSelfLookup(table, &out, &phase, &p, 0, 1, 0);
  EXPECT_EQ(out, 0.25f);
  // Type 28 at p = 0.5: (clamp(3) + 1) * (8 * 0.25 + 0.5) = 5 periods, t[0].
  YVectorKernels::ShapeSelfModulate(table, &out, &phase, &pHalf, 0, 1, 1);
  EXPECT_EQ(out, 0.25f);
  // Type 29 at p = 0.5: m = 1, so (3 -> 1) + 1 = 2, t[0]; then (0.25 + 1) * 1 = 1.25, t[2048].
  YVectorKernels::ShapeSelfModulateTwice(table, &out, &phase, &pHalf, 0, 1, 0);
  EXPECT_EQ(out, 3.0f);
}

TEST(ShapeKernelTest, NonFiniteInputsStayInTheirOwnSamples) {
  const TestWavetable table;
  constexpr size_t kCount = 23;
  const std::vector<float> phases = ShapePhases(kCount);
  const std::vector<float> params = kerneltest::Uniform(kCount, 3, 0.0f, 1.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> badPhases(phases), badParams(params);
  const size_t bad[] = {1, 6, 13, 22};
  badPhases[1] = nan;
  badPhases[6] = inf;
  badParams[13] = nan;
  badParams[22] = -inf;
  for (int type = 1; type <= 29; ++type) {
    for (const bool cubic : {false, true}) {
      SCOPED_TRACE(ShapeName(type));
      const std::vector<float> clean = RunShape(table, type, phases, params, 0, cubic);
      const std::vector<float> dirty = RunShape(table, type, badPhases, badParams, 0, cubic);
      for (size_t k = 0; k < kCount; ++k) {
        if (std::find(std::begin(bad), std::end(bad), k) == std::end(bad)) {
          ASSERT_EQ(dirty[k], clean[k]) << k;
        }
      }
    }
  }
}

}  // namespace
