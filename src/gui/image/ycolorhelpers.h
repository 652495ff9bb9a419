#pragma once
// Colour arithmetic of the GUI: 8-bit HSV with the hue once round the circle over 0 to 255
// (red 0, green 85, blue 170), the HSV tint of one pixel, the category colours and the
// colorize settings of styles and images. HSVToRGB and the hexadecimal colour texts are the
// core's (core/ycolor.h).
#include <algorithm>
#include <cstdint>

#include "core/ycolor.h"
#include "core/ystring.h"

struct YArchive;

// Hue, saturation and value of the colour's blue, green and red; grey gives hue and
// saturation 0. Red is tested first, then green, when channels share the maximum.
inline void RGBToHSV(uint32_t color, uint8_t& hue, uint8_t& saturation, uint8_t& value) {
  const int32_t r = (color >> 16) & 255, g = (color >> 8) & 255, b = color & 255;
  const int32_t v = std::max({r, g, b});
  const int32_t d = v - std::min({r, g, b});
  value = static_cast<uint8_t>(v);
  if (d == 0) {
    hue = 0;
    saturation = 0;
    return;
  }
  saturation = static_cast<uint8_t>((d * 255) / v);
  int32_t h;
  if (r == v) {
    h = ((g - b) * 255) / (6 * d);
  } else if (g == v) {
    h = ((b - r) * 255) / (6 * d) + 85;
  } else {
    h = ((r - g) * 255) / (6 * d) + 170;
  }
  hue = static_cast<uint8_t>(h & 255);
}

// Brightness inverted with hue and saturation kept: each channel c becomes
// c * (255 - m) / m with m the largest channel, and black becomes white. Alpha stays.
inline uint32_t InvertColorKeepHue(uint32_t color) {
  const uint32_t m = std::max({color & 255u, (color >> 8) & 255u, (color >> 16) & 255u});
  if (m == 0) return color | 0x00FFFFFFu;
  uint32_t out = color & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    out |= ((((color >> shift) & 255u) * (255u - m)) / m) << shift;
  return out;
}

// Blue, green and red bytes (out[0..2]) of hue, saturation and value given from 0 to 1;
// a hue of 1 or beyond the range writes nothing.
void HSVToRGBFloat(uint8_t* out, float hue, float saturation, float value);

// Tints the pixel with the colour's hue (and saturation), mixed in by the colour's alpha;
// the value flag moves the pixel's value by the colour's in one of three algorithms.
void BlendColorHSV(uint32_t& pixel, uint32_t tint, bool keepTintSaturation, bool changeValue,
                   int32_t algorithm);

// The colour of a category of effects, by its name; alpha 255.
uint32_t CategoryColor(const YString& category);

struct YColorizeSettings {
  static constexpr uint32_t kDefaultColor = 0xFF800000u;

  bool enabled = false;
  uint32_t color = kDefaultColor;
  double brightness = 0;
  double contrast = 1;
  double saturation = 0;
  double hue = 0;
  bool colorizeSaturation = false;
  bool colorizeBrightness = false;
  int32_t algorithm = 0;

  // Moves the settings to or from the archive's item; only values that differ from their
  // defaults are written, and absent attributes load as the defaults.
  void Store(YArchive& archive);
  // The text that names these settings in image cache keys.
  YString GetKeyText() const;
  // True when Colorize would change nothing.
  bool IsNeutral() const;
};
