// Turning element records into drawer calls: which state a visual state paints, the
// colorized copies of images, value strips, rotation and arcs, and the shape over them.
#include <algorithm>
#include <cmath>

#include "gui/controlbase/ycontrol.h"
#include "gui/draw/ydrawer.h"
#include "gui/draw/ystyleshape.h"
#include "gui/image/ycolorhelpers.h"
#include "gui/style/ybasestyle.h"
#include "gui/style/ystyleelement.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

uint8_t Alpha(uint32_t color) { return static_cast<uint8_t>(color >> 24); }

// The colorize colour with its alpha scaled by the low byte of the amount.
uint32_t ColorizeTarget(uint32_t color, int32_t amount) {
  // Adding 1 to the alpha lets an amount of 255 keep it unchanged: alpha 127 gives 128 * 255 >> 8
  // = 127.
  const uint32_t alpha = ((Alpha(color) + 1u) * static_cast<uint32_t>(amount & 255)) >> 8;
  return (color & 0x00FFFFFFu) | (alpha << 24);
}

// Factor 255 returns the colour as it was and factor 0 makes it transparent. Alpha 255 with factor
// 128 gives 128 * 256 >> 8 = 128, and an alpha of 0 stays 0 for every factor.
uint32_t ScaleAlpha(uint32_t color, uint8_t factor) {
  const uint32_t alpha = (factor * (Alpha(color) + 1u)) >> 8;
  return (color & 0x00FFFFFFu) | (alpha << 24);
}

// Without a control the result is 0, whose zero alpha means "no colorization" to the callers here.
YColor ColorizationOf(YControl* control) { return control != nullptr ? control->GetColorization() : 0; }

}  // namespace

// Returns a tinted copy of the bitmap from a small cache kept in order of last use. Only the
// colour is compared, so an image has to be asked with the same colorization settings each time.
// The reference stays good until a later call drops that entry.
const YBitmap& YStyleImage::GetColorized(uint32_t color, const YColorization& colorization) const {
  for (size_t i = 0; i < colorizeCache.size(); ++i) {
    if (colorizeCache[i].color != color) continue;
    // Moves the hit to the front and shifts the entries before it back by one: with A B C and a
    // hit on C the order becomes C A B.
    if (i != 0) std::rotate(colorizeCache.begin(), colorizeCache.begin() + i, colorizeCache.begin() + i + 1);
    return *colorizeCache.front().bitmap;
  }
  // Trimming takes the entries unused for longest, at the back. It runs before the insertion, so
  // the cache holds at most kColorizeCacheKept + 1 copies.
  if (colorizeCache.size() > kColorizeCacheKept) colorizeCache.resize(kColorizeCacheKept);
  auto copy = std::make_unique<YBitmap>();
  copy->CopyFrom(bitmap);
  const uint32_t tint = ColorizeTarget(color, colorization.changecolorbycolorize);
  // A bitmap with a palette is tinted through its 256 entries and its pixels stay untouched;
  // without one, each pixel is blended.
  uint32_t* colors = copy->GetPalette();
  int64_t count = 256;
  if (colors == nullptr) {
    colors = copy->GetPixels();
    // Widened before the multiplication so that a large bitmap cannot overflow 32 bits.
    count = static_cast<int64_t>(copy->GetWidth()) * copy->GetHeight();
  }
  if (colors != nullptr) {
    for (int64_t i = 0; i < count; ++i)
      BlendColorHSV(colors[i], tint, colorization.saturation2 != 0, colorization.brightness != 0,
                    colorization.algorithm);
  }
  colorizeCache.insert(colorizeCache.begin(), CachedColorization{color, std::move(copy)});
  return *colorizeCache.front().bitmap;
}

// Maps the flags to a state index and falls back when that state was not loaded. The indexes are 0
// normal, 1 focused, 2 highlighted, 3 both, 4 clicked, 5 clicked and highlighted, 6 disabled.
// State 0 is the last resort and is returned without a test. With just 0 and 2 loaded, a clicked
// and highlighted element paints 2.
int32_t YStyleElement::ChooseState(uint8_t s) const {
  const auto present = [this](int32_t i) { return states[i].loaded != 0; };
  const bool hl = (s & kStateHighlighted) != 0;
  if ((s & kStateEnabled) == 0) return present(6) ? 6 : 0;
  if ((s & kStateClicked) != 0) {
    if (hl && present(5)) return 5;
    if (present(4)) return 4;
  }
  // A clicked element without a loaded clicked state arrives here and is treated as if it were not
  // clicked.
  if ((s & kStateFocused) == 0) return hl && present(2) ? 2 : 0;
  // Focus outranks highlight: the plain focused state is tried before the highlighted one.
  if (hl && present(3)) return 3;
  if (present(1)) return 1;
  return hl && present(2) ? 2 : 0;
}

// Indexes by the flags alone, without the fallback of ChooseState. An element with just state 0
// loaded can therefore still change its opacity when clicked or disabled.
uint8_t YStyleElement::ChooseAlpha(uint8_t s) const {
  const bool hl = (s & kStateHighlighted) != 0;
  if ((s & kStateEnabled) == 0) return stateAlpha[6];
  if ((s & kStateClicked) != 0) return stateAlpha[hl ? 5 : 4];
  return stateAlpha[((s & kStateFocused) != 0 ? 1 : 0) + (hl ? 2 : 0)];
}

void YStyleElement::PaintState(YControl* control, YDrawer& drawer, const YRect& rect,
                               uint8_t visualState, bool stretch) const {
  states[ChooseState(visualState)].Paint(control, drawer, rect, ChooseAlpha(visualState), stretch);
}

// Both outputs are set before the early return, so a caller gets the record's own colours when
// there is no control or its colorization is transparent. Fill and border have separate amounts,
// and an amount of 0 leaves that colour untinted.
void YStyleState::GetColors(YControl* control, uint32_t& fill, uint32_t& border) const {
  fill = rectangle.color;
  border = rectangle.rectanglecolor;
  const YColor colorize = ColorizationOf(control);
  if (Alpha(colorize) == 0) return;
  const YColorization& c = settings.colorization;
  if (c.changecolorbycolorize > 0)
    BlendColorHSV(fill, ColorizeTarget(colorize, c.changecolorbycolorize), c.saturation2 != 0,
                  c.brightness != 0, c.algorithm);
  if (c.changerectcolorbycolorize > 0)
    BlendColorHSV(border, ColorizeTarget(colorize, c.changerectcolorbycolorize), c.saturation2 != 0,
                  c.brightness != 0, c.algorithm);
}

// Stores in the control whether its content is to be drawn inverted. The control must not be null.
// The result is true only if the hint was copied from a parent, whose own hint has to be set
// beforehand.
bool YStyleState::ApplyInversion(YControl* control, const YBaseStyle& style) const {
  switch (rectangle.inversion) {
    case kNotInverted:
      control->flags.styleHint = 0;
      return false;
    case kInverted:
      control->flags.styleHint = 1;
      return false;
    case kInvertedByParent:
      control->flags.styleHint = control->parent != nullptr ? control->parent->flags.styleHint : 0;
      return control->parent != nullptr;
    default: {
      // The automatic choice judges the fill after tinting, so the hint follows the control's
      // colorization. The alpha of the fill plays no part.
      uint32_t fill = 0;
      uint32_t border = 0;
      GetColors(control, fill, border);
      const uint32_t r = (fill >> 16) & 255u;
      const uint32_t g = (fill >> 8) & 255u;
      const uint32_t b = fill & 255u;
      // The weights add up to 65535, which keeps the weighted sum within a byte. Pure red gives
      // 255 * 19595 >> 16 = 76, below the default limit of 128, while the largest channel would
      // give 255 and set the hint.
      const uint32_t brightness = style.GetMetric(kMetricAutoColorInvertPhysical) != 0
                                      ? (r * 19595u + g * 38469u + b * 7471u) >> 16
                                      : std::max({r, g, b});
      control->flags.styleHint =
          static_cast<int32_t>(brightness) >= style.GetMetric(kMetricAutoColorInvertLimit) ? 1 : 0;
      return false;
    }
  }
}

// Derives the second gradient colour by moving the brightest channel by the gradient amount,
// darker from 128 up and lighter below, and scaling the others in proportion to keep the hue.
// 0xFF804020 with gradient 40 has m = 128 and t = 88, which gives 0xFF582C16.
uint32_t YStyleState::GetGradientColor(uint32_t fill) const {
  const int32_t g = rectangle.gradient;
  if (g <= 0) return fill;
  const int32_t r = static_cast<int32_t>((fill >> 16) & 255u);
  const int32_t gr = static_cast<int32_t>((fill >> 8) & 255u);
  const int32_t b = static_cast<int32_t>(fill & 255u);
  const int32_t m = std::max({r, gr, b});
  const int32_t t = m >= 128 ? std::max(m - g, 0) : std::min(m + g, 255);
  const uint32_t alpha = fill & 0xFF000000u;
  // Black has no channel to scale and would divide by zero, so it becomes a grey of brightness t.
  if (m == 0) return alpha | static_cast<uint32_t>(t) * 0x010101u;
  return alpha | static_cast<uint32_t>(r * t / m) << 16 | static_cast<uint32_t>(gr * t / m) << 8 |
         static_cast<uint32_t>(b * t / m);
}

// Paints the image that suits the rectangle, then the shape on top. c is the opacity of the visual
// state, and r includes its right and bottom edges.
void YStyleState::Paint(YControl* control, YDrawer& drawer, const YRect& r, uint8_t c,
                        bool stretch) const {
  const YColor colorize = ColorizationOf(control);
  const YStyleImage* image = nullptr;
  // A lone image is used at any size, without a look at its minimums.
  if (images.size() == 1) {
    image = images.front().get();
  } else {
    const int32_t w = r.right - r.left + 1;
    const int32_t h = r.bottom - r.top + 1;
    // The first image that fits wins, so one with larger minimums is reached only if it is listed
    // before the smaller ones. If none fits, just the shape is painted.
    for (const auto& candidate : images) {
      if (candidate->settings.minw <= w && candidate->settings.minh <= h) {
        image = candidate.get();
        break;
      }
    }
  }
  const uint8_t imageAlpha = static_cast<uint8_t>(((rectangle.alpha + 1u) * c) >> 8);
  const YBlendMode mode = rectangle.op;
  // The size test also protects the division by the bitmap width further down.
  if (image != nullptr && image->bitmap.GetWidth() > 0 && image->bitmap.GetHeight() > 0) {
    const YBitmap* bitmap = &image->bitmap;
    if (Alpha(colorize) != 0 && settings.colorization.changecolorbycolorize > 0)
      bitmap = &image->GetColorized(colorize, settings.colorization);
    const int32_t bw = bitmap->GetWidth();
    const int32_t bh = bitmap->GetHeight();
    const YRect whole{0, 0, bw - 1, bh - 1};
    const double value = valueRef != nullptr ? std::clamp(*valueRef, 0.0, 1.0) : 0.0;
    if (!stretch) {
      drawer.PaintAlignedBitmap(r, bitmap, whole, 0, imageAlpha, mode, -1, -1);
    } else if (enablerotation != 0 && valueRef != nullptr) {
      // Value 0 leaves the image upright. With a base angle of pi/4 the full turn is -3pi/2, so
      // value 0.5 gives -3pi/4.
      const double angle = (2 * baseangle - 2 * kPi) * value;
      drawer.RotatedBlt(r, bitmap, whole, static_cast<float>(angle), imageAlpha, mode);
    } else if (valueRef != nullptr) {
      // A strip shorter than it is wide still holds one frame; an index past the strip
      // would read above or below the bitmap.
      const int32_t frames = std::max(1, bh / bw);
      // The strip holds square frames one above the other. A 40 by 400 bitmap has 10 frames; value
      // 0.5 rounds 4.5 to frame 5, which covers rows 200 to 239.
      const int32_t index = std::clamp(static_cast<int32_t>(std::lround((frames - 1) * value)), 0, frames - 1);
      const YRect frame{0, index * bw, bw - 1, std::min(index * bw + bw - 1, bh - 1)};
      if (arc != 0) {
        const double start = arcStartRef != nullptr ? *arcStartRef : 0.0;
        // A full range paints the complete frame without cutting an arc; the tolerances absorb
        // rounding in the two values.
        if (start < 0.0001 && value > 0.9999) {
          drawer.StretchBlt(r, bitmap, frame, imageAlpha, mode);
        } else {
          // The arc leaves a gap of twice the base angle. With pi/4 the sweep is 3pi/2, so start 0
          // and value 0.5 cut from pi/4 to pi.
          const double sweep = 2 * kPi - 2 * baseangle;
          drawer.StretchBltArc(r, bitmap, frame, start * sweep + baseangle, value * sweep + baseangle,
                               imageAlpha, mode);
        }
      } else {
        drawer.PaintBitmapLayout(r, bitmap, frame, {image->settings.hcorner, image->settings.vcorner},
                                 image->settings.fill, image->settings.hfill, image->settings.vfill,
                                 imageAlpha, mode, 1.0);
      }
    } else {
      drawer.PaintBitmapLayout(r, bitmap, whole, {image->settings.hcorner, image->settings.vcorner},
                               image->settings.fill, image->settings.hfill, image->settings.vfill,
                               imageAlpha, mode, 1.0);
    }
  }

  if (Alpha(rectangle.color) == 0 && Alpha(rectangle.rectanglecolor) == 0) return;
  uint32_t fill = 0;
  uint32_t border = 0;
  GetColors(control, fill, border);
  // The shape is dimmed by c alone; rectangle.alpha went into the image.
  fill = ScaleAlpha(fill, c);
  border = ScaleAlpha(border, c);
  YStyleShape shape;
  // The border insets each side and the offset shifts the whole shape: from 0 to 99 with border 3
  // and offset 1 it runs from 4 to 97.
  shape.left = r.left + rectangle.rectangleborderx + rectangle.rectangleofsx;
  shape.top = r.top + rectangle.rectanglebordery + rectangle.rectangleofsy;
  shape.right = r.right - rectangle.rectangleborderx + rectangle.rectangleofsx;
  shape.bottom = r.bottom - rectangle.rectanglebordery + rectangle.rectangleofsy;
  constexpr YBlendMode kCopy = YBlendMode::Copy;
  constexpr YBlendMode kAlphaBlend = YBlendMode::AlphaBlend;
  // A translucent shape in copy mode would replace the image instead of tinting it, so each part
  // blends unless it is opaque. The test comes after the scaling by c, which can make an opaque
  // colour translucent.
  if (mode == kCopy && !images.empty()) {
    shape.fillMode = Alpha(fill) == 255 ? kCopy : kAlphaBlend;
    shape.borderMode = Alpha(border) == 255 ? kCopy : kAlphaBlend;
  } else {
    shape.fillMode = shape.borderMode = mode;
  }
  shape.borderWidth = rectangle.linewidth;
  shape.cornerSize = rectangle.cornersize;
  shape.borderColor = border;
  shape.fillColor = fill;
  // Taken from the tinted and dimmed fill, so both ends of the gradient share one alpha.
  shape.gradientColor = GetGradientColor(fill);
  shape.gradientKind = rectangle.gradienttype;
  shape.type = rectangle.cornertype;
  drawer.PaintShape(shape);
}
