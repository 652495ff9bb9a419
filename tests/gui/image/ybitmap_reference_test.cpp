// The colour and sampling operations of the bitmap against a numpy transcription of their
// formulas (tests/reference/bitmap_ops.py) on random 64 x 64 bitmaps, exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "gui/image/ybitmap.h"
#include "gui/image/ycolorhelpers.h"
#include "reference_script.h"

namespace {

// A bitmap of random colours whose alphas are mostly 0 or 255, with some between, so that
// the reduction and the bleeding meet every case.
YBitmap RandomBitmap(uint32_t seed) {
  YBitmap bitmap({64, 64});
  uint32_t state = seed;
  const auto next = [&state] {
    // The multiplication wraps modulo 2^32, which is well defined for unsigned numbers, so a seed
    // gives the same bitmap on each run and platform.
    state = state * 1664525u + 1013904223u;
    return state;
  };
  for (int32_t i = 0; i < 64 * 64; ++i) {
    uint32_t p = next() & 0xFFFFFFu;
    // Takes the top four bits, since the low bits of such a generator repeat quickly. Of the 16
    // values, 0 to 5 give alpha 0, 6 to 11 give 255, and 12 to 15 draw a random alpha.
    const uint32_t pick = next() >> 28;
    const uint32_t alpha = pick < 6 ? 0 : (pick < 12 ? 255 : (next() >> 24));
    bitmap.GetPixels()[i] = p | (alpha << 24);
  }
  return bitmap;
}

// Eight digits with leading zeros, the form in which the script's words are compared as text.
std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

// The script's input has four parts, each ending its line: the size, the pixels in hex, the
// operation with its parameters, and extra data, which is an empty line for most operations.
std::string Input(const YBitmap& bitmap, const std::string& op, const std::string& extra = {}) {
  std::string text =
      std::to_string(bitmap.GetWidth()) + " " + std::to_string(bitmap.GetHeight()) + "\n";
  for (int32_t i = 0; i < bitmap.GetWidth() * bitmap.GetHeight(); ++i)
    text += Hex(bitmap.GetPixels()[i]) + " ";
  return text + "\n" + op + "\n" + extra + "\n";
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

void ExpectPixels(const YBitmap& actual, const std::vector<std::string>& expected,
                  const char* what) {
  // Must come before the loop, which takes its length from expected and would otherwise read past
  // the bitmap. A failed ASSERT leaves this helper, not the test that called it.
  ASSERT_EQ(expected.size(), static_cast<size_t>(actual.GetWidth() * actual.GetHeight())) << what;
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(Hex(actual.GetPixels()[i]), expected[i]) << what << " at pixel " << i;
  }
}

TEST(BitmapReference, HsvConversionsBothWays) {
  const YBitmap bitmap = RandomBitmap(1);
  const std::vector<std::string> expected =
      Words(testutil::RunReference("bitmap_ops.py", {}, Input(bitmap, "hsv")));
  // The script answers with two lists in a row: 4096 triples for the way to HSV, then 4096 colours
  // for the way back, which is why the second lookup adds 64 * 64.
  ASSERT_EQ(expected.size(), 2u * 64 * 64);
  for (int32_t i = 0; i < 64 * 64; ++i) {
    const uint32_t p = bitmap.GetPixels()[i];
    uint8_t h, s, v;
    RGBToHSV(p, h, s, v);
    char triple[8];
    std::snprintf(triple, sizeof triple, "%02x%02x%02x", h, s, v);
    ASSERT_EQ(triple, expected[i]) << "forward, pixel " << Hex(p);
    uint32_t back = p;
    // The pixel's own bytes are taken as hue, saturation and value here, so the way back is tried
    // on random triples and not just on results of the first conversion.
    HSVToRGB(&back, (p >> 16) & 255, (p >> 8) & 255, p & 255);
    ASSERT_EQ(Hex(back), expected[64 * 64 + i]) << "backward, pixel " << Hex(p);
  }
}

TEST(BitmapReference, ColorizeInEveryForm) {
  struct Case {
    uint32_t color;
    bool saturation, brightness;
    int32_t algorithm;
    double contrast, brightnessShift, hue, saturationShift;
  };
  // The first six rows keep contrast 1 and zero shifts to try the flags and algorithms alone; the
  // last two vary the four adjustments as well.
  const Case cases[] = {
      {0xFF2080C0u, false, false, 0, 1, 0, 0, 0},
      {0x80FF0000u, true, false, 0, 1, 0, 0, 0},
      {0xFF00A040u, false, true, 0, 1, 0, 0, 0},
      {0xC0402000u, true, true, 0, 1, 0, 0, 0},
      {0xFFC0C000u, false, true, 1, 1, 0, 0, 0},
      {0xFF30F0F0u, true, true, 2, 1, 0, 0, 0},
      {0x00800000u, false, false, 0, 1.3, -0.1, 0.2, -0.4},
      {0xFF1040FFu, false, true, 0, 0.6, 0.25, -0.1, 0.5},
  };
  for (const Case& c : cases) {
    // Colorize changes the bitmap in place, so each row starts from a new one; the same seed gives
    // the same pixels.
    YBitmap bitmap = RandomBitmap(2);
    char op[200];
    // 17 significant digits carry a double through text without loss, which an exact comparison
    // needs.
    std::snprintf(op, sizeof op, "colorize %08x %d %d %d %.17g %.17g %.17g %.17g", c.color,
                  c.saturation, c.brightness, c.algorithm, c.contrast, c.brightnessShift, c.hue,
                  c.saturationShift);
    const std::vector<std::string> expected =
        Words(testutil::RunReference("bitmap_ops.py", {}, Input(bitmap, op)));
    YColorizeSettings settings;
    settings.enabled = true;
    settings.color = c.color;
    settings.colorizeSaturation = c.saturation;
    settings.colorizeBrightness = c.brightness;
    settings.algorithm = c.algorithm;
    settings.contrast = c.contrast;
    settings.brightness = c.brightnessShift;
    settings.hue = c.hue;
    settings.saturation = c.saturationShift;
    bitmap.Colorize(settings);
    ExpectPixels(bitmap, expected, op);
  }
}

TEST(BitmapReference, BilinearAndBicubicSamples) {
  const YBitmap bitmap = RandomBitmap(3);
  std::vector<float> positions;
  uint32_t state = 99;
  for (int32_t i = 0; i < 2000; ++i) {
    // The upper 16 bits modulo 7000, less 200 and divided by 100, give positions from -2.00 to
    // 67.99, while the last pixel is at 63.
    state = state * 1664525u + 1013904223u;
    // Mostly inside, some on the last row and column, some beyond either end.
    positions.push_back(static_cast<float>(static_cast<int32_t>(state >> 16) % 7000 - 200) /
                        100.0f);
  }
  // Read as x, y pairs: both corners, a half step before the last column, a point between pixels,
  // one outside on both axes and the top right corner. With the 2000 random numbers this makes
  // 1006 samples.
  positions.insert(positions.end(), {0, 0, 63, 63, 62.5f, 10, 0.5f, 0.5f, -3, 70, 63, 0});
  std::string list;
  for (const float p : positions) {
    char text[32];
    // Nine significant digits bring a float back exactly, so both sides sample at the same
    // position.
    std::snprintf(text, sizeof text, "%.9g ", p);
    list += text;
  }
  for (const char* op : {"bilinear", "bicubic"}) {
    const std::vector<std::string> expected =
        Words(testutil::RunReference("bitmap_ops.py", {}, Input(bitmap, op, list)));
    ASSERT_EQ(expected.size(), positions.size() / 2);
    for (size_t i = 0; i + 1 < positions.size(); i += 2) {
      const float x = positions[i], y = positions[i + 1];
      // The third letter tells the two names apart: l in bilinear, c in bicubic.
      const uint32_t sample =
          op[2] == 'l' ? bitmap.GetPixelBilinear(x, y) : bitmap.GetPixelBicubic(x, y);
      ASSERT_EQ(Hex(sample), expected[i / 2]) << op << " at " << x << ", " << y;
    }
  }
}

TEST(BitmapReference, HalfSizeReduction) {
  const YBitmap bitmap = RandomBitmap(4);
  const std::vector<std::string> expected =
      Words(testutil::RunReference("bitmap_ops.py", {}, Input(bitmap, "halve")));
  YBitmap half;
  half.HalveFrom(bitmap);
  EXPECT_EQ(half.GetSize(), (YSize{32, 32}));
  ExpectPixels(half, expected, "halve");
}

TEST(BitmapReference, BleedingOfTransparentPixels) {
  YBitmap bitmap = RandomBitmap(5);
  // Large transparent areas, so that the diagonal spreading runs far.
  for (int32_t y = 10; y < 40; ++y) {
    // Clears the alpha and keeps the colour bits, so the hidden colours that the bleeding replaces
    // are random ones. The block is 45 x 30 pixels.
    for (int32_t x = 5; x < 50; ++x) bitmap.PixelAt(x, y) &= 0x00FFFFFFu;
  }
  bitmap.PixelAt(20, 20) = 0x80FF0000u;  // a pure red neighbour, taken as red 254
  // The expected pixels are computed first because BleedTransparent changes the bitmap in place,
  // and the script must see it as it was before.
  const std::vector<std::string> expected =
      Words(testutil::RunReference("bitmap_ops.py", {}, Input(bitmap, "bleed")));
  bitmap.BleedTransparent();
  ExpectPixels(bitmap, expected, "bleed");
}

}  // namespace
