/*
 * Checks that alpha blending gives the same pixels by three ways: the rule applied pixel by pixel,
 * the baseline row functions and the AVX2 row functions. The wide functions return how many pixels
 * of a row they finished, and the baseline function completes the rest from that offset. All three
 * start from copies of the same random pixels, so whole buffers can be compared for equality.
 * Rows, colours and coverage are built to reach the special blocks as well as the weighted ones.
 */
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
    // The block number picks the kind, repeating every 40 pixels. Pixels 16 to 23 are of kind 2,
    // with the single 0 at pixel 19; pixels 24 to 31 are of kind 3, with the single 255 at pixel
    // 29.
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
        // Gives 1 to 254, so such a block holds neither of the two special alphas.
        a = 1 + random() % 254;
        break;
    }
    row[static_cast<size_t>(i)] = a << 24 | (random() & 0xFFFFFFu);
  }
  return row;
}

TEST(BlendRowsWide, AlphaBlendRowEqualsTheRuleAndTheBaselineRow) {
  if (GetProcessorLevel() < 8) GTEST_SKIP() << "the processor lacks AVX2";
  // A fixed seed gives the same rows in every run, so a failure can be repeated.
  std::mt19937 random(58);
  for (const uint32_t g : {0u, 1u, 127u, 128u, 254u, 255u}) {
    // The lengths lie around multiples of eight. 80 pixels hold each kind of block twice, and 203
    // makes 25 blocks and a tail of 3.
    for (const int32_t n : {0, 1, 7, 8, 9, 16, 23, 80, 203}) {
      const std::vector<uint32_t> from = SourceRow(n, random);
      std::vector<uint32_t> start(static_cast<size_t>(n));
      for (uint32_t& p : start) p = static_cast<uint32_t>(random());
      std::vector<uint32_t> wide = start, baseline = start, rule = start;
      const int32_t done = yblend::avx2::AlphaBlendSourceRowWide(wide.data(), from.data(), n, g);
      // Whole blocks of eight are done and no more: 23 pixels give 16, and 7 give 0, which leaves
      // the entire row to the baseline call.
      EXPECT_EQ(done, n - n % 8);
      yblend::AlphaBlendSourceRow(wide.data() + done, from.data() + done, n - done, g);
      yblend::AlphaBlendSourceRow(baseline.data(), from.data(), n, g);
      for (int32_t i = 0; i < n; ++i) {
        // The weight differs per pixel, combining the pixel's own alpha with the row's g.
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
  // Weights 0 and 255 are left out, so the solid row is tested with real mixtures of colour and
  // destination.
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

namespace {

// Coverage with runs of 0 and of 255 (the blocks the rows skip or store outright) between
// weighted bytes, so every block kind meets every row width.
std::vector<uint8_t> CoverageRows(int32_t size, std::mt19937& random) {
  std::vector<uint8_t> coverage(static_cast<size_t>(size));
  for (int32_t i = 0; i < size; ++i) {
    // Runs of four repeat every 16 bytes: 0 to 3 are 0, 4 to 7 are 255 and 8 to 15 are random. The
    // index runs on across rows, so with rows of 5 the second row begins inside the 255 run.
    const int32_t kind = (i / 4) % 4;
    coverage[static_cast<size_t>(i)] =
        kind == 0 ? 0 : kind == 1 ? 255 : static_cast<uint8_t>(random() & 255);
  }
  return coverage;
}

TEST(BlendRowsWide, AlphaBlendMaskRowsEqualTheRuleAndKeepThePixelsPastTheRow) {
  std::mt19937 random(60);
  // Without AVX2 the baseline is still compared with the rule, and just the wide half of the loop
  // is left out.
  const bool wideToo = GetProcessorLevel() >= 8;
  constexpr int32_t kRows = 3;
  for (const uint32_t a : {0u, 1u, 127u, 128u, 254u, 255u}) {
    for (const int32_t n : {1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 30}) {
      // The room past the row: none, less than a block, and a whole block.
      for (const int32_t extra : {0, 3, 8}) {
        // Destination rows are stride pixels apart, while the coverage rows are packed n bytes
        // apart; the two offsets must not be mixed.
        const int32_t stride = n + extra;
        const uint32_t colour = a << 24 | (static_cast<uint32_t>(random()) & 0xFFFFFFu);
        const std::vector<uint8_t> coverage = CoverageRows(n * kRows, random);
        std::vector<uint32_t> start(static_cast<size_t>(stride * kRows));
        for (uint32_t& p : start) p = static_cast<uint32_t>(random());
        std::vector<uint32_t> rule = start, baseline = start, wide = start;
        for (int32_t y = 0; y < kRows; ++y) {
          for (int32_t x = 0; x < n; ++x) {
            yblend::Blend<yblend::kAlphaBlend>(
                rule[static_cast<size_t>(y * stride + x)], colour,
                yblend::EffectiveAlpha(a, coverage[static_cast<size_t>(y * n + x)]));
          }
          yblend::AlphaBlendMaskRow(baseline.data() + y * stride, coverage.data() + y * n, n,
                                    stride, colour, a);
        }
        // The rule never writes past n in a row, so comparing the full buffers also proves that
        // the extra pixels kept their values.
        EXPECT_EQ(baseline, rule) << "a " << a << ", n " << n << ", room " << stride;
        if (!wideToo) continue;
        const int32_t done = yblend::avx2::AlphaBlendMaskRowsWide(
            wide.data(), stride, coverage.data(), n, kRows, n, stride, colour, a);
        // A partial last block is finished by the wide code if eight pixels fit in the stride.
        // With n = 5 and stride 8 the result is 5, with stride 5 it is 0; n = 9 gives 8 at stride
        // 12 and 9 at stride 17.
        EXPECT_EQ(done, n % 8 != 0 && (n & ~7) + 8 <= stride ? n : n & ~7);
        for (int32_t y = 0; y < kRows; ++y) {
          // The remaining room shrinks along with the remaining width, so this call too knows how
          // far it may reach in the row.
          yblend::AlphaBlendMaskRow(wide.data() + y * stride + done,
                                    coverage.data() + y * n + done, n - done, stride - done,
                                    colour, a);
        }
        EXPECT_EQ(wide, rule) << "a " << a << ", n " << n << ", room " << stride;
      }
    }
  }
}

}  // namespace
