// The colour maths of styles against a numpy transcription of their formulas
// (tests/reference/style_colors.py) on random colours, exactly; the worked values of the
// definition format; and the reading of the colorization keys with their inheritance and
// derived amounts.
#include "gui/style/ycolorization.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gui/image/ybitmap.h"
#include "gui/image/ycolorhelpers.h"
#include "io/yxmlitem.h"
#include "reference_script.h"

namespace {

// A linear congruential generator modulo 2^32: a fixed seed gives the same sequence in each run,
// so a failure can be repeated. The lowest bit merely alternates, which is why the callers shift
// the high bits down before they use a draw as a small number.
struct Random {
  uint32_t state;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state;
  }
};

// Padded to eight lower-case digits, because results are compared with the script's output as
// text.
std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

std::string HexLine(const std::vector<uint32_t>& words) {
  std::string line;
  for (const uint32_t w : words) line += Hex(w) + " ";
  return line + "\n";
}

// An empty line still yields an empty list of words, so the index of a result stays equal to its
// line number.
std::vector<std::vector<std::string>> Lines(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::vector<std::string>> lines;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    lines.emplace_back();
    for (std::string w; words >> w;) lines.back().push_back(w);
  }
  return lines;
}

// Random main colours and amounts, some amounts 0 and some main alphas 0 or 255, with the
// flags and the algorithm drawn too.
YColorization RandomColorization(Random& random, uint32_t (&main)[5]) {
  // The top three bits give a pick from 0 to 7: 0 and 1 set the amount to zero, 3 makes the main
  // colour opaque and 4 makes it fully transparent. For a zero amount no second number is drawn,
  // so changing these conditions shifts all later random values.
  YColorization c;
  for (int32_t i = 0; i < 5; ++i) {
    const uint32_t pick = random.Next() >> 29;
    c.changecolortomain[i] = pick < 2 ? 0 : static_cast<uint8_t>(random.Next() >> 24);
    // The second set of amounts repeats the first, because Arguments passes a single set to the
    // script.
    c.changerectcolortomain[i] = c.changecolortomain[i];
    main[i] = random.Next();
    if (pick == 3) main[i] |= 0xFF000000u;
    if (pick == 4) main[i] &= 0x00FFFFFFu;
  }
  c.saturation = static_cast<uint8_t>((random.Next() >> 31) & 1);
  c.brightness = static_cast<uint8_t>((random.Next() >> 31) & 1);
  c.algorithm = static_cast<int32_t>((random.Next() >> 16) % 3);
  return c;
}

// The order is a contract with the script: two flags, the algorithm, five decimal amounts, five
// hexadecimal colours. The text begins with a space because it is appended to the command word.
std::string Arguments(const YColorization& c, const uint32_t (&main)[5]) {
  std::string text = " " + std::to_string(c.saturation) + " " + std::to_string(c.brightness) +
                     " " + std::to_string(c.algorithm);
  for (const uint8_t a : c.changecolortomain) text += " " + std::to_string(a);
  for (const uint32_t m : main) text += " " + Hex(m);
  return text;
}

TEST(StyleColorModel, AgreesWithTheNumpyTranscription) {
  Random random{67};
  // 256 pixels fill the 16 by 16 bitmaps used below exactly. The first three are fixed as black,
  // white and a middle grey, which random draws would hardly hit.
  std::vector<uint32_t> pixels(256);
  for (uint32_t& p : pixels) p = random.Next();
  pixels[0] = 0xFF000000u;
  pixels[1] = 0x80FFFFFFu;
  pixels[2] = 0xFF7F7F7Fu;

  struct Adjust {
    double contrast, brightness, changeSaturation, multiplySaturation;
  };
  const Adjust adjusts[] = {{2, 0, 0, 1},     {0.5, -0.25, 0, 1}, {1.3, 0.2, 40.7, 0.6},
                            {1, 0, -30, 1.7}, {-1, 0.5, 0, 1},    {1, 0, 0, 1}};
  std::vector<std::pair<YColorization, std::vector<uint32_t>>> recolours;
  std::vector<std::vector<uint32_t>> expected;
  // Each command is one line followed by a line of pixels, and the script answers each pair with
  // one line. The order built here is the order in which the results are indexed later.
  std::string input = "invert\n" + HexLine(pixels);
  for (const Adjust& a : adjusts) {
    char line[128];
    // Seventeen significant digits bring a double back exactly, so both sides calculate with the
    // same numbers.
    std::snprintf(line, sizeof line, "adjust %.17g %.17g %.17g %.17g\n", a.contrast,
                  a.brightness, a.changeSaturation, a.multiplySaturation);
    input += line + HexLine(pixels);
  }
  std::vector<YColorization> cases;
  std::vector<std::vector<uint32_t>> mains;
  for (int32_t k = 0; k < 12; ++k) {
    uint32_t main[5];
    cases.push_back(RandomColorization(random, main));
    mains.emplace_back(main, main + 5);
    input += "colors" + Arguments(cases.back(), main) + "\n" + HexLine(pixels);
    input += "image" + Arguments(cases.back(), main) + "\n" + HexLine(pixels);
  }
  const auto lines = Lines(testutil::RunReference("style_colors.py", {}, input));
  // One inversion, six adjustments and two lines for each of the twelve recolourings: 1 + 6 + 24 =
  // 31.
  ASSERT_EQ(lines.size(), 1 + std::size(adjusts) + 2 * cases.size());

  // A failed assertion leaves just this lambda, so one wrong pixel ends its own operation while
  // the remaining operations are still compared.
  const auto expect = [&pixels](const std::vector<std::string>& want, const auto& op,
                                const char* what) {
    ASSERT_EQ(want.size(), pixels.size()) << what;
    for (size_t i = 0; i < pixels.size(); ++i)
      ASSERT_EQ(Hex(op(pixels[i], i)), want[i]) << what << " of " << Hex(pixels[i]);
  };
  expect(lines[0], [](uint32_t p, size_t) { return InvertColorKeepHue(p); }, "inversion");
  for (size_t k = 0; k < std::size(adjusts); ++k) {
    YBitmap b({16, 16});
    std::copy(pixels.begin(), pixels.end(), b.GetPixels());
    const Adjust& a = adjusts[k];
    AdjustStyleImageColors(b, a.contrast, a.brightness, a.changeSaturation,
                           a.multiplySaturation);
    expect(lines[1 + k], [&b](uint32_t, size_t i) { return b.GetPixels()[i]; }, "adjustment");
  }
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    uint32_t main[5];
    std::copy(mains[k].begin(), mains[k].end(), main);
    const YColorization& c = cases[k];
    // Shape and image results alternate after the first seven lines, so case 0 is at 7 and 8 and
    // case 1 at 9 and 10. Odd pixel positions pass true as the third argument, which covers both
    // of its values in one line; the script has to alternate in the same way.
    expect(lines[1 + std::size(adjusts) + 2 * k],
           [&](uint32_t p, size_t i) {
             return YColorization::ApplyMainColors(p, c, i % 2 == 1, main);
           },
           "shape colour");
    YBitmap b({16, 16});
    std::copy(pixels.begin(), pixels.end(), b.GetPixels());
    YColorization::ApplyMainColors(b, c, main);
    expect(lines[2 + std::size(adjusts) + 2 * k],
           [&b](uint32_t, size_t i) { return b.GetPixels()[i]; }, "image");
  }
}

TEST(StyleColorModel, WorkedValuesOfTheDefinitionFormat) {
  // The largest channel 200 becomes 255 - 200 = 55 and the others shrink in proportion: 100 * 55 /
  // 200 = 27.5, cut to 27. Black has no proportion to keep and turns white. The alpha byte is not
  // touched.
  EXPECT_EQ(InvertColorKeepHue(0xFFC86400u), 0xFF371B00u);  // (200,100,0) -> (55,27,0)
  EXPECT_EQ(InvertColorKeepHue(0x80000000u), 0x80FFFFFFu);
  EXPECT_EQ(InvertColorKeepHue(0x40FFFFFFu), 0x40000000u);
  // The factor is given in 255ths, here 2. The results fit a stretch around 127: 100 lies 27 below
  // and moves to 54 below, which is 73, while 200 would reach 273 and is held at 255.
  EXPECT_EQ(ContrastChannel(200, 2 * 255, 0), 255);
  EXPECT_EQ(ContrastChannel(100, 2 * 255, 0), 73);
  // Neutral adjustments leave the bitmap alone; a palette bitmap keeps its entries under
  // contrast and brightness.
  YBitmap b;
  b.SetSize({2, 1});
  b.PixelAt(0, 0) = 0x12345678u;
  b.PixelAt(1, 0) = 0xFFC86400u;
  AdjustStyleImageColors(b, 1, 0, 0, 1);
  EXPECT_EQ(b.PixelAt(0, 0), 0x12345678u);
  YBitmap p;
  p.SetSizePalette({1, 1});
  p.GetPalette()[0] = 0xFFC86400u;
  AdjustStyleImageColors(p, 2, 0.5, 0, 1);
  EXPECT_EQ(p.GetPalette()[0], 0xFFC86400u);
  // Saturation halved on both forms; a value out of all range is clamped, not undefined.
  AdjustStyleImageColors(p, 1, 0, 0, 0.5);
  uint8_t h, s, v;
  RGBToHSV(p.GetPalette()[0], h, s, v);
  // (200, 100, 0) is fully saturated at 255, and half of that is cut to 127.
  EXPECT_EQ(s, 127);
  AdjustStyleImageColors(b, 1e300, -1e300, 1e300, 1e300);
  // With inputs this extreme just the alpha is checked, which has to stay as it was.
  EXPECT_EQ(b.PixelAt(1, 0) >> 24, 0xFFu);
}

TEST(StyleColorModel, TargetAlphaFollowsAmountAndMainAlpha) {
  struct Case {
    uint32_t main;
    uint8_t amount;
    uint32_t alpha;
  };
  // The resulting alpha is amount * main alpha / 255, so full alpha with amount 128 and alpha 128
  // with amount 255 both give 128, and a transparent main colour gives 0 even at the full amount.
  for (const Case& c : {Case{0xFF102030u, 255, 255}, Case{0xFF102030u, 128, 128},
                        Case{0x00102030u, 255, 0}, Case{0x80102030u, 255, 128}}) {
    EXPECT_EQ(YColorization::TargetColor(c.main, c.amount) >> 24, c.alpha);
    EXPECT_EQ(YColorization::TargetColor(c.main, c.amount) & 0xFFFFFFu, 0x102030u);
  }
  // Main colour with alpha 0: no change at any amount.
  YColorization z;
  // All amounts are at their maximum, so the zero alphas are the one thing that can prevent a
  // change.
  for (uint8_t& a : z.changecolortomain) a = 255;
  const uint32_t main[5] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00FFFFFFu, 0};
  EXPECT_EQ(YColorization::ApplyMainColors(0xFF336699u, z, false, main), 0xFF336699u);
}

// The keys set on an item, then the values expected after reading it with the parent's values
// behind it.
struct ReadCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> keys;
  int32_t byColorize, rectByColorize;
  uint8_t saturation, saturation2;
  int32_t algorithm;
};

TEST(StyleColorizationRead, DerivesAndInheritsAsTheKeysSay) {
  YColorization parent;
  // Two values differ from a fresh colorization, so a result of algorithm 2 or a rectangle amount
  // of 9 can be recognised as inherited.
  parent.algorithm = kBrightnessOnlySaturated;
  parent.changerectcolortomain[1] = 9;
  // Amounts 255 and 128 derive 255, the amount at index 4 does not count, and a negative explicit
  // value is replaced by the derived one. The second saturation flag inverts the first when its
  // key is 1: 1 becomes 0 and 0 becomes 1. Algorithm names ignore case; an empty or unknown name
  // gives 0, not the parent's 2. 257 keeps its low byte, 1.
  const ReadCase cases[] = {
      {"derived from the first four", {{"changecolortomain1", "255"}, {"changecolortomain3", "128"}},
       255, 9, 1, 1, 2},
      {"fifth amount ignored", {{"changecolortomain4", "200"}}, 0, 9, 1, 1, 2},
      {"explicit stays", {{"changecolortomain1", "255"}, {"changecolorbycolorize", "40"}}, 40, 9,
       1, 1, 2},
      {"negative derived", {{"changecolortomain0", "77"}, {"changecolorbycolorize", "-5"}}, 77, 9,
       1, 1, 2},
      {"second flag flips on", {{"colorizewithsaturation", "1"}, {"colorizewithsaturation2", "1"}},
       0, 9, 1, 0, 2},
      {"second flag flips off", {{"colorizewithsaturation", "0"}, {"colorizewithsaturation2", "1"}},
       0, 9, 0, 1, 2},
      {"algorithm by name", {{"colorizationalgorithm", "linear BRIGHTNESS"}}, 0, 9, 1, 1, 1},
      {"empty algorithm", {{"colorizationalgorithm", ""}}, 0, 9, 1, 1, 0},
      {"unknown algorithm", {{"colorizationalgorithm", "Sparkle"}}, 0, 9, 1, 1, 0},
      {"byte takes the low bits", {{"changecolortomain2", "257"}}, 1, 9, 1, 1, 2},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    YXmlItem item;
    for (const auto& [key, value] : c.keys)
      item.SetAttribute(YHashedName(YString::ConstructFromAscii(key)), YVariant())
          .SetText(YString::ConstructFromAscii(value));
    YColorization r;
    YColorization::Read(r, item, YString(), parent);
    EXPECT_EQ(r.changecolorbycolorize, c.byColorize);
    EXPECT_EQ(r.changerectcolorbycolorize, c.rectByColorize);
    EXPECT_EQ(r.saturation, c.saturation);
    EXPECT_EQ(r.saturation2, c.saturation2);
    EXPECT_EQ(r.algorithm, c.algorithm);
    // No case sets a rectangle key, so the inherited amount must come through unchanged.
    EXPECT_EQ(r.changerectcolortomain[1], 9);
  }
}

TEST(StyleColorizationRead, PrefixSeparatesTheKnobTexts) {
  YXmlItem item;
  // One item holds both sets of keys. Each read must see just its own: the label read ignores the
  // 200 without a prefix, and the plain read ignores the 100 and the brightness of 0 that carry
  // it.
  item.SetAttribute("changecolortomain0", YVariant()).SetInt32(200);
  item.SetAttribute("labelchangecolortomain1", YVariant()).SetInt32(100);
  item.SetAttribute("labelcolorizewithbrightness", YVariant()).SetInt32(0);
  YColorization label;
  YColorization::Read(label, item, YString("label"), YColorization());
  EXPECT_EQ(label.changecolortomain[0], 0);
  EXPECT_EQ(label.changecolortomain[1], 100);
  EXPECT_EQ(label.brightness, 0);
  YColorization plain;
  YColorization::Read(plain, item, YString(), YColorization());
  EXPECT_EQ(plain.changecolortomain[0], 200);
  EXPECT_EQ(plain.changecolortomain[1], 0);
  // The parent is a fresh colorization, so this 1 is the default and shows that the prefixed 0 was
  // not picked up.
  EXPECT_EQ(plain.brightness, 1);
}

}  // namespace
