// Coverage masks: the anti-aliased disc, the coloured bitmap they cache, rescaling, and the
// "MASK" stream form with hostile inputs.
#include "gui/image/yalphamask.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <climits>
#include <cstring>
#include <vector>

#include "core/yexception.h"
#include "io/ystream.h"

namespace {

// Builds the stream form: a 20-byte header with the tag, the width at byte 4 and the height at
// byte 8, then the coverage. Bytes 12 to 19 stay zero. Coverage byte i is i * 9 cut to 8 bits, so
// its position can be told from its value. The sizes are not checked against the byte count, which
// lets tests build mismatched streams.
std::vector<uint8_t> MaskBytes(int32_t w, int32_t h, int32_t coverageBytes) {
  std::vector<uint8_t> bytes(20 + static_cast<size_t>(std::max(coverageBytes, 0)));
  std::memcpy(bytes.data(), "MASK", 4);
  std::memcpy(bytes.data() + 4, &w, 4);
  std::memcpy(bytes.data() + 8, &h, 4);
  for (int32_t i = 0; i < coverageBytes; ++i) bytes[20 + i] = static_cast<uint8_t>(i * 9);
  return bytes;
}

TEST(AlphaMask, DiscsOfRadiusZeroOrLessDrawNothing) {
  YAlphaMask mask;
  mask.SetSize({9, 9});
  mask.Fill(7);
  // The mask holds 7 beforehand so that a write of either 0 or 255 would show. INT_MIN is included
  // because it has no positive counterpart in 32 bits.
  for (const int32_t radius : {0, -1, INT_MIN}) mask.FillCircle(4, 4, radius, 255);
  for (int32_t i = 0; i < 81; ++i) ASSERT_EQ(mask.GetCoverage()[i], 7);
}

TEST(AlphaMask, RadiusOneIsAThreeByThreeBlock) {
  YAlphaMask mask;
  mask.SetSize({5, 5});
  mask.Fill(0);
  mask.FillCircle(2, 2, 1, 255);
  int covered = 0;
  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 5; ++x) {
      const bool inBlock = x >= 1 && x <= 3 && y >= 1 && y <= 3;
      if (!inBlock) {
        EXPECT_EQ(mask.At(x, y), 0) << x << "," << y;
      }
      covered += mask.At(x, y) != 0;
    }
  }
  EXPECT_EQ(mask.At(2, 2), 255);
  EXPECT_LT(mask.At(1, 1), mask.At(2, 1));  // a corner carries less than an edge
  // The centre and its four edge neighbours make 5; the corners may round down to no coverage.
  EXPECT_GE(covered, 5);
}

TEST(AlphaMask, DiscsAreClippedAndHugeOnesStayInside) {
  YAlphaMask mask;
  mask.SetSize({10, 10});
  mask.Fill(0);
  // The centre lies 3 left of the mask and the radius is 6, so the disc reaches column 0 but ends
  // far short of column 9.
  mask.FillCircle(-3, 5, 6, 200);
  EXPECT_GT(mask.At(0, 5), 0);
  EXPECT_EQ(mask.At(9, 5), 0);
  // Centre plus or minus radius does not fit in 32 bits here. The next disc is larger than the
  // whole mask, so even the corner is fully covered.
  mask.FillCircle(INT_MAX, INT_MIN, INT_MAX, 255);
  mask.FillCircle(5, 5, 1 << 20, 255);
  EXPECT_EQ(mask.At(9, 9), 255);
}

TEST(AlphaMask, ColouredBitmapIsCachedUntilTheCoverageChanges) {
  YAlphaMask mask;
  mask.SetSize({2, 1});
  mask.Fill(128);
  const YBitmap* first = mask.GetColoredBitmap(0xFF102030u);
  // Coverage 128 scales the opaque alpha to 0x80, and the colour bytes stay as they are.
  EXPECT_EQ(first->PixelAt(0, 0), 0x80102030u);
  EXPECT_EQ(mask.GetColoredBitmap(0xFF102030u), first);
  mask.Fill(255);
  EXPECT_EQ(mask.GetColoredBitmap(0xFF102030u)->PixelAt(1, 0), 0xFF102030u);
}

TEST(AlphaMask, StretchingAndResizing) {
  YAlphaMask line;
  line.SetSize({1, 4});
  for (int32_t y = 0; y < 4; ++y) line.At(0, y) = static_cast<uint8_t>(y * 80);
  YAlphaMask wide;
  wide.ResizeFrom(line, {5, 7}, 2);  // one column: nearest whatever the quality
  // The bottom row holds 3 * 80 = 240, and 255 * 241 >> 8 gives 240 again: full strength keeps the
  // value.
  EXPECT_EQ(wide.At(4, 6), (255 * (240 + 1)) >> 8);
  YAlphaMask square;
  square.SetSize({2, 2});
  square.Fill(100);
  square.ClearChanged();
  // Resizing to the present size must not mark the mask as changed, hence ClearChanged before it.
  square.Resize({2, 2}, 1);
  EXPECT_FALSE(square.IsChanged());
  square.Resize({4, 4}, 0);
  EXPECT_EQ(square.GetSize(), (YSize{4, 4}));
  EXPECT_EQ(square.At(3, 3), (255 * 101) >> 8);
  YRect rect{-5, -5, 100, 100};
  // Nothing is compared: the call has to cope with a target beyond the mask and source positions
  // far outside the integer range.
  square.StretchFrom(rect, line, -1e30f, 0, 1e30f, 3, 255, 1);
}

TEST(AlphaMask, ReadsTheMaskForm) {
  const std::vector<uint8_t> bytes = MaskBytes(3, 2, 6);
  YAlphaMask mask;
  YAlphaMask::LoadFromMemory(mask, bytes.data(), static_cast<int64_t>(bytes.size()), true);
  EXPECT_EQ(mask.GetSize(), (YSize{3, 2}));
  // Column 2 of row 1 in a mask 3 wide is byte 1 * 3 + 2 = 5, and 5 * 9 = 45.
  EXPECT_EQ(mask.At(2, 1), 45);
  // The compressed form.
  std::vector<uint8_t> packed(compressBound(bytes.size()));
  // Goes into compress as the room available and comes back as the packed length, which is what
  // the loader is given.
  uLongf size = packed.size();
  ASSERT_EQ(compress(packed.data(), &size, bytes.data(), bytes.size()), Z_OK);
  YAlphaMask unpacked;
  YAlphaMask::LoadFromMemory(unpacked, packed.data(), static_cast<int64_t>(size), true);
  EXPECT_EQ(unpacked.At(1, 1), 36);
}

TEST(AlphaMask, HostileStreamsAreRefused) {
  YAlphaMask mask;
  std::vector<uint8_t> bad = MaskBytes(2, 2, 4);
  bad[0] = 'N';
  EXPECT_THROW(YAlphaMask::LoadFromMemory(mask, bad.data(), 24, false), YException);
  const std::vector<uint8_t> shortHeader = MaskBytes(2, 2, 0);
  EXPECT_THROW(YAlphaMask::LoadFromMemory(mask, shortHeader.data(), 12, false), YException);
  // A truncated coverage block would leave uninitialised bytes as coverage.
  const std::vector<uint8_t> truncated = MaskBytes(4, 4, 10);
  EXPECT_THROW(YAlphaMask::LoadFromMemory(mask, truncated.data(),
                                          static_cast<int64_t>(truncated.size()), false),
               YException);
  // None of the refused streams left a half-loaded mask behind.
  EXPECT_EQ(mask.GetCoverage(), nullptr);
  // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits and would pass for a small mask if the
  // product were not formed in a wider type.
  for (const auto& [w, h] :
       {std::pair{0, 5}, std::pair{-1, 3}, std::pair{INT_MAX, INT_MAX}, std::pair{65536, 65536}}) {
    const std::vector<uint8_t> bytes = MaskBytes(w, h, 0);
    EXPECT_THROW(YAlphaMask::LoadFromMemory(mask, bytes.data(), 20, false), YException)
        << w << "x" << h;
  }
}

}  // namespace
