/*
 * Checks how a progress bar turns its minimum, maximum and value into a fraction and a percentage
 * text, and what it reads from a description element.
 */
#include "gui/controls/yprogress.h"

#include <gtest/gtest.h>

#include "controls_test_util.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace {

using testutil::T;
using controltest::Tree;

// A tie goes to the even neighbour, so 2.5 prints 2% while 3.5 prints 4%. The text is not capped
// at 100%, as the last case shows.
TEST(YProgressBar, ThePercentageRoundsToNearestWithTiesToEven) {
  Tree t;
  YProgressBar bar(t.window, T("P"));
  struct Case {
    double minimum, maximum, value;
    const char* text;
  };
  for (const Case c : {Case{10, 10, 3, "100%"}, Case{0, 200, 50, "25%"}, Case{0, 100, 99.5, "100%"},
                       Case{0, 100, 0.5, "0%"}, Case{0, 100, 2.5, "2%"}, Case{0, 100, 3.5, "4%"},
                       Case{0, 1e-9, 1, "1000000000%"}}) {
    bar.minimum = c.minimum;
    bar.maximum = c.maximum;
    bar.value = c.value;
    EXPECT_EQ(bar.GetPercentText(), YString::ConstructFromAscii(c.text)) << c.value;
  }
  bar.minimum = bar.maximum = 10;
  EXPECT_DOUBLE_EQ(bar.GetFraction(5), 1.0) << "an empty range is full";
}

TEST(YProgressBar, ReadsItsRangeAndHelp) {
  Tree t;
  YProgressBar bar(t.window, T("P"));
  EXPECT_EQ(bar.controlType, kControlProgressBar);
  EXPECT_EQ(bar.layoutRatio.y, 0);
  YXmlItem element;
  // No max is given, so the bar must keep 100, and the fraction is (30 - 20) / (100 - 20) = 0.125.
  element.SetAttribute("min", YVariant()).SetDouble(20);
  element.SetAttribute("value", YVariant()).SetDouble(30);
  bar.LoadDescription(element);
  EXPECT_EQ(bar.maximum, 100.0);
  EXPECT_DOUBLE_EQ(bar.GetFraction(bar.value), 0.125);
  YXmlItem help;
  bar.StoreHelpInfo(help);
  EXPECT_EQ(help.GetAttributeText("controlname", YString()), YString("Progress-bar"));
}

}  // namespace
