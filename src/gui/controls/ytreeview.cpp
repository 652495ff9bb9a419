/*
 * Shows a tree of linked items as a scrolled list of rows. RebuildRows flattens the open branches,
 * parents before children, into the row list, and painting, hit tests and key steps work with
 * indices into it. Code that changes open flags or the shape of the tree must therefore call
 * Actualise before the rows are used again. Mouse and key events enter through ProcessEvent and
 * end in SetCurrentNode, ToggleCheck or ToggleOpen, which change the state and post their events
 * to the global queue. The scroll position lives in the vertical scroll bar, and row rectangles
 * are computed from it on demand.
 */
#include "gui/controls/ytreeview.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/ymergesort.h"
#include "gui/controls/yscrollbar.h"
#include "gui/draw/yclipguard.h"
#include "gui/draw/ydrawer.h"
#include "gui/image/yfont.h"
#include "gui/style/ystyle.h"

namespace {

using E = YControlEvent;

// The sort keeps the scratch room off the heap below this many items.
constexpr int32_t kSortHeapFrom = 25600;

}  // namespace

// ---- items ----

YTreeViewItem::~YTreeViewItem() { ClearChildren(); }

// Ranks all items equal; a derived class overrides this to give an order. SortChildren asks only
// whether the result is above zero.
int32_t YTreeViewItem::Compare(const YTreeViewItem& other) const {
  static_cast<void>(other);
  return 0;
}

// The parent takes the child over and deletes it in ClearChildren unless told to keep it. Only the
// child's own depth is set, so a branch has to be attached from the top down for its deeper levels
// to be right.
YTreeViewItem* YTreeViewItem::AddChild(YTreeViewItem* child) {
  if (child == nullptr) return nullptr;
  child->parent = this;
  child->depth = depth + 1;
  child->next = nullptr;
  // The last sibling is looked up before the child joins the array; afterwards the child would
  // find itself.
  child->previous = children.IsEmpty() ? nullptr : children[children.GetCount() - 1];
  if (child->previous != nullptr) child->previous->next = child;
  children.Add(child);
  return child;
}

// With keep set, the items are only unlisted, and deleting them becomes the caller's task.
void YTreeViewItem::ClearChildren(bool keep) {
  // Each slot is emptied before its item goes, so a dying item never sees itself listed.
  for (YTreeViewItem*& child : children) {
    YTreeViewItem* dying = child;
    child = nullptr;
    if (!keep) delete dying;
  }
  children.Clear();
}

// An index out of range throws. The siblings are relinked before the child is deleted, so none of
// them points at freed memory. The row list of a view is not touched, so the view needs Actualise
// afterwards.
void YTreeViewItem::RemoveChildAt(int32_t index, bool keep, bool shrink) {
  if (index < 0 || index >= children.GetCount()) yarray::ThrowIndexOutOfRange();
  YTreeViewItem* child = children[index];
  children.RemoveAt(index, false, shrink);
  RelinkChildren();
  if (!keep) delete child;
}

// Derives the sibling links afresh from the array order, which is the authority after a removal or
// a sort. The first child has no previous and the last no next.
void YTreeViewItem::RelinkChildren() {
  const int32_t n = children.GetCount();
  for (int32_t i = 0; i < n; ++i) {
    YTreeViewItem* child = children[i];
    child->previous = i > 0 ? children[i - 1] : nullptr;
    child->next = i + 1 < n ? children[i + 1] : nullptr;
  }
}

void YTreeViewItem::SortChildren() {
  ymergesort::Sort(children.GetData(), children.GetCount(), kSortHeapFrom,
                   [](YTreeViewItem* left, YTreeViewItem* right) { return left->Compare(*right) > 0; });
  RelinkChildren();
}

// Climbs the parent links, so the cost is the item's depth and not the size of the branch. An item
// counts as below itself; a null ancestor gives false.
bool YTreeViewItem::IsBelowOrSame(const YTreeViewItem* ancestor) const {
  for (const YTreeViewItem* item = this; item != nullptr; item = item->parent) {
    if (item == ancestor) return true;
  }
  return false;
}

// ---- the view ----

YTreeView::YTreeView(YControl* parentControl, const YString& controlName)
    : YScrollView(parentControl, controlName) {
  if (YStyle* s = GetStyle()) itemHeight = s->GetMetric(kMetricItemHeight);
  controlType = kControlControl;
  // Scrolling needs a repaint but no rebuild, since the row list does not depend on the scroll
  // position.
  vScrollBar->changeEvent.AddHandler(this, &YTreeView::OnScrolled);
}

YTreeView::~YTreeView() { DeleteRoot(); }

// A root that is not owned is just forgotten. The rows and the current item may still point into
// the old tree, so a caller that keeps the view alive must clear them, as SetRoot does.
void YTreeView::DeleteRoot() {
  if ((treeOptions & kOwnsRoot) != 0) delete root;
  root = nullptr;
}

void YTreeView::OnScrolled(YEventArgs* args) {
  static_cast<void>(args);
  Invalidate();
}

void YTreeView::SetRoot(YTreeViewItem* newRoot, bool owned) {
  // The old root goes before the ownership bit is rewritten, because DeleteRoot reads that bit for
  // the old root. Passing the same root again deletes nothing and only updates its ownership.
  if (newRoot != root) DeleteRoot();
  root = newRoot;
  treeOptions = owned ? static_cast<uint8_t>(treeOptions | kOwnsRoot)
                      : static_cast<uint8_t>(treeOptions & ~kOwnsRoot);
  // These pointers lead into the tree just replaced and would dangle. Before the window is laid
  // out the rows stay empty, and UpdateGeometry fills them later.
  current = nullptr;
  pendingReveal = nullptr;
  rows.Clear();
  if (window != nullptr && window->flags.windowLaidOut != 0) Actualise();
}

// A linear search by pointer; -1 means null or an item not listed, such as one in a closed branch.
int32_t YTreeView::FindRow(const YTreeViewItem* item) const {
  if (item == nullptr) return -1;
  const int32_t n = rows.GetCount();
  for (int32_t i = 0; i < n; ++i) {
    if (rows[i] == item) return i;
  }
  return -1;
}

void YTreeView::PostChange() {
  YEventArgs args;
  args.sender = this;
  selectEvent.Post(&GlobalEventQueue, &args);
}

void YTreeView::PostItemEvent(YEvent<YTreeEventArgs>& event, YTreeViewItem* item) {
  YTreeEventArgs args;
  args.sender = this;
  args.item = item;
  event.Post(&GlobalEventQueue, &args);
}

// ---- rows ----

void YTreeView::ComputeRowHeight() {
  const int32_t units = (viewOptions & kItemHeightInPixels) != 0 ? itemHeight : ScaleY(itemHeight);
  YFont* styleFont = GetStyleFont();
  const int32_t fontHeight = styleFont != nullptr ? static_cast<int32_t>(std::ceil(styleFont->height)) : 0;
  // The tallest of three heights wins. With itemHeight in pixels, a font height of 13.2 rounds up
  // to 14, an item height of 16 beats it, and a style metric of 18 makes the row 18.
  rowHeight = std::max(fontHeight, units);
  if (YStyle* s = GetStyle()) {
    const int32_t metric = s->GetMetric(kMetricItemHeight);
    rowHeight = std::max(rowHeight, (viewOptions & kItemHeightInPixels) != 0 ? metric : ScaleY(metric));
    checkBoxSize = ScaleX(s->GetMetric(kMetricCheckBoxSize));
  }
}

void YTreeView::ListItem(YTreeViewItem* item, bool& currentFound) {
  rows.Add(item);
  if (item == current) currentFound = true;
  if (!item->IsOpen()) return;
  // PrepareChildren comes before the child list is walked, so the loop sees the children as that
  // call leaves them.
  PrepareChildren(item);
  for (YTreeViewItem* child : item->children) ListItem(child, currentFound);
}

void YTreeView::RebuildRows() {
  ComputeRowHeight();
  rows.Clear(false, false);
  bool currentFound = false;
  if (root != nullptr) {
    if (ShowsRoot()) {
      ListItem(root, currentFound);
    } else {
      PrepareChildren(root);
      // With the root hidden only its first child's branch is listed.
      if (root->HasChildren()) ListItem(root->children[0], currentFound);
    }
  }
  const YTreeViewItem* before = current;
  // A current item that is no longer listed gives way to the first row, or to null when there are
  // no rows. No select event is posted for this.
  if (!currentFound) {
    current = rows.IsEmpty() ? nullptr : rows[0];
  }
  const bool kept = currentFound && current == before;
  const int32_t clientHeight = clientRect.bottom - clientRect.top + 1;
  // The product is formed in 64 bits and capped, so a huge tree cannot overflow the bar's range.
  // Ten rows of 18 give 180, hence a range of 0 to 179.
  const int64_t total = std::min<int64_t>(static_cast<int64_t>(rows.GetCount()) * std::max(0, rowHeight), INT_MAX);
  vScrollBar->SetRange(0, static_cast<int32_t>(total - 1), vScrollBar->scrollPos, std::max(1, clientHeight), false);
  // The remembered item is revealed within the new range: scrolled before it, the bar would
  // still clamp to the old rows and the reveal would be lost.
  if (pendingReveal != nullptr) {
    YTreeViewItem* item = pendingReveal;
    // Cleared before the call, because EnsureNodeVisible can rebuild the rows and come back here,
    // where the same item would be taken up again.
    pendingReveal = nullptr;
    EnsureNodeVisible(item);
  }
  // A shown view laid out again keeps its scrolling.
  if (!(kept && flags.geometryValid != 0)) EnsureNodeVisible(current);
}

// Choosing the item that is already current does nothing and posts nothing. With notify false the
// selection moves without an event.
void YTreeView::SetCurrentNode(int32_t row, bool notify) {
  YTreeViewItem* item = GetRow(row);
  if (item == nullptr || item == current) return;
  current = item;
  EnsureNodeVisible(item);
  Invalidate();
  if (notify) PostChange();
}

// What happens depends on the state of the view: without rows the ancestors are opened and the
// rows rebuilt, without a row height the item is remembered for RebuildRows, and a listed item is
// scrolled into view. The item's own open flag is not changed.
void YTreeView::EnsureNodeVisible(YTreeViewItem* item) {
  if (item == nullptr) return;
  auto openAncestors = [this, item] {
    for (YTreeViewItem* a = item->parent; a != nullptr; a = a->parent) a->SetFlag(YTreeViewItem::kOpen, true);
    Actualise();
  };
  if (rows.IsEmpty()) {
    openAncestors();
    return;
  }
  if (rowHeight < 1) {
    pendingReveal = item;
    return;
  }
  const int32_t row = FindRow(item);
  if (row < 0) {
    // Only an item that some ancestor hides is worth the rebuild.
    bool hidden = false;
    for (YTreeViewItem* a = item->parent; a != nullptr; a = a->parent) hidden = hidden || !a->IsOpen();
    if (hidden) openAncestors();
    return;
  }
  // The span is in content pixels: row 5 at a height of 18 covers 90 to 108. The 64-bit sum is
  // capped before it is narrowed.
  const int64_t top = static_cast<int64_t>(row) * rowHeight;
  vScrollBar->ScrollIntoView(static_cast<int32_t>(std::min<int64_t>(top, INT_MAX)),
                             static_cast<int32_t>(std::min<int64_t>(top + rowHeight, INT_MAX)), true);
  Invalidate();
}

void YTreeView::ScrollToRow(int32_t row) {
  const int32_t n = rows.GetCount();
  if (n == 0) return;
  // Out-of-range rows go to the nearest end, so the -1 of a failed FindRow leads to the first row.
  row = std::clamp(row, 0, n - 1);
  if (rowHeight >= 1) {
    const int64_t top = static_cast<int64_t>(row) * rowHeight;
    vScrollBar->ScrollIntoView(static_cast<int32_t>(std::min<int64_t>(top, INT_MAX)),
                               static_cast<int32_t>(std::min<int64_t>(top + rowHeight, INT_MAX)), true);
    Invalidate();
  } else {
    pendingReveal = rows[row];
  }
}

void YTreeView::ToggleCheck(YTreeViewItem* item) {
  if (item == nullptr || !item->IsEnabled()) return;
  // Unchecked becomes 1, and whatever other state the check bits hold becomes 0.
  const uint8_t state = item->GetCheck() == 0 ? 1 : 0;
  item->flags = static_cast<uint8_t>((item->flags & ~YTreeViewItem::kCheckMask) | state);
  const int32_t row = FindRow(item);
  // A check mark does not alter the row list, so repainting this one row is enough. The event is
  // posted even for an item that is not listed.
  if (row >= 0) InvalidateRect(GetRowRect(row));
  PostItemEvent(checkEvent, item);
}

void YTreeView::ToggleOpen(YTreeViewItem* item) {
  if (item == nullptr || !CanOpen(item)) return;
  if (item->IsOpen()) {
    // A selection inside the closing branch moves up to the closed item. Left where it was, it
    // would be missing from the rebuilt list and the selection would jump to the first row.
    if (current != nullptr && current != item && current->IsBelowOrSame(item)) current = item;
    item->SetFlag(YTreeViewItem::kOpen, false);
    OnClosed(item);
  } else {
    item->SetFlag(YTreeViewItem::kOpen, true);
    PrepareChildren(item);
    // The new children need row indices before they can be scrolled to. The last child is revealed
    // first and the item second, so that in a branch taller than the view the item itself has the
    // final say.
    Actualise();
    if (item->HasChildren()) EnsureNodeVisible(item->children[item->children.GetCount() - 1]);
    EnsureNodeVisible(item);
  }
  Actualise();
  PostItemEvent(openEvent, item);
  // The select event follows each toggle, even when the current item stayed the same.
  PostChange();
}

// Null stands for the root. The item itself is not marked, and the rows are not rebuilt. Opening
// goes through all levels, while closing stops at the direct children: their descendants keep
// their flags and reappear as they were when a child is opened again.
void YTreeView::MarkItems(YTreeViewItem* item, bool open) {
  if (item == nullptr) item = root;
  if (item == nullptr) return;
  for (YTreeViewItem* child : item->children) {
    child->SetFlag(YTreeViewItem::kOpen, open);
    if (open) MarkItems(child, true);
  }
}

void YTreeView::SetBranchOpen(YTreeViewItem* item, bool open, bool relayout) {
  if (item == nullptr) item = root;
  if (item == nullptr) return;
  MarkItems(item, open);
  // The ancestors get the same mark as the children, so closing a branch also closes the path
  // above it. The item's own flag stays.
  for (YTreeViewItem* a = item->parent; a != nullptr; a = a->parent) a->SetFlag(YTreeViewItem::kOpen, open);
  if (relayout) Actualise();
}

// Clears the check and open bits of the item and its whole branch, including closed parts. Unlike
// MarkItems, null does nothing here. No events are posted and the rows are not rebuilt.
void YTreeView::ResetStates(YTreeViewItem* item) {
  if (item == nullptr) return;
  item->flags &= static_cast<uint8_t>(~(YTreeViewItem::kCheckMask | YTreeViewItem::kOpen));
  for (YTreeViewItem* child : item->children) ResetStates(child);
}

// ---- geometry and the control operations ----

YRect YTreeView::GetRowRect(int32_t row) const {
  // With a client top of 2, rows of 18 and a scroll position of 30, row 3 starts at 2 + 54 - 30 =
  // 26 and ends at 43, bottom included. Clamping to half the integer range leaves room to add the
  // row height.
  const int64_t top = clientRect.top + static_cast<int64_t>(row) * rowHeight - vScrollBar->scrollPos;
  const int32_t t = static_cast<int32_t>(std::clamp<int64_t>(top, INT_MIN / 2, INT_MAX / 2));
  return {clientRect.left, t, clientRect.right, t + rowHeight - 1};
}

int32_t YTreeView::RowAtLocal(YPoint local) const {
  // RowAt expects coordinates that include the window position, so the local point is shifted back
  // first.
  return RowAt({local.x + windowPosition.x, local.y + windowPosition.y}, rows.GetCount());
}

bool YTreeView::OnCheckBox(const YTreeViewItem* item, int32_t localX) const {
  if (!ShowsChecks() || !item->HasCheckBox()) return false;
  // With a client left of 0, a margin of 4 and an indent of 16, the box of a level 2 item starts
  // at 36. At a size of 13 the zone runs to 49, both ends included.
  const int64_t left = static_cast<int64_t>(clientRect.left) + leftMargin + static_cast<int64_t>(LevelOf(item)) * indent;
  return localX >= left && localX <= left + checkBoxSize;
}

bool YTreeView::OnExpander(YTreeViewItem* item, int32_t localX) {
  if (!CanOpen(item)) return false;
  // The expander sits one indent left of the check box: with the same numbers it covers 20 to 36.
  // Pixel 36 belongs to both zones, and PressAt asks for the check box first on a left press.
  const int64_t left =
      static_cast<int64_t>(clientRect.left) + leftMargin + static_cast<int64_t>(LevelOf(item) - 1) * indent;
  return localX >= left && localX <= left + indent;
}

YExtent YTreeView::GetMinimalSize() {
  // The size can be asked for before the first layout, so the row height is computed here and not
  // taken as given.
  ComputeRowHeight();
  const int64_t height = static_cast<int64_t>(minVisibleRows) * rowHeight;
  return {0, static_cast<int32_t>(std::clamp<int64_t>(height, 0, INT_MAX))};
}

void YTreeView::UpdateGeometry() {
  // The base comes first, because the rebuild takes the scroll bar's page size from the client
  // rectangle.
  YScrollView::UpdateGeometry();
  RebuildRows();
}

void YTreeView::Actualise() {
  RebuildRows();
  Invalidate();
}

// ---- painting ----

void YTreeView::Paint(YDrawer& drawer) {
  if (rowHeight <= 0 || rows.IsEmpty()) return;
  YClipGuard clip(drawer, clientRect, true);
  if (clip.IsEmpty()) return;
  const YRect outer = drawer.GetClipRect();
  const int32_t n = rows.GetCount();
  // Starts at the first row that is partly visible: a scroll position of 40 with rows of 18 gives
  // row 2. The check for a positive row height above also protects this division.
  for (int32_t i = std::max(0, vScrollBar->scrollPos / rowHeight); i < n; ++i) {
    YRect r = GetRowRect(i);
    if (r.top > outer.bottom) break;
    r.left += 2;
    r.right -= 2;
    // Each row starts again from the outer clip; narrowing the previous row's clip would leave
    // nothing to paint.
    YClipGuard row(drawer, outer, false);
    row.SetRect(r, true);
    if (!row.IsEmpty()) PaintTreeRow(drawer, r, drawer.GetClipRect(), i);
  }
}

void YTreeView::PaintTreeRow(YDrawer& drawer, YRect r, YRect clip, int32_t row) {
  static_cast<void>(clip);
  YTreeViewItem* item = GetRow(row);
  if (item == nullptr) return;
  YStyle* s = GetStyle();
  uint8_t visual = 0;
  GetVisualState(visual);
  if (!item->IsEnabled()) visual &= static_cast<uint8_t>(~1u);
  const YVisualState saved = drawer.GetState();
  drawer.SetState(visual);
  const bool isCurrent = item == current;
  // The selected bit is derived at paint time and never taken from the stored flags. A disabled
  // current item is painted without it, though the style is still told that it is current.
  uint8_t itemFlags = item->flags & static_cast<uint8_t>(~YTreeViewItem::kPaintedSelected);
  if (isCurrent && item->IsEnabled()) itemFlags |= YTreeViewItem::kPaintedSelected;
  if (s != nullptr) s->PaintListItem(this, drawer, r, itemFlags, isCurrent);
  const int32_t level = LevelOf(item);
  const int32_t textBase = r.left + leftMargin + level * indent;
  const bool check = ShowsChecks() && item->HasCheckBox();
  // Centred in the row: with a top of 26, a height of 18 and a box of 13, it runs from 26 + 9 - 6
  // = 29 to 41.
  YRect box{textBase, r.top + rowHeight / 2 - checkBoxSize / 2, textBase + checkBoxSize - 1, 0};
  box.bottom = box.top + checkBoxSize - 1;
  const int32_t textLeft = check ? box.right + checkBoxGap : textBase;
  if (treeLines != 0 && s != nullptr) {
    int32_t x = r.left + leftMargin + (level - 1) * indent + lineOffset;
    const int32_t middle = r.top + rowHeight / 2;
    // The vertical line runs through the row when a sibling follows and stops at the middle for
    // the last one, which forms the corner.
    s->PaintTreeLine(this, drawer, x, r.top, x, item->next != nullptr ? r.bottom : middle);
    s->PaintTreeLine(this, drawer, x, middle, textBase - lineGap, middle);
    if (CanOpen(item)) {
      const int32_t h = expanderSize / 2;
      const YRect open{x - h, middle - h, x - h + expanderSize, middle - h + expanderSize};
      s->PaintTreeExpander(this, drawer, open, x, middle, item->IsOpen());
    }
    // Each step up moves one indent to the left. A line is drawn only where that ancestor has a
    // later sibling to connect to, and a hidden root has no column.
    for (const YTreeViewItem* a = item->parent; a != nullptr; a = a->parent) {
      if (a == root && !ShowsRoot()) break;
      x -= indent;
      if (a->next != nullptr) s->PaintTreeLine(this, drawer, x, r.top, x, r.bottom);
    }
  }
  YCaptionHandle text = GetItemCaption(item);
  if (YCaption* c = text.Get()) c->Paint(text, drawer, {textLeft, r.top, r.right, r.bottom}, nullptr, 255);
  if (check && s != nullptr) s->PaintCheckIcon(drawer, item->GetCheck(), box);
  drawer.SetState(saved);
}

// ---- input ----

int32_t YTreeView::PressAt(YControlEvent& event) {
  const int32_t x = event.position.x - windowPosition.x;
  const int32_t y = event.position.y - windowPosition.y;
  // Returning 0 hands the press on to the base. With no rows at all, a press inside the client
  // area still counts as handled.
  if (x < clientRect.left || x > clientRect.right || y < clientRect.top || y > clientRect.bottom) return 0;
  if (rows.IsEmpty()) return 1;
  const int32_t row = RowAtLocal({x, y});
  // Below the last row lies no item: the press is the base's.
  if (row < 0) return 0;
  YTreeViewItem* item = rows[row];
  if (event.type == E::kLeftDown && OnCheckBox(item, x)) {
    ToggleCheck(item);
    return 1;
  }
  if (OnExpander(item, x)) {
    ToggleOpen(item);
    return 1;
  }
  if ((treeOptions & kExpandOnSelect) != 0) {
    // Closing without a rebuild lets the path to the pressed item be opened first, so the rows are
    // built once from the final flags. The item becomes current before that rebuild, which keeps
    // the selection on it.
    if ((treeOptions & kCollapseOthersOnSelect) != 0) SetBranchOpen(root, false, false);
    for (YTreeViewItem* a = item; a != nullptr; a = a->parent) a->SetFlag(YTreeViewItem::kOpen, true);
    if (item != current) {
      current = item;
      PostChange();
    }
    Actualise();
    ScrollToRow(FindRow(item));
    return 1;
  }
  SetCurrentNode(row, true);
  if (event.type == E::kLeftDoubleClick) ToggleOpen(item);
  return 1;
}

int32_t YTreeView::HandleKeyDown(YControlEvent& event) {
  if (current == nullptr) return YControl::ProcessEvent(event);
  const int32_t row = FindRow(current);
  const int32_t n = rows.GetCount();
  const int32_t page = RowsPerPage();
  switch (event.key) {
    case E::kVkEnter:
      ToggleOpen(current);
      return 1;
    case kVkSpace:
      if (ShowsChecks() && current->HasCheckBox()) {
        ToggleCheck(current);
      } else {
        ToggleOpen(current);
      }
      return 1;
    case YScrollBar::kVkPageUp:
      // Paging stops at the ends: from row 3 with a page of 10 it goes to row 0. Here and with the
      // arrows the key counts as handled even when the selection cannot move.
      SetCurrentNode(std::clamp(row - page, 0, std::max(0, n - 1)), true);
      return 1;
    case YScrollBar::kVkPageDown:
      SetCurrentNode(std::clamp(row + page, 0, std::max(0, n - 1)), true);
      return 1;
    case YScrollBar::kVkEnd:
      SetCurrentNode(n - 1, true);
      return 1;
    case YScrollBar::kVkHome:
      SetCurrentNode(0, true);
      return 1;
    case E::kVkUp:
      if (row > 0) SetCurrentNode(row - 1, true);
      return 1;
    case E::kVkDown:
      if (row < n - 1) SetCurrentNode(row + 1, true);
      return 1;
    default:
      return YControl::ProcessEvent(event);
  }
}

int32_t YTreeView::ProcessEvent(YControlEvent& event) {
  if (root == nullptr) return YControl::ProcessEvent(event);
  switch (event.type) {
    case E::kLeftDown:
    case E::kLeftDoubleClick:
      if (PressAt(event) != 0) {
        // The press still focuses the tree and starts no window move.
        YControl::ProcessEvent(event);
        return 1;
      }
      break;
    case E::kMouseWheel:
      // A wheel turn that does not scroll the view goes on to the base.
      if (ScrollByWheel(event)) return 1;
      break;
    case E::kKeyDown:
      return HandleKeyDown(event);
    case E::kKeyUp:
      // The releases of the keys that HandleKeyDown takes are swallowed too, so the base does not
      // see a key go up without its press.
      switch (event.key) {
        case E::kVkEnter:
        case kVkSpace:
        case YScrollBar::kVkPageUp:
        case YScrollBar::kVkPageDown:
        case YScrollBar::kVkEnd:
        case YScrollBar::kVkHome:
        case E::kVkUp:
        case E::kVkDown:
          return 1;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return YControl::ProcessEvent(event);
}

int32_t YTreeView::GetCursorAt(YPoint point, const YCursorImage*& description) {
  if (root != nullptr) {
    const int32_t row = RowAtLocal(point);
    if (YTreeViewItem* item = GetRow(row)) {
      // Uses the same hit tests as PressAt, so the hand appears over the zones that toggle
      // something. Elsewhere the base chooses the cursor.
      if (OnCheckBox(item, point.x) || OnExpander(item, point.x)) return kCursorHand;
    }
  }
  return YControl::GetCursorAt(point, description);
}
