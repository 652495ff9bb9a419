/*
 * Keeps a vertical scroll bar docked at the right of the view and maps between window points and
 * rows through the bar's position. The side layout gives the bar its room during the geometry
 * update, and RowAt, RowsPerPage and ScrollByWheel then work from the bar's state and rowHeight,
 * which stays 0 until other code sets it.
 */
#include "gui/controls/yscrollview.h"

#include "gui/controls/yscrollbar.h"
#include "gui/layout/ysidelayout.h"
#include "io/yxmlitem.h"

YScrollView::YScrollView(YControl* parentControl, const YString& controlName)
    : YControl(parentControl, controlName) {
  // The bar runs the whole height of the rows beside it.
  vScrollBar = MakeEdgeScrollBar(this, "VScrollBar", 0);
  sideLayout = new YSideLayout(this, YSideLayout::kRight);
  sideLayout->AddControl(vScrollBar);
}

YScrollView::~YScrollView() = default;

void YScrollView::LoadDescription(const YXmlItem& element) {
  // The common control attributes first: the element's own override what the class set.
  YControl::LoadDescription(element);
  // GetAttribute takes no name and reads what the HasAttribute just before it found, so the two
  // calls must stay paired.
  if (element.HasAttribute("itemchecks")) {
    if (element.GetAttribute().ToBool() != 0) {
      viewOptions |= kItemChecks;
    } else {
      viewOptions &= static_cast<uint8_t>(~kItemChecks);
    }
  }
  if (element.HasAttribute("itemheight")) itemHeight = element.GetAttribute().ToInt();
  if (element.HasAttribute("minvisiblerows")) minVisibleRows = element.GetAttribute().ToInt();
}

void YScrollView::SizeBarIfUnsized() {
  if (vScrollBar->size.x <= 0 || vScrollBar->size.y <= 0) {
    const YExtent minimal = vScrollBar->GetMinimalSize();
    vScrollBar->size = {minimal.x, contentRect.bottom - contentRect.top + 1};
  }
}

void YScrollView::ArrangeRows() {
  // The geometry update starts again from the whole control, so the bar is docked once.
  YScrollView::UpdateGeometry();
  UpdateWindowPositions();
}

void YScrollView::UpdateGeometry() {
  SizeBarIfUnsized();
  YControl::UpdateGeometry();
}

int32_t YScrollView::RowAt(YPoint windowPoint, int32_t count) const {
  if (rowHeight <= 0) return -1;
  const int32_t x = windowPoint.x - windowPosition.x;
  const int32_t y = windowPoint.y - windowPosition.y;
  if (x < clientRect.left || x > clientRect.right || y < clientRect.top || y > clientRect.bottom)
    return -1;
  // The scroll offset is in pixels: with rows 20 high, scrollPos 30 and a point 15 below the top,
  // 45 / 20 gives row 2.
  const int64_t row = (static_cast<int64_t>(y) - clientRect.top + vScrollBar->scrollPos) / rowHeight;
  return row >= 0 && row < count ? static_cast<int32_t>(row) : -1;
}

int32_t YScrollView::RowsPerPage() const {
  return rowHeight > 0 ? vScrollBar->page / rowHeight : 0;
}

bool YScrollView::ScrollByWheel(YControlEvent& event) {
  if (event.HasModifiers()) return false;
  vScrollBar->ProcessEvent(event);
  // The event counts as taken even when the bar did not move.
  return true;
}
