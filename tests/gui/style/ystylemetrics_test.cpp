// The size factor and the metrics a style reads from its definition root.
#include "gui/style/ystylemetrics.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gui/style/ybasestyle.h"
#include "io/yresourcelibrary.h"
#include "io/yxmlitem.h"

namespace {

// Checks how a style turns definition values into pixel sizes, and which values it corrects or
// leaves unscaled. The fixture sets the root and the scale but reads nothing, so a test can first
// add attributes to the root and then call ReadMetrics. Scaling itself needs no such reading. The
// bitmap test uses a resource library as both picture source and definition root.
struct Style {
  explicit Style(double factor) {
    style.definitionRoot = &root;
    style.scale = factor;
  }
  YXmlItem root;
  YBaseStyle style;
};

// Ties go to the even neighbour: 7 * 1.5 = 10.5 gives 10, 5 * 1.5 = 7.5 gives 8, and -10.5 gives
// -10. A product beyond the int32_t range stops at INT_MAX.
TEST(StyleMetrics, ScaleRoundsHalfToEven) {
  struct Case {
    double scale;
    int32_t value, scaled;
  };
  for (const Case& c : {Case{1.0, 7, 7}, Case{1.005, 7, 7}, Case{1.5, 7, 10}, Case{1.5, 5, 8},
                        Case{1.5, -7, -10}, Case{2.0, 7, 14}, Case{0.5, 3, 2}, Case{0.5, 5, 2},
                        Case{1.011, 100, 101}, Case{3.0, INT_MAX, INT_MAX}}) {
    Style s(c.scale);
    EXPECT_EQ(s.style.ScaleX(c.value), c.scaled) << c.scale << " " << c.value;
    EXPECT_EQ(s.style.ScaleY(c.value), c.scaled) << c.scale << " " << c.value;
  }
}

TEST(StyleMetrics, DefaultsAndCorrections) {
  Style one(1.0);
  one.style.ReadMetrics();
  for (int32_t i = 0; i < kStyleMetricCount; ++i)
    EXPECT_EQ(one.style.GetMetric(i), kStyleMetrics[i].defaultValue) << kStyleMetrics[i].key;

  Style two(2.0);
  // A limit of 0 is replaced by 128 in the reading.
  two.root.SetAttribute("AutoColorInvertLimit", YVariant()).SetInt32(0);
  two.root.SetAttribute("WindowBorderSizeY", YVariant()).SetInt32(5);
  two.root.SetAttribute("YSpaceInYContent", YVariant()).SetInt32(5);
  // A number given as text is converted and scaled like an integer: 9 becomes 18.
  two.root.SetAttribute("HSplitterSize", YVariant()).SetText(YString("9"));
  two.style.ReadMetrics();
  EXPECT_EQ(two.style.GetMetric(kMetricDefLayoutSpace), 3);
  EXPECT_EQ(two.style.GetMetric(kMetricAutoColorInvertLimit), 128);
  EXPECT_EQ(two.style.GetMetric(kMetricWindowBorderSizeY), 10);
  EXPECT_EQ(two.style.GetMetric(1), 5);  // not scaled
  EXPECT_EQ(two.style.GetMetric(22), 18);
  EXPECT_EQ(two.style.GetMetric(20), 96);
}

// The size is 13 times the scale, rounded: 16.9 gives 17 and still uses the small set, 18.2 gives
// 18 and uses the large one.
TEST(StyleMetrics, IconSizeChoosesTheSet) {
  struct Case {
    double scale;
    int32_t size;
    bool large;
  };
  for (const Case& c : {Case{1.0, 13, false}, Case{1.3, 17, false}, Case{1.4, 18, true},
                        Case{2.0, 26, true}}) {
    Style s(c.scale);
    s.style.ReadMetrics();
    EXPECT_EQ(s.style.iconWidth, c.size) << c.scale;
    EXPECT_EQ(s.style.iconHeight, c.size) << c.scale;
    EXPECT_EQ(s.style.largeIcons, c.large) << c.scale;
  }
}

TEST(StyleMetrics, DefaultLayoutBorders) {
  Style s(1.0);
  // Filling all pairs with 4 shows that the zeros for types 0 to 2 come from the lookup and not
  // from empty data.
  for (auto& pair : s.style.defaultLayoutBorders) pair[0] = pair[1] = 4;
  s.style.ReadMetrics();
  // Starting at -1 proves that the first call writes both outputs, even when the answer is zero.
  int32_t x = -1, y = -1;
  for (const int32_t type : {0, 1, 2, -1, 25}) {
    s.style.GetDefaultLayoutBorder(type, x, y);
    EXPECT_EQ(x, 0) << type;
    EXPECT_EQ(y, 0) << type;
  }
  s.style.GetDefaultLayoutBorder(3, x, y);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 4);
}

// An uncompressed 32-bit TGA of 4 x 2 pixels, top row first.
std::string Tga() {
  std::string file(18, '\0');
  file[2] = 2;
  file[12] = 4;
  file[14] = 2;
  file[16] = 32;
  file[17] = 0x28;  // top-left origin, 8 alpha bits
  // TGA stores blue, green, red, alpha, so every pixel reads as FF302010. With the header the file
  // has 18 + 8 * 4 = 50 bytes.
  for (int32_t i = 0; i < 8; ++i) file += std::string{'\x10', '\x20', '\x30', '\xFF'};
  return file;
}

TEST(StyleBitmaps, MessageBoxBitmapsFollowTheScaleBounds) {
  YResourceLibrary library;
  const std::string tga = Tga();
  YXmlItem* entry = library.GetOrAddSubItem(YString("resources"))->AppendSubItem(YString("resource"));
  entry->SetAttribute("id", YVariant()).SetText(YString("bitmapyes"));
  entry->SetAttribute("offset", YVariant()).SetInt32(0);
  entry->SetAttribute("size", YVariant()).SetInt32(static_cast<int32_t>(tga.size()));
  uint8_t* data = static_cast<uint8_t*>(std::malloc(tga.size()));
  std::memcpy(data, tga.data(), tga.size());
  library.SetData(data, static_cast<int64_t>(tga.size()), false);
  // Comes after the entry and the data are in place, and before a style looks up the picture.
  library.BuildEntries();
  struct Case {
    double scale;
    YSize size, missing;
  };
  // At 1.25 the picture keeps its size, while 1.5 gives 6 x 3. At 0.8 the sides 3.2 and 1.6 round
  // to 3 and 2.
  for (const Case& c : {Case{1, {4, 2}, {1, 1}}, Case{1.25, {4, 2}, {1, 1}},
                        Case{1.5, {6, 3}, {2, 2}}, Case{0.8, {3, 2}, {1, 1}}}) {
    YBaseStyle style;
    style.resources = &library;
    style.definitionRoot = &library;
    style.scale = c.scale;
    style.ReadMessageBitmaps();
    EXPECT_EQ(style.GetBitmap(0).GetSize(), c.size) << c.scale;
    // A missing picture is one transparent pixel, rescaled like any other.
    EXPECT_EQ(style.GetBitmap(1).GetSize(), c.missing) << c.scale;
    EXPECT_EQ(style.GetBitmap(1).PixelAt(0, 0), 0u);
  }
  // Set after the loop so that the sizes above are checked on uninverted pictures. Inversion takes
  // each colour channel from 255 and keeps alpha: 30 becomes CF, 20 becomes DF and 10 becomes EF.
  library.SetAttribute("invertbitmaps", YVariant()).SetInt32(1);
  YBaseStyle inverted;
  inverted.resources = &library;
  inverted.definitionRoot = &library;
  inverted.ReadMessageBitmaps();
  EXPECT_EQ(inverted.GetBitmap(0).PixelAt(0, 0), 0xFFCFDFEFu);
}

}  // namespace
