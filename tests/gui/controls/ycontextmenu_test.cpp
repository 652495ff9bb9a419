// An object's own context menu: filled by the object, shown only with rows, replaced by the
// next opening, and its close handed back to the object with the choice and the control
// that asked.
#include "gui/controls/ycontextmenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/controls/ypopupmenu.h"
#include "menu_test_util.h"

namespace {

using E = YControlEvent;
using menutest::Key;
using menutest::MenuScreen;
using windowtest::Environment;

// Offers up to two rows and records each close it hears of. With reopen set, it opens its menu
// again from inside the close handler.
class Offering : public YContextMenuObject {
 public:
  void FillContextMenu(YPopupMenu& menu) override {
    // Row values start at 1: "One" is 1 and "Two" is 2, which keeps them apart from the -1 of a
    // cancelled menu.
    for (int32_t i = 0; i < rows; ++i) menu.AddItem(i == 0 ? "One" : "Two", i + 1);
  }
  void OnContextMenuClosed(YPopupMenu& menu, int64_t chosenValue, YControl* requester) override {
    closes.push_back({&menu, chosenValue, requester});
    if (reopen) {
      // Cleared before opening, so the close of the second menu cannot open a third.
      reopen = false;
      OpenObjectContextMenu(*this, requester);
    }
  }
  struct Close {
    // Kept to compare addresses only; the menu may be gone by the time a test reads it.
    YPopupMenu* menu;
    int64_t value;
    YControl* requester;
  };
  int32_t rows = 2;
  bool reopen = false;
  std::vector<Close> closes;
};

}  // namespace

TEST(ContextMenuObject, TheChoiceReachesTheObjectAndTheMenuGoesAfterItClosed) {
  Environment env;
  MenuScreen screen;
  Offering object;
  OpenObjectContextMenu(object, &screen.owner);
  YPopupMenu* menu = object.contextMenu.get();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(screen.windows.IsVisible(menu));
  EXPECT_EQ(object.requestingControl, &screen.owner);
  // The first row is current on opening, so Down and Enter choose the second, with value 2.
  Key(menu, E::kVkDown);
  Key(menu, E::kVkEnter);
  GlobalEventQueue.ExecutePendingEvents();
  ASSERT_EQ(object.closes.size(), 1u);
  EXPECT_EQ(object.closes[0].menu, menu);
  EXPECT_EQ(object.closes[0].value, 2);
  EXPECT_EQ(object.closes[0].requester, &screen.owner);
  // Once the close has been handled, the object no longer holds the menu.
  EXPECT_EQ(object.contextMenu, nullptr);
  // Another run of the queue works off whatever the release of the menu left in it.
  GlobalEventQueue.ExecutePendingEvents();

  // Cancelled, the object hears -1.
  OpenObjectContextMenu(object, &screen.owner);
  Key(object.contextMenu.get(), E::kVkEscape);
  GlobalEventQueue.ExecutePendingEvents();
  ASSERT_EQ(object.closes.size(), 2u);
  EXPECT_EQ(object.closes[1].value, -1);
}

TEST(ContextMenuObject, AnEmptyMenuIsKeptButNotShownAndAReplacedMenuChoosesNothing) {
  Environment env;
  MenuScreen screen;
  Offering object;
  object.rows = 0;
  OpenObjectContextMenu(object, &screen.owner);
  ASSERT_NE(object.contextMenu, nullptr);
  EXPECT_FALSE(screen.windows.IsVisible(object.contextMenu.get()));

  object.rows = 2;
  // Takes the place of the empty menu, which was kept although it was never shown.
  OpenObjectContextMenu(object, &screen.owner);
  YPopupMenu* first = object.contextMenu.get();
  OpenObjectContextMenu(object, &screen.owner);
  EXPECT_NE(object.contextMenu.get(), first);
  GlobalEventQueue.ExecutePendingEvents();
  // Neither the empty menu nor the replaced one reports a close, not even with -1.
  EXPECT_TRUE(object.closes.empty());

  // A handler that opens the menu again from its close gets a new, shown menu.
  object.reopen = true;
  YPopupMenu* open = object.contextMenu.get();
  // Enter without a move chooses the first row, value 1.
  Key(open, E::kVkEnter);
  GlobalEventQueue.ExecutePendingEvents();
  ASSERT_EQ(object.closes.size(), 1u);
  EXPECT_EQ(object.closes[0].value, 1);
  // The menu opened inside the handler must survive the clean-up after the close, which in the
  // plain case leaves contextMenu null.
  ASSERT_NE(object.contextMenu, nullptr);
  EXPECT_NE(object.contextMenu.get(), open);
  EXPECT_TRUE(screen.windows.IsVisible(object.contextMenu.get()));
  GlobalEventQueue.ExecutePendingEvents();
}
