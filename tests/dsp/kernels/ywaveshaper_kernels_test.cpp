/*
 * The tests run waveshaper kernels straight from the selection table and compare them with a
 * float64 model, with each other and with their own input. Select turns a column into the flags of
 * the selection call, MakeCase pairs the kernel with a record and a model case built from the same
 * parameters, and AllKernels spreads a list of these over curves, columns and settings. A kernel
 * takes a record, a carried state, input, output and a count. Runs that are to be compared each
 * begin with a state of their own, because the anti-aliased kernels make their output depend on
 * earlier samples.
 */
#include "dsp/kernels/ywaveshaper_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "dsp/kernels/ykernels.h"
#include "dsp/ywaveshaper.h"
#include "dsp/ywaveshaper_reference.h"

namespace {

using testutil::WaveshaperCase;

// One value per flag combination under test. A new value also needs an entry in kColumns, a case
// in Select and a higher count of distinct kernels in the selection test; its number appears in
// the trace text.
enum class Column { AntiAliased, Plain, Folded, Knee, KneeFolded };
constexpr Column kColumns[] = {Column::AntiAliased, Column::Plain, Column::Folded, Column::Knee,
                               Column::KneeFolded};

// The flags go in the order anti-aliased, knee, fold. The shape is passed on unchecked, so a code
// outside 0 to 8 comes back as null from the table itself.
YWaveshaperKernel Select(Column column, int32_t shape) {
  switch (column) {
    case Column::AntiAliased:
      return YVectorKernels::GetWaveshaperKernel(true, false, false, shape);
    case Column::Plain:
      return YVectorKernels::GetWaveshaperKernel(false, false, false, shape);
    case Column::Folded:
      return YVectorKernels::GetWaveshaperKernel(false, false, true, shape);
    case Column::Knee:
      return YVectorKernels::GetWaveshaperKernel(false, true, false, shape);
    case Column::KneeFolded:
      return YVectorKernels::GetWaveshaperKernel(false, true, true, shape);
  }
  return nullptr;
}

// A kernel, the record it runs with, and the matching reference case.
struct KernelCase {
  std::string what;
  // Chosen by column, so it can differ from the kernel that SetShape installed in the record, as
  // for shape 2 in the folded column.
  YWaveshaperKernel kernel;
  YWaveshaper record;
  // Its input stays unset until the model test fills it in; the other tests use just its flags.
  WaveshaperCase reference;
};

// Record and kernel for a shape code and column: the record as SetShape makes it (the knee
// columns with amount 0.3, the anti-aliased one with anti-aliasing allowed), the kernel by
// the column, so that the folded forms of the non-folding codes are covered too.
KernelCase MakeCase(int32_t shape, Column column, bool normalize, float mix, float asymmetry) {
  const bool knee = column == Column::Knee || column == Column::KneeFolded;
  const bool folded = column == Column::Folded || column == Column::KneeFolded;
  const bool aa = column == Column::AntiAliased;
  KernelCase c;
  c.what = "shape " + std::to_string(shape) + " column " + std::to_string(static_cast<int>(column)) +
           (normalize ? " normalised" : "") + " mix " + std::to_string(mix) + " asymmetry " +
           std::to_string(asymmetry);
  c.record.SetShape(shape, knee ? 0.3 : 0.0, normalize, aa);
  c.record.mix = mix;
  c.record.asymmetry = asymmetry;
  c.kernel = Select(column, shape);
  c.reference.shape = shape;
  c.reference.amount = knee ? 0.3 : 0.0;
  c.reference.normalize = normalize;
  c.reference.aa = aa;
  c.reference.fold = folded;
  c.reference.mix = mix;
  c.reference.asymmetry = asymmetry;
  return c;
}

// The running index k picks the settings: even k gives normalised with mix 1, odd k not normalised
// with mix 0.65, and k modulo 3 the asymmetry. Five columns per shape shift the pattern from shape
// to shape: the anti-aliased case of shape 0 has k = 0 and asymmetry 0.35, that of shape 1 has k =
// 5, so mix 0.65 and asymmetry 0.
std::vector<KernelCase> AllKernels() {
  std::vector<KernelCase> cases;
  const float mixes[] = {1.0f, 0.65f};
  const float asymmetries[] = {0.35f, -0.5f, 0.0f};
  int32_t k = 0;
  for (int32_t shape = 0; shape <= 8; ++shape) {
    for (const Column column : kColumns) {
      // In the skipped columns codes 7 and 8 select the kernels of 1 and 6, which the list already
      // holds. That leaves 7 * 5 + 2 * 2 = 39 cases.
      if (shape >= 7 && column != Column::Folded && column != Column::KneeFolded) continue;
      cases.push_back(MakeCase(shape, column, k % 2 == 0, mixes[k % 2], asymmetries[k % 3]));
      ++k;
    }
  }
  return cases;
}

// ---- selection ----

TEST(WaveshaperKernelSelectionTest, FollowsTheTable) {
  // Codes outside 0-8 get no kernel.
  for (const int32_t shape : {9, 10, -1, INT32_MIN, INT32_MAX}) {
    for (const Column column : kColumns) EXPECT_EQ(Select(column, shape), nullptr) << shape;
  }
  std::set<YWaveshaperKernel> distinct;
  for (int32_t shape = 0; shape <= 8; ++shape) {
    SCOPED_TRACE(shape);
    // Anti-aliasing wins over the other two flags.
    for (const bool knee : {false, true}) {
      for (const bool folding : {false, true}) {
        EXPECT_EQ(YVectorKernels::GetWaveshaperKernel(true, knee, folding, shape),
                  Select(Column::AntiAliased, shape));
      }
    }
    for (const Column column : kColumns) {
      // Checked before the insert, so a null can't be counted as a kernel.
      ASSERT_NE(Select(column, shape), nullptr);
      distinct.insert(Select(column, shape));
    }
    // Codes 7 and 8 share the rows of 1 and 6; the flag, not the code, picks the fold.
    if (shape >= 7) {
      for (const Column column : kColumns) {
        EXPECT_EQ(Select(column, shape), Select(column, shape == 7 ? 1 : 6));
      }
    }
  }
  // The loop inserts 9 * 5 = 45 pointers; the ten from codes 7 and 8 are duplicates.
  EXPECT_EQ(distinct.size(), 7u * 5u);  // one kernel per curve and column
  // SetShape installs the kernel of its code's natural column.
  YWaveshaper w;
  // Anti-aliasing is allowed here, yet the folding code gets the folded kernel; for code 4 below,
  // a nonzero knee amount likewise goes before anti-aliasing.
  w.SetShape(7, 0.0, true, true);
  EXPECT_EQ(w.blockKernel, Select(Column::Folded, 1));
  w.SetShape(8, 0.25, true, false);
  EXPECT_EQ(w.blockKernel, Select(Column::KneeFolded, 6));
  w.SetShape(4, 0.25, false, true);
  EXPECT_EQ(w.blockKernel, Select(Column::Knee, 4));
}

// ---- every kernel against the float64 model ----

// Tolerance: 2e-6 relative to max(1, |x|, |reference|). The kernels evaluate the curves in single
// precision (the anti-aliased ones round the double quotient to float once), against a
// model that is float64 throughout.
constexpr double kTolerance = 2e-6;

TEST(WaveshaperKernelsTest, AgreeWithTheFloat64Model) {
  std::vector<KernelCase> cases = AllKernels();
  const std::vector<float> signal = testutil::WaveshaperSignal(1003, 17);
  std::vector<WaveshaperCase> references;
  for (KernelCase& c : cases) {
    c.reference.input = signal;
    references.push_back(c.reference);
  }
  // The model gets the whole batch in one call, and expected[k] is matched to cases[k] by
  // position, so both lists must keep the same order.
  const std::vector<std::vector<double>> expected = testutil::WaveshaperReference(references);
  ASSERT_EQ(expected.size(), cases.size()) << "the python reference did not run";

  for (size_t k = 0; k < cases.size(); ++k) {
    const KernelCase& c = cases[k];
    SCOPED_TRACE(c.what);
    ASSERT_EQ(expected[k].size(), signal.size());
    // Unaligned input and output: one float past an aligned start.
    std::vector<float> input(signal.size() + 8);
    // The 1003 results fill output[1] to output[1003]; the -7 on either side, at 0 and 1004,
    // reveals a write outside the block.
    std::vector<float> output(signal.size() + 8, -7.0f);
    std::memcpy(input.data() + 1, signal.data(), signal.size() * sizeof(float));
    YWaveshaperState state;
    c.kernel(&c.record, &state, input.data() + 1, output.data() + 1,
             static_cast<int32_t>(signal.size()));
    EXPECT_EQ(output[0], -7.0f);
    EXPECT_EQ(output[signal.size() + 1], -7.0f);
    int failures = 0;
    // Stops after five reports per kernel, so one broken curve doesn't flood the log; the
    // remaining kernels still run.
    for (size_t i = 0; i < signal.size() && failures < 5; ++i) {
      if (!testutil::AgreesWith(output[i + 1], expected[k][i], kTolerance, signal[i])) {
        ADD_FAILURE() << "sample " << i << " x " << signal[i] << ": " << output[i + 1]
                      << ", reference " << expected[k][i];
        ++failures;
      }
    }
    // Short blocks from a fresh state give the same prefix (the tails of the four-lane
    // loops); in place gives the same block bit for bit.
    for (const int32_t n : {1, 3, 5, 7, 17}) {
      std::vector<float> shortOut(static_cast<size_t>(n));
      // A state left over from the long run would change the first anti-aliased sample.
      YWaveshaperState fresh;
      c.kernel(&c.record, &fresh, signal.data(), shortOut.data(), n);
      for (int32_t i = 0; i < n; ++i) {
        EXPECT_TRUE(testutil::AgreesWith(shortOut[i], expected[k][i], kTolerance, signal[i]))
            << "length " << n << " sample " << i;
      }
    }
    std::vector<float> inPlace = signal;
    YWaveshaperState again;
    c.kernel(&c.record, &again, inPlace.data(), inPlace.data(), static_cast<int32_t>(inPlace.size()));
    // Comparing bytes also lets NaN results match, which float equality would reject. This run
    // starts at data() and the earlier one a float later, so the result may not depend on
    // alignment either.
    EXPECT_EQ(0, std::memcmp(inPlace.data(), output.data() + 1, inPlace.size() * sizeof(float)));
  }
}

// ---- flags, counts and the carried state ----

TEST(WaveshaperKernelsTest, NegativeAsymmetryCountsOnlyWhenAntiAliased) {
  const std::vector<float> signal = testutil::WaveshaperSignal(203, 5);
  for (KernelCase& c : AllKernels()) {
    SCOPED_TRACE(c.what);
    std::vector<float> none(signal.size()), negative(signal.size());
    c.record.asymmetry = 0.0f;
    YWaveshaperState s1;
    c.kernel(&c.record, &s1, signal.data(), none.data(), static_cast<int32_t>(signal.size()));
    c.record.asymmetry = -0.5f;
    YWaveshaperState s2;
    c.kernel(&c.record, &s2, signal.data(), negative.data(), static_cast<int32_t>(signal.size()));
    const bool same = std::memcmp(none.data(), negative.data(), none.size() * sizeof(float)) == 0;
    // Works in both directions: the plain, knee and folded kernels must give identical bytes for 0
    // and -0.5, while an anti-aliased one must differ in at least one sample.
    EXPECT_EQ(same, !c.reference.aa);
  }
}

TEST(WaveshaperKernelsTest, MixZeroPassesTheInput) {
  std::vector<float> signal = testutil::WaveshaperSignal(301, 9);
  for (float& x : signal) {
    // NaN never equals itself, so a non-finite sample would fail the vector comparison below even
    // if it were passed through unchanged.
    if (!std::isfinite(x)) x = 0.125f;
  }
  for (KernelCase& c : AllKernels()) {
    SCOPED_TRACE(c.what);
    c.record.mix = 0.0f;
    std::vector<float> out(signal.size());
    YWaveshaperState state;
    c.kernel(&c.record, &state, signal.data(), out.data(), static_cast<int32_t>(signal.size()));
    EXPECT_EQ(out, signal);
  }
}

TEST(WaveshaperKernelsTest, CountsBelowOneWriteNothingAndKeepTheState) {
  const float input[4] = {0.5f, -0.25f, 0.75f, 1.5f};
  for (const KernelCase& c : AllKernels()) {
    SCOPED_TRACE(c.what);
    for (const int32_t n : {0, -1, -1000}) {
      float out[4] = {9.0f, 9.0f, 9.0f, 9.0f};
      // Three different nonzero values, all exact in binary, so a reset, a swap or an update of
      // any field shows up under exact comparison.
      YWaveshaperState state{0.25, -0.5, 0.125};
      c.kernel(&c.record, &state, input, out, n);
      for (const float v : out) EXPECT_EQ(v, 9.0f);
      EXPECT_EQ(state.lastInput, 0.25);
      EXPECT_EQ(state.lastAntiderivative, -0.5);
      EXPECT_EQ(state.lastOutput, 0.125);
    }
  }
}

TEST(WaveshaperKernelsTest, AntiAliasedStateCarriesAcrossCalls) {
  const std::vector<float> signal = testutil::WaveshaperSignal(1001, 23);
  for (int32_t shape = 0; shape <= 6; ++shape) {
    SCOPED_TRACE(shape);
    KernelCase c = MakeCase(shape, Column::AntiAliased, true, 0.9f, 0.2f);
    std::vector<float> whole(signal.size()), split(signal.size());
    YWaveshaperState one;
    c.kernel(&c.record, &one, signal.data(), whole.data(), static_cast<int32_t>(signal.size()));
    YWaveshaperState two;
    // Both calls share one state, and the second starts where the first stopped: 420 samples, then
    // 581. If a field were not carried over, the samples after the seam could differ from the
    // unbroken run.
    c.kernel(&c.record, &two, signal.data(), split.data(), 420);
    c.kernel(&c.record, &two, signal.data() + 420, split.data() + 420,
             static_cast<int32_t>(signal.size()) - 420);
    EXPECT_EQ(0, std::memcmp(whole.data(), split.data(), whole.size() * sizeof(float)));
    EXPECT_EQ(one.lastInput, two.lastInput);
    EXPECT_EQ(one.lastAntiderivative, two.lastAntiderivative);
    // The last output may be NaN, so NaN-ness is compared first and the value just when it is a
    // number. The other two fields are compared directly and must therefore not be NaN at the end
    // of the block.
    EXPECT_EQ(std::isnan(one.lastOutput), std::isnan(two.lastOutput));
    if (!std::isnan(one.lastOutput)) {
      EXPECT_EQ(one.lastOutput, two.lastOutput);
    }
  }
}

}  // namespace
