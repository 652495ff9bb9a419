#include "gui/raster/yblendrows_avx2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/ysystem.h"
#include "gui/raster/yblendrows.h"
#include "gui/raster/yblendrules.h"

namespace {

// Source alphas that take each branch of the wide row: blocks of eight wholly transparent or
// wholly opaque pixels, blocks with a single 0 or 255 among weighted pixels, and blocks with
// neither.
std::vector<uint32_t> SourceRow(int32_t n, std::mt19937& random) {
  std::vector<uint32_t> row(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    uint32_t a;
    switch ((i / 8) % 5) {
      case 0:
        a = 0;
        break;
      case 1:
        a = 255;
        break;
      case 2:
        a = (i % 8 == 3) ? 0 : random() & 255;
        break;
      case 3:
        a = (i % 8 == 5) ? 255 : random() & 255;
        break;
      default:
        a = 1 + random() % 254;
        break;
    }
    row[static_cast<size_t>(i)] = a << 24 | (random() & 0xFFFFFFu);
  }
  return row;
}

TEST(BlendRowsWide, AlphaBlendRowEqualsTheRuleAndTheBaselineRow) {
  if (GetProcessorLevel() < 8) GTEST_SKIP() << "the processor lacks AVX2";
  std::mt19937 random(58);
  for (const uint32_t g : {0u, 1u, 127u, 128u, 254u, 255u}) {
    for (const int32_t n : {0, 1, 7, 8, 9, 16, 23, 80, 203}) {
      const std::vector<uint32_t> from = SourceRow(n, random);
      std::vector<uint32_t> start(static_cast<size_t>(n));
      for (uint32_t& p : start) p = static_cast<uint32_t>(random());
      std::vector<uint32_t> wide = start, baseline = start, rule = start;
      const int32_t done = yblend::avx2::AlphaBlendSourceRowWide(wide.data(), from.data(), n, g);
      EXPECT_EQ(done, n - n % 8);
      yblend::AlphaBlendSourceRow(wide.data() + done, from.data() + done, n - done, g);
      yblend::AlphaBlendSourceRow(baseline.data(), from.data(), n, g);
      for (int32_t i = 0; i < n; ++i) {
        yblend::Blend<yblend::kAlphaBlend>(rule[i], from[i],
                                           yblend::EffectiveAlpha(from[i] >> 24, g));
      }
      EXPECT_EQ(wide, rule) << "g " << g << ", n " << n;
      EXPECT_EQ(baseline, rule) << "g " << g << ", n " << n;
    }
  }
}

TEST(BlendRowsWide, AlphaBlendFillRowEqualsTheRuleAndTheBaselineRow) {
  if (GetProcessorLevel() < 8) GTEST_SKIP() << "the processor lacks AVX2";
  std::mt19937 random(59);
  for (const uint32_t m : {1u, 2u, 127u, 128u, 253u, 254u}) {
    for (const int32_t n : {0, 1, 7, 8, 9, 16, 23, 80}) {
      const uint32_t colour = m << 24 | (static_cast<uint32_t>(random()) & 0xFFFFFFu);
      std::vector<uint32_t> start(static_cast<size_t>(n));
      for (uint32_t& p : start) p = static_cast<uint32_t>(random());
      std::vector<uint32_t> wide = start, baseline = start, rule = start;
      const int32_t done = yblend::avx2::AlphaBlendSolidRowWide(wide.data(), n, colour, m);
      EXPECT_EQ(done, n - n % 8);
      yblend::AlphaBlendSolidRow(wide.data() + done, n - done, colour, m);
      yblend::AlphaBlendSolidRow(baseline.data(), n, colour, m);
      for (uint32_t& p : rule) yblend::Blend<yblend::kAlphaBlend>(p, colour, m);
      EXPECT_EQ(wide, rule) << "m " << m << ", n " << n;
      EXPECT_EQ(baseline, rule) << "m " << m << ", n " << n;
    }
  }
}

}  // namespace
