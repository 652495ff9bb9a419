/*
 * Checks the integer HSV to RGB conversion against a floating-point reference and the conversion
 * between colors and hexadecimal text. Colors are 32-bit values with alpha in the top byte, then
 * red, green and blue, while the text puts alpha last.
 */
#include "core/ycolor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/ystring.h"
#include "text_util.h"

namespace {

struct Rgb {
  int r, g, b;
};

// Drops alpha and widens the channels to int, so that they can be compared with the reference's
// doubles.
Rgb Channels(uint32_t color) {
  return {static_cast<int>((color >> 16) & 255), static_cast<int>((color >> 8) & 255),
          static_cast<int>(color & 255)};
}

// The textbook six-sector conversion in floating point, hue h / 256 of the circle.
void FloatHsv(int h, int s, int v, double out[3]) {
  const double hue = h / 256.0 * 6.0;
  const double sat = s / 255.0;
  const double val = v;
  // h is at most 255, so hue stays below 6 (255 / 256 * 6 is about 5.98) and the sector is a valid
  // row of the table.
  const int sector = static_cast<int>(hue);
  const double f = hue - sector;
  const double p = val * (1 - sat), q = val * (1 - sat * f), t = val * (1 - sat * (1 - f));
  const double table[6][3] = {{val, t, p}, {q, val, p}, {p, val, t},
                              {p, q, val}, {t, p, val}, {val, p, q}};
  std::copy(table[sector], table[sector] + 3, out);
}

}  // namespace

TEST(HSVToRGB, PrimariesGreyAndAlpha) {
  uint32_t color = 0x12345678u;
  HSVToRGB(&color, 0, 255, 255);
  EXPECT_EQ(color, 0x12FF0000u);  // red, the alpha byte untouched

  for (int hue : {0, 100, 255}) {
    for (int value : {0, 1, 128, 255}) {
      color = 0xAB000000u;
      HSVToRGB(&color, static_cast<uint8_t>(hue), 0, static_cast<uint8_t>(value));
      // Without saturation the hue must not matter. Multiplying by 0x010101 copies the value into
      // all three channels: 128 gives 0x808080.
      EXPECT_EQ(color, 0xAB000000u | (value * 0x010101u)) << hue << " " << value;
    }
  }
}

TEST(HSVToRGB, LargestChannelIsValueAndMatchesFloatConversion) {
  // The integer arithmetic stays within two steps of the exact conversion everywhere.
  for (int h = 0; h < 256; ++h) {
    // Saturation 0 is left to the grey test above. Both steps still reach 255, and the assertions
    // stop at the first mismatch instead of reporting millions.
    for (int s = 1; s < 256; s += 2) {
      for (int v = 0; v < 256; v += 3) {
        uint32_t color = 0;
        HSVToRGB(&color, static_cast<uint8_t>(h), static_cast<uint8_t>(s), static_cast<uint8_t>(v));
        const Rgb c = Channels(color);
        ASSERT_EQ(std::max({c.r, c.g, c.b}), v) << h << " " << s << " " << v;
        double exact[3];
        FloatHsv(h, s, v, exact);
        ASSERT_LE(std::fabs(c.r - exact[0]), 2.0) << h << " " << s << " " << v;
        ASSERT_LE(std::fabs(c.g - exact[1]), 2.0) << h << " " << s << " " << v;
        ASSERT_LE(std::fabs(c.b - exact[2]), 2.0) << h << " " << s << " " << v;
      }
    }
  }
}

// With x = 6 * h, each sector spans 256 steps. Hue 43 gives 258, two steps into sector 1, so red
// has fallen to 255 - 2 = 0xFD; hue 170 gives 1020 = 3 * 256 + 252, so green is 255 - 252 = 3.
TEST(HSVToRGB, SectorBoundaries) {
  struct Case {
    uint8_t h;
    uint32_t rgb;
  } cases[] = {
      {42, 0xFFFC00},   // x = 252, the end of sector 0
      {43, 0xFDFF00},   // x = 258, sector 1
      {85, 0x01FF00},   // green's neighbourhood
      {170, 0x0003FF},  // blue's
      {255, 0xFF0005},  // x = 1530, still sector 5
  };
  for (const Case& c : cases) {
    uint32_t color = 0xFF000000u;
    HSVToRGB(&color, c.h, 255, 255);
    EXPECT_EQ(color & 0xFFFFFFu, c.rgb) << int(c.h);
  }
}

TEST(ColorTest, HexTextIsRedGreenBlueAlpha) {
  const struct {
    uint32_t color;
    const char* text;
  } cases[] = {{0x640000FFu, "0000FF64"}, {0x64FF0000u, "FF000064"}, {0x00000000u, "00000000"},
               {0xFFFFFFFFu, "FFFFFFFF"}, {0x80123456u, "12345680"}};
  for (const auto& c : cases) {
    EXPECT_EQ(testutil::S(ColorToHexText(c.color)), c.text);
    EXPECT_EQ(HexTextToColor(ColorToHexText(c.color)), c.color) << c.text;
  }
}

// The length of the text, not the number of digits read, selects the form. "12G45678" has eight
// characters, so the 0x12 read before 'G' lands in the last place, alpha. "ABC" is shorter, so its
// value fills the low bits and alpha becomes FF.
TEST(ColorTest, HexTextParsingStopsAtTheFirstOtherCharacter) {
  const struct {
    const char* text;
    uint32_t color;
  } cases[] = {
      {"FF0000", 0xFFFF0000u},   {"ff000064", 0x64FF0000u}, {"", 0xFF000000u},
      {"12G45678", 0x12000000u}, {"-FF00000", 0x00000000u}, {"ABC", 0xFF000ABCu},
      // More than eight characters: the last six digits as red, green, blue.
      {"1234567890", 0xFF567890u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HexTextToColor(YString::ConstructFromAscii(c.text)), c.color) << c.text;
  }
}
