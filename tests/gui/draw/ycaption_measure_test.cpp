// Caption sizes in the fixed font (10 pixels a character, 12 a line): every answer carries
// the borders, an icon adds its size and the spacing, and a callback painter measures 0.
#include <gtest/gtest.h>

#include "gui/richtext/yrichtext.h"
#include "gui/style_test_util.h"
#include "plugin/ycaption.h"

namespace {

using testutil::FixedFont;
using testutil::StyleDrawer;

struct CaptionMeasure : ::testing::Test {
  CaptionMeasure() : drawer(&target) {
    drawer.defaultFont = &font;
    drawer.metrics = {{0, 4}, {1, 3}, {2, 2}, {3, 3}};
    drawer.icons[1] = icon.get();
  }
  YBitmap target{YSize{10, 10}};
  FixedFont font{10, 12, 12};
  StyleDrawer drawer;
  std::unique_ptr<YAlphaMask> icon = testutil::SolidMask(16, 16);
};

TEST_F(CaptionMeasure, PreferredSizes) {
  struct Case {
    const char* what;
    const char* text;  // null: no text option
    bool withIcon;
    int32_t position;
    int32_t width, height;
  };
  // Borders from the style: 2 across, 3 down.
  const Case cases[] = {
      {"empty caption", nullptr, false, 0, 0, 6},
      {"empty text", "", false, 0, 0, 12 + 6},
      {"one line", "abcd", false, 0, 40 + 4, 12 + 6},
      {"icon left", "abcd", true, YCaption::kIconLeft, 16 + 40 + 4 + 4, 16 + 6},
      {"icon above", "abcd", true, YCaption::kIconAbove, 40 + 4, 16 + 12 + 3 + 6},
      {"icon alone", nullptr, true, 0, 16 + 4, 16 + 6},
      {"missing icon: as text alone", "abcd", true, 99, 40 + 4, 12 + 6},
  };
  for (const Case& c : cases) {
    YCaptionHandle handle;
    YCaption& caption = handle.Edit();
    if (c.text != nullptr) caption.SetText(YString::ConstructFromAscii(c.text));
    if (c.withIcon) caption.SetStandardIcon(c.position == 99 ? 99 : 1);
    caption.iconPosition = c.position == 99 ? YCaption::kIconLeft : c.position;
    int32_t w = -1, h = -1;
    caption.GetPreferredSize(handle, drawer, w, h);
    EXPECT_EQ(w, c.width) << c.what;
    EXPECT_EQ(h, c.height) << c.what;
  }
}

TEST_F(CaptionMeasure, HeightForWidthWrapsTheText) {
  // "ab cd ef" wraps into three lines at 20 pixels.
  struct Case {
    bool withIcon;
    int32_t position;
    int32_t width;
    int32_t height, used;
  };
  const Case cases[] = {
      {false, 0, 20 + 4, 36 + 6, 20 + 4},
      {false, 0, 200, 12 + 6, 80 + 4},
      {true, YCaption::kIconAbove, 20 + 4, 36 + 3 + 16 + 6, 20 + 4},
      {true, YCaption::kIconLeft, 16 + 4 + 80 + 4, 16 + 6, 16 + 4 + 80 + 4},
  };
  for (const Case& c : cases) {
    YCaptionHandle handle(YString("ab cd ef"), 0);
    YCaption& caption = handle.Edit();
    if (c.withIcon) caption.SetStandardIcon(1);
    caption.iconPosition = c.position;
    int32_t used = -1;
    EXPECT_EQ(caption.GetHeightForWidth(handle, drawer, c.width, &used), c.height) << c.width;
    EXPECT_EQ(used, c.used) << c.width;
  }
  YCaptionHandle empty;
  EXPECT_EQ(empty.Edit().GetHeightForWidth(empty, drawer, 50, nullptr), 6);
}

TEST_F(CaptionMeasure, NarrowestWidthAndUnwrappedHeight) {
  YCaptionHandle handle(YString("ab cdef\ngh"), 0);
  YCaption& caption = handle.Edit();
  EXPECT_EQ(caption.GetWidth(handle, drawer), 40 + 4);  // "cdef"
  EXPECT_EQ(caption.GetHeight(handle, drawer), 24 + 6);
  // Two lines: the first unbroken.
  EXPECT_EQ(caption.GetWidthForHeight(handle, drawer, 24 + 6), 70 + 4);
  caption.SetStandardIcon(1);
  caption.iconPosition = YCaption::kIconBelow;
  EXPECT_EQ(caption.GetWidth(handle, drawer), 40 + 4);
  EXPECT_EQ(caption.GetHeight(handle, drawer), 16 + 24 + 3 + 6);
}

TEST_F(CaptionMeasure, DependsOnWidthUnlessSingleLine) {
  YCaptionHandle single(YString("x"), 0x10);
  EXPECT_FALSE(single.Edit().DependsOnWidth(single));
  YCaptionHandle wrapping(YString("x"), 8);
  EXPECT_TRUE(wrapping.Edit().DependsOnWidth(wrapping));
  YCaptionHandle painted;
  YCaption& caption = painted.Edit();
  caption.options = YCaption::kCustom;
  caption.paintCallback = [](const YCaptionHandle&, YDrawer&, YRect, uint8_t) {};
  EXPECT_FALSE(caption.DependsOnWidth(painted));
  EXPECT_EQ(caption.GetHeightForWidth(painted, drawer, 100, nullptr), 0);
  EXPECT_EQ(caption.GetWidth(painted, drawer), 0);
  int32_t w = -1, h = -1;
  caption.GetPreferredSize(painted, drawer, w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 6);
}

TEST_F(CaptionMeasure, RichTextWidthForHeightBisects) {
  YCaptionHandle handle;
  YCaption& caption = handle.Edit();
  caption.SetRichTextMarkup(YString("ab cd ef"));
  // Set after the markup: a new rich text resets the options, fixed borders too.
  caption.SetBorders(0, 0);
  // Three lines fit 36 pixels at the narrowest width, 20; the halving never tries its
  // lower end, so it answers one more. One line needs the whole width.
  EXPECT_EQ(caption.GetWidthForHeight(handle, drawer, 36), 21);
  EXPECT_EQ(caption.GetWidthForHeight(handle, drawer, 24), 50);
  EXPECT_EQ(caption.GetWidthForHeight(handle, drawer, 12), 80);
  int32_t w = 0, h = 0;
  caption.GetPreferredSize(handle, drawer, w, h);
  EXPECT_EQ(w, 80);
  EXPECT_EQ(h, 12);
  EXPECT_TRUE(caption.DependsOnWidth(handle));
}

}  // namespace
