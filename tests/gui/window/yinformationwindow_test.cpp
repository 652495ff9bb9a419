// The information window and the small helpers: answers, text sizes that fit the screen,
// label rows, the collapse notice of panels and menu-row markup.
#include "gui/window/yinformationwindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../controls/controls_test_util.h"
#include "dialog_test_util.h"
#include "gui/controls/ydialogbuttons.h"
#include "gui/controls/ystatic.h"
#include "gui/layout/ygridlayout.h"
#include "gui/layout/ysidelayout.h"

namespace {

using dialogtest::Screen;

YInformationWindow* AsInformation(YWindowControl* window) {
  return dynamic_cast<YInformationWindow*>(window);
}

YCaptionHandle Text(const std::string& text) {
  return YCaptionHandle(YString::ConstructFromAscii(text.c_str()), 8);
}

TEST(YInformationWindow, OnlyTheFirstButtonAnswersTrue) {
  enum Way { kFirst, kSecond, kEscape };
  struct Case {
    Way way;
    bool expected;
  };
  for (const Case& c : {Case{kFirst, true}, Case{kSecond, false}, Case{kEscape, false}}) {
    SCOPED_TRACE(static_cast<int>(c.way));
    Screen screen;
    YString title;
    screen.Answer([&](YWindowControl* window) {
      YInformationWindow* info = AsInformation(window);
      ASSERT_NE(info, nullptr);
      title = info->caption;
      if (c.way == kEscape) {
        dialogtest::PressEscape(info);
      } else {
        (c.way == kFirst ? info->firstButton : info->secondButton)->Click({});
      }
    });
    EXPECT_EQ(ShowInformationWindow(&screen.owner, Text("Missing: a.wav"), YString(), true,
                                    YCaptionHandle(YString("Find"), 24),
                                    YCaptionHandle(YString("Skip"), 24)),
              c.expected);
    EXPECT_EQ(title, YString("Information"));
  }
}

TEST(YInformationWindow, TheViewerChangesItsOwnCopyOfTheCaption) {
  Screen screen;
  YCaptionHandle caption(YString("Shared"), 24);
  YCaptionHandle keeper = caption;
  YInformationWindow window(&screen.owner, YString("help"), caption, YString("Help"), false, {},
                            {});
  EXPECT_EQ(window.caption, YString("Help"));
  EXPECT_EQ(window.viewer->name, YString("viewer"));
  EXPECT_EQ(window.viewer->controlType, kControlNoBackground);
  EXPECT_EQ(window.viewer->text->GetCaptionHandle().Get()->textFlags, 8);
  EXPECT_EQ(keeper.Get()->textFlags, 24);
  ASSERT_NE(window.firstButton, nullptr);
  EXPECT_EQ(window.firstButton->name, YString("Close"));
}

TEST(YInformationViewer, TheTextFitsHalfTheWorkArea) {
  Screen screen;
  controlstest::MonoFont mono;
  screen.style.font = &mono.font;
  // Half of the 1280 x 720 work area.
  const int32_t halfWidth = 640;
  const int32_t halfHeight = 360;
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"short", "Short."},
      {"wide", std::string(200, 'w') + " " + std::string(60, 'w')},
      {"tall", [] {
         std::string many;
         for (int i = 0; i < 400; ++i) many += "word word word word word ";
         return many;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    YControl host(&screen.owner, YString("Host"));
    YInformationViewer viewer(&host, YString("viewer"), Text(c.text), true);
    const YExtent size = viewer.text->minimalClientSize;
    EXPECT_EQ(viewer.minimalClientSize, size);
    const int32_t natural = static_cast<int32_t>(c.text.size()) * mono.cell;
    if (natural <= halfWidth) {
      // A word that cannot wrap keeps its line.
      EXPECT_LE(size.x, natural + mono.cell);
      EXPECT_LE(size.y, 2 * mono.line);
    } else if (size.y == halfHeight) {
      EXPECT_EQ(size.x, halfWidth);
    } else {
      EXPECT_LT(size.x, halfWidth);
      EXPECT_LT(size.y, halfHeight);
      // The block keeps roughly the aspect ratio of half the work area.
      const double ratio = static_cast<double>(size.x) / size.y;
      EXPECT_NEAR(ratio, static_cast<double>(halfWidth) / halfHeight, 0.6);
    }
  }
}

TEST(AddControlWithLabel, RowsShareOneTwoColumnGrid) {
  Screen screen;
  YControl panel(&screen.owner, YString("Panel"));
  auto* gain = new YControl(&panel, YString("Gain"));
  auto* pan = new YControl(&panel, YString("Pan"));
  YLabel* gainLabel = AddControlWithLabel(&panel, YString("Gain"), gain);
  YLabel* panLabel = AddControlWithLabel(&panel, YString("Pan"), pan);
  ASSERT_EQ(panel.layouts.GetCount(), 1);
  auto* grid = dynamic_cast<YGridLayout*>(panel.layouts[0]);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(gainLabel->name, YString("GainLabel"));
  EXPECT_EQ(grid->GetCell(0, 0), gainLabel);
  EXPECT_EQ(grid->GetCell(1, 0), gain);
  EXPECT_EQ(grid->GetCell(0, 1), panLabel);
  EXPECT_EQ(grid->GetCell(1, 1), pan);
  EXPECT_EQ(gain->linkedControl, gainLabel);
  EXPECT_EQ(gain->layoutRatio.x, 100);
  EXPECT_EQ(gainLabel->layoutRatio, (YExtent{0, 0}));
}

TEST(YPanel, CollapsingIsHeardAtTheNextTick) {
  Screen screen;
  YPanel panel(&screen.owner, YString("P"), true);
  controlstest::Counter changes;
  panel.changeEvent.AddHandler(&changes, &controlstest::Counter::OnEvent);
  panel.OnCollapsedChanged(YCollapseRequest::Value(true));
  EXPECT_EQ(changes.count, 0);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(changes.count, 1);
}

TEST(FormatMenuItemMarkup, EscapesTheTextAndNamesTheIcon) {
  EXPECT_EQ(FormatMenuItemMarkup(YString("a<b"), -1, false),
            YString("<tr padding=0 cellspaces=0 height=100%><td valign=center "
                    "width=MaxStdIconSizeX fillalpha=50 padding=3><center></center></td><td "
                    "valign=center><left>a&lt;b</td></tr>"));
  EXPECT_EQ(FormatMenuItemMarkup(YString("Quit"), 26, true),
            YString("<tr padding=0 cellspaces=0 height=100%><td valign=center "
                    "width=MaxStdIconSizeX fillalpha=50 padding=3><center><img icon=close "
                    "align=center valign=center></center></td><td valign=center><left><b>Quit"
                    "</td></tr>"));
}

TEST(DialogButtonRows, TheRowComesFirstAndTheModeChoosesTheDefault) {
  for (int32_t mode : {kDefaultOk, kDefaultCancel, kNoDefault}) {
    SCOPED_TRACE(mode);
    Screen screen;
    YControl window(&screen.owner, YString("W"));
    new YSideLayout(&window, YSideLayout::kTop);
    YButton* ok = nullptr;
    YButton* cancel = AddOkCancelButtons(&window, mode, &ok);
    ASSERT_NE(ok, nullptr);
    ASSERT_EQ(window.layouts.GetCount(), 2);
    auto* row = dynamic_cast<YSideLayout*>(window.layouts[0]);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->direction, YSideLayout::kBottom);
    EXPECT_EQ(row->members.GetCount(), 2);
    EXPECT_EQ(ok->modalValue, kModalAccepted);
    EXPECT_EQ(cancel->modalValue, kModalCancelled);
    EXPECT_EQ((ok->buttonFlags2 & YButton::kDefaultButton) != 0, mode == kDefaultOk);
    EXPECT_EQ((cancel->buttonFlags2 & YButton::kDefaultButton) != 0, mode == kDefaultCancel);
    EXPECT_EQ(ok->buttonClickEvent.GetHandlerCount(), 0);
    EXPECT_EQ(ok->GetAction(), nullptr);
    EXPECT_EQ(cancel->GetAction(), nullptr);
  }
}

TEST(DialogButtonRows, AnActionIsBoundToTheButtonAndNoneLeavesItBare) {
  Screen screen;
  YControl window(&screen.owner, YString("W"));
  controlstest::Counter clicks;
  YButton* close = AddCloseButton(
      &window,
      YEventHandler::Make<YControlPositionArgs>(&clicks, &controlstest::Counter::OnPosition));
  EXPECT_EQ(close->modalValue, kModalAccepted);
  EXPECT_NE(close->buttonFlags2 & YButton::kDefaultButton, 0);
  // The action is the button's own, not a handler of its click event.
  EXPECT_EQ(close->buttonClickEvent.GetHandlerCount(), 0);
  ASSERT_NE(close->GetAction(), nullptr);
  close->Click({3, 4});
  EXPECT_EQ(clicks.count, 1);
  EXPECT_EQ(clicks.last, (YPoint{3, 4}));
}

}  // namespace
