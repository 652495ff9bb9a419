// The default style that the build draws and the product embeds as "ystyle": it reads as a
// whole definition, its pictures come at twice their size so that scale 2 shows them as
// drawn, and a style with no library and no style files takes it from the embedded library.
#include <gtest/gtest.h>

#include <memory>

#include "gui/controlbase/ycontrol.h"
#include "gui/image/font_test_util.h"
#include "gui/style/embedded_style_util.h"
#include "gui/style/ytexturedstyle.h"
#include "io/yfilestream.h"
#include "plugin/yiconnames.h"

namespace {

using testutil::TempFolder;
using testutil::U;

void LoadDefault(YTexturedStyle& style, double scale) {
  YFileStream file(U(OMBRIVOX_DEFAULT_STYLE_FILE), YFileStream::kOpenRead);
  style.LoadResources(file);
  style.LoadDefinition(scale);
}

TEST(DefaultStyle, ReadsAsAWholeDefinitionAtBothScales) {
  YTexturedStyle one;
  LoadDefault(one, 1);
  YTexturedStyle two;
  LoadDefault(two, 2);
  EXPECT_EQ(one.GetKnobSize(one.knobs[0]), 28);
  EXPECT_EQ(two.GetKnobSize(two.knobs[0]), 56);
  // The knob frames are drawn at 56 pixels: scale 2 paints them one to one.
  EXPECT_EQ(two.knobs[0].image.states[0].images[0]->bitmap.GetWidth(), 56);
  EXPECT_EQ(one.checkbox.on.states[0].images[0]->bitmap.GetWidth(), 13);
  EXPECT_EQ(two.checkbox.on.states[0].images[0]->bitmap.GetWidth(), 26);
  for (const YAlphaMask& icon : one.checkIcons) EXPECT_EQ(icon.GetWidth(), 13);
  EXPECT_EQ(one.FindCaptionRecord(kControlWindow, 2)->captionheight, 24);
  EXPECT_GT(two.FindCaptionRecord(kControlWindow, 2)->captionheight, 40);
  EXPECT_NE(one.GetFont(0).face, nullptr);
}

TEST(DefaultStyle, TheHighlightColourRecoloursFillsAndArcs) {
  YTexturedStyle standard;
  LoadDefault(standard, 1);
  YTexturedStyle red;
  {
    YFileStream file(U(OMBRIVOX_DEFAULT_STYLE_FILE), YFileStream::kOpenRead);
    red.LoadResources(file);
  }
  red.definitionRoot->SetAttribute("MainColor3", YVariant()).SetText(U("E02020FF"));
  red.LoadDefinition(1);
  const uint32_t before = standard.tracker.selector.states[0].rectangle.color;
  const uint32_t after = red.tracker.selector.states[0].rectangle.color;
  EXPECT_GT((after >> 16) & 255u, (before >> 16) & 255u);
  EXPECT_LT(after & 255u, before & 255u);
  // Shapes that do not follow it keep their colour.
  EXPECT_EQ(red.tracker.image.states[0].rectangle.color, standard.tracker.image.states[0].rectangle.color);
}

TEST(DefaultStyle, IconsComeFromTheSetOfTheirSize) {
  struct Case {
    double scale;
    int32_t size;
    bool large;
  };
  const Case cases[] = {{1, 13, false}, {1.3, 17, false}, {1.4, 18, true}, {2, 26, true}};
  const int32_t close = FindIconName(U("close"));
  for (const Case& c : cases) {
    YTexturedStyle style;
    LoadDefault(style, c.scale);
    EXPECT_EQ(style.largeIcons, c.large) << c.scale;
    const YAlphaMask* icon = style.GetIcon(nullptr, 1, close);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetWidth(), c.size) << c.scale;
    EXPECT_EQ(icon->GetHeight(), c.size) << c.scale;
  }
  YTexturedStyle style;
  LoadDefault(style, 1);
  // Every icon of the table shows something in both sets; one outside the table is none.
  YTexturedStyle large;
  LoadDefault(large, 2);
  for (YTexturedStyle* set : {&style, &large}) {
    for (int32_t id = 0; id < kIconNameCount; ++id) {
      const YAlphaMask* icon = set->GetIcon(nullptr, 1, id);
      ASSERT_GT(icon->GetWidth(), 0) << id;
      int32_t inked = 0;
      for (int32_t y = 0; y < icon->GetHeight(); ++y)
        for (int32_t x = 0; x < icon->GetWidth(); ++x) inked += icon->At(x, y) > 127 ? 1 : 0;
      EXPECT_GT(inked, 0) << id << " " << set->largeIcons;
    }
  }
  EXPECT_EQ(style.GetIcon(nullptr, 1, 138), nullptr);
  // A new definition unpacks them again at its size.
  style.LoadDefinition(2);
  EXPECT_EQ(style.icons[close].GetWidth(), 0);
  EXPECT_EQ(style.GetIcon(nullptr, 1, close)->GetWidth(), 26);
}

TEST(DefaultStyle, CursorsCarryTheirHotspots) {
  YTexturedStyle style;
  struct Case {
    int32_t index;
    int16_t x;
    int16_t y;
  };
  const Case cases[] = {{0, 1, 1}, {3, 13, 19}, {9, 35, 33}, {12, 36, 16}, {13, 10, 0}};
  for (const Case& c : cases) {
    YCursorImage* cursor = style.GetCursor(c.index);
    ASSERT_NE(cursor, nullptr);
    ASSERT_NE(cursor->bitmap, nullptr) << c.index;
    EXPECT_EQ(cursor->bitmap->GetWidth(), 48);
    EXPECT_EQ(cursor->hotspotX, c.x) << c.index;
    EXPECT_EQ(cursor->hotspotY, c.y) << c.index;
    EXPECT_EQ(cursor->alphaThreshold, 50);
    EXPECT_EQ(cursor->builtinIndex, c.index);
  }
  // The arrow's tip is its hotspot; the empty cursor shows nothing.
  EXPECT_GT(style.GetCursor(0)->bitmap->PixelAt(2, 3) >> 24, 0u);
  const YBitmap& none = *style.GetCursor(13)->bitmap;
  for (int32_t y = 0; y < none.GetHeight(); ++y)
    for (int32_t x = 0; x < none.GetWidth(); ++x) ASSERT_EQ(none.PixelAt(x, y) >> 24, 0u);
  EXPECT_EQ(style.GetCursor(16), nullptr);
  EXPECT_EQ(style.GetCursor(0), style.GetCursor(0));
}

TEST(DefaultStyle, AStyleWithoutFilesTakesTheEmbeddedOne) {
  TempFolder folder;
  {
    // Without the embedded style there is nothing to read.
    testutil::EmbeddedStyle none(false);
    YTexturedStyle style;
    style.stylesFolder = U(folder.Path());
    EXPECT_THROW(style.LoadDefinition(1), YException);
  }
  testutil::EmbeddedStyle embedded(true);
  YTexturedStyle fallback;
  fallback.stylesFolder = U(folder.Path());
  EXPECT_NO_THROW(fallback.LoadDefinition(1));
  EXPECT_EQ(fallback.GetKnobSize(fallback.knobs[0]), 28);
}

}  // namespace
