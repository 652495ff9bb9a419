// The rounded-rectangle walks: the outline's runs and arc coverages, the filled shape's
// corner rows, their clipped variants and the radii where single precision breaks the arc.
#include "gui/raster/yroundrectwalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Offset = std::pair<int32_t, int32_t>;
constexpr YRect kWide{-1000, -1000, 1000, 1000};

std::map<Offset, std::vector<uint32_t>> Outline(const YRect& clip, const YRect& rect, int32_t r) {
  std::map<Offset, std::vector<uint32_t>> map;
  yroundrects::WalkRoundRectangle(clip, rect, r, [&](int32_t x, int32_t y, uint32_t k) {
    map[{x, y}].push_back(k);
  });
  return map;
}

std::map<Offset, uint32_t> Filled(const YRect& clip, const YRect& rect, int32_t r) {
  std::map<Offset, uint32_t> map;
  yroundrects::WalkFilledRoundRectangle(clip, rect, r, [&](int32_t x, int32_t y, uint32_t k) {
    EXPECT_TRUE(map.emplace(Offset{x, y}, k).second) << "written twice: " << x << "," << y;
  });
  return map;
}

TEST(RoundRectangleWalk, ArcCoveragesAtTheFourCorners) {
  // Radius, then a corner offset (p, q) and its coverage, on the rectangle (0, 0, 20, 16).
  const std::tuple<int32_t, int32_t, int32_t, uint32_t> arcs[] = {
      {2, 1, 2, 186}, {2, 2, 1, 186}, {2, 1, 1, 69},  {3, 1, 3, 211}, {3, 3, 1, 211},
      {3, 1, 2, 44},  {3, 2, 3, 60},  {3, 2, 2, 195}, {4, 1, 4, 222}, {4, 1, 3, 33},
      {4, 2, 4, 118}, {4, 2, 3, 137}, {4, 3, 3, 164}, {5, 3, 5, 0},   {5, 3, 4, 255},
      {5, 4, 4, 0},   {1, 1, 1, 0}};
  const YRect rect{0, 0, 20, 16};
  for (const auto& [r, p, q, k] : arcs) {
    const auto map = Outline(kWide, rect, r);
    const int32_t xl = r, xr = 20 - r, yt = r, yb = 16 - r;
    for (const Offset& at : {Offset{xr + p, yb + q}, Offset{xr + p, yt - q}, Offset{xl - p, yb + q},
                             Offset{xl - p, yt - q}}) {
      ASSERT_TRUE(map.count(at)) << r << ": " << at.first << "," << at.second;
      EXPECT_EQ(map.at(at), std::vector<uint32_t>{k}) << r << ": " << at.first << "," << at.second;
    }
    for (const auto& [pixel, writes] : map) EXPECT_EQ(writes.size(), 1u) << r;
  }
}

TEST(RoundRectangleWalk, RunsClampAndClip) {
  const auto a3 = Outline(kWide, {0, 0, 10, 6}, 100);
  // a = 3: the top row from left + 3 to right - 3, the columns from top + 3 to bottom - 3.
  for (int32_t x = 3; x <= 7; ++x) EXPECT_EQ(a3.at({x, 0}), std::vector<uint32_t>{255}) << x;
  EXPECT_EQ(a3.at({2, 0}), std::vector<uint32_t>{211});
  EXPECT_EQ(a3.count({0, 0}) + a3.count({10, 0}), 0u);
  EXPECT_EQ(a3.at({0, 3}), std::vector<uint32_t>{255});
  EXPECT_EQ(a3.count({0, 2}), 1u);  // the arc's (3, 1) offset
  // A negative radius draws nothing outside the rectangle.
  for (const auto& [p, k] : Outline(kWide, {0, 0, 10, 6}, -5)) {
    EXPECT_TRUE(p.first >= 0 && p.first <= 10 && p.second >= 0 && p.second <= 6);
  }
  // Rows or columns outside the clip are skipped whole, the rest cut.
  for (const auto& [p, k] : Outline({2, 1, 8, 6}, {0, 0, 10, 6}, 3)) {
    EXPECT_TRUE(p.first >= 2 && p.first <= 8 && p.second >= 1 && p.second <= 6);
  }
}

TEST(RoundRectangleWalk, RadiiWhoseRootDropsTwoPixelsWriteEachPixelOnce) {
  for (int32_t a : {24765, 39610, 42973}) {
    std::vector<int64_t> keys;
    const YRect rect{0, 0, 2 * a, 2 * a};
    yroundrects::WalkRoundRectangle({0, 0, a, a}, rect, a, [&](int32_t x, int32_t y, uint32_t) {
      keys.push_back(static_cast<int64_t>(x) * (1 << 20) + y);
    });
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << a;
  }
}

TEST(FilledRoundRectangleWalk, TopLeftRimCoverages) {
  // Radius, then (column offset from left, row offset from top, coverage); the rows below
  // top + r and the pixels right of these are hard-edged.
  const std::tuple<int32_t, int32_t, int32_t, uint32_t> rims[] = {
      {1, 0, 0, 149}, {2, 0, 0, 44},  {2, 1, 0, 195}, {2, 0, 1, 195}, {3, 1, 0, 101},
      {3, 2, 0, 214}, {3, 0, 1, 101}, {3, 0, 2, 214}, {4, 2, 0, 135}, {4, 3, 0, 224},
      {4, 0, 1, 0},   {4, 0, 2, 135}, {4, 0, 3, 224}, {5, 2, 0, 43},  {5, 3, 0, 157},
      {5, 4, 0, 230}, {5, 1, 1, 88},  {5, 0, 2, 43},  {5, 0, 3, 157}, {5, 0, 4, 230}};
  const YRect rect{1, 1, 22, 20};
  for (const auto& [r, dx, dy, k] : rims) {
    const auto map = Filled(kWide, rect, r);
    EXPECT_EQ(map.at({1 + dx, 1 + dy}), k) << r << ": " << dx << "," << dy;
    // Mirrored to the other three corners.
    EXPECT_EQ(map.at({22 - dx, 1 + dy}), k) << r;
    EXPECT_EQ(map.at({1 + dx, 20 - dy}), k) << r;
    EXPECT_EQ(map.at({22 - dx, 20 - dy}), k) << r;
    EXPECT_EQ(map.at({1 + r, 1 + r}), 255u);
  }
  const auto r5 = Filled(kWide, rect, 5);
  EXPECT_EQ(r5.count({1, 1}), 0u);
  EXPECT_EQ(r5.count({2, 1}), 0u);
  EXPECT_EQ(r5.at({17, 1}), 255u);
  EXPECT_EQ(r5.count({21, 1}), 0u);
}

TEST(FilledRoundRectangleWalk, SmallRectanglesAndClips) {
  EXPECT_EQ(Filled(kWide, {3, 3, 3, 3}, 9).size(), 1u);
  const auto two = Filled(kWide, {3, 3, 4, 4}, 9);
  for (const auto& [p, k] : two) EXPECT_EQ(k, 255u);
  EXPECT_EQ(two.size(), 4u);
  const auto three = Filled(kWide, {3, 3, 5, 5}, 1);
  EXPECT_EQ(three.at({3, 3}), 149u);
  EXPECT_EQ(three.at({4, 3}), 255u);
  EXPECT_EQ(Filled(kWide, {0, 0, 9, 9}, -4).size(), 100u);
  // Coverages never depend on the clip.
  const YRect rect{1, 1, 12, 10};
  const auto whole = Filled(kWide, rect, 2);
  for (const YRect& clip : {YRect{0, 0, 6, 5}, YRect{0, 2, 13, 11}, YRect{5, 5, 5, 5}}) {
    std::map<Offset, uint32_t> expected;
    for (const auto& [p, k] : whole)
      if (p.first >= clip.left && p.first <= clip.right && p.second >= clip.top &&
          p.second <= clip.bottom)
        expected[p] = k;
    EXPECT_EQ(Filled(clip, rect, 2), expected);
  }
  EXPECT_EQ(whole.at({1, 1}), 44u);
  EXPECT_EQ(whole.at({2, 1}), 195u);
}

TEST(FilledRoundRectangleWalk, HugeRectanglesFinishInsideTheClip) {
  const YRect clip{0, 0, 63, 63};
  const auto corner = Filled(clip, {0, 0, 2000000000, 2000000000}, 1000000000);
  for (const auto& [p, k] : corner) EXPECT_TRUE(p.first <= 63 && p.second <= 63);
  EXPECT_EQ(Filled(clip, {-2000000000, -2000000000, 2000000000, 2000000000}, INT32_MAX).size(),
            64u * 64u);
  EXPECT_TRUE(Outline(clip, {-2000000000, -2000000000, 2000000000, 2000000000}, INT32_MAX).empty());
}

}  // namespace
