#include "gui/controls/yscroller.h"

#include <algorithm>

#include "gui/controls/yscrollbar.h"
#include "gui/controls/ystatic.h"
#include "gui/layout/ycornerlayout.h"
#include "gui/style/ystyle.h"
#include "io/yxmlitem.h"
#include "plugin/ycontrolevent.h"

namespace {

// The style's gap between the bars and the content.
constexpr int32_t kScrollerLayoutSpaceMetric = 6;

// Clears the window's laid-out flag while the content is measured, so nothing inside lays
// out or repaints meanwhile; restored however the measuring ends.
class NotLaidOut {
 public:
  explicit NotLaidOut(YControl* window) : window_(window), was_(window->flags.windowLaidOut) {
    window_->flags.windowLaidOut = 0;
  }
  ~NotLaidOut() { window_->flags.windowLaidOut = was_; }
  NotLaidOut(const NotLaidOut&) = delete;
  NotLaidOut& operator=(const NotLaidOut&) = delete;

 private:
  YControl* window_;
  uint8_t was_;
};

// One axis of the content: scrolled by the bar when the content is longer than the room.
int32_t FitAxis(YScrollBar* bar, int32_t minimal, int32_t room, int32_t& offset) {
  if (bar == nullptr || !bar->flags.visible) {
    offset = 0;
    return room;
  }
  if (room < minimal) {
    bar->SetRange(0, minimal, bar->scrollPos, room, false);
  } else {
    bar->Reset(false);
  }
  offset = -bar->scrollPos;
  return std::max(minimal, room);
}

}  // namespace

YScroller::YScroller(YControl* parentControl, const YString& controlName, uint8_t scrollBarMask, int32_t type)
    : YControl(parentControl, controlName), mask(scrollBarMask) {
  flags.tabStop = 0;
  // The content panel is a free child, yet what it needs is scrolled, not added to the
  // scroller's minimal size.
  flags.minimalSizeFromChildren = 0;
  controlType = type;
  corner = new YCornerLayout(this);
  const int32_t space = GetStyle() != nullptr ? GetStyle()->GetMetric(kScrollerLayoutSpaceMetric) : 0;
  hScrollBar = MakeEdgeScrollBar(this, "hscrollbar", 1);
  hScrollBar->changeEvent.AddHandler(this, &YScroller::OnScrollBarChanged);
  corner->bottom.AddControl(hScrollBar);
  corner->layoutspace = space;
  vScrollBar = MakeEdgeScrollBar(this, "vscrollbar", 0);
  vScrollBar->changeEvent.AddHandler(this, &YScroller::OnScrollBarChanged);
  corner->right.AddControl(vScrollBar);
  corner->layoutspace = space;
  content = new YPanel(this, YString("ScrollerContainer"), false);
  // The content measures itself: its minimal size is what the bars scroll over.
  content->flags.autoMinimalWidth = 1;
  content->flags.autoMinimalHeight = 1;
}

void YScroller::LoadDescription(const YXmlItem& element) {
  YControl::LoadDescription(element);
  if (element.HasAttribute("hscrollbar")) hScrollBar->SetVisible(element.GetAttribute().ToInt() != 0);
  if (element.HasAttribute("vscrollbar")) vScrollBar->SetVisible(element.GetAttribute().ToInt() != 0);
}

YExtent YScroller::GetMinimalSize() {
  return {(mask & kHorizontalBar) != 0 ? 0 : content->minimalSize.x,
          (mask & kVerticalBar) != 0 ? 0 : content->minimalSize.y};
}

void YScroller::UpdateGeometry() {
  hScrollBar->flags.visible = (mask & kHorizontalBar) != 0 ? 1 : 0;
  vScrollBar->flags.visible = (mask & kVerticalBar) != 0 ? 1 : 0;
  SetClientControl(nullptr);
  {
    const NotLaidOut measuring(window);
    content->ApplyStyle();
  }
  YControl::UpdateGeometry();
  const int32_t w = clientRect.right - clientRect.left + 1;
  const int32_t h = clientRect.bottom - clientRect.top + 1;
  const int32_t width = FitAxis(hScrollBar, content->minimalSize.x, std::max(0, w), content->offset.x);
  const int32_t height = FitAxis(vScrollBar, content->minimalSize.y, std::max(0, h), content->offset.y);
  content->position = {0, 0};
  content->size = {width, height};
}

void YScroller::Actualise() {
  content->ApplyStyle();
  Relayout();
}

int32_t YScroller::ProcessEvent(YControlEvent& event) {
  if (event.type == YControlEvent::kMouseWheel &&
      ((options & kWheelWithoutModifier) != 0 || event.HasModifiers())) {
    if ((mask & kVerticalBar) != 0 && vScrollBar->ProcessEvent(event) != 0) return 1;
    if ((mask & kHorizontalBar) != 0 && hScrollBar->ProcessEvent(event) != 0) return 1;
  }
  return YControl::ProcessEvent(event);
}

void YScroller::OnScrollBarChanged(YEventArgs* args) {
  static_cast<void>(args);
  Relayout();
  Invalidate();
  RedrawWindowNow();
}
