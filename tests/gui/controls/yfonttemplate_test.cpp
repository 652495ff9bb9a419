// The skinned controls' attribute forms and font template: pairs, colours, disabled alphas,
// named templates, text formatting, font preparation at a scale and the drawing of a text.
#include "gui/controls/yfonttemplate.h"

#include <gtest/gtest.h>

#include <string>

#include "../image/font_test_util.h"
#include "../style_test_util.h"
#include "core/yexception.h"
#include "core/yvariant.h"
#include "gui/image/ybitmap.h"
#include "gui/image/yimagecache.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace {

using testutil::S;
using testutil::U;

// Stores the value as text, as an attribute read from XML would be, so the readers under test have
// to parse it themselves.
void Set(YXmlItem* item, const char* key, const char* text) {
  YVariant value;
  value.SetText(U(text));
  item->SetAttribute(YHashedName(U(key)), value);
}

TEST(SkinAttributes, PairsReadWithCommaOrSemicolon) {
  struct Case {
    const char* text;
    YPoint expected;
  };
  // A lone number sets x and leaves y at 0. Text that isn't a number gives 0, not the default {9,
  // 9}; the default serves only a missing attribute, as the check after the loop shows.
  const Case cases[] = {{"4;-2", {4, -2}}, {"4,-2", {4, -2}}, {"7", {7, 0}}, {"x,y", {0, 0}}};
  for (const Case& c : cases) {
    YXmlItem root;
    YXmlItem* item = root.AppendSubItem("control");
    Set(item, "corner", c.text);
    EXPECT_EQ(ReadPointAttribute(*item, "corner", {9, 9}), c.expected) << c.text;
  }
  YXmlItem root;
  EXPECT_EQ(ReadPointAttribute(root, "corner", {9, 8}), (YPoint{9, 8}));
}

TEST(SkinAttributes, ColoursAndTheirDefault) {
  YXmlItem root;
  YXmlItem* item = root.AppendSubItem("control");
  Set(item, "six", "FF8000");
  Set(item, "eight", "FF800040");
  // Six digits are red, green and blue and get full alpha. With eight digits the alpha comes last
  // in the text but moves to the top byte: FF800040 becomes 0x40FF8000.
  EXPECT_EQ(yxml::ReadColour(*item, "six", 0), 0xFFFF8000u);
  EXPECT_EQ(yxml::ReadColour(*item, "eight", 0), 0x40FF8000u);
  EXPECT_EQ(yxml::ReadColour(*item, "none", 0x12345678u), 0x12345678u);
}

// A control takes its own font attributes over its template's, and a template's disabled
// alpha (or the root's) over its own.
TEST(SkinAttributes, NamedTemplatesAndDisabledAlpha) {
  // Templates are children of the root named "font" plus the template name, so "Big" is looked up
  // as "fontBig".
  YXmlItem root;
  Set(&root, "disabledalpha", "80");
  YXmlItem* big = root.AppendSubItem("fontBig");
  Set(big, "fontheight", "30");
  // A decimal comma is accepted: "1,5" is read as 1.5.
  Set(big, "fontspacebetweenchars", "1,5");
  YXmlItem* own = root.AppendSubItem("control");
  Set(own, "fonttemplate", "Big");
  Set(own, "fontheight", "12");
  Set(own, "disabledalpha", "100");
  YXmlItem* shared = root.AppendSubItem("control");
  Set(shared, "fonttemplate", "Big");
  YXmlItem* plain = root.AppendSubItem("control");
  Set(plain, "disabledalpha", "100");
  YXmlItem* missing = root.AppendSubItem("control");
  // No "fontSmall" exists. The lookup failing is no error: the height stays at its default of 20
  // and the alpha comes from the root.
  Set(missing, "fonttemplate", "Small");

  YFontTemplate a, b, c, d;
  a.ReadXml(*own);
  b.ReadXml(*shared);
  c.ReadXml(*plain);
  d.ReadXml(*missing);
  EXPECT_EQ(a.fontHeight, 12.0);
  // The template "Big" has no disabled alpha, so the root's 80 is taken and beats the control's
  // own 100.
  EXPECT_EQ(a.disabledAlpha, 80);
  EXPECT_EQ(b.fontHeight, 30.0);
  EXPECT_EQ(b.letterSpacing, 1.5);
  EXPECT_EQ(c.fontHeight, 20.0);
  // This control names no template, so its own 100 holds and the root's 80 is not consulted.
  EXPECT_EQ(c.disabledAlpha, 100);
  EXPECT_EQ(d.fontHeight, 20.0);
  EXPECT_EQ(d.disabledAlpha, 80);
  EXPECT_EQ(S(c.family), "Roboto");
  EXPECT_EQ(c.color, 0xFF000000u);
  EXPECT_EQ(c.layout, YFontTemplate::kLayoutCenter);
}

TEST(SkinAttributes, LayoutNamesAndShift) {
  struct Case {
    const char* name;
    uint8_t layout;
  };
  // Names match without regard to case. An unknown name such as "Middle" and an empty one both
  // fall back to the centred layout, 9.
  const Case cases[] = {{"left", 8}, {"CENTER", 9}, {"Right", 10}, {"Middle", 9}, {"", 9}};
  for (const Case& c : cases) {
    YXmlItem root;
    YXmlItem* item = root.AppendSubItem("control");
    Set(item, "fontlayout", c.name);
    Set(item, "fontshift", "4;-2");
    YFontTemplate t;
    t.ReadXml(*item);
    EXPECT_EQ(t.layout, c.layout) << c.name;
    EXPECT_EQ(t.offset, (YPoint{4, -2}));
  }
}

TEST(SkinAttributes, FormattingValueTexts) {
  struct Case {
    bool units, decimals, upper, lines;
    const char* text;
    const char* expected;
  };
  // Decimals are cut, not rounded: "3.5" gives "3". With units kept, "12.50 dB" gives "12 dB". '^'
  // becomes a line break. A '#' goes together with one of its spaces, and only the first one does:
  // "a # # b" gives "a # b". Upper-casing leaves é as it is.
  const Case cases[] = {
      {true, true, false, false, "12.50 dB", "12"},
      {false, true, false, false, "12.50 dB", "12 dB"},
      {false, true, false, false, "3.5", "3"},
      {true, false, false, false, "440 Hz", "440"},
      {false, false, false, false, "Low^Cut", "Low\nCut"},
      {false, false, false, false, "a # b", "a b"},
      {false, false, false, false, "a # # b", "a # b"},
      {false, false, true, false, "gain é x", "GAIN é X"},
      {false, false, false, true, "Low Cut", "Low\nCut"},
  };
  for (const Case& c : cases) {
    YFontTemplate t;
    t.removeUnits = c.units;
    t.removeDecimals = c.decimals;
    t.upperCase = c.upper;
    t.spaceIsNewLine = c.lines;
    EXPECT_EQ(S(t.FormatText(U(c.text))), c.expected) << c.text;
  }
  YFontTemplate t;
  t.spaceIsNewLine = true;
  // These characters become line breaks, and letters among them match in either case: 'x' also
  // replaces the 'X' of "aXb-c".
  t.spaceChars = "x-";
  EXPECT_EQ(S(t.FormatText("aXb-c")), "a\nb\nc");
}

TEST(SkinAttributes, ReplaceCharsCountsEveryReplacement) {
  YString text("a-b_c-d");
  // Each character of the second argument is a separate one to replace: two '-' and one '_' make
  // 3.
  EXPECT_EQ(ReplaceChars(text, "-_", "+"), 3);
  EXPECT_EQ(S(text), "a+b+c+d");
}

// A disabled control keeps full alpha only with a disabled image of its own.
TEST(SkinAttributes, ChoosingTheImageToDraw) {
  YImageEntry entry;
  YImageVariants normal, disabled, none;
  normal.entries.push_back(&entry);
  disabled.entries.push_back(&entry);
  struct Case {
    YImageVariants* normal;
    YImageVariants* disabled;
    bool enabled;
    YImageVariants* chosen;
    uint8_t factor;
  };
  // The factor stays 255 for an enabled control, or when a disabled image exists. Otherwise the
  // alpha passed in, 30, is returned, even where there is no image at all and the result is null.
  const Case cases[] = {{&normal, &disabled, true, &normal, 255},
                        {&normal, &disabled, false, &disabled, 255},
                        {&normal, &none, false, &normal, 30},
                        {&none, &none, false, nullptr, 30},
                        {&none, &none, true, nullptr, 255}};
  for (const Case& c : cases) {
    uint8_t factor = 0;
    EXPECT_EQ(ChooseSkinImage(*c.normal, *c.disabled, c.enabled, 30, factor), c.chosen);
    EXPECT_EQ(factor, c.factor);
  }
  // The lists hold the address of a local entry, so they are emptied before their destructors run.
  normal.entries.clear();
  disabled.entries.clear();
}

class FontTemplateTest : public ::testing::Test {
 protected:
  // Rebuilt for each test, since the framework makes a new fixture object every time; the tests
  // below ask for its family by name.
  testutil::TestFonts fonts_{"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
};

// The face is taken again only when the scale moves by 1e-10 or more; the spacing follows
// every preparation. An unknown family falls back to "Roboto", which the test system lacks.
TEST_F(FontTemplateTest, PreparingFollowsTheScale) {
  YFontTemplate t;
  t.family = "DejaVu Sans Mono Book";
  t.fontHeight = 10;
  t.letterSpacing = 0.5;
  t.verticalShift = 3;
  t.PrepareFont(2.0, 2.0);
  ASSERT_NE(t.font.face, nullptr);
  // Height and shift scale directly: 10 * 2 = 20 and 3 * 2 = 6. The spacing is kept in 1/64 pixel:
  // 0.5 * 2 * 64 = 64, and 32 at scale 1.
  EXPECT_EQ(t.font.height, 20.0);
  EXPECT_EQ(t.font.letterSpacing, 64);
  EXPECT_EQ(t.font.verticalShift, 6);
  t.fontHeight = 11;
  // The scale moves by 1e-11 only, below the limit, so the new height of 11 is not picked up yet.
  // The change to 1.0 afterwards takes it.
  t.PrepareFont(2.0, 2.0 + 1e-11);
  EXPECT_EQ(t.font.height, 20.0);
  t.PrepareFont(1.0, 1.0);
  EXPECT_EQ(t.font.height, 11.0);
  EXPECT_EQ(t.font.letterSpacing, 32);

  YFontTemplate unknown;
  unknown.family = "No Such Family";
  EXPECT_THROW(unknown.PrepareFont(1.0, 1.0), YException);
  // The failed fallback must not replace the family name that was asked for.
  EXPECT_EQ(S(unknown.family), "No Such Family");
}

TEST_F(FontTemplateTest, DrawingMovesTheTextAndFadesADisabledControl) {
  YBitmap target;
  target.SetSize({40, 20});
  testutil::StyleDrawer drawer(&target);
  YFontTemplate t;
  t.family = "DejaVu Sans Mono Book";
  t.offset = {3, -1};
  t.color = 0xFF102030u;
  // The offset is scaled but the box is not: left 3 * 2 = 6, top -1 * 2 = -2, right 6 + 30 - 1 =
  // 35, bottom -2 + 10 - 1 = 7. The last argument tells whether the control is enabled; false
  // lowers the alpha from 0xFF to 0x1E, which is 30.
  t.DrawText(drawer, "1", 2.0, 2.0, 30, 10, false);
  t.DrawText(drawer, "2", 1.0, 1.0, 30, 10, true);
  ASSERT_EQ(drawer.texts.size(), 2u);
  EXPECT_EQ(drawer.texts[0].rect.left, 6);
  EXPECT_EQ(drawer.texts[0].rect.top, -2);
  EXPECT_EQ(drawer.texts[0].rect.right, 35);
  EXPECT_EQ(drawer.texts[0].rect.bottom, 7);
  EXPECT_EQ(drawer.texts[0].colour, 0x1E102030u);
  EXPECT_EQ(drawer.texts[0].flags, 9);
  EXPECT_EQ(drawer.texts[1].colour, 0xFF102030u);
}

}  // namespace
