/*
 * Follows styles as the manager lists, shares, updates and deletes them, and checks the settings
 * files that a module reads and writes. AddStyle adds a reference, as does finding an equal style,
 * and ReleaseStyle takes one away, so a test gives back what it took or lets CloseYWindows release
 * the module's. StyleGui starts with an empty list, and the deletion counter shows when a style is
 * really gone. The last two tests do without StyleGui to look at the style the start-up itself
 * sets.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/ycolor.h"
#include "core/yvariant.h"
#include "gui/controlbase/yflatteststyle.h"
#include "gui/style/ytexturedstyle.h"
#include "gui/window/ywindows.h"
#include "io/yxmlitem.h"
#include "window_test_util.h"

namespace {

using windowtest::Environment;
using windowtest::QuestionWindow;

// A style that counts its deletions.
class CountedStyle : public YFlatTestStyle {
 public:
  explicit CountedStyle(int* deletions) : deleted(deletions) {}
  ~CountedStyle() override { ++*deleted; }
  int* deleted;
};

// Members are destroyed from the last to the first, so the module and the styles it releases go
// while the deletion counter and the environment still exist.
struct StyleGui {
  // A primary monitor of 1280 x 720 at the scale.
  explicit StyleGui(double scale = 1.0) : windows(new YHeadlessWindowSystem()) {
    // Placed before InitializeGui, so the start-up already finds this monitor and its scale.
    windows->monitors = {{YRect{0, 0, 1279, 719}, YRect{0, 0, 1279, 719}, scale}};
    module = std::make_unique<YWindowsModule>();
    module->dataFolderName = YString("Product");
    module->InitializeGui(YXmlItem(), windows);
    // These tests list styles of their own: the one the start-up made goes back.
    Manager().ReleaseStyle(module->style);
    // The module's reference is gone, so it must not release the style again when it closes.
    module->style = nullptr;
  }
  YWindows& Manager() { return *YWindows::Get(); }
  // A new style, listed once.
  CountedStyle* AddCounted() {
    auto* style = new CountedStyle(&deletions);
    Manager().AddStyle(style);
    return style;
  }
  Environment env;
  int deletions = 0;
  YHeadlessWindowSystem* windows;
  std::unique_ptr<YWindowsModule> module;
};

TEST(YWindowsStyles, AStyleIsListedOnceAndDeletedWithItsLastReference) {
  StyleGui gui;
  CountedStyle* style = gui.AddCounted();
  // Adding it again raises the count to 2 but makes no second entry, so the first release leaves
  // the style alive and the second deletes it.
  gui.Manager().AddStyle(style);
  EXPECT_EQ(style->refCount.load(), 2);
  EXPECT_EQ(gui.Manager().GetStyles().size(), 1u);
  gui.Manager().ReleaseStyle(style);
  EXPECT_EQ(gui.deletions, 0);
  gui.Manager().ReleaseStyle(style);
  EXPECT_EQ(gui.deletions, 1);
  EXPECT_TRUE(gui.Manager().GetStyles().empty());

  // What a module still holds goes when the module closes its windows.
  CountedStyle* held = gui.AddCounted();
  // The module takes over the reference from AddCounted and none is added. CloseYWindows releases
  // it and clears the pointer.
  gui.module->style = held;
  gui.module->CloseYWindows();
  EXPECT_EQ(gui.deletions, 2);
  EXPECT_EQ(gui.module->style, nullptr);
}

TEST(YWindowsStyles, EqualSettingsShareOneStyle) {
  StyleGui gui;
  CountedStyle* style = gui.AddCounted();
  YXmlItem settings;
  // A Resize of 1.0 is all it takes to equal the new style's settings, so no second style is made
  // and the count goes from 1 to 2.
  settings.SetAttribute(YHashedName("Resize"), YVariant()).SetDouble(1.0);
  EXPECT_EQ(gui.Manager().FindOrCreateStyle(settings), style);
  EXPECT_EQ(style->refCount.load(), 2);
  // Only one module uses it after a release: it is its own unique style.
  gui.Manager().ReleaseStyle(style);
  // With a count of 1 the same pointer comes back and no reference is added, as the single release
  // below deletes the style.
  EXPECT_EQ(gui.Manager().MakeStyleUnique(style), style);
  gui.Manager().ReleaseStyle(style);
  EXPECT_EQ(gui.deletions, 1);
}

TEST(YWindowsStyles, ASharedStyleThatCannotBeCopiedStaysShared) {
  StyleGui gui;
  CountedStyle* style = gui.AddCounted();
  gui.Manager().AddStyle(style);
  // With two references a copy would be needed, and this style cannot give one. The exception
  // leaves the count and the list as they were, so both references still have to be released.
  EXPECT_THROW(gui.Manager().MakeStyleUnique(style), YException);
  EXPECT_EQ(style->refCount.load(), 2);
  EXPECT_EQ(gui.Manager().GetStyles().size(), 1u);
  gui.Manager().ReleaseStyle(style);
  gui.Manager().ReleaseStyle(style);
}

TEST(YWindowsStyles, UpdatingAStyleRestylesItsWindowsAndLaysTheOthersOut) {
  StyleGui gui;
  CountedStyle* style = gui.AddCounted();
  QuestionWindow styled("Styled");
  QuestionWindow plain("Plain");
  gui.windows->CreateWindow(&styled, YString("Styled"), 1, 0, 0, 100, 80, false);
  gui.windows->CreateWindow(&plain, YString("Plain"), 1, 200, 0, 100, 80, false);
  styled.style = style;
  for (QuestionWindow* window : {&styled, &plain}) {
    window->flags.windowLaidOut = 1;
    window->flags.minimalSizeValid = 1;
  }
  // UpdateStyle must leave this count as it found it; an unbalanced change would last beyond the
  // call.
  const int32_t pumping = PumpEnableCount().load();
  gui.Manager().UpdateStyle(style);
  EXPECT_EQ(styled.flags.minimalSizeValid, 0);
  EXPECT_EQ(plain.flags.minimalSizeValid, 1);
  EXPECT_EQ(PumpEnableCount().load(), pumping);
  // Cleared before the last reference goes, so that the window never points to a deleted style.
  styled.style = nullptr;
  gui.Manager().ReleaseStyle(style);
}

TEST(YWindowsStyles, TheOwnSettingsFileComesFirstAndTheSharedOneStandsInForIt) {
  StyleGui gui;
  YWindowsModule& module = *gui.module;
  YXmlItem missing;
  EXPECT_THROW(module.LoadStyleSettings(missing), YException);

  testutil::WriteFile(testutil::S(module.GetStyleSettingsPath(false)),
                      "<StyleConfiguration Style=\"Shared\"/>");
  // The answer is true only if the module wanted its own file and got the shared one. The order of
  // the rows matters: the own file is first written for the third row and still exists in the
  // fourth, which passes it over because the module does not ask for it.
  struct Case {
    bool own;
    bool ownFile;
    bool answer;
    int32_t source;
    const char* style;
  };
  for (const Case c : {Case{true, false, true, 0, "Shared"}, Case{false, false, false, 0, "Shared"},
                       Case{true, true, false, 1, "Own"}, Case{false, true, false, 0, "Shared"}}) {
    if (c.ownFile) {
      testutil::WriteFile(testutil::S(module.GetStyleSettingsPath(true)),
                          "<StyleConfiguration Style=\"Own\"/>");
    }
    module.ownStyleSettings = c.own;
    YXmlItem item;
    EXPECT_EQ(module.LoadStyleSettings(item), c.answer) << c.own << c.ownFile;
    EXPECT_EQ(module.styleSettingsSource, c.source);
    EXPECT_EQ(testutil::S(item.GetAttributeText(YHashedName("Style"), YString())), c.style);
  }
}

TEST(YWindowsStyles, TheStyleSettingsAreWrittenAsTextWhereTheModuleAsks) {
  StyleGui gui;
  YWindowsModule& module = *gui.module;
  CountedStyle* style = gui.AddCounted();
  module.style = style;
  module.ownStyleSettings = true;
  // With -1 the choice follows ownStyleSettings, here the module's own file, and 0 writes the
  // shared one, so both exist for the loop.
  module.SaveStyleSettings(-1);
  module.SaveStyleSettings(0);
  for (const bool own : {true, false}) {
    const std::string path = testutil::S(module.GetStyleSettingsPath(own));
    // The exit code is 0 only if the file is well-formed, which checks the text independently of
    // the loader used below.
    EXPECT_EQ(std::system(("/usr/bin/xmllint --noout '" + path + "'").c_str()), 0);
    YXmlItem item;
    YXmlItem::LoadFromFile(item, testutil::U(path));
    EXPECT_EQ(testutil::S(item.name), "StyleConfiguration");
    EXPECT_TRUE(item.HasAttribute(YHashedName("Resize"))) << own;
  }
  module.CloseYWindows();
  EXPECT_EQ(gui.deletions, 1);
}

TEST(YWindowsStyles, CreatingTheStyleTakesTheSettingsWithTheDefaultsOverASharedFile) {
  StyleGui gui;
  YWindowsModule& module = *gui.module;
  CountedStyle* style = gui.AddCounted();
  // A definition to take the settings onto.
  YXmlItem definition;
  style->definitionRoot = &definition;
  module.style = style;
  module.saveSettingsAfterStart = true;
  YXmlItem defaults;
  defaults.SetAttribute(YHashedName("Resize"), YVariant()).SetDouble(2.0);
  // No settings file: the defaults alone, and the start-up still has them to write.
  EXPECT_EQ(module.CreateStyle(defaults), style);
  EXPECT_EQ(module.styleSettingsSource, -1);
  EXPECT_TRUE(module.saveSettingsAfterStart);
  YXmlItem kept;
  style->SaveSettings(kept);
  EXPECT_DOUBLE_EQ(std::stod(testutil::S(kept.GetAttributeText(YHashedName("Resize"), YString()))),
                   2.0);

  // The file and the defaults disagree on Resize: the default 2.0 wins over 1.5, while
  // EnableUpperCase, which only the file has, is kept. Once a file has been read, the start-up has
  // nothing left to save.
  testutil::WriteFile(testutil::S(module.GetStyleSettingsPath(false)),
                      "<StyleConfiguration Resize=\"1.5\" EnableUpperCase=\"1\"/>");
  EXPECT_EQ(module.CreateStyle(defaults), style);
  EXPECT_EQ(module.styleSettingsSource, 0);
  EXPECT_FALSE(module.saveSettingsAfterStart);
  YXmlItem loaded;
  style->SaveSettings(loaded);
  EXPECT_DOUBLE_EQ(
      std::stod(testutil::S(loaded.GetAttributeText(YHashedName("Resize"), YString()))), 2.0);
  EXPECT_EQ(
      std::stoi(testutil::S(loaded.GetAttributeText(YHashedName("EnableUpperCase"), YString()))),
      1);
  // The definition is declared after gui and so is destroyed first. Closing here releases the
  // style while its definitionRoot still points to a living item.
  module.CloseYWindows();
}

TEST(YWindowsStyles, AWindowTooLargeForTheScreenShrinksTheStyleStepByStep) {
  StyleGui gui(2.0);
  YWindowsModule& module = *gui.module;
  CountedStyle* style = gui.AddCounted();
  YXmlItem definition;
  style->definitionRoot = &definition;
  module.style = style;
  ASSERT_DOUBLE_EQ(gui.Manager().GetDefaultScale(), 2.0);
  QuestionWindow window("Editor");
  window.flags.autoSize = 0;
  window.size = YExtent{1000, 600};
  EXPECT_TRUE(module.EnsureWindowFitsTheScreen(&window, true, 0, 50));
  EXPECT_FALSE(std::filesystem::exists(testutil::S(module.GetStyleSettingsPath(true))));

  // At scale 2 the factor goes down by 0.2 twice before the last resort; a size that does
  // not follow the style never fits, so nothing is written.
  window.size = YExtent{3000, 2000};
  EXPECT_FALSE(module.EnsureWindowFitsTheScreen(&window, true, 0, 50));
  YXmlItem settings;
  style->SaveSettings(settings);
  // Two steps of 0.2 down from 1.0 give 0.6. The tolerance is there because 0.2 has no exact
  // binary form.
  EXPECT_NEAR(std::stod(testutil::S(settings.GetAttributeText(YHashedName("Resize"), YString()))),
              0.6, 1e-9);
  EXPECT_FALSE(std::filesystem::exists(testutil::S(module.GetStyleSettingsPath(true))));
  module.CloseYWindows();
}

TEST(YWindowsStyles, TheWindowSystemFitsAWindowThroughTheModuleThatSetItUp) {
  StyleGui gui(2.0);
  YWindowsModule& module = *gui.module;
  // The window system's own call below names no module, so it has to learn of it here.
  gui.windows->InitializeGUI(&module, YXmlItem());
  CountedStyle* style = gui.AddCounted();
  YXmlItem definition;
  style->definitionRoot = &definition;
  module.style = style;
  QuestionWindow window("Editor");
  window.flags.autoSize = 0;
  window.size = YExtent{3000, 2000};
  gui.windows->EnsureWindowFitsTheScreen(&window, true, 0, 50);
  YXmlItem settings;
  style->SaveSettings(settings);
  EXPECT_NEAR(std::stod(testutil::S(settings.GetAttributeText(YHashedName("Resize"), YString()))),
              0.6, 1e-9);
  module.CloseYWindows();
}

TEST(YWindowsStyles, TheStartUpTakesTheProgramsOwnStyleWithTheDefaultsOnIt) {
  Environment env;
  auto* windows = new YHeadlessWindowSystem();
  YWindowsModule module;
  YXmlItem defaults;
  defaults.SetAttribute(YHashedName("MainColor0"), YVariant()).SetText(YString("102030FF"));
  module.InitializeGui(defaults, windows);
  auto* style = dynamic_cast<YTexturedStyle*>(module.style);
  ASSERT_NE(style, nullptr);
  EXPECT_TRUE(style->resourcesGiven);
  EXPECT_EQ(style->owner, &module);
  EXPECT_EQ(style->refCount.load(), 1);
  EXPECT_EQ(style->GetKnobSize(style->knobs[0]), 28);
  EXPECT_EQ(testutil::S(ColorToHexText(style->userMainColors[0])), "102030FF");
  // A second start-up keeps it.
  module.InitializeGui(YXmlItem(), nullptr);
  EXPECT_EQ(module.style, style);
  EXPECT_EQ(YWindows::Get()->GetStyles().size(), 1u);
}

TEST(YWindowsStyles, AStylePassedToTheStartUpIsListedAndRebuiltForTheModule) {
  Environment env;
  int deletions = 0;
  auto* windows = new YHeadlessWindowSystem();
  YWindowsModule module;
  // This has to come from new, since closing the module deletes it.
  auto* given = new CountedStyle(&deletions);
  YXmlItem definition;
  // The start-up rebuilds the style from this definition, which the scale of 2.0 below shows.
  definition.SetAttribute(YHashedName("Resize"), YVariant()).SetDouble(2.0);
  given->definitionRoot = &definition;
  module.InitializeGui(YXmlItem(), given, windows);
  EXPECT_EQ(module.style, given);
  EXPECT_EQ(given->owner, &module);
  EXPECT_EQ(given->refCount.load(), 1);
  EXPECT_DOUBLE_EQ(given->GetScale(), 2.0);
  module.CloseYWindows();
  EXPECT_EQ(deletions, 1);
}

}  // namespace
