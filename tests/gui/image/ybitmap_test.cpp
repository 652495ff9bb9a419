// The bitmap's sizing, copying and fills, its colour operations on both forms, and the
// geometry that the rasterizer and the image cache build on.
#include "gui/image/ybitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <new>

#include "gui/image/ycolorhelpers.h"
#include "gui/image/ypresentsurface.h"
#include "io/yarchive.h"
#include "text_util.h"

namespace {

// Makes a palette bitmap with predictable contents: pixel n holds index n * 7, cut to a byte, so
// pixel 3 has index 21 and pixel 10 has index 70. The tests below compute their expected indexes
// from this rule; at 37 pixels and beyond the indexes start to wrap.
YBitmap Palette(YSize size) {
  YBitmap b;
  b.SetSizePalette(size);
  // Entry 5 becomes 0x80050A0F. The half-transparent alpha lets a test notice an operation that
  // overwrites alpha.
  for (int32_t i = 0; i < 256; ++i)
    b.GetPalette()[i] = 0x80000000u | static_cast<uint32_t>(i) * 0x010203u;
  for (int32_t i = 0; i < size.width * size.height; ++i)
    b.GetIndexes()[i] = static_cast<uint8_t>(i * 7);
  return b;
}

TEST(Bitmap, SizingKeepsOrResetsThePixels) {
  YBitmap b;
  EXPECT_EQ(b.GetSize(), (YSize{0, 0}));
  EXPECT_TRUE(b.GetClip().IsEmpty());
  YRect r{0, 0, 5, 5};
  // With no pixels there is nothing to keep of any rectangle, which ClipRectangle reports as true.
  EXPECT_TRUE(b.ClipRectangle(r));
  b.SetSize({4, 3});
  EXPECT_EQ(b.PixelAt(3, 2), 0xFFFFFFFFu);
  // Rectangles include their right and bottom edges, so a width of 4 gives a right edge of 3.
  EXPECT_EQ(b.GetClip(), (YRect{0, 0, 3, 2}));
  b.PixelAt(1, 1) = 7;
  b.ClearChanged();
  // Asking for the same size and form keeps the pixels, yet still marks the bitmap as changed,
  // which is why the flag is cleared just before.
  b.SetSize({4, 3});
  EXPECT_EQ(b.PixelAt(1, 1), 7u);
  EXPECT_TRUE(b.IsChanged());
  b.ClearChanged();
  // One zero side is enough to make the bitmap empty, and this path leaves the changed flag clear.
  b.SetSize({0, 5});
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_FALSE(b.IsChanged());
  // The same size in the other form reallocates.
  b.SetSize({4, 3});
  b.SetSizePalette({4, 3});
  EXPECT_TRUE(b.IsPalette());
  b.SetSize({4, 3});
  EXPECT_FALSE(b.IsPalette());
}

TEST(Bitmap, SizesBeyondThirtyTwoBitCountsAreRefused) {
  YBitmap b({2, 2});
  // The pixel count has to be checked before it is narrowed. The refusal also drops the old 2 by 2
  // pixels, so a caller that catches the exception holds an empty bitmap and not the previous
  // picture.
  EXPECT_THROW(b.SetSize({INT_MAX, INT_MAX}), std::bad_alloc);
  EXPECT_TRUE(b.IsEmpty());
  // 70000 * 70000 is 4,900,000,000. Cut to 32 bits it would be 605,032,704, a plausible size for a
  // buffer far too small for the rows.
  EXPECT_THROW(b.SetSizePalette({70000, 70000}), std::bad_alloc);
}

TEST(Bitmap, CopiesOwnTheirPixels) {
  auto source = std::make_unique<YBitmap>(Palette({5, 4}));
  source->density = 2;
  const YBitmap copy(*source);
  // The source is destroyed before the copy is read, so a copy that merely shared the buffers
  // would now read freed memory.
  source.reset();
  EXPECT_TRUE(copy.IsPalette());
  EXPECT_EQ(copy.GetIndexes()[3], 21);
  EXPECT_EQ(copy.GetClip(), (YRect{0, 0, 4, 3}));
  // The density is not part of what is copied: the source had 2, the copy starts at 1.
  EXPECT_EQ(copy.density, 1);
  YBitmap other({2, 2});
  // Assigning across forms turns the 32-bit bitmap into a palette bitmap and brings the entries
  // along with the indexes.
  other.Assign(copy);
  EXPECT_EQ(other.GetPalette()[5], copy.GetPalette()[5]);
}

TEST(Bitmap, ClipRectIsHeldInside) {
  YBitmap b({100, 50});
  b.SetClipRect({-5, -5, 10000, 10000});
  EXPECT_EQ(b.GetClip(), (YRect{0, 0, 99, 49}));
}

TEST(Bitmap, FillAndAlphaOnAPaletteChangeTheEntries) {
  YBitmap b = Palette({3, 3});
  // On a palette a fill rewrites the 256 entries and leaves the indexes as they were. SetAlpha
  // below likewise replaces just the top byte of the entries, 0x11 becoming 0x99.
  b.Fill(0x11223344u);
  EXPECT_EQ(b.GetPalette()[200], 0x11223344u);
  EXPECT_EQ(b.GetIndexes()[1], 7);
  b.SetAlpha(0x99);
  EXPECT_EQ(b.GetPalette()[0], 0x99223344u);
}

// Runs one operation on a palette bitmap and on a 32-bit bitmap showing the same colours, then
// compares them pixel by pixel. The table mixes ordinary arguments with NaN, INT_MIN and values
// far outside the range of an integer, which in C++ must be limited before they are converted.
TEST(Bitmap, EveryColourOperationWorksOnBothForms) {
  YColorizeSettings tint;
  tint.enabled = true;
  tint.color = 0xC02080FFu;
  tint.colorizeBrightness = true;
  tint.contrast = 1e300;  // from a hostile style file
  tint.hue = -1e300;
  const std::function<void(YBitmap&)> operations[] = {
      [&](YBitmap& b) { b.Colorize(tint); },
      [](YBitmap& b) { b.ContrastBrightness(0.5, 0.2); },
      [](YBitmap& b) { b.ContrastBrightness(std::numeric_limits<double>::quiet_NaN(), 1e30); },
      [](YBitmap& b) { b.AdjustHSV(0.3, -2, 5); },
      [](YBitmap& b) { b.ScaleValue(INT_MIN, 1e30f); },
      [](YBitmap& b) { b.ScaleValue(10, std::numeric_limits<float>::quiet_NaN()); },
      [](YBitmap& b) { b.InvertValue(); },
      [](YBitmap& b) { b.Invert(); },
  };
  for (const auto& op : operations) {
    YBitmap palette = Palette({6, 5});
    // The operation works in place, so the untouched copy supplies both the old indexes and the
    // colours for the 32-bit twin.
    const YBitmap before(palette);
    op(palette);
    // The indexes stay; only the entries change.
    for (int32_t i = 0; i < 30; ++i) ASSERT_EQ(palette.GetIndexes()[i], before.GetIndexes()[i]);
    YBitmap pixels({6, 5});
    for (int32_t i = 0; i < 30; ++i)
      pixels.GetPixels()[i] = before.GetPalette()[before.GetIndexes()[i]];
    op(pixels);
    for (int32_t i = 0; i < 30; ++i) {
      ASSERT_EQ(pixels.GetPixels()[i], palette.GetPalette()[palette.GetIndexes()[i]]);
      // Whatever happens to the colour, the alpha byte must come out as it went in.
      ASSERT_EQ(pixels.GetPixels()[i] >> 24, before.GetPalette()[before.GetIndexes()[i]] >> 24);
    }
  }
}

TEST(Bitmap, PaletteBitmapsThroughTheGeometricOperations) {
  YBitmap b = Palette({5, 3});
  b.FlipVertical();
  // Row 2 of the 5 by 3 bitmap starts at pixel 10, so its index 70 must now be first.
  EXPECT_EQ(b.GetIndexes()[0], static_cast<uint8_t>(10 * 7));
  YBitmap half;
  half.HalveFrom(Palette({5, 4}));
  EXPECT_TRUE(half.IsPalette());
  EXPECT_EQ(half.GetSize(), (YSize{2, 2}));
  // Indexes cannot be averaged like colours, so halving picks one per block: pixel 1 of the result
  // is source pixel 2 of the top row, index 2 * 7 = 14. The odd fifth column is dropped.
  EXPECT_EQ(half.GetIndexes()[1], 14);
  b.RotateClockwise();  // looked up into 32-bit pixels first
  EXPECT_FALSE(b.IsPalette());
  EXPECT_EQ(b.GetSize(), (YSize{3, 5}));
  YBitmap scaled;
  scaled.ResizeFrom(Palette({5, 3}), {9, 7}, 2);
  // Blended colours need not exist in the palette, so the scaled result is a 32-bit bitmap.
  EXPECT_FALSE(scaled.IsPalette());
  EXPECT_EQ(scaled.PixelAt(0, 0), Palette({5, 3}).GetPalette()[0]);
  // The samplers and rectangle copies leave a palette alone instead of reading its indexes.
  YBitmap target({4, 4});
  YRect rect{0, 0, 3, 3};
  target.CopyRect(rect, Palette({4, 4}), {0, 0});
  EXPECT_EQ(target.PixelAt(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(Palette({2, 2}).GetPixelBilinear(0.5f, 0.5f), 0u);
  YBitmap bleed = Palette({3, 3});
  bleed.BleedTransparent();
  EXPECT_EQ(bleed.GetIndexes()[4], 28);
}

// ClipBlit trims a source rectangle and its destination point together, so that the remaining
// pixels still land where they would have without clipping. It returns true when nothing is left
// to copy.
TEST(Bitmap, ClipBlitMovesSourceAndDestination) {
  YBitmap b({100, 100});
  YRect rect{-10, -10, 20, 20};
  YPoint p{0, 0};
  EXPECT_FALSE(b.ClipBlit(rect, {50, 50}, p));
  // The source began 10 pixels before the bitmap's edge; cutting those off moves the destination
  // from 0 to 10.
  EXPECT_EQ(p, (YPoint{10, 10}));
  rect = {10, 10, 40, 40};
  p = {-3, 0};
  EXPECT_FALSE(b.ClipBlit(rect, {50, 50}, p));
  // Here the destination hangs 3 pixels over the left edge, so the source skips 3 columns, from 10
  // to 13.
  EXPECT_EQ(rect.left, 13);
  EXPECT_EQ(p.x, 0);
  rect = {0, 0, 50, 0};
  p = {0, 0};
  b.ClipBlit(rect, {50, 50}, p);
  // The right edge is inclusive, so 50 is one column beyond a source 50 pixels wide.
  EXPECT_EQ(rect.right, 49);
  // Differences of these coordinates do not fit in 32 bits, and signed overflow is undefined in
  // C++.
  rect = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  p = {INT_MAX, INT_MIN};
  EXPECT_TRUE(b.ClipBlit(rect, {50, 50}, p));
}

TEST(Bitmap, BilinearSamplesAtCentresAndHalfway) {
  YBitmap b({2, 2});
  b.PixelAt(0, 0) = 0xFFFFFFFFu;
  b.PixelAt(1, 0) = 0xFF000000u;
  // Whole coordinates name pixel centres, so no neighbour is mixed in.
  EXPECT_EQ(b.GetPixelBilinear(1, 1), b.PixelAt(1, 1));
  // Halfway the fraction is 128 of 255: the mix is rounded, not cut to 255/256 of it.
  EXPECT_EQ(b.GetPixelBilinear(0.5f, 0) & 255, 127u);
  std::swap(b.PixelAt(0, 0), b.PixelAt(1, 0));
  EXPECT_EQ(b.GetPixelBilinear(0.5f, 0) & 255, 128u);
  // Between equal opaque pixels a sample is that pixel: truncated mixes darkened an image a
  // level per mix and made it translucent, so rotated knobs drew darker than through OpenGL.
  YBitmap flat({2, 2});
  flat.Fill(0xFF787878u);
  EXPECT_EQ(flat.GetPixelBilinear(0.3f, 0.6f), 0xFF787878u);
  EXPECT_EQ(b.GetPixelBicubic(1, 0), b.PixelAt(1, 0));
  // One pixel wide: no neighbour is read, whatever the position.
  YBitmap line({1, 3});
  line.Fill(0x12345678u);
  EXPECT_EQ(line.GetPixelBilinear(7.5f, 1.0f), 0x12345678u);
  EXPECT_EQ(line.GetPixelBicubic(std::numeric_limits<float>::quiet_NaN(), -1e30f), 0x12345678u);
}

TEST(Bitmap, HalvingAndResizing) {
  YBitmap b({3, 3});
  b.Fill(0);
  b.PixelAt(0, 0) = 0xFF102030u;
  YBitmap half;
  half.HalveFrom(b);
  EXPECT_EQ(half.GetSize(), (YSize{1, 1}));
  // One opaque pixel among three clear ones: the alpha is 255 / 4, cut to 63 or 0x3F. The colour
  // stays 0x102030 because clear pixels carry no weight in it; a plain average would darken the
  // edges of shapes.
  EXPECT_EQ(half.PixelAt(0, 0), 0x3F102030u);
  YBitmap flat({7, 1});
  half.HalveFrom(flat);
  // Half of one row is no row, so the result is empty although its width would be 3.
  EXPECT_TRUE(half.IsEmpty());
  // Exactly half the size takes the reduction, not the sampler.
  YBitmap big({4, 4});
  big.Fill(0xFF000000u);
  big.PixelAt(0, 0) = 0xFF0000FFu;
  YBitmap resized;
  resized.ResizeFrom(big, {2, 2}, 1);
  // Blue is the mean of 255 and three zeros, cut to 63. This shows which path was taken as well as
  // the result.
  EXPECT_EQ(resized.PixelAt(0, 0), 0xFF00003Fu);
  big.Resize({8, 8}, 0);
  EXPECT_EQ(big.GetSize(), (YSize{8, 8}));
  EXPECT_EQ(big.GetClip(), (YRect{0, 0, 7, 7}));
  big.Resize({0, 0}, 1);
  EXPECT_TRUE(big.IsEmpty());
}

TEST(Bitmap, RotationByAQuarterAndByAnyAngle) {
  YBitmap b({3, 2});
  for (int32_t i = 0; i < 6; ++i) b.GetPixels()[i] = static_cast<uint32_t>(i);
  // The rows 0 1 2 and 3 4 5 turn into 3 0, 4 1 and 5 2.
  b.RotateClockwise();
  EXPECT_EQ(b.GetSize(), (YSize{2, 3}));
  // The old left column, read upwards, is the new top row.
  EXPECT_EQ(b.PixelAt(0, 0), 3u);
  EXPECT_EQ(b.PixelAt(1, 0), 0u);
  YBitmap source({8, 8});
  source.Fill(0xFF00FF00u);
  YBitmap target({20, 20}), clipped({20, 20});
  target.Fill(0);
  clipped.Fill(0);
  clipped.SetClipRect({10, 0, 19, 19});
  YRect r1{2, 2, 17, 17}, r2{2, 2, 17, 17};
  target.RotatedBlt(r1, source, 0, 0, 7, 7, 0.5f, 0xFF000000u);
  clipped.RotatedBlt(r2, source, 0, 0, 7, 7, 0.5f, 0xFF000000u);
  // A clip may decide which pixels are written, never how they are sampled: right of column 10
  // both targets must agree exactly. Starting the source position at the clip edge without
  // advancing it would show here.
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 10; x < 20; ++x) ASSERT_EQ(clipped.PixelAt(x, y), target.PixelAt(x, y));
  }
  // One pixel wide or high, or a source rectangle beyond the source: nothing out of bounds.
  YRect thin{3, 3, 3, 10};
  target.RotatedBlt(thin, source, 0, 0, 7, 7, 1, 0xFF000000u);
  YRect wide{0, 0, 19, 19};
  target.RotatedBlt(wide, source, -100, -100, 1e9f, 1e9f, 2, 0xFF000000u);
}

TEST(Bitmap, StretchCopyFoldsTheAlpha) {
  YBitmap source({2, 1});
  source.PixelAt(0, 0) = 0xFF0000FFu;
  source.PixelAt(1, 0) = 0x7F00FF00u;
  YBitmap target({5, 1});
  YRect rect{0, 0, 4, 0};
  target.StretchCopyFrom(rect, source, 0, 0, 1, 0, 0x80FFFFFFu, 0);
  // The alpha of the given colour scales that of the source: 0xFF by 0x80 gives 0x80, and for the
  // other pixel 127 * 128 / 255 is 63.7, rounded to 0x40.
  EXPECT_EQ(target.PixelAt(0, 0), 0x800000FFu);
  EXPECT_EQ(target.PixelAt(4, 0), 0x4000FF00u);
  // A quality that names no sampler writes nothing (a source below 2 pixels is always nearest).
  const YBitmap before(target);
  // Two rows are needed here: the 2 by 1 source above would be drawn by the nearest sampler at any
  // quality and so would write pixels.
  const YBitmap square({2, 2});
  rect = {0, 0, 4, 0};
  target.StretchCopyFrom(rect, square, 0, 0, 1, 1, 0xFFFFFFFFu, 3);
  EXPECT_EQ(target.PixelAt(2, 0), before.PixelAt(2, 0));
}

TEST(Bitmap, BleedingAnImageWithoutOpaquePixels) {
  YBitmap b({4, 4});
  b.Fill(0x00123456u);
  b.BleedTransparent();
  // With no opaque pixel to take a colour from, the old 0x123456 is not kept: the pixels get one
  // fixed colour and stay fully transparent.
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(b.GetPixels()[i], 0x00FF0000u);
}

TEST(Bitmap, FrameAndOverlayLines) {
  YBitmap b({8, 8});
  b.Fill(0);
  b.FrameRect({2, 3, 6, 5}, 0x01020304u);
  int written = 0;
  for (int32_t i = 0; i < 64; ++i) written += b.GetPixels()[i] != 0;
  // The frame is 5 wide and 3 high: two rows of 5 and one pixel on each side between them. A
  // corner counts once here even if it is written twice.
  EXPECT_EQ(written, 12);
  EXPECT_EQ(b.PixelAt(2, 4), 0x01020304u);
  EXPECT_EQ(b.PixelAt(4, 4), 0u);
  b.Fill(0x64000000u);
  b.DrawVLineOverlay(1, 6, 2, 0x64FF0000u);
  // The line is given bottom end first, from 6 to 2, and still covers row 4. The two alphas of 100
  // add up to 200.
  EXPECT_EQ(b.PixelAt(1, 4) >> 24, 200u);
  EXPECT_EQ(b.PixelAt(1, 7), 0x64000000u);
}

// Outlines of one, two and three rows (and one column) write exactly their outline pixels:
// the sides only between two rows that have a row between them.
TEST(Bitmap, FramesOfFewRowsWriteNothingOutsideThem) {
  // The fourth rectangle has its corners swapped, so the frame must order them itself; the last is
  // a single pixel.
  for (const YRect& rect : {YRect{2, 5, 9, 5}, YRect{2, 5, 9, 6}, YRect{2, 5, 9, 7}, YRect{9, 7, 2, 5},
                            YRect{4, 2, 4, 8}, YRect{4, 5, 4, 5}}) {
    YBitmap b({12, 12});
    b.Fill(0);
    b.FrameRect(rect, 0xFF112233u);
    const int32_t left = std::min(rect.left, rect.right), right = std::max(rect.left, rect.right);
    const int32_t top = std::min(rect.top, rect.bottom), bottom = std::max(rect.top, rect.bottom);
    for (int32_t y = 0; y < 12; ++y) {
      for (int32_t x = 0; x < 12; ++x) {
        // The expected picture is worked out per pixel over the whole bitmap, so a stray write
        // outside the frame is found as surely as a gap in it.
        const bool outline = x >= left && x <= right && y >= top && y <= bottom &&
                             (y == top || y == bottom || x == left || x == right);
        EXPECT_EQ(b.PixelAt(x, y), outline ? 0xFF112233u : 0u)
            << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom << " at " << x
            << "," << y;
      }
    }
  }
}

TEST(Bitmap, BackBufferKeepsItsPixelsAtTheSameSize) {
  YBitmap buffer;
  // The result tells the caller whether the buffer was made anew, in which case its earlier
  // contents cannot be relied on. A single extra column is enough for that.
  EXPECT_TRUE(EnsureBackBuffer(buffer, {30, 20}));
  buffer.PixelAt(3, 3) = 5;
  EXPECT_FALSE(EnsureBackBuffer(buffer, {30, 20}));
  EXPECT_EQ(buffer.PixelAt(3, 3), 5u);
  EXPECT_TRUE(EnsureBackBuffer(buffer, {31, 20}));
}

TEST(ColorHelpers, ConversionsAndTexts) {
  uint8_t h, s, v;
  RGBToHSV(0xFFFF00FFu, h, s, v);
  EXPECT_EQ(h, 214);
  RGBToHSV(0xFF6400FFu & 0xFFFFFFFFu, h, s, v);
  uint32_t c = 0x12000000u;
  HSVToRGB(&c, 0, 255, 255);
  // The conversion writes the three colour bytes and keeps the alpha 0x12 already in the variable.
  EXPECT_EQ(c, 0x12FF0000u);
  // Colour texts put the alpha last, while the value holds it in the top byte, so the conversion
  // must move it both ways.
  EXPECT_EQ(HexTextToColor(YString("FF000080")), 0x80FF0000u);
  EXPECT_EQ(testutil::S(ColorToHexText(0xFF800000u)), "800000FF");
  uint8_t rgb[3] = {1, 2, 3};
  HSVToRGBFloat(rgb, 1.0f, 1.0f, 1.0f);
  // A hue of 1.0 lies outside the range and leaves the old byte in place. With a hue of 0 the red
  // lands in byte 2, as the bytes run from blue to red.
  EXPECT_EQ(rgb[0], 1);
  HSVToRGBFloat(rgb, 0.0f, 1.0f, 1.0f);
  EXPECT_EQ(rgb[2], 255);
  EXPECT_EQ(rgb[0], 0);
}

TEST(ColorHelpers, CategoryColours) {
  struct Case {
    const char* text;
    uint32_t color;
  };
  // Words are recognised in any case and inside longer texts. "Stereo FX" must not get the colour
  // of "Stereo", and an empty text shares the default of an unknown one.
  for (const Case& c : {Case{"dynamics", 0xFF7F5D00u}, Case{"Big Reverb Hall", 0xFF727F00u},
                        Case{"Stereo FX", 0xFF7F0000u}, Case{"Stereo", 0xFF007F7Du},
                        Case{"Nothing", 0xFF4F6C7Fu}, Case{"", 0xFF4F6C7Fu}}) {
    EXPECT_EQ(CategoryColor(YString::ConstructFromAscii(c.text)), c.color) << c.text;
  }
}

TEST(ColorHelpers, ColorizeSettingsStoreOnlyWhatDiffers) {
  YXmlItem item;
  YColorizeSettings settings;
  YArchive save{YArchive::Storing, &item};
  settings.Store(save);
  // Disabled settings write no attribute, so the fallback text comes back.
  EXPECT_EQ(testutil::S(item.GetAttributeText("Colorize", YString("none"))), "none");
  settings.enabled = true;
  settings.color = 0x80112233u;
  settings.contrast = 1.5;
  settings.algorithm = 2;
  settings.colorizeBrightness = true;
  settings.Store(save);
  EXPECT_EQ(testutil::S(item.GetAttributeText("Colorize", YString())), "11223380");
  EXPECT_EQ(testutil::S(item.GetAttributeText("ColorizeAlgorithm", YString())),
            "Brightness only saturated");
  YColorizeSettings loaded;
  // Hue was neutral when saved and so was not written. Loading must reset it to 0 and not keep
  // this leftover 0.7.
  loaded.hue = 0.7;
  YArchive load{0, &item};
  loaded.Store(load);
  EXPECT_TRUE(loaded.enabled);
  EXPECT_EQ(loaded.color, 0x80112233u);
  EXPECT_EQ(loaded.contrast, 1.5);
  EXPECT_EQ(loaded.hue, 0.0);
  EXPECT_EQ(loaded.algorithm, 2);
  // The colour text and the numbers, with four decimals, are joined without separators; contrast
  // appears as 1.5000.
  EXPECT_EQ(testutil::S(loaded.GetKeyText()), "112233800.00001.50000.00000.0000012");
  // Neutral settings leave the bitmap and its changed flag alone.
  YBitmap b({2, 2});
  b.ClearChanged();
  YColorizeSettings neutral;
  neutral.enabled = true;
  // Colorizing is enabled here, but the colour has zero alpha and the other values are defaults,
  // so there is nothing to apply.
  neutral.color = 0x00FF0000u;
  b.Colorize(neutral);
  EXPECT_FALSE(b.IsChanged());
}

}  // namespace
