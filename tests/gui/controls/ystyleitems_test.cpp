// Lists, menus and menu bars under a textured style: the style paints rows, check marks,
// menu-bar entries and the submenu arrow where it has their pictures, and the controls draw
// their own plain look only where it has none.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "../style/style_test_util.h"
#include "../window/window_test_util.h"
#include "gui/controlbase/yflatteststyle.h"
#include "gui/controls/ylistbox.h"
#include "gui/controls/ymenubar.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/controls/ystyleitems.h"
#include "gui/draw/yrecordingdrawer.h"
#include "gui/style/ytexturedstyle.h"
#include "text_util.h"

namespace {

using styletest::Mark;

using testutil::T;

int32_t Count(const YRecordingDrawer& drawer, const std::string& part) {
  return static_cast<int32_t>(std::count_if(drawer.GetLog().begin(), drawer.GetLog().end(),
                                            [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

// A style icon painted as a mask: at its size, or scaled into a smaller place.
int32_t Masks(const YRecordingDrawer& drawer) {
  return Count(drawer, "AlphaMask(") + Count(drawer, "StretchBlt(");
}

// The lists' own highlight and check-box frame.
const std::string kOwnHighlight = "0xff3c6eb4";
const std::string kOwnCheckFrame = "0xffc8c8c8";

struct ListScene : windowtest::SoftwareScreen {
  ListScene() {
    window.style = &style;
    list->size = {100, 40};
    list->clientRect = list->contentRect = {0, 0, 99, 39};
    auto* items = new YPointerListSource(true);
    items->Add(new YDescriptionListItem(T("a")));
    items->Add(new YDescriptionListItem(T("b")));
    list->SetSource(items, true);
    list->viewOptions |= YScrollView::kItemChecks;
    list->checkBoxSize = 8;
    list->checkBoxGap = 2;
    list->rowHeight = 10;
    list->SetCurrentItem(0, false);
    list->SetItemCheck(0, 1, false);
  }
  void Paint() {
    drawer.Clear();
    list->PaintItem(drawer, {0, 0, 99, 9}, 0);
  }
  YTexturedStyle style;
  std::unique_ptr<YControl> root{YControl::MakeGuiRoot()};
  YControl window{root.get(), T("w")};
  YListBox* list = new YListBox(&window, T("list"));
  YRecordingDrawer drawer{100, 40};
};

}  // namespace

TEST(StyleItems, ListRowsAndChecksAreTheStylesOnceItHasTheirPictures) {
  ListScene s;
  EXPECT_FALSE(StylePaintsItem(s.list, YStyleItem::listRow));
  EXPECT_FALSE(StylePaintsItem(s.list, YStyleItem::checkIcon));
  s.Paint();
  EXPECT_EQ(Count(s.drawer, kOwnHighlight), 1);
  EXPECT_EQ(Count(s.drawer, kOwnCheckFrame), 1);

  Mark(s.style.listSelectedItem, 0xFF00FF00u);
  Mark(s.style.menuSelectedItem, 0xFF0000FFu);
  for (YAlphaMask& icon : s.style.checkIcons) icon.SetSize({4, 4});
  s.Paint();
  // The current row of a single-selection list is painted as selected, in the list's record.
  EXPECT_EQ(Count(s.drawer, "FillRectangle({0,0,99,9},0xff00ff00"), 1);
  EXPECT_EQ(Count(s.drawer, "0xff0000ff"), 0);
  EXPECT_EQ(Count(s.drawer, kOwnHighlight), 0);
  EXPECT_EQ(Count(s.drawer, kOwnCheckFrame), 0);
  // The 4-pixel mark centred in the 8-pixel box.
  EXPECT_EQ(Count(s.drawer, "AlphaMask({4,3,7,6},"), 1);
}

TEST(StyleItems, MenuRowsTakeTheMenuRecordAndTheStylesSubmenuArrow) {
  windowtest::SoftwareScreen screen;
  for (const bool textured : {false, true}) {
    SCOPED_TRACE(textured ? "textured" : "flat");
    YTexturedStyle texturedStyle;
    YFlatTestStyle flatStyle;
    YStyle* style = textured ? static_cast<YStyle*>(&texturedStyle) : &flatStyle;
    Mark(texturedStyle.listSelectedItem, 0xFF00FF00u);
    Mark(texturedStyle.menuSelectedItem, 0xFF0000FFu);
    YPopupMenu menu(nullptr, T("menu"));
    menu.style = style;
    YMenuList* rows = menu.GetList();
    rows->style = style;
    YMenuItem* more = menu.AddItem("More", 1);
    auto* sub = new YPopupMenu(nullptr, T("sub"));
    sub->AddItem("Inside", 2);
    more->SetSubmenu(sub, true);
    menu.hasSubmenuItems = 1;
    rows->size = {100, 20};
    rows->clientRect = rows->contentRect = {0, 0, 99, 19};
    rows->SetCurrentItem(0, false);
    YRecordingDrawer drawer{100, 20};
    rows->PaintItem(drawer, {0, 0, 99, 9}, 0);
    EXPECT_EQ(Count(drawer, "FillRectangle({0,0,99,9},0xff0000ff"), textured ? 1 : 0);
    EXPECT_EQ(Count(drawer, "0xff00ff00"), 0);
    EXPECT_EQ(Masks(drawer), textured ? 1 : 0);
    // The stand-in arrow is drawn as columns of a triangle.
    EXPECT_EQ(Count(drawer, "FillRectangle({") > 1, !textured);
    if (textured) EXPECT_EQ(menu.GetArrowWidth(), StyleSubmenuArrow(rows, 1)->GetWidth());
    else EXPECT_EQ(menu.GetArrowWidth(), YPopupMenu::kArrowWidth);
  }
}

TEST(StyleItems, MenuBarEntriesAreTheStylesOnceItHasTheirPictures) {
  YTexturedStyle style;
  std::unique_ptr<YControl> root{YControl::MakeGuiRoot()};
  YControl window{root.get(), T("w")};
  window.style = &style;
  auto* bar = new YMenuBar(&window, T("bar"));
  bar->size = {100, 12};
  bar->clientRect = bar->contentRect = {0, 0, 99, 11};
  for (int32_t i = 0; i < 3; ++i) bar->AddEntry(new YMenuBarEntry(YCaptionHandle(), nullptr, true, i != 2))->width = 20;
  bar->currentEntry = 1;
  YRecordingDrawer plain{100, 12};
  bar->Paint(plain);
  EXPECT_EQ(Count(plain, "FillRectangle({20,0,39,11},0xff3c6eb4"), 1);

  Mark(style.menubar.item, 0xFF111111u);
  Mark(style.menubar.selecteditem, 0xFF222222u);
  YRecordingDrawer styled{100, 12};
  bar->Paint(styled);
  EXPECT_EQ(Count(styled, kOwnHighlight), 0);
  EXPECT_EQ(Count(styled, "FillRectangle({0,0,19,11},0xff111111"), 1);
  EXPECT_EQ(Count(styled, "FillRectangle({20,0,39,11},0xff222222"), 1);
  // A disabled entry paints its item picture in the disabled look.
  EXPECT_EQ(Count(styled, "FillRectangle({40,0,59,11},"), 1);
}
