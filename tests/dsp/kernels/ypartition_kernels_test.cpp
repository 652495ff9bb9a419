/*
 * Checks the kernel that multiplies a ring of spectra by filter partitions and sums the products,
 * in the baseline build and, where the processor allows, the AVX2 one. The inputs of all cases are
 * joined into two long arrays and sent to a numpy script in a single run. Its answer holds, case
 * after case, n expected values and then n magnitudes that scale the error bound. The loop over
 * the builds walks inputs and answer with two offsets, which must advance in the order in which
 * the cases were joined.
 */
#include "dsp/kernels/ypartition_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ysystem.h"
#include "dsp/kernels/ysignal_kernels_test_util.h"

namespace {

// This is 2 to the power -24, half the gap between 1 and the next float, so the largest relative
// error of one rounded operation.
constexpr double kUnit = 5.9604644775390625e-08;

struct ProductCase {
  int32_t n, count, first;
  float scale;
};
// One partition and many, the ring starting at its first block, inside and at its last; the
// scale of a transform of 2L points, and 1.
const ProductCase kProductCases[] = {{32, 1, 0, 1.0f},          {256, 3, 2, 1.0f / 256.0f},
                                     {256, 9, 4, 1.0f / 256.0f}, {1024, 8, 0, 1.0f / 1024.0f},
                                     {4096, 5, 4, 1.0f},         {64, 12, 11, 0.5f}};

// Nine significant digits are enough to bring any float back unchanged, so the script works with
// the same scale as the kernel.
std::string Exact(float v) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.9g", double(v));
  return text;
}

// Blocks on their own 32-byte-aligned allocations, as the stages keep them.
struct Block {
  // aligned_alloc wants a size that is a multiple of the alignment, so n must be a multiple of 8;
  // the smallest block here, n = 32, takes 128 bytes.
  explicit Block(const float* from, int32_t n)
      : data(static_cast<float*>(std::aligned_alloc(32, size_t(n) * 4))) {
    for (int32_t i = 0; i < n; ++i) data[i] = from[i];
  }
  ~Block() { std::free(data); }
  // A copy would free the same memory twice, so the ring below holds its blocks through
  // unique_ptr.
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  float* data;
};

// Every build this machine runs against numpy, the spectra ring read from its first block on
// and wrapping round; the accumulator's previous content must not show.
TEST(AccumulatePartitionProductsTest, SumsTheRingTimesThePartitions) {
  std::vector<float> spectra, partitions;
  std::string cases;
  for (const ProductCase& c : kProductCases) {
    const size_t size = size_t(c.n) * size_t(c.count);
    const auto a = kerneltest::Uniform(size, 10 + uint32_t(c.n + c.count));
    const auto b = kerneltest::Uniform(size, 20 + uint32_t(c.n + c.count));
    spectra.insert(spectra.end(), a.begin(), a.end());
    partitions.insert(partitions.end(), b.begin(), b.end());
    // Builds entries such as 256:3:2:0.00390625, parted by semicolons.
    cases += (cases.empty() ? "" : ";") + std::to_string(c.n) + ":" + std::to_string(c.count) +
             ":" + std::to_string(c.first) + ":" + Exact(c.scale);
  }
  const std::vector<double> expected =
      kerneltest::RunReference("partition_products.py", {spectra, partitions}, {cases});

  std::vector<std::pair<const char*, ykernels::AccumulatePartitionProductsFn*>> builds = {
      {"baseline", &ykernels::baseline::AccumulatePartitionProducts}};
  if (GetProcessorLevel() >= 8) {
    builds.emplace_back("avx2", &ykernels::avx2::AccumulatePartitionProducts);
  }
  for (const auto& [name, build] : builds) {
    size_t at = 0, reference = 0;
    for (const ProductCase& c : kProductCases) {
      SCOPED_TRACE(testing::Message() << name << " n " << c.n << " count " << c.count
                                      << " first " << c.first);
      std::vector<std::unique_ptr<Block>> ring;
      std::vector<float*> pointers;
      for (int32_t j = 0; j < c.count; ++j) {
        // Ring blocks are separate allocations reached through pointers, while the partitions lie
        // end to end in one block.
        ring.push_back(std::make_unique<Block>(spectra.data() + at + size_t(j * c.n), c.n));
        pointers.push_back(ring.back()->data);
      }
      const Block parts(partitions.data() + at, c.n * c.count);
      // The 7s would show in the sums if a build added to the accumulator instead of overwriting
      // it.
      Block acc(std::vector<float>(size_t(c.n), 7.0f).data(), c.n);
      build(acc.data, pointers.data(), c.first, c.count, parts.data, c.n, c.scale);
      ASSERT_GE(expected.size(), reference + 2 * size_t(c.n));
      for (int32_t i = 0; i < c.n; ++i) {
        // The allowance grows with the number of products summed: 3 partitions allow 2 * 3 + 2 = 8
        // roundings of the reference magnitude.
        const double bound = kUnit * (2 * c.count + 2) * expected[reference + size_t(c.n + i)];
        ASSERT_NEAR(acc.data[i], expected[reference + size_t(i)], bound) << "value " << i;
      }
      at += size_t(c.n) * size_t(c.count);
      reference += 2 * size_t(c.n);
    }
  }
}

}  // namespace
