// Choosing and opening a style file: the named style, then Neon, then the first file of the
// folder, then the program's own style; a named style whose definition lacks a required
// element gives way to Neon; the settings name the style in use.
#include <gtest/gtest.h>

#include <string>

#include "core/yarray.h"
#include "core/ycolor.h"
#include "core/yexception.h"
#include "gui/image/font_test_util.h"
#include "gui/style/embedded_style_util.h"
#include "gui/style/ytexturedstyle.h"
#include "io/yfilestream.h"
#include "io/yxmlitem.h"

namespace {

using testutil::S;
using testutil::TempFolder;
using testutil::U;

// Each test packs small style files into a temporary folder of its own and loads from there. A
// file's name and its main colour 0 together identify which one was opened.
class StyleLoadingTest : public ::testing::Test {
 protected:
  // A style file whose definition reads; its main colour 0 tells the files apart.
  void Pack(const std::string& file, const char* color, bool complete = true) {
    YResourceLibrary library;
    library.name = U("style");
    library.SetAttribute("MainColor0", YVariant()).SetText(U(color));
    YXmlItem& fonts = *library.GetOrAddSubItem(U("fonts"));
    // The definition needs an entry for each font slot, but the entries can be empty.
    for (const char* slot : {"normal", "bold", "italic", "small", "large1", "large2", "large3"})
      fonts.GetOrAddSubItem(U(slot));
    // Leaving out the check box element is how a file is made that opens as a library yet fails
    // when its definition is read. The fallback has to handle that later failure too, not just
    // files that cannot be opened.
    if (complete) {
      YXmlItem& checks = *library.GetOrAddSubItem(U("controlcheckbox"));
      for (const char* key : {"iconon", "iconoff", "icongrayed"})
        checks.SetAttribute(YHashedName(U(key)), YVariant()).SetText(U("none"));
    }
    YFileStream out(U(folder_ / file), YFileStream::kOpenReadWrite | YFileStream::kOpenCreate);
    library.Write(out);
    out.Close();
  }
  // Gives the style's name and colour, or the message of the error, so one string comparison
  // covers both outcomes. Each call uses a new style, so no result depends on what an earlier call
  // loaded.
  std::string Loaded(const char* name) {
    YTexturedStyle style;
    style.stylesFolder = U(folder_.Path());
    YXmlItem settings;
    if (name != nullptr) settings.SetAttribute("Style", YVariant()).SetText(U(name));
    try {
      style.LoadStyleWithFallback(settings, 1);
    } catch (const YException& e) {
      return S(e.message);
    }
    return S(style.styleName) + " " + S(ColorToHexText(style.userMainColors[0]));
  }

  testutil::TestFonts fonts_{"/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf"};
  TempFolder folder_;
};

TEST_F(StyleLoadingTest, NamedThenNeonThenTheFirstFile) {
  // No style file: the program's own style stands in for Neon, and without one there is none.
  {
    // The object's lifetime bounds the setting: it ends with the block, before the next one
    // chooses the opposite.
    testutil::EmbeddedStyle embedded(true);
    EXPECT_EQ(Loaded("Dark"), "Neon 1B1F26FF");
  }
  {
    testutil::EmbeddedStyle none(false);
    EXPECT_EQ(Loaded("Dark"), "No styles are available. Please reinstall the software.");
  }
  Pack("Zebra.yrf", "333333FF");
  // With no name given and no Neon file, the single file in the folder is taken, whatever its
  // extension of the two.
  EXPECT_EQ(Loaded(nullptr), "Zebra 333333FF");
  Pack("Mint.ystyle", "222222FF");
  Pack("Bright.ystyle", "111111FF");
  // Bright was packed last but comes first by name, so the choice does not follow the order in
  // which the files were written.
  EXPECT_EQ(Loaded("Dark"), "Bright 111111FF");
  Pack("Neon.ystyle", "444444FF");
  // Now that a Neon file exists, it goes before Bright, although Bright is earlier in name order.
  // Mint, asked for by name, still wins over both.
  EXPECT_EQ(Loaded("Dark"), "Neon 444444FF");
  EXPECT_EQ(Loaded("Mint"), "Mint 222222FF");
  // A file that does not read as a style library is passed over.
  {
    // The stream lives in a block of its own so that it is destroyed, and the file released,
    // before the style tries to open it.
    YFileStream junk(U(folder_ / "Dark.ystyle"), YFileStream::kOpenReadWrite | YFileStream::kOpenCreate);
    junk.Write("junk", 4);
  }
  EXPECT_EQ(Loaded("Dark"), "Neon 444444FF");
  YTexturedStyle style;
  style.stylesFolder = U(folder_.Path());
  YStringArray names;
  style.ListStyles(names);
  // The folder holds five files by now. Four names with Neon at index 3 fit the order Bright,
  // Dark, Mint, Neon, which leaves out the .yrf file.
  ASSERT_EQ(names.GetCount(), 4);
  EXPECT_EQ(S(names[0]), "Bright");
  EXPECT_EQ(S(names[3]), "Neon");
}

TEST_F(StyleLoadingTest, ABrokenDefinitionGivesWayToNeon) {
  Pack("Neon.ystyle", "444444FF");
  Pack("Broken.ystyle", "555555FF", false);
  EXPECT_EQ(Loaded("Broken"), "Neon 444444FF");
  // Overwrites the good Neon file. With the fallback broken as well there is nothing further to
  // try, and the definition's error reaches the caller.
  Pack("Neon.ystyle", "444444FF", false);
  EXPECT_EQ(Loaded("Broken"), "Could not find required attribute (iconon).");
}

TEST_F(StyleLoadingTest, SettingsNameTheStyleInUse) {
  Pack("Mint.ystyle", "222222FF");
  YTexturedStyle style;
  style.stylesFolder = U(folder_.Path());
  YXmlItem settings;
  settings.SetAttribute("Style", YVariant()).SetText(U("Mint"));
  style.LoadStyleWithFallback(settings, 1);
  YXmlItem saved;
  style.SaveSettings(saved);
  EXPECT_EQ(S(saved.GetAttributeText("Style", YString())), "Mint");
  EXPECT_TRUE(style.SettingsMatch(saved));
  // The style's name is compared without regard to case, but settings that name no style do not
  // match one loaded as Mint.
  saved.SetAttribute("Style", YVariant()).SetText(U("MINT"));
  EXPECT_TRUE(style.SettingsMatch(saved));
  saved.RemoveAttribute("Style");
  EXPECT_FALSE(style.SettingsMatch(saved));
  // Given resources stay whatever the settings say.
  auto given = std::make_unique<YResourceLibrary>();
  given->SetAttribute("MainColor0", YVariant()).SetText(U("ABCDEFFF"));
  // The style takes ownership of the library. From then on a style name in the settings must not
  // cause a file to be opened, so the colour read below is still that of the given library.
  style.SetResources(std::move(given));
  YXmlItem other;
  other.SetAttribute("Style", YVariant()).SetText(U("Mint"));
  style.ApplySettings(other);
  EXPECT_EQ(S(style.GetResources().GetAttributeText("MainColor0", YString())), "ABCDEFFF");
  YTexturedStyle bare;
  // A style that has neither loaded nor been given resources throws here and does not hand out an
  // empty library.
  EXPECT_THROW(bare.GetResources(), YException);
}

TEST_F(StyleLoadingTest, EachScaleGetsAVariantOfItsOwn) {
  Pack("Mint.ystyle", "222222FF");
  YTexturedStyle style;
  style.stylesFolder = U(folder_.Path());
  YXmlItem settings;
  settings.SetAttribute("Style", YVariant()).SetText(U("Mint"));
  settings.SetAttribute("Resize", YVariant()).SetDouble(1.25);
  style.LoadStyleWithFallback(settings, 1);
  // At factor 1 no variant is made: the style returns itself.
  EXPECT_EQ(style.GetStyleForScale(1, 1), &style);
  YTexturedStyle* twice = style.GetStyleForScale(2, 1);
  ASSERT_NE(twice, &style);
  // The variant keeps the user's size factor and multiplies it by the requested scale: 2 * 1.25 =
  // 2.5, so 8 units become 20 pixels.
  EXPECT_EQ(twice->GetScale(), 2.5);
  EXPECT_EQ(twice->ScaleX(8), 20);
  EXPECT_EQ(S(twice->styleName), "Mint");
  // The second request returns the same object, so a variant is built once and then reused. The
  // test does not delete the pointer.
  EXPECT_EQ(style.GetStyleForScale(2, 1), twice);
  // Making the variant must leave the original as it was, both its stored settings and its own
  // scale.
  EXPECT_EQ(style.settingsCopy.GetAttributeText("Resize", YString()).ToDouble(), 1.25);
  EXPECT_EQ(style.GetScale(), 1.25);

  // A style with given resources shares them with its variants.
  YTexturedStyle given;
  auto library = std::make_unique<YResourceLibrary>();
  YFileStream in(U(folder_ / "Mint.ystyle"), YFileStream::kOpenRead);
  library->Read(in);
  given.SetResources(std::move(library));
  // The definition is read from the given resources, so they have to be set first.
  given.LoadDefinition(1);
  YTexturedStyle* shared = given.GetStyleForScale(1.5, 1);
  ASSERT_NE(shared, &given);
  // The same object is used by both, not a copy. Whatever one style wrote into it, the other would
  // see.
  EXPECT_EQ(&shared->GetResources(), &given.GetResources());
  EXPECT_EQ(shared->GetScale(), 1.5);
  // Settings are normally applied by writing them onto the definition root. With a shared library
  // that would leave the variant's size factor in the original's resources, so the attribute must
  // not appear there.
  EXPECT_FALSE(given.GetResources().HasAttribute("Resize"));
}

}  // namespace
