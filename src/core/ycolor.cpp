#include "core/ycolor.h"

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
    const uint32_t p = ((255u - s) * (v + 1u)) >> 8;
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
