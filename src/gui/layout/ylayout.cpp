/*
 * Holds what the concrete layouts share: membership, measuring, dividing free length, and placing
 * a control in its cell. Joining a layout writes a link into the control, and leaving it, or the
 * destruction of either side, undoes the membership. A derived ComputeSize serves both the minimal
 * and the current measurement, depending on the size getter passed in. SetLayoutRect turns a cell
 * into position, size and window position, working in 64 bits and clamping the lengths with
 * Saturate.
 */
#include "gui/layout/ylayout.h"

#include <algorithm>
#include <limits>

#include "core/yexception.h"
#include "gui/style/ystyle.h"
#include "io/yxmlitem.h"

namespace {

int32_t Saturate(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// An outer length: the content length and the border on both sides.
int32_t Outer(int64_t length, int32_t border) {
  return Saturate(length + 2 * static_cast<int64_t>(border));
}

}  // namespace

// ---- the control's layout members ----

void YLayoutList::Clear() {
  // Each layout leaves the list before it is deleted, so its destructor does not run while the
  // list still points to it. Layouts in the list have to come from new.
  while (!items.IsEmpty()) {
    YLayout* last = items[items.GetCount() - 1];
    items.RemoveAt(items.GetCount() - 1, false, false);
    delete last;
  }
  items.Free();
}

YLayoutLink::~YLayoutLink() {
  if (layout != nullptr && member != nullptr) layout->ControlDestroyed(member);
}

// ---- size getters ----

// Axis 0 is the horizontal one.
static int32_t Along(const YExtent& e, int32_t axis) { return axis == 0 ? e.x : e.y; }

// A collapsed control counts with its collapsed length. Otherwise one that cannot stretch along
// this axis, with ratio 0 and not plastic, keeps its current length if that is larger. Minimal 40,
// current 60 and border 2 give 64 then, but 44 with a ratio.
static int32_t MinimalOuterLength(const YControl& m, int32_t axis) {
  int32_t length = Along(m.collapsedSize, axis);
  if (!m.IsCollapsed()) {
    length = Along(m.minimalSize, axis);
    if (Along(m.layoutRatio, axis) == 0 && !m.flags.plastic)
      length = std::max(length, Along(m.size, axis));
  }
  return Outer(length, Along(m.effectiveLayoutBorder, axis));
}

int32_t YMinimalSizeGetter::GetWidth(const YControl& m) const { return MinimalOuterLength(m, 0); }

int32_t YMinimalSizeGetter::GetHeight(const YControl& m) const { return MinimalOuterLength(m, 1); }

int32_t YCurrentSizeGetter::GetWidth(const YControl& m) const {
  int32_t w = m.minimalSize.x;
  if (!m.flags.plastic) {
    const int32_t current = m.IsCollapsed() ? std::max(m.size.x, m.collapsedSize.x) : m.size.x;
    w = std::max(w, current);
  }
  return Outer(w, m.effectiveLayoutBorder.x);
}

// Unlike the width, a collapsed height ignores minimalSize: it is collapsedSize.y, or 0 for a
// plastic control. size.y is not consulted, as SetLayoutRect can leave the expanded height in it.
int32_t YCurrentSizeGetter::GetHeight(const YControl& m) const {
  int32_t h = 0;
  if (m.IsCollapsed()) {
    h = m.flags.plastic ? 0 : m.collapsedSize.y;
  } else {
    h = m.minimalSize.y;
    if (!m.flags.plastic) h = std::max(h, m.size.y);
  }
  return Outer(h, m.effectiveLayoutBorder.y);
}

// ---- YLayout ----

YLayout::YLayout(YControl* control) {
  if (control != nullptr) control->layouts.Add(this);
}

// Controls are detached, not deleted. The loop ends because RemoveControl takes members[0] out on
// each pass.
YLayout::~YLayout() {
  while (!members.IsEmpty()) YLayout::RemoveControl(members[0]);
  members.Free();
}

void YLayout::LoadDescription(const YXmlItem& element) {
  if (element.HasAttribute("layoutspace")) layoutspace = element.GetAttribute().ToInt();
  if (element.HasAttribute("deflayoutborderx")) deflayoutborderx = element.GetAttribute().ToInt();
  if (element.HasAttribute("deflayoutbordery")) deflayoutbordery = element.GetAttribute().ToInt();
}

void YLayout::LoadControlAttributes(YControl* member, const YXmlItem& element) {
  static_cast<void>(member);
  static_cast<void>(element);
}

void YLayout::AddControl(YControl* member) {
  if (member == nullptr) return;
  // A control sits in one layout at a time: joining this one ends the old membership.
  if (member->ownerLayout.layout != nullptr && member->ownerLayout.layout != this) {
    // Comes first because the old layout's RemoveControl clears layoutPlaced and the link, which
    // are set again below.
    member->ownerLayout.layout->RemoveControl(member);
  }
  member->flags.layoutPlaced = 1;
  // A negative default keeps the member's own border; 0 is a real border and replaces it.
  if (deflayoutborderx >= 0) member->layoutBorder.x = deflayoutborderx;
  if (deflayoutbordery >= 0) member->layoutBorder.y = deflayoutbordery;
  member->ownerLayout.layout = this;
  member->ownerLayout.member = member;
  members.Add(member);
}

void YLayout::RemoveControl(YControl* member) {
  if (member == nullptr) return;
  for (int32_t i = 0; i < members.GetCount(); ++i) {
    if (members[i] == member) {
      members.RemoveAt(i, true, false);
      break;
    }
  }
  member->flags.layoutPlaced = 0;
  if (member->ownerLayout.layout == this) {
    member->ownerLayout.layout = nullptr;
    member->ownerLayout.member = nullptr;
  }
}

void YLayout::AddControlDefault(YControl* member) {
  AddControl(member);
  if (member != nullptr) member->layoutData = 0;
}

// Goes through the overridable RemoveControl, so a derived layout that overrides it, as the grid
// does, gets its turn when a control dies.
void YLayout::ControlDestroyed(YControl* member) { RemoveControl(member); }

void YLayout::SetControlSpan(YControl* member, int32_t span, int32_t advance) {
  static_cast<void>(member);
  static_cast<void>(span);
  static_cast<void>(advance);
}

YRect YLayout::Arrange(YControl* control, YRect rect) {
  static_cast<void>(control);
  return rect;
}

void YLayout::ComputeSize(YControl* control, YSizeAccumulator& sizes,
                          const YLayoutSizeGetter& getter) {
  static_cast<void>(control);
  static_cast<void>(sizes);
  static_cast<void>(getter);
}

void YLayout::ComputeMinimalSize(YControl* control, YSizeAccumulator& sizes) {
  ComputeSize(control, sizes, YMinimalSizeGetter());
}

void YLayout::ComputeCurrentSize(YControl* control, YSizeAccumulator& sizes) {
  ComputeSize(control, sizes, YCurrentSizeGetter());
}

uint8_t YLayout::GetPlasticFlags() { return 0; }

// The style is reached through the first member's window; without members, window or style the
// layout's own space counts alone. A negative space narrows the style's gap, but not below 0: -3
// with a metric of 5 gives 2, -8 gives 0.
int32_t YLayout::GetGap() const {
  int64_t gap = layoutspace;
  if (!members.IsEmpty()) {
    const YControl* window = members[0]->window;
    YStyle* style = window != nullptr ? window->style : nullptr;
    if (style != nullptr) gap += style->GetMetric(kLayoutGapMetric);
  }
  return gap < 0 ? 0 : Saturate(gap);
}

int32_t YLayout::ShareOf(int32_t freeLength, int32_t ratio, int32_t ratioSum) {
  if (ratioSum <= 0) return 0;
  return Saturate(static_cast<int64_t>(freeLength) * ratio / ratioSum);
}

// Each share is taken from the length and the ratios still left, so rounding is carried forward
// and the last positive ratio gets the exact rest. 100 over 1, 1, 1 gives 33, 33, 34, where
// ShareOf would give 33 three times. If the ratios are 0, so are the shares.
void YLayout::DistributeShares(int32_t freeLength, const int32_t* ratios, int32_t count,
                               int32_t* shares) {
  int64_t sum = 0;
  for (int32_t i = 0; i < count; ++i) sum += ratios[i];
  int64_t rest = freeLength;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t share = sum > 0 ? rest * ratios[i] / sum : 0;
    shares[i] = Saturate(share);
    rest -= share;
    sum -= ratios[i];
  }
}

// Bit 1 stands for the horizontal axis and bit 2 for the vertical. A member contributes an axis
// when it is visible, has a positive ratio there and reports itself plastic; the loop stops once
// the requested axes are found.
uint8_t SharedPlasticFlags(const YArray<YControl*>& members, uint8_t axes) {
  uint8_t result = 0;
  for (YControl* m : members) {
    if (!m->flags.visible) continue;
    uint8_t wanted = axes;
    if (m->layoutRatio.x <= 0) wanted &= ~uint8_t{1};
    if (m->layoutRatio.y <= 0) wanted &= ~uint8_t{2};
    if (wanted != 0) result |= m->GetPlasticFlags() & wanted;
    if (result == axes) break;
  }
  return result;
}

int32_t PlasticLength(YControl& control, int32_t axis, int32_t length) {
  YExtent known;
  (axis == 0 ? known.x : known.y) = length;
  try {
    const YExtent found = control.ComputePlasticSize(known);
    return axis == 0 ? found.y : found.x;
  } catch (const YException&) {
    // A description made a control plastic whose class cannot follow one length from the
    // other: along the other axis it needs its minimal length, as any other control.
    return axis == 0 ? control.minimalSize.y : control.minimalSize.x;
  }
}

// ---- placing a control into its cell ----

void SetLayoutRect(YControl& c, YRect cell) {
  const int32_t bx = c.effectiveLayoutBorder.x;
  const int32_t by = c.effectiveLayoutBorder.y;
  const int64_t cellWidth = static_cast<int64_t>(cell.right) - cell.left + 1;
  const int64_t cellHeight = static_cast<int64_t>(cell.bottom) - cell.top + 1;
  const int64_t midX = (static_cast<int64_t>(cell.left) + cell.right) / 2;
  const int64_t midY = (static_cast<int64_t>(cell.top) + cell.bottom) / 2;
  const bool bothRatios = c.flags.layoutSaveRatioX && c.flags.layoutSaveRatioY;
  const bool oneRatio = c.flags.layoutSaveRatioX != c.flags.layoutSaveRatioY;
  const int32_t minW = c.minimalSize.x;
  const int32_t minH = c.minimalSize.y;

  // Keeps the proportions of the minimal size and takes the largest size that fits. A 40 by 20
  // minimum in a borderless 100 by 100 cell gives v = min(2000, 4000), so 100 by 50.
  if (bothRatios && minW > 0 && minH > 0) {
    const int64_t aw = cellWidth - 2 * static_cast<int64_t>(bx);
    const int64_t ah = cellHeight - 2 * static_cast<int64_t>(by);
    // Both products fit 64 bits: each factor is at most 2^33.
    const int64_t v = std::max<int64_t>(0, std::min(aw * minH, ah * minW));
    const int64_t width = v / minH;
    const int64_t height = v / minW;
    // The max holds the control inside the border where the rounded half goes one too far: in a
    // cell from 0 to 99 with width 100, 49 - 50 is -1 and becomes 0.
    c.position.x = Saturate(std::max(midX - (width + 1) / 2, static_cast<int64_t>(cell.left) + bx));
    c.position.y = Saturate(std::max(midY - (height + 1) / 2, static_cast<int64_t>(cell.top) + by));
    c.size = {Saturate(width), Saturate(height)};
  } else if (bothRatios || oneRatio || c.layoutPlacement == 16) {
    c.position = {Saturate(static_cast<int64_t>(cell.left) + bx),
                  Saturate(static_cast<int64_t>(cell.top) + by)};
    // A border wider than the cell leaves no room rather than a negative size.
    c.size = {Saturate(std::max<int64_t>(0, cellWidth - 2 * static_cast<int64_t>(bx))),
              Saturate(std::max<int64_t>(0, cellHeight - 2 * static_cast<int64_t>(by)))};
  } else {
    struct Axis {
      int64_t low, high, length, border;
      bool fills;
      int32_t displayed;
      bool atLow, atHigh;
    };
    // Placement bits 1 and 2 pull to left and right, 4 and 8 to top and bottom, so 9 means left
    // and bottom. With both bits of an axis set the low side wins, as it is tested first; a
    // filling axis ignores them.
    const Axis axes[2] = {
        {cell.left, cell.right, cellWidth, bx, c.layoutRatio.x != 0 || c.flags.plastic,
         c.GetDisplayedWidth(), (c.layoutPlacement & 1) != 0, (c.layoutPlacement & 2) != 0},
        {cell.top, cell.bottom, cellHeight, by, c.layoutRatio.y != 0 || c.flags.plastic,
         c.GetDisplayedHeight(), (c.layoutPlacement & 4) != 0, (c.layoutPlacement & 8) != 0},
    };
    int32_t place[2] = {};
    int32_t extent[2] = {};
    for (int32_t a = 0; a < 2; ++a) {
      const Axis& axis = axes[a];
      int64_t start = 0;
      int64_t length = axis.displayed;
      if (axis.fills) {
        start = axis.low + axis.border;
        length = std::max<int64_t>(0, axis.length - 2 * axis.border);
      } else if (axis.atLow) {
        start = axis.low + axis.border;
      } else if (axis.atHigh) {
        // high is itself part of the cell, hence the 1: high 99, border 2 and length 20 start at
        // 78 and end at 97.
        start = axis.high - axis.border - length + 1;
      } else {
        // Centred on the cell, so a control as long as its cell stays inside it.
        start = axis.low + (axis.length - length) / 2;
      }
      place[a] = Saturate(start);
      extent[a] = Saturate(length);
    }
    c.position = {place[0], place[1]};
    c.size.x = extent[0];
    // A collapsed control keeps its stored height, so the displayed one does not overwrite it.
    if (!c.IsCollapsed()) c.size.y = extent[1];
  }
  c.windowPosition = {};
  // Built on the parent's window position, so a parent has to be placed before its children.
  if (c.parent != nullptr) {
    const YPoint origin = c.parent->GetChildOrigin(&c);
    c.windowPosition = {c.parent->windowPosition.x + origin.x,
                        c.parent->windowPosition.y + origin.y};
  }
}
