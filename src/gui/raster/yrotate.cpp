#include "gui/raster/yrotate.h"

#include <algorithm>
#include <cmath>

#include "gui/raster/yblendrules.h"

namespace {

template <int Mode>
void Put(uint32_t& px, uint32_t s, uint32_t g) {
  yblend::Blend<Mode>(px, s, yblend::EffectiveAlpha(s >> 24, g));
}

template <int Mode>
struct RotatedRoutine {
  static void Run(YBitmap& target, YRect dest, const YBitmap& source, const YRect& s, float angle,
                  uint32_t g) {
    const YRect whole = dest;
    // A destination one pixel wide or high has no step (0 / 0 would sample at NaN), and a
    // source rectangle read from a style file is held inside the source bitmap.
    if (whole.right == whole.left || whole.bottom == whole.top || !std::isfinite(angle)) return;
    const float sl = std::max(static_cast<float>(s.left), 0.0f);
    const float st = std::max(static_cast<float>(s.top), 0.0f);
    const float sr =
        std::min(static_cast<float>(s.right), static_cast<float>(source.GetWidth() - 1));
    const float sb =
        std::min(static_cast<float>(s.bottom), static_cast<float>(source.GetHeight() - 1));
    if (!(sl <= sr) || !(st <= sb)) return;
    const float sn = std::sin(angle), cs = std::cos(angle);
    if (target.ClipRectangle(dest)) return;
    const float cx = (sl + sr) * 0.5f, cy = (st + sb) * 0.5f;
    const float rx = 1.0f / static_cast<float>(static_cast<int64_t>(whole.right) - whole.left);
    const float ry = 1.0f / static_cast<float>(static_cast<int64_t>(whole.bottom) - whole.top);
    for (int32_t row = dest.top; row <= dest.bottom; ++row) {
      const float v =
          static_cast<float>(static_cast<int64_t>(row) - whole.top) * (sb - st) * ry + (st - cy);
      uint32_t* out = target.GetRow(row);
      for (int32_t col = dest.left; col <= dest.right; ++col) {
        const float u =
            static_cast<float>(static_cast<int64_t>(col) - whole.left) * (sr - sl) * rx + (sl - cx);
        const float x = u * cs + cx - v * sn;
        if (x < sl || x > sr) continue;
        const float y = v * cs + (u * sn + cy);
        if (y < st || y > sb) continue;
        Put<Mode>(out[col], source.GetPixelBilinear(x, y), g);
      }
    }
  }
};

template <int Mode>
struct ArcRoutine {
  static void Run(YBitmap& target, YRect dest, const YBitmap& source, const YRect& s, double angle1,
                  double angle2, uint32_t g) {
    const double cx = (static_cast<double>(dest.left) + dest.right) * 0.5;
    const double cy = (static_cast<double>(dest.top) + dest.bottom) * 0.5;
    float x0 = static_cast<float>(s.left), y0 = static_cast<float>(s.top);
    float x1 = static_cast<float>(s.right), y1 = static_cast<float>(s.bottom);
    if (!(x0 < static_cast<float>(source.GetWidth())) ||
        !(y0 < static_cast<float>(source.GetHeight())))
      return;
    float kx, ky;
    if (!target.ClipStretch(dest, source.GetSize(), x0, y0, x1, y1, kx, ky)) return;
    const double low = std::min(angle1, angle2), high = std::max(angle1, angle2);
    const int32_t lastX = source.GetWidth() - 1, lastY = source.GetHeight() - 1;
    for (int32_t row = dest.top; row <= dest.bottom; ++row) {
      const double dy = row - cy;
      const float y = y0 + static_cast<float>(row - dest.top) * ky;
      const int32_t sy = std::clamp(static_cast<int32_t>(y), 0, lastY);
      uint32_t* out = target.GetRow(row);
      for (int32_t col = dest.left; col <= dest.right; ++col) {
        const double dx = col - cx;
        const double phi =
            (std::fabs(dx) < 1e-10 && std::fabs(dy) < 1e-10) ? 0.0 : std::atan2(dy, dx);
        double psi = phi + 4.71238898038469;
        if (psi > 6.283185307179586) psi = phi - 1.5707963267948966;
        if (psi < low || psi > high) continue;
        const float x = x0 + static_cast<float>(col - dest.left) * kx;
        const int32_t sx = std::clamp(static_cast<int32_t>(x), 0, lastX);
        Put<Mode>(out[col], source.PixelAt(sx, sy), g);
      }
    }
  }
};

bool Usable(const YBitmap& b) { return !b.IsPalette() && !b.IsEmpty(); }

}  // namespace

void BlendRotated(int32_t mode, YBitmap& target, YRect dest, const YBitmap& source,
                  const YRect& sourceRect, float angle, uint8_t alpha) {
  if (!Usable(target) || !Usable(source)) return;
  yblend::Dispatch<RotatedRoutine>(mode, target, dest, source, sourceRect, angle, uint32_t{alpha});
}

void BlendArc(int32_t mode, YBitmap& target, YRect dest, const YBitmap& source,
              const YRect& sourceRect, double angle1, double angle2, uint8_t alpha) {
  if (!Usable(target) || !Usable(source)) return;
  yblend::Dispatch<ArcRoutine>(mode, target, dest, source, sourceRect, angle1, angle2,
                               uint32_t{alpha});
}
