// The lists-and-menus scene: a menu bar, a two-column list box with check boxes and a
// selection, a horizontal scroll bar, and an open popup menu with a separator, a submenu
// arrow and two columns, all painted by the product's default style. The menu window paints
// its own tree into a stand-in of its own.
#include <cstdio>
#include <memory>
#include <string>

#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/ystandinwindow.h"
#include "gui/controls/ylistbox.h"
#include "gui/controls/ymenubar.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/controls/yscrollbar.h"
#include "gui/style/ytexturedstyle.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "scenes.h"

namespace {

YString Ascii(const char* text) { return YString::ConstructFromAscii(text); }

void Place(YControl* control, int32_t x, int32_t y, int32_t w, int32_t h) {
  control->position = {x, y};
  control->size = {w, h};
  control->contentRect = {0, 0, w - 1, h - 1};
  control->clientRect = control->contentRect;
}

}  // namespace

void DrawListsAndMenus(YBitmap& bitmap) {
  constexpr int32_t kWidth = 520;
  constexpr int32_t kHeight = 300;
  ygpu::Settings().Enable = 0;
  YHeadlessWindowSystem windows;
  std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
  YTexturedStyle style;
  LoadDemoStyle(style, 1);
  auto* window = new YControl(root.get(), Ascii("Window"));
  window->controlType = kControlWindow;
  window->style = &style;
  Place(window, 0, 0, kWidth, kHeight);
  {
    YStandInWindow native(window, kWidth, kHeight);
    native.Layout();

    auto* bar = new YMenuBar(window, Ascii("bar"));
    Place(bar, 0, 0, kWidth, 20);
    for (const char* text : {"File", "Edit", "View", "Help"}) {
      YCaptionHandle caption;
      caption.Edit().SetText(Ascii(text));
      bar->AddEntry(new YMenuBarEntry(caption, nullptr, true, true));
    }
    bar->currentEntry = 1;

    auto* list = new YListBox(window, Ascii("list"));
    Place(list, 8, 28, 240, 150);
    auto* items = new YPointerListSource(true);
    for (int32_t i = 0; i < 16; ++i) {
      auto* item = new YDescriptionListItem(Ascii(("Item " + std::to_string(i + 1)).c_str()));
      item->SetCheck(i % 3 == 0 ? 1 : (i % 5 == 0 ? 2 : 0));
      items->Add(item);
    }
    list->SetSource(items, true);
    list->options |= YListBox::kMultiSelect;
    list->viewOptions |= YScrollView::kItemChecks;
    list->columnCount = 2;

    auto* scroll = new YScrollBar(window, Ascii("scroll"), 1, 0, 99, 30, 20);
    Place(scroll, 8, 190, 240, 16);

    native.Layout();
    bar->GetMinimalSize();
    list->ArrangeRows();
    list->Refresh();
    list->SelectItem(3, false);
    list->SetItemSelected(4, true, false);
    list->SetItemSelected(7, true, false);
    native.Tick();

    // The open menu is a window of its own: its rows are painted beside the tree's picture.
    YPopupMenu menu(nullptr, Ascii("menu"));
    menu.style = &style;
    menu.GetList()->style = &style;
    const char* const rows[] = {"Copy", "Paste", "Rename", "Delete", "Duplicate", "Sort",
                                "Group", "Ungroup", "Lock", "Unlock"};
    for (const char* text : rows) menu.AddItem(text, 1);
    menu.AddSeparator();
    auto* more = menu.AddItem("More", 2);
    auto* sub = new YPopupMenu(nullptr, Ascii("sub"));
    sub->AddItem("Inside", 3);
    more->SetSubmenu(sub, true);
    menu.AddItem("Close", 4);
    menu.GetList()->columnCount = 2;
    menu.FitAt({0, 0});
    menu.GetList()->SetCurrentItem(11, false);

    CopyPicture(native.bitmap, bitmap);
    // The menu window paints its own tree (frame, rows, "Close") beside the list.
    const YExtent size = menu.size;
    const int32_t left = 264;
    const int32_t top = 28;
    YMenuList* menuRows = menu.GetList();
    {
      menu.flags.visible = 1;
      YStandInWindow menuWindow(&menu, size.x, size.y);
      menuWindow.Layout();
      menuWindow.Tick();
      const uint32_t* rowsFrom = menuWindow.bitmap.GetPixels();
      uint32_t* to = bitmap.GetPixels();
      for (int32_t y = 0; y < size.y && top + y < kHeight; ++y) {
        for (int32_t x = 0; x < size.x && left + x < kWidth; ++x) {
          to[(top + y) * kWidth + left + x] = rowsFrom[y * size.x + x];
        }
      }
    }
    std::fprintf(stderr, "menu %dx%d in %d columns, list %d columns of %d, row %d\n", size.x,
                 size.y, menuRows->columnCount, list->columnCount, list->columnWidth,
                 list->rowHeight);
    native.Forget();
  }
  delete window;
}
