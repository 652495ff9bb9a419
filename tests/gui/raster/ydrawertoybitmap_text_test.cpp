// The bitmap drawer's text: where the layout puts the lines, which glyph boxes the mask
// routines paint, and what draws nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "gui/draw/ydrawer.h"
#include "gui/image/yfont.h"
#include "gui/image/yfontface.h"
#include "gui/image/ytextlayout.h"
#include "gui/raster/ydrawertoybitmap.h"
#include "../image/font_test_util.h"

namespace {

constexpr uint32_t kMarker = 0x12345678u;
constexpr YBlendMode kCopy = YBlendMode::Copy;

class DrawerTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    YFontRequest request;
    request.family = "Open Sans";
    request.height = request.width = -14;
    font_.Set(request);
    target_.SetSize({200, 60});
    target_.Fill(kMarker);
  }
  void TearDown() override { font_.Clear(); }

  // The box of every pixel the drawing changed.
  YRect Changed() const {
    YRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t y = 0; y < target_.GetHeight(); ++y) {
      for (int32_t x = 0; x < target_.GetWidth(); ++x) {
        if (target_.PixelAt(x, y) == kMarker) continue;
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
               std::max(box.bottom, y)};
      }
    }
    return box;
  }

  testutil::TestFonts fonts_{"/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf"};
  YFont font_;
  YBitmap target_;
};

TEST_F(DrawerTextTest, ACentredSingleLineStartsWhereTheLayoutPutsIt) {
  const YString text("Hello");
  const int32_t width = font_.GetTextWidth(text);
  const int32_t height = font_.face->lineHeight;
  const YRect rect{10, 5, 109, 24};  // 100 by 20
  YDrawerToYBitmap drawer(&target_);
  drawer.AlignedTextOut(&font_, rect, text, 0x19, 0xFF000000u, kCopy);
  const YGlyph* h = font_.face->GetGlyph('H');
  const YGlyph* o = font_.face->GetGlyph('o');
  const int32_t left = 10 + ((100 - width + 1) >> 1);
  const int32_t top = 5 + (20 - height) / 2;
  const YRect box = Changed();
  // Copy paints each glyph's whole box, so the changed area starts at the first glyph's box
  // and ends at the last one's.
  EXPECT_EQ(box.left, left + h->left);
  int32_t highest = 0;
  for (char c : std::string("Hello")) highest = std::max(highest, font_.face->GetGlyph(c)->top);
  EXPECT_EQ(box.top, top + font_.face->ascender - highest);
  EXPECT_EQ(box.right, left + width - o->advanceX / 64 + o->left + o->mask->GetWidth() - 1);
}

TEST_F(DrawerTextTest, RightAlignedAndTheClipOnly) {
  const YString text("Hello");
  YDrawerToYBitmap drawer(&target_);
  drawer.AlignedTextOut(&font_, {0, 0, 99, 19}, text, 0x02, 0xFF000000u, kCopy);
  const YGlyph* h = font_.face->GetGlyph('H');
  EXPECT_EQ(Changed().left, 100 - font_.GetTextWidth(text) + h->left);
  // A rectangle too low for the text: it starts at the top and paints below the rectangle.
  target_.Fill(kMarker);
  drawer.AlignedTextOut(&font_, {0, 30, 199, 31}, text, 0x08, 0xFF000000u, kCopy);
  EXPECT_GE(Changed().top, 30);
  EXPECT_GT(Changed().bottom, 31);
}

TEST_F(DrawerTextTest, WhatDrawsNothing) {
  YDrawerToYBitmap drawer(&target_);
  YFont empty;
  drawer.AlignedTextOut(&empty, {0, 0, 199, 59}, "text", 0, 0xFF000000u, kCopy);
  drawer.AlignedTextOut(&font_, {0, 0, 199, 59}, "text", 0, 0xFF000000u, 0);
  drawer.AlignedTextOut(&font_, {0, 0, 199, 59}, "text", 0, 0xFF000000u, 27);
  drawer.AlignedTextOut(&font_, {0, 0, 199, 59}, "   ", 0, 0xFF000000u, kCopy);
  drawer.AlignedTextOut(&font_, {0, 0, 199, 59}, YString(), 0, 0xFF000000u, kCopy);
  EXPECT_EQ(Changed().right, INT32_MIN);
  // Every mode from 1 to 26 paints something.
  for (int32_t mode = 1; mode <= 26; ++mode) {
    target_.Fill(0xFF808080u);
    drawer.AlignedTextOut(&font_, {0, 0, 199, 59}, "W", 0, 0xFF2060C0u, mode);
    int32_t changed = 0;
    for (int32_t i = 0; i < 200 * 60; ++i) changed += target_.GetPixels()[i] != 0xFF808080u;
    EXPECT_GT(changed, 0) << mode;
  }
}

}  // namespace
