/*
 * Records what a tree view draws and reports as lines of text that a test can compare. The fixture
 * installs a style and an event receiver that append to separate logs: paint lines stay in the
 * style's log until a test clears them, while Deliver ticks the window and hands over the event
 * lines. Start has to run before input is sent, because it shows the window, arranges the rows and
 * gives the view the focus. Mouse helpers take a pixel x but a row index, and turn the row into a
 * y themselves.
 */
#pragma once
// A tree view in a live window: 10-pixel rows, 8-pixel check boxes, a style that logs the
// tree's lines, expanders, check marks and rows, and a logger of the tree's events.
#include <string>
#include <vector>

#include "../controlbase/control_test_util.h"
#include "gui/controls/yscrollbar.h"
#include "gui/controls/ytreeview.h"
#include "text_util.h"

namespace treetest {

using testutil::T;
using E = YControlEvent;

class TreeStyle : public YFlatTestStyle {
 public:
  // Any metric other than these two reads 0, so no other style spacing shifts the logged
  // coordinates.
  int32_t GetMetric(int32_t index) const override {
    if (index == YTreeView::kMetricItemHeight) return itemHeight;
    if (index == YTreeView::kMetricCheckBoxSize) return 8;
    return 0;
  }
  void PaintTreeLine(YControl*, YDrawer&, int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    log.push_back("line " + std::to_string(x1) + "," + std::to_string(y1) + "-" + std::to_string(x2) + "," +
                  std::to_string(y2));
  }
  void PaintTreeExpander(YControl*, YDrawer&, YRect r, int32_t, int32_t, bool open) override {
    log.push_back("expander " + std::to_string(r.left) + "," + std::to_string(r.top) + (open ? " open" : " closed"));
  }
  void PaintCheckIcon(YDrawer&, int32_t state, YRect r) override {
    log.push_back("check " + std::to_string(state) + " at " + std::to_string(r.left) + "," + std::to_string(r.top));
  }
  void PaintListItem(YControl*, YDrawer&, YRect, int32_t flags, bool current) override {
    if (current) log.push_back("current row flags " + std::to_string(flags));
  }
  std::vector<std::string> log;
  int32_t itemHeight = 10;
};

// A named item; its key is its caption.
class Item : public YTreeViewItem {
 public:
  explicit Item(const std::string& text) : key(T(text.c_str())) {}
  YString GetKey() const override { return key; }
  YCaptionHandle GetRowCaption() const override { return YCaptionHandle(key, YCaptionHandle::kValueFlags); }
  Item* Add(const std::string& text) { return static_cast<Item*>(AddChild(new Item(text))); }
  YString key;
};

// A null item gives "none", so an event without an item still leaves a comparable line.
inline std::string KeyOf(const YTreeViewItem* item) {
  return item != nullptr ? testutil::S(item->GetKey()) : "none";
}

class Events : public YEventReceiver {
 public:
  void OnChange(YEventArgs*) { log.push_back("change"); }
  void OnCheck(YTreeEventArgs* a) { log.push_back("check " + KeyOf(a->item)); }
  void OnOpen(YTreeEventArgs* a) { log.push_back("open " + KeyOf(a->item)); }
  std::vector<std::string> log;
};

// The view at (0, 0), 100 x 60 with its 16-pixel bar: a client area 84 wide, six rows.
template <typename View>
struct Fixture : controltest::Tree {
  Fixture() : Tree(200, 200) {
    window->style = &treeStyle;
    view = new View(window, T("tree"));
    view->size = {100, 60};
    // Both corners are inside the rectangle: 0 to 99 is 100 pixels and 0 to 59 is 60.
    view->contentRect = {0, 0, 99, 59};
    view->viewOptions |= YScrollView::kItemChecks;
    view->selectEvent.AddHandler(&events, &Events::OnChange);
    view->checkEvent.AddHandler(&events, &Events::OnCheck);
    view->openEvent.AddHandler(&events, &Events::OnOpen);
  }
  // The window outlives the tree style: it goes back to the base's before the style dies.
  ~Fixture() { window->style = &style; }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;
  // The lines Deliver returns are dropped here, so a test's first own Deliver does not report
  // events from showing and focusing.
  void Start() {
    Show();
    view->ArrangeRows();
    view->SetFocus();
    Deliver();
  }
  // The swap empties the log, so a call returns only the events since the one before.
  std::vector<std::string> Deliver() {
    native->Tick();
    std::vector<std::string> out;
    out.swap(events.log);
    return out;
  }
  std::string Rows() const {
    std::string out;
    for (int32_t i = 0; i < view->GetRowCount(); ++i) out += (i > 0 ? "," : "") + KeyOf(view->GetRow(i));
    return out;
  }
  // Aims 5 pixels below the row's top, less the scroll position: row 3 of 10 pixels scrolled by 20
  // is pressed at y = 15. The position is read again for the release, which therefore stays on the
  // row if the press scrolled the view.
  void Press(int32_t type, int32_t x, int32_t row) {
    native->Press(type, x, row * view->rowHeight + 5 - view->vScrollBar->scrollPos, E::kLeftButton);
    native->Press(E::kLeftUp, x, row * view->rowHeight + 5 - view->vScrollBar->scrollPos, 0);
  }
  void Click(int32_t x, int32_t row) { Press(E::kLeftDown, x, row); }
  void KeyDown(int32_t key) { native->Key(E::kKeyDown, key); }

  TreeStyle treeStyle;
  Events events;
  View* view;
};

}  // namespace treetest
