// The skinned value text: what it reads from its description item and how its value bar and
// text are placed.
#include "gui/controls/yskinvaluetext.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../image/font_test_util.h"
#include "../style_test_util.h"
#include "core/yvariant.h"
#include "gui/image/ybitmap.h"
#include "gui/image/yimagecache.h"
#include "io/yxmlitem.h"
#include "plugin/yparameter.h"
#include "plugin/yvalue.h"
#include "text_util.h"
#include "value_test_util.h"

namespace {

using testutil::S;
using testutil::U;

class BipolarValue : public YValue {
 public:
  bool ResetToDefault() override { return false; }
  double GetNormalized() const override { return normalized; }
  double GetOriginNormalized() const override { return origin; }
  double normalized = 0.25;
  double origin = 0.5;
};

class TextParameter : public YParameter {
 public:
  YValue* GetValueObject() override { return &value; }
  YString GetValueText() override { return text; }
  BipolarValue value;
  YString text = "-6.0 dB";
};

class FillDrawer : public testutil::StyleDrawer {
 public:
  using StyleDrawer::StyleDrawer;
  void FillRectangle(YRect rect, YColor colour, int32_t mode) override {
    fills.push_back({rect, colour});
    StyleDrawer::FillRectangle(rect, colour, mode);
  }
  struct Fill {
    YRect rect;
    YColor colour;
  };
  std::vector<Fill> fills;
};

void Set(YXmlItem* item, const char* key, const char* text) {
  YVariant value;
  value.SetText(U(text));
  item->SetAttribute(YHashedName(U(key)), value);
}

struct Fixture {
  Fixture() : control(new YSkinValueText(&bench.owner, "units", &parameter)) {
    target.SetSize({64, 24});
    item = root.AppendSubItem("control");
    Set(item, "size", "61,21");
    Set(item, "color", "FFFFFF");
    Set(item, "font", "DejaVu Sans Mono Book");
  }
  void Read() { control->ReadSkin(*item, YSkinImageSource{}); }
  testutil::TestFonts fonts{"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
  YBitmap target;
  TextParameter parameter;
  valuetest::Bench bench;
  YSkinValueText* control;
  YXmlItem root;
  YXmlItem* item = nullptr;
};

TEST(SkinValueText, TheBarTakesTheTextColourFadedByItsAlpha) {
  Fixture f;
  Set(f.item, "hl", "1");
  Set(f.item, "corner", "6;4");
  f.Read();
  EXPECT_EQ(f.control->barColor, 0x34FFFFFFu);
  EXPECT_EQ(f.control->barCorner, (YPoint{6, 4}));
  EXPECT_EQ(f.control->size, (YExtent{61, 21}));
}

// A bipolar value at a quarter spans from the quarter point of the track to its middle; a
// value at the origin leaves a one-pixel bar, and a value beyond the range stops at the end.
TEST(SkinValueText, TheBarRunsFromTheOriginToTheValue) {
  struct Case {
    double normalized;
    int32_t left, right;
  };
  const Case cases[] = {{0.25, 15, 30}, {0.5, 30, 30}, {1.5, 30, 60}};
  for (const Case& c : cases) {
    Fixture f;
    Set(f.item, "hl", "1");
    Set(f.item, "hlcolor", "FF000080");
    f.Read();
    f.parameter.value.normalized = c.normalized;
    FillDrawer drawer(&f.target);
    f.control->PaintBackground(drawer);
    ASSERT_EQ(drawer.fills.size(), 1u);
    EXPECT_EQ(drawer.fills[0].rect.left, c.left) << c.normalized;
    EXPECT_EQ(drawer.fills[0].rect.right, c.right) << c.normalized;
    EXPECT_EQ(drawer.fills[0].rect.top, 0);
    EXPECT_EQ(drawer.fills[0].rect.bottom, 20);
    EXPECT_EQ(drawer.fills[0].colour, 0x80FF0000u);
    ASSERT_EQ(drawer.texts.size(), 1u);
    EXPECT_EQ(S(drawer.texts[0].text), "-6.0 dB");
  }
}

// Corners too wide for the control shrink the image's scale, and the bar's insets with it.
TEST(SkinValueText, NarrowCornersShrinkTheBarInsets) {
  struct Case {
    const char* size;
    int32_t left;
  };
  const Case cases[] = {{"40,8", 2}, {"10,8", 1}};
  for (const Case& c : cases) {
    Fixture f;
    YImageCache cache;
    auto* entry = new YImageEntry;
    entry->bitmap.SetSize({16, 8});
    entry->loaded = true;
    cache.Insert("field", entry);
    Set(f.item, "image", "field");
    Set(f.item, "corner", "8,0");
    Set(f.item, "hlcorner", "2,0");
    Set(f.item, "hl", "1");
    Set(f.item, "hlcolor", "FF000080");
    Set(f.item, "size", c.size);
    f.control->ReadSkin(*f.item, YSkinImageSource{&cache, YString()});
    f.parameter.value.normalized = 0.0;
    f.parameter.value.origin = 0.0;
    FillDrawer drawer(&f.target);
    f.control->PaintBackground(drawer);
    ASSERT_EQ(drawer.fills.size(), 1u) << c.size;
    EXPECT_EQ(drawer.fills[0].rect.left, c.left) << c.size;
  }
}

TEST(SkinValueText, AnEmptyValueTextDrawsNothing) {
  Fixture f;
  Set(f.item, "hl", "1");
  f.Read();
  f.parameter.text = YString();
  FillDrawer drawer(&f.target);
  f.control->PaintBackground(drawer);
  EXPECT_TRUE(drawer.fills.empty());
  EXPECT_TRUE(drawer.texts.empty());
}

// What the window's painter does, background then the rest: the value text shows once,
// in the template's font, and not again as the value control's caption.
TEST(SkinValueText, TheValueTextShowsOnlyOnce) {
  Fixture f;
  f.Read();
  f.bench.Put(f.control);
  testutil::FixedFont styleFont(6, 10);
  FillDrawer drawer(&f.target);
  drawer.defaultFont = &styleFont;
  if (f.control->PaintBackground(drawer)) f.control->Paint(drawer);
  ASSERT_EQ(drawer.texts.size(), 1u);
  EXPECT_EQ(S(drawer.texts[0].text), "-6.0 dB");
}

}  // namespace
