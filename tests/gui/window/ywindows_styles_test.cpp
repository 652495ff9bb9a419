#include <gtest/gtest.h>

#include <memory>

#include "core/yvariant.h"
#include "gui/control/yflatteststyle.h"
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

struct StyleGui {
  StyleGui() : windows(new YHeadlessWindowSystem()) {
    module = std::make_unique<YWindowsModule>();
    module->InitializeGui(YXmlItem(), windows);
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
  gui.module->style = held;
  gui.module->CloseYWindows();
  EXPECT_EQ(gui.deletions, 2);
  EXPECT_EQ(gui.module->style, nullptr);
}

TEST(YWindowsStyles, EqualSettingsShareOneStyle) {
  StyleGui gui;
  CountedStyle* style = gui.AddCounted();
  YXmlItem settings;
  settings.SetAttribute(YHashedName("Resize"), YVariant()).SetDouble(1.0);
  EXPECT_EQ(gui.Manager().FindOrCreateStyle(settings), style);
  EXPECT_EQ(style->refCount.load(), 2);
  // Only one module uses it after a release: it is its own unique style.
  gui.Manager().ReleaseStyle(style);
  EXPECT_EQ(gui.Manager().MakeStyleUnique(style), style);
  gui.Manager().ReleaseStyle(style);
  EXPECT_EQ(gui.deletions, 1);
}

TEST(YWindowsStyles, ASharedStyleThatCannotBeCopiedStaysShared) {
  StyleGui gui;
  CountedStyle* style = gui.AddCounted();
  gui.Manager().AddStyle(style);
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
  const int32_t pumping = PumpEnableCount().load();
  gui.Manager().UpdateStyle(style);
  EXPECT_EQ(styled.flags.minimalSizeValid, 0);
  EXPECT_EQ(plain.flags.minimalSizeValid, 1);
  EXPECT_EQ(PumpEnableCount().load(), pumping);
  styled.style = nullptr;
  gui.Manager().ReleaseStyle(style);
}

}  // namespace
