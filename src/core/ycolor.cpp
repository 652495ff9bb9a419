/*
 * Converts HSV bytes to packed colours, and packed colours to and from hexadecimal text, with no
 * shared state. Text ends with alpha while the packed form starts with it, so the writer rotates
 * left by one byte and the reader rotates eight-character texts back.
 */
#include "core/ycolor.h"

#include "core/ystring.h"

void HSVToRGB(uint32_t* color, uint8_t hue, uint8_t saturation, uint8_t value) {
  const uint32_t s = saturation;
  const uint32_t v = value;
  uint32_t r = v;
  uint32_t g = v;
  uint32_t b = v;
  if (s != 0) {
    // Six sectors of 256 steps each over 6 * hue; 255 still falls in the last sector.
    const uint32_t x = 6u * hue;
    const uint32_t sector = x >> 8;
    const uint32_t f = x & 255u;
    // With v + 1 as the factor, 255 * (v + 1) >> 8 is exactly v, so an undimmed channel meets the
    // value.
    const uint32_t p = ((255u - s) * (v + 1u)) >> 8;
    // Odd sectors have a falling channel q, even ones a rising t: hue 128 gives x = 768, sector 3,
    // f = 0 and q = v.
    if ((x & 256u) != 0) {
      const uint32_t q = ((255u - (((s + 1u) * f) >> 8)) * (v + 1u)) >> 8;
      if (sector == 1) {
        r = q, g = v, b = p;
      } else if (sector == 3) {
        r = p, g = q, b = v;
      } else {
        r = v, g = p, b = q;
      }
    } else {
      const uint32_t t = ((255u - (((s + 1u) * (255u - f)) >> 8)) * (v + 1u)) >> 8;
      if (sector == 0) {
        r = v, g = t, b = p;
      } else if (sector == 2) {
        r = p, g = v, b = t;
      } else {
        r = t, g = p, b = v;
      }
    }
  }
  *color = (*color & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

YString ColorToHexText(uint32_t color) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Stored as 0xAARRGGBB; written as RRGGBBAA.
  const uint32_t rgba = (color << 8) | (color >> 24);
  char16_t units[8];
  for (int32_t i = 0; i < 8; ++i) {
    units[i] = static_cast<char16_t>(kDigits[(rgba >> (28 - 4 * i)) & 15u]);
  }
  return YString(units, 8);
}

uint32_t HexTextToColor(const YString& text) {
  uint32_t value = 0;
  for (int32_t i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text.GetAt(i);
    uint32_t digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else if (c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else {
      break;
    }
    value = (value << 4) | digit;
  }
  // "FF000064" becomes 0x64FF0000.
  if (text.GetLength() == 8) return (value >> 8) | (value << 24);
  // Short texts are not widened: "F00" gives 0xFF000F00.
  return 0xFF000000u | (value & 0xFFFFFFu);
}
