/*
 * Runs YOperatorDispatch on 64-element buffers and compares the output, for exact equality, with
 * what the chosen kernel gives when called directly. Transforms are checked against the function
 * in table slot op + 4, operator 0 against the two wavetable readers, and operators past the last
 * against an untouched buffer. Where unwritten elements matter, the output starts from a marker
 * value.
 */
#include "generator/yoperatordispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ysignal_kernels_test_util.h"

namespace {

constexpr int32_t kCount = 64;

// The phases climb from 0.37 in steps of 0.0173 and wrap once: element 36 is 0.9928, element 37 is
// 0.0101.
std::vector<float> Phases() {
  std::vector<float> phases(kCount);
  for (int32_t i = 0; i < kCount; ++i) phases[i] = static_cast<float>(std::fmod(0.37 + i * 0.0173, 1.0));
  return phases;
}

// The table's slot by its number, read straight from the table's memory image (one pointer
// per slot in slot order), so the expectation does not go through the dispatch's own list.
ykernels::ShapeSkewFn* ShapeSlot(int32_t slotNumber) {
  auto* slots = reinterpret_cast<std::atomic<ykernels::ShapeSkewFn*>*>(&YVectorKernels::slots);
  return slots[slotNumber].load();
}

}  // namespace

TEST(YOperatorDispatch, EveryTransformRunsTheKernelFourSlotsOnWithAllItsArguments) {
  const kerneltest::TestWavetable table;
  const std::vector<float> phases = Phases();
  std::vector<float> param(kCount, 0.3f);
  for (int32_t op = 1; op <= kLastShapeOperator; ++op) {
    for (uint8_t cubic : {uint8_t{0}, uint8_t{1}}) {
      SCOPED_TRACE(testing::Message() << "operator " << op << " cubic " << int{cubic});
      std::vector<float> got(kCount, -9.0f), want(kCount, -9.0f);
      // The slot's binder binds it on the first call; the expectation calls it second.
      YOperatorDispatch(got.data(), op, table.table(), phases.data(), param.data(), 30, kCount - 3, cubic);
      ShapeSlot(op + 4)(table.table(), want.data(), phases.data(), param.data(), 30, kCount - 3, cubic);
      EXPECT_EQ(got, want);
      // Equality alone would also hold if both calls wrote too far; the marker left in element 63
      // shows that a count of 61 is respected.
      EXPECT_EQ(got[kCount - 1], -9.0f);
    }
  }
}

TEST(YOperatorDispatch, OperatorZeroReadsTheTableLinearOrCubicByTheFlag) {
  const kerneltest::TestWavetable table;
  const std::vector<float> phases = Phases();
  std::vector<float> linear(kCount), cubic(kCount), got(kCount);
  YVectorKernels::WavetableReadLinear(table.table(), linear.data(), phases.data(), kCount);
  YVectorKernels::WavetableReadCubic(table.table(), cubic.data(), phases.data(), kCount);
  // If both readers gave the same values, the checks below could not tell which one the flag
  // picked.
  ASSERT_NE(linear, cubic);
  YOperatorDispatch(got.data(), 0, table.table(), phases.data(), nullptr, 0, kCount, 0);
  EXPECT_EQ(got, linear);
  YOperatorDispatch(got.data(), 0, table.table(), phases.data(), nullptr, 0, kCount, 1);
  EXPECT_EQ(got, cubic);
}

TEST(YOperatorDispatch, OperatorsPastTheLastRenderNothing) {
  const kerneltest::TestWavetable table;
  const std::vector<float> phases = Phases();
  std::vector<float> param(kCount, 0.3f);
  for (int32_t op : {30, 31, 1000, -1}) {
    // The 7.0 fill tells an output left alone from one cleared to zero.
    std::vector<float> out(kCount, 7.0f);
    YOperatorDispatch(out.data(), op, table.table(), phases.data(), param.data(), 30, kCount, 1);
    EXPECT_EQ(out, std::vector<float>(kCount, 7.0f)) << op;
  }
}
