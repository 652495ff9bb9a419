#include "dsp/kernels/ypolyphase_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/ysystem.h"
#include "dsp/kernels/ysignal_kernels_test_util.h"

namespace {

// The oversampler's own results against direct convolution cover the baseline builds; the
// AVX2 builds must give the baseline's results up to the rounding their fused multiply-adds
// save. Sizes from all-scalar (the AVX2 loops need 4 bins on each side) up to the hop sizes
// the oversampler uses; every value is at most a few units, so an absolute bound of a few
// units in the last place of 4 holds for rounding and fails for any misplaced bin.
constexpr float kBound = 4.0f * 4.0f * 1.1920929e-07f;
const int32_t kSizes[] = {2, 4, 8, 16, 32, 64, 512};

bool HasAvx2() { return GetProcessorLevel() >= 8; }

void ExpectSame(const std::vector<float>& wide, const std::vector<float>& base) {
  ASSERT_EQ(wide.size(), base.size());
  for (size_t i = 0; i < base.size(); ++i) ASSERT_NEAR(wide[i], base[i], kBound) << "value " << i;
}

TEST(PolyphaseKernelsTest, Avx2ProductsMatchTheBaseline) {
  if (!HasAvx2()) GTEST_SKIP() << "the processor lacks AVX2 and FMA";
  for (const int32_t size : kSizes) {
    for (const bool accumulate : {false, true}) {
      SCOPED_TRACE(testing::Message() << "size " << size << " accumulate " << accumulate);
      const int32_t bins = size / 2 + 1;
      const auto packed = kerneltest::Uniform(size_t(size), 1 + uint32_t(size));
      const auto upSpread = kerneltest::Uniform(4 * size_t(size), 2 + uint32_t(size));
      const auto u = kerneltest::Uniform(2 * size_t(size), 3 + uint32_t(size));
      const auto downSpread = kerneltest::Uniform(8 * size_t(bins), 4 + uint32_t(size));
      std::vector<float> z[2];
      std::vector<float> sum[2];
      ykernels::MultiplyUnfoldedFn* multiply[2] = {&ykernels::baseline::MultiplyUnfolded,
                                                   &ykernels::avx2::MultiplyUnfolded};
      ykernels::AccumulatePairFn* pair[2] = {&ykernels::baseline::AccumulatePair,
                                             &ykernels::avx2::AccumulatePair};
      for (int b = 0; b < 2; ++b) {
        z[b].assign(2 * size_t(size), 9.0f);
        multiply[b](z[b].data(), packed.data(), upSpread.data(), upSpread.data() + 2 * size, size);
        sum[b] = kerneltest::Uniform(size_t(size), 5);
        pair[b](sum[b].data(), u.data(), downSpread.data(), size, accumulate);
      }
      ExpectSame(z[1], z[0]);
      ExpectSame(sum[1], sum[0]);
    }
  }
}

TEST(PolyphaseKernelsTest, Avx2PassesBetweenTheHalvesMatchTheBaseline) {
  if (!HasAvx2()) GTEST_SKIP() << "the processor lacks AVX2 and FMA";
  for (const int32_t n : kSizes) {
    if (n < 4) continue;
    SCOPED_TRACE(testing::Message() << "N " << n);
    const int32_t half = n / 2;
    std::vector<float> twiddles;
    for (int32_t k = 0; k <= n / 4; ++k) {
      twiddles.push_back(static_cast<float>(std::cos(-6.283185307179586 * k / n)));
      twiddles.push_back(static_cast<float>(std::sin(-6.283185307179586 * k / n)));
    }
    const auto input = kerneltest::Uniform(size_t(n), 6 + uint32_t(n));
    std::vector<float> split[2];
    std::vector<float> merged[2];
    ykernels::SplitHalvesFn* splits[2] = {&ykernels::baseline::SplitHalves,
                                          &ykernels::avx2::SplitHalves};
    ykernels::MergeHalvesFn* merges[2] = {&ykernels::baseline::MergeHalves,
                                          &ykernels::avx2::MergeHalves};
    for (int b = 0; b < 2; ++b) {
      split[b].assign(size_t(n), 9.0f);
      splits[b](split[b].data(), input.data(), twiddles.data(), half);
      merged[b].assign(size_t(n), 9.0f);
      merges[b](merged[b].data(), input.data(), twiddles.data(), half, 0.5f);
    }
    ExpectSame(split[1], split[0]);
    ExpectSame(merged[1], merged[0]);
  }
}

}  // namespace
