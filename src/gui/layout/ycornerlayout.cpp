/*
 * Frames a rectangle with corner controls and edge bands and passes on what is left inside.
 * Members arrive through LoadControlAttributes, which sends them to a corner slot or to one of
 * four linear layouts. Measure works out the thickness of the four sides, and both Arrange and
 * ComputeSize start from it, so sizing and placing agree on the frame. Edges are inclusive, and
 * the sums are done in 64 bits and saturated on the way back.
 */
#include "gui/layout/ycornerlayout.h"

#include <algorithm>
#include <limits>

#include "core/yexception.h"
#include "io/yxmlitem.h"

namespace {

int32_t Saturate(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// The index is the result: 0 to 3 match the Corner values and 4 to 7 pick a band, so the order
// here must match both the enum and the bands array in LoadControlAttributes. Case is ignored, and
// an unknown name gives -1.
int32_t FindTarget(YString name) {
  static const YString kTargets[8] = {"corner0", "corner1", "corner2", "corner3",
                                      "left",    "top",     "right",   "bottom"};
  name.ToLower();
  for (int32_t i = 0; i < 8; ++i) {
    if (name == kTargets[i]) return i;
  }
  return -1;
}

}  // namespace

YCornerLayout::YCornerLayout(YControl* control) : YLayout(control) {}

YCornerLayout::~YCornerLayout() {
  for (YControl*& c : corners) c = nullptr;
}

// Ignores a corner out of range or a null member. A different control in the slot is removed from
// the layout first; setting the same one again keeps it.
void YCornerLayout::SetCorner(int32_t corner, YControl* member) {
  if (corner < kTopLeft || corner > kBottomRight || member == nullptr) return;
  if (corners[corner] != nullptr && corners[corner] != member) RemoveControl(corners[corner]);
  // A control holds one corner at a time.
  for (YControl*& c : corners) {
    if (c == member) c = nullptr;
  }
  AddControl(member);
  member->layoutPlacement = 0;
  corners[corner] = member;
}

void YCornerLayout::LoadControlAttributes(YControl* member, const YXmlItem& element) {
  if (member == nullptr) return;
  const int32_t target = FindTarget(element.GetRequiredAttribute("target").ToString());
  // Thrown before any slot or band is touched.
  if (target < 0) {
    throw YException(YString(), YString("Invalid target for corner layout."), 1);
  }
  if (target <= kBottomRight) {
    SetCorner(target, member);
    return;
  }
  YLinearLayout* bands[4] = {&left, &top, &right, &bottom};
  // Bands start at index 4, so "right", index 6, becomes bands[2].
  YLinearLayout& band = *bands[target - 4];
  band.AddControl(member);
  // Cleared before the band reads the element, so that what the band stores there is kept.
  member->layoutData = 0;
  band.LoadControlAttributes(member, element);
}

// Slots are cleared before the base class lets the control go.
void YCornerLayout::RemoveControl(YControl* member) {
  for (YControl*& c : corners) {
    if (c == member) c = nullptr;
  }
  YLayout::RemoveControl(member);
}

// Side bands give their width and the top and bottom bands their height; what they need along the
// other axis goes into neededHeight and neededWidth. Each band is measured with its own
// accumulator, so their sizes don't mix.
YCornerLayout::Frame YCornerLayout::Measure(YControl* control) {
  Frame f;
  YSizeAccumulator l, r, t, b;
  left.ComputeMinimalSize(control, l);
  right.ComputeMinimalSize(control, r);
  top.ComputeMinimalSize(control, t);
  bottom.ComputeMinimalSize(control, b);
  f.lw = l.usedWidth;
  f.rw = r.usedWidth;
  f.th = t.usedHeight;
  f.bh = b.usedHeight;
  f.neededHeight = std::max(l.restHeight, r.restHeight);
  f.neededWidth = std::max(t.restWidth, b.restWidth);
  // A visible corner thickens both sides it touches: a 16 by 12 top-left corner beside a left band
  // 10 wide makes lw 16 and th at least 12. A hidden one adds nothing.
  auto raise = [&](int32_t corner, int32_t& width, int32_t& height) {
    if (!CornerShown(corner)) return;
    width = std::max(width, corners[corner]->minimalSize.x);
    height = std::max(height, corners[corner]->minimalSize.y);
  };
  raise(kTopLeft, f.lw, f.th);
  raise(kTopRight, f.rw, f.th);
  raise(kBottomLeft, f.lw, f.bh);
  raise(kBottomRight, f.rw, f.bh);
  return f;
}

YRect YCornerLayout::Arrange(YControl* control, YRect rect) {
  const Frame f = Measure(control);
  const int32_t g = GetGap();
  const int64_t L = rect.left, T = rect.top, Rt = rect.right, B = rect.bottom;
  // x1 and y1 are the first pixels inside the frame, x2 and y2 the last. For a rectangle from 0 to
  // 99 with lw and rw 10, the left band takes 0 to 9, the right one 90 to 99, and x1 to x2 is 10
  // to 89.
  const int64_t x1 = L + f.lw, y1 = T + f.th, x2 = Rt - f.rw, y2 = B - f.bh;
  int64_t topStart = x1, topEnd = x2, bottomStart = x1, bottomEnd = x2;
  int64_t leftStart = y1, leftEnd = y2, rightStart = y1, rightEnd = y2;
  auto cell = [](int64_t l, int64_t t, int64_t r, int64_t b) {
    return YRect{Saturate(l), Saturate(t), Saturate(r), Saturate(b)};
  };
  // A gap separates a band from a corner only if that corner is shown. With x1 at 10 and a gap of
  // 2, the top band starts at 12 beside a corner and at 10 without one.
  if (CornerShown(kTopLeft)) {
    topStart = x1 + g;
    leftStart = y1 + g;
  }
  if (CornerShown(kTopRight)) {
    topEnd = x2 - g;
    rightStart = y1 + g;
  }
  if (CornerShown(kBottomLeft)) {
    bottomStart = x1 + g;
    leftEnd = y2 - g;
  }
  if (CornerShown(kBottomRight)) {
    rightEnd = y2 - g;
    bottomEnd = x2 - g;
  }
  if (CornerShown(kTopLeft)) SetLayoutRect(*corners[kTopLeft], cell(L, T, x1 - 1, y1 - 1));
  if (CornerShown(kTopRight)) SetLayoutRect(*corners[kTopRight], cell(x2 + 1, T, Rt, y1 - 1));
  if (CornerShown(kBottomLeft)) SetLayoutRect(*corners[kBottomLeft], cell(L, y2 + 1, x1 - 1, B));
  if (CornerShown(kBottomRight)) SetLayoutRect(*corners[kBottomRight], cell(x2 + 1, y2 + 1, Rt, B));
  left.Arrange(control, cell(L, leftStart, x1 - 1, leftEnd));
  top.Arrange(control, cell(topStart, T, topEnd, y1 - 1));
  right.Arrange(control, cell(x2 + 1, rightStart, Rt, rightEnd));
  bottom.Arrange(control, cell(bottomStart, y2 + 1, bottomEnd, B));
  // The inside keeps a gap only from sides that have a thickness, so a side of zero leaves its
  // edge where it was.
  return cell(L + f.lw + (f.lw > 0 ? g : 0), T + f.th + (f.th > 0 ? g : 0),
              Rt - f.rw - (f.rw > 0 ? g : 0), B - f.bh - (f.bh > 0 ? g : 0));
}

void YCornerLayout::ComputeSize(YControl* control, YSizeAccumulator& sizes,
                                const YLayoutSizeGetter& getter) {
  static_cast<void>(getter);
  const Frame f = Measure(control);
  const int32_t g = members.IsEmpty() ? 0 : GetGap();
  const int64_t tl = CornerShown(kTopLeft), tr = CornerShown(kTopRight);
  const int64_t bl = CornerShown(kBottomLeft), br = CornerShown(kBottomRight);
  const int32_t horizontal =
      Saturate(static_cast<int64_t>(f.lw) + f.rw + g * std::max(tl + bl, tr + br));
  const int32_t vertical =
      Saturate(static_cast<int64_t>(f.th) + f.bh + g * std::max(tl + tr, bl + br));
  sizes.usedWidth = Saturate(static_cast<int64_t>(sizes.usedWidth) + horizontal);
  sizes.usedHeight = Saturate(static_cast<int64_t>(sizes.usedHeight) + vertical);
  // The remaining need shrinks by the frame but not below zero or what the top and bottom bands
  // need: 100 less 30 is 70, and a neededWidth of 80 raises it to 80.
  sizes.restWidth =
      std::max({0, Saturate(static_cast<int64_t>(sizes.restWidth) - horizontal), f.neededWidth});
  sizes.restHeight =
      std::max({0, Saturate(static_cast<int64_t>(sizes.restHeight) - vertical), f.neededHeight});
  sizes.spaceLeft = 0;
  sizes.spaceTop = 0;
  sizes.spaceRight = 0;
  sizes.spaceBottom = 0;
}

uint8_t YCornerLayout::GetPlasticFlags() {
  uint8_t flags = 0;
  // A flag reported by any band counts for the whole frame; corner controls are not asked.
  for (const YLinearLayout* band : {&left, &right, &top, &bottom}) flags |= SharedPlasticFlags(band->members, 3);
  return flags;
}
