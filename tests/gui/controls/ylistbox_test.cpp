/*
 * Builds list boxes of known pixel sizes, drives them by mouse, wheel and keys, and checks rows,
 * scroll bar, selection, check boxes, reordering and saved state. A recorder bound to the list's
 * events logs them as text; the fixture runs the posted events and empties that log in one step,
 * so a test sees only what happened since it last asked. Some tests use a bare list and set its
 * fields by hand to reach states the fixture has already passed, and others build one from an XML
 * description through the type registry.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../controlbase/control_test_util.h"
#include "core/yglobals.h"
#include "gui/controlbase/cursor_at.h"
#include "gui/controls/ylistbox.h"
#include "gui/controls/yscrollbar.h"
#include "gui/layout/yguityperegistry.h"
#include "io/yxmlitem.h"
#include "text_util.h"

using testutil::T;
using controltest::Tree;

namespace {

using E = YControlEvent;

// A named row of a fixed height.
class Row : public YDescriptionListItem {
 public:
  Row(const std::string& text, int32_t rowHeight) : YDescriptionListItem(T(text.c_str())), height(rowHeight) {}
  int32_t GetHeight(YControl*, int32_t, bool) override { return height; }
  // Left changeable on purpose: one test raises it from 0 to 14 and refreshes the list to see the
  // new height arrive.
  int32_t height;
};

class Recorder : public YEventReceiver {
 public:
  void OnSelect(YEventArgs*) { log.push_back("select"); }
  void OnActivate(YEventArgs*) { log.push_back("activate"); }
  // The check event carries the item itself in its data, which is what makes this cast valid; the
  // handler must not be bound to other events.
  void OnCheck(YEventArgs* args) { log.push_back("check " + Text(static_cast<YListItem*>(args->data))); }
  void OnMove(YListDragArgs* args) {
    log.push_back("move " + std::to_string(args->start) + ">" + std::to_string(args->target));
  }
  void OnDragFinished(YListDragArgs* args) {
    log.push_back("finished " + std::to_string(args->start) + ">" + std::to_string(args->target));
  }
  static std::string Text(YListItem* item) {
    return testutil::S(item->GetText());
  }
  std::vector<std::string> log;
};

// A list of 100 x 60 at (0, 0) in a window, 10-pixel rows, its scroll bar 16 wide at the
// right: a client area of 84 x 60 and six visible rows.
struct ListFixture : Tree {
  explicit ListFixture(int32_t count = 10, int32_t rowHeight = 10, uint8_t extraOptions = 0)
      : Tree(200, 200) {
    list = new YListBox(window, T("list"));
    list->size = {100, 60};
    list->contentRect = {0, 0, 99, 59};
    // The options go in before the source is set and the rows are arranged, so the first layout
    // and selection already follow them.
    list->options |= extraOptions;
    auto* items = new YPointerListSource(true);
    for (int32_t i = 0; i < count; ++i) items->Add(new Row("item" + std::to_string(i), rowHeight));
    list->SetSource(items, true);
    list->selectEvent.AddHandler(&recorder, &Recorder::OnSelect);
    list->activateEvent.AddHandler(&recorder, &Recorder::OnActivate);
    list->checkEvent.AddHandler(&recorder, &Recorder::OnCheck);
    list->moveEvent.AddHandler(&recorder, &Recorder::OnMove);
    list->dragFinishedEvent.AddHandler(&recorder, &Recorder::OnDragFinished);
    Show();
    list->ArrangeRows();
    list->Refresh();
    list->SetFocus();
    // Throws away what the setup itself posted, so that each test starts with an empty log.
    Deliver();
  }
  // Runs the posted events and returns what they logged.
  std::vector<std::string> Deliver() {
    native->Tick();
    std::vector<std::string> out;
    // The swap also clears the recorder, so a later call returns new entries only.
    out.swap(recorder.log);
    return out;
  }
  // A point 5 pixels inside the row and column, corrected for scrolling: with 10-pixel rows, row 9
  // at scroll position 39 gives y = 90 + 5 - 39 = 56.
  YPoint RowPoint(int32_t row, int32_t column = 0) const {
    return {5 + column * list->columnWidth, row * list->rowHeight + 5 - list->vScrollBar->scrollPos};
  }
  void Click(int32_t row, uint8_t keys = 0, int32_t column = 0) {
    const YPoint p = RowPoint(row, column);
    native->Press(E::kLeftDown, p.x, p.y, E::kLeftButton | keys);
    // On release the left button is no longer part of the key state; only the modifiers are passed
    // on.
    native->Press(E::kLeftUp, p.x, p.y, keys);
  }
  void KeyDown(int32_t key, uint8_t keys = 0) { native->Key(E::kKeyDown, key, keys); }
  // Asks each item for its selected state, which is separate from the list's current item.
  std::vector<int32_t> Selected() const {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      if (list->GetItem(i)->IsSelected()) out.push_back(i);
    }
    return out;
  }
  std::string Order() const {
    std::string out;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      // Cuts the leading "item", so an order reads like "0,2,3,1,4". The names must start with
      // those four letters.
      const std::string t = Recorder::Text(list->GetItem(i));
      out += t.substr(4) + (i + 1 < list->GetCount() ? "," : "");
    }
    return out;
  }
  Recorder recorder;
  YListBox* list;
};

TEST(ListBox, TheScrollBarDocksRightAndCoversTheRows) {
  ListFixture f(10);
  // The bar takes 16 of the 100 pixels. Bounds are inclusive, so a client width of 84 ends at 83.
  EXPECT_EQ(f.list->clientRect, (YRect{0, 0, 83, 59}));
  EXPECT_EQ(f.list->vScrollBar->position.x, 84);
  EXPECT_EQ(f.list->rowHeight, 10);
  // The bar counts pixels, not rows: 10 rows of 10 pixels run from 0 to 99, and a page is the
  // client height of 60.
  EXPECT_EQ(f.list->vScrollBar->maximum, 99);
  EXPECT_EQ(f.list->vScrollBar->page, 60);
  EXPECT_TRUE(f.list->vScrollBar->flags.enabled);
  EXPECT_EQ(f.list->GetItemRect(2), (YRect{0, 20, 83, 29}));
  EXPECT_EQ(f.list->ItemAt({5, 30}), 3);
  // Right of the client area lies the scroll bar, not a row.
  EXPECT_EQ(f.list->RowAt({90, 30}, f.list->GetCount()), -1);
  EXPECT_EQ(f.list->RowAt({5, 30}, f.list->GetCount()), 3);
  EXPECT_EQ(f.list->GetMinimalSize(), (YExtent{8, 20}));
}

// A style whose default row height and check-box size are set.
class RowStyle : public YFlatTestStyle {
 public:
  // Metrics other than these two answer 0.
  int32_t GetMetric(int32_t index) const override {
    if (index == YListBox::kMetricDefaultItemHeight) return 14;
    if (index == YListBox::kMetricCheckBoxSize) return 8;
    return 0;
  }
};

TEST(ListBox, TheStyleRaisesTheRowHeightAndGivesTheCheckBoxSize) {
  ListFixture f(3);
  RowStyle style;
  f.window->style = &style;
  f.list->Refresh();
  // The rows ask for 10 and the style's default is 14; the larger one becomes the common row
  // height.
  EXPECT_EQ(f.list->rowHeight, 14);
  EXPECT_EQ(f.list->checkBoxSize, 8);
  // Row 1 covers y 14 to 27. The 8-pixel box is centred in it: 14 + (14 - 8) / 2 = 17, so it ends
  // at 24.
  EXPECT_EQ(f.list->GetCheckBoxRect(f.list->GetItemRect(1)), (YRect{4, 17, 11, 24}));
  EXPECT_EQ(f.list->GetMinimalSize(), (YExtent{16, 28}));
  // The local style is destroyed before the fixture, so the window must get its own style back
  // first.
  f.window->style = &f.style;
}

TEST(ListBox, AListWithoutSourceOrItemsHasAnEmptyDisabledBar) {
  Tree t;
  YListBox bare(t.window, T("bare"));
  // Lives on the stack and is declared after the tree, so it is gone before its parent window is.
  bare.Refresh();
  EXPECT_EQ(bare.vScrollBar->minimum, 0);
  EXPECT_EQ(bare.vScrollBar->maximum, 1);
  EXPECT_EQ(bare.vScrollBar->page, 1);
  EXPECT_FALSE(bare.vScrollBar->flags.enabled);
  EXPECT_EQ(bare.ItemAt({1, 1}), -1);
  // The right and bottom edges lie before the left and top ones, which marks an empty rectangle.
  EXPECT_EQ(bare.GetItemRect(0), (YRect{0, 0, -1, -1}));
  EXPECT_EQ(bare.GetItemState(3), kListItemSelectable);

  ListFixture empty(0);
  EXPECT_EQ(empty.list->GetCurrentItem(), 0);
  // No rows give 0 - 1 = -1 by the usual pixel formula, whereas a list without a source keeps the
  // range 0 to 1.
  EXPECT_EQ(empty.list->vScrollBar->maximum, -1);
  EXPECT_EQ(empty.list->vScrollBar->page, 1);
  EXPECT_FALSE(empty.list->vScrollBar->flags.enabled);
  // Input and painting on a list without rows must come through without selecting, activating or
  // logging anything.
  empty.Click(0);
  empty.KeyDown(E::kVkDown);
  empty.KeyDown(YScrollBar::kVkPageDown);
  empty.native->Paint();
  EXPECT_TRUE(empty.Deliver().empty());
}

TEST(ListBox, ALayoutEndsAnItemDragAndFitsTheBarToTheNewHeight) {
  Tree t{200, 200};
  YListBox list(t.window, T("list"));
  auto* items = new YPointerListSource(true);
  for (int32_t i = 0; i < 30; ++i) items->Add(new Row("r", 10));
  list.SetSource(items, true);
  for (int32_t height : {60, 120}) {
    list.size = {100, height};
    // Pretends that a drag is under way. The new layout has to reset both ends to -1, since rows
    // remembered from the old geometry no longer apply.
    list.dragStart = 3;
    list.dragTarget = 5;
    list.UpdateGeometry();
    EXPECT_EQ(list.dragStart, -1);
    EXPECT_EQ(list.dragTarget, -1);
    ASSERT_GT(list.rowHeight, 0);
    // The bar keeps its room at the right and pages by the rows' height.
    EXPECT_LT(list.clientRect.right, 99);
    EXPECT_EQ(list.vScrollBar->page, list.clientRect.bottom - list.clientRect.top + 1) << height;
    EXPECT_EQ(list.vScrollBar->maximum, 30 * list.rowHeight - 1);
  }
}

TEST(ListBox, ARowHeightOfZeroFindsNoRowAndRemembersScrollRequests) {
  Tree t;
  YListBox list(t.window, T("list"));
  list.size = {100, 60};
  list.contentRect = {0, 0, 99, 59};
  list.ArrangeRows();
  auto* items = new YPointerListSource(true);
  for (int32_t i = 0; i < 30; ++i) items->Add(new Row("r", 0));
  // Assigned to the field directly, without SetSource, so that no refresh measures the items.
  list.source = items;  // not refreshed yet: no row height
  EXPECT_EQ(list.rowHeight, 0);
  EXPECT_EQ(list.ItemAt({5, 5}), -1);
  EXPECT_EQ(list.RowAt({5, 5}, 30), -1);
  EXPECT_EQ(list.RowsPerPage(), 0);
  list.ScrollIntoView(20);
  // Without a row height no scroll position can be worked out, so the row index is kept until a
  // refresh knows one.
  EXPECT_EQ(list.pendingScrollB, 20);
  YControlEvent key;
  key.type = E::kKeyDown;
  key.key = YScrollBar::kVkPageDown;
  // A page of 0 rows must be survived here; the call only has to return.
  list.ProcessEvent(key);
  // Items of height 0 in a style without a default row height keep it at 0.
  list.Refresh();
  EXPECT_EQ(list.rowHeight, 0);
  EXPECT_EQ(list.pendingScrollB, 20);
  // The first refresh with a row height serves the request.
  for (int32_t i = 0; i < 30; ++i) static_cast<Row*>(items->GetItem(i))->height = 14;
  list.Refresh();
  EXPECT_EQ(list.pendingScrollB, -1);
  // The bottom of row 20 is brought to the end of the page: 280 + 14 - 60 - 1 = 233.
  EXPECT_EQ(list.vScrollBar->scrollPos, 20 * 14 + 14 - 60 - 1);
}

TEST(ListBox, SingleSelectionFollowsClicksAndKeys) {
  ListFixture f(10);
  f.Click(2);
  EXPECT_EQ(f.list->GetCurrentItem(), 2);
  EXPECT_EQ(f.Deliver(), (std::vector<std::string>{"select"}));
  struct Step {
    int32_t key;
    int32_t want;
  };
  // The steps build on each other, starting at row 2. Page Down goes from 0 to 0 + 6, and Left and
  // Right do nothing in a single column.
  const Step steps[] = {{E::kVkDown, 3},          {E::kVkUp, 2},
                        {YScrollBar::kVkEnd, 9},  {YScrollBar::kVkHome, 0},
                        {YScrollBar::kVkPageDown, 6},  // 60 / 10 rows a page
                        {E::kVkLeft, 6},          {E::kVkRight, 6},
                        {E::kVkUp, 5}};
  for (const Step& s : steps) {
    f.KeyDown(s.key);
    // Read without running the posted events: the current item changes at once, and only the
    // notification waits.
    EXPECT_EQ(f.list->GetCurrentItem(), s.want) << s.key;
  }
  // Keeping the current row in view scrolls the list.
  f.KeyDown(YScrollBar::kVkEnd);
  // The last row's bottom is row top + row height - page - 1.
  EXPECT_EQ(f.list->vScrollBar->scrollPos, 90 + 10 - 60 - 1);
  // With the list scrolled by 39, y 55 is pixel 94 of the content, which lies in row 9.
  EXPECT_EQ(f.list->ItemAt({5, 55}), 9);
  // Return on an item without check box activates it.
  f.Deliver();
  // The select events from the keys above have been cleared, so the log shows what Return alone
  // does.
  f.KeyDown(E::kVkEnter);
  EXPECT_EQ(f.Deliver(), (std::vector<std::string>{"activate"}));
}

TEST(ListBox, ComputedColumnsShareTheWidthAndArrowsWalkTheGrid) {
  ListFixture f(10, 10, YListBox::kComputeColumns);
  // Without a measured caption width each column needs 20 pixels: min(10, 84 / 20) = 4.
  EXPECT_EQ(f.list->columnCount, 4);
  // The client width is shared out evenly: 84 / 4 = 21.
  EXPECT_EQ(f.list->columnWidth, 21);
  // Ten items in four columns fill three rows, the last one only partly.
  EXPECT_EQ(f.list->vScrollBar->maximum, 3 * 10 - 1);
  // x 45 falls in column 45 / 21 = 2 and y 16 in row 1, so the item is 1 * 4 + 2 = 6.
  EXPECT_EQ(f.list->ItemAt({21 * 2 + 3, 16}), 6);
  // Down moves by a whole row of four items, from 0 to 4, while Left and Right move by one.
  f.KeyDown(E::kVkDown);
  EXPECT_EQ(f.list->GetCurrentItem(), 4);
  f.KeyDown(E::kVkRight);
  EXPECT_EQ(f.list->GetCurrentItem(), 5);
  f.KeyDown(E::kVkLeft);
  EXPECT_EQ(f.list->GetCurrentItem(), 4);
  f.KeyDown(E::kVkDown);
  f.KeyDown(E::kVkDown);
  // From 4 the first Down reaches 8. The second would reach 12, past the end, and stops at the
  // last item, 9.
  EXPECT_EQ(f.list->GetCurrentItem(), 9);
}

TEST(ListBox, ShiftAndCtrlExtendAndToggleTheMultiSelection) {
  ListFixture f(10, 10, YListBox::kMultiSelect);
  EXPECT_EQ(f.Selected(), (std::vector<int32_t>{0}));  // kept one selected
  f.Click(2);
  EXPECT_EQ(f.Selected(), (std::vector<int32_t>{2}));
  f.Click(4, E::kShift);
  EXPECT_EQ(f.Selected(), (std::vector<int32_t>{2, 3, 4}));
  // A Shift click extends from the anchor but doesn't move it, so a further one would start at 2
  // again.
  EXPECT_EQ(f.list->anchor, 2);
  f.Click(3, E::kControl);
  // The Ctrl click removes item 3 from the selection but still makes it current, which is why the
  // next Down lands on 4.
  EXPECT_EQ(f.Selected(), (std::vector<int32_t>{2, 4}));
  // Arrow keys move the anchor; Shift then selects from the last navigated item.
  f.KeyDown(E::kVkDown);
  EXPECT_EQ(f.Selected(), (std::vector<int32_t>{4}));
  f.Click(1, E::kShift);
  // The range runs backwards, from item 4 up to the click on 1, and item 1 becomes current for the
  // step below.
  EXPECT_EQ(f.Selected(), (std::vector<int32_t>{1, 2, 3, 4}));
  // Clicking the current item of a fully selected list deselects all.
  f.KeyDown(YListBox::kVkA, E::kControl);
  EXPECT_TRUE(f.list->AreAllSelected());
  f.Click(1);
  EXPECT_TRUE(f.Selected().empty());
  // Escape clears the selection; the next refresh selects the current item again.
  f.Click(5);
  f.KeyDown(E::kVkEscape);
  EXPECT_TRUE(f.Selected().empty());
  f.list->Refresh();
  EXPECT_EQ(f.Selected(), (std::vector<int32_t>{5}));
}

TEST(ListBox, ReturnAndClicksOnTheCheckBoxToggleChecks) {
  ListFixture f(4);
  RowStyle style;
  // This style gives the check boxes 8 pixels, so there is an area to click.
  f.window->style = &style;
  f.list->viewOptions |= YScrollView::kItemChecks;
  f.list->Refresh();
  f.Deliver();
  // Only the unchecked state 0 turns into 1; both 1 and 2 go back to 0.
  for (int32_t from : {0, 1, 2}) {
    f.list->GetItem(0)->SetCheck(from);
    f.KeyDown(E::kVkEnter);
    EXPECT_EQ(f.list->GetItem(0)->GetCheck(), from == 0 ? 1 : 0) << from;
    // On an item with a check box Return toggles instead of activating, so no "activate" is
    // logged.
    EXPECT_EQ(f.Deliver(), (std::vector<std::string>{"check item0"}));
  }
  // A press on the check box of row 1 toggles it without moving the current item.
  const YRect box = f.list->GetCheckBoxRect(f.list->GetItemRect(1));
  f.native->Press(E::kLeftDown, box.left + 1, box.top + 1, E::kLeftButton);
  // Checked before any release is sent: the press alone toggles the box.
  EXPECT_EQ(f.list->GetItem(1)->GetCheck(), 1);
  EXPECT_EQ(f.list->GetCurrentItem(), 0);
  EXPECT_EQ(controltest::CursorAt(*f.list, {box.left + 1, box.top + 1}), YListBox::kCursorHand);
  // An item that can't be selected changes the cursor over its box from the hand to the forbidden
  // sign.
  f.list->GetItem(1)->SetSelectable(false);
  EXPECT_EQ(controltest::CursorAt(*f.list, {box.left + 1, box.top + 1}), YListBox::kCursorForbidden);
  f.window->style = &f.style;
}

TEST(ListBox, DraggingSelectedItemsKeepsTheirOrderAndPacksAtTheEnds) {
  struct Case {
    int32_t from, to;
    std::vector<int32_t> places;  // of items 1, 2 and 5 afterwards
  };
  // Items 1, 2 and 5 of ten selected: down by 3, and up by 3 past the top.
  const Case cases[] = {{1, 4, {4, 5, 8}}, {5, 2, {0, 1, 2}}};
  // The first case shifts all three by 3: 1, 2 and 5 go to 4, 5 and 8. In the second 5 goes to 2,
  // while 1 and 2 would land at -2 and -1 and are packed at 0 and 1 instead, still in their order.
  for (const Case& c : cases) {
    ListFixture f(10, 10, YListBox::kMultiSelect | YListBox::kItemMovable);
    f.Click(1);
    f.Click(2, E::kControl);
    f.Click(5, E::kControl);
    ASSERT_EQ(f.Selected(), (std::vector<int32_t>{1, 2, 5}));
    const YPoint from = f.RowPoint(c.from);
    const YPoint to = f.RowPoint(c.to);
    // A Ctrl press inverts the item: press twice to keep it selected and current.
    f.Click(c.from, E::kControl);
    f.native->Press(E::kLeftDown, from.x, from.y, E::kLeftButton | E::kControl);
    ASSERT_EQ(f.Selected(), (std::vector<int32_t>{1, 2, 5}));
    // Drops the select events of the preparation, so that the final log holds the drag alone.
    f.Deliver();
    // The items move while the button is still down; their places are read before the release.
    f.native->MouseMove(to.x, to.y, E::kLeftButton);
    std::vector<int32_t> places;
    for (const char* name : {"item1", "item2", "item5"}) places.push_back(f.list->FindItemByName(T(name)));
    EXPECT_EQ(places, c.places) << f.Order();
    EXPECT_EQ(f.list->GetCurrentItem(), c.to);
    f.native->Press(E::kLeftUp, to.x, to.y);
    const std::string move = "move " + std::to_string(c.from) + ">" + std::to_string(c.to);
    const std::string finished = "finished " + std::to_string(c.from) + ">" + std::to_string(c.to);
    // The select event comes once, after the drag has finished, and not in between.
    EXPECT_EQ(f.Deliver(), (std::vector<std::string>{move, finished, "select"}));
  }
}

TEST(ListBox, ADoubleClickFollowedByADragDoesNotReorder) {
  ListFixture f(5, 10, YListBox::kItemMovable);
  const YPoint p = f.RowPoint(1);
  const YPoint q = f.RowPoint(3);
  // The second press of a double click arrives as its own event type and must not start a drag.
  f.native->Press(E::kLeftDoubleClick, p.x, p.y, E::kLeftButton);
  f.native->MouseMove(q.x, q.y, E::kLeftButton);
  EXPECT_EQ(f.Order(), "0,1,2,3,4");
  f.native->Press(E::kLeftUp, q.x, q.y);
  // The same movement after an ordinary press does reorder: item 1 goes to place 3. This shows
  // that the double click alone made the difference.
  f.native->Press(E::kLeftDown, p.x, p.y, E::kLeftButton);
  f.native->MouseMove(q.x, q.y, E::kLeftButton);
  EXPECT_EQ(f.Order(), "0,2,3,1,4");
}

TEST(ListBox, WheelScrollsOnlyWithoutModifiers) {
  // 30 rows of 10 pixels exceed the 60 visible ones by far, so there is still room to scroll when
  // the Ctrl wheel is ignored.
  ListFixture f(30);
  f.native->Wheel(5, 5, -120);
  const int32_t scrolled = f.list->vScrollBar->scrollPos;
  EXPECT_GT(scrolled, 0);
  f.native->Wheel(5, 5, -120, E::kControl);
  EXPECT_EQ(f.list->vScrollBar->scrollPos, scrolled);
}

std::unique_ptr<YXmlItem> Element(const char* name) {
  auto e = std::make_unique<YXmlItem>();
  e->name = T(name);
  return e;
}

void Set(YXmlItem& item, const char* key, int32_t value) {
  YVariant v;
  v.SetInt32(value);
  item.SetAttribute(YHashedName(T(key)), v);
}

void SetText(YXmlItem& item, const char* key, const char* text) {
  YVariant v;
  v.SetText(T(text));
  item.SetAttribute(YHashedName(T(key)), v);
}

// Gives null when the type is unknown, when no child was added, or when the new child isn't a list
// box. The new control is taken as the parent's last child.
YListBox* CreateListBox(YControl* parent, const YXmlItem& element) {
  GetGlobals().EnsureGuiTypes();
  auto* types = static_cast<YGuiTypeRegistry*>(GetGlobals().GetGuiTypes());
  YGuiTypeCreator* creator = types->FindControlCreator(T("listbox"));
  if (creator == nullptr) return nullptr;
  const int32_t before = parent->GetChildCount();
  creator->Create(parent, element, true);
  return parent->GetChildCount() > before
             ? dynamic_cast<YListBox*>(parent->GetChild(parent->GetChildCount() - 1))
             : nullptr;
}

TEST(ListBox, ADescriptionBuildsItsItemsAndTheCurrentOne) {
  // 2 is the last of the three items; 5 is out of range and leaves the current item at 0.
  for (int32_t selected : {2, 5}) {
    auto description = Element("listbox");
    Set(*description, "selected", selected);
    Set(*description, "checkboxes", 1);
    for (const char* text : {"One", "Two", "Three"}) {
      YXmlItem* item = description->AppendSubItem(T("item"));
      SetText(*item, "text", text);
    }
    // One item goes without a box although the list shows them, so the item's own attribute has
    // the last word.
    Set(*description->subItems.last, "hascheckbox", 0);
    Set(*description->subItems.first, "check", 1);
    Tree t;
    YListBox* list = CreateListBox(t.window, *description);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetCurrentItem(), selected == 2 ? 2 : 0);
    EXPECT_TRUE(list->ShowsChecks());
    EXPECT_TRUE(list->GetItem(0)->HasCheckBox());
    EXPECT_FALSE(list->GetItem(2)->HasCheckBox());
    EXPECT_EQ(list->GetItem(0)->GetCheck(), 1);
    // The lookup by name ignores case.
    EXPECT_EQ(list->FindItemByName(T("tWO")), 1);
  }
}

// The list's own entries in its saved state; its scroll bars keep their state beside them.
int32_t ItemEntries(const YXmlItem& state) {
  return state.CountSubItemsRecursive(YString("item"));
}

TEST(ListBox, SavedStateFindsItemsByNameAfterAReorder) {
  ListFixture f(5, 10, YListBox::kMultiSelect);
  f.list->viewOptions |= YScrollView::kItemChecks;
  f.Click(1);
  f.Click(3, E::kControl);
  f.list->GetItem(4)->SetCheck(2);
  auto state = Element("state");
  EXPECT_TRUE(f.list->SaveWindowState(*state));
  // The current item is stored by its name rather than its index, which is what lets it survive
  // the reorder below.
  EXPECT_EQ(state->GetAttributeText("selected", YString()), T("item3"));
  // Items 1 and 3 are selected and item 4 is checked; the two items with nothing to remember get
  // no entry.
  EXPECT_EQ(ItemEntries(*state), 3);

  // Moves item 4 to the front, so every other index shifts by one.
  f.list->GetSource()->MoveItem(4, 0);
  f.list->SelectAll(false, false);
  // Index 2 is item 1 by now. Its check is set after saving, so loading has to clear it again.
  f.list->GetItem(2)->SetCheck(1);
  f.list->LoadWindowState(*state);
  EXPECT_EQ(f.Order(), "4,0,1,2,3");
  EXPECT_EQ(f.list->GetCurrentItem(), 4);
  // Items 1 and 3 are found at their new places, 2 and 4, and the saved check of item 4 comes back
  // at index 0.
  EXPECT_EQ(f.Selected(), (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(f.list->GetItem(0)->GetCheck(), 2);
  EXPECT_EQ(f.list->GetItem(2)->GetCheck(), 0);
}

// Items without names: a popup menu's rows.
class Unnamed : public YBasicListItem {
 public:
  int32_t GetHeight(YControl*, int32_t, bool) override { return 10; }
};

TEST(ListBox, ListsWithoutNamesKeepTheirChecksAcrossAStateLoad) {
  Tree t;
  YListBox list(t.window, T("menu"));
  auto* items = new YPointerListSource(true);
  for (int32_t i = 0; i < 3; ++i) items->Add(new Unnamed());
  list.SetSource(items, true);
  list.viewOptions |= YScrollView::kItemChecks;
  list.GetItem(1)->SetCheck(1);
  auto state = Element("state");
  list.SaveWindowState(*state);
  // An entry could not be matched to an item without a name, so neither items nor a selected name
  // are written.
  EXPECT_EQ(ItemEntries(*state), 0);
  EXPECT_FALSE(state->HasAttribute("selected"));
  list.LoadWindowState(*state);
  // The absence of entries must not be taken as "unchecked": the check set before saving stays.
  EXPECT_EQ(list.GetItem(1)->GetCheck(), 1);
}

TEST(ListBox, HelpNamesTheModeAndItsUsage) {
  ListFixture f(2, 10, YListBox::kMultiSelect);
  auto help = Element("help");
  f.list->StoreHelpInfo(*help);
  EXPECT_EQ(help->GetAttributeText("controlname", YString()), T("Multi-selection listbox"));
  // Only the number of help entries is compared, not their texts, so adding or removing one
  // changes this figure.
  EXPECT_EQ(help->subItems.count, 7);
}

TEST(ListSource, MoveItemClampsAndKeepsTheRest) {
  struct Case {
    int32_t count, from, to;
    const char* order;
  };
  // Both positions are limited to the valid range: from 5 becomes 3 in a list of four, and -3 to 9
  // becomes 0 to 3. Moving within a list of one item or none changes nothing and still returns
  // true.
  const Case cases[] = {{4, 5, 0, "3,0,1,2"}, {4, 2, 2, "0,1,2,3"}, {4, -3, 9, "1,2,3,0"},
                        {1, 0, 3, "0"},       {0, 0, 0, ""}};
  for (const Case& c : cases) {
    YPointerListSource source;
    for (int32_t i = 0; i < c.count; ++i) source.Add(new Row("item" + std::to_string(i), 1));
    EXPECT_TRUE(source.MoveItem(c.from, c.to));
    std::string order;
    for (int32_t i = 0; i < source.GetCount(); ++i)
      order += Recorder::Text(source.GetItem(i)).substr(4) + (i + 1 < source.GetCount() ? "," : "");
    EXPECT_EQ(order, c.order) << c.from << ">" << c.to;
    EXPECT_EQ(source.IndexOf(nullptr), -1);
  }
  YBasicListItem fresh;
  uint8_t state = 0;
  fresh.GetState(state);
  EXPECT_EQ(state, 36);
}

}  // namespace
