/*
 * Draws a bitmap into a rectangle as a frame of nine parts, centred on a point, or fitted to a
 * width. PaintBitmapLayout cuts destination and source into corners, edge strips and a centre, and
 * sends strips and centre through PaintBitmapPart, where a flag picks the way to fill. Rectangles
 * include their right and bottom edges, so 0 to 9 spans ten pixels and neighbouring parts meet
 * without overlap. A bitmap without pixels is skipped at each entry.
 */
#include <algorithm>
#include <cmath>

#include "core/yexception.h"
#include "gui/draw/ydrawer.h"
#include "gui/image/ybitmap.h"

namespace {

// Zero sizes count as missing, which also keeps PaintBitmapFullWidth from dividing by a zero width
// or height.
bool HasPixels(const YBitmap* bitmap) {
  return bitmap != nullptr && bitmap->GetWidth() > 0 && bitmap->GetHeight() > 0;
}

}  // namespace

void YDrawer::PaintBitmapPart(YRect dest, const YBitmap* bitmap, YRect source, uint8_t flag,
                              uint8_t alpha, int32_t mode) {
  // Bit 4 leaves the part unpainted whatever the other bits say, so 5 draws nothing, while 8
  // reaches the default case and throws.
  if (!HasPixels(bitmap) || (flag & 4) != 0) return;
  switch (flag) {
    case 0:
      StretchBlt(dest, bitmap, source, alpha, mode);
      return;
    case 1:
      StretchBltV(dest, bitmap, source, alpha, mode);
      return;
    case 2:
      StretchBltH(dest, bitmap, source, alpha, mode);
      return;
    case 3:
      PatBlt(dest, bitmap, source, alpha, mode);
      return;
    default:
      ThrowYException(YString("Invalid bitmap layout flags specified for processing."), 0);
  }
}

double YDrawer::PaintBitmapLayout(YRect d, const YBitmap* bitmap, YRect s, YPoint border,
                                  uint8_t centreFlag, uint8_t topBottomFlag, uint8_t leftRightFlag,
                                  uint8_t alpha, int32_t mode, double scale) {
  if (!HasPixels(bitmap)) return 1.0;
  const int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
  const bool unit = std::fabs(scale - 1) < 1e-10;
  // Equal sizes need no cutting: one copy gives the same picture. With a border this holds only at
  // scale 1, since another scale resizes the corners.
  if (static_cast<int64_t>(d.right) - d.left == static_cast<int64_t>(s.right) - s.left &&
      static_cast<int64_t>(d.bottom) - d.top == static_cast<int64_t>(s.bottom) - s.top &&
      ((border.x == 0 && border.y == 0) || unit)) {
    BitBlt(d, bitmap, {s.left, s.top}, alpha, mode);
    return 1.0;
  }
  // The limit leaves at least one centre column and row between the borders: a bitmap 10 wide
  // allows 4, so columns 4 and 5 stay for the centre.
  const int32_t bx = std::min(border.x, (w - 1) / 2), by = std::min(border.y, (h - 1) / 2);
  if (bx <= 0 && by <= 0) {
    PaintBitmapPart(d, bitmap, s, centreFlag, alpha, mode);
    return 1.0;
  }
  const int64_t width = static_cast<int64_t>(d.right) - d.left;
  const int64_t height = static_cast<int64_t>(d.bottom) - d.top;
  int32_t mx = bx, my = by;
  bool stretchedCorners = false;
  // The full borders are kept only at scale 1 and when both fit. Otherwise one scale serves both
  // axes, so corners keep their proportions. With d from 0 to 11 and bx 8, 12 pixels cannot hold
  // 16, the scale drops to 11/16, and mx becomes 5, leaving 5 to 6 for the centre.
  if (!(width + 1 >= 2 * int64_t{bx} && height + 1 >= 2 * int64_t{by} && unit)) {
    if (bx >= 1) scale = std::min(scale, static_cast<double>(width) / (2.0 * bx));
    if (by > 0) scale = std::min(scale, static_cast<double>(height) / (2.0 * by));
    mx = static_cast<int32_t>(std::trunc(bx * scale));
    my = static_cast<int32_t>(std::trunc(by * scale));
    stretchedCorners = true;
  }
  // A border scaled below one pixel is dropped, and the centre and side strips then take its room.
  // Corners need both mx and my.
  if (my >= 1) {
    PaintBitmapPart({d.left + mx, d.top, d.right - mx, d.top + my - 1}, bitmap,
                    {s.left + bx, s.top, s.right - bx, s.top + by - 1}, topBottomFlag, alpha, mode);
    PaintBitmapPart({d.left + mx, d.bottom - my + 1, d.right - mx, d.bottom}, bitmap,
                    {s.left + bx, s.bottom - by + 1, s.right - bx, s.bottom}, topBottomFlag, alpha,
                    mode);
    if (mx >= 1) {
      const YRect corners[4] = {{d.left, d.top, d.left + mx - 1, d.top + my - 1},
                                {d.left, d.bottom - my + 1, d.left + mx - 1, d.bottom},
                                {d.right - mx + 1, d.top, d.right, d.top + my - 1},
                                {d.right - mx + 1, d.bottom - my + 1, d.right, d.bottom}};
      if (stretchedCorners) {
        const YRect from[4] = {{s.left, s.top, s.left + bx - 1, s.top + by - 1},
                               {s.left, s.bottom - by + 1, s.left + bx - 1, s.bottom},
                               {s.right - bx + 1, s.top, s.right, s.top + by - 1},
                               {s.right - bx + 1, s.bottom - by + 1, s.right, s.bottom}};
        for (int i = 0; i < 4; ++i) StretchBlt(corners[i], bitmap, from[i], alpha, mode);
      } else {
        // Unscaled corners have mx == bx and my == by, so the start point in the source is enough
        // for a plain copy.
        const YPoint from[4] = {{s.left, s.top},
                                {s.left, s.bottom - my + 1},
                                {s.right - mx + 1, s.top},
                                {s.right - mx + 1, s.bottom - my + 1}};
        for (int i = 0; i < 4; ++i) BitBlt(corners[i], bitmap, from[i], alpha, mode);
      }
    }
  }
  if (mx >= 1) {
    PaintBitmapPart({d.left, d.top + my, d.left + mx - 1, d.bottom - my}, bitmap,
                    {s.left, s.top + by, s.left + bx - 1, s.bottom - by}, leftRightFlag, alpha,
                    mode);
    PaintBitmapPart({d.right - mx + 1, d.top + my, d.right, d.bottom - my}, bitmap,
                    {s.right - bx + 1, s.top + by, s.right, s.bottom - by}, leftRightFlag, alpha,
                    mode);
  }
  PaintBitmapPart({d.left + mx, d.top + my, d.right - mx, d.bottom - my}, bitmap,
                  {s.left + bx, s.top + by, s.right - bx, s.bottom - by}, centreFlag, alpha, mode);
  // The scale may be smaller than the one passed in, and tells the caller what the corners were
  // drawn with.
  return scale;
}

void YDrawer::PaintBitmapCentred(YPoint centre, const YBitmap* bitmap, YSize size, uint8_t alpha,
                                 int32_t mode) {
  if (!HasPixels(bitmap)) return;
  // Halves round down: size 5 at centre 10 covers 8 to 12, size 4 covers 8 to 11.
  const int32_t left = centre.x - size.width / 2, top = centre.y - size.height / 2;
  StretchBlt(YRect{left, top, left + size.width - 1, top + size.height - 1}, bitmap,
             {0, 0, bitmap->GetWidth() - 1, bitmap->GetHeight() - 1}, alpha, mode);
}

void YDrawer::PaintBitmapCentred(YPoint centre, const YBitmap* bitmap, YSize size, uint8_t alpha,
                                 YBlendMode mode) {
  PaintBitmapCentred(centre, bitmap, size, alpha, BlendModeValue(mode));
}

void YDrawer::PaintBitmapFullWidth(YRect d, const YBitmap* bitmap, int32_t repeatRows, YColor fill,
                                   uint8_t alpha, int32_t mode) {
  // An image that failed to load has no size to keep the aspect of.
  if (!HasPixels(bitmap)) return;
  const int64_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
  const int64_t n = std::clamp<int64_t>(repeatRows, 0, h);
  // The height that keeps the aspect at the full width of d, in 64 bits because the product can
  // exceed 32. The last n source rows are held back to fill what is left below. A 100 by 50 bitmap
  // over 200 columns gives m = 100; with n = 10 and top 0, source rows 0 to 39 cover 0 to 79, and
  // rows 40 to 49 stretch from 80 to d.bottom.
  const int64_t m = h * (static_cast<int64_t>(d.right) - d.left + 1) / w;
  int64_t o = d.top + m - 1;
  int64_t lastRow = h - 1;
  if (n > 0) {
    o -= n * m / h;
    lastRow = h - 1 - n;
  }
  const auto clamp32 = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  StretchBlt(YRect{d.left, d.top, d.right, clamp32(o)}, bitmap,
             {0, 0, static_cast<int32_t>(w - 1), static_cast<int32_t>(lastRow)}, alpha, mode);
  if (d.right < d.left || o >= d.bottom) return;
  const YRect below{d.left, clamp32(o + 1), d.right, d.bottom};
  if (n > 0) {
    StretchBlt(below, bitmap,
               {0, static_cast<int32_t>(lastRow + 1), static_cast<int32_t>(w - 1),
                static_cast<int32_t>(h - 1)},
               alpha, mode);
  } else if ((fill >> 24) != 0) {
    // Adding 1 lets full opacity pass unchanged: fill alpha 255 with alpha 128 gives 256 * 128 >>
    // 8 = 128.
    const uint32_t a = (((fill >> 24) + 1) * alpha) >> 8;
    FillRectangle(below, (fill & 0xFFFFFFu) | (a << 24), mode);
  }
}
