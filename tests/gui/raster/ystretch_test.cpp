// Stretched blits: the corner-to-corner mapping, its clip, the repeated rows and columns of
// the one-way stretches, and sources read only inside the bitmap.
#include "gui/raster/ystretch.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/raster/yblendrules.h"
#include "gui/raster/ydrawertoybitmap.h"

namespace {

// Opaque pixels whose red is the column and green the row, so a copy shows where it read.
YBitmap Ramp(int32_t w, int32_t h, int32_t scale = 20) {
  // At the default scale a side of up to 13 keeps each channel in its byte: index 12 gives 240,
  // while 13 would give 260 and spill into the next channel.
  YBitmap b({w, h});
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      b.PixelAt(x, y) = 0xFF000000u | static_cast<uint32_t>(x * scale) << 16 |
                        static_cast<uint32_t>(y * scale) << 8;
  return b;
}

uint32_t Red(uint32_t p) { return (p >> 16) & 255; }
uint32_t Green(uint32_t p) { return (p >> 8) & 255; }

struct Board {
  // bitmap is declared before drawer because the drawer is built with its address. The fill has
  // alpha 0x11, which no Ramp pixel has, so untouched pixels can be told from copied ones.
  Board() : bitmap({30, 30}), drawer(&bitmap) { bitmap.Fill(0x11223344u); }
  YBitmap bitmap;
  YDrawerToYBitmap drawer;
};

TEST(StretchBlit, CornersMapToCornersAndTheClipKeepsPositions) {
  const YBitmap source = Ramp(10, 10);
  Board whole, clipped;
  // Both rectangles include their last row and column, so 19 steps map onto 9: pixel 19 reads
  // source pixel 9, and pixel 20 is already outside.
  whole.drawer.StretchBlt(YRect{0, 0, 19, 19}, &source, {0, 0, 9, 9}, 255, yblend::kCopy);
  EXPECT_EQ(whole.bitmap.PixelAt(0, 0), source.PixelAt(0, 0));
  EXPECT_EQ(whole.bitmap.PixelAt(19, 19), source.PixelAt(9, 9));
  EXPECT_EQ(whole.bitmap.PixelAt(20, 20), 0x11223344u);
  clipped.drawer.SetClipRect({5, 3, 29, 29});
  clipped.drawer.StretchBlt(YRect{0, 0, 19, 19}, &source, {0, 0, 9, 9}, 255, yblend::kCopy);
  // Mapping from the clip's corner instead of the rectangle's would change what each pixel reads,
  // and this comparison with the unclipped blit would show it.
  for (int32_t y = 3; y < 20; ++y)
    for (int32_t x = 5; x < 20; ++x)
      ASSERT_EQ(clipped.bitmap.PixelAt(x, y), whole.bitmap.PixelAt(x, y));
  EXPECT_EQ(clipped.bitmap.PixelAt(4, 4), 0x11223344u);
}

TEST(StretchBlit, OneColumnDestinationsMirroredAndOutsideSources) {
  const YBitmap source = Ramp(10, 10);
  Board b;
  // One column leaves no width to spread the source over, so it shows the first source column, 4,
  // whose red is 80.
  b.drawer.StretchBlt(YRect{3, 0, 3, 9}, &source, {4, 0, 8, 9}, 255, yblend::kCopy);
  for (int32_t y = 0; y < 10; ++y) EXPECT_EQ(Red(b.bitmap.PixelAt(3, y)), 4u * 20);
  Board none;
  // None of these three may write: the first source runs from right to left, the second starts at
  // column 10 and the third at row 12, both past the last index, 9.
  none.drawer.StretchBlt(YRect{0, 0, 9, 9}, &source, {9, 0, 0, 9}, 255, yblend::kCopy);
  none.drawer.StretchBlt(YRect{0, 0, 0, 9}, &source, {10, 0, 12, 9}, 255, yblend::kCopy);
  none.drawer.StretchBltH(YRect{0, 0, 9, 9}, &source, {0, 12, 9, 14}, 255, yblend::kCopy);
  for (int32_t i = 0; i < 900; ++i) ASSERT_EQ(none.bitmap.GetPixels()[i], 0x11223344u);
}

TEST(StretchBlit, OnePixelWideSourcesAreSampledNearest) {
  const YBitmap column = Ramp(1, 10);
  Board b;
  b.drawer.StretchBlt(YRect{0, 0, 4, 19}, &column, {0, 0, 0, 9}, 255, yblend::kCopy);
  // Row 1 lies at 9 / 19 of a pixel: the nearest row is 0.
  EXPECT_EQ(Green(b.bitmap.PixelAt(2, 1)), 0u);
  // The last row maps exactly onto the last source row: 19 * 9 / 19 = 9, green 180.
  EXPECT_EQ(Green(b.bitmap.PixelAt(2, 19)), 9u * 20);
}

TEST(StretchBlit, OneWayStretchesRepeatFromTheUnclippedStart) {
  const YBitmap source = Ramp(10, 10);
  for (bool clip : {false, true}) {
    Board h, v;
    // Each clip cuts two pixels off the axis that repeats, which is partway into a period of
    // three.
    if (clip) {
      h.drawer.SetClipRect({0, 2, 29, 29});
      v.drawer.SetClipRect({2, 0, 29, 29});
    }
    h.drawer.StretchBltH(YRect{0, 0, 19, 6}, &source, {0, 2, 9, 4}, 255, yblend::kCopy);
    v.drawer.StretchBltV(YRect{0, 0, 6, 19}, &source, {2, 0, 4, 9}, 255, yblend::kCopy);
    // Along the repeated axis pixel i reads 2 + i % 3, so pixel 5 reads 4. Under the clip pixel 2
    // must still read 4; a repeat that began at the clip would give 2.
    const uint32_t rows[] = {2, 3, 4, 2, 3, 4, 2};
    for (int32_t i = clip ? 2 : 0; i < 7; ++i) {
      EXPECT_EQ(Green(h.bitmap.PixelAt(0, i)), rows[i] * 20) << i;
      EXPECT_EQ(Red(v.bitmap.PixelAt(i, 0)), rows[i] * 20) << i;
    }
    EXPECT_EQ(Red(h.bitmap.PixelAt(19, 3)), 9u * 20);
    EXPECT_EQ(Green(v.bitmap.PixelAt(3, 19)), 9u * 20);
  }
}

TEST(StretchBlit, GlobalAlphaZeroWritesOnlyWhereTheRulesWriteAtZero) {
  const YBitmap source = Ramp(10, 10);
  Board blend, copy;
  blend.drawer.StretchBlt(YRect{0, 0, 19, 19}, &source, {0, 0, 9, 9}, 0, yblend::kAlphaBlend);
  for (int32_t i = 0; i < 900; ++i) ASSERT_EQ(blend.bitmap.GetPixels()[i], 0x11223344u);
  // A copy writes even at alpha 0: the colour is kept and the alpha becomes zero. Here 0xFF000000
  // turns into 0, replacing the board's 0x11223344.
  copy.drawer.StretchBlt(YRect{0, 0, 19, 19}, &source, {0, 0, 9, 9}, 0, yblend::kCopy);
  EXPECT_EQ(copy.bitmap.PixelAt(0, 0), source.PixelAt(0, 0) & 0xFFFFFFu);
}

}  // namespace
