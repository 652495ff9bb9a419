/*
 * Builds combo edits, mostly from XML descriptions through the registered creator, and works them
 * with key events sent straight to the control or to its open drop-down menu. A choice takes two
 * steps: the menu hides at once and queues its close event, and the text changes only when the
 * global queue is executed. Tests must therefore run the queue between a menu key and a check of
 * the resulting text.
 */
#include "gui/controls/ycomboedit.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/yglobals.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/layout/yguityperegistry.h"
#include "io/yxmlitem.h"
#include "menu_test_util.h"
#include "text_util.h"

namespace {

using E = YControlEvent;
using menutest::Key;
using menutest::MenuScreen;
using testutil::T;
using windowtest::Environment;

// Makes a comboedit element with an items child that holds one item per text. An empty list still
// gets the items element, just without entries.
std::unique_ptr<YXmlItem> Description(std::initializer_list<const char*> texts) {
  auto e = std::make_unique<YXmlItem>();
  e->name = T("comboedit");
  YXmlItem* items = e->AppendSubItem(T("items"));
  for (const char* text : texts) {
    YXmlItem* item = items->AppendSubItem(T("item"));
    YVariant v;
    v.SetText(T(text));
    item->SetAttribute("text", v);
  }
  return e;
}

// Returns null when no creator is registered or when the parent's last child is not a combo edit,
// so callers assert on the result.
YComboEdit* Create(YControl* parent, const YXmlItem& element) {
  GetGlobals().EnsureGuiTypes();
  auto* types = static_cast<YGuiTypeRegistry*>(GetGlobals().GetGuiTypes());
  YGuiTypeCreator* creator = types->FindControlCreator(T("comboedit"));
  if (creator == nullptr) return nullptr;
  creator->Create(parent, element, true);
  return dynamic_cast<YComboEdit*>(parent->GetChild(parent->GetChildCount() - 1));
}

// Calls ProcessEvent directly, so neither focus nor the window's key routing plays a part.
void Press(YControl* control, int32_t type, int32_t key) {
  YControlEvent event;
  event.type = type;
  event.key = key;
  control->ProcessEvent(event);
}

TEST(ComboEdit, ChoosingFromTheDropDownSetsTheTextAfterTheMenuClosed) {
  Environment env;
  MenuScreen screen;
  // The description is a temporary and is gone after this statement, yet the drop-down opened
  // later still has its items.
  YComboEdit* combo = Create(&screen.owner, *Description({"Low", "Mid", "High"}));
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(combo->GetMenuButton(), nullptr);
  EXPECT_TRUE(combo->GetMenuButton()->flags.useParentHelp);
  // A text that is not among the items shows whether a later step changed it.
  combo->SetText(T("typed"));
  // Up and Down open the drop-down and never move the caret.
  const int32_t caret = combo->caret;
  Press(combo, E::kKeyDown, E::kVkDown);
  EXPECT_EQ(combo->caret, caret);
  YPopupMenu* menu = combo->GetDropDown();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(screen.windows.IsVisible(menu));
  EXPECT_EQ(menu->GetCount(), 3);
  // The menu opens on its first row, so one Down reaches "Mid".
  Key(menu, E::kVkDown);
  Key(menu, E::kVkEnter);
  EXPECT_FALSE(screen.windows.IsVisible(menu));
  EXPECT_EQ(combo->GetText(), T("typed"));  // the close event is still queued
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(combo->GetText(), T("Mid"));

  // Escape closes it and keeps the text; opening again shows the same items.
  Press(combo, E::kKeyDown, E::kVkUp);
  EXPECT_TRUE(screen.windows.IsVisible(menu));
  // Still 3 and not 6: opening again does not append the items to the earlier rows.
  EXPECT_EQ(menu->GetCount(), 3);
  Key(menu, E::kVkEscape);
  // Runs the queued close event, so the check of the text covers what a cancelled menu does to it.
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_FALSE(screen.windows.IsVisible(menu));
  EXPECT_EQ(combo->GetText(), T("Mid"));
}

TEST(ComboEdit, AnEmptyItemListStillOpensAndSpaceIsText) {
  Environment env;
  MenuScreen screen;
  YComboEdit* combo = Create(&screen.owner, *Description({}));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetItems().GetCount(), 0);
  // Opens the drop-down without a key, which shows that the menu appears even with no rows.
  combo->OpenDropDown();
  ASSERT_NE(combo->GetDropDown(), nullptr);
  EXPECT_TRUE(screen.windows.IsVisible(combo->GetDropDown()));
  EXPECT_EQ(combo->GetDropDown()->GetCount(), 0);
  Key(combo->GetDropDown(), E::kVkEscape);
  // Typed text arrives as a character event with its own field, apart from the key codes that
  // Press sends.
  YControlEvent space;
  space.type = E::kCharacter;
  space.character = u' ';
  combo->ProcessEvent(space);
  EXPECT_EQ(combo->GetText(), T(" "));
}

TEST(ComboEdit, HelpNamesTheControlAndItsMenuKeys) {
  Environment env;
  MenuScreen screen;
  YComboEdit combo(&screen.owner, T("combo"), YString());
  auto help = std::make_unique<YXmlItem>();
  combo.StoreHelpInfo(*help);
  EXPECT_EQ(help->GetAttributeText("controlname", YString()), T("Combo-edit"));
  // The line about the menu keys is the last one added to the help element.
  ASSERT_NE(help->subItems.last, nullptr);
  EXPECT_EQ(help->subItems.last->value.ToString(),
            T("<control>Up, Down or Space key</control> or a click on the button shows the menu."));
}

}  // namespace
