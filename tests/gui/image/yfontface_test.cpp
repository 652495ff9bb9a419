// Shared font faces and their glyphs: against a direct FreeType rendering with the same
// flags for DejaVu Sans and Open Sans, and on a bitmap-strike font written here.
#include "gui/image/yfontface.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <string>

#include "core/yexception.h"
#include "temp_files.h"
#include "text_util.h"

namespace {

using testutil::S;
using testutil::U;

// Acquires faces from font files and checks their glyph records, their sharing and their errors.
// Glyphs are compared with those FreeType renders through Probe, which opens the same file in a
// library of its own. Acquire and Release must be paired, since the sharing test counts the faces
// still held. A small bitmap font written to a temporary file covers one-bit glyphs and a size the
// font does not have.
const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kOpenSans = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";

// The file is opened by its path; the face name need not match the one inside, as "Probe" serves
// for two different fonts. bold and italic state the wanted style, even if the file lacks it.
YFontFileEntry Entry(const std::string& path, const char* face, bool bold = false,
                     bool italic = false) {
  YFontFileEntry entry;
  entry.path = U(path);
  entry.face = U(face);
  entry.bold = bold;
  entry.italic = italic;
  return entry;
}

// One face and its sizes, rendered by FreeType directly.
class Probe {
 public:
  // A file that cannot be opened shows as a null face_, which the test asserts before use.
  explicit Probe(const std::string& path) {
    FT_Init_FreeType(&library_);
    FT_New_Face(library_, path.c_str(), 0, &face_);
  }
  // The face goes first: FT_Done_FreeType also destroys the library's faces, so the other order
  // would free it twice.
  ~Probe() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  FT_Face face_ = nullptr;

 private:
  FT_Library library_ = nullptr;
};

TEST(FontFace, GlyphsEqualADirectRenderingWithTheSameFlags) {
  const std::u16string text = u"Hamburgefonstiv 0123 ÄÖü €ß";
  for (const std::string& file : {kSans, kOpenSans}) {
    Probe probe(file);
    ASSERT_NE(probe.face_, nullptr) << file;
    for (int pixels : {12, 20, 26}) {
      SCOPED_TRACE(file + " at " + std::to_string(pixels));
      // A negative size is the em size in pixels, so -12 corresponds to FT_Set_Pixel_Sizes with
      // 12.
      YFontFace* face = YFontFace::Acquire(Entry(file, "Probe"), -pixels, -pixels);
      FT_Set_Pixel_Sizes(probe.face_, pixels, pixels);
      // FreeType's metrics are in 1/64 pixel, the face's ascender in whole pixels.
      EXPECT_EQ(face->ascender, probe.face_->size->metrics.ascender / 64);
      for (char16_t code : text) {
        const YGlyph* glyph = face->GetGlyph(code);
        // The flags have to equal those the face uses, as other hinting would change both advances
        // and bitmaps. The slot is overwritten by the next load, so a glyph is compared completely
        // before the loop goes on.
        ASSERT_EQ(FT_Load_Char(probe.face_, code, FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT), 0);
        const FT_GlyphSlot slot = probe.face_->glyph;
        EXPECT_EQ(glyph->advanceX, slot->advance.x) << static_cast<int>(code);
        EXPECT_EQ(glyph->left, slot->bitmap_left);
        EXPECT_EQ(glyph->top, slot->bitmap_top);
        const FT_Bitmap& b = slot->bitmap;
        // A space has an advance but no pixels, and its record then carries no mask.
        if (b.width == 0 || b.rows == 0) {
          EXPECT_EQ(glyph->mask, nullptr);
          continue;
        }
        ASSERT_NE(glyph->mask, nullptr);
        ASSERT_EQ(glyph->mask->GetSize(), (YSize{static_cast<int32_t>(b.width),
                                                 static_cast<int32_t>(b.rows)}));
        for (unsigned y = 0; y < b.rows; ++y) {
          // Rows are compared one at a time because FreeType's pitch can be larger than the width.
          EXPECT_EQ(std::memcmp(glyph->mask->GetRow(static_cast<int32_t>(y)),
                                b.buffer + y * b.pitch, b.width),
                    0)
              << static_cast<int>(code) << " row " << y;
        }
      }
      face->Release();
    }
  }
}

TEST(FontFace, FacesAreSharedBySizeAndStyle) {
  // Counts are taken relative to this value, so faces held elsewhere in the process do not matter.
  const int32_t before = YFontFace::GetSharedCount();
  YFontFace* a = YFontFace::Acquire(Entry(kSans, "DejaVu Sans Book"), 12, 12);
  // Neither the case of the name nor a size difference of 0.00005 makes a new face, but 0.001
  // does.
  YFontFace* b = YFontFace::Acquire(Entry(kSans, "dejavu sans book"), 12.00005, 12);
  YFontFace* c = YFontFace::Acquire(Entry(kSans, "DejaVu Sans Book"), 12.001, 12);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->references.load(), 2);
  EXPECT_NE(a, c);
  // Styles the file lacks are made by the transform.
  YFontFace* boldItalic = YFontFace::Acquire(Entry(kSans, "DejaVu Sans Book", true, true), 12, 12);
  EXPECT_TRUE(boldItalic->bold);
  EXPECT_TRUE(boldItalic->italic);
  // In 16.16 fixed point these are 1.25 for the widening that makes bold, 0.25 for the slant that
  // makes italic, and 1 for the unchanged height.
  EXPECT_EQ(boldItalic->matrix[0], 81920);
  EXPECT_EQ(boldItalic->matrix[1], 16384);
  EXPECT_EQ(boldItalic->matrix[3], 65536);
  EXPECT_GT(boldItalic->GetGlyph('H')->advanceX, a->GetGlyph('H')->advanceX);
  // Four calls gave three faces, because a and b are the same one.
  EXPECT_EQ(YFontFace::GetSharedCount(), before + 3);
  // The face behind a and b is released twice, once for each Acquire.
  for (YFontFace* f : {a, b, c, boldItalic}) f->Release();
  EXPECT_EQ(YFontFace::GetSharedCount(), before);
}

TEST(FontFace, GlyphRecordsOfCodesAndSpaces) {
  YFontFace* face = YFontFace::Acquire(Entry(kSans, "DejaVu Sans Book"), -16, -16);
  // Codes 0 and 256 share their low byte, so a table indexed by that byte alone would mix them up.
  EXPECT_NE(face->GetGlyph(0), face->GetGlyph(256));
  EXPECT_EQ(face->GetGlyph(256), face->GetGlyph(256));
  const YGlyph* space = face->GetGlyph(' ');
  EXPECT_GT(space->advanceX, 0);
  EXPECT_EQ(space->mask, nullptr);
  const YGlyph* missing = face->GetGlyph(0xE000);  // private use: DejaVu has none
  // A code the font lacks still gets a loaded record, with index 0 and no advance, instead of a
  // null pointer.
  EXPECT_TRUE(missing->loaded);
  EXPECT_EQ(missing->index, 0u);
  EXPECT_EQ(missing->advanceX, 0);
  EXPECT_GT(face->lineHeight, face->ascender);
  face->Release();
}

TEST(FontFace, BytesThatAreNoFontAreRefused) {
  std::string junk;
  while (junk.size() < 8192) junk += "this is not a font ";
  const testutil::TempFile file(junk);
  try {
    // The refusal has to come from Acquire itself, before a caller holds a face.
    YFontFace::Acquire(Entry(file.path, "Nothing"), 12, 12);
    ADD_FAILURE();
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "Invalid file contents. Unknown font file format.");
    EXPECT_EQ(e.code, 256);
  }
}

// A bitmap-only font of one 8-pixel strike: FreeType hands its glyphs over as one bit per
// pixel, and has no other size.
const char* const kStrikeFont =
    "STARTFONT 2.1\n"
    "FONT -test-strike-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
    "SIZE 8 75 75\n"
    "FONTBOUNDINGBOX 8 8 0 -1\n"
    "STARTPROPERTIES 4\n"
    "FAMILY_NAME \"Strike\"\n"
    "WEIGHT_NAME \"Medium\"\n"
    "FONT_ASCENT 7\n"
    "FONT_DESCENT 1\n"
    "ENDPROPERTIES\n"
    "CHARS 1\n"
    "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 -1\nBITMAP\n"
    "18\n24\n42\n42\n7E\n42\n42\n00\n"
    "ENDCHAR\n"
    "ENDFONT\n";

TEST(FontFace, BitmapStrikesGiveFullCoverageMasksAndRefuseOtherSizes) {
  const testutil::TempFile file(kStrikeFont);
  // The size must be exactly that of the strike, 8 pixels.
  YFontFace* face = YFontFace::Acquire(Entry(file.path, "Strike"), -8, -8);
  const YGlyph* a = face->GetGlyph('A');
  ASSERT_NE(a->mask, nullptr);
  ASSERT_EQ(a->mask->GetSize(), (YSize{8, 8}));
  // The same rows as in the BITMAP section of the font text.
  const uint8_t expected[8] = {0x18, 0x24, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x00};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The highest bit is the leftmost pixel. In row 0, 0x18 has bits 0x10 and 0x08 set, so x = 3
      // and x = 4 are 255 and the rest 0.
      EXPECT_EQ(a->mask->GetRow(y)[x], (expected[y] & (0x80 >> x)) ? 255 : 0) << x << "," << y;
    }
  }
  // DWIDTH gives 8 pixels, which is 512 in units of 1/64.
  EXPECT_EQ(a->advanceX, 8 * 64);
  face->Release();

  try {
    // One pixel more than the strike is refused; the nearest strike is not used in its place.
    YFontFace::Acquire(Entry(file.path, "Strike"), -9, -9);
    ADD_FAILURE();
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "Unable to accept required font size.");
  }
}

}  // namespace
