/*
 * Drives a menu bar with synthetic mouse and key events and checks which entry is current, which
 * popup menu is visible and which events come out. BarFixture builds the bar on a MenuScreen;
 * Mouse feeds the bar itself, while Key feeds whichever menu is named. Events travel through the
 * global queue, so the Recorder's log stays empty until Deliver runs the queue. The final test
 * builds a bar from an XML description instead, through the creator registered for its type.
 */
#include "gui/controlbase/cursor_at.h"
#include "gui/controls/ymenubar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/yglobals.h"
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

class Recorder : public YEventReceiver {
 public:
  void OnChosen(YMenuBarArgs* args) {
    // A null chosen marks an entry pressed without a menu row behind it: pressing About logs
    // "entry", choosing Save logs "item 2".
    log.push_back(args->chosen != nullptr ? "item " + std::to_string(args->chosen->value)
                                          : std::string("entry"));
  }
  void OnEntry(YEventArgs*) { log.push_back("button"); }
  std::vector<std::string> log;
};

YCaptionHandle Text(const char* text) {
  YCaptionHandle handle;
  handle.Edit().SetText(T(text));
  return handle;
}

// File (Open 1, Save 2), Edit (Undo 3), About (a button); entries 30 pixels wide.
struct BarFixture {
  explicit BarFixture(MenuScreen& s) : screen(s) {
    bar = new YMenuBar(&screen.owner, T("bar"));
    bar->position = {10, 5};
    bar->size = {300, 20};
    // The rectangles include their last pixel, so a size of 300 by 20 ends at 299 and 19.
    bar->contentRect = {0, 0, 299, 19};
    bar->clientRect = bar->contentRect;
    file = new YPopupMenu(&screen.owner, T("file"));
    file->AddItem("Open", 1);
    file->AddItem("Save", 2);
    edit = new YPopupMenu(&screen.owner, T("edit"));
    edit->AddItem("Undo", 3);
    bar->AddEntry(new YMenuBarEntry(Text("File"), file, true, true));
    bar->AddEntry(new YMenuBarEntry(Text("Edit"), edit, true, true));
    about = bar->AddEntry(new YMenuBarEntry(Text("About"), nullptr, true, true));
    // Fixed widths make the hit positions independent of the font: File covers 0 to 29, Edit 30 to
    // 59 and About 60 to 89, so x = 35 means Edit and x = 200 means no entry.
    for (YMenuBarEntry* entry : bar->entries) entry->width = 30;
    // Mouse adds bar->windowPosition to its coordinates, so the positions are updated once the bar
    // has been placed.
    screen.owner.UpdateWindowPositions();
    bar->entryChosenEvent.AddHandler(&recorder, &Recorder::OnChosen);
    about->entryEvent.AddHandler(&recorder, &Recorder::OnEntry);
  }
  // This body runs before the members are destroyed, so the bar goes while the recorder its events
  // point to still exists.
  ~BarFixture() { delete bar; }
  // Takes x relative to the bar's left edge; y is fixed at the middle of the 20 pixel high bar.
  // Only a press carries the button modifier, so moves are plain hovering.
  void Mouse(int32_t type, int32_t x) {
    YControlEvent event;
    event.type = type;
    event.position = {bar->windowPosition.x + x, bar->windowPosition.y + 10};
    event.modifiers = type == E::kLeftDown ? E::kLeftButton : 0;
    bar->ProcessEvent(event);
  }
  // Swapping the log out leaves it empty, so a call returns just what was delivered since the
  // previous call.
  std::vector<std::string> Deliver() {
    GlobalEventQueue.ExecutePendingEvents();
    std::vector<std::string> out;
    out.swap(recorder.log);
    return out;
  }
  bool Shown(YPopupMenu* menu) const { return screen.windows.IsVisible(menu); }
  MenuScreen& screen;
  Recorder recorder;
  YMenuBar* bar;
  YPopupMenu* file;
  YPopupMenu* edit;
  YMenuBarEntry* about;
};

TEST(MenuBar, EntriesLieSideBySideAndTheBarIsAsWideAsThey) {
  Environment env;
  MenuScreen screen;
  BarFixture f(screen);
  EXPECT_EQ(f.bar->controlType, kControlMenuBar);
  EXPECT_EQ(f.bar->EntryLeft(2), 60);
  // 45 lies in the second entry, 95 is past the end of the third at 90, and y = 25 is below the
  // bar's 20 pixels.
  EXPECT_EQ(f.bar->EntryAt(45, 10), 1);
  EXPECT_EQ(f.bar->EntryAt(95, 10), -1);
  EXPECT_EQ(f.bar->EntryAt(45, 25), -1);
  EXPECT_EQ(controltest::CursorAt(*f.bar, {5, 5}), YMenuBar::kCursorHand);
}

TEST(MenuBar, AClickOpensTheMenuBelowItsEntryAndTheMenuFollowsThePointer) {
  Environment env;
  MenuScreen screen;
  BarFixture f(screen);
  f.Mouse(E::kLeftDown, 35);
  EXPECT_EQ(f.bar->menuOpen, 1);
  EXPECT_EQ(f.bar->currentEntry, 1);
  ASSERT_TRUE(f.Shown(f.edit));
  const YRect owner = screen.windows.GetRect(&screen.owner);
  const YRect placed = screen.windows.GetRect(f.edit);
  // 10 is the bar's own x and 30 the width of File before it; below, 5 is the bar's y and 20 its
  // height, so the menu touches the bar's lower edge.
  EXPECT_EQ(placed.left, owner.left + 10 + 30);
  EXPECT_EQ(placed.top, owner.top + 5 + 20);
  EXPECT_EQ(f.edit->ownerBar, f.bar);
  f.Mouse(E::kMouseMove, 5);
  EXPECT_FALSE(f.Shown(f.edit));
  EXPECT_TRUE(f.Shown(f.file));
  // Leaving every entry in menu mode hides the menu; coming back shows it again.
  f.Mouse(E::kMouseMove, 200);
  EXPECT_FALSE(f.Shown(f.file));
  f.Mouse(E::kMouseMove, 5);
  EXPECT_TRUE(f.Shown(f.file));
  // A second click leaves menu mode.
  f.Mouse(E::kLeftDown, 5);
  EXPECT_EQ(f.bar->menuOpen, 0);
  EXPECT_FALSE(f.Shown(f.file));
}

TEST(MenuBar, LeftAndRightInsideAMenuMoveToTheNeighbourAndAChoiceReachesTheBar) {
  Environment env;
  MenuScreen screen;
  BarFixture f(screen);
  f.Mouse(E::kLeftDown, 5);
  ASSERT_TRUE(f.Shown(f.file));
  Key(f.file, E::kVkRight);  // "Open" has no submenu: the bar moves on
  EXPECT_EQ(f.bar->currentEntry, 1);
  EXPECT_TRUE(f.Shown(f.edit));
  EXPECT_FALSE(f.Shown(f.file));
  Key(f.edit, E::kVkLeft);
  EXPECT_EQ(f.bar->currentEntry, 0);
  // One step down from "Open" reaches "Save", which is why Enter yields value 2.
  Key(f.file, E::kVkDown);
  Key(f.file, E::kVkEnter);
  EXPECT_FALSE(f.Shown(f.file));
  EXPECT_EQ(f.bar->menuOpen, 0);
  EXPECT_EQ(f.bar->currentEntry, -1);
  EXPECT_EQ(f.file->chosenValue, 2);
  // The choice was made in the menu, yet it arrives through the bar's entryChosenEvent, and only
  // once the queue runs.
  EXPECT_EQ(f.Deliver(), (std::vector<std::string>{"item 2"}));
}

TEST(MenuBar, EscapeKeepsTheEntryAndButtonEntriesPostTheirEvents) {
  Environment env;
  MenuScreen screen;
  BarFixture f(screen);
  // With the keyboard on the bar, a cancelled menu leaves its entry highlighted.
  f.bar->SetFocus();
  f.Mouse(E::kLeftDown, 35);
  Key(f.edit, E::kVkEscape);
  EXPECT_FALSE(f.Shown(f.edit));
  EXPECT_EQ(f.bar->menuOpen, 0);
  EXPECT_EQ(f.bar->currentEntry, 1);
  // Cancelling posts nothing, not even a chosen event with a null item.
  EXPECT_TRUE(f.Deliver().empty());
  f.Mouse(E::kLeftDown, 65);
  EXPECT_EQ(f.bar->menuOpen, 0);
  EXPECT_EQ(f.bar->currentEntry, -1);
  // The order matters: the entry's own event is delivered before the bar's chosen event.
  EXPECT_EQ(f.Deliver(), (std::vector<std::string>{"button", "entry"}));
  // A press over no entry only leaves menu mode.
  f.Mouse(E::kLeftDown, 5);
  f.Mouse(E::kLeftDown, 250);
  EXPECT_EQ(f.bar->menuOpen, 0);
  EXPECT_FALSE(f.Shown(f.file));
  EXPECT_TRUE(f.Deliver().empty());
}

TEST(MenuBar, AnEntryForgetsAMenuDestroyedElsewhere) {
  Environment env;
  MenuScreen screen;
  auto* menu = new YPopupMenu(&screen.owner, T("loose"));
  YMenuBarEntry entry(Text("Loose"), menu, false, true);
  // The menu is destroyed while the entry still refers to it; the entry has to notice and drop its
  // pointer.
  delete menu;
  EXPECT_EQ(entry.menu, nullptr);
}

std::unique_ptr<YXmlItem> Element(const char* name) {
  auto e = std::make_unique<YXmlItem>();
  e->name = T(name);
  return e;
}

// A null text or an id of 0 leaves the attribute out altogether, which is how the test gets a row
// with neither. The returned item can be passed back as a parent to nest a further level.
YXmlItem* AddItem(YXmlItem& parent, const char* text, int32_t id) {
  YXmlItem* item = parent.AppendSubItem(T("item"));
  YVariant v;
  if (text != nullptr) {
    v.SetText(T(text));
    item->SetAttribute("text", v);
  }
  if (id != 0) {
    v.SetInt32(id);
    item->SetAttribute("id", v);
  }
  return item;
}

TEST(MenuBar, DescriptionsBuildEntriesMenusAndNestedSubmenus) {
  Environment env;
  MenuScreen screen;
  auto description = Element("menubar");
  YXmlItem* file = AddItem(*description, "File", 0);
  AddItem(*file, nullptr, 0);  // no text: empty row of value 0
  YXmlItem* recent = AddItem(*file, "Recent", 5);
  YXmlItem* deeper = AddItem(*recent, "Older", 6);
  AddItem(*deeper, "Oldest", 7);
  YVariant icon;
  icon.SetText(YString());
  recent->SetAttribute("icon", icon);
  icon.SetText(T("close"));
  deeper->SetAttribute("icon", icon);
  AddItem(*description, "Help", 0);

  // The types must be registered before the registry is asked for a creator.
  GetGlobals().EnsureGuiTypes();
  auto* types = static_cast<YGuiTypeRegistry*>(GetGlobals().GetGuiTypes());
  YGuiTypeCreator* creator = types->FindControlCreator(T("menubar"));
  ASSERT_NE(creator, nullptr);
  creator->Create(&screen.owner, *description, true);
  // The new bar is picked up as the owner's last child, so nothing else may be added to the owner
  // between Create and this line.
  auto* bar = dynamic_cast<YMenuBar*>(screen.owner.GetChild(screen.owner.GetChildCount() - 1));
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetCount(), 2);
  // "Help" has no sub-items and therefore becomes an entry without a menu.
  EXPECT_EQ(bar->entries[1]->menu, nullptr);
  YPopupMenu* menu = bar->entries[0]->menu;
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->GetCount(), 2);
  EXPECT_EQ(menu->GetMenuItem(0)->value, 0);
  // Without an icon attribute the row keeps -1; the icon named "close" on the "Older" row resolves
  // to 26.
  EXPECT_EQ(menu->GetMenuItem(0)->icon, -1);
  EXPECT_TRUE(menu->GetMenuItem(0)->GetText().IsEmpty());
  EXPECT_EQ(menu->GetMenuItem(1)->icon, 0);
  YPopupMenu* second = menu->GetMenuItem(1)->submenu;
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->GetCount(), 1);
  EXPECT_EQ(second->GetMenuItem(0)->icon, 26);
  YPopupMenu* third = second->GetMenuItem(0)->submenu;
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->GetCount(), 1);
  EXPECT_EQ(third->GetMenuItem(0)->value, 7);
  delete bar;
}

}  // namespace
