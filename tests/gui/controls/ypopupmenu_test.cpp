/*
 * Runs popup menus, alone and chained as submenus, and checks what they return, what they leave in
 * the root menu and which windows stay visible. A test first queues steps with Script or sets a
 * dialogResponder, then makes the modal call, during which those steps run. Expectations inside a
 * step thus see the menu open, and those after the call see it closed. Keys go to a named menu, so
 * a step has to address the level of the chain that is meant to handle them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/controlbase/ycontrolpainter.h"
#include "gui/controlbase/yflatteststyle.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/controls/yscrollbar.h"
#include "gui/window/ycontrolwindow.h"
#include "menu_test_util.h"
#include "plugin/ycaption.h"
#include "text_util.h"

namespace {

using E = YControlEvent;
using menutest::Key;
using menutest::MenuScreen;
using testutil::T;
using windowtest::Environment;

// Root: One, Sub > (A1, Deep > (B1, B2)), a separator, Last.
struct Chain {
  explicit Chain(YWindowControl* owner)
      : root(new YPopupMenu(owner, T("root"))),
        second(new YPopupMenu(owner, T("second"))),
        third(new YPopupMenu(owner, T("third"))) {
    root->AddItem("One", 1);
    root->AddItem("Sub", 2)->SetSubmenu(second, true);
    root->AddSeparator();
    root->AddItem("Last", 4);
    second->AddItem("A1", 11);
    second->AddItem("Deep", 12)->SetSubmenu(third, true);
    third->AddItem("B1", 21);
    third->AddItem("B2", 22);
  }
  // Only root is deleted here; second and third are attached to its rows through SetSubmenu and
  // must not be deleted separately.
  ~Chain() { delete root; }
  YPopupMenu* root;
  YPopupMenu* second;
  YPopupMenu* third;
};

TEST(PopupMenu, AThreeLevelChainReturnsTheChosenCommandInTheRoot) {
  Environment env;
  MenuScreen screen;
  Chain menus(&screen.owner);
  int32_t chosenEvents = 0;
  // The steps capture by reference and run inside ShowMenuModal below, so they have to be queued
  // before that call and everything they use must outlive it.
  screen.Script({
      [&] { Key(menus.root, E::kVkDown); },  // hover opens the submenu
      [&] {
        EXPECT_EQ(menus.root->openSubmenu, menus.second);
        EXPECT_TRUE(screen.windows.IsVisible(menus.second));
        // Down has already opened the submenu; Right moves into it, after which keys are sent to
        // second. Its first row is current, so one Down reaches "Deep".
        Key(menus.root, E::kVkRight);
        Key(menus.second, E::kVkDown);
      },
      [&] {
        EXPECT_EQ(menus.second->openSubmenu, menus.third);
        EXPECT_EQ(menus.third->parentMenu, menus.second);
        Key(menus.second, E::kVkRight);
        Key(menus.third, E::kVkDown);
        Key(menus.third, E::kVkEnter);
      },
  });
  EXPECT_EQ(menus.root->ShowMenuModal(), YPopupMenu::kChosen);
  // The choice is made two levels down but reported in the root: Down moves from B1 to B2, whose
  // value is 22, and chosenItem points at the third menu's own row.
  EXPECT_EQ(menus.root->chosenValue, 22);
  EXPECT_EQ(menus.root->chosenItem, menus.third->GetMenuItem(1));
  EXPECT_FALSE(screen.windows.IsVisible(menus.second));
  EXPECT_FALSE(screen.windows.IsVisible(menus.third));
  EXPECT_EQ(menus.root->openSubmenu, nullptr);
  static_cast<void>(chosenEvents);
}

TEST(PopupMenu, LeftStepsBackALevelAndEscapeCancelsTheWholeChain) {
  Environment env;
  MenuScreen screen;
  Chain menus(&screen.owner);
  screen.Script({
      [&] {
        Key(menus.root, E::kVkDown);
        Key(menus.root, E::kVkRight);
        Key(menus.second, E::kVkDown);
        Key(menus.second, E::kVkRight);
      },
      [&] {
        ASSERT_TRUE(screen.windows.IsVisible(menus.third));
        // Left in the third level goes back to the second.
        Key(menus.third, E::kVkLeft);
        EXPECT_FALSE(screen.windows.IsVisible(menus.third));
        EXPECT_TRUE(screen.windows.IsVisible(menus.second));
        EXPECT_EQ(menus.second->openSubmenu, nullptr);
        // "Deep" is still the current row after stepping back, so Right opens the third level
        // again without another Down.
        Key(menus.second, E::kVkRight);
      },
      [&] {
        ASSERT_TRUE(screen.windows.IsVisible(menus.third));
        // Unlike Left, which closes one level, Escape in the deepest menu ends the modal call of
        // the root.
        Key(menus.third, E::kVkEscape);
      },
  });
  EXPECT_EQ(menus.root->ShowMenuModal(), YPopupMenu::kCancelled);
  // A cancelled menu reports -1, which keeps it apart from a row whose value is 0.
  EXPECT_EQ(menus.root->chosenValue, -1);
  EXPECT_FALSE(screen.windows.IsVisible(menus.second));
  EXPECT_FALSE(screen.windows.IsVisible(menus.third));
}

TEST(PopupMenu, TheActivationGoingOutsideTheChainClosesIt) {
  Environment env;
  MenuScreen screen;
  Chain menus(&screen.owner);
  // Tells a menu that it has lost the activation; relatedWindow names the window that gained it,
  // which decides whether the chain stays open.
  auto deactivate = [](YControl* menu, YControl* other) {
    YControlEvent event;
    event.type = E::kActivation;
    event.activated = 0;
    event.relatedWindow = other;
    menu->DispatchEvent(event);
  };
  screen.Script({
      [&] {
        Key(menus.root, E::kVkDown);
        Key(menus.root, E::kVkRight);
        // Its own submenu taking the activation keeps the menu open.
        deactivate(menus.root, menus.second);
        // A modalResult of 0 means that the menu is still running.
        EXPECT_EQ(menus.root->modalResult, 0);
      },
      [&] { deactivate(menus.second, &screen.owner); },
  });
  EXPECT_EQ(menus.root->ShowMenuModal(), YPopupMenu::kCancelled);
  EXPECT_FALSE(screen.windows.IsVisible(menus.second));
}

TEST(PopupMenu, AMenuAtTheBottomRightStaysInsideTheWorkArea) {
  Environment env;
  MenuScreen screen;
  Chain menus(&screen.owner);
  // The cursor is put a few pixels from the corner of the work area, which ends at 1919 and 1079.
  // A menu opened there without correction would stick out on both sides.
  screen.windows.SetCursorPos(nullptr, YPoint{1915, 1075});
  YRect placed;
  screen.Script({[&] {
    // The rectangle is taken while the menu is open, before Escape closes it.
    placed = screen.windows.GetRect(menus.root);
    Key(menus.root, E::kVkEscape);
  }});
  EXPECT_EQ(menus.root->ShowMenuModal(), YPopupMenu::kCancelled);
  // Shows that the step really ran and stored a rectangle with some width; the limits below would
  // prove little otherwise.
  EXPECT_GT(placed.right, placed.left);
  EXPECT_LE(placed.right, 1919);
  EXPECT_LE(placed.bottom, 1079);
  EXPECT_GE(placed.left, 0);
  EXPECT_GE(placed.top, 0);
}

TEST(PopupMenu, AnEmptyMenuReturnsCancelled) {
  Environment env;
  MenuScreen screen;
  YPopupMenu menu(&screen.owner, T("empty"));
  menu.AddSeparator();  // only after an item
  EXPECT_EQ(menu.GetCount(), 0);
  // Enter has no row to choose, so it ends in a cancel and not in a choice.
  screen.Script({[&] { Key(&menu, E::kVkEnter); }});
  EXPECT_EQ(menu.ShowMenuModal(), YPopupMenu::kCancelled);
}

TEST(PopupMenu, RowsThatDoNotFitTheScreenSpreadOverColumnsWithinItsWidth) {
  Environment env;
  MenuScreen screen;
  // The edges are inclusive, giving 300 by 100 pixels. At 10 pixels a row, 40 rows need at least
  // 40 / 10 = 4 columns.
  screen.windows.workArea = {0, 0, 299, 99};
  YPopupMenu menu(&screen.owner, T("long"));
  for (int32_t i = 0; i < 40; ++i) menu.AddItem("x", i);
  const YExtent size = menu.ComputeSize();
  // Ten rows of 10 pixels fit; the columns are limited by the width.
  EXPECT_GE(menu.GetList()->columnCount, 4);
  EXPECT_LE(size.x, 300);
  EXPECT_EQ(size.y, 100);
  // A row taller than the work area still yields one row per column.
  screen.windows.workArea = {0, 0, 299, 4};
  // Starts the count afresh so that the second result does not lean on the columns of the first.
  // The area is now 5 pixels high, less than one row, so a plain division would give no rows per
  // column.
  menu.GetList()->columnCount = 1;
  EXPECT_GE(menu.ComputeSize().x, 1);
  EXPECT_GE(menu.GetList()->columnCount, 1);
}

TEST(PopupMenu, HoverClosesANeighboursSubmenuAndArrowsWithoutTargetsDoNothing) {
  Environment env;
  MenuScreen screen;
  Chain menus(&screen.owner);
  screen.Script({
      [&] {
        Key(menus.root, E::kVkLeft);  // a root menu without owner bar
        Key(menus.root, E::kVkRight);  // "One" has no submenu
        EXPECT_EQ(menus.root->openSubmenu, nullptr);
        EXPECT_EQ(menus.root->modalResult, 0);
        Key(menus.root, E::kVkDown);
        EXPECT_EQ(menus.root->openSubmenu, menus.second);
        Key(menus.root, E::kVkDown);  // the separator is skipped
        // From "Sub" in row 1 the step passes the separator in row 2 and lands on "Last" in row 3;
        // leaving "Sub" closes its submenu.
        EXPECT_EQ(menus.root->GetList()->GetCurrentItem(), 3);
        EXPECT_EQ(menus.root->openSubmenu, nullptr);
        EXPECT_FALSE(screen.windows.IsVisible(menus.second));
        Key(menus.root, E::kVkEnter);
      },
  });
  EXPECT_EQ(menus.root->ShowMenuModal(), YPopupMenu::kChosen);
  EXPECT_EQ(menus.root->chosenValue, 4);
}

TEST(PopupMenu, ChoosingByMouseReleaseAndTheChosenEventAfterTheMenuClosed) {
  Environment env;
  MenuScreen screen;
  YPopupMenu menu(&screen.owner, T("mouse"));
  menu.AddItem("One", 1);
  YMenuItem* two = menu.AddItem("Two", 2);
  struct Listener : YEventReceiver {
    void OnChosen(YEventArgs* args) { sender = args->sender; }
    void* sender = nullptr;
  } listener;
  two->chosenEvent.AddHandler(&listener, &Listener::OnChosen);
  screen.Script({[&] {
    YMenuList* list = menu.GetList();
    const YRect row = list->GetItemRect(1);
    YControlEvent move;
    move.type = E::kMouseMove;
    move.position = {row.left + 3, row.top + 2};
    // The move makes the row current before the button goes down. The press and release copy its
    // position, so all three events hit the same row.
    menu.DispatchEvent(move);
    EXPECT_EQ(list->GetCurrentItem(), 1);
    YControlEvent down = move;
    down.type = E::kLeftDown;
    down.modifiers = E::kLeftButton;
    menu.DispatchEvent(down);
    YControlEvent up = move;
    up.type = E::kLeftUp;
    menu.DispatchEvent(up);
  }});
  EXPECT_EQ(menu.ShowMenuModal(), YPopupMenu::kChosen);
  EXPECT_EQ(menu.chosenValue, 2);
  // The row's event is only queued when the menu closes. The sender stays null until the queue
  // runs, so a handler never runs inside the modal call.
  EXPECT_EQ(listener.sender, nullptr);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(listener.sender, two);
}

// Replaces the display of the help by a record of the controls it was asked for, while the menu
// offering it still comes from the base class.
class RecordingHelp : public YPopupMenuControlHelp {
 public:
  void ShowControlHelp(YControl* control) override { shown.push_back(control); }
  std::vector<YControl*> shown;
};

TEST(PopupMenu, TheRightClickHelpMenuIsAPopupMenu) {
  Environment env;
  MenuScreen screen;
  RecordingHelp help;
  // The help handler is global and help is a local object, so the previous handler is kept and put
  // back before the test ends.
  YControlHelp* previous = GetControlHelp();
  SetControlHelp(&help);
  auto* knob = new YControl(&screen.owner, T("knob"));
  knob->position = {20, 20};
  knob->size = {30, 30};
  knob->contentRect = {0, 0, 29, 29};
  knob->SetHelp(T("Turns the gain."));
  screen.owner.UpdateWindowPositions();
  int32_t rows = -1;
  // Called with the menu while it is shown modally. It stands in for the user, so it has to send a
  // key that ends the menu.
  screen.windows.dialogResponder = [&](YWindowControl* window) {
    auto* menu = dynamic_cast<YPopupMenu*>(window);
    ASSERT_NE(menu, nullptr);
    rows = menu->GetCount();
    Key(menu, E::kVkEnter);
  };
  // Sends a full right click. 25, 25 lies inside the knob, which covers 20 to 49 in both
  // directions, and the pair of events must produce one help request.
  for (int32_t type : {E::kRightDown, E::kRightUp}) {
    YControlEvent click;
    click.type = type;
    click.position = {25, 25};
    click.modifiers = type == E::kRightDown ? E::kRightButton : 0;
    screen.owner.DispatchEvent(click);
  }
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(help.shown, (std::vector<YControl*>{knob}));
  // Cancelled, the menu shows no help.
  screen.windows.dialogResponder = [&](YWindowControl* window) { Key(window, E::kVkEscape); };
  // Escape leaves nothing chosen, which this function reports as 0.
  EXPECT_EQ(ShowMenuEntries(knob, YArray<YMenuEntry>()), 0);
  SetControlHelp(previous);
  delete knob;
}

TEST(PopupMenu, FlatEntriesBecomeRowsAndSeparators) {
  Environment env;
  MenuScreen screen;
  YArray<YMenuEntry> entries;
  // The command -1 in the middle turns into a separator: it has value 0 and cannot be selected.
  for (int32_t command : {5, -1, 7}) {
    YMenuEntry e;
    e.caption = T(command == 5 ? "Default" : "Learn <MIDI> & more");
    e.command = command;
    entries.Add(e);
  }
  std::vector<int32_t> rowValues;
  screen.windows.dialogResponder = [&](YWindowControl* window) {
    auto* menu = dynamic_cast<YPopupMenu*>(window);
    ASSERT_NE(menu, nullptr);
    for (int32_t i = 0; i < menu->GetCount(); ++i) rowValues.push_back(static_cast<int32_t>(menu->GetMenuItem(i)->value));
    EXPECT_FALSE(menu->GetMenuItem(1)->IsSelectable());
    // Moves from the row of command 5 over the separator to that of command 7.
    Key(menu, E::kVkDown);
    Key(menu, E::kVkEnter);
  };
  EXPECT_EQ(ShowMenuEntries(&screen.owner, entries), 7);
  EXPECT_EQ(rowValues, (std::vector<int32_t>{5, 0, 7}));
}

// A menu whose first command is 0 tells choosing it from choosing nothing.
TEST(PopupMenu, ACommandOfZeroIsAChoice) {
  Environment env;
  MenuScreen screen;
  YArray<YMenuEntry> entries;
  for (int32_t command : {0, 1}) {
    YMenuEntry e;
    e.caption = T(command == 0 ? "Zero" : "One");
    e.command = command;
    entries.Add(e);
  }
  // Lists the key that ends the menu and the result expected from ShowMenuEntriesOrNone. Enter
  // takes the first row, whose command is 0.
  const struct {
    int32_t key;
    int32_t orNone;
  } cases[] = {{E::kVkEnter, 0}, {E::kVkEscape, -1}};
  for (const auto& c : cases) {
    screen.windows.dialogResponder = [&](YWindowControl* window) { Key(window, c.key); };
    EXPECT_EQ(ShowMenuEntriesOrNone(&screen.owner, entries), c.orNone) << c.key;
    // This variant returns 0 for either key, so a caller with a command of 0 needs the other one
    // to notice a cancel.
    EXPECT_EQ(ShowMenuEntries(&screen.owner, entries), 0) << c.key;
  }
}

// Every row is a table row with an icon cell, which is there also without an icon so that
// the texts of a menu line up; the caption shows "<" and "&" as they are, a description is
// markup, and whoever reads a row's text finds the plain caption.
TEST(PopupMenu, RowsKeepTheirIconCellAndTheirPlainText) {
  Environment env;
  MenuScreen screen;
  YPopupMenu menu(&screen.owner, T("rows"));
  const YString text = T("a<b&c");
  // Covers the four combinations of a row with and without a description and with and without an
  // icon.
  const struct {
    const char* description;
    int32_t icon;
  } rows[] = {{nullptr, -1}, {nullptr, 5}, {"<b>more</b>", -1}, {"<b>more</b>", 5}};
  for (const auto& row : rows) {
    menu.AddItem(row.description == nullptr ? new YMenuItem(text, row.icon, 1, false)
                                            : new YMenuItem(text, T(row.description), row.icon, 1));
  }
  YControl* list = menu.GetList();
  YControlPainter* painter = list->window->GetPainter();
  ASSERT_NE(painter, nullptr);
  // The drawer is needed only for measuring text and has to be handed back to the same painter
  // with ReleaseDrawer.
  YDrawer* drawer = painter->CreateDrawer(list);
  std::vector<int32_t> widths;
  for (int32_t i = 0; i < menu.GetCount(); ++i) {
    const YCaptionHandle& caption = menu.GetMenuItem(i)->caption;
    YString shown;
    YSharedCaption::GetText(caption, shown);
    EXPECT_EQ(shown, text) << i;
    // The caption is markup inside even without a description, so "<" and "&" must be escaped
    // there, while GetText gives them back unescaped.
    EXPECT_NE(caption.Get()->options & YCaption::kRichText, 0) << i;
    widths.push_back(caption.Get()->GetWidthForHeight(caption, *drawer, 100));
  }
  YCaptionHandle bare;
  bare.Edit().SetText(text);
  const int32_t bareWidth = bare.Get()->GetWidthForHeight(bare, *drawer, 100);
  painter->ReleaseDrawer(list, drawer);
  // Rows 0 and 1, like rows 2 and 3, differ only in the icon. Equal widths show that the cell
  // takes the same space when it is empty.
  EXPECT_EQ(widths[0], widths[1]);
  EXPECT_EQ(widths[2], widths[3]);
  // The icon cell makes a row wider than the same text in a bare caption.
  EXPECT_GT(widths[0], bareWidth);
}

TEST(PopupMenu, TheCloseButtonUnderTheRowsCancelsTheMenu) {
  Environment env;
  MenuScreen screen;
  YPopupMenu menu(&screen.owner, T("closing"));
  menu.AddItem("One", 1);
  YControl* button = menu.GetCloseButton();
  ASSERT_NE(button, nullptr);
  screen.Script({[&] {
    // The button lies under the rows, across the menu.
    EXPECT_EQ(button->position.y, menu.GetList()->size.y);
    EXPECT_EQ(button->size.x, menu.size.x);
    for (int32_t type : {E::kLeftDown, E::kLeftUp}) {
      YControlEvent click;
      click.type = type;
      // The click is given in window coordinates and sent to the menu, not to the button, so the
      // menu's own dispatch has to find the button 4 pixels inside its corner.
      click.position = {button->windowPosition.x + 4, button->windowPosition.y + 4};
      click.modifiers = type == E::kLeftDown ? E::kLeftButton : 0;
      menu.DispatchEvent(click);
    }
  }});
  EXPECT_EQ(menu.ShowMenuModal(), YPopupMenu::kCancelled);
  EXPECT_EQ(menu.modalResult, kModalCancelled);
}

}  // namespace
