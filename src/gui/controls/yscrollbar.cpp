/*
 * Keeps a position within an inclusive range of units, of which page units are visible at once,
 * and turns mouse, wheel and key input into moves of it. User moves go through MoveTo, which
 * clamps, repaints and notifies. For painting, clicks and cursors the style is asked first: it
 * calls back through GetStyleThumb or StyleScrollBarClick, which set styleAsked_, and when the
 * flag stays clear the bar uses its own geometry. ComputeThumb must run before HandleMouse, with
 * the same arrow length, because hits are tested against the thumb it stored.
 */
#include "gui/controls/yscrollbar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "gui/draw/ydrawer.h"
#include "gui/layout/yguityperegistry.h"
#include "gui/style/ystyle.h"
#include "gui/window/ywindowstate.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"

namespace {

// Rows, bars and marks blend over what the style painted.
constexpr YBlendMode kPaintMode = YBlendMode::AlphaBlend;

// Positions are computed in 64 bits and narrowed here, so sums near the 32-bit limits stick at the
// limit instead of wrapping.
int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

void WriteInt(YXmlItem& item, const YHashedName& key, int32_t value) {
  YVariant v;
  v.SetInt32(value);
  item.SetAttribute(key, v);
}

// Builds a bar from an element, starting as vertical over 0 to 100 with a page of 10; the
// attributes then override these values before the bar joins the parent's layout. Without a parent
// nothing is created.
class ScrollBarCreator : public YGuiTypeCreator {
 public:
  ScrollBarCreator() : YGuiTypeCreator(YString::ConstructFromAscii("scrollbar")) {}
  using YGuiTypeCreator::Create;
  void Create(YControl* parent, const YXmlItem& element, bool addToLayout) override {
    if (parent == nullptr) return;
    auto* bar = new YScrollBar(parent, element.GetAttributeText("name", YString()), 0, 0, 100, 0, 10);
    bar->LoadDescription(element);
    YGuiTypeRegistry::JoinLayout(parent, bar, element, addToLayout);
  }
};

}  // namespace

YScrollBar::YScrollBar(YControl* parentControl, const YString& controlName, int32_t orientation,
                       int32_t minimumUnit, int32_t maximumUnit, int32_t startPosition,
                       int32_t pageUnits)
    : YControl(parentControl, controlName),
      page(pageUnits),
      minimum(minimumUnit),
      maximum(maximumUnit) {
  SetOrientation(orientation == 1);
  flags.tabStop = 0;
  flags.useParentHelp = 1;
  flags.hotTracking = 1;
  // Clamp reads the range and the page, so the start position can be set only after the
  // initialisers have stored them.
  scrollPos = Clamp(startPosition);
}

void YScrollBar::SetOrientation(bool horizontal) {
  controlType = horizontal ? kControlHScrollBar : kControlVScrollBar;
  layoutRatio = horizontal ? YExtent{100, 0} : YExtent{0, 100};
}

// The last position is the one whose page ends at maximum: for 0 to 100 with page 10 it is 91, so
// a target of 95 gives 91. This relies on a page no longer than the range, which SetRange provides
// for a non-empty range.
int32_t YScrollBar::Clamp(int64_t target) const {
  if (target < minimum) return minimum;
  const int64_t last = static_cast<int64_t>(maximum) - page + 1;
  if (target + page - 1 > maximum) return Saturate(last);
  return Saturate(target);
}

// A sixteenth of the page, so larger views move further: page 100 steps by 6, page 10 by 1.
int32_t YScrollBar::GetStep() const { return std::max(1, page / 16); }

// Returns whether the position changed; a target that clamps to the current position neither
// repaints nor notifies. The new position is stored before the notification, so a handler already
// reads it.
bool YScrollBar::MoveTo(int64_t target, bool notify) {
  const int32_t next = Clamp(target);
  if (next == scrollPos) return false;
  scrollPos = next;
  Invalidate();
  if (notify) ExecuteOnChange(this);
  return true;
}

// Sets everything together, fitting the page to the range first and then the position to the page.
// A page of 20 over 0 to 9 becomes 10, leaving 0 as the only position, and the bar is disabled
// because there is nothing to scroll. Unlike MoveTo, it notifies even when nothing changed.
void YScrollBar::SetRange(int32_t newMinimum, int32_t newMaximum, int32_t newPosition,
                          int32_t newPage, bool notify) {
  minimum = newMinimum;
  maximum = newMaximum;
  const int64_t span = static_cast<int64_t>(newMaximum) - newMinimum + 1;
  const int64_t limited = std::min<int64_t>(newPage, span);
  page = limited < 2 ? 1 : static_cast<int32_t>(limited);
  const int64_t last = static_cast<int64_t>(maximum) - page + 1;
  // The minimum is applied last, so it wins when an empty range puts the last position below it.
  scrollPos = Saturate(std::max<int64_t>(minimum, std::min<int64_t>(newPosition, last)));
  SetEnabled(static_cast<int64_t>(maximum) >= static_cast<int64_t>(minimum) + page);
  Invalidate();
  if (notify) ExecuteOnChange(this);
}

bool YScrollBar::SetPosition(int32_t target, bool notify) { return MoveTo(target, notify); }

void YScrollBar::Reset(bool notify) {
  minimum = 0;
  maximum = 100;
  page = 100;
  scrollPos = 0;
  SetEnabled(true);
  Invalidate();
  // The handler runs while the bar is still enabled; disabling comes afterwards, so the bar ends
  // disabled even if the handler enabled it.
  if (notify) ExecuteOnChange(this);
  SetEnabled(false);
}

// The units from first up to but excluding end are brought into view with the smallest move. At
// position 0 with page 10, units 12 to 15 give 15 - 10 = 5. Units starting before the position, or
// a span that does not fit the page, are aligned to first instead.
void YScrollBar::ScrollIntoView(int32_t first, int32_t end, bool notify) {
  if (first >= scrollPos && static_cast<int64_t>(scrollPos) + page >= end) return;
  const int64_t span = static_cast<int64_t>(end) - first;
  const int64_t target = span < page && first >= scrollPos ? static_cast<int64_t>(end) - page : first;
  MoveTo(target, notify);
}

void YScrollBar::PageUp(bool notify) { MoveTo(static_cast<int64_t>(scrollPos) - page, notify); }
void YScrollBar::PageDown(bool notify) { MoveTo(static_cast<int64_t>(scrollPos) + page, notify); }
void YScrollBar::Home(bool notify) { MoveTo(minimum, notify); }
void YScrollBar::End(bool notify) { MoveTo(static_cast<int64_t>(maximum) - page + 1, notify); }

int32_t YScrollBar::GetLength() const { return IsHorizontal() ? size.x : size.y; }

// The bar's own arrows are square, so their length is its thickness.
int32_t YScrollBar::GetDefaultArrowLength() const {
  return std::max(0, IsHorizontal() ? size.y : size.x);
}

// Maps the visible page to inclusive pixels along the bar. With length 121 and arrows of 10 the
// track is 100; position 50 and page 10 in 0 to 99 give 50 to 60, stored as 60 to 70.
void YScrollBar::ComputeThumb(int32_t arrowLength, int32_t minimalThumb) {
  const int64_t length = GetLength();
  if (length - 2 * static_cast<int64_t>(arrowLength) <= 0) {
    // No room between the arrows: an end before the start denotes an empty thumb.
    thumbStart = 0;
    thumbEnd = -1;
    return;
  }
  double start = 0.0;
  double end = 1.0;
  if (maximum >= minimum) {
    const double range = static_cast<double>(maximum) - minimum + 1.0;
    start = std::clamp((static_cast<double>(scrollPos) - minimum) / range, 0.0, 1.0);
    end = std::clamp((static_cast<double>(scrollPos) + page - minimum) / range, 0.0, 1.0);
  }
  const double track = static_cast<double>(length) - 2.0 * arrowLength - 1.0;
  start *= track;
  end *= track;
  // A thumb that is too short grows equally on both sides: 50 to 52 with a minimum of 9 becomes 47
  // to 55. If that passes an end of the track, the thumb is shifted back inside, and on a track
  // shorter than the minimum it fills the track.
  if (end - start + 1.0 < minimalThumb) {
    const double half = (minimalThumb - (end - start + 1.0)) / 2.0;
    start -= half;
    end += half;
    if (start < 0.0) end -= start;
    if (end > track) {
      start -= end - track;
      end = track;
    }
    start = std::max(start, 0.0);
  }
  thumbStart = Saturate(static_cast<int64_t>(std::nearbyint(arrowLength + start)));
  thumbEnd = Saturate(static_cast<int64_t>(std::nearbyint(arrowLength + end)));
}

// Converts window coordinates to pixels from the bar's start. Clamping lets a drag that leaves the
// bar continue as if at its nearest end.
int32_t YScrollBar::AxisPosition(YPoint windowPoint) const {
  const int32_t along =
      IsHorizontal() ? windowPoint.x - windowPosition.x : windowPoint.y - windowPosition.y;
  return std::clamp(along, 0, std::max(0, GetLength() - 1));
}

bool YScrollBar::HandleMouse(int32_t arrowLength, const YControlEvent& event) {
  const bool press = event.type == YControlEvent::kLeftDown;
  const bool release = event.type == YControlEvent::kLeftUp;
  const bool move = event.type == YControlEvent::kMouseMove;
  if (!press && !release && !move) return false;
  const int64_t p = AxisPosition(event.position);
  const int64_t length = GetLength();
  const int64_t a = arrowLength;
  // A running drag takes moves and the release wherever the pointer is; a new press falls through
  // and is tested afresh.
  if (dragging != 0 && !press) {
    if (release) {
      dragOffset = -1;
      dragging = 0;
      return false;
    }
    const int64_t track = length - 2 * a;
    if (track <= 0) return false;
    const int64_t range = static_cast<int64_t>(maximum) - minimum + 1;
    // Subtracting the arrow and the grab offset gives the wanted thumb start within the track.
    // With arrow 10, offset 5, track 100 and 200 units from 0, pointer 45 gives 30 * 200 / 100 =
    // 60. Results outside the range are left to MoveTo.
    return MoveTo(minimum + (p - a - dragOffset) * range / track, true);
  }
  if (move) return false;
  int64_t target = scrollPos;
  if (p < a) {
    if (press) target = static_cast<int64_t>(scrollPos) - GetStep();
  } else if (p >= length - a) {
    if (press) target = static_cast<int64_t>(scrollPos) + GetStep();
  } else if (HasThumb() && p >= thumbStart && p <= thumbEnd) {
    if (press) {
      // Remembers which pixel of the thumb was grabbed, so the thumb does not jump to put its
      // start under the pointer.
      dragOffset = static_cast<int32_t>(p - thumbStart);
      dragging = 1;
    } else {
      dragOffset = -1;
      dragging = 0;
    }
  } else {
    dragOffset = -1;
    dragging = 0;
    // A press on the track beside the thumb moves one page towards the pointer.
    if (press && HasThumb()) {
      target = p < thumbStart ? static_cast<int64_t>(scrollPos) - page
                              : static_cast<int64_t>(scrollPos) + page;
    }
  }
  if (target == scrollPos) return false;
  return MoveTo(target, true);
}

int32_t YScrollBar::ProcessEvent(YControlEvent& event) {
  switch (event.type) {
    case YControlEvent::kLeftDown:
    case YControlEvent::kLeftUp:
    case YControlEvent::kMouseMove:
      // Moves matter only while the left button is held, as in a drag.
      if (event.type != YControlEvent::kMouseMove ||
          (event.modifiers & YControlEvent::kLeftButton) != 0) {
        // The style hands the press back with its arrow length; one without scroll-bar
        // pictures does not, and the bar's own geometry applies.
        styleAsked_ = false;
        if (YStyle* look = GetStyle() != nullptr ? GetStyle()->GetStyleFor(window) : nullptr) {
          look->ScrollBarClick(this, event);
        }
        if (!styleAsked_) {
          const int32_t arrow = GetDefaultArrowLength();
          ComputeThumb(arrow, kDefaultMinimalThumb);
          HandleMouse(arrow, event);
        }
      }
      break;
    case YControlEvent::kMouseWheel: {
      const int32_t d = event.wheelDelta;
      // A full notch is 120, and larger turns count proportionally: with step 10, a delta of 180
      // moves 15. Anything smaller counts as one whole notch in its direction, so fine wheels
      // still scroll.
      const double notches = std::abs(d) >= 120 ? d / 120.0 : (d > 0) - (d < 0);
      const int64_t step = static_cast<int64_t>(std::nearbyint(notches * GetStep()));
      MoveTo(IsHorizontal() ? scrollPos + step : scrollPos - step, true);
      return 1;
    }
    case YControlEvent::kKeyDown:
    // Key releases are taken as well as presses, so the base control does not see half of a
    // keystroke; only the press moves the bar.
    case YControlEvent::kKeyUp: {
      const bool down = event.type == YControlEvent::kKeyDown;
      switch (event.key) {
        case kVkPageUp:
          if (down) PageUp(true);
          return 1;
        case kVkPageDown:
          if (down) PageDown(true);
          return 1;
        case kVkHome:
          if (down) Home(true);
          return 1;
        case kVkEnd:
          if (down) End(true);
          return 1;
        case YControlEvent::kVkLeft:
        case YControlEvent::kVkDown:
          if (down) MoveTo(static_cast<int64_t>(scrollPos) + GetStep(), true);
          return 1;
        case YControlEvent::kVkUp:
        case YControlEvent::kVkRight:
          if (down) MoveTo(static_cast<int64_t>(scrollPos) - GetStep(), true);
          return 1;
        default:
          break;
      }
      break;
    }
    default:
      break;
  }
  return YControl::ProcessEvent(event);
}

// Called back by the style with its own measurements. The minimal thumb is kept because a later
// StyleScrollBarClick brings only the arrow length.
bool YScrollBar::GetStyleThumb(int32_t arrowLength, int32_t minimalThumb, int32_t& start, int32_t& end) {
  styleAsked_ = true;
  styleMinimalThumb = minimalThumb;
  ComputeThumb(arrowLength, minimalThumb);
  start = thumbStart;
  end = thumbEnd;
  return HasThumb();
}

void YScrollBar::StyleScrollBarClick(YControlEvent& event, int32_t arrowLength) {
  styleAsked_ = true;
  // The thumb the press is tested against is the one the style painted.
  ComputeThumb(arrowLength, styleMinimalThumb);
  HandleMouse(arrowLength, event);
}

// Here the point is used relative to the bar, without the window offset that AxisPosition removes.
// The style's answer counts only if it called back for the thumb; otherwise the cursor follows the
// bar's own geometry.
int32_t YScrollBar::GetCursorAt(YPoint point, const YCursorImage*&) {
  styleAsked_ = false;
  if (YStyle* look = GetStyle() != nullptr ? GetStyle()->GetStyleFor(window) : nullptr) {
    const int32_t cursor = look->GetScrollBarCursor(this, point);
    if (styleAsked_) return cursor;
  }
  const int32_t arrow = GetDefaultArrowLength();
  ComputeThumb(arrow, kDefaultMinimalThumb);
  const int32_t along = IsHorizontal() ? point.x : point.y;
  // A drag is tested first, so the move cursor stays while the pointer is off the thumb.
  if (dragging != 0 || (HasThumb() && along >= thumbStart && along <= thumbEnd)) return kCursorMove;
  if (along < arrow || along >= GetLength() - arrow) return kCursorHand;
  return kCursorArrow;
}

YExtent YScrollBar::GetMinimalSize() {
  // Room for two square arrows and a thumb.
  constexpr int32_t kThickness = 16;
  return IsHorizontal() ? YExtent{2 * kThickness + kDefaultMinimalThumb, kThickness}
                        : YExtent{kThickness, 2 * kThickness + kDefaultMinimalThumb};
}

bool YScrollBar::PaintBackground(YDrawer& drawer) {
  styleAsked_ = false;
  const bool more = YControl::PaintBackground(drawer);
  // Copied because cursor queries and clicks reuse styleAsked_ before the next painting; Paint
  // depends on this result and must follow PaintBackground.
  paintedByStyle_ = styleAsked_;
  return more;
}

void YScrollBar::Paint(YDrawer& drawer) {
  if (paintedByStyle_) return;
  const int32_t arrow = GetDefaultArrowLength();
  ComputeThumb(arrow, kDefaultMinimalThumb);
  const bool horizontal = IsHorizontal();
  const int32_t length = GetLength();
  const int32_t thickness = horizontal ? size.y : size.x;
  auto along = [&](int32_t from, int32_t to) {
    return horizontal ? YRect{from, 0, to, thickness - 1} : YRect{0, from, thickness - 1, to};
  };
  const bool enabled = IsEffectivelyEnabled();
  drawer.FillRectangle(along(0, length - 1), 0xFF303030u, kPaintMode);
  const YColor arrowColour = enabled ? 0xFF707070u : 0xFF484848u;
  // Limiting to the length keeps both arrows inside a short bar: arrow 16 on length 100 covers 0
  // to 15 and 84 to 99, while on length 10 each covers 0 to 9.
  drawer.FillRectangle(along(0, std::min(arrow, length) - 1), arrowColour, kPaintMode);
  drawer.FillRectangle(along(std::max(0, length - arrow), length - 1), arrowColour, kPaintMode);
  if (enabled && HasThumb()) {
    drawer.FillRectangle(along(thumbStart, thumbEnd), dragging != 0 ? 0xFFC0C0C0u : 0xFFA0A0A0u, kPaintMode);
  }
}

void YScrollBar::LoadDescription(const YXmlItem& element) {
  // The common control attributes first: the element's own override what the class set.
  YControl::LoadDescription(element);
  // Without the attribute the orientation stays as constructed. SetOrientation also rewrites
  // layoutRatio, so it runs after the common attributes.
  if (element.HasAttribute("vertical")) SetOrientation(element.GetAttribute().ToBool() == 0);
  minimum = yxml::ReadInt(element, "mmin", minimum);
  maximum = yxml::ReadInt(element, "mmax", maximum);
  page = yxml::ReadInt(element, "pagesize", page);
  scrollPos = yxml::ReadInt(element, "position", scrollPos);
}

bool YScrollBar::SaveWindowState(YXmlItem& state) {
  YControl::SaveWindowState(state);
  WriteInt(state, "mmin", minimum);
  WriteInt(state, "mmax", maximum);
  // The saved state names the position "pos", while a description calls it "position";
  // LoadWindowState depends on this name.
  WriteInt(state, "pos", scrollPos);
  WriteInt(state, "pagesize", page);
  return true;
}

void YScrollBar::LoadWindowState(const YXmlItem& state) {
  YControl::LoadWindowState(state);
  const int32_t newPage = yxml::ReadInt(state, "pagesize", page);
  const int32_t newPosition = yxml::ReadInt(state, "pos", scrollPos);
  const int32_t newMaximum = yxml::ReadInt(state, "mmax", maximum);
  const int32_t newMinimum = yxml::ReadInt(state, "mmin", minimum);
  // All four values go in together, so page and position are fitted to the restored range and not
  // to the old one. Absent values keep the current ones, and restoring does not notify.
  SetRange(newMinimum, newMaximum, newPosition, newPage, false);
}

YGuiTypeCreator* MakeScrollBarCreator() { return new ScrollBarCreator(); }

YScrollBar* MakeEdgeScrollBar(YControl* parent, const char* name, int32_t orientation) {
  auto* bar = new YScrollBar(parent, YString::ConstructFromAscii(name), orientation, 0, 100, 0, 10);
  // A bar fills its band rather than keeping the aspect of its minimal size.
  bar->flags.layoutSaveRatioX = 0;
  bar->flags.layoutSaveRatioY = 0;
  bar->flags.autoMinimalWidth = 1;
  bar->flags.autoMinimalHeight = 1;
  return bar;
}
