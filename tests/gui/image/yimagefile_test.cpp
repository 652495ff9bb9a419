// The image readers against files written by other programs (tests/reference/image_fixtures.py:
// PNG files written byte by byte, JPEG and TGA files by Pillow), the PNG writer against
// pngcheck, and the readers' own edge cases and damaged inputs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "core/ystring.h"
#include "gui/image/ybitmap.h"
#include "io/yfilestream.h"
#include "io/ystream.h"
#include "reference_script.h"
#include "temp_files.h"
#include "text_util.h"

namespace {

using testutil::S;
using testutil::U;

struct Fixture {
  std::string name;
  int width = 0, height = 0;
  std::string error;  // for a damaged file: the message its reader reports
};

// The fixtures are written once for the whole suite.
class ImageFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testutil::TempFolder();
    std::istringstream lines(testutil::RunReference("image_fixtures.py", {folder_->Path()}));
    std::string line;
    while (std::getline(lines, line)) {
      Fixture f;
      if (line.rfind("! ", 0) == 0) {
        const size_t space = line.find(' ', 2);
        f.name = line.substr(2, space - 2);
        f.error = line.substr(space + 1);
      } else {
        std::istringstream fields(line);
        fields >> f.name >> f.width >> f.height;
      }
      fixtures_->push_back(f);
    }
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static std::string Path(const std::string& name) { return *folder_ / name; }

  static testutil::TempFolder* folder_;
  static std::vector<Fixture>* fixtures_;
};

testutil::TempFolder* ImageFiles::folder_ = nullptr;
std::vector<Fixture>* ImageFiles::fixtures_ = new std::vector<Fixture>();

// The bitmap's pixels as bytes red, green, blue, alpha.
std::string Rgba(YBitmap& bitmap) {
  bitmap.ExpandPalette();
  std::string out;
  const int64_t count = static_cast<int64_t>(bitmap.GetWidth()) * bitmap.GetHeight();
  for (int64_t i = 0; i < count; ++i) {
    const uint32_t p = bitmap.GetPixels()[i];
    out += static_cast<char>(p >> 16);
    out += static_cast<char>(p >> 8);
    out += static_cast<char>(p);
    out += static_cast<char>(p >> 24);
  }
  return out;
}

std::string ErrorOf(void (*read)(YBitmap&, YStream&), const std::string& path) {
  try {
    YFileStream stream(U(path), YFileStream::kOpenRead);
    YBitmap bitmap;
    read(bitmap, stream);
  } catch (const YException& e) {
    return S(e.message);
  }
  return "(no error)";
}

TEST_F(ImageFiles, EveryFixtureDecodesToItsReferencePixels) {
  int checked = 0;
  for (const Fixture& f : *fixtures_) {
    if (!f.error.empty()) continue;
    SCOPED_TRACE(f.name);
    YBitmap bitmap;
    bitmap.LoadImageFile(U(Path(f.name)));
    ASSERT_EQ(bitmap.GetWidth(), f.width);
    ASSERT_EQ(bitmap.GetHeight(), f.height);
    EXPECT_TRUE(Rgba(bitmap) == testutil::ReadFile(Path(f.name + ".rgba")));
    ++checked;
  }
  EXPECT_GT(checked, 40);
}

TEST_F(ImageFiles, DamagedFilesReportTheirReadersError) {
  for (const Fixture& f : *fixtures_) {
    if (f.error.empty()) continue;
    SCOPED_TRACE(f.name);
    const bool jpeg = f.name.ends_with(".jpg");
    EXPECT_EQ(ErrorOf(jpeg ? +[](YBitmap& b, YStream& s) { b.ReadJpeg(s); }
                           : +[](YBitmap& b, YStream& s) { b.ReadYImg(s); },
                      Path(f.name)),
              f.error);
    // Through the loader every one of them fails as a whole, after the TGA reader refused it.
    YBitmap bitmap;
    try {
      bitmap.LoadImageFile(U(Path(f.name)));
      ADD_FAILURE() << "loaded";
    } catch (const YException& e) {
      EXPECT_EQ(S(e.message), "Could not load image \"" + Path(f.name) + "\".");
    }
  }
}

TEST_F(ImageFiles, GreyAndColourMappedPngGiveThePaletteForm) {
  YBitmap grey;
  grey.LoadPng(U(Path("grey16.png")));
  ASSERT_TRUE(grey.IsPalette());
  for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(grey.GetPalette()[i], 0xFF000000u | i * 0x010101u);

  // Three alphas of a 16-entry palette: the rest of the image's entries stay opaque, and the
  // entries past the image's own are opaque white.
  YBitmap mapped;
  mapped.LoadPng(U(Path("palette4.png")));
  ASSERT_TRUE(mapped.IsPalette());
  const uint32_t* entries = mapped.GetPalette();
  for (int i = 3; i < 16; ++i) EXPECT_EQ(entries[i] >> 24, 255u) << i;
  for (int i = 16; i < 256; ++i) EXPECT_EQ(entries[i], 0xFFFFFFFFu) << i;
}

TEST_F(ImageFiles, WrittenPngPassesPngcheckAndReadsBackTheSame) {
  YBitmap image;
  image.LoadImageFile(U(Path("rgba8.png")));
  const std::string out = *folder_ / "written.png";
  image.SavePng(U(out));
  bool ok = false;
  const std::string report = testutil::RunCommand("pngcheck -v " + testutil::ShellQuote(out), ok);
  EXPECT_TRUE(ok) << report;
  YBitmap back;
  back.LoadPng(U(out));
  EXPECT_TRUE(Rgba(back) == testutil::ReadFile(Path("rgba8.png.rgba")));

  // A palette-mode bitmap keeps its form; a transparency chunk only when an alpha is not 255.
  YBitmap mapped;
  mapped.LoadPng(U(Path("grey8.png")));
  const std::string opaque = *folder_ / "opaque.png";
  mapped.SavePng(U(opaque));
  EXPECT_EQ(testutil::ReadFile(opaque).find("tRNS"), std::string::npos);
  mapped.GetPalette()[7] = (mapped.GetPalette()[7] & 0x00FFFFFFu) | 0xFE000000u;
  const std::string translucent = *folder_ / "translucent.png";
  mapped.SavePng(U(translucent));
  const std::string bytes = testutil::ReadFile(translucent);
  const size_t at = bytes.find("tRNS");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(static_cast<uint8_t>(bytes[at - 2]) << 8 | static_cast<uint8_t>(bytes[at - 1]), 256);
  const std::string report2 =
      testutil::RunCommand("pngcheck " + testutil::ShellQuote(translucent), ok);
  EXPECT_TRUE(ok) << report2;
  YBitmap reread;
  reread.LoadPng(U(translucent));
  ASSERT_TRUE(reread.IsPalette());
  EXPECT_EQ(reread.GetPalette()[7] >> 24, 254u);
  EXPECT_EQ(std::memcmp(reread.GetIndexes(), mapped.GetIndexes(), 13 * 7), 0);
}

TEST(PngWriter, RefusesAnEmptyBitmap) {
  YBitmap empty;
  YMemoryStream stream;
  try {
    empty.WritePng(stream);
    ADD_FAILURE();
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "Empty image cannot be saved to PNG.");
  }
}

TEST(PngReader, ShortOrForeignDataFails) {
  const std::vector<std::string> inputs = {"", std::string("\x89PNG\r\n\x1a\n", 8), "GIF89a....."};
  for (const std::string& input : inputs) {
    YMemoryStream stream;
    stream.Attach(input.data(), static_cast<int64_t>(input.size()));
    YBitmap bitmap;
    try {
      bitmap.ReadPng(stream);
      ADD_FAILURE();
    } catch (const YException& e) {
      EXPECT_EQ(S(e.message), "Error loading a PNG file.");
    }
  }
}

TEST_F(ImageFiles, JpegThatEndsEarlyEndsWithoutAnError) {
  const std::string whole = testutil::ReadFile(Path("baseline.jpg"));
  const std::string cut = whole.substr(0, whole.size() / 2);
  YMemoryStream stream;
  stream.Attach(cut.data(), static_cast<int64_t>(cut.size()));
  YBitmap bitmap;
  bitmap.ReadJpeg(stream);
  EXPECT_EQ(bitmap.GetWidth(), 39);
  EXPECT_EQ(bitmap.GetHeight(), 21);
}

TEST_F(ImageFiles, TheExtensionChoosesTheReaderWithoutRegardToCase) {
  const std::string jpeg = testutil::ReadFile(Path("baseline.jpg"));
  for (const char* name : {"Photo.JPEG", "photo.jpg", "PHOTO.Jpg"}) {
    testutil::WriteFile(*folder_ / name, jpeg);
    YBitmap bitmap;
    bitmap.LoadImageFile(U(*folder_ / name));
    EXPECT_EQ(bitmap.GetWidth(), 39) << name;
  }
  // A PNG file named as TGA goes to the TGA reader, which refuses it.
  testutil::WriteFile(*folder_ / "picture.tga", testutil::ReadFile(Path("rgb8.png")));
  YBitmap bitmap;
  try {
    bitmap.LoadImageFile(U(*folder_ / "picture.tga"));
    ADD_FAILURE();
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "Could not load image \"" + (*folder_ / "picture.tga") + "\".");
  }
  // A TGA file named as PNG loads through the fallback.
  testutil::WriteFile(*folder_ / "actually.png", testutil::ReadFile(Path("rgb_rle_topdown.tga")));
  bitmap.LoadImageFile(U(*folder_ / "actually.png"));
  EXPECT_TRUE(Rgba(bitmap) == testutil::ReadFile(Path("rgb_rle_topdown.tga.rgba")));
}

// Every fixture cut short at many lengths and with single bytes changed: each reader either
// reads something or throws its YException, and never reads or writes outside its buffers
// (the sanitizer build watches that).
TEST_F(ImageFiles, CutAndDamagedCopiesFailCleanly) {
  uint32_t state = 63;
  const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  for (const Fixture& f : *fixtures_) {
    if (!f.error.empty()) continue;
    SCOPED_TRACE(f.name);
    const std::string whole = testutil::ReadFile(Path(f.name));
    std::vector<std::string> variants;
    for (size_t length = 0; length < whole.size(); length += whole.size() / 24 + 1) {
      variants.push_back(whole.substr(0, length));
    }
    for (int k = 0; k < 24; ++k) {
      std::string damaged = whole;
      damaged[next() % damaged.size()] = static_cast<char>(next() >> 24);
      variants.push_back(damaged);
    }
    for (const std::string& bytes : variants) {
      for (int reader = 0; reader < 4; ++reader) {
        YMemoryStream stream;
        stream.Attach(bytes.data(), static_cast<int64_t>(bytes.size()));
        YBitmap bitmap;
        try {
          if (reader == 0) bitmap.ReadPng(stream);
          if (reader == 1) bitmap.ReadJpeg(stream);
          if (reader == 2) bitmap.ReadTga(stream);
          if (reader == 3) bitmap.ReadYImg(stream);
        } catch (const YException&) {
          // refused: the expected outcome for most of them
        }
        bitmap.ExpandPalette();
      }
    }
  }
}

}  // namespace
