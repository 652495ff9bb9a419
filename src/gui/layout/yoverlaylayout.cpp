#include "gui/layout/yoverlaylayout.h"

#include <algorithm>
#include <limits>

#include "io/yxmlitem.h"

namespace {

int32_t Clamp32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

int32_t ScaleX(const YControl* control, int32_t units) {
  return control != nullptr ? control->ScaleX(units) : units;
}

int32_t ScaleY(const YControl* control, int32_t units) {
  return control != nullptr ? control->ScaleY(units) : units;
}

}  // namespace

YRect YOverlayLayout::Arrange(YControl* control, YRect rect) {
  static_cast<void>(control);
  for (YControl* m : members) {
    if (!m->flags.visible) continue;
    SetLayoutRect(*m, rect);
    return YRect{0, 0, -1, -1};
  }
  return rect;
}

uint8_t YOverlayLayout::GetPlasticFlags() {
  uint8_t result = 0;
  for (YControl* m : members) result |= m->GetPlasticFlags();
  return result;
}

void YOverlayLayout::ComputeSize(YControl* control, YSizeAccumulator& sizes,
                                 const YLayoutSizeGetter& getter) {
  static_cast<void>(control);
  int32_t h = 0;
  for (YControl* m : members) h = std::max(h, getter.GetHeight(*m));
  int32_t w = 0;
  for (YControl* m : members)
    w = std::max(w, m->flags.plastic ? PlasticLength(*m, 1, h) : getter.GetWidth(*m));
  sizes.restWidth = std::max(sizes.restWidth, w);
  sizes.restHeight = std::max(sizes.restHeight, h);
  sizes.spaceLeft = 0;
  sizes.spaceTop = 0;
  sizes.spaceRight = 0;
  sizes.spaceBottom = 0;
}

void YOccupyBorderLayout::LoadDescription(const YXmlItem& element) {
  YLayout::LoadDescription(element);
  if (element.HasAttribute("x1")) left = element.GetAttribute().ToInt();
  if (element.HasAttribute("y1")) top = element.GetAttribute().ToInt();
  if (element.HasAttribute("x2")) right = element.GetAttribute().ToInt();
  if (element.HasAttribute("y2")) bottom = element.GetAttribute().ToInt();
}

YRect YOccupyBorderLayout::Arrange(YControl* control, YRect rect) {
  rect.left = Clamp32(static_cast<int64_t>(rect.left) + ScaleX(control, left));
  rect.top = Clamp32(static_cast<int64_t>(rect.top) + ScaleY(control, top));
  rect.right =
      std::max(rect.left, Clamp32(static_cast<int64_t>(rect.right) - ScaleX(control, right)));
  rect.bottom =
      std::max(rect.top, Clamp32(static_cast<int64_t>(rect.bottom) - ScaleY(control, bottom)));
  return rect;
}

void YOccupyBorderLayout::ComputeSize(YControl* control, YSizeAccumulator& sizes,
                                      const YLayoutSizeGetter& getter) {
  static_cast<void>(getter);
  const int64_t g = members.IsEmpty() ? 0 : GetGap();
  const int64_t mx = ScaleX(control, Clamp32(static_cast<int64_t>(left) + right));
  const int64_t my = ScaleY(control, Clamp32(static_cast<int64_t>(top) + bottom));
  // Both axes alike: Arrange takes each axis's margins once, so the minimal size counts them
  // once (raising the rest only after taking the height counted the top and bottom twice).
  sizes.restWidth = Clamp32(std::max<int64_t>(sizes.restWidth, mx));
  sizes.usedWidth = Clamp32(sizes.usedWidth + mx + g);
  sizes.restWidth = Clamp32(std::max<int64_t>(0, sizes.restWidth - mx - g));
  sizes.restHeight = Clamp32(std::max<int64_t>(sizes.restHeight, my));
  sizes.usedHeight = Clamp32(sizes.usedHeight + my + g);
  sizes.restHeight = Clamp32(std::max<int64_t>(0, sizes.restHeight - my - g));
  sizes.spaceLeft = 0;
  sizes.spaceTop = 0;
  sizes.spaceRight = 0;
  sizes.spaceBottom = 0;
}
