// Rotated and arc blits: the mapping they share with the stretch, the turned corners left
// alone, the clip that does not move the picture, and the sector of the arc.
#include "gui/raster/yrotate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gui/raster/yblendrules.h"
#include "gui/raster/ydrawertoybitmap.h"

namespace {

constexpr uint32_t kGround = 0x11223344u;

// Bits 16 to 23 hold x * 8 and bits 8 to 15 hold y * 8, so each pixel tells its own position as
// long as neither side exceeds 32. The alpha is 255, so a copied pixel cannot be mistaken for
// kGround.
YBitmap Ramp(int32_t w, int32_t h) {
  YBitmap b({w, h});
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      b.PixelAt(x, y) =
          0xFF000000u | static_cast<uint32_t>(x * 8) << 16 | static_cast<uint32_t>(y * 8) << 8;
  return b;
}

// bitmap must stay declared ahead of drawer, which is built from its address.
struct Board {
  Board() : bitmap({40, 40}), drawer(&bitmap) { bitmap.Fill(kGround); }
  YBitmap bitmap;
  YDrawerToYBitmap drawer;
};

TEST(RotatedBlit, AngleZeroIsTheStretchAndTheClipKeepsThePicture) {
  const YBitmap source = Ramp(20, 20);
  Board rotated, stretched, clipped;
  rotated.drawer.RotatedBlt({0, 0, 29, 29}, &source, {0, 0, 19, 19}, 0.0f, 255, yblend::kCopy);
  stretched.drawer.StretchBlt(YRect{0, 0, 29, 29}, &source, {0, 0, 19, 19}, 255, yblend::kCopy);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      const uint32_t a = rotated.bitmap.PixelAt(x, y), b = stretched.bitmap.PixelAt(x, y);
      // Compares byte by byte, because a difference of one in a high byte would be huge in the
      // whole word. The tolerance of 1 lets the two blits round differently.
      for (int shift = 0; shift < 32; shift += 8)
        ASSERT_LE(
            std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)),
            1);
    }
  // The clip cuts into the destination's left and top sides. If the scale or the centre were taken
  // from the cut rectangle, the picture would shift and the exact comparison with the unclipped
  // board would fail.
  clipped.drawer.SetClipRect({7, 4, 39, 39});
  clipped.drawer.RotatedBlt({0, 0, 29, 29}, &source, {0, 0, 19, 19}, 0.5f, 255, yblend::kCopy);
  Board whole;
  whole.drawer.RotatedBlt({0, 0, 29, 29}, &source, {0, 0, 19, 19}, 0.5f, 255, yblend::kCopy);
  for (int32_t y = 4; y < 30; ++y)
    for (int32_t x = 7; x < 30; ++x)
      ASSERT_EQ(clipped.bitmap.PixelAt(x, y), whole.bitmap.PixelAt(x, y));
  // One column left of the clip, but within the destination rectangle.
  EXPECT_EQ(clipped.bitmap.PixelAt(6, 10), kGround);
}

TEST(RotatedBlit, QuarterTurnLeavesTheCornersAndDegenerateInputsDrawNothing) {
  const YBitmap source = Ramp(20, 20);
  Board b;
  // At 45 degrees the destination's corner (0,0) is offset (-9.5,-9.5) from the source's centre
  // and turns to about (9.5,-3.9), above the source, so it stays ground. (29,29) likewise lands
  // below it at y = 22.9, while (15,15) stays close to the centre.
  b.drawer.RotatedBlt({0, 0, 29, 29}, &source, {0, 0, 19, 19}, static_cast<float>(M_PI / 4), 255,
                      yblend::kCopy);
  EXPECT_EQ(b.bitmap.PixelAt(0, 0), kGround);
  EXPECT_EQ(b.bitmap.PixelAt(29, 29), kGround);
  EXPECT_NE(b.bitmap.PixelAt(15, 15), kGround);
  Board none;
  // Four inputs that draw nothing: a destination one column wide, one a single row high, an angle
  // that is no number, and a source rectangle that starts beyond the 20 px bitmap. In the first
  // two right - left or bottom - top is 0, which leaves no extent to scale by.
  none.drawer.RotatedBlt({5, 0, 5, 29}, &source, {0, 0, 19, 19}, 0.3f, 255, yblend::kCopy);
  none.drawer.RotatedBlt({0, 5, 29, 5}, &source, {0, 0, 19, 19}, 0.3f, 255, yblend::kCopy);
  none.drawer.RotatedBlt({0, 0, 29, 29}, &source, {0, 0, 19, 19}, NAN, 255, yblend::kCopy);
  none.drawer.RotatedBlt({0, 0, 29, 29}, &source, {25, 0, 40, 19}, 0.3f, 255, yblend::kCopy);
  for (int32_t i = 0; i < 1600; ++i) ASSERT_EQ(none.bitmap.GetPixels()[i], kGround);
  // A style's source rectangle reaching past the bitmap is held inside it.
  Board past;
  past.drawer.RotatedBlt({0, 0, 29, 29}, &source, {-5, -5, 60, 60}, 0.2f, 255, yblend::kCopy);
  EXPECT_NE(past.bitmap.PixelAt(15, 15), kGround);
}

// Counts pixels that differ from kGround, so it gives the painted area only when the drawn colours
// cannot equal the ground, as with Ramp and Copy.
int32_t Painted(const Board& b) {
  int32_t n = 0;
  for (int32_t i = 0; i < 1600; ++i) n += b.bitmap.GetPixels()[i] != kGround;
  return n;
}

TEST(ArcBlit, SectorsOfTheRing) {
  const YBitmap source = Ramp(21, 21);
  Board all, left, reversed;
  // A full turn paints the whole square, its corners and centre included: the ring has no inner or
  // outer limit here.
  all.drawer.StretchBltArc({0, 0, 20, 20}, &source, {0, 0, 20, 20}, 0, 2 * M_PI, 255,
                           yblend::kCopy);
  EXPECT_EQ(Painted(all), 21 * 21);
  // The angle grows from straight down through left (pi/2) and up (pi) to right (3 pi / 2). The
  // sector 0 to pi is thus the left half. Straight down counts as 2 pi and not as 0, so it falls
  // outside.
  left.drawer.StretchBltArc({0, 0, 20, 20}, &source, {0, 0, 20, 20}, 0, M_PI, 255, yblend::kCopy);
  // The angles are put in order and not wrapped: pi to 0 is the same half, not the other one.
  reversed.drawer.StretchBltArc({0, 0, 20, 20}, &source, {0, 0, 20, 20}, M_PI, 0, 255,
                                yblend::kCopy);
  EXPECT_NE(left.bitmap.PixelAt(2, 10), kGround);   // left of the centre
  EXPECT_NE(left.bitmap.PixelAt(10, 2), kGround);   // straight up (psi = pi)
  EXPECT_EQ(left.bitmap.PixelAt(10, 15), kGround);  // straight down (psi = 2 pi)
  EXPECT_EQ(left.bitmap.PixelAt(17, 10), kGround);  // right
  EXPECT_EQ(left.bitmap.PixelAt(10, 10), kGround);  // the centre: psi = 3 pi / 2
  std::vector<uint32_t> a(left.bitmap.GetPixels(), left.bitmap.GetPixels() + 1600);
  std::vector<uint32_t> b(reversed.bitmap.GetPixels(), reversed.bitmap.GetPixels() + 1600);
  EXPECT_EQ(a, b);
  // Nearest sampling without rounding: the destination equals the source where it is drawn.
  EXPECT_EQ(all.bitmap.PixelAt(3, 7), source.PixelAt(3, 7));
  Board mirrored;
  // A source rectangle with left greater than right is not taken as a mirror image. It draws
  // nothing, even though the angles span more than a full turn.
  mirrored.drawer.StretchBltArc({0, 0, 20, 20}, &source, {20, 0, 0, 20}, 0, 7, 255, yblend::kCopy);
  EXPECT_EQ(Painted(mirrored), 0);
}

}  // namespace

namespace {

// The turned stretch pixel by pixel, as the mapping is written: offsets from the destination's
// corner scaled to the source rectangle, turned about its centre, sampled bilinearly where they
// land inside it.
void TurnedModel(YBitmap& target, YRect dest, const YBitmap& source, YRect s, float angle,
                 uint32_t g, int32_t mode) {
  // ClipRectangle below cuts dest in place. The offsets and the scale need the uncut rectangle, or
  // the clip would move the picture.
  const YRect whole = dest;
  const float sl = static_cast<float>(s.left), st = static_cast<float>(s.top);
  const float sr = static_cast<float>(s.right), sb = static_cast<float>(s.bottom);
  const float sn = std::sin(angle), cs = std::cos(angle);
  // A true result means nothing of dest is left to draw.
  if (target.ClipRectangle(dest)) return;
  const float cx = (sl + sr) * 0.5f, cy = (st + sb) * 0.5f;
  // Divides by right - left, not by the pixel count, so at angle 0 the first and last columns land
  // exactly on sl and sr. The destination must therefore be at least two pixels wide and high.
  const float rx = 1.0f / static_cast<float>(whole.right - whole.left);
  const float ry = 1.0f / static_cast<float>(whole.bottom - whole.top);
  for (int32_t row = dest.top; row <= dest.bottom; ++row) {
    const float v = static_cast<float>(row - whole.top) * (sb - st) * ry + (st - cy);
    for (int32_t col = dest.left; col <= dest.right; ++col) {
      const float u = static_cast<float>(col - whole.left) * (sr - sl) * rx + (sl - cx);
      // The results are compared bit for bit, and float sums depend on their grouping. Rearranging
      // these terms, here or in y, can change a sample by a rounding step and break the test.
      const float x = u * cs + cx - v * sn;
      // Both limits are inclusive, and a position outside them leaves the target pixel alone
      // instead of repeating the source's edge.
      if (x < sl || x > sr) continue;
      const float y = v * cs + (u * sn + cy);
      if (y < st || y > sb) continue;
      const uint32_t p = source.GetPixelBilinear(x, y);
      // The sample's own alpha is combined with the global alpha g before the mode is applied, so
      // see-through source pixels count too.
      yblend::BlendByMode(mode, target.PixelAt(col, row), p, yblend::EffectiveAlpha(p >> 24, g));
    }
  }
}

TEST(RotatedBlit, EveryPixelIsTheTurnedBilinearSample) {
  YBitmap source({37, 23});
  for (int32_t y = 0; y < 23; ++y)
    for (int32_t x = 0; x < 37; ++x)
      source.PixelAt(x, y) = static_cast<uint32_t>(x * 2654435761u ^ y * 2246822519u);
  struct Turn {
    YRect dest, source;
    float angle;
  };
  // Between them the turns cover destinations reaching past the bitmap, a negative angle, one
  // above pi, a narrow tall target, and no turn at all.
  const Turn turns[] = {{{3, 2, 60, 47}, {0, 0, 36, 22}, 0.5235988f},
                        {{-9, 5, 70, 30}, {4, 3, 30, 20}, -2.1f},
                        {{10, 10, 17, 60}, {0, 0, 36, 22}, 3.3f},
                        {{0, 0, 63, 63}, {2, 1, 35, 21}, 0.0f}};
  for (const Turn& t : turns)
    for (int32_t mode : {1, 12, 15, 22})
      for (uint32_t alpha : {255u, 100u}) {
        // Both bitmaps start with the same ground and clip, so any difference comes from the blit
        // itself.
        YBitmap drawn({64, 64}), expected({64, 64});
        drawn.Fill(0x80402010u);
        expected.Fill(0x80402010u);
        drawn.SetClipRect({1, 1, 62, 61});
        expected.SetClipRect({1, 1, 62, 61});
        YDrawerToYBitmap drawer(&drawn);
        drawer.RotatedBlt(t.dest, &source, t.source, t.angle, static_cast<uint8_t>(alpha), mode);
        TurnedModel(expected, t.dest, source, t.source, t.angle, alpha, mode);
        for (int32_t y = 0; y < 64; ++y)
          for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(drawn.PixelAt(x, y), expected.PixelAt(x, y))
                << "angle " << t.angle << " mode " << mode << " at " << x << "," << y;
      }
}

}  // namespace
