/*
 * Shows the items of a source as rows in one or more columns and turns mouse and key input into a
 * current item, selections, checks and moved rows. Refresh is the hub: it brings the current index
 * into range, computes row height and columns and sets the scroll range, and painting, hit test
 * and scrolling rely on those values. The current index sits behind a pointer that may refer to
 * storage outside the list. With multi-select the selection lives in the items themselves;
 * otherwise the current item is the selection.
 */
#include "gui/controls/ylistbox.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "gui/controlbase/ycontrolpainter.h"
#include "gui/controls/yscrollbar.h"
#include "gui/controls/ystyleitems.h"
#include "gui/draw/yclipguard.h"
#include "gui/draw/ydrawer.h"
#include "gui/image/yfont.h"
#include "gui/style/ystyle.h"

namespace {

// Rows, bars and marks blend over what the style painted.
constexpr YBlendMode kPaintMode = YBlendMode::AlphaBlend;

using E = YControlEvent;

// Empty because right lies before left, which is what InvalidateItem tests.
constexpr YRect kNoRect{0, 0, -1, -1};

bool Contains(YRect r, int32_t x, int32_t y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

}  // namespace

YListBox::YListBox(YControl* parentControl, const YString& controlName)
    : YScrollView(parentControl, controlName) {
  controlType = kControlControl;
  vScrollBar->changeEvent.AddHandler(this, &YListBox::OnScrolled);
}

YListBox::~YListBox() {
  // The source is deleted here only if it was handed over as owned; otherwise the caller keeps it
  // alive while the list uses it.
  if ((options & kOwnsSource) != 0) delete source;
}

void YListBox::OnScrolled(YEventArgs* args) {
  static_cast<void>(args);
  Invalidate();
}

void YListBox::SetSource(YListSource* newSource, bool owned) {
  // Setting the same source again changes nothing, not even the ownership flag.
  if (newSource == source) return;
  // Has to come before the flag is rewritten: at this point it still describes the old source.
  if ((options & kOwnsSource) != 0) delete source;
  source = newSource;
  if (owned) {
    options |= kOwnsSource;
  } else {
    options &= static_cast<uint8_t>(~kOwnsSource);
  }
  Refresh();
}

// A null source counts as empty. Loops that run up to this count can therefore use source without
// a test of their own.
int32_t YListBox::GetCount() const { return source != nullptr ? std::max(0, source->GetCount()) : 0; }

YListItem* YListBox::GetItem(int32_t index) const {
  return index >= 0 && index < GetCount() ? source->GetItem(index) : nullptr;
}

// Takes 64 bits so that callers can add a page to an index without overflow. An empty list gives
// 0, which is not a valid item; GetItem then returns null.
int32_t YListBox::ClampIndex(int64_t index) const {
  const int32_t count = GetCount();
  if (count <= 0) return 0;
  return static_cast<int32_t>(std::clamp<int64_t>(index, 0, count - 1));
}

void YListBox::PostSelection() {
  YEventArgs args;
  args.sender = this;
  selectEvent.Post(&GlobalEventQueue, &args);
}

// ---- current item and selection ----

void YListBox::BindCurrentItem(int32_t* storage, int32_t index, bool notify) {
  if (source == nullptr || index < 0 || index >= GetCount()) return;
  // Only the pointer is kept, so outside storage must live as long as it is bound. Null selects
  // the list's own field.
  int32_t* target = storage != nullptr ? storage : &ownCurrent;
  // Both must match: the same index in other storage is still a new binding and has to be written
  // there.
  if (target == current && *current == index) return;
  current = target;
  *current = index;
  currentChanged = 1;
  // The anchor is the fixed end of a later Shift selection, so it follows each ordinary change of
  // the current item.
  anchor = index;
  Invalidate();
  ScrollIntoView(index);
  if (notify) PostSelection();
}

void YListBox::SetCurrentItem(int32_t index, bool notify) { BindCurrentItem(current, index, notify); }

void YListBox::DeselectAll() {
  const int32_t count = GetCount();
  for (int32_t i = 0; i < count; ++i) source->GetItem(i)->SetSelected(false);
  Invalidate();
}

void YListBox::SelectItem(int32_t index, bool notify) {
  if (!IsMultiSelect()) {
    SetCurrentItem(index, notify);
    return;
  }
  if (index < 0 || index >= GetCount()) return;
  // The current item moves silently and the flags change silently, so the caller's notify leads to
  // one event for the whole step. In multi-select that event is posted even if the item was
  // already the selected one.
  SetCurrentItem(index, false);
  DeselectAll();
  SetItemSelected(index, true, false);
  if (notify) PostSelection();
}

void YListBox::SetItemSelected(int32_t index, bool selected, bool notify) {
  if (!IsMultiSelect()) return;
  YListItem* item = GetItem(index);
  if (item == nullptr || item->IsSelected() == selected) return;
  item->SetSelected(selected);
  InvalidateItem(index);
  if (notify) PostSelection();
}

void YListBox::SelectAll(bool selected, bool notify) {
  if (!IsMultiSelect()) return;
  const int32_t count = GetCount();
  for (int32_t i = 0; i < count; ++i) source->GetItem(i)->SetSelected(selected);
  if (notify) PostSelection();
  Invalidate();
}

bool YListBox::AreAllSelected() const {
  const int32_t count = GetCount();
  for (int32_t i = 0; i < count; ++i) {
    if (!source->GetItem(i)->IsSelected()) return false;
  }
  // An empty list counts as completely selected.
  return true;
}

void YListBox::SetItemCheck(int32_t index, int32_t state, bool notify) {
  YListItem* item = GetItem(index);
  if (item == nullptr || item->GetCheck() == state) return;
  item->SetCheck(state);
  InvalidateItem(index);
  if (notify) {
    YEventArgs args;
    args.sender = this;
    // Handlers receive the item itself, not its index.
    args.data = item;
    checkEvent.Post(&GlobalEventQueue, &args);
  }
}

void YListBox::CheckSelectedItems(int32_t state, bool notify) {
  if (!IsMultiSelect()) return;
  const int32_t count = GetCount();
  for (int32_t i = 0; i < count; ++i) {
    YListItem* item = source->GetItem(i);
    if (item->IsSelected() && item->IsSelectable()) SetItemCheck(i, state, notify);
  }
  Invalidate();
}

void YListBox::ToggleItemCheck(int32_t index, bool notify) {
  YListItem* item = GetItem(index);
  if (item == nullptr) return;
  // 0 becomes 1 and any other state, such as 2, becomes 0.
  const int32_t inverse = item->GetCheck() == 0 ? 1 : 0;
  // On a selected item the new state goes to the whole selection, so rows with mixed checks all
  // end up like the inverse of the clicked one. CheckSelectedItems leaves out items that are not
  // selectable.
  if (IsMultiSelect() && item->IsSelected()) {
    CheckSelectedItems(inverse, notify);
    return;
  }
  if (!item->IsSelectable()) return;
  SetItemCheck(index, inverse, notify);
}

uint8_t YListBox::GetItemState(int32_t index) const {
  YListItem* item = GetItem(index);
  // A missing item counts as selectable, with no other flag set.
  if (item == nullptr) return kListItemSelectable;
  uint8_t state = 0;
  item->GetState(state);
  return state;
}

// ---- geometry ----

void YListBox::ComputeRowHeight() {
  // Without a fixed height the tallest item sets the height of all rows, since position and hit
  // test work with one height for the list.
  if (itemHeight <= 0) {
    rowHeight = 0;
    if (source != nullptr) {
      source->Update();
      int32_t width = ClientWidth();
      // Before the control has a usable width the items are measured as if there were no limit, so
      // that a width of 0 or 1 does not make their text wrap.
      if (width < 2) width = INT_MAX;
      const int32_t count = GetCount();
      for (int32_t i = 0; i < count; ++i) {
        YListItem* item = source->GetItem(i);
        int32_t available = width;
        // The check box takes its gap on both sides plus its size from the text.
        if (ShowsChecks() && item->HasCheckBox()) available -= 2 * checkBoxGap + checkBoxSize;
        rowHeight = std::max(rowHeight, item->GetHeight(this, available, i == *current));
      }
    }
  } else {
    const int32_t units = (viewOptions & kItemHeightInPixels) != 0 ? itemHeight : ScaleY(itemHeight);
    YFont* styleFont = GetStyleFont();
    const int32_t fontHeight =
        styleFont != nullptr ? static_cast<int32_t>(std::ceil(styleFont->height)) : 0;
    // A fixed height still gives way to the style's font, and below to the style's default item
    // height.
    rowHeight = std::max(fontHeight, units);
  }
  YStyle* controlStyle = GetStyle();
  if (controlStyle != nullptr) {
    rowHeight = std::max(rowHeight, ScaleY(controlStyle->GetMetric(kMetricDefaultItemHeight)));
    checkBoxSize = ScaleX(controlStyle->GetMetric(kMetricCheckBoxSize));
  }
}

YRect YListBox::GetItemRect(int32_t index) const {
  if (index < 0 || index >= GetCount() || columnCount <= 0) return kNoRect;
  const int64_t row = index / columnCount;
  const int64_t column = index % columnCount;
  YRect r;
  // Computed in 64 bits and clamped, as a long list passes the 32-bit range. With 3 columns of 100
  // and rows of 20, index 7 is in row 2, column 1; scrolled by 15, it starts 100 to the right of
  // the client edge and 40 - 15 = 25 below it.
  const int64_t left = clientRect.left + column * columnWidth;
  const int64_t top = clientRect.top + row * rowHeight - vScrollBar->scrollPos;
  r.left = static_cast<int32_t>(std::clamp<int64_t>(left, INT_MIN, INT_MAX));
  r.top = static_cast<int32_t>(std::clamp<int64_t>(top, INT_MIN, INT_MAX));
  r.right = static_cast<int32_t>(std::clamp<int64_t>(left + columnWidth - 1, INT_MIN, INT_MAX));
  r.bottom = static_cast<int32_t>(std::clamp<int64_t>(top + rowHeight - 1, INT_MIN, INT_MAX));
  return r;
}

int32_t YListBox::ItemAt(YPoint windowPoint) const {
  const int32_t count = GetCount();
  if (count <= 0 || columnWidth <= 0 || rowHeight <= 0 || columnCount <= 0) return -1;
  // The point comes in window coordinates, while GetItemRect returns coordinates of the control.
  const int64_t x = windowPoint.x - windowPosition.x;
  const int64_t y = windowPoint.y - windowPosition.y;
  // Pixels left over by the division belong to the last column: a width of 100 in 3 columns gives
  // 33 each, and x = 99 would otherwise be column 3.
  const int64_t column = std::clamp<int64_t>((x - clientRect.left) / columnWidth, 0, columnCount - 1);
  const int64_t along = y + vScrollBar->scrollPos - clientRect.top;
  // Tested before dividing, because integer division rounds towards zero: -5 / 20 is 0 and would
  // hit the first row.
  if (along < 0) return -1;
  const int64_t index = column + columnCount * (along / rowHeight);
  // The last row may have free cells; a point there gives -1 as well.
  return index >= 0 && index < count ? static_cast<int32_t>(index) : -1;
}

YRect YListBox::GetCheckBoxRect(YRect item) const {
  YRect r;
  r.left = item.left + checkBoxGap;
  // Centres the box in the row: with a row of 20 and a box of 13 it starts 10 - 6 = 4 below the
  // top.
  r.top = item.top + rowHeight / 2 - checkBoxSize / 2;
  r.right = r.left + checkBoxSize - 1;
  r.bottom = r.top + checkBoxSize - 1;
  return r;
}

void YListBox::InvalidateItem(int32_t index) {
  const YRect r = GetItemRect(index);
  if (r.right >= r.left) InvalidateRect(r);
}

void YListBox::ScrollIntoView(int32_t index) {
  const int32_t count = GetCount();
  if (count <= 0) return;
  index = ClampIndex(index);
  // No row height is known yet, so the index waits in pendingScrollB until Refresh has computed
  // one.
  if (rowHeight <= 0) {
    pendingScrollB = index;
    return;
  }
  const int64_t row = columnCount >= 2 ? index / columnCount : index;
  const int64_t top = row * rowHeight;
  const int64_t p = vScrollBar->scrollPos;
  const int64_t g = vScrollBar->page;
  if (top < p || p + g < rowHeight + top - 1) {
    // A row above the view, or taller than the page, goes to the top; one below is brought in at
    // the lower edge.
    int64_t target = (top < p || rowHeight > g) ? top : top + rowHeight - g - 1;
    target = std::max<int64_t>(target, vScrollBar->minimum);
    target = std::min<int64_t>(target, static_cast<int64_t>(vScrollBar->maximum) - vScrollBar->page + 1);
    if (target != p) {
      vScrollBar->scrollPos = static_cast<int32_t>(target);
      vScrollBar->Invalidate();
      // The position was written directly into the bar, so its change handling has to be started
      // here.
      ExecuteOnChange(vScrollBar);
    }
  }
  Invalidate();
}

void YListBox::UpdateGeometry() {
  // Goes first, because Refresh below works with the client size. A drag in progress is dropped.
  YScrollView::UpdateGeometry();
  dragStart = -1;
  dragTarget = -1;
  Refresh();
}

void YListBox::Refresh() {
  if (source == nullptr) {
    vScrollBar->SetRange(0, 1, 0, 1, false);
    vScrollBar->SetEnabled(true);
    vScrollBar->Invalidate();
    vScrollBar->SetEnabled(false);
  } else {
    source->Update();
    const int32_t count = GetCount();
    if (*current < 0) {
      *current = 0;
      currentChanged = 1;
    }
    // Steps over items that cannot be selected, downwards only. If none follows, the index reaches
    // count and the next test sets it to the last item.
    if ((options & kSelectableOnly) != 0) {
      while (*current < count && !source->GetItem(*current)->IsSelectable()) ++*current;
    }
    if (*current >= count) {
      *current = count - 1;
      currentChanged = 1;
    }
    // For an empty list the step above has just stored -1. The current index is therefore 0 and
    // never negative after a refresh with a source, even without items.
    if (*current < 0) {
      *current = 0;
      currentChanged = 1;
    }
    // Needed before the row and scroll calculations below, which use rowHeight.
    ComputeRowHeight();
    const int32_t width = std::max(0, ClientWidth());
    if ((options & kComputeColumns) != 0) {
      if (count > 1) {
        int32_t widest = 0;
        YControlPainter* measurer = window != nullptr ? window->GetPainter() : nullptr;
        YDrawer* drawer = measurer != nullptr ? measurer->CreateDrawer(this) : nullptr;
        for (int32_t i = 0; drawer != nullptr && i < count; ++i) {
          YListItem* item = source->GetItem(i);
          uint8_t state = 0;
          item->GetState(state);
          YCaptionHandle text = item->GetCaption(this, state);
          if (YCaption* c = text.Get()) {
            int32_t w = 0;
            int32_t h = 0;
            c->GetPreferredSize(text, *drawer, w, h);
            widest = std::max(widest, w);
          }
        }
        if (drawer != nullptr) measurer->ReleaseDrawer(this, drawer);
        // Each column needs the widest caption plus 20. With a width of 400, a widest caption of
        // 80 and ten items this gives 4 columns. Without a drawer nothing is measured and widest
        // stays 0.
        columnCount = std::max(1, std::min(count, width / (widest + 20)));
      } else {
        columnCount = 1;
      }
    }
    columnCount = std::max(1, columnCount);
    columnWidth = width / columnCount;
    // Rounds up, so a partly filled last row counts: 10 items in 4 columns make 3 rows.
    const int64_t rows = (static_cast<int64_t>(count) + columnCount - 1) / columnCount;
    const int64_t total = std::min<int64_t>(static_cast<int64_t>(rowHeight) * rows, INT_MAX);
    const int64_t page = std::max<int64_t>(1, std::min<int64_t>(total, ClientHeight()));
    // Pulls the old position back when the content has shrunk. For an empty list total - page is
    // -1, and the outer max keeps the position at 0.
    const int64_t scrolled =
        std::max<int64_t>(0, std::min<int64_t>(total - page, vScrollBar->scrollPos));
    vScrollBar->SetRange(0, static_cast<int32_t>(total - 1), static_cast<int32_t>(scrolled),
                         static_cast<int32_t>(page), false);
    if ((options & kMultiSelect) != 0 && (options & kKeepOneSelected) != 0 && count > 0) {
      bool any = false;
      for (int32_t i = 0; i < count && !any; ++i) any = source->GetItem(i)->IsSelected();
      // Done without a notification, since the list restores its own rule here and the user
      // selected nothing.
      if (!any) SetItemSelected(*current, true, false);
    }
  }
  for (int32_t* pending : {&pendingScrollA, &pendingScrollB}) {
    // The request is cleared before the call, because ScrollIntoView stores a new one when there
    // is still no row height, and clearing afterwards would lose it.
    if (*pending < 0) continue;
    const int32_t index = *pending;
    *pending = -1;
    ScrollIntoView(index);
  }
  Invalidate();
}

YExtent YListBox::GetMinimalSize() {
  // The size may be asked for before the first Refresh, so the row height is computed here as
  // well.
  ComputeRowHeight();
  const int64_t width = static_cast<int64_t>(2 * checkBoxGap + checkBoxSize) * columnCount;
  const int64_t height = static_cast<int64_t>(minVisibleRows) * rowHeight;
  return {static_cast<int32_t>(std::clamp<int64_t>(width, 0, INT_MAX)),
          static_cast<int32_t>(std::clamp<int64_t>(height, 0, INT_MAX))};
}

// ---- painting ----

void YListBox::Paint(YDrawer& drawer) {
  if (source == nullptr) return;
  source->Update();
  const int32_t count = GetCount();
  if (rowHeight <= 0 || count <= 0) return;
  YClipGuard clip(drawer, clientRect, true);
  if (clip.IsEmpty()) return;
  const YRect outer = drawer.GetClipRect();
  // Starts with the row that the scroll position cuts through: at 45 with rows of 20 that is row
  // 2, and with 3 columns item 6.
  const int64_t first = static_cast<int64_t>(vScrollBar->scrollPos / rowHeight) * columnCount;
  for (int64_t i = std::max<int64_t>(0, first); i < count; ++i) {
    const YRect r = GetItemRect(static_cast<int32_t>(i));
    // Indices run row by row, so once a top lies below the client area the later ones do too.
    if (r.top > clientRect.bottom) break;
    // Each item is clipped to its own cell inside the outer clip, so a long caption cannot run
    // into the next column. The guard ends with the loop pass, before the next item sets its own.
    YClipGuard row(drawer, outer, false);
    row.SetRect(r, true);
    if (!row.IsEmpty()) PaintItem(drawer, r, static_cast<int32_t>(i));
  }
}

void YListBox::PaintItem(YDrawer& drawer, YRect rect, int32_t index) {
  YListItem* item = GetItem(index);
  uint8_t s = GetItemState(index);
  const bool isCurrent = index == *current;
  // Without multi-select the items' own flags do not carry the selection, so it is added from the
  // current index.
  if (isCurrent && !IsMultiSelect()) s |= kListItemSelected;
  uint8_t v = 0;
  GetVisualState(v);
  if ((s & kListItemSelectable) == 0) v &= static_cast<uint8_t>(~1u);
  if (item == nullptr) return;
  // An item that paints its row itself ends the work here, before the drawer's state is touched.
  if (item->PaintRow(this, drawer, rect, v, index)) return;
  const YVisualState saved = drawer.GetState();
  drawer.SetState(v);
  YColor fill = 0;
  YColor frame = 0;
  // The background has an order of precedence: the item's own colours, then the style's row
  // pictures, then a plain bar for selected rows. An unselected row without the first two gets no
  // background.
  if (item->GetRowColors(this, s, rect, fill, frame)) {
    // A colour with alpha 0 means that this part is not painted.
    if ((fill >> 24) != 0) drawer.FillRectangle(rect, fill, kPaintMode);
    if ((frame >> 24) != 0) drawer.Rectangle(rect, frame, kPaintMode);
  } else if (YControl* look = GetRowLookControl(); StylePaintsItem(look, YStyleItem::listRow)) {
    StyleInEffect(look)->PaintListItem(look, drawer, rect, s, isCurrent);
  } else if ((s & kListItemSelected) != 0) {
    // A style without row pictures: a selected row gets a highlight bar.
    drawer.FillRectangle(rect, isCurrent ? 0xFF3C6EB4u : 0xFF2C5088u, kPaintMode);
  }
  int32_t captionLeft = rect.left;
  if (ShowsChecks() && item->HasCheckBox()) {
    const YRect box = GetCheckBoxRect(rect);
    const int32_t check = s & kListItemCheckMask;
    if (StylePaintsItem(this, YStyleItem::checkIcon)) {
      StyleInEffect(this)->PaintCheckIcon(drawer, check, box);
    } else {
      drawer.Rectangle(box, 0xFFC8C8C8u, kPaintMode);
      // The mark is inset by 2 on each side, so a box of 13 holds a mark of 9 and one of 4 has no
      // room left.
      if (check != 0 && checkBoxSize > 4) {
        const YRect mark{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
        drawer.FillRectangle(mark, check == 1 ? 0xFFE6E6E6u : 0xFF808080u, kPaintMode);
      }
    }
    // The caption starts behind the box and both gaps: a gap of 4 and a box of 13 move it by 8 +
    // 13 - 1 = 20.
    captionLeft = rect.left + 2 * checkBoxGap + checkBoxSize - 1;
  }
  YCaptionHandle text = item->GetCaption(this, s);
  PaintItemCaption(drawer, text, {captionLeft, rect.top, rect.right, rect.bottom}, v, index);
  drawer.SetState(saved);
}

void YListBox::PaintItemCaption(YDrawer& drawer, const YCaptionHandle& handle, YRect rect,
                                uint8_t visualState, int32_t index) {
  static_cast<void>(index);
  YCaption* text = handle.Get();
  if (text == nullptr) return;
  rect.left += 2;
  rect.right -= 2;
  const YVisualState saved = drawer.GetState();
  drawer.SetState(visualState);
  text->Paint(handle, drawer, rect, nullptr, 255);
  drawer.SetState(saved);
}

// ---- input ----

void YListBox::ClickItem(const YControlEvent& event, int32_t index) {
  const int32_t count = GetCount();
  // A left release changes nothing, so ProcessEvent can pass it on without a test. Key presses and
  // right releases match no branch below and go straight to the selection.
  if (event.type == E::kLeftUp || index < 0 || index >= count) return;
  YListItem* item = source->GetItem(index);
  bool handled = false;
  if (event.type == E::kLeftDown) {
    // The item is asked first and the list's own hook second. Whichever takes the click stops it,
    // and the selection stays as it was.
    handled = item->OnItemPress(this) || OnItemLeftClick(index);
  } else if (event.type == E::kLeftDoubleClick) {
    handled = item->OnItemDoubleClick(this) || OnItemDoubleClick(index);
  } else if (event.type == E::kRightDown) {
    handled = item->OnItemRightPress(this) || OnItemRightClick(index);
  }
  if (handled) {
    Invalidate();
    return;
  }
  if (!IsMultiSelect()) {
    SetCurrentItem(index, true);
    return;
  }
  const int32_t i = std::min(index, count - 1);
  if ((event.modifiers & E::kShift) != 0) {
    for (int32_t j = 0; j < count; ++j) source->GetItem(j)->SetSelected(false);
    // The range runs from the anchor in either direction: with the anchor at 3, Shift on 7 selects
    // 3 to 7, and Shift on 1 afterwards selects 1 to 3.
    const int32_t low = std::min(i, anchor);
    const int32_t high = std::max(i, anchor);
    for (int32_t j = std::max(0, low); j <= high && j < count; ++j) source->GetItem(j)->SetSelected(true);
    Invalidate();
    InvalidateItem(i);
    // The old row is invalidated while the index still points to it. The index is then written
    // directly and not through SetCurrentItem, which would move the anchor and so lose the fixed
    // end of the range.
    InvalidateItem(*current);
    *current = i;
    currentChanged = 1;
    ScrollIntoView(i);
  } else {
    YListItem* target = source->GetItem(i);
    if ((event.modifiers & E::kControl) != 0) {
      // Control flips this one row and leaves the others alone.
      target->SetSelected(!target->IsSelected());
    } else if (i == *current) {
      // Pressing the current row again keeps a selection of several rows, except when all rows are
      // selected: then the press clears them all.
      if (!target->IsSelected()) {
        DeselectAll();
        target->SetSelected(true);
      } else if (AreAllSelected()) {
        DeselectAll();
      }
    } else {
      const bool popupList = IsWindow() && ownerWindow == nullptr;
      // In a list that is a window without an owner, pressing a row that is already selected keeps
      // the other selected rows.
      if (!(popupList && target->IsSelected())) DeselectAll();
      target->SetSelected(true);
    }
    InvalidateItem(i);
    // Silent, because the event after the branches already reports the whole change.
    SetCurrentItem(i, false);
  }
  PostSelection();
}

void YListBox::FinishItemDrag() {
  // No row was moved since the last press, so the method may be called on any release or focus
  // change.
  if (dragStart < 0) return;
  YListDragArgs args;
  args.sender = this;
  args.start = dragStart;
  args.target = dragTarget;
  dragFinishedEvent.Post(&GlobalEventQueue, &args);
  dragStart = -1;
  PostSelection();
}

void YListBox::MoveSelectedBy(int32_t delta) {
  const int32_t count = GetCount();
  // Moving up, the rows are taken from the top, and nextFree keeps them from passing each other.
  // With rows 1 and 2 selected and a delta of -3, row 1 stops at 0 and row 2 at 1, so their order
  // survives. A row moved up lands where the loop has already been and is not met twice.
  if (delta < 0) {
    int32_t nextFree = 0;
    for (int32_t j = 0; j < count; ++j) {
      if (!source->GetItem(j)->IsSelected()) continue;
      const int32_t to = ClampIndex(std::max<int64_t>(static_cast<int64_t>(j) + delta, nextFree));
      source->MoveItem(j, to);
      nextFree = to + 1;
    }
  } else if (delta > 0) {
    int32_t lastFree = count - 1;
    for (int32_t j = count - 1; j >= 0; --j) {
      if (!source->GetItem(j)->IsSelected()) continue;
      const int32_t to = ClampIndex(std::min<int64_t>(static_cast<int64_t>(j) + delta, lastFree));
      source->MoveItem(j, to);
      lastFree = to - 1;
    }
  }
}

bool YListBox::PressAt(const YControlEvent& event, bool doubleClick) {
  pressedByDoubleClick = doubleClick ? 1 : 0;
  dragStart = -1;
  dragTarget = -1;
  const int32_t x = event.position.x - windowPosition.x;
  const int32_t y = event.position.y - windowPosition.y;
  // False tells ProcessEvent that the press was outside the rows' area, for instance on the
  // border. Inside it the result is true even where there is no item.
  if (!Contains(clientRect, x, y)) return false;
  pressed = 1;
  const int32_t i = ItemAt(event.position);
  YListItem* item = GetItem(i);
  if (item == nullptr) return true;
  // The box reacts to a single press only; the press neither selects the row nor moves the current
  // item.
  if (event.type == E::kLeftDown && ShowsChecks() && item->HasCheckBox() &&
      Contains(GetCheckBoxRect(GetItemRect(i)), x, y)) {
    ToggleItemCheck(i, true);
    return true;
  }
  if ((options & kSelectableOnly) != 0 && !item->IsSelectable()) return true;
  ClickItem(event, i);
  return true;
}

int32_t YListBox::HandleKeyDown(YControlEvent& event) {
  const int32_t count = GetCount();
  const int32_t c = *current;
  // Keys go through ClickItem with their own event, so Shift extends the selection and Control
  // flips a row just as with the mouse. The target may lie outside the list; ClampIndex stops it
  // at the first or last item.
  auto go = [&](int64_t target) {
    if (count > 0) ClickItem(event, ClampIndex(target));
    return 1;
  };
  switch (event.key) {
    case E::kVkEnter:
      if (IsMultiSelect()) {
        if (YListItem* item = GetItem(c)) SetItemSelected(c, !item->IsSelected(), true);
        return 1;
      }
      if (YListItem* item = GetItem(c); item != nullptr && ShowsChecks() && item->HasCheckBox()) {
        ToggleItemCheck(c, true);
        return 1;
      } else {
        YEventArgs args;
        args.sender = this;
        // Remembered for HandleKeyUp, so that the release of Enter is taken exactly when its press
        // was. An Enter that no handler takes goes on to the base class.
        activationTaken = activateEvent.Post(&GlobalEventQueue, &args) ? 1 : 0;
        if (activationTaken != 0) return 1;
      }
      break;
    case E::kVkEscape:
      if (IsMultiSelect()) {
        SelectAll(false, false);
        return 1;
      }
      break;
    case YScrollBar::kVkPageUp:
      return go(static_cast<int64_t>(c) - static_cast<int64_t>(RowsPerPage()) * columnCount);
    case YScrollBar::kVkPageDown:
      return go(static_cast<int64_t>(c) + static_cast<int64_t>(RowsPerPage()) * columnCount);
    case YScrollBar::kVkEnd:
      return go(count - 1);
    case YScrollBar::kVkHome:
      return go(0);
    case E::kVkLeft:
      // In a single column the key is still consumed, without effect.
      return columnCount >= 2 ? go(static_cast<int64_t>(c) - 1) : 1;
    case E::kVkRight:
      return columnCount >= 2 ? go(static_cast<int64_t>(c) + 1) : 1;
    case E::kVkUp:
      return go(static_cast<int64_t>(c) - columnCount);
    case E::kVkDown:
      return go(static_cast<int64_t>(c) + columnCount);
    case kVkDelete:
      if (OnDeleteKey()) return 1;
      // The base class may react to the key, but its answer is dropped and the key counts as
      // handled either way.
      YControl::ProcessEvent(event);
      return 1;
    case kVkA:
      if ((event.modifiers & E::kControl) != 0 && IsMultiSelect()) {
        SelectAll(true, true);
        return 1;
      }
      break;
    default:
      break;
  }
  return YControl::ProcessEvent(event);
}

int32_t YListBox::HandleKeyUp(YControlEvent& event) {
  switch (event.key) {
    case E::kVkEnter: {
      YListItem* item = GetItem(*current);
      // The same conditions as for the press, so that the base class does not see a release whose
      // press it never got.
      if (IsMultiSelect() || (item != nullptr && ShowsChecks() && item->HasCheckBox()) ||
          activationTaken != 0)
        return 1;
      break;
    }
    case E::kVkEscape:
      if (IsMultiSelect()) return 1;
      break;
    case kVkDelete:
      return 1;
    default:
      // The navigation keys from Page Up to Down have consecutive codes, so one range test covers
      // them.
      if (event.key >= YScrollBar::kVkPageUp && event.key <= E::kVkDown) return 1;
      break;
  }
  return YControl::ProcessEvent(event);
}

int32_t YListBox::ProcessEvent(YControlEvent& event) {
  switch (event.type) {
    case E::kLeftDown:
    case E::kLeftDoubleClick:
      // A press on the rows is the list's: the window must not take it for a move.
      if (PressAt(event, event.type == E::kLeftDoubleClick)) {
        YControl::ProcessEvent(event);
        return 1;
      }
      break;
    case E::kRightDown:
    case E::kRightUp:
      ClickItem(event, ItemAt(event.position));
      break;
    case E::kLeftUp: {
      const bool wasPressed = pressed != 0;
      pressed = 0;
      pressedByDoubleClick = 0;
      // Reports a finished move of rows before the base class hears of the release.
      FinishItemDrag();
      ClickItem(event, ItemAt(event.position));
      if (wasPressed) {
        YControl::ProcessEvent(event);
        return 1;
      }
      break;
    }
    case E::kMouseMove: {
      if ((options & kSelectOnMove) != 0) {
        // The pointer's move is played as a left press on a copy, so the row below it becomes
        // current while the base class still receives the real event.
        YControlEvent press = event;
        press.type = E::kLeftDown;
        PressAt(press, false);
        break;
      }
      // Dragging needs a press that began on the rows.
      if (pressed == 0) break;
      const int32_t i = ItemAt(event.position);
      if ((options & kDragSource) != 0 && i >= 0) StartDragDrop(this, dragDataType);
      const int32_t c = *current;
      // Rows move when the pointer reaches another item. After a double click, or without
      // kItemMovable, they stay.
      if (pressedByDoubleClick != 0 || (options & kItemMovable) == 0 || i < 0 || i == c) break;
      // Set at the first step only, so a drag from row 2 over 3 to 5 reports start 2 and target 5.
      if (dragStart < 0) dragStart = c;
      if (IsMultiSelect()) {
        MoveSelectedBy(i - c);
      } else {
        source->MoveItem(c, i);
      }
      *current = i;
      currentChanged = 1;
      anchor = i;
      dragTarget = i;
      ScrollIntoView(i);
      Invalidate();
      YListDragArgs args;
      args.sender = this;
      args.start = dragStart;
      args.target = dragTarget;
      // Runs the handlers at once, while the other events of the list are posted to the queue.
      moveEvent.ExecuteImmediately(&args);
      break;
    }
    case E::kMouseWheel:
      if (event.HasModifiers()) break;
      // The wheel is consumed without scrolling in a list whose selection follows the pointer.
      if ((options & kSelectOnMove) != 0) return 1;
      ScrollByWheel(event);
      return 1;
    case E::kKeyDown:
      return HandleKeyDown(event);
    case E::kKeyUp:
      return HandleKeyUp(event);
    case E::kFocusGained:
      pressed = 0;
      FinishItemDrag();
      break;
    default:
      break;
  }
  return YControl::ProcessEvent(event);
}

void YListBox::EndDrag(YControl* target, const YString& text, YPoint where, bool accepted) {
  static_cast<void>(text);
  static_cast<void>(where);
  pressed = 0;
  if (target == nullptr || !accepted) {
    // A refused or aborted drag is forgotten without a dragFinishedEvent.
    dragStart = -1;
    return;
  }
  FinishItemDrag();
}

int32_t YListBox::GetCursorAt(YPoint point, const YCursorImage*& description) {
  if (ShowsChecks()) {
    // ItemAt expects window coordinates, whereas the box test below uses the point as it came in,
    // relative to the control.
    const YPoint windowPoint{point.x + windowPosition.x, point.y + windowPosition.y};
    const int32_t i = ItemAt(windowPoint);
    YListItem* item = GetItem(i);
    if (item != nullptr && item->HasCheckBox() &&
        Contains(GetCheckBoxRect(GetItemRect(i)), point.x, point.y)) {
      // The cursor shows beforehand whether a press on the box has an effect, as ToggleItemCheck
      // ignores items that are not selectable.
      return item->IsSelectable() ? kCursorHand : kCursorForbidden;
    }
  }
  return YControl::GetCursorAt(point, description);
}
