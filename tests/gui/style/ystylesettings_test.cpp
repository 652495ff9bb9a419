// The style settings: applying them onto the definition root, reading them back from it,
// saving, matching, colour schemes through the reader the preset side hands in, and the
// settings file.
#include "gui/style/ystylesettings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/yexception.h"
#include "gui/image/ycolorhelpers.h"
#include "gui/style/ybasestyle.h"
#include "io/yxmlitem.h"
#include "temp_files.h"
#include "text_util.h"

namespace {

using testutil::S;
using testutil::TempFolder;
using testutil::U;
using Keys = std::vector<std::pair<std::string, std::string>>;

// Keys and values are plain text, which lets the tests pass malformed numbers as easily as valid
// ones.
void Set(YXmlItem& item, const Keys& keys) {
  for (const auto& [key, value] : keys) item.SetAttribute(YHashedName(U(key)), YVariant()).SetText(U(value));
}

// The marker makes a missing attribute different from an empty one; several tests depend on an
// attribute not being written at all.
std::string Text(const YXmlItem& item, const char* key) {
  return S(item.GetAttributeText(YHashedName(U(key)), YString("<absent>")));
}

// A style over a root of its own, given the settings and then read.
struct Style {
  Style() : Style(Keys{}) {}
  explicit Style(const Keys& rootKeys) {
    Set(root, rootKeys);
    // The style works on this object's own root through a pointer. root is declared before style
    // and so outlives it, and a Style should stay where it was built.
    style.definitionRoot = &root;
  }
  // Applying writes the settings onto the root, and reading then fills the style's fields from the
  // root. The fields checked by the tests are current only after the second step, so the order
  // matters. The 1.5 is the base scale that the size factor multiplies.
  void Apply(const Keys& keys) {
    YXmlItem settings;
    Set(settings, keys);
    style.ApplySettings(settings);
    style.ReadDefinitionSettings(1.5);
  }
  // Saves into a fresh item each time, so nothing from an earlier save can hide a key that is no
  // longer written.
  std::string Saved(const char* key) const {
    YXmlItem item;
    style.SaveSettings(item);
    return Text(item, key);
  }
  YXmlItem root;
  YBaseStyle style;
};

TEST(StyleSettings, AnEmptyItemGivesTheDefaults) {
  Style s;
  s.Apply({});
  // Text colours are written red, green, blue, alpha, while the fields hold alpha in the top byte:
  // 7F7F7FFF is 0xFF7F7F7F. The fifth colour has the same grey but defaults to fully transparent.
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(s.style.userMainColors[i], 0xFF7F7F7Fu);
  EXPECT_EQ(s.style.userMainColors[4], 0x007F7F7Fu);
  EXPECT_EQ(s.style.invertColors, 0);
  EXPECT_EQ(s.style.enableUpperCase, 0);
  EXPECT_EQ(s.style.resize, 1.0);
  EXPECT_EQ(s.style.scale, 1.5);
  EXPECT_EQ(s.style.colorScheme, 0);
  EXPECT_EQ(s.Saved("MainColor0"), "7F7F7FFF");
  EXPECT_EQ(s.Saved("MainColor4"), "7F7F7F00");
  EXPECT_EQ(s.Saved("ColorScheme"), "0");
  EXPECT_EQ(s.Saved("Resize"), "1");
  // The definition's own colours stand when the settings leave them out.
  Style own(Keys{{"MainColor2", "10203040"}});
  // Just colour 0 is given, so it replaces the default, while colour 2 still comes from the root:
  // 10203040 reads as 0x40102030.
  own.Apply({{"MainColor0", "ff0000ff"}});
  EXPECT_EQ(own.style.userMainColors[0], 0xFFFF0000u);
  EXPECT_EQ(own.style.userMainColors[2], 0x40102030u);
}

TEST(StyleSettings, NeverAppliedSavesNoScheme) {
  Style s;
  // Reading without applying first leaves the scheme unset, and it is then not saved. After
  // applying an empty item, as in the test above, it is saved as 0.
  s.style.ReadDefinitionSettings(1);
  EXPECT_EQ(s.Saved("ColorScheme"), "<absent>");
  YBaseStyle bare;
  YXmlItem settings;
  try {
    // This style has no definition root to write to, so applying must throw. If it returns, the
    // next line reports the failure.
    bare.ApplySettings(settings);
    ADD_FAILURE() << "no resources, no error";
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "Style resources have not been loaded.");
  }
}

TEST(StyleSettings, InversionKeepsTheUsersColours) {
  Style s;
  s.Apply({{"InvertColors", "1"}, {"MainColor0", "FFFFFF80"}, {"MainColor1", "00004012"}});
  // Inversion leaves the alpha byte alone: white with alpha 80 becomes black with alpha 80. For
  // the blue the hue stays and 0x40 turns into 0xBF, that is 255 - 64.
  EXPECT_EQ(s.style.mainColors[0], 0x80000000u);
  EXPECT_EQ(s.style.mainColors[1], 0x120000BFu);
  // The colours as given are kept apart from the inverted ones, and saving writes the former.
  // Saving the inverted ones next to InvertColors would invert them again at the next load.
  EXPECT_EQ(s.style.userMainColors[0], 0x80FFFFFFu);
  EXPECT_EQ(s.Saved("MainColor0"), "FFFFFF80");
  EXPECT_EQ(s.Saved("InvertColors"), "1");
}

TEST(StyleSettings, SizeFactorBelowATenthIsOne) {
  // Text that is not a number falls back like a factor that is too small. NaN needs care, because
  // each ordered comparison with it is false, so a bare "less than 0.1" test would let it through.
  for (const char* text : {"0.05", "-2", "abc", "nan"}) {
    Style s;
    s.Apply({{"Resize", text}});
    EXPECT_EQ(s.style.resize, 1.0) << text;
    EXPECT_EQ(s.Saved("Resize"), "1") << text;
  }
  Style s;
  s.Apply({{"Resize", "1.25"}});
  // The factor multiplies the base scale: 1.5 * 1.25 = 1.875.
  EXPECT_EQ(s.style.scale, 1.875);
}

TEST(StyleSettings, MatchComparesWhatApplyingWouldChange) {
  Style s;
  s.Apply({{"Resize", "1.2"}, {"MainColor3", "11223344"}, {"EnableUpperCase", "1"}});
  struct Case {
    Keys keys;
    bool match;
  };
  // A missing Resize counts as 1 and a missing EnableUpperCase as off, so leaving either out is a
  // mismatch here. A missing colour is no mismatch, since applying would leave the one on the
  // root. Factors may differ by 1e-11 but not by 1e-9, and the scheme number is not compared.
  const Case cases[] = {
      {{{"Resize", "1.2"}, {"EnableUpperCase", "1"}}, true},
      {{{"Resize", "1.20000000001"}, {"EnableUpperCase", "1"}}, true},
      {{{"Resize", "1.200000001"}, {"EnableUpperCase", "1"}}, false},
      {{{"EnableUpperCase", "1"}}, false},
      {{{"Resize", "1.2"}}, false},
      {{{"Resize", "1.2"}, {"EnableUpperCase", "1"}, {"InvertColors", "1"}}, false},
      {{{"Resize", "1.2"}, {"EnableUpperCase", "1"}, {"MainColor3", "11223344"}}, true},
      {{{"Resize", "1.2"}, {"EnableUpperCase", "1"}, {"MainColor3", "11223345"}}, false},
      {{{"Resize", "1.2"}, {"EnableUpperCase", "1"}, {"ColorScheme", "7"}}, true},
  };
  for (const Case& c : cases) {
    YXmlItem settings;
    Set(settings, c.keys);
    EXPECT_EQ(s.style.SettingsMatch(settings), c.match) << c.keys.size();
  }
}

// Three schemes for the style "Dark Blue 2" only.
bool ReadTestScheme(YBaseStyle&, const YString& setName, int32_t index, YXmlItem& settings) {
  // Returns before touching the settings, so a refused scheme leaves no half-written colours
  // behind.
  if (S(setName) != "StyleSettings_DarkBlue2" || index < 0 || index > 2) return false;
  const char* colours[] = {"000000FF", "111111FF", "222222FF"};
  settings.SetAttribute("MainColor0", YVariant()).SetText(U(colours[index]));
  // Just the third scheme inverts. MainColor1 is not written at all, which lets the tests see what
  // happens to a colour that a scheme does not mention.
  settings.SetAttribute("InvertColors", YVariant()).SetInt32(index == 2);
  return true;
}

TEST(StyleSettings, DefaultColorsComeFromTheChosenScheme) {
  // The set name is a fixed prefix and the style's name with its spaces removed.
  EXPECT_EQ(S(YStyleSettings::GetSchemeSetName(YString("Dark Blue 2"))),
            "StyleSettings_DarkBlue2");
  EXPECT_EQ(S(YStyleSettings::GetSchemeSetName(YString("Neon"))), "StyleSettings_Neon");
  YStyleSettings::SetColorSchemeReader(ReadTestScheme);
  struct Case {
    Keys keys;
    std::string mainColor0, invert, mainColor1;
  };
  const Keys colours = {{"Style", "Dark Blue 2"}, {"MainColor0", "ABCDEFFF"},
                        {"MainColor1", "12345678"}, {"InvertColors", "0"}};
  // Takes the extra keys by value and appends the common ones, so colours itself stays the same
  // for each case.
  const auto with = [&colours](Keys more) {
    more.insert(more.end(), colours.begin(), colours.end());
    return more;
  };
  // A scheme that exists overwrites what it defines and leaves MainColor1. One that cannot be read
  // removes the colours and the inversion, so the definition's own can stand. With the switch at
  // 0, or without a scheme number, the settings are not changed.
  const Case cases[] = {
      {with({{"SetDefaultColors", "1"}, {"ColorScheme", "2"}}), "222222FF", "1", "12345678"},
      {with({{"SetDefaultColors", "1"}, {"ColorScheme", "3"}}), "<absent>", "<absent>",
       "<absent>"},
      {with({{"SetDefaultColors", "0"}, {"ColorScheme", "2"}}), "ABCDEFFF", "0", "12345678"},
      {with({{"SetDefaultColors", "1"}}), "ABCDEFFF", "0", "12345678"},
      // The scheme set of the style named by the settings: Neon has none here.
      {{{"SetDefaultColors", "1"}, {"ColorScheme", "1"}, {"MainColor0", "ABCDEFFF"}},
       "<absent>", "<absent>", "<absent>"},
  };
  for (const Case& c : cases) {
    YXmlItem settings;
    Set(settings, c.keys);
    YBaseStyle style;
    YStyleSettings::ApplyDefaultColors(style, settings);
    EXPECT_EQ(Text(settings, "MainColor0"), c.mainColor0);
    EXPECT_EQ(Text(settings, "InvertColors"), c.invert);
    EXPECT_EQ(Text(settings, "MainColor1"), c.mainColor1);
  }
  // Applying a scheme colours the style; a later "SetDefaultColors" is never saved.
  Style s;
  s.Apply(with({{"SetDefaultColors", "1"}, {"ColorScheme", "1"}}));
  EXPECT_EQ(s.style.userMainColors[0], 0xFF111111u);
  EXPECT_EQ(s.style.colorScheme, 1);
  EXPECT_EQ(s.Saved("SetDefaultColors"), "<absent>");
  // The reader belongs to the class and not to one style, so it is removed again; otherwise later
  // tests in the same process would still read through it.
  YStyleSettings::SetColorSchemeReader(nullptr);
}

TEST(StyleSettings, FileRoundTrips) {
  TempFolder folder;
  const YString path = U(folder / YStyleSettings::kFileName);
  Style s;
  // The values avoid the defaults, so a key lost on the way through the file shows up as a
  // difference.
  s.Apply({{"Resize", "1.75"},
           {"MainColor0", "0A0B0CFF"},
           {"MainColor4", "01020380"},
           {"ColorScheme", "-3"},
           {"EnableUpperCase", "1"},
           {"InvertColors", "1"}});
  YStyleSettings::SaveToFile(s.style, path);
  YXmlItem loaded;
  YStyleSettings::LoadFromFile(loaded, path);
  EXPECT_EQ(S(loaded.name), YStyleSettings::kRootName);
  EXPECT_TRUE(s.style.SettingsMatch(loaded));
  // The scheme of -3 does not come back from the file, although the settings otherwise match.
  EXPECT_EQ(Text(loaded, "ColorScheme"), "<absent>");
  Style again;
  again.style.definitionRoot = &again.root;
  again.style.ApplySettings(loaded);
  again.style.ReadDefinitionSettings(1.5);
  EXPECT_EQ(again.style.resize, 1.75);
  EXPECT_EQ(again.style.userMainColors[4], 0x80010203u);
  // The file holds the user's colour and the inversion flag, so loading inverts exactly once. Had
  // the inverted colour been written, this would come out inverted twice.
  EXPECT_EQ(again.style.mainColors[0], InvertColorKeepHue(0xFF0A0B0Cu));
  // A second save replaces the first, with nothing left beside it.
  YStyleSettings::SaveToFile(again.style, path);
  // The full folder listing is compared, so a leftover temporary or backup file would fail the
  // test as well.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{YStyleSettings::kFileName});
  YXmlItem damaged;
  // A missing file is reported by an exception and not taken for empty settings, which would
  // otherwise look like the defaults.
  EXPECT_THROW(YStyleSettings::LoadFromFile(damaged, U(folder / "missing.cfg")), YException);
}

}  // namespace
