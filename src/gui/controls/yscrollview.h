#pragma once
// The frame of every control that shows a vertical run of equal-height rows (list boxes,
// popup menus, trees): a vertical scroll bar docked at the right whose position is the
// content's offset in pixels, the row height and the check-box geometry of the rows.
#include <cstdint>

#include "core/yevent.h"
#include "gui/controlbase/ycontrol.h"

class YScrollBar;
class YSideLayout;
class YXmlItem;

class YScrollView : public YControl {
 public:
  // Option bits.
  static constexpr uint8_t kItemChecks = 1;
  static constexpr uint8_t kItemHeightInPixels = 2;

  YScrollView(YControl* parent, const YString& name);
  ~YScrollView() override;

  // "itemchecks", "itemheight" and "minvisiblerows", each only when present.
  void LoadDescription(const YXmlItem& element) override;

  // Docks the scroll bar at the right of the content through the view's side layout and
  // leaves the rest to the rows as the client area (until the sizing pass does it).
  void ArrangeRows();
  // The bar keeps its room at the right through the side layout of the geometry update.
  void UpdateGeometry() override;

  // Row index at a point in window coordinates, -1 for none: outside the client area, no
  // row height yet, or past the last of count rows.
  int32_t RowAt(YPoint windowPoint, int32_t count) const;
  // Rows in one keyboard page; 0 without a row height.
  int32_t RowsPerPage() const;
  // A wheel event without Ctrl, Alt or Shift goes to the scroll bar; true when it did.
  bool ScrollByWheel(YControlEvent& event);

  int32_t rowHeight = 0;
  YScrollBar* vScrollBar = nullptr;
  YSideLayout* sideLayout = nullptr;
  // Posted when the current row changes; the list box calls it its selection event.
  YEvent<YEventArgs> selectEvent;
  YEvent<YEventArgs> secondEvent;
  // Posted when the current item is activated.
  YEvent<YEventArgs> activateEvent;
  uint8_t viewOptions = 0;
  int32_t checkBoxSize = 0;
  int32_t checkBoxGap = 4;
  int32_t minVisibleRows = 2;
  // In style units unless kItemHeightInPixels; 0 or less lets the items say.
  int32_t itemHeight = 0;

 private:
  // A bar the sizing pass has not sized yet gets its minimal width over the view's height.
  void SizeBarIfUnsized();
};
