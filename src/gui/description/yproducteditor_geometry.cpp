// The product editor's geometry and background: the window keeps the image's aspect ratio,
// every placed control sits at its design rectangle times the layout scale, and the
// background is the image scaled to the window's width with the band below it filled or
// stretched.
#include <algorithm>
#include <cmath>

#include "gui/draw/ydrawer.h"
#include "gui/description/yproducteditor.h"
#include "plugin/yaudioplugin.h"

namespace {

int32_t Nearest(double x) { return static_cast<int32_t>(std::nearbyint(x)); }

constexpr YBlendMode kAlphaBlend = YBlendMode::AlphaBlend;
constexpr YBlendMode kCopy = YBlendMode::Copy;

// The image scaled to the rectangle's width, keeping its aspect. With bottom rows its last
// rows are stretched down to the rectangle's bottom edge; without, the height left below it
// takes the colour (an alpha of 0 leaves it unpainted).
void DrawImageWithBottom(YDrawer& drawer, YRect rect, const YBitmap& image, int32_t bottomRows,
                         YColor colour, uint8_t alpha, YBlendMode mode) {
  const int32_t w = image.GetWidth();
  const int32_t h = image.GetHeight();
  const int32_t width = rect.right - rect.left + 1;
  if (w <= 0 || h <= 0 || width <= 0 || rect.bottom < rect.top) return;
  const int32_t k = std::clamp(bottomRows, 0, h);
  const int32_t topRows = h - k;
  const int32_t topHeight =
      static_cast<int32_t>(static_cast<int64_t>(topRows) * width / w);
  if (topRows > 0 && topHeight > 0) {
    drawer.StretchBlt(YRect{rect.left, rect.top, rect.right, rect.top + topHeight - 1}, &image,
                      YRect{0, 0, w - 1, topRows - 1}, alpha, mode);
  }
  const int32_t below = rect.top + topHeight;
  if (below > rect.bottom) return;
  if (k > 0) {
    drawer.StretchBlt(YRect{rect.left, below, rect.right, rect.bottom}, &image,
                      YRect{0, topRows, w - 1, h - 1}, alpha, mode);
    return;
  }
  const uint32_t colourAlpha = colour >> 24;
  if (colourAlpha == 0) return;
  const uint32_t scaled = colourAlpha * alpha / 255;
  drawer.FillRectangle(YRect{rect.left, below, rect.right, rect.bottom},
                       (colour & 0x00FFFFFFu) | (scaled << 24), kAlphaBlend);
}

}  // namespace

YSize CustomPluginEditor::GetDesignSize() const {
  if (background.entries.empty()) return YSize{};
  return background.entries.back()->GetSize();
}

YRect CustomPluginEditor::ConstrainWindowSize(YRect proposed) {
  const YSize design = GetDesignSize();
  // Without a background (a rebuild that failed) there is no ratio to keep.
  if (design.width <= 0 || design.height <= 0) return proposed;
  const int32_t w = proposed.right - proposed.left + 1;
  const int32_t h = proposed.bottom - proposed.top + 1;
  YRect result = proposed;
  if (design.width < design.height) {
    result.right = proposed.left + static_cast<int32_t>(static_cast<int64_t>(design.width) * h / design.height) - 1;
  } else {
    result.bottom = proposed.top + static_cast<int32_t>(static_cast<int64_t>(w) * design.height / design.width) - 1;
  }
  return result;
}

void CustomPluginEditor::UpdateGeometry() {
  int32_t d = GetDisplayedWidth();
  int32_t e = GetDisplayedHeight();
  if (plugin != nullptr) {
    double s = GetSystem()->GetDisplayScale(this);
    if (!std::isfinite(s) || s <= 0) s = 1.0;
    plugin->StoredEditorSize[0] = Nearest(d / s);
    plugin->StoredEditorSize[1] = Nearest(e / s);
  }
  const YSize design = GetDesignSize();
  if (plugin != nullptr && !plugin->ResizableEditor) {
    d = Nearest(design.width * scaleX);
    e = Nearest(design.height * scaleY);
    SetFixedSize(d, e);
  }
  YAudioPluginEditor::UpdateGeometry();
  // The back buffer keeps what was painted, so a frame repaints only what changed: the
  // meters, a moved knob. A new window size still paints the whole buffer.
  if (flags.hasNativeWindow) flags.fullRepaint = 0;
  backgroundRect = YRect{0, 0, d - 1, e - 1};
  const double m = design.width > 0 ? static_cast<double>(d) / design.width : 1.0;
  layoutScale[0] = layoutScale[1] = m;
  for (const YEditorPlacement& entry : placements) {
    YControl* control = entry.control;
    control->position = YPoint{Nearest(entry.left * m), Nearest(entry.top * m)};
    control->SetFixedSize(Nearest((entry.right - entry.left + 1) * m),
                          Nearest((entry.bottom - entry.top + 1) * m));
    if (entry.scaleX != nullptr) *entry.scaleX = m;
    if (entry.scaleY != nullptr) *entry.scaleY = m;
  }
}

void CustomPluginEditor::OnNativeWindowOpened() {
  flags.moveToScreenCenter = 0;
  YControl::RelayoutWindow();
}

void CustomPluginEditor::RescaleWindow(double oldScale, double newScale) {
  YAudioPluginEditor::RescaleWindow(oldScale, newScale);
  // The minimum the first build set is in the pixels of that build's scale: left there, a
  // window moved to a display of twice the scale could shrink to a quarter of its size.
  if (plugin == nullptr || !plugin->ResizableEditor || !(newScale > 0) || !std::isfinite(newScale)) return;
  const YSize design = GetDesignSize();
  minimalSize = {Nearest(design.width * newScale * 0.5) / 2, Nearest(design.height * newScale * 0.5) / 2};
}

int32_t CustomPluginEditor::GetResizingBorderSize() { return Nearest(resizingBorder * layoutScale[0]); }

void CustomPluginEditor::Paint(YDrawer& drawer) {
  const int32_t width = GetDisplayedWidth();
  const int32_t height = GetDisplayedHeight();
  if (background.GetCount() == 0) {
    drawer.FillRectangle(YRect{0, 0, width - 1, height - 1}, 0xFF000000u, kAlphaBlend);
    return;
  }
  const int32_t rectWidth = backgroundRect.right - backgroundRect.left + 1;
  const int32_t rectHeight = backgroundRect.bottom - backgroundRect.top + 1;
  bool filled = false;
  if ((bottomColor >> 24) != 0 && bottomStretch == 0 && (rectWidth < width || rectHeight < height)) {
    drawer.FillRectangle(YRect{0, 0, width - 1, height - 1}, bottomColor, kAlphaBlend);
    filled = true;
  }
  const YBitmap& image = background.Select(rectWidth, true);
  const int32_t w = image.GetWidth();
  const int32_t h = image.GetHeight();
  if (w <= 0 || h <= 0) return;
  const int32_t designHeight = GetDesignSize().height;
  int32_t k = 0;
  if (bottomStretch != 0) {
    k = designHeight > 0 ? static_cast<int32_t>(static_cast<int64_t>(bottomStretch) * h / designHeight) : 0;
    k = std::max(k, 1);
  }
  if (filled) {
    drawer.StretchBlt(backgroundRect, &image, YRect{0, 0, w - 1, h - 1}, 255, kCopy);
    return;
  }
  DrawImageWithBottom(drawer, backgroundRect, image, k, bottomColor, 255, kCopy);
}
