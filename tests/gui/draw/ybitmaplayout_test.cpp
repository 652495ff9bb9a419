// The skin bitmap layouts: which drawer operations a nine-part stretch, a part, a centred and a
// full-width bitmap turn into, with which rectangles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/yexception.h"
#include "gui/image/ybitmap.h"
#include "gui/raster/ydrawertoybitmap.h"

namespace {

struct Call {
  std::string op;
  YRect dest, source;
  bool operator==(const Call&) const = default;
};

// Records the blits it is asked for and draws nothing.
class RecordingDrawer : public YDrawerToYBitmap {
 public:
  void BitBlt(YRect d, const YBitmap*, YPoint p, uint8_t, int32_t) override {
    calls.push_back({"BitBlt", d, {p.x, p.y, p.x, p.y}});
  }
  void StretchBlt(YRect d, const YBitmap*, YRect s, uint8_t, int32_t) override {
    calls.push_back({"StretchBlt", d, s});
  }
  using YDrawerToYBitmap::StretchBlt;
  void StretchBltH(YRect d, const YBitmap*, YRect s, uint8_t, int32_t) override {
    calls.push_back({"StretchBltH", d, s});
  }
  void StretchBltV(YRect d, const YBitmap*, YRect s, uint8_t, int32_t) override {
    calls.push_back({"StretchBltV", d, s});
  }
  void PatBlt(YRect d, const YBitmap*, YRect s, uint8_t, int32_t) override {
    calls.push_back({"PatBlt", d, s});
  }
  void FillRectangle(YRect d, YColor c, int32_t) override {
    calls.push_back({"Fill", d, {static_cast<int32_t>(c >> 24), 0, 0, 0}});
  }
  std::vector<Call> calls;
};

const YBitmap& Skin() {
  static const YBitmap skin({30, 30});
  return skin;
}

TEST(BitmapLayout, NinePartsAtTheirOwnSize) {
  RecordingDrawer d;
  EXPECT_EQ(
      d.PaintBitmapLayout({0, 0, 99, 49}, &Skin(), {0, 0, 29, 29}, {10, 10}, 0, 0, 0, 255, 1, 1.0),
      1.0);
  const std::vector<Call> expected = {
      {"StretchBlt", {10, 0, 89, 9}, {10, 0, 19, 9}},
      {"StretchBlt", {10, 40, 89, 49}, {10, 20, 19, 29}},
      {"BitBlt", {0, 0, 9, 9}, {0, 0, 0, 0}},
      {"BitBlt", {0, 40, 9, 49}, {0, 20, 0, 20}},
      {"BitBlt", {90, 0, 99, 9}, {20, 0, 20, 0}},
      {"BitBlt", {90, 40, 99, 49}, {20, 20, 20, 20}},
      {"StretchBlt", {0, 10, 9, 39}, {0, 10, 9, 19}},
      {"StretchBlt", {90, 10, 99, 39}, {20, 10, 29, 19}},
      {"StretchBlt", {10, 10, 89, 39}, {10, 10, 19, 19}},
  };
  EXPECT_EQ(d.calls, expected);
}

TEST(BitmapLayout, SmallRectanglesAndScalesStretchTheCorners) {
  RecordingDrawer d;
  EXPECT_EQ(
      d.PaintBitmapLayout({0, 0, 15, 49}, &Skin(), {0, 0, 29, 29}, {10, 10}, 0, 0, 0, 255, 1, 1.0),
      0.75);
  EXPECT_EQ(d.calls[2], (Call{"StretchBlt", {0, 0, 6, 6}, {0, 0, 9, 9}}));
  RecordingDrawer big;
  EXPECT_EQ(big.PaintBitmapLayout({0, 0, 99, 99}, &Skin(), {0, 0, 29, 29}, {10, 10}, 0, 0, 0, 255,
                                  1, 2.0),
            2.0);
  EXPECT_EQ(big.calls[2], (Call{"StretchBlt", {0, 0, 19, 19}, {0, 0, 9, 9}}));
  // A border wider than half the bitmap is held to (30 - 1) / 2.
  RecordingDrawer wide;
  wide.PaintBitmapLayout({0, 0, 99, 49}, &Skin(), {0, 0, 29, 29}, {40, 0}, 0, 0, 0, 255, 1, 1.0);
  EXPECT_EQ(wide.calls.back(), (Call{"StretchBlt", {14, 0, 85, 49}, {14, 0, 15, 29}}));
}

TEST(BitmapLayout, FlagsSameSizeAndEmptyBitmaps) {
  RecordingDrawer same;
  same.PaintBitmapLayout({5, 5, 34, 34}, &Skin(), {0, 0, 29, 29}, {0, 0}, 9, 9, 9, 255, 1, 3.0);
  EXPECT_EQ(same.calls, (std::vector<Call>{{"BitBlt", {5, 5, 34, 34}, {0, 0, 0, 0}}}));
  RecordingDrawer frame;
  frame.PaintBitmapLayout({0, 0, 99, 49}, &Skin(), {0, 0, 29, 29}, {10, 10}, 4, 3, 2, 255, 1, 1.0);
  EXPECT_EQ(frame.calls.size(), 8u);
  EXPECT_EQ(frame.calls[0].op, "PatBlt");
  EXPECT_EQ(frame.calls[6].op, "StretchBltH");
  RecordingDrawer bad;
  EXPECT_THROW(bad.PaintBitmapPart({0, 0, 9, 9}, &Skin(), {0, 0, 9, 9}, 9, 255, 1), YException);
  bad.PaintBitmapPart({0, 0, 9, 9}, &Skin(), {0, 0, 9, 9}, 13, 255, 1);
  const YBitmap empty;
  EXPECT_EQ(bad.PaintBitmapLayout({0, 0, 9, 9}, &empty, {0, 0, 9, 9}, {2, 2}, 9, 9, 9, 255, 1, 2),
            1.0);
  bad.PaintBitmapPart({0, 0, 9, 9}, &empty, {0, 0, 9, 9}, 9, 255, 1);
  EXPECT_TRUE(bad.calls.empty());
}

TEST(BitmapLayout, CentredAndFullWidth) {
  RecordingDrawer d;
  d.PaintBitmapCentred({50, 50}, &Skin(), {5, 4}, 255, 1);
  EXPECT_EQ(d.calls[0], (Call{"StretchBlt", {48, 48, 52, 51}, {0, 0, 29, 29}}));
  RecordingDrawer full;
  full.PaintBitmapFullWidth({0, 0, 59, 99}, &Skin(), 0, 0x80FFFFFFu, 255, 1);
  EXPECT_EQ(full.calls, (std::vector<Call>{{"StretchBlt", {0, 0, 59, 59}, {0, 0, 29, 29}},
                                           {"Fill", {0, 60, 59, 99}, {128, 0, 0, 0}}}));
  RecordingDrawer rows;
  rows.PaintBitmapFullWidth({0, 0, 59, 99}, &Skin(), 3, 0, 255, 1);
  EXPECT_EQ(rows.calls, (std::vector<Call>{{"StretchBlt", {0, 0, 59, 53}, {0, 0, 29, 26}},
                                           {"StretchBlt", {0, 54, 59, 99}, {0, 27, 29, 29}}}));
  // A bitmap that failed to load has no width to divide by.
  const YBitmap empty;
  full.PaintBitmapFullWidth({0, 0, 59, 99}, &empty, 0, 0x80FFFFFFu, 255, 1);
  EXPECT_EQ(full.calls.size(), 2u);
}

}  // namespace
