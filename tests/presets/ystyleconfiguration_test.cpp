// The colour settings window editing the default style live in every window of its module,
// Cancel putting the opening settings back, and colour schemes saved and loaded through its
// preset buttons.
#include "presets/ystyleconfiguration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "gui/controls/yselector.h"
#include "gui/style/ytexturedstyle.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "gui/window/ywindows.h"
#include "preset_fixture.h"
#include "presets/ypresetswindow.h"
#include "presets/ypresetwindowui.h"

using testutil::S;
using testutil::U;

namespace {

// Opaque red as alpha, red, green, blue from the high byte down. Settings text puts alpha last, so
// the same colour is saved as FF0000FF.
constexpr uint32_t kRed = 0xFFFF0000u;

// A window drawn by the module's style; a restyle shows as its minimal size gone stale.
class StyledWindow : public YWindowControl {
 public:
  explicit StyledWindow(const char* windowName)
      : YWindowControl(nullptr, YString::ConstructFromAscii(windowName)) {}
};

// Members are destroyed in reverse order of declaration: the two windows go before the module, and
// the data folder goes last. Keep that order when adding a member that uses one of the others.
struct StyleConfiguration : ::testing::Test {
  StyleConfiguration() : windows(new YHeadlessWindowSystem()) {
    ygpu::Settings().Enable = 0;
    // The default style as the one style file of the styles folder, so that applying
    // settings reads it again as the product does.
    const std::string folder = data.root + "/styles";
    std::filesystem::create_directories(folder);
    // The file name becomes the style's name, which is why the tests look for "Neon" and later
    // "Other". Without copy options copy_file throws if the target already exists.
    std::filesystem::copy_file(OMBRIVOX_DEFAULT_STYLE_FILE, folder + "/Neon.ystyle");
    auto* style = new YTexturedStyle();
    style->stylesFolder = U(folder.c_str());
    module.InitializeGui(YXmlItem(), style, windows);
    for (StyledWindow* window : {&first, &second}) {
      windows->CreateWindow(window, window->name, 1, 0, 0, 200, 100, false);
      window->style = module.style;
      window->flags.windowLaidOut = 1;
    }
  }
  ~StyleConfiguration() override {
    // Both windows were handed module.style in the constructor. They drop it here because they are
    // destroyed only after this body, when the module has already closed its windows.
    first.style = nullptr;
    second.style = nullptr;
    module.CloseYWindows();
  }
  YTexturedStyle* Style() { return dynamic_cast<YTexturedStyle*>(module.style); }
  // Sets both flags by hand, so that a zero found later shows the window was invalidated in
  // between.
  void MarkSized() {
    for (StyledWindow* window : {&first, &second}) window->flags.minimalSizeValid = 1;
  }
  bool BothRestyled() { return first.flags.minimalSizeValid == 0 && second.flags.minimalSizeValid == 0; }

  presettest::DataRoot data;
  YHeadlessWindowSystem* windows;
  YWindowsModule module;
  StyledWindow first{"First"};
  StyledWindow second{"Second"};
};

TEST_F(StyleConfiguration, ChangesShowInEveryWindowAndCancelRestoresTheSnapshot) {
  YTexturedStyle* style = Style();
  ASSERT_NE(style, nullptr);
  const uint32_t opening = style->userMainColors[0];
  const bool openingInversion = style->invertColors != 0;
  auto window = std::make_unique<YColorSettingsWindow>(&first, style);
  EXPECT_EQ(static_cast<uint32_t>(window->mainColors[0]), opening);

  MarkSized();
  // The panel keeps colours as signed 32-bit numbers and the style as unsigned ones. The casts
  // keep the bits: 0xFFFF0000 is -65536 in the panel.
  window->mainColors[0] = static_cast<int32_t>(kRed);
  // Turning round whatever the default style has makes this a real change for either starting
  // value.
  window->invertColors = !openingInversion;
  window->OnSettingChanged(nullptr);
  EXPECT_EQ(window->style, style);
  EXPECT_EQ(style->userMainColors[0], kRed);
  EXPECT_EQ(style->invertColors != 0, !openingInversion);
  EXPECT_TRUE(BothRestyled());
  EXPECT_TRUE(window->applied);
  YXmlItem saved;
  style->SaveSettings(saved);
  EXPECT_EQ(S(saved.GetAttributeText(YHashedName("MainColor0"), YString())), "FF0000FF");

  // The first change already cleared both flags. They are set again, or the last check would pass
  // even if Cancel restyled nothing.
  MarkSized();
  window->OnCancel(nullptr);
  EXPECT_EQ(style->userMainColors[0], opening);
  EXPECT_EQ(style->invertColors != 0, openingInversion);
  EXPECT_TRUE(BothRestyled());
}

TEST_F(StyleConfiguration, TheStyleOpensItsWindowOnceTheProgramInstalledIt) {
  // The maker is process-wide, so it is cleared first to make the null result independent of the
  // tests that ran before.
  YTexturedStyle::InstalledColorSettingsMaker() = nullptr;
  EXPECT_EQ(Style()->ShowColorSettings(&first), nullptr);
  InstallPresetWindows();
  std::unique_ptr<YControl> opened(Style()->ShowColorSettings(&first));
  auto* window = dynamic_cast<YColorSettingsWindow*>(opened.get());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(S(window->GetSelectedStyleName()), "Neon");
  EXPECT_EQ(window->styleList->columns, 1);
  // The window is destroyed while the installed hooks are still in place; they are cleared only
  // afterwards, for the tests that follow.
  opened.reset();
  YTexturedStyle::InstalledColorSettingsMaker() = nullptr;
  PresetUI() = nullptr;
}

TEST_F(StyleConfiguration, ChoosingAnotherStyleTakesItsOwnColoursAndTheListGrowsColumns) {
  const std::string folder = data.root + "/styles";
  std::filesystem::copy_file(folder + "/Neon.ystyle", folder + "/Other.ystyle");
  YTexturedStyle* style = Style();
  auto window = std::make_unique<YColorSettingsWindow>(&first, style);
  ASSERT_EQ(window->styleNames.count, 2);
  EXPECT_EQ(window->styleList->columns, 1);
  // The red is put in the panel only, without OnSettingChanged. It is a pending value that
  // choosing another style has to drop, not carry over.
  window->mainColors[0] = static_cast<int32_t>(kRed);
  // The order of the names is not assumed: if "Other" is not at 0, it must be at 1, as there are
  // just two styles.
  const int32_t other = S(window->styleNames[0]) == "Other" ? 0 : 1;
  window->styleList->SetSelection(YBoundInt::Value(other), false);
  window->OnStyleChosen(nullptr);
  EXPECT_EQ(S(window->style->styleName), "Other");
  EXPECT_NE(window->style->userMainColors[0], kRed) << "the panel's colour is not written";
  EXPECT_EQ(static_cast<uint32_t>(window->mainColors[0]), window->style->userMainColors[0]);
  window.reset();

  for (int i = 0; i < 10; ++i) {
    std::filesystem::copy_file(folder + "/Neon.ystyle", folder + "/Copy" + std::to_string(i) + ".ystyle");
  }
  // Neon, Other and ten copies make twelve styles. A new window is needed because the list is
  // filled from the folder as the window is built.
  auto twelve = std::make_unique<YColorSettingsWindow>(&first, style);
  EXPECT_EQ(twelve->styleList->columns, 3);
}

TEST_F(StyleConfiguration, SizesMapToTheirItems) {
  const struct {
    double resize;
    // 0.8 is item 1, but 0.81 already counts as item 2, like 0.85. 3.5 lies above the 3.0 of item
    // 10 and gives item 2, not the last one.
    int32_t index;
  } cases[] = {{0.5, 0}, {0.8, 1}, {0.81, 2}, {0.85, 2}, {1.0, 3}, {1.2, 4}, {2.5, 9}, {3.0, 10}, {3.5, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(YColorSettingsWindow::SizeIndexOf(c.resize), c.index) << c.resize;
  }
}

TEST_F(StyleConfiguration, ASchemeSavedAndLoadedGivesBackItsColoursAndSwitches) {
  YTexturedStyle* style = Style();
  auto window = std::make_unique<YColorSettingsWindow>(&first, style);
  // Five different colours reveal any mix-up of positions, and the last has alpha 80, so a lost
  // alpha would show too.
  const uint32_t scheme[5] = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u, 0x80D0E0F0u};
  for (int i = 0; i < 5; ++i) window->mainColors[i] = static_cast<int32_t>(scheme[i]);
  window->invertColors = true;
  window->enableUpperCase = false;
  window->OnSettingChanged(nullptr);
  YPresetManager& schemes = window->schemePresets;
  schemes.CreatePreset(window.get(), U("Mine"), false, true);

  // Everything the scheme holds is overwritten after saving, so the values found at the end can
  // only have come from the load.
  for (int i = 0; i < 5; ++i) window->mainColors[i] = static_cast<int32_t>(kRed);
  window->invertColors = false;
  window->enableUpperCase = true;
  window->OnSettingChanged(nullptr);
  ASSERT_EQ(style->userMainColors[1], kRed);

  schemes.LoadPresets();
  ASSERT_NE(schemes.tree.subItems.first, nullptr);
  schemes.ApplyPreset(*schemes.tree.subItems.first, window.get());
  YXmlItem saved;
  window->style->SaveSettings(saved);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(window->style->userMainColors[i], scheme[i]) << i;
    EXPECT_EQ(static_cast<uint32_t>(window->mainColors[i]), scheme[i]) << i;
  }
  EXPECT_TRUE(window->style->invertColors != 0);
  EXPECT_FALSE(window->style->enableUpperCase != 0);
  EXPECT_TRUE(window->invertColors);
  EXPECT_FALSE(window->enableUpperCase);
}

TEST_F(StyleConfiguration, AStyleSharedWithAnotherModuleIsCopiedAndEverythingFollowsTheCopy) {
  YTexturedStyle* shared = Style();
  // The second reference is what makes the style shared. With it, a change has to go to a copy,
  // and the panel, the module and the scheme presets must all move to that copy.
  YWindows::Get()->AddStyle(shared);  // another module's reference
  const uint32_t opening = shared->userMainColors[0];
  auto window = std::make_unique<YColorSettingsWindow>(&first, shared);
  window->mainColors[0] = static_cast<int32_t>(kRed);
  window->OnSettingChanged(nullptr);
  ASSERT_NE(window->style, shared);
  EXPECT_EQ(module.style, window->style);
  EXPECT_EQ(window->GetStyle(), window->style);
  EXPECT_EQ(window->schemePresets.schemeTarget.style, window->style);
  EXPECT_EQ(window->style->userMainColors[0], kRed);
  EXPECT_EQ(shared->userMainColors[0], opening);
  // The settings window goes first, then both windows let go of their style, and only then is the
  // reference taken by AddStyle given back.
  window.reset();
  first.style = nullptr;
  second.style = nullptr;
  YWindows::Get()->ReleaseStyle(shared);
}


// The scheme presets window of an open colour settings window keeps its size when a smaller
// style size would lay it out smaller.
TEST_F(StyleConfiguration, AStyleChangeNeverShrinksTheOpenSchemesWindow) {
  InstallPresetWindows();
  auto window = std::make_unique<YColorSettingsWindow>(&first, Style());
  window->schemePresets.ShowPresetsWindow(window.get(), false);
  YPresetsWindow* presets = window->schemePresets.presetsWindow;
  ASSERT_NE(presets, nullptr);
  ASSERT_TRUE(presets->IsShown());
  // The window is made clearly larger than its layout needs, so that a relayout at 60% would
  // shrink it if nothing held the size.
  presets->SetSize(presets->size.x + 300, presets->size.y + 200);
  const YExtent enlarged = presets->size;
  window->sizeValue.SetText(U("60%"));
  window->OnSettingChanged(nullptr);
  ASSERT_EQ(window->schemePresets.presetsWindow, presets);
  // Growing is allowed, so the check is for at least the enlarged size and not for equality.
  EXPECT_GE(presets->size.x, enlarged.x);
  EXPECT_GE(presets->size.y, enlarged.y);
  window.reset();
  YTexturedStyle::InstalledColorSettingsMaker() = nullptr;
  PresetUI() = nullptr;
}

}  // namespace
