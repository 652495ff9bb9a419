/*
 * Defines two values computed during static initialisation: the shared generator's starting state,
 * read from the millisecond clock, and the ten band colours, converted from a hue table.
 */
#include "core/yrandom.h"

#include "core/ycolor.h"
#include "win32/millisecond_clock.h"

std::atomic<uint64_t> YRandom::shared_{platform::TimeGetTime()};

namespace {

std::array<uint32_t, 10> BuildBandPalette() {
  struct Hsv {
    uint8_t hue, saturation, value;
  };
  // Bright and dark bands alternate, stepping backwards round the hue circle.
  static constexpr Hsv kBands[10] = {
      {192, 255, 120}, {160, 255, 60}, {128, 255, 120}, {96, 255, 60}, {64, 255, 120},
      {32, 255, 60},   {255, 255, 120}, {224, 255, 60}, {192, 255, 120}, {160, 255, 60},
  };
  std::array<uint32_t, 10> palette{};
  for (int i = 0; i < 10; ++i) {
    uint32_t color = 0xFFFFFFFFu;
    HSVToRGB(&color, kBands[i].hue, kBands[i].saturation, kBands[i].value);
    // Forces the top byte to 255 whatever the conversion left there: 0x00123456 would become
    // 0xFF123456.
    palette[i] = color | 0xFF000000u;
  }
  return palette;
}

}  // namespace

const std::array<uint32_t, 10> g_bandPalette = BuildBandPalette();
