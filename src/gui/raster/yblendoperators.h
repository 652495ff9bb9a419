#pragma once
// The blend rules as the per-pixel operators that the rasterizer's primitives call one pixel at
// a time (circles, lines, rounded shapes, polygon rims). Each changes one destination pixel
// that the caller has already clipped; none tests bounds.
//
// Solid-colour operators take the colour word (blue, green, red and the colour's alpha) and a
// coverage whose low 8 bits count. Source-pixel operators take the colour word whose alpha
// byte is the global alpha and a copy of the sampled source pixel, whose alpha byte they
// replace by the effective alpha first. The pair operators of CopyS and CopyV take the
// destination pixel and a colour word whose alpha byte already holds the effective alpha; they
// leave the converted colour in its blue, green and red.
#include <cstdint>

#include "gui/image/ybitmap.h"
#include "gui/raster/yblendrules.h"

namespace yblend {

template <int Mode>
inline void BlendPixel(const uint32_t* colour, YBitmap& target, int32_t x, int32_t y,
                       uint32_t coverage) {
  Blend<Mode>(target.PixelAt(x, y), *colour, EffectiveAlpha(*colour >> 24, coverage));
}

template <int Mode>
inline void BlendSourcePixel(const uint32_t* colourWord, YBitmap& target, int32_t x, int32_t y,
                             uint32_t* source) {
  const uint32_t m = EffectiveAlpha(*source >> 24, *colourWord >> 24);
  *source = (*source & 0xFFFFFFu) | (m << 24);
  Blend<Mode>(target.PixelAt(x, y), *source, m);
}

// The HSV colour of CopyS (the destination's hue and value, the colour's saturation) or
// CopyV (the destination's hue and saturation, the colour's value), then mixed in by m.
template <int Mode>
inline void BlendPixelPair(uint32_t* destination, uint32_t* colour) {
  static_assert(Mode == kCopyS || Mode == kCopyV);
  uint8_t hs, ss, vs, hd, sd, vd;
  RGBToHSV(*colour, hs, ss, vs);
  RGBToHSV(*destination, hd, sd, vd);
  if constexpr (Mode == kCopyS) {
    HSVToRGB(colour, hd, ss, vd);
  } else {
    HSVToRGB(colour, hd, sd, vs);
  }
  const uint32_t m = *colour >> 24;
  if (m != 0) *destination = MixPixel(*destination, *colour, m);
}

}  // namespace yblend

#define YBLEND_SOLID_OPERATOR(Name, Mode)                                                     \
  inline void BlendPixel##Name(const uint32_t* colour, YBitmap& target, int32_t x, int32_t y, \
                               uint32_t coverage) {                                           \
    yblend::BlendPixel<yblend::Mode>(colour, target, x, y, coverage);                         \
  }
#define YBLEND_SOURCE_OPERATOR(Name, Mode)                                                   \
  inline void BlendSourcePixel##Name(const uint32_t* colourWord, YBitmap& target, int32_t x, \
                                     int32_t y, uint32_t* source) {                          \
    yblend::BlendSourcePixel<yblend::Mode>(colourWord, target, x, y, source);                \
  }

YBLEND_SOLID_OPERATOR(AlphaBlend, kAlphaBlend)
YBLEND_SOLID_OPERATOR(Combine, kCombine)
YBLEND_SOLID_OPERATOR(Modulate, kModulate)
YBLEND_SOLID_OPERATOR(Screen, kScreen)
YBLEND_SOLID_OPERATOR(ModulateScreen, kModulateScreen)
YBLEND_SOLID_OPERATOR(ScreenModulate, kScreenModulate)
YBLEND_SOLID_OPERATOR(Color, kColor)
YBLEND_SOLID_OPERATOR(ColorWithSaturation, kColorWithSaturation)
YBLEND_SOLID_OPERATOR(ColorMulSaturation, kColorMulSaturation)
YBLEND_SOLID_OPERATOR(CopySAt, kCopyS)
YBLEND_SOLID_OPERATOR(CopyVAt, kCopyV)
YBLEND_SOLID_OPERATOR(Overlay, kOverlay)
YBLEND_SOLID_OPERATOR(Invert, kInvert)
YBLEND_SOLID_OPERATOR(Add, kAdd)
YBLEND_SOLID_OPERATOR(Subtract, kSubtract)
YBLEND_SOLID_OPERATOR(Average, kAverage)
YBLEND_SOLID_OPERATOR(Min, kMin)
YBLEND_SOLID_OPERATOR(Max, kMax)
YBLEND_SOLID_OPERATOR(Lighten, kLighten)
YBLEND_SOLID_OPERATOR(Darken, kDarken)
YBLEND_SOLID_OPERATOR(Difference, kDifference)
YBLEND_SOLID_OPERATOR(IncContrast, kIncContrast)
YBLEND_SOLID_OPERATOR(DecContrast, kDecContrast)
YBLEND_SOLID_OPERATOR(LightenByContrast, kLightenByContrast)
YBLEND_SOLID_OPERATOR(DarkenByContrast, kDarkenByContrast)
YBLEND_SOURCE_OPERATOR(Combine, kCombine)
YBLEND_SOURCE_OPERATOR(Screen, kScreen)
YBLEND_SOURCE_OPERATOR(ModulateScreen, kModulateScreen)
YBLEND_SOURCE_OPERATOR(ScreenModulate, kScreenModulate)
YBLEND_SOURCE_OPERATOR(Color, kColor)
YBLEND_SOURCE_OPERATOR(ColorWithSaturation, kColorWithSaturation)
YBLEND_SOURCE_OPERATOR(ColorMulSaturation, kColorMulSaturation)

#undef YBLEND_SOLID_OPERATOR
#undef YBLEND_SOURCE_OPERATOR

inline void BlendPixelCopyS(uint32_t* destination, uint32_t* colour) {
  yblend::BlendPixelPair<yblend::kCopyS>(destination, colour);
}
inline void BlendPixelCopyV(uint32_t* destination, uint32_t* colour) {
  yblend::BlendPixelPair<yblend::kCopyV>(destination, colour);
}
