#include "gui/layout/ysidelayout.h"

#include <algorithm>
#include <limits>

#include "core/yexception.h"
#include "io/yxmlitem.h"

namespace {

constexpr int32_t kUnbounded = std::numeric_limits<int32_t>::max();

int32_t Along(const YExtent& e, int32_t axis) { return axis == 0 ? e.x : e.y; }
int32_t& Along(YExtent& e, int32_t axis) { return axis == 0 ? e.x : e.y; }
int32_t Ratio(const YControl& m, int32_t axis) { return Along(m.layoutRatio, axis); }
int32_t Border(const YControl& m, int32_t axis) { return Along(m.effectiveLayoutBorder, axis); }
int32_t LengthOf(const YLayoutSizeGetter& g, const YControl& m, int32_t axis) {
  return axis == 0 ? g.GetWidth(m) : g.GetHeight(m);
}
int32_t Low(const YRect& r, int32_t axis) { return axis == 0 ? r.left : r.top; }
int32_t High(const YRect& r, int32_t axis) { return axis == 0 ? r.right : r.bottom; }

int32_t Clamp32(int64_t v) {
  if (v > kUnbounded) return kUnbounded;
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

int32_t Scale(const YControl& m, int32_t axis, int32_t units) {
  return axis == 0 ? m.ScaleX(units) : m.ScaleY(units);
}

// A share held to the member's maximal length (resizable) or its minimal one.
int32_t CappedShare(const YControl& m, int32_t axis, int32_t share) {
  const bool resizable = axis == 0 ? m.flags.resizableX : m.flags.resizableY;
  const int32_t cap = resizable ? Along(m.maximalSize, axis) : Along(m.minimalSize, axis);
  return cap == kUnbounded ? share : std::min(share, Scale(m, axis, cap));
}

void InvalidDirection() {
  throw YException(YString(), YString("Invalid side-layout direction."), 1);
}

}  // namespace

YSideLayout::YSideLayout(YControl* control, int32_t sideDirection)
    : YLayout(control), direction(sideDirection) {}

int32_t YSideLayout::AxisOfSide(int32_t sideDirection) { return sideDirection <= kRight ? 1 : 0; }

void YSideLayout::LoadControlAttributes(YControl* member, const YXmlItem& element) {
  if (member != nullptr && element.HasAttribute("space"))
    member->layoutData = element.GetAttribute().ToInt();
}

YSideLayout::Sums YSideLayout::SumStrip(int32_t axis, int32_t crossLength,
                                        const YLayoutSizeGetter& getter) {
  Sums sums;
  if (members.IsEmpty()) return sums;
  const int32_t gap = GetGap();
  const int32_t cross = 1 - axis;
  int64_t ratioSum = 0;
  int64_t fixed = 0;
  int64_t withRatio = 0;
  int64_t withoutRatio = 0;
  for (YControl* m : members) {
    if (!m->flags.visible) continue;
    const int32_t ratio = Ratio(*m, axis);
    if (m->flags.plastic) {
      const int32_t length = PlasticLength(*m, cross, crossLength - 2 * Border(*m, cross));
      Along(m->size, axis) = length;
      (ratio != 0 ? withRatio : withoutRatio) += length;
      ratioSum += ratio;
    } else if (ratio != 0 && (axis == 0 || !m->IsCollapsed())) {
      // A collapsed member is fixed in a column; in a row it keeps its share.
      ratioSum += ratio;
    } else {
      fixed += LengthOf(getter, *m, axis);
    }
    fixed += static_cast<int64_t>(gap) + m->layoutData;
    ++sums.count;
  }
  sums.ratioSum = Clamp32(ratioSum);
  sums.fixed = Clamp32(fixed);
  sums.plasticWithRatio = Clamp32(withRatio);
  sums.plasticWithoutRatio = Clamp32(withoutRatio);
  return sums;
}

void YSideLayout::PlaceStrip(int32_t axis, YRect rect, int32_t fixedTotal, int32_t ratioSum) {
  int32_t visible = 0;
  YControl* only = nullptr;
  bool anyAspect = false;
  for (YControl* m : members) {
    if (!m->flags.visible) continue;
    ++visible;
    only = m;
    anyAspect = anyAspect || m->flags.layoutSaveRatioX || m->flags.layoutSaveRatioY;
  }
  if (visible == 0) return;
  if (visible == 1) {
    SetLayoutRect(*only, rect);
    return;
  }
  const int32_t gap = GetGap();
  const int32_t cross = 1 - axis;
  const int64_t length = static_cast<int64_t>(High(rect, axis)) - Low(rect, axis) + 1;
  const int64_t crossLength = static_cast<int64_t>(High(rect, cross)) - Low(rect, cross) + 1;
  int64_t freeLength = std::max<int64_t>(
      0, anyAspect ? length - gap : length - (static_cast<int64_t>(fixedTotal) - gap));
  int64_t sum = ratioSum;
  const int32_t count = members.GetCount();
  int64_t position = reverse ? High(rect, axis) : Low(rect, axis);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t i = reverse ? count - 1 - k : k;
    YControl& m = *members[i];
    if (!m.flags.visible) continue;
    const int32_t ratio = Ratio(m, axis);
    const int32_t border = Border(m, axis);
    auto share = [&]() -> int64_t {
      const int64_t s = sum > 0 ? freeLength * ratio / sum : 0;
      return CappedShare(m, axis, Clamp32(s));
    };
    int64_t extent = 0;
    bool served = true;
    const bool aspect = (m.flags.layoutSaveRatioX || m.flags.layoutSaveRatioY) &&
                        m.minimalSize.x > 0 && m.minimalSize.y > 0;
    if (axis == 0 && aspect) {
      int64_t after = 0;
      for (int32_t j = i + 1; j < count; ++j) after += members[j]->minimalSize.x;
      const int64_t a = freeLength - after;
      const int64_t c = crossLength - 2 * static_cast<int64_t>(Border(m, cross));
      extent = std::max<int64_t>(
          0, std::min(a * m.minimalSize.y, c * m.minimalSize.x) / m.minimalSize.y);
    } else if (axis == 0 && i == 0 && m.flags.partOfParent) {
      extent = position - Low(rect, axis) + 1;
      served = ratio != 0;
    } else if (ratio != 0 && (axis == 0 || !m.IsCollapsed())) {
      extent = share();
    } else {
      served = false;
      int64_t own = Along(m.size, axis);
      if (m.IsCollapsed()) {
        own = axis == 0 ? std::max(m.size.x, m.collapsedSize.x) : m.collapsedSize.y;
      }
      extent = 2 * static_cast<int64_t>(border) + own;
    }
    if (served) {
      freeLength -= extent;
      sum -= ratio;
    }
    YRect cell = rect;
    const int64_t start = reverse ? position - extent + 1 : position;
    const int32_t first = Clamp32(start);
    const int32_t last = Clamp32(start + extent - 1);
    if (axis == 0) {
      cell.left = first;
      cell.right = last;
    } else {
      cell.top = first;
      cell.bottom = last;
    }
    SetLayoutRect(m, cell);
    const int64_t step = extent + gap + m.layoutData;
    position += reverse ? -step : step;
  }
}

int32_t YSideLayout::RequiredLength(int32_t axis, int32_t fixedTotal, int32_t ratioSum,
                                    const YLayoutSizeGetter& getter) {
  int64_t most = 0;
  if (ratioSum >= 1) {
    for (YControl* m : members) {
      const int32_t ratio = Ratio(*m, axis);
      if (!m->flags.visible || ratio < 1 || m->flags.plastic) continue;
      if (axis == 1 && m->IsCollapsed()) continue;
      most = std::max(most, static_cast<int64_t>(ratioSum) * LengthOf(getter, *m, axis) / ratio);
    }
  }
  return Clamp32(std::max<int64_t>(0, most + fixedTotal - GetGap()));
}

int32_t YSideLayout::Thickness(int32_t axis, const YLayoutSizeGetter& getter) const {
  int32_t thickness = 0;
  for (YControl* m : members) {
    if (m->flags.visible) thickness = std::max(thickness, LengthOf(getter, *m, 1 - axis));
  }
  return thickness;
}

uint8_t YSideLayout::GetPlasticFlags() {
  if (direction == kTop || direction == kBottom) return SharedPlasticFlags(members, 1);
  if (direction == kLeft || direction == kRight) return SharedPlasticFlags(members, 2);
  return 0;
}

bool YSideLayout::HasClaimingMember() const {
  for (YControl* m : members) {
    if (m->flags.visible && !m->flags.stripExempt) return true;
  }
  return false;
}

YRect YSideLayout::Arrange(YControl* control, YRect rect) {
  static_cast<void>(control);
  if (members.IsEmpty()) return rect;
  if (direction < kLeft || direction > kBottom) InvalidDirection();
  const int32_t axis = AxisOfSide(direction);
  const int32_t cross = 1 - axis;
  if (members.GetCount() == 1 && members[0]->flags.visible && members[0]->flags.plastic) {
    const int32_t stripLength = axis == 1 ? rect.bottom - rect.top + 1 : rect.right - rect.left + 1;
    Along(members[0]->minimalSize, cross) = PlasticLength(*members[0], axis, stripLength);
  }
  const YCurrentSizeGetter getter;
  const int32_t t = Thickness(axis, getter);
  if (!HasClaimingMember()) return rect;
  const Sums sums = SumStrip(axis, t, getter);
  if (t < 1) return rect;
  const int32_t gap = GetGap();
  YRect strip = rect;
  switch (direction) {
    case kLeft:
      strip.right = Clamp32(static_cast<int64_t>(rect.left) + t - 1);
      rect.left = Clamp32(static_cast<int64_t>(rect.left) + t + gap);
      break;
    case kRight:
      strip.left = Clamp32(static_cast<int64_t>(rect.right) - t + 1);
      rect.right = Clamp32(static_cast<int64_t>(rect.right) - t - gap);
      break;
    case kTop:
      strip.bottom = Clamp32(static_cast<int64_t>(rect.top) + t - 1);
      rect.top = Clamp32(static_cast<int64_t>(rect.top) + t + gap);
      break;
    default:
      strip.top = Clamp32(static_cast<int64_t>(rect.bottom) - t + 1);
      rect.bottom = Clamp32(static_cast<int64_t>(rect.bottom) - t - gap);
      break;
  }
  PlaceStrip(axis, strip, Clamp32(static_cast<int64_t>(sums.fixed) + sums.plasticWithoutRatio),
             sums.ratioSum);
  return rect;
}

void YSideLayout::ComputeSize(YControl* control, YSizeAccumulator& sizes,
                              const YLayoutSizeGetter& getter) {
  static_cast<void>(control);
  if (members.IsEmpty()) return;
  if (direction < kLeft || direction > kBottom) InvalidDirection();
  const int32_t axis = AxisOfSide(direction);
  const int32_t t = Thickness(axis, getter);
  if (!HasClaimingMember()) return;
  const Sums sums = SumStrip(axis, t, getter);
  if (t < 1) return;
  const int32_t gap = GetGap();
  const int32_t length =
      RequiredLength(axis, Clamp32(static_cast<int64_t>(sums.fixed) + sums.plasticWithoutRatio),
                     sums.ratioSum, getter);
  const int32_t taken = Clamp32(static_cast<int64_t>(t) + gap);
  if (axis == 1) {
    sizes.usedWidth = Clamp32(static_cast<int64_t>(sizes.usedWidth) + taken);
    sizes.restWidth = Clamp32(static_cast<int64_t>(sizes.restWidth) - taken);
    const int32_t edge =
        std::max(0, std::min(Clamp32(-static_cast<int64_t>(sizes.restWidth)), gap));
    (direction == kLeft ? sizes.spaceLeft : sizes.spaceRight) = edge;
    sizes.spaceTop = 0;
    sizes.spaceBottom = 0;
    sizes.restWidth = std::max(0, sizes.restWidth);
    sizes.restHeight = std::max(sizes.restHeight, length);
  } else {
    sizes.usedHeight = Clamp32(static_cast<int64_t>(sizes.usedHeight) + taken);
    sizes.restHeight = Clamp32(static_cast<int64_t>(sizes.restHeight) - taken);
    sizes.spaceLeft = 0;
    sizes.spaceRight = 0;
    const int32_t edge =
        std::max(0, std::min(Clamp32(-static_cast<int64_t>(sizes.restHeight)), gap));
    (direction == kTop ? sizes.spaceTop : sizes.spaceBottom) = edge;
    sizes.restHeight = std::max(0, sizes.restHeight);
    sizes.restWidth = std::max({0, sizes.restWidth, length});
  }
}

void YSideLayout::ComputeMinimalSize(YControl* control, YSizeAccumulator& sizes) {
  if (control != nullptr && members.GetCount() == 1 && members[0]->flags.visible &&
      members[0]->flags.plastic && direction >= kLeft && direction <= kBottom) {
    const int32_t axis = AxisOfSide(direction);
    const int32_t clientLength = axis == 1 ? control->ScaleY(control->minimalClientSize.y)
                                           : control->ScaleX(control->minimalClientSize.x);
    Along(members[0]->minimalSize, 1 - axis) = PlasticLength(*members[0], axis, clientLength);
  }
  ComputeSize(control, sizes, YMinimalSizeGetter());
}

uint8_t YLinearLayout::GetPlasticFlags() { return SharedPlasticFlags(members, 3); }

YRect YLinearLayout::Arrange(YControl* control, YRect rect) {
  static_cast<void>(control);
  const int32_t axis = direction == kColumn ? 1 : 0;
  const int32_t cross = 1 - axis;
  const int32_t crossLength =
      Clamp32(static_cast<int64_t>(High(rect, cross)) - Low(rect, cross) + 1);
  const Sums sums = SumStrip(axis, crossLength, YCurrentSizeGetter());
  if (sums.count > 0) {
    PlaceStrip(axis, rect, Clamp32(static_cast<int64_t>(sums.fixed) + sums.plasticWithoutRatio),
               sums.ratioSum);
  }
  return YRect{0, 0, -1, -1};
}

void YLinearLayout::ComputeSize(YControl* control, YSizeAccumulator& sizes,
                                const YLayoutSizeGetter& getter) {
  static_cast<void>(control);
  if (members.IsEmpty()) return;
  const int32_t axis = direction == kColumn ? 1 : 0;
  const int32_t t = Thickness(axis, getter);
  if (HasClaimingMember()) {
    const Sums sums = SumStrip(axis, t, getter);
    const int32_t gap = GetGap();
    const int32_t fixed = Clamp32(static_cast<int64_t>(sums.fixed) + sums.plasticWithRatio +
                                  sums.plasticWithoutRatio);
    const int32_t length = RequiredLength(axis, fixed, sums.ratioSum, getter);
    const int32_t taken = Clamp32(static_cast<int64_t>(t) + gap);
    if (axis == 0) {
      sizes.usedHeight = Clamp32(static_cast<int64_t>(sizes.usedHeight) + taken);
      sizes.restHeight = std::max(0, Clamp32(static_cast<int64_t>(sizes.restHeight) - taken));
      sizes.restWidth = std::max({0, sizes.restWidth, length});
    } else {
      sizes.usedWidth = Clamp32(static_cast<int64_t>(sizes.usedWidth) + taken);
      sizes.restWidth = std::max(0, Clamp32(static_cast<int64_t>(sizes.restWidth) - taken));
      sizes.restHeight = std::max(sizes.restHeight, length);
    }
  }
  sizes.spaceLeft = 0;
  sizes.spaceTop = 0;
  sizes.spaceRight = 0;
  sizes.spaceBottom = 0;
}
