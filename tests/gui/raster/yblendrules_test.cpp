// The worked values of the blend rules, each drawn as a one-pixel filled rectangle.
#include "gui/raster/yblendrules.h"

#include <gtest/gtest.h>

#include "gui/raster/ydrawertoybitmap.h"

namespace {

// (blue, green, red) and an alpha as a pixel word.
constexpr uint32_t Bgr(uint32_t b, uint32_t g, uint32_t r, uint32_t a = 255) {
  // Blue sits in the lowest byte and alpha in the highest. Parts above 255 would spill into the
  // next channel, so callers keep to 0 to 255.
  return a << 24 | r << 16 | g << 8 | b;
}
constexpr uint32_t Grey(uint32_t v, uint32_t a = 255) { return Bgr(v, v, v, a); }

// Draws through the public drawer instead of calling the rule directly, so the choice of the
// mode's rule is tested too. The rectangle's corners are inclusive, which makes four zeros one
// pixel.
uint32_t Filled(YBlendMode mode, uint32_t colour, uint32_t destination) {
  YBitmap bitmap({1, 1});
  bitmap.PixelAt(0, 0) = destination;
  YDrawerToYBitmap(&bitmap).FillRectangle({0, 0, 0, 0}, colour, static_cast<int32_t>(mode));
  return bitmap.PixelAt(0, 0);
}

TEST(BlendRules, WorkedValues) {
  struct Case {
    YBlendMode mode;
    uint32_t colour, destination, expected;
  };
  // Colour, destination and expected result, grouped by mode. Add clamps: blue 100 + 200 gives 255
  // while green 10 + 20 gives 30. Overlay also adds the alphas, 100 + 100 = 200, and caps 100 +
  // 200 at 255; its division drops fractions, so 9 over 9 becomes 8. Difference is one-sided: 100
  // over 50 gives 50, but 100 over 150 gives 0. Invert keeps the destination alpha of 40.
  const Case cases[] = {
      {YBlendMode::Color, Bgr(0, 0, 255), Bgr(0, 255, 0), Bgr(0, 0, 255)},
      {YBlendMode::Color, Bgr(0, 0, 255), Grey(128), Grey(128)},
      {YBlendMode::Color, Bgr(0, 0, 255), Bgr(50, 100, 200), Bgr(50, 50, 200)},
      {YBlendMode::Color, Bgr(255, 0, 0), Bgr(50, 100, 200), Bgr(200, 51, 50)},
      {YBlendMode::ColorWithSaturation, Bgr(200, 0, 0), Bgr(50, 100, 200), Bgr(200, 2, 0)},
      {YBlendMode::ColorMulSaturation, Bgr(255, 0, 0), Grey(90), Grey(90)},
      {YBlendMode::ColorMulSaturation, Bgr(255, 0, 0), Bgr(0, 0, 255), Bgr(255, 3, 0)},
      {YBlendMode::CopyS, Grey(77), Bgr(0, 0, 255), Grey(255)},
      {YBlendMode::CopyV, Grey(0), Bgr(30, 60, 90), Grey(0)},
      {YBlendMode::CopyV, Bgr(50, 100, 200), Bgr(50, 100, 200), Bgr(50, 99, 200)},
      {YBlendMode::Overlay, Grey(9, 100), Grey(9, 100), Grey(8, 200)},
      {YBlendMode::Overlay, Grey(9, 100), Grey(9, 200), Grey(8, 255)},
      {YBlendMode::Overlay, Bgr(10, 20, 30, 100), Grey(200, 0), Bgr(10, 20, 30, 100)},
      {YBlendMode::Invert, Bgr(1, 2, 3), Bgr(10, 20, 30, 40), Bgr(245, 235, 225, 40)},
      {YBlendMode::Invert, Grey(0, 128), Bgr(0, 255, 0), Bgr(127, 126, 127)},
      {YBlendMode::Add, Bgr(100, 10, 255, 255), Bgr(200, 20, 0), Bgr(255, 30, 255)},
      {YBlendMode::Add, Grey(255, 128), Grey(0), Grey(128)},
      {YBlendMode::Subtract, Bgr(100, 100, 255, 255), Bgr(50, 200, 200), Bgr(0, 100, 0)},
      {YBlendMode::Subtract, Grey(255, 128), Grey(200), Grey(72)},
      {YBlendMode::Average, Grey(2), Grey(1), Grey(1)},
      {YBlendMode::Average, Bgr(100, 2, 0, 128), Bgr(200, 1, 0), Bgr(174, 0, 0)},
      {YBlendMode::Average, Bgr(10, 20, 30, 200), Grey(99, 0), Bgr(10, 20, 30, 200)},
      {YBlendMode::Min, Bgr(150, 20, 200), Bgr(100, 50, 200, 9), Bgr(100, 20, 200, 9)},
      {YBlendMode::Min, Grey(0, 128), Grey(255), Grey(126)},
      {YBlendMode::Lighten, Bgr(40, 200, 90), Bgr(10, 20, 30, 77), Bgr(76, 153, 230, 77)},
      {YBlendMode::Lighten, Grey(255, 128), Grey(0), Grey(128)},
      {YBlendMode::Lighten, Bgr(0, 0, 1), Bgr(7, 0, 9), Bgr(7, 0, 10)},
      {YBlendMode::Lighten, Grey(255), Bgr(25, 50, 100), Bgr(63, 127, 255)},
      {YBlendMode::Lighten, Bgr(0, 0, 100), Bgr(25, 50, 100), Bgr(50, 100, 200)},
      {YBlendMode::Darken, Bgr(200, 100, 50, 128), Bgr(100, 50, 25), Bgr(72, 36, 18)},
      {YBlendMode::Darken, Bgr(200, 100, 50, 128), Bgr(28, 10, 5), Grey(0)},
      {YBlendMode::Darken, Bgr(0, 0, 200), Bgr(25, 50, 100), Bgr(11, 22, 45)},
      {YBlendMode::Darken, Bgr(0, 0, 200, 128), Bgr(25, 50, 100), Bgr(18, 36, 72)},
      {YBlendMode::Difference, Grey(100), Bgr(50, 150, 100), Bgr(50, 0, 0)},
      {YBlendMode::Difference, Bgr(250, 0, 0, 128), Bgr(200, 0, 0), Bgr(124, 0, 0)},
      {YBlendMode::IncContrast, Bgr(0, 0, 0), Bgr(119, 120, 126), Bgr(0, 8, 110)},
      {YBlendMode::IncContrast, Bgr(0, 0, 0), Bgr(128, 134, 135), Bgr(144, 246, 255)},
      {YBlendMode::IncContrast, Grey(128), Grey(120), Grey(65)},
      {YBlendMode::DecContrast, Grey(128), Grey(100), Grey(114)},
      {YBlendMode::DecContrast, Grey(255, 128), Bgr(255, 1, 0), Bgr(254, 0, 0)},
      {YBlendMode::LightenByContrast, Bgr(128, 254, 255), Bgr(100, 1, 0), Bgr(200, 255, 255)},
      {YBlendMode::LightenByContrast, Grey(255, 128), Grey(100), Grey(200)},
      {YBlendMode::DarkenByContrast, Bgr(128, 128, 0), Bgr(200, 100, 255), Bgr(145, 0, 0)},
      {YBlendMode::DarkenByContrast, Bgr(1, 1, 255), Bgr(255, 254, 77), Bgr(255, 0, 77)},
  };
  for (const Case& c : cases) {
    // The mode is printed before std::hex takes effect, so it reads as decimal and the two pixel
    // words as hexadecimal.
    EXPECT_EQ(Filled(c.mode, c.colour, c.destination), c.expected)
        << "mode " << static_cast<int32_t>(c.mode) << std::hex << " colour " << c.colour << " over "
        << c.destination;
  }
}

TEST(BlendRules, TheColourModesAtPartialCoverage) {
  // Pure red at coverage 128 in Color onto (50, 100, 200), through a mask.
  YBitmap bitmap({1, 1});
  // At full weight the table above turns this same pixel into (50, 50, 200).
  bitmap.PixelAt(0, 0) = Bgr(50, 100, 200);
  YAlphaMask mask;
  mask.SetSize({1, 1});
  // Coverage 128 is about half, so green should end midway between its old 100 and the full result
  // 50.
  mask.Fill(128);
  YDrawerToYBitmap(&bitmap).AlphaMask({0, 0, 0, 0}, &mask, {0, 0}, Bgr(0, 0, 255),
                                      YBlendMode::Color);
  // Green lands on 74, and blue and red each lose 1 although the rule leaves them alone, because
  // the weighted parts are rounded down.
  EXPECT_EQ(bitmap.PixelAt(0, 0), Bgr(49, 74, 199));
  // Coverage 1 with an opaque colour is m = 1; with alpha 254 it is 0.
  EXPECT_EQ(yblend::EffectiveAlpha(255, 1), 1u);
  // The product of the two over 255 is rounded down: 254 * 1 / 255 is below 1 and vanishes, so
  // faint coverage of a nearly opaque colour draws nothing.
  EXPECT_EQ(yblend::EffectiveAlpha(254, 1), 0u);
  // 254 * 254 / 255 is just above 253.
  EXPECT_EQ(yblend::EffectiveAlpha(254, 254), 253u);
}

TEST(BlendRules, ModeNamesRoundTrip) {
  // Mode 0 has a name as well, so 27 names must each lead back to their own number; two modes
  // sharing a name would fail here.
  for (int32_t mode = 0; mode <= 26; ++mode)
    EXPECT_EQ(FindBlendMode(YString::ConstructFromAscii(BlendModeName(mode))), mode);
  EXPECT_EQ(FindBlendMode(YString("alphablend")), 1);
  EXPECT_EQ(FindBlendMode(YString("Copy2")), -1);
  // One past the last mode gives null rather than a string, so a caller has to check before using
  // the result.
  EXPECT_EQ(BlendModeName(27), nullptr);
}

}  // namespace

#include "gui/raster/yblendoperators.h"

namespace {

TEST(BlendRules, NamedOperatorsApplyTheirModesRule) {
  // Two pixels wide with the work done at x = 1, so an operator that ignored x would leave the
  // checked pixel unchanged.
  YBitmap bitmap({2, 1});
  const uint32_t start = Bgr(250, 0, 100, 60), colour = Bgr(10, 200, 90, 255);
  bitmap.PixelAt(1, 0) = start;
  BlendPixelScreen(&colour, bitmap, 1, 0, 255);
  // Screen adds the two values and takes off their product over 255. Red is 100 + 90 - 35.3, about
  // 155, and green stays 200 because the destination has none. The destination's alpha of 60
  // survives the opaque source.
  EXPECT_EQ(bitmap.PixelAt(1, 0), Bgr(250, 200, 155, 60));
  // A source operator leaves the effective alpha in the caller's copy of the source pixel.
  bitmap.PixelAt(1, 0) = start;
  // Just the top byte matters for the weight: alpha 128 combined with the source's opaque 255
  // stays 128.
  const uint32_t word = 128u << 24 | 0xFFFFFFu;
  // A copy, because the operator writes to the pixel it is given and colour is needed again for
  // the expected value.
  uint32_t source = colour;
  BlendSourcePixelCombine(&word, bitmap, 1, 0, &source);
  EXPECT_EQ(source >> 24, 128u);
  uint32_t expected = start;
  // The expected pixel comes from the rule itself at weight 128, so this checks that the operator
  // picks the right rule and weight, not the rule's arithmetic.
  yblend::Blend<yblend::kCombine>(expected, colour, 128);
  EXPECT_EQ(bitmap.PixelAt(1, 0), expected);
  // The pair operators keep the destination's alpha and return the converted colour.
  uint32_t destination = Bgr(0, 0, 255, 9), grey = Grey(77, 255);
  // Pure red has saturation 255, so the grey 77 is replaced by grey 255 in both words. The
  // destination keeps its alpha of 9 and the source word its 255.
  BlendPixelCopyS(&destination, &grey);
  EXPECT_EQ(destination, Grey(255, 9));
  EXPECT_EQ(grey, Grey(255, 255));
}

}  // namespace
