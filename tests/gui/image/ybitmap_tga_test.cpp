// The TGA reader on small hand-made files: pixel words, packets, row order, colour maps and
// headers that must be refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "gui/image/ybitmap.h"
#include "io/ystream.h"
#include "text_util.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the 18 header bytes of a TGA file. Numbers of two bytes go low byte first, so a map
// length of 257 becomes 1, 1. The defaults describe a file without a colour map whose first row is
// the top one.
Bytes Header(int width, int height, int depth, int type, int descriptor = 0x20, int mapType = 0,
             int mapLength = 0, int entrySize = 0, int idLength = 0) {
  return {static_cast<uint8_t>(idLength), static_cast<uint8_t>(mapType),
          static_cast<uint8_t>(type), 0, 0,
          static_cast<uint8_t>(mapLength), static_cast<uint8_t>(mapLength >> 8),
          static_cast<uint8_t>(entrySize), 0, 0, 0, 0,
          static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
          static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8),
          static_cast<uint8_t>(depth), static_cast<uint8_t>(descriptor)};
}

// The left side is taken by value and extended, so a header and its data can be chained in file
// order.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void Read(YBitmap& bitmap, const Bytes& file) {
  YMemoryStream stream;
  stream.Attach(file.data(), static_cast<int64_t>(file.size()));
  bitmap.ReadTga(stream);
}

// Turns the outcome into one text, message and code, which a table can compare. A file that is
// wrongly accepted gives "(no error)" and shows up as a mismatch. Other exception types pass
// through and fail the test.
std::string ErrorOf(const Bytes& file) {
  YBitmap bitmap;
  try {
    Read(bitmap, file);
  } catch (const YException& e) {
    return testutil::S(e.message) + " " + std::to_string(e.code);
  }
  return "(no error)";
}

// In a packet byte the top bit marks a run and the low seven bits hold the count less one, so 0x82
// is a run of 2 + 1 pixels.
TEST(TgaReader, SixteenBitWordsAndRunLengthPackets) {
  YBitmap bitmap;
  // Run 0x82: three equal pixels; raw 0x01: two pixels; the run continues over the row end.
  Read(bitmap, Header(5, 1, 16, 10) + Bytes{0x82, 0x1F, 0x80, 0x01, 0xFF, 0x7F, 0x00, 0x00});
  ASSERT_EQ(bitmap.GetWidth(), 5);
  const uint32_t* p = bitmap.GetPixels();
  // The word's low five bits are blue: 31 shifted up by 3 is 0xF8. The top bit gives alpha 0x80,
  // or 0 when it is clear as in 0x7FFF.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p[i], 0x800000F8u) << i;  // 0x801F
  EXPECT_EQ(p[3], 0x00F8F8F8u);                                    // 0x7FFF
  EXPECT_EQ(p[4], 0x00000000u);

  // 0x83 repeats its pixel four times in rows of three, so the run ends on the second row. The
  // bytes are stored blue, green, red, and the missing alpha becomes 0xFF.
  Read(bitmap, Header(3, 2, 24, 10) + Bytes{0x83, 1, 2, 3, 0x81, 4, 5, 6});
  const uint32_t* q = bitmap.GetPixels();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(q[i], 0xFF030201u) << i;
  for (int i = 4; i < 6; ++i) EXPECT_EQ(q[i], 0xFF060504u) << i;
}

TEST(TgaReader, RowOrderFollowsTheDescriptor) {
  YBitmap bitmap;
  Read(bitmap, Header(1, 2, 8, 3, 0x00) + Bytes{10, 20});
  // Without the 0x20 bit the first stored row is the bottom one, so the 20, or 0x14, ends up on
  // top. Grey values are repeated in the three colour bytes.
  EXPECT_EQ(bitmap.PixelAt(0, 0), 0xFF141414u);
  EXPECT_EQ(bitmap.PixelAt(0, 1), 0xFF0A0A0Au);
  Read(bitmap, Header(1, 2, 8, 3, 0x20) + Bytes{10, 20});
  EXPECT_EQ(bitmap.PixelAt(0, 0), 0xFF0A0A0Au);
}

TEST(TgaReader, ColourMapsAndTheImageId) {
  YBitmap bitmap;
  // An ID of 200 bytes is skipped; entries past the map stay opaque white.
  const Bytes id(200, 0xEE);
  Read(bitmap, Header(2, 1, 8, 1, 0x20, 1, 2, 24, 200) + id + Bytes{1, 2, 3, 4, 5, 6} +
                   Bytes{1, 0});
  ASSERT_TRUE(bitmap.IsPalette());
  EXPECT_EQ(bitmap.GetPalette()[0], 0xFF030201u);
  EXPECT_EQ(bitmap.GetPalette()[1], 0xFF060504u);
  // This bitmap has been used for nothing else, but the map holds just two entries, so entry 2
  // shows what the reader puts in the rest.
  EXPECT_EQ(bitmap.GetPalette()[2], 0xFFFFFFFFu);
  EXPECT_EQ(bitmap.GetIndexes()[0], 1);
  EXPECT_EQ(bitmap.GetIndexes()[1], 0);

  const Bytes map256(256 * 3, 7);
  // A length of 256 has a low byte of 0, so a reader that ignored the high byte would see an empty
  // map.
  Read(bitmap, Header(1, 1, 8, 1, 0x20, 1, 256, 24) + map256 + Bytes{255});
  EXPECT_EQ(bitmap.GetPalette()[255], 0xFF070707u);
}

TEST(TgaReader, EmptySizeReadsNothingMore) {
  YBitmap bitmap;
  // No pixel data follows the header, and that must not count as a short file.
  Read(bitmap, Header(0, 5, 32, 2));
  EXPECT_TRUE(bitmap.IsEmpty());
}

TEST(TgaReader, RefusedHeadersAndShortData) {
  struct Case {
    const char* what;
    Bytes file;
    const char* error;
  };
  // The number at the end is the exception's code: 256 where the header is refused, 0 where the
  // header is accepted and the data runs out.
  const char* invalid = "Invalid file contents. Invalid TGA header. 256";
  const char* corrupt = "TGA image file is corrupt. 0";
  // The first file is one byte short of a header. Among the short files, the colour map needs 200
  // * 3 = 600 bytes and has 300, and the 3 by 3 image needs 9 indexes and has 4.
  const std::vector<Case> cases = {
      {"17 bytes", Bytes(17, 0), "Invalid file contents. No TGA header present. 256"},
      {"map of 257", Header(1, 1, 8, 1, 0x20, 1, 257, 24), invalid},
      {"entry size 15", Header(1, 1, 8, 1, 0x20, 1, 2, 15), invalid},
      {"entry size 16", Header(1, 1, 8, 1, 0x20, 1, 2, 16), invalid},
      {"entry size 28", Header(1, 1, 8, 1, 0x20, 1, 2, 28), invalid},
      // Such files would load as white images of their size: a failure reported as success.
      {"depth 15", Header(4, 4, 15, 2) + Bytes(32, 0), invalid},
      {"image type 0", Header(4, 4, 32, 0) + Bytes(64, 0), invalid},
      {"image type 4", Header(4, 4, 32, 4) + Bytes(64, 0), invalid},
      {"65535 by 65535", Header(65535, 65535, 32, 2), invalid},
      {"header only", Header(4000, 4000, 32, 2), corrupt},
      {"header only, run-length", Header(4000, 4000, 24, 10), corrupt},
      {"short colour map", Header(1, 1, 8, 1, 0x20, 1, 200, 24) + Bytes(300, 0), corrupt},
      {"short indexes", Header(3, 3, 8, 1, 0x20, 1, 1, 24) + Bytes{1, 2, 3} + Bytes(4, 0),
       corrupt},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.file), c.error) << c.what;
}

TEST(TgaReader, PacketsPastTheLastPixelAreCut) {
  YBitmap bitmap;
  // The run 0x85 stands for six pixels where the image has two; the four extra ones must not be
  // written. The same holds below for a raw packet of four indexes.
  Read(bitmap, Header(2, 1, 8, 11) + Bytes{0x85, 9, 0x7F} + Bytes(0x80, 1));
  EXPECT_EQ(bitmap.PixelAt(1, 0), 0xFF090909u);
  Read(bitmap, Header(2, 1, 8, 9, 0x20, 1, 1, 24) + Bytes{1, 2, 3} + Bytes{0x03, 0, 0, 0, 0});
  EXPECT_EQ(bitmap.GetIndexes()[1], 0);
}

}  // namespace
