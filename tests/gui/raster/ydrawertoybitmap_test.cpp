// The software drawer's flat primitives: geometry, clipping, write order and the places
// where a primitive leaves the common rule, in every blend mode.
#include "gui/raster/ydrawertoybitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gui/raster/yblendrules.h"
#include "reference_script.h"

namespace {

constexpr uint32_t kSentinel = 0x5A3C1E77u;

// A bitmap of distinct pixels whose border outside the inset clip must never change.
struct Canvas {
  explicit Canvas(int32_t size = 40, int32_t inset = 5) : bitmap({size, size}), drawer(&bitmap) {
    for (int32_t y = 0; y < size; ++y) {
      for (int32_t x = 0; x < size; ++x) bitmap.PixelAt(x, y) = Start(x, y);
    }
    drawer.SetClipRect({inset, inset, size - 1 - inset, size - 1 - inset});
  }
  static uint32_t Start(int32_t x, int32_t y) {
    return (x == 0 || y == 0)
               ? kSentinel
               : ((x * 37 + y * 11) & 255) * 0x010101u | ((x * 19 + y * 7) & 255) << 24;
  }
  bool OutsideClipUnchanged() const {
    const YRect& c = bitmap.GetClip();
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
      for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
        const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
        if (!inside && bitmap.PixelAt(x, y) != Start(x, y)) return false;
      }
    }
    return true;
  }
  bool Unchanged() const {
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
      for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
        if (bitmap.PixelAt(x, y) != Start(x, y)) return false;
      }
    }
    return true;
  }
  YBitmap bitmap;
  YDrawerToYBitmap drawer;
};

YBitmap Pattern(int32_t w, int32_t h) {
  YBitmap p({w, h});
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x)
      p.PixelAt(x, y) = 0xC0000000u | static_cast<uint32_t>(x * 40 + 1) << 8 | (y * 50 + 2);
  }
  return p;
}

const YAlphaMask& Mask(int32_t w, int32_t h) {
  static YAlphaMask m;
  if (m.GetCoverage() != nullptr) return m;
  m.SetSize({w, h});
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) m.At(x, y) = static_cast<uint8_t>(x * 25 + y * 3);
  }
  return m;
}

// Every primitive of the drawer with the arguments of a case, in one mode.
using Primitive = std::function<void(YDrawerToYBitmap&, int32_t mode)>;

std::vector<std::pair<const char*, Primitive>> Primitives(const YRect& rect) {
  static const YBitmap pattern = Pattern(7, 5);
  static const YAlphaMask& mask = Mask(60, 60);
  return {
      {"FillRectangle",
       [rect](YDrawerToYBitmap& d, int32_t mode) { d.FillRectangle(rect, 0x9060C030u, mode); }},
      {"FillRectangle opaque",
       [rect](YDrawerToYBitmap& d, int32_t mode) { d.FillRectangle(rect, 0xFF60C030u, mode); }},
      {"Rectangle",
       [rect](YDrawerToYBitmap& d, int32_t mode) { d.Rectangle(rect, 0x9060C030u, mode); }},
      {"Gradient across",
       [rect](YDrawerToYBitmap& d, int32_t mode) {
         d.FillRectangleGradient(rect, 0xFF0000FFu, 0x40FF8000u, 1, mode);
       }},
      {"Gradient down",
       [rect](YDrawerToYBitmap& d, int32_t mode) {
         d.FillRectangleGradient(rect, 0xFF0000FFu, 0x40FF8000u, 0, mode);
       }},
      {"PatBlt",
       [rect](YDrawerToYBitmap& d, int32_t mode) {
         d.PatBlt(rect, &pattern, {1, 1, 5, 3}, 200, mode);
       }},
      {"BitBlt",
       [rect](YDrawerToYBitmap& d, int32_t mode) {
         d.BitBlt(rect, &pattern, {-2, 1}, 200, mode);
       }},
      {"AlphaMask",
       [rect](YDrawerToYBitmap& d, int32_t mode) {
         d.AlphaMask(rect, &mask, {3, -4}, 0xC080FF20u, mode);
       }},
  };
}

TEST(DrawerToBitmap, TheBorderOutsideAnInsetClipNeverChanges) {
  const YRect rects[] = {{-10, -10, 60, 60},
                         {2, 3, 30, 20},
                         {30, 20, 2, 3},
                         {5, 5, 5, 5},
                         {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                         {INT_MAX, 10, INT_MIN, 12},
                         {3, 0, 3, 39},
                         {0, 34, 39, 34}};
  for (const YRect& rect : rects) {
    for (const auto& [name, draw] : Primitives(rect)) {
      for (int32_t mode = 1; mode <= 26; ++mode) {
        Canvas canvas;
        draw(canvas.drawer, mode);
        EXPECT_TRUE(canvas.OutsideClipUnchanged())
            << name << " mode " << mode << " rect " << rect.left << "," << rect.top << ","
            << rect.right << "," << rect.bottom;
      }
    }
  }
}

TEST(DrawerToBitmap, ModesOutsideOneToTwentySixDrawNothing) {
  for (const int32_t mode : {0, 27, -1, INT_MIN, INT_MAX}) {
    for (const auto& [name, draw] : Primitives({-3, 2, 50, 30})) {
      Canvas canvas;
      draw(canvas.drawer, mode);
      EXPECT_TRUE(canvas.Unchanged()) << name << " mode " << mode;
    }
  }
}

TEST(DrawerToBitmap, ReversedCornersDrawTheSamePixels) {
  for (const auto& [reversed, ordered] : {std::pair<YRect, YRect>{{10, 8, 2, 3}, {2, 3, 10, 8}},
                                          {{30, 6, 7, 31}, {7, 6, 30, 31}},
                                          {{9, 30, 20, 4}, {9, 4, 20, 30}}}) {
    const auto a = Primitives(reversed), b = Primitives(ordered);
    for (size_t p = 0; p < 5; ++p) {  // the rectangle primitives normalise their corners
      for (int32_t mode = 1; mode <= 26; ++mode) {
        Canvas one, two;
        a[p].second(one.drawer, mode);
        b[p].second(two.drawer, mode);
        for (int32_t i = 0; i < 40 * 40; ++i) {
          ASSERT_EQ(one.bitmap.GetPixels()[i], two.bitmap.GetPixels()[i])
              << a[p].first << " mode " << mode;
        }
      }
    }
  }
}

// The writes an outline makes at each pixel of a w x h bitmap, counted as the outline rules
// state them. The plain outline: the top and the bottom row (the same row twice when top =
// bottom), then the left and the right column between them when the rectangle is three rows
// or more (the same column twice when left = right). A rounded outline whose radius clamps to
// 0: rows from left to right - 1, columns from top to bottom - 1, then the end pixels
// (right, bottom), (right, top), (right, bottom) and (left, bottom).
enum class Outline { kPlain, kRoundZero };

std::vector<int> ExpectedWrites(Outline kind, YRect r, int32_t w, int32_t h) {
  r.Normalize();
  std::vector<int> n(static_cast<size_t>(w * h), 0);
  const auto add = [&](int32_t x, int32_t y) {
    if (x >= 0 && x < w && y >= 0 && y < h) ++n[static_cast<size_t>(y * w + x)];
  };
  const int32_t rowEnd = kind == Outline::kPlain ? r.right : r.right - 1;
  for (const int32_t y : {r.top, r.bottom}) {
    for (int32_t x = r.left; x <= rowEnd; ++x) add(x, y);
  }
  const int32_t columnStart = kind == Outline::kPlain ? r.top + 1 : r.top;
  const int32_t columnEnd = r.bottom - 1;
  if (kind == Outline::kRoundZero || r.bottom - r.top >= 2) {
    for (const int32_t x : {r.left, r.right}) {
      for (int32_t y = columnStart; y <= columnEnd; ++y) add(x, y);
    }
  }
  if (kind == Outline::kRoundZero) {
    add(r.right, r.bottom);
    add(r.right, r.top);
    add(r.right, r.bottom);
    add(r.left, r.bottom);
  }
  return n;
}

void DrawOutline(YDrawerToYBitmap& drawer, Outline kind, const YRect& rect, int32_t radius,
                 uint32_t colour, int32_t mode) {
  if (kind == Outline::kPlain) {
    drawer.Rectangle(rect, colour, mode);
  } else {
    drawer.RoundRectangle(rect, radius, colour, mode);
  }
}

struct DegenerateOutline {
  Outline kind;
  YRect rect;
  int32_t radius;  // for the rounded ones; every radius here clamps to 0
};

// Whole outlines, one row, one column, one pixel, reversed corners, and rectangles that cross
// the 40 x 40 canvas's clip (inset by 5).
const DegenerateOutline kDegenerateOutlines[] = {
    {Outline::kPlain, {12, 13, 20, 18}, 0},    {Outline::kPlain, {20, 18, 12, 13}, 0},
    {Outline::kPlain, {12, 13, 20, 14}, 0},    {Outline::kPlain, {12, 13, 20, 13}, 0},
    {Outline::kPlain, {15, 13, 15, 18}, 0},    {Outline::kPlain, {15, 15, 15, 15}, 0},
    {Outline::kPlain, {2, 20, 30, 20}, 0},     {Outline::kPlain, {33, 2, 33, 30}, 0},
    {Outline::kPlain, {8, 2, 30, 36}, 0},      {Outline::kRoundZero, {12, 13, 20, 18}, 0},
    {Outline::kRoundZero, {20, 18, 12, 13}, 0}, {Outline::kRoundZero, {12, 13, 20, 13}, 6},
    {Outline::kRoundZero, {15, 13, 15, 18}, 6}, {Outline::kRoundZero, {15, 13, 16, 18}, 9},
    {Outline::kRoundZero, {15, 15, 15, 15}, 0}, {Outline::kRoundZero, {15, 15, 15, 15}, 100},
    {Outline::kRoundZero, {2, 20, 30, 20}, 4},  {Outline::kRoundZero, {8, 2, 30, 36}, 0},
};

// Counted in Add with a colour that adds 1 a write, on a black bitmap without a clip inset.
TEST(DrawerToBitmap, DegenerateOutlinesWriteAsTheRulesCount) {
  for (const DegenerateOutline& c : kDegenerateOutlines) {
    YBitmap bitmap({40, 40});
    bitmap.Fill(0xFF000000u);
    YDrawerToYBitmap drawer(&bitmap);
    DrawOutline(drawer, c.kind, c.rect, c.radius, 0xFF000001u, yblend::kAdd);
    const std::vector<int> expected = ExpectedWrites(c.kind, c.rect, 40, 40);
    for (int32_t i = 0; i < 40 * 40; ++i) {
      ASSERT_EQ(static_cast<int>(bitmap.GetPixels()[i] & 255), expected[static_cast<size_t>(i)])
          << (c.kind == Outline::kPlain ? "outline " : "rounded outline ") << c.rect.left << ","
          << c.rect.top << "," << c.rect.right << "," << c.rect.bottom << " pixel " << i % 40
          << "," << i / 40;
    }
  }
  // The counts the rules name: the corners of a rounded outline of radius 0 twice, its other
  // pixels once; a one-pixel rounded outline four times, a one-pixel plain outline twice; a
  // one-row plain outline twice along the row.
  const auto at = [](Outline kind, const YRect& r, int32_t x, int32_t y) {
    return ExpectedWrites(kind, r, 40, 40)[static_cast<size_t>(y * 40 + x)];
  };
  for (const auto& [x, y] : {std::pair{12, 13}, {20, 13}, {12, 18}, {20, 18}})
    EXPECT_EQ(at(Outline::kRoundZero, {12, 13, 20, 18}, x, y), 2);
  EXPECT_EQ(at(Outline::kRoundZero, {12, 13, 20, 18}, 16, 13), 1);
  EXPECT_EQ(at(Outline::kRoundZero, {12, 13, 20, 18}, 20, 15), 1);
  EXPECT_EQ(at(Outline::kRoundZero, {15, 15, 15, 15}, 15, 15), 4);
  EXPECT_EQ(at(Outline::kPlain, {15, 15, 15, 15}, 15, 15), 2);
  EXPECT_EQ(at(Outline::kPlain, {12, 13, 20, 13}, 12, 13), 2);
  EXPECT_EQ(at(Outline::kPlain, {15, 13, 15, 18}, 15, 13), 1);
  EXPECT_EQ(at(Outline::kPlain, {15, 13, 15, 18}, 15, 16), 2);
}

// In every mode each write applies the mode's rule again: a pixel written n times is the
// start pixel put through the rule n times, and nothing else changes, also outside the clip.
TEST(DrawerToBitmap, DegenerateOutlinesApplyTheModeOnceAWriteInEveryMode) {
  for (const uint32_t colour : {0x80C0406Au, 0xFF2080F0u, 0x00FF00FFu}) {
    for (int32_t mode = 1; mode <= yblend::kModeCount; ++mode) {
      for (const DegenerateOutline& c : kDegenerateOutlines) {
        Canvas canvas;
        DrawOutline(canvas.drawer, c.kind, c.rect, c.radius, colour, mode);
        const YRect& clip = canvas.bitmap.GetClip();
        const std::vector<int> writes = ExpectedWrites(c.kind, c.rect, 40, 40);
        for (int32_t y = 0; y < 40; ++y) {
          for (int32_t x = 0; x < 40; ++x) {
            const bool inside = x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
            uint32_t expected = Canvas::Start(x, y);
            for (int k = inside ? writes[static_cast<size_t>(y * 40 + x)] : 0; k > 0; --k)
              yblend::BlendByMode(mode, expected, colour, colour >> 24);
            ASSERT_EQ(canvas.bitmap.PixelAt(x, y), expected)
                << "mode " << mode << " colour " << std::hex << colour << std::dec
                << (c.kind == Outline::kPlain ? " outline " : " rounded outline ") << c.rect.left
                << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom << " pixel "
                << x << "," << y;
          }
        }
      }
    }
  }
}

// The worked values: black at alpha 128 over white gives 126 after one blend and 62 after two.
TEST(DrawerToBitmap, DegenerateOutlinesBlendTwiceWhereTheyWriteTwice) {
  const auto channel = [](const YBitmap& b, int32_t x, int32_t y) { return b.PixelAt(x, y) & 255; };
  const YBlendMode alphaBlend = YBlendMode::AlphaBlend;
  YBitmap bitmap({16, 12});
  YDrawerToYBitmap drawer(&bitmap);
  bitmap.Fill(0xFFFFFFFFu);
  drawer.RoundRectangle({2, 2, 9, 7}, 0, 0x80000000u, alphaBlend);
  for (const auto& [x, y] : {std::pair{2, 2}, {9, 2}, {2, 7}, {9, 7}})
    EXPECT_EQ(channel(bitmap, x, y), 62u) << x << "," << y;
  EXPECT_EQ(channel(bitmap, 5, 2), 126u);
  EXPECT_EQ(channel(bitmap, 2, 4), 126u);
  EXPECT_EQ(channel(bitmap, 5, 4), 255u);
  bitmap.Fill(0xFFFFFFFFu);
  drawer.Rectangle({2, 3, 10, 3}, 0x80000000u, alphaBlend);
  drawer.Rectangle({2, 6, 10, 7}, 0x80000000u, alphaBlend);
  for (int32_t x = 2; x <= 10; ++x) {
    EXPECT_EQ(channel(bitmap, x, 3), 62u) << x;
    EXPECT_EQ(channel(bitmap, x, 6), 126u) << x;
    EXPECT_EQ(channel(bitmap, x, 7), 126u) << x;
  }
  EXPECT_EQ(channel(bitmap, 5, 2), 255u);
  EXPECT_EQ(channel(bitmap, 5, 4), 255u);
  // Invert written twice gives the pixel back.
  bitmap.Fill(0xFF102030u);
  drawer.Rectangle({1, 1, 10, 1}, 0xFF000000u, YBlendMode::Invert);
  EXPECT_EQ(bitmap.PixelAt(5, 1), 0xFF102030u);
}

TEST(DrawerToBitmap, RectangleSidesStartAtTheClip) {
  Canvas canvas(20, 0);
  canvas.drawer.SetClipRect({0, 6, 19, 19});
  canvas.drawer.Rectangle({2, 3, 10, 8}, 0xFF112233u, YBlendMode::Copy);
  EXPECT_EQ(canvas.bitmap.PixelAt(2, 6), 0xFF112233u);
  EXPECT_EQ(canvas.bitmap.PixelAt(2, 5), Canvas::Start(2, 5));
  EXPECT_EQ(canvas.bitmap.PixelAt(4, 8), 0xFF112233u);
  EXPECT_EQ(canvas.bitmap.PixelAt(4, 3), Canvas::Start(4, 3));
}

TEST(DrawerToBitmap, OpaqueAlphaBlendFillWritesAlphaButOutlineKeepsIt) {
  YBitmap bitmap({8, 8});
  bitmap.Fill(0x00405060u);
  YDrawerToYBitmap drawer(&bitmap);
  bitmap.ClearChanged();
  drawer.FillRectangle({1, 1, 2, 2}, 0xFF0A141Eu, YBlendMode::AlphaBlend);
  EXPECT_EQ(bitmap.PixelAt(1, 1), 0xFF0A141Eu);
  EXPECT_TRUE(bitmap.IsChanged());
  drawer.FillRectangle({3, 3, 3, 3}, 0xFE0A141Eu, YBlendMode::AlphaBlend);
  EXPECT_EQ(bitmap.PixelAt(3, 3) >> 24, 0u);
  drawer.Rectangle({4, 4, 7, 7}, 0xFF0A141Eu, YBlendMode::AlphaBlend);
  EXPECT_EQ(bitmap.PixelAt(4, 4), 0x000A141Eu);
}

TEST(DrawerToBitmap, SolidColourRulesGiveTheWorkedValues) {
  // Colour (blue 10, green 200, red 90) over (250, 0, 100), hard-edged.
  struct Case {
    YBlendMode mode;
    uint32_t alpha, expected;
  };
  const Case cases[] = {
      {YBlendMode::AlphaBlend, 128, 0x5E6481u},     {YBlendMode::Combine, 255, 0x4600F4u},
      {YBlendMode::Modulate, 255, 0x230009u},       {YBlendMode::Screen, 255, 0x9BC8FAu},
      {YBlendMode::ModulateScreen, 255, 0x5100F4u}, {YBlendMode::ScreenModulate, 255, 0x6BC80Du},
  };
  for (const Case& c : cases) {
    YBitmap bitmap({1, 1});
    bitmap.PixelAt(0, 0) = 0x776400FAu;
    YDrawerToYBitmap(&bitmap).FillRectangle({0, 0, 0, 0}, (c.alpha << 24) | 0x5AC80Au,
                                            static_cast<int32_t>(c.mode));
    EXPECT_EQ(bitmap.PixelAt(0, 0), 0x77000000u | c.expected) << static_cast<int32_t>(c.mode);
  }
}

TEST(DrawerToBitmap, GradientStripColours) {
  YBitmap bitmap({20, 3});
  bitmap.Fill(0);
  YDrawerToYBitmap drawer(&bitmap);
  drawer.FillRectangleGradient({10, 0, 14, 2}, 0xFF000000u, 0xFFFFFFFFu, 1,
                               YBlendMode::Copy);
  const uint32_t expected[] = {0xFF000000u, 0xFE3E3E3Eu, 0xFE7E7E7Eu, 0xFEBEBEBEu, 0xFFFFFFFFu};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(bitmap.PixelAt(10 + i, 1), expected[i]);
  drawer.FillRectangleGradient({0, 0, 2, 0}, 0x00FF0000u, 0xFF0000FFu, 1,
                               YBlendMode::Copy);
  EXPECT_EQ(bitmap.PixelAt(1, 0), 0x7E7F007Eu);
  // Clipping shows the strips with the colours they have unclipped; directions 0 and 2 run down.
  YBitmap whole({6, 6}), clipped({6, 6});
  YDrawerToYBitmap a(&whole), b(&clipped);
  b.SetClipRect({0, 3, 5, 5});
  for (const int32_t direction : {0, 2}) {
    a.FillRectangleGradient({0, 5, 5, 0}, 0xFF204060u, 0x80A0C0E0u, direction,
                            YBlendMode::Copy);
    b.FillRectangleGradient({0, 5, 5, 0}, 0xFF204060u, 0x80A0C0E0u, direction,
                            YBlendMode::Copy);
    EXPECT_EQ(whole.PixelAt(0, 0), 0xFF204060u);
    for (int32_t y = 3; y < 6; ++y) EXPECT_EQ(clipped.PixelAt(2, y), whole.PixelAt(2, y));
  }
}

TEST(DrawerToBitmap, PatternTilesFromTheRequestedCorner) {
  const YBitmap pattern = Pattern(6, 6);
  const YRect tile{1, 1, 4, 4};
  Canvas full(40, 0), clipped(40, 0);
  clipped.drawer.SetClipRect({12, 12, 29, 29});
  full.drawer.PatBlt({10, 10, 29, 29}, &pattern, tile, 255, YBlendMode::Copy);
  clipped.drawer.PatBlt({10, 10, 29, 29}, &pattern, tile, 255,
                        YBlendMode::Copy);
  EXPECT_EQ(full.bitmap.PixelAt(10, 10), pattern.PixelAt(1, 1));
  EXPECT_EQ(full.bitmap.PixelAt(14, 10), pattern.PixelAt(1, 1));
  EXPECT_EQ(full.bitmap.PixelAt(13, 17), pattern.PixelAt(4, 4));
  EXPECT_EQ(clipped.bitmap.PixelAt(12, 12), pattern.PixelAt(3, 3));
  // Copy stores the pattern's alpha folded with the call's.
  Canvas half(20, 0);
  half.drawer.PatBlt({0, 0, 3, 3}, &pattern, tile, 128, YBlendMode::Copy);
  EXPECT_EQ(half.bitmap.PixelAt(0, 0) >> 24, ((0xC0u + 1) * 128) >> 8);
}

TEST(DrawerToBitmap, HostilePatternRectanglesStayInsideThePattern) {
  const YBitmap pattern = Pattern(4, 4);
  for (const YRect tile :
       {YRect{3, 3, 1, 1}, YRect{-5, -5, 100, 100}, YRect{4, 0, 9, 3}, YRect{0, -9, 3, -1},
        YRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, YRect{2, 2, 2, 2}}) {
    for (int32_t mode = 1; mode <= 26; ++mode) {
      Canvas canvas;
      canvas.drawer.PatBlt({0, 0, 39, 39}, &pattern, tile, 255, mode);
      EXPECT_TRUE(canvas.OutsideClipUnchanged());
    }
  }
  // An empty pattern bitmap or none draws nothing.
  const YBitmap empty;
  Canvas canvas;
  canvas.drawer.PatBlt({0, 0, 39, 39}, &empty, {0, 0, 0, 0}, 255, 1);
  canvas.drawer.PatBlt({0, 0, 39, 39}, nullptr, {0, 0, 0, 0}, 255, 1);
  EXPECT_TRUE(canvas.Unchanged());
}

TEST(DrawerToBitmap, BitBltClipsAgainstTheSource) {
  YBitmap source({50, 50});
  source.Fill(0x80FF0000u);
  Canvas canvas(100, 0);
  canvas.drawer.BitBlt({0, 0, 99, 99}, &source, {-5, -3}, 255,
                       YBlendMode::Copy);
  for (int32_t y = 0; y < 100; ++y) {
    for (int32_t x = 0; x < 100; ++x) {
      const bool inside = x >= 5 && x <= 54 && y >= 3 && y <= 52;
      ASSERT_EQ(canvas.bitmap.PixelAt(x, y), inside ? 0x80FF0000u : Canvas::Start(x, y))
          << x << "," << y;
    }
  }
  // Copy ignores the global alpha; an empty source draws nothing.
  Canvas second(20, 0);
  second.drawer.BitBlt({0, 0, 1, 1}, &source, {0, 0}, 0, YBlendMode::Copy);
  EXPECT_EQ(second.bitmap.PixelAt(1, 1), 0x80FF0000u);
  const YBitmap empty;
  Canvas third;
  for (int32_t mode = 1; mode <= 26; ++mode)
    third.drawer.BitBlt({0, 0, 39, 39}, &empty, {0, 0}, 255, mode);
  EXPECT_TRUE(third.Unchanged());
}

TEST(DrawerToBitmap, MaskPlacementAndClipping) {
  YAlphaMask mask;
  mask.SetSize({10, 10});
  mask.Fill(255);
  mask.At(5, 0) = 128;
  const auto painted = [&](YRect rect, YPoint point, int32_t clipLeft) {
    YBitmap bitmap({40, 40});
    bitmap.Fill(0);
    YDrawerToYBitmap drawer(&bitmap);
    drawer.SetClipRect({clipLeft, 0, 39, 39});
    drawer.AlphaMask(rect, &mask, point, 0xFF0000FFu, YBlendMode::Copy);
    return bitmap;
  };
  const auto columns = [](const YBitmap& b, int32_t row) {
    std::string s;
    for (int32_t x = 0; x < 40; ++x) s += b.PixelAt(x, row) != 0 ? '#' : '.';
    return s;
  };
  const YBitmap first = painted({0, 0, 19, 19}, {0, 0}, 0);
  EXPECT_EQ(columns(first, 0), "##########..............................");
  EXPECT_EQ(first.PixelAt(0, 10), 0u);
  const YBitmap second = painted({10, 10, 29, 29}, {-3, 0}, 0);
  EXPECT_EQ(columns(second, 10), ".............##########.................");
  EXPECT_EQ(second.PixelAt(13 + 5, 10), 0x800000FFu);
  const YBitmap third = painted({-5, 0, 4, 9}, {0, 0}, 0);
  EXPECT_EQ(columns(third, 0), "#####...................................");
  EXPECT_EQ(third.PixelAt(0, 0), 0x800000FFu);  // mask column 5 lands on column 0
}

TEST(DrawerToBitmap, ClipRectIsHeldInsideTheTarget) {
  YBitmap bitmap({100, 50});
  YDrawerToYBitmap drawer(&bitmap);
  drawer.SetClipRect({-10, -10, 5000, 5000});
  EXPECT_EQ(drawer.GetClipRect(), (YRect{0, 0, 99, 49}));
  // Without a target the clip is empty and nothing is drawn or read.
  YDrawerToYBitmap unbound;
  EXPECT_TRUE(unbound.GetClipRect().IsEmpty());
  unbound.SetClipRect({0, 0, 10, 10});
  for (const auto& [name, draw] : Primitives({0, 0, 10, 10})) draw(unbound, 1);
  unbound.SetPixel({0, 0}, 0);
  EXPECT_EQ(unbound.GetWidth(), 0);
}

TEST(DrawerToBitmap, DegenerateFilledRoundShapesDrawTheirPlainForms) {
  Canvas a(20, 0), b(20, 0);
  a.drawer.FillRoundRectangle({3, 3, 5, 5}, -2, 0x80FF00FFu, YBlendMode::Add);
  b.drawer.FillRectangle({3, 3, 5, 5}, 0x80FF00FFu, YBlendMode::Add);
  // A disc of radius 0 has no row: it draws nothing.
  a.drawer.FillCircle({12, 12}, 0, 0x12345678u, YBlendMode::Add);
  for (int32_t i = 0; i < 400; ++i) ASSERT_EQ(a.bitmap.GetPixels()[i], b.bitmap.GetPixels()[i]);
}

// cairo's OVER, ADD, DARKEN and LIGHTEN on opaque pixels, next to AlphaBlend, Add, Min and Max.
// The mixes divide by 256 where cairo divides by 255, and truncate where it rounds, so a bright
// channel under a half-transparent colour can end two steps below cairo's: the rules fix those
// bits. The largest difference per operator is what this test holds.
TEST(DrawerToBitmap, OperatorsAgreeWithCairo) {
  std::vector<uint32_t> destination, colours;
  for (uint32_t v = 0; v < 256; v += 3)
    destination.push_back(0xFF000000u | v << 16 | (255 - v) << 8 | ((v * 7) & 255));
  for (uint32_t a : {0u, 1u, 64u, 127u, 128u, 200u, 254u, 255u}) {
    for (uint32_t c : {0x000000u, 0xFFFFFFu, 0x80C040u, 0x1F7FE0u}) colours.push_back(a << 24 | c);
  }
  std::ostringstream input;
  for (const uint32_t d : destination) input << std::hex << d << ' ';
  input << '\n';
  for (const uint32_t c : colours) input << std::hex << c << ' ';
  input << '\n';
  struct Operator {
    const char* name;
    YBlendMode mode;
    int tolerance;
  };
  const Operator operators[] = {{"OVER", YBlendMode::AlphaBlend, 2},
                                {"ADD", YBlendMode::Add, 1},
                                {"DARKEN", YBlendMode::Min, 2},
                                {"LIGHTEN", YBlendMode::Max, 2}};
  for (const auto& [op, mode, tolerance] : operators) {
    int largest = 0;
    std::istringstream cairo(
        testutil::RunReference("cairo_operators.py", {std::string(op)}, input.str()));
    for (const uint32_t c : colours) {
      YBitmap row({static_cast<int32_t>(destination.size()), 1});
      std::copy(destination.begin(), destination.end(), row.GetPixels());
      YDrawerToYBitmap(&row).FillRectangle({0, 0, row.GetWidth() - 1, 0}, c,
                                           static_cast<int32_t>(mode));
      for (size_t i = 0; i < destination.size(); ++i) {
        std::string word;
        cairo >> word;
        const uint32_t theirs = static_cast<uint32_t>(std::stoul(word, nullptr, 16));
        for (int shift = 0; shift < 24; shift += 8) {
          const int ours = static_cast<int>((row.GetPixels()[i] >> shift) & 255);
          const int other = static_cast<int>((theirs >> shift) & 255);
          largest = std::max(largest, std::abs(ours - other));
          ASSERT_LE(std::abs(ours - other), tolerance)
              << op << " colour " << std::hex << c << " over " << destination[i];
        }
      }
    }
    std::printf("%s: largest difference %d\n", op, largest);
  }
}

}  // namespace

namespace {

// The AlphaBlend fill and blit run whole rows at once; they must equal the rule pixel by pixel
// for every destination value, source alpha and weight, at every position in a row.
TEST(DrawerToBitmap, AlphaBlendRowsEqualTheRule) {
  YBitmap source({256, 256}), start({256, 256});
  for (int32_t y = 0; y < 256; ++y) {
    for (int32_t x = 0; x < 256; ++x) {
      // Rows of one alpha (blocks of four that are wholly clear, wholly opaque or neither),
      // then rows where the alpha changes from pixel to pixel.
      const uint32_t uniform = y % 4 == 0 ? 0u : (y % 4 == 1 ? 255u : static_cast<uint32_t>(y));
      const uint32_t alpha = y < 128 ? uniform : static_cast<uint32_t>((x * 3 + y) & 255);
      source.PixelAt(x, y) = alpha << 24 | (x * 0x010101u ^ 0x5A00A5u);
      start.PixelAt(x, y) =
          static_cast<uint32_t>((x * 13) & 255) << 24 | static_cast<uint32_t>(x) * 0x010203u;
    }
  }
  for (const uint32_t g : {0u, 1u, 77u, 128u, 254u, 255u}) {
    YBitmap target(start);
    // An odd width and offset, so that the four-pixel blocks and the rest both run.
    YDrawerToYBitmap(&target).BitBlt({1, 0, 255, 255}, &source, {1, 0}, static_cast<uint8_t>(g),
                                     YBlendMode::AlphaBlend);
    for (int32_t y = 0; y < 256; ++y) {
      for (int32_t x = 1; x < 256; ++x) {
        uint32_t expected = start.PixelAt(x, y);
        const uint32_t s = source.PixelAt(x, y);
        yblend::Blend<yblend::kAlphaBlend>(expected, s, yblend::EffectiveAlpha(s >> 24, g));
        ASSERT_EQ(target.PixelAt(x, y), expected) << "blit at " << x << "," << y << " alpha " << g;
      }
    }
  }
  for (uint32_t a = 0; a < 256; ++a) {
    YBitmap target(start);
    const uint32_t colour = a << 24 | 0xC08040u;
    YDrawerToYBitmap(&target).FillRectangle({3, 0, 254, 1}, colour,
                                            YBlendMode::AlphaBlend);
    for (int32_t x = 3; x < 255; ++x) {
      uint32_t expected = start.PixelAt(x, 1);
      if (a == 255) {
        expected = colour;
      } else {
        yblend::Blend<yblend::kAlphaBlend>(expected, colour, a);
      }
      ASSERT_EQ(target.PixelAt(x, 1), expected) << "fill at " << x << " alpha " << a;
    }
  }
}

}  // namespace
