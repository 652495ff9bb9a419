// Faces embedded in the global resource library: listed before the system's files of their
// face, found by the one-word name, and drawn exactly as the font file draws.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/yglobals.h"
#include "gui/image/yalphamask.h"
#include "gui/image/yfont.h"
#include "gui/image/yfontface.h"
#include "font_test_util.h"
#include "gui/style/embedded_style_util.h"
#include "io/yfilestream.h"
#include "io/yresourcelibrary.h"
#include "text_util.h"

namespace {

using testutil::U;

// The same file serves as a system font, as the bytes of a resource and as the reference for
// drawing, so the face itself cannot cause a difference.
constexpr const char* kOpenSans = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";

// A file that cannot be opened gives an empty string, not an error; the tests then fail later, at
// their own expectations.
std::string FileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The global resource library holding the resources, given as id and bytes; at the end it
// holds the program's own library again, and the font list is dropped.
class EmbeddedFonts {
 public:
  // Writes a whole library in memory: three 32-bit words (0, the length of the definition, the
  // length of the data), then the XML definition and the joined resource bytes. The font list is
  // dropped after the library is read, so that the next lookup lists the fonts again and finds the
  // new resources.
  explicit EmbeddedFonts(std::initializer_list<std::pair<const char*, std::string>> resources) {
    std::string definition = "<library><resources>", data;
    for (const auto& [id, bytes] : resources) {
      // The offset counts from the start of the data block, so it is taken before these bytes are
      // appended. Two resources of 10 and 5 bytes get the offsets 0 and 10.
      definition += "<resource id=\"" + std::string(id) + "\" size=\"" + std::to_string(bytes.size()) +
                    "\" offset=\"" + std::to_string(data.size()) + "\"/>";
      data += bytes;
    }
    definition += "</resources></library>";
    const auto put = [this](uint32_t v) {
      // Low byte first, whatever the byte order of the machine.
      for (int i = 0; i < 4; ++i) stream_.push_back(static_cast<char>(v >> (8 * i)));
    };
    put(0);
    put(static_cast<uint32_t>(definition.size()));
    put(static_cast<uint32_t>(data.size()));
    stream_ += definition + data;
    YMemoryStream in;
    in.Attach(stream_.data(), static_cast<int64_t>(stream_.size()));
    GetGlobals().resources.ReadFromMemory(in);
    YFont::DeleteSystemFonts();
  }
  // Besides the list, the shared faces have to go, or a later test could be handed a face made
  // from this library.
  ~EmbeddedFonts() {
    YFont::DeleteSystemFonts();
    YFontFace::DeleteSharedFaces();
    testutil::RestoreProgramResources();
  }
  EmbeddedFonts(const EmbeddedFonts&) = delete;
  EmbeddedFonts& operator=(const EmbeddedFonts&) = delete;

 private:
  // A member and not a local of the constructor, so the bytes the library was read from live as
  // long as the object.
  std::string stream_;
};

// The sizes are negative, in the same way as those given to LoadFromStream below, so that both
// fonts are asked for at the same size.
YFontRequest Request(const char* family, double pixels) {
  YFontRequest r;
  r.family = U(family);
  r.height = r.width = -pixels;
  return r;
}

TEST(EmbeddedFont, ComesBeforeTheSystemsFileOfItsFace) {
  // The system has the same face as a file: the embedded one is chosen.
  testutil::TestFonts system{kOpenSans, "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
  const EmbeddedFonts embedded{{"Fonts/OpenSans-Regular.ttf", FileBytes(kOpenSans)},
                               {"Fonts/Broken.ttf", std::string("not a font at all")},
                               {"Pictures/OpenSans.ttf", FileBytes(kOpenSans)}};
  YFontFileEntry entry;
  YFont::FindSystemFont(U("OpenSans"), false, false, true, entry);
  EXPECT_EQ(testutil::S(entry.face), "Open Sans");
  EXPECT_EQ(testutil::S(entry.resource), "Fonts/OpenSans-Regular.ttf");
  // The damaged resource and the one outside "Fonts/" are not listed; files still are.
  int32_t embeddedCount = 0;
  for (int32_t i = 0; i < YFont::GetSystemFonts().GetCount(); ++i) {
    if (!YFont::GetSystemFonts()[i]->resource.IsEmpty()) ++embeddedCount;
  }
  EXPECT_EQ(embeddedCount, 1);
  YFont::FindSystemFont(U("DejaVu Sans Mono Book"), false, false, true, entry);
  // The entry still holds the resource name from the first lookup, so finding a file must clear
  // it.
  EXPECT_TRUE(entry.resource.IsEmpty());
}

TEST(EmbeddedFont, DrawsAsTheFontFileDraws) {
  // Open Sans is left out of the system fonts here, so the name can be served by the embedded
  // resource alone.
  testutil::TestFonts system{"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
  const EmbeddedFonts embedded{{"Fonts/OpenSans-Regular.ttf", FileBytes(kOpenSans)}};
  for (const double pixels : {12.0, 20.0, 26.0}) {
    YFont font;
    font.Set(Request("OpenSans", pixels));
    ASSERT_NE(font.face, nullptr);
    EXPECT_EQ(testutil::S(font.face->path), "Fonts/OpenSans-Regular.ttf");
    YFileStream file(U(kOpenSans), YFileStream::kOpenRead);
    YFont direct;
    direct.LoadFromStream(file, false, false, -pixels, -pixels);
    EXPECT_EQ(font.face->lineHeight, direct.face->lineHeight) << pixels;
    EXPECT_EQ(font.face->ascender, direct.face->ascender) << pixels;
    // Goes through the codes 32 to 255 and compares the metrics before the pixels, so that a
    // difference in placement is reported as such.
    for (uint16_t code = 32; code < 256; ++code) {
      const YGlyph* a = font.face->GetGlyph(code);
      const YGlyph* b = direct.face->GetGlyph(code);
      ASSERT_EQ(a->advanceX, b->advanceX) << pixels << " " << code;
      ASSERT_EQ(a->left, b->left) << code;
      ASSERT_EQ(a->top, b->top) << code;
      // A glyph without a picture has no mask. Both sides must agree on that before either mask is
      // read.
      ASSERT_EQ(a->mask == nullptr, b->mask == nullptr) << code;
      if (a->mask == nullptr) continue;
      ASSERT_EQ(a->mask->GetSize(), b->mask->GetSize()) << code;
      const int64_t n = int64_t{a->mask->GetWidth()} * a->mask->GetHeight();
      // The sizes were found equal just above, so one length serves both masks. The coverage must
      // match byte for byte, with no tolerance.
      ASSERT_TRUE(std::equal(a->mask->GetCoverage(), a->mask->GetCoverage() + n,
                             b->mask->GetCoverage()))
          << pixels << " " << code;
    }
  }
}

}  // namespace
