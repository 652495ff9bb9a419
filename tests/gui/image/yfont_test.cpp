// Fonts over real font files in a temporary "Fonts" folder: requests, measuring by whole-pixel
// advances, fitting and breaking lines, private faces and the library's start and end.
#include "gui/image/yfont.h"

#include <gtest/gtest.h>

#include <string>

#include "core/yexception.h"
#include "gui/image/yalphamask.h"
#include "gui/image/yfontface.h"
#include "font_test_util.h"
#include "io/yfilestream.h"
#include "temp_files.h"
#include "text_util.h"

namespace {

using testutil::S;
using testutil::U;

// Sets fonts from requests and checks the face they end up with, the widths they measure and where
// they break lines. Fonts with equal requests share a face, so the tests compare face pointers and
// reference counts. Expected widths are computed from the loaded face's own advances, not written
// as fixed pixel numbers. Later tests load a private face from a stream and take the library
// through its end and a new start. The last one turns a small alpha mask.
class FontTest : public ::testing::Test {
 protected:
  // Width equals height, so the glyphs are not stretched. Fields not set here keep the defaults of
  // YFontRequest, and tests change them afterwards where needed.
  static YFontRequest Request(const char* family, double height, bool bold = false) {
    YFontRequest r;
    r.family = U(family);
    r.height = height;
    r.width = height;
    r.bold = bold;
    return r;
  }
  // Gives the exception's message, or "(set)" if the request succeeded, so a missing exception
  // shows up as a text mismatch.
  static std::string Error(YFont& font, const YFontRequest& request) {
    try {
      font.Set(request);
    } catch (const YException& e) {
      return S(e.message);
    }
    return "(set)";
  }

  testutil::TestFonts fonts_{"/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf",
                             "/usr/share/fonts/truetype/open-sans/OpenSans-Bold.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
};

TEST_F(FontTest, AnUnchangedRequestKeepsTheFace) {
  YFont font;
  font.Set(Request("Open Sans", 14));
  ASSERT_NE(font.face, nullptr);
  YFontFace* face = font.face;
  font.Set(Request("OPEN sans", 14));
  EXPECT_EQ(font.face, face);
  // Repeating the request must not take a second reference, or the face would outlive its font.
  EXPECT_EQ(face->references.load(), 1);
  // Descriptions write the face as one word.
  YFont oneWord;
  oneWord.Set(Request("OpenSans", 14));
  EXPECT_EQ(oneWord.face, face);
  font.Set(Request("Open Sans", 14, true));
  // oneWord still holds the old face, so its address cannot have been reused for the new one.
  EXPECT_NE(font.face, face);
  EXPECT_TRUE(font.face->bold);
}

TEST_F(FontTest, AFailedSearchKeepsTheFaceAndItsRequest) {
  YFont font;
  font.Set(Request("Open Sans", 12));
  YFontFace* face = font.face;
  EXPECT_EQ(Error(font, Request("Roboto", 12)), "Font Roboto was not found in the system.");
  EXPECT_EQ(font.face, face);
  // The family still names the face in use. Had the failed request been stored, repeating it would
  // look unchanged and return without an error.
  EXPECT_EQ(S(font.family), "Open Sans");
  // So the same request searches again instead of keeping the wrong face.
  EXPECT_EQ(Error(font, Request("Roboto", 12)), "Font Roboto was not found in the system.");
  // The face exists, but the file is neither bold nor italic, so refusing other styles gives the
  // second kind of message.
  YFontRequest strict = Request("DejaVu Sans Mono Book", 12, true);
  strict.italic = true;
  strict.acceptOtherStyles = false;
  EXPECT_EQ(Error(font, strict),
            "Font DejaVu Sans Mono Book was not found in the system with correct styles.");
}

TEST_F(FontTest, AdvancesAreWholePixelsWithSpacingAndCase) {
  YFont font;
  font.Set(Request("DejaVu Sans Mono Book", -16));
  // Advances are in 1/64 pixel.
  const int32_t glyph = font.face->GetGlyph('x')->advanceX;
  ASSERT_GT(glyph, 0);
  const YString ten("xxxxxxxxxx");
  EXPECT_EQ(font.GetTextWidth(ten), 10 * (glyph / 64));
  font.letterSpacing = -32;
  // Spacing is added before the division, and the division is done per character. With an advance
  // of 640, a spacing of -32 gives 608 / 64 = 9, so ten characters take 90 pixels, not 95.
  EXPECT_EQ(font.GetTextWidth(ten), 10 * ((glyph - 32) / 64));
  // A code without a glyph advances by the spacing alone.
  font.letterSpacing = 128;
  // The missing glyph adds nothing, which leaves 128 / 64 = 2.
  EXPECT_EQ(font.GetAdvance(0xE000), 2);
  font.letterSpacing = 0;
  EXPECT_EQ(font.GetAdvance(0xE000), 0);

  YFont sans;
  sans.Set(Request("Open Sans", -20));
  sans.upperCase = true;
  EXPECT_EQ(sans.GetTextWidth("abc"), sans.GetTextWidth("ABC"));
  // Even with upperCase on, this code is measured by its own glyph, not by that of the capital
  // U+00C4.
  EXPECT_EQ(sans.GetAdvance(u'\u00E4'), (sans.face->GetGlyph(0xE4)->advanceX) / 64);
  sans.upperCase = false;
  EXPECT_NE(sans.GetTextWidth("abc"), sans.GetTextWidth("ABC"));
  // The 8-bit form of a text reads its bytes as code points.
  EXPECT_EQ(sans.GetTextWidth(YString::ConstructFromAscii("caf\xE9")),
            sans.GetTextWidth(YString(u"caf\u00E9")));
  EXPECT_EQ(sans.GetTextWidth(YString()), 0);
}

TEST_F(FontTest, FittingAndBreakingLines) {
  YFont font;
  font.Set(Request("DejaVu Sans Mono Book", -16));
  const int32_t a = font.GetAdvance('a'), space = font.GetAdvance(' ');
  ASSERT_EQ(a, space);  // monospaced: every unit is one cell
  // Starts at a value no width can have, so a call that leaves it unwritten is noticed.
  int32_t used = -1;
  const YString lines(u"ab\ncd");
  // GetTextWidth does not stop at a line break but adds the advance of the newline.
  EXPECT_EQ(font.GetTextWidth(lines), 4 * a + font.GetAdvance('\n'));
  // FitText stops before the newline, while BreakLine counts it as consumed, 3 instead of 2.
  // Neither adds its width to used.
  EXPECT_EQ(font.FitText(lines, 1000, &used), 2);
  EXPECT_EQ(used, 2 * a);
  EXPECT_EQ(font.BreakLine(lines, 1000, &used), 3);
  EXPECT_EQ(used, 2 * a);

  const YString words("aaa bbb");
  // Five cells hold "aaa b", so the break falls back to the space. The space is consumed, giving
  // 4, but left out of the width, giving 3 cells.
  EXPECT_EQ(font.BreakLine(words, 5 * a, &used), 4);
  EXPECT_EQ(used, 3 * a);
  // Without a space in reach the word itself is cut after the last character that fits.
  EXPECT_EQ(font.BreakLine(words, 2 * a + 1, &used), 2);
  EXPECT_EQ(used, 2 * a);
  EXPECT_EQ(font.BreakLine(words, 1000, &used), 7);
  EXPECT_EQ(used, 7 * a);

  const YString control(u"a\rb");
  // A carriage return counts as a unit but has no width.
  EXPECT_EQ(font.FitText(control, 1000, &used), 3);
  EXPECT_EQ(used, 2 * a);
  EXPECT_EQ(font.FitText(YString(u"\r\r"), 1000, &used), 2);
  EXPECT_EQ(used, 0);
}

TEST_F(FontTest, AStreamGivesAPrivateFace) {
  const int32_t shared = YFontFace::GetSharedCount();
  YFileStream stream(U("/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf"),
                     YFileStream::kOpenRead);
  YFont font;
  font.LoadFromStream(stream, true, false, -18, -18);
  ASSERT_NE(font.face, nullptr);
  EXPECT_FALSE(font.face->shared);
  EXPECT_TRUE(font.face->bold);
  // The matrix is 16.16 fixed point: 81920 / 65536 = 1.25. The file is a regular face, so bold is
  // made by widening it.
  EXPECT_EQ(font.face->matrix[0], 81920);
  EXPECT_EQ(YFontFace::GetSharedCount(), shared);
  // Loading from a stream leaves the font's request fields alone; the style is recorded in the
  // face.
  EXPECT_FALSE(font.bold);
  EXPECT_EQ(font.height, 0);
  EXPECT_GT(font.GetTextWidth("Text"), 0);

  YMemoryStream junk;
  // The 35 bytes are 34 characters and the terminating zero.
  junk.Write("not a font, not a font, not a font", 35);
  // Writing left the position at the end, and the loader has to read from the start.
  junk.Seek(0, kSeekFromStart);
  YFont broken;
  try {
    broken.LoadFromStream(junk, false, false, 12, 12);
    ADD_FAILURE();
  } catch (const YException& e) {
    EXPECT_EQ(e.code, 256);
  }
}

TEST_F(FontTest, TheLastLibraryUserEndsTheListAndTheFaces) {
  YFont::InitLibrary();
  {
    // The inner scope destroys this font before DoneLibrary runs.
    YFont font;
    font.Set(Request("Open Sans", 10));
    EXPECT_TRUE(YFont::systemFontsScanned);
    font.Clear();
  }
  YFont::DoneLibrary();
  EXPECT_FALSE(YFont::systemFontsScanned);
  EXPECT_EQ(YFont::GetSystemFonts().GetCount(), 0);
  YFont::InitLibrary();
  YFont font;
  font.Set(Request("Open Sans", 10));
  EXPECT_TRUE(YFont::systemFontsScanned);
  // This font outlives the DoneLibrary below, so it gives up its face first.
  font.Clear();
  YFont::DoneLibrary();
}

TEST(AlphaMaskRotation, AQuarterTurnEitherWay) {
  YAlphaMask mask;
  mask.SetSize({3, 2});
  for (int i = 0; i < 6; ++i) mask.GetCoverage()[i] = static_cast<uint8_t>(i + 1);  // 1 2 3 / 4 5 6
  YAlphaMask turned;
  mask.RotateClockwiseInto(turned);
  ASSERT_EQ(turned.GetSize(), (YSize{2, 3}));
  // The clockwise turn has the rows 4 1, 5 2 and 6 3: the left column read upwards becomes the top
  // row.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(turned.GetCoverage()), 6),
            std::string("\4\1\5\2\6\3", 6));
  mask.RotateCounterClockwiseInto(turned);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(turned.GetCoverage()), 6),
            std::string("\3\6\2\5\1\4", 6));
  YAlphaMask empty;
  empty.RotateClockwiseInto(turned);
  // The target held a 2 by 3 mask, so a width of 0 shows that an empty source resets it.
  EXPECT_EQ(turned.GetWidth(), 0);
}

}  // namespace
