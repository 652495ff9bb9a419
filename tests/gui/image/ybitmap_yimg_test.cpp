// The frame-strip delta decoders and the header checks of the framework's image format (the
// payloads are checked against files written by tests/reference/image_fixtures.py).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "gui/image/ybitmap.h"
#include "io/ystream.h"
#include "text_util.h"

namespace {

// The header is 36 bytes: the four letters, six 32-bit fields starting with width and height, and
// 8 bytes that stay 0xFF.
std::vector<uint8_t> Header(int32_t width, int32_t height, int32_t type) {
  std::vector<uint8_t> h(36, 0xFF);
  std::memcpy(h.data(), "YIMG", 4);
  const int32_t fields[6] = {width, height, 0, type, 0, 0};
  std::memcpy(h.data() + 4, fields, sizeof fields);
  return h;
}

YSize ReadHeader(const std::vector<uint8_t>& bytes) {
  YMemoryStream stream;
  stream.Attach(bytes.data(), static_cast<int64_t>(bytes.size()));
  return YBitmap::ReadYImgHeader(stream);
}

TEST(YImgHeader, SidesUpToTheLimitPass) {
  EXPECT_EQ(ReadHeader(Header(262144, 1, 0)), (YSize{262144, 1}));
  EXPECT_EQ(ReadHeader(Header(0, 262144, 2)), (YSize{0, 262144}));
  // In the last pair each side is within the limit, but the product is 2 to the power 36, so
  // checking the sides alone is not enough.
  for (const auto& [w, h] : {std::pair{262145, 1}, {1, -1}, {262144, 262144}}) {
    try {
      ReadHeader(Header(w, h, 0));
      ADD_FAILURE() << w << " " << h;
    } catch (const YException& e) {
      EXPECT_EQ(testutil::S(e.message), "YIMG file is corrupt.");
    }
  }
}

TEST(YImgReader, WidthZeroGivesAnEmptyBitmap) {
  // The file ends after the header, so an empty image must not ask for any payload.
  const std::vector<uint8_t> file = Header(0, 5, 0);
  YMemoryStream stream;
  stream.Attach(file.data(), static_cast<int64_t>(file.size()));
  YBitmap bitmap;
  bitmap.ReadYImg(stream);
  EXPECT_TRUE(bitmap.IsEmpty());
}

// A one-pixel-wide bitmap whose channel 0 (blue) holds the values.
YBitmap Column(const std::vector<uint8_t>& values) {
  YBitmap bitmap({1, static_cast<int32_t>(values.size())});
  // The other three channels are set to 128 so that decoding should leave them alone.
  for (size_t i = 0; i < values.size(); ++i) bitmap.GetPixels()[i] = 0x80808000u | values[i];
  return bitmap;
}

TEST(FrameDeltas, EveryFrameIsCodedAgainstTheOneBefore) {
  YBitmap bitmap = Column({100, 50, 130, 128, 126, 129});
  bitmap.DecodeFrameDeltas(2);
  // With two rows per frame, a value is the one two rows up plus the stored byte less 128: 100 +
  // 130 - 128 = 102, then 102 + 126 - 128 = 100. The rows must be decoded top down, since each
  // frame needs the finished one before it.
  const uint8_t expected[6] = {100, 50, 102, 50, 100, 51};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bitmap.GetPixels()[i] & 0xFF, expected[i]) << i;
  // The other channels held 128, the neutral delta, and keep their first frame's value.
  EXPECT_EQ(bitmap.GetPixels()[5] >> 8, 0x808080u);
  // No frame to decode against: nothing changes.
  for (int32_t rows : {6, 0, -3}) {
    YBitmap same = Column({1, 2, 3, 4, 5, 6});
    same.DecodeFrameDeltas(rows);
    EXPECT_EQ(same.GetPixels()[5] & 0xFF, 6u) << rows;
  }
}

TEST(FrameDeltas, AlphaIsCodedAgainstTheFirstFrame) {
  YBitmap bitmap({1, 5});
  const uint8_t stored[5] = {10, 200, 138, 128, 200};
  YMemoryStream stream;
  stream.Attach(stored, 5);
  bitmap.ReadFrameDeltaAlpha(2, stream);
  // The last value tells the two schemes apart: 10 + 200 - 128 = 82 against the first frame, where
  // the frame before would give 92. Five rows also leave the last frame incomplete.
  const uint8_t expected[5] = {10, 200, 20, 200, 82};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bitmap.GetPixels()[i] >> 24, expected[i]) << i;
  EXPECT_EQ(bitmap.GetPixels()[4] & 0xFFFFFF, 0xFFFFFFu);

  // Four alpha bytes are needed and the stream has three.
  YBitmap shortRead({2, 2});
  YMemoryStream three;
  three.Attach(stored, 3);
  try {
    shortRead.ReadFrameDeltaAlpha(1, three);
    ADD_FAILURE();
  } catch (const YException& e) {
    EXPECT_EQ(testutil::S(e.message), "Could not read the required data from stream.");
  }
}

}  // namespace
