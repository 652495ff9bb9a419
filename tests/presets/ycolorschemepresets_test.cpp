// Colour schemes through the preset manager's target: a saved scheme loads back the same
// five colours and two switches, missing keys load the defaults, and the caption is a strip
// of the scheme's swatches.
#include "presets/ycolorschemepresets.h"

#include <gtest/gtest.h>

#include "core/ycolor.h"
#include "gui/image/ybitmap.h"
#include "gui/style/ystylesettings.h"
#include "gui/style/ytexturedstyle.h"
#include "io/ystream.h"
#include "plugin/ycaption.h"
#include "preset_fixture.h"

namespace {

// Four passes cover every on/off pair of the two switches, and each pass shifts the colours by one
// slot so that a slot is tested with different values. With flags 1, slot 0 holds scheme[1],
// 0x80405060, and slot 4 wraps round to scheme[0], 0xFF102030.
TEST(ColorSchemePresets, SavedSchemeLoadsBackTheSameColoursAndSwitches) {
  const uint32_t scheme[5] = {0xFF102030u, 0x80405060u, 0xFFFFFFFFu, 0x00000000u, 0x7F0A0B0Cu};
  YTexturedStyle style;
  YColorSchemePresetManager manager;
  manager.schemeTarget.style = &style;
  for (int flags = 0; flags < 4; ++flags) {
    for (int i = 0; i < 5; ++i) style.userMainColors[i] = scheme[(i + flags) % 5];
    // Bit 0 of flags drives inversion and bit 1 upper case, so flags 2 means inversion off and
    // upper case on.
    style.invertColors = (flags & 1) != 0;
    style.enableUpperCase = (flags & 2) != 0;
    YXmlItem saved;
    ASSERT_TRUE(manager.schemeTarget.SavePreset(saved, 0, nullptr, true, YString()));
    // The target writes the settings alone; a preset's name must not come from here.
    EXPECT_FALSE(saved.HasAttribute(YHashedName("name")));
    // Through the compressed text form and back.
    YMemoryBuffer bytes = YString::ToUtf8(YXmlItem::SaveToText(saved), false);
    YMemoryStream stream;
    stream.Attach(bytes.data, bytes.size);
    YXmlItem stored;
    YXmlItem::Load(stored, stream);
    // Freed only after Load has read the stream that was attached to this memory.
    bytes.Free();
    // Both colour arrays get a grey that no scheme entry uses, so a slot that LoadPreset leaves
    // unwritten fails the checks below.
    for (int i = 0; i < 5; ++i) style.userMainColors[i] = style.mainColors[i] = 0xFF7F7F7Fu;
    // Flipping 0 and 1 makes each switch differ from its saved value, so a load that skips it is
    // noticed.
    style.invertColors = 1 - style.invertColors;
    style.enableUpperCase = 1 - style.enableUpperCase;
    ASSERT_TRUE(manager.schemeTarget.LoadPreset(stored, nullptr));
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(style.userMainColors[i], scheme[(i + flags) % 5]) << flags << " " << i;
      EXPECT_EQ(style.mainColors[i], scheme[(i + flags) % 5]) << flags << " " << i;
    }
    EXPECT_EQ(style.invertColors != 0, (flags & 1) != 0);
    EXPECT_EQ(style.enableUpperCase != 0, (flags & 2) != 0);
  }
}

TEST(ColorSchemePresets, MissingKeysLoadTheDefaultsAndNoStyleLoadsNothing) {
  YTexturedStyle style;
  // Both switches start opposite to the defaults expected below, so the load has to change them.
  style.invertColors = 1;
  style.enableUpperCase = 0;
  YColorSchemeTarget target;
  YXmlItem empty;
  EXPECT_FALSE(target.LoadPreset(empty, nullptr));
  // With no style set, both directions are refused. The same item serves as the keyless preset
  // below, so this refused save must leave it without attributes.
  EXPECT_FALSE(target.SavePreset(empty, 0, nullptr, true, YString()));
  target.style = &style;
  ASSERT_TRUE(target.LoadPreset(empty, nullptr));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(style.userMainColors[i], 0xFF7F7F7Fu);
  // The last slot's default differs from the other four only in its top byte, 00 instead of FF.
  EXPECT_EQ(style.userMainColors[4], 0x007F7F7Fu);
  EXPECT_EQ(style.invertColors, 0);
  EXPECT_NE(style.enableUpperCase, 0);
}

TEST(ColorSchemePresets, CaptionIsAStripOfTheFiveSwatches) {
  YColorSchemeTarget target;
  target.swatchWidth = 3;
  target.swatchHeight = 2;
  YXmlItem scheme;
  YVariant v;
  v.SetText(ColorToHexText(0xFF112233u));
  scheme.SetAttribute(YHashedName("MainColor0"), v);
  v.SetText(ColorToHexText(0x80445566u));
  // Only slots 0 and 2 are given; slots 1, 3 and 4 have to fall back to the defaults that a load
  // would use.
  scheme.SetAttribute(YHashedName("MainColor2"), v);
  // The caption arrives with a text of its own, which must survive when the strip is added as its
  // icon.
  YCaptionHandle caption(YString("Kept text"), 0);
  ASSERT_TRUE(target.GetPresetCaption(scheme, caption));
  const YCaption* shown = caption.Get();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(testutil::S(shown->text), "Kept text");
  ASSERT_NE(shown->ownedIcon, nullptr);
  const YBitmap& strip = *shown->ownedIcon;
  // Five swatches of 3 by 2 pixels side by side give 15 by 2.
  ASSERT_EQ(strip.GetWidth(), 15);
  ASSERT_EQ(strip.GetHeight(), 2);
  const uint32_t expected[5] = {0xFF112233u, 0xFF7F7F7Fu, 0x80445566u, 0xFF7F7F7Fu, 0x007F7F7Fu};
  for (int x = 0; x < 15; ++x) {
    // Integer division maps a column to its swatch: x = 7 gives 2, which is 0x80445566.
    for (int y = 0; y < 2; ++y) EXPECT_EQ(strip.PixelAt(x, y), expected[x / 3]) << x << "," << y;
  }
}

}  // namespace

namespace {

// The schemes are saved by a manager that is gone before the settings ask for them, so the reader
// has to find them through the style's name in the data root.
TEST(ColorSchemePresets, StyleSettingsTakeTheChosenSchemeOfTheirStyle) {
  presettest::DataRoot root;
  YTexturedStyle style;
  {
    YColorSchemePresetManager manager;
    manager.SelectStyle(YString("Neon Dark"));
    EXPECT_EQ(testutil::S(manager.name), "StyleSettings_NeonDark");
    // Needed before CreatePreset, because a target without a style refuses to save.
    manager.schemeTarget.style = &style;
    for (uint32_t c : {0xFF000001u, 0xFF000002u, 0xFF000003u}) {
      for (uint32_t& user : style.userMainColors) user = c;
      manager.CreatePreset(nullptr, ColorToHexText(c), false, true);
    }
  }
  InstallColorSchemeReader();
  struct Case {
    // Index into the saved presets in creation order: 2 picks 0xFF000003, whose text form puts the
    // top byte last, "000003FF". Index 3 is one past the end and -1 is below the start, so neither
    // names a scheme.
    int scheme;
    const char* color0;
  } cases[] = {{2, "000003FF"}, {0, "000001FF"}, {3, nullptr}, {-1, nullptr}};
  for (const Case& c : cases) {
    YXmlItem settings;
    YVariant v;
    v.SetInt32(1);
    settings.SetAttribute(YHashedName("SetDefaultColors"), v);
    v.SetInt32(c.scheme);
    settings.SetAttribute(YHashedName("ColorScheme"), v);
    v.SetText(YString("Neon Dark"));
    settings.SetAttribute(YHashedName("Style"), v);
    // An earlier colour that must not remain: a valid scheme replaces it, and an index without a
    // scheme removes the key.
    v.SetText(YString("FFABCDEF"));
    settings.SetAttribute(YHashedName("MainColor0"), v);
    YStyleSettings::ApplyDefaultColors(style, settings);
    if (c.color0 != nullptr) {
      EXPECT_EQ(presettest::Attr(settings, "MainColor0"), c.color0) << c.scheme;
    } else {
      EXPECT_FALSE(settings.HasAttribute(YHashedName("MainColor0"))) << c.scheme;
    }
  }
  // The reader is set through a static call and would otherwise stay installed for later tests.
  YStyleSettings::SetColorSchemeReader(nullptr);
}

}  // namespace
