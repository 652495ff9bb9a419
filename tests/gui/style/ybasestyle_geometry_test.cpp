#include <gtest/gtest.h>

#include <memory>

#include "core/yexception.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/style/ytexturedstyle.h"

namespace {

// A textured style whose window frame has a normal caption of height 20 under a top border
// of 3, and a top-level window under the GUI root to ask about.
struct Frames {
  Frames() {
    style.window.normalcaption.captionheight = 20;
    style.window.normalcaption.topborder = 3;
    style.control.smallcaption.captionheight = 9;
    style.types[kControlWindow].borderx = 4;
    style.types[kControlWindow].bordery = 5;
    style.types[kControlPanel].borderx = -3;
    style.types[kControlPanel].bordery = 1;
    window.controlType = kControlWindow;
    window.size = {100, 60};
  }
  YTexturedStyle style;
  std::unique_ptr<YControl> root{YControl::MakeGuiRoot()};
  YControl window{root.get(), YString::ConstructFromAscii("w")};
};

TEST(StyleGeometry, ContentRectanglesKeepClearOfBordersAndCaption) {
  struct Case {
    int32_t captionSize;
    bool collapsed;
    YRect expected;
  };
  const Case cases[] = {
      {2, false, {4, 23, 95, 54}},  // caption height plus its top border
      {0, false, {4, 5, 95, 54}},
      {1, false, {4, 0, 95, 54}},   // an empty small caption: the caption takes the top border
      {2, true, {4, 23, 115, 24}},  // collapsed: the wider width, the collapsed height
  };
  for (const Case& c : cases) {
    Frames f;
    f.window.captionType = c.captionSize;
    f.window.collapsedSize = {120, 30};
    if (c.collapsed) f.window.SetCollapsed(YCollapseRequest::Value(true));
    YRect client, content;
    f.style.GetContentRects(&f.window, client, content);
    EXPECT_EQ(client, c.expected) << c.captionSize << " " << c.collapsed;
    EXPECT_EQ(content, c.expected) << c.captionSize << " " << c.collapsed;
  }
}

TEST(StyleGeometry, SizesAddAndRemoveBordersAndCaption) {
  Frames f;
  EXPECT_EQ(f.style.AddBorders(&f.window, false, 10), 18);
  EXPECT_EQ(f.style.AddBorders(&f.window, true, 10), 20);
  EXPECT_EQ(f.style.SubtractBorders(&f.window, true, 20), 10);
  EXPECT_EQ(f.style.ComputeControlSize(&f.window, {10, 20}, 0), (YStyleSize{18, 30}));
  EXPECT_EQ(f.style.YBaseStyle::GetCaptionSize(&f.window), (YStyleSize{0, 10}));
  EXPECT_FALSE(f.style.IsPointInCaption(&f.window, {0, 5}));
  EXPECT_TRUE(f.style.IsPointInCaption(&f.window, {0, 4}));

  f.window.captionType = 2;
  // With a caption the top border is the caption's, the bottom one the frame's.
  EXPECT_EQ(f.style.ComputeControlSize(&f.window, {10, 20}, 0), (YStyleSize{18, 48}));
  EXPECT_EQ(f.style.YBaseStyle::GetCaptionSize(&f.window), (YStyleSize{0, 23}));
  EXPECT_TRUE(f.style.IsPointInCaption(&f.window, {0, 22}));
  EXPECT_FALSE(f.style.IsPointInCaption(&f.window, {0, 23}));
  EXPECT_EQ(f.style.GetCaptionHeight(kControlWindow, 2, true), 20);

  f.style.ResetWindowHeight(&f.window);
  EXPECT_EQ(f.window.size.y, 0);
  EXPECT_EQ(f.window.minimalSize.y, 0);
}

TEST(StyleGeometry, TexturedCaptionSizeTakesTheBottomBorderUnlessTheBackgroundRunsUnder) {
  Frames f;
  EXPECT_EQ(f.style.GetCaptionSize(&f.window), (YStyleSize{0, 10}));
  f.window.captionType = 2;
  EXPECT_EQ(f.style.GetCaptionSize(&f.window), (YStyleSize{0, 25}));
  f.style.window.normalcaption.backgroundundercaption = 1;
  EXPECT_EQ(f.style.GetCaptionSize(&f.window), (YStyleSize{0, 20}));
}

TEST(StyleGeometry, ContentOffsetsAndThePressedButtonsMove) {
  struct Case {
    int32_t type;
    bool pressed;
    YRect expected;
  };
  // Buttons have borders (2, 1) and offset (1, 0); pressed, a button's content moves by
  // (1, 1) and a caption button's by (0, 2); a check box only takes its offset.
  const Case cases[] = {
      {kControlButton, false, {3, 1, 98, 58}},
      {kControlButton, true, {4, 2, 99, 59}},
      {kControlCaptionButton, true, {3, 3, 98, 60}},
      {kControlCheckBox, true, {3, 1, 98, 58}},
  };
  for (const Case& c : cases) {
    Frames f;
    for (int32_t type : {kControlButton, kControlCaptionButton, kControlCheckBox}) {
      f.style.types[type] = {2, 1, 1, 0, 0, nullptr};
    }
    f.style.button.contentmovex = f.style.button.contentmovey = 1;
    f.style.captionbutton.contentmovey = 2;
    f.window.controlType = c.type;
    f.window.flags.leftPressed = c.pressed ? 1 : 0;
    YRect client, content;
    f.style.GetContentRects(&f.window, client, content);
    EXPECT_EQ(client, c.expected) << c.type << " " << c.pressed;
    EXPECT_EQ(content, c.expected) << c.type << " " << c.pressed;
  }
}

TEST(StyleGeometry, NegativeBordersAndTypesWithoutFrames) {
  Frames f;
  f.window.controlType = kControlPanel;
  EXPECT_EQ(f.style.GetNegativeBorderSize(&f.window), (YStyleSize{6, 0}));
  f.window.controlType = 40;
  EXPECT_EQ(f.style.GetNegativeBorderSize(&f.window), (YStyleSize{}));
  EXPECT_EQ(f.style.GetBorders(40, 0), (YStyleSize{}));
  f.window.captionType = 2;
  EXPECT_EQ(f.style.ComputeControlSize(&f.window, {10, 20}, 0), (YStyleSize{10, 20}));

  // Displays borrow the control frame's captions; buttons have none, nor does size 4.
  EXPECT_EQ(f.style.FindCaptionRecord(kControlDisplay, 1), &f.style.control.smallcaption);
  EXPECT_EQ(f.style.GetCaptionHeight(kControlDisplay, 1, false), 9);
  EXPECT_EQ(f.style.FindCaptionRecord(kControlButton, 2), nullptr);
  EXPECT_EQ(f.style.FindCaptionRecord(kControlWindow, 4), nullptr);
}

TEST(StyleGeometry, LookupsOutsideTheirTablesAnswerNothing) {
  Frames f;
  EXPECT_EQ(f.style.GetMetric(-1), 0);
  EXPECT_EQ(f.style.GetMetric(kStyleMetricCount), 0);
  EXPECT_EQ(f.style.GetBitmap(&f.window, kStateEnabled, YBaseStyle::kBitmapCount), nullptr);
  EXPECT_EQ(f.style.GetFont(&f.window, kStateEnabled, YBaseStyle::kFontCount), nullptr);
  EXPECT_EQ(f.style.GetColor(&f.window, kStateEnabled, 5), 0u);
  EXPECT_EQ(f.style.GetColor(&f.window, kStateEnabled, 1), f.style.GetColor(1));
}

// A module that makes a shared style its own gets a copy that reads its definitions from the
// same place (the module's own copy is tested with the colour settings window).
TEST(StyleGeometry, ACopyReadsFromTheSameFolder) {
  YTexturedStyle style;
  style.stylesFolder = YString("/styles");
  std::unique_ptr<YStyle> copy(style.Clone());
  auto* textured = dynamic_cast<YTexturedStyle*>(copy.get());
  ASSERT_NE(textured, nullptr);
  EXPECT_EQ(textured->stylesFolder, YString("/styles"));
}

}  // namespace
