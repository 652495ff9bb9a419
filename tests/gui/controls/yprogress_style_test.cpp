// A progress bar under a textured style: the style reads its fraction and paints the fill
// where it has one; the bar fills itself only where the style has no fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "../style/style_test_util.h"
#include "gui/controls/yprogress.h"
#include "gui/draw/yrecordingdrawer.h"
#include "gui/style/ytexturedstyle.h"

TEST(ProgressBarStyle, TheStyleReadsTheFractionAndOnlyAStyleWithoutAFillLeavesItToTheBar) {
  YTexturedStyle style;
  std::unique_ptr<YControl> root{YControl::MakeGuiRoot()};
  YControl window{root.get(), YString::ConstructFromAscii("w")};
  window.style = &style;
  YProgressBar bar{&window, YString::ConstructFromAscii("p")};
  bar.size = {100, 10};
  bar.clientRect = {0, 0, 99, 9};
  bar.value = 150;
  YStyleControlHooks* hooks = StyleHooksOf(&bar);
  ASSERT_NE(hooks, nullptr);
  EXPECT_EQ(hooks->GetStyleValueCount(), 1);
  EXPECT_DOUBLE_EQ(hooks->GetStyleValue(0), 1.0);
  bar.value = 25;
  EXPECT_DOUBLE_EQ(hooks->GetStyleValue(0), 0.25);

  auto ownFills = [&] {
    YRecordingDrawer drawer{100, 10};
    bar.PaintBackground(drawer);
    return std::count_if(drawer.GetLog().begin(), drawer.GetLog().end(),
                         [](const std::string& l) { return l.rfind("FillRectangle({0,0,24,9}", 0) == 0; });
  };
  EXPECT_FALSE(style.PaintsProgressFill(&bar));
  EXPECT_EQ(ownFills(), 1);
  styletest::Mark(style.progressbar.selector, 0xFF00FF00u);
  EXPECT_TRUE(style.PaintsProgressFill(&bar));
  EXPECT_EQ(ownFills(), 0);
}
