// The skinned switch: its reader, its cell look and how presses change its state.
#include "gui/controls/yskinswitch.h"

#include <algorithm>
#include <cmath>

#include "core/ycolor.h"
#include "core/yexception.h"
#include "core/yfold.h"
#include "gui/draw/ydrawer.h"
#include "gui/image/ybitmap.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"
#include "plugin/yvalue.h"

namespace {

using E = YControlEvent;
using yskin::Nearest;
using yskin::WithAlpha;
constexpr auto Int = yxml::ReadInt;

// Masks off the other modifier bits first, so Ctrl passes but Ctrl together with another of the
// keys in kModifierKeys does not.
bool CtrlAlone(const YControlEvent& event) {
  return (event.modifiers & yvalueinput::kModifierKeys) == E::kControl;
}

}  // namespace

YSkinSwitch::YSkinSwitch(YControl* parentControl, const YString& controlName, YValue* boundValue,
                         bool ownsValue)
    : YSkinKnob(parentControl, controlName, boundValue, ownsValue) {}

// The knob's reader runs first because the height below is worked out from the image and frame
// count it leaves behind. The size is then set twice: first to the knob's width by one frame's
// height, then to "size" when the item has it. frameHeight keeps its own value in that case.
void YSkinSwitch::ReadSkin(YXmlItem& item, const YSkinImageSource& images) {
  YSkinKnob::ReadSkin(item, images);
  // A count of 0 or 1 means the whole image is one frame, and it also keeps the division below
  // from dividing by zero. An image 120 pixels high with 4 frames gives a frame height of 30.
  const int32_t n = frameCount < 2 ? 1 : frameCount;
  if (item.HasAttribute("height")) {
    frameHeight = item.GetAttribute().ToInt();
    // No frame fits in a height below one pixel.
    if (frameHeight <= 0) throw YException(YString("YSkinSwitch"), YString("Height not available."), 0);
  } else if (image.GetCount() > 0) {
    frameHeight = image.entries.back()->GetSize().height / n;
  }
  SetSize(size.x, frameHeight);
  if (item.HasAttribute("size")) {
    const YPoint given = ReadPointAttribute(item, "size", {0, 0});
    SetSize(given.x, given.y);
  }
  cells = Int(item, "rectenable", 0) != 0;
  // The cell attributes are read only when cells are on. Otherwise the colours, fills and radius
  // keep their earlier values, and neither painting nor hit testing looks at them.
  if (cells) {
    offCellColor = HexTextToColor(item.GetAttributeText("rectcolor0", YString()));
    onCellColor = HexTextToColor(item.GetAttributeText("rectcolor1", YString()));
    offFillAlpha = static_cast<uint8_t>(Int(item, "rectfilled0", 255));
    onFillAlpha = static_cast<uint8_t>(Int(item, "rectfilled1", 255));
    cornerRadius = Int(item, "rectround", 0);
  }
  spacing = Int(item, "spacing", 0);
  clickSwitch = Int(item, "clickswitch", 1) != 0;
  arrows = Int(item, "arrows", 0) != 0;
  vertical = Int(item, "vertical", 0) != 0;
  offAlpha = static_cast<uint8_t>(Int(item, "alpha0", 255));
  onAlpha = static_cast<uint8_t>(Int(item, "alpha1", 255));
  minimumClickAlpha = static_cast<uint8_t>(Int(item, "minclickalpha", 0));
  for (YXmlItem* sub = item.subItems.first; sub != nullptr; sub = sub->next) {
    if (CompareFoldedTexts(sub->name, YString("item")) != 0) continue;
    Item area;
    area.value = sub->GetRequiredAttribute("value").ToDouble();
    // The results of this call and the next are dropped on purpose: they throw when "pos" or
    // "size" is missing, where ReadPointAttribute would quietly fall back to 0, 0.
    sub->GetRequiredAttribute("pos");
    sub->GetRequiredAttribute("size");
    const YPoint p = ReadPointAttribute(*sub, "pos", {0, 0});
    const YPoint s = ReadPointAttribute(*sub, "size", {0, 0});
    // Right and bottom are inclusive, hence the -1: a position of 10 with a size of 20 covers 10
    // to 29.
    area.area = {p.x, p.y, p.x + s.x - 1, p.y + s.y - 1};
    items.push_back(area);
  }
}

// The areas are stored unscaled, so the point is divided by the scale instead: at scaleX 2 a press
// at x 50 is looked up at 25. Where areas overlap, the earlier one in the description wins.
const YSkinSwitch::Item* YSkinSwitch::FindItem(YPoint point) const {
  const YPoint p{Nearest(point.x / scaleX), Nearest(point.y / scaleY)};
  for (const Item& area : items) {
    if (p.x >= area.area.left && p.x <= area.area.right && p.y >= area.area.top &&
        p.y <= area.area.bottom) {
      return &area;
    }
  }
  return nullptr;
}

// With one frame or none there are still two states, split at 0.5. Otherwise the position is
// spread over frameCount - 1 steps, so with 4 frames a position of 0.4 gives 1.2 and shows state
// 1.
int32_t YSkinSwitch::ShownState() {
  const double e = GetPosition();
  if (frameCount <= 1) return e >= 0.5 ? 1 : 0;
  return Nearest((frameCount - 1) * e);
}

void YSkinSwitch::PaintCells(YDrawer& drawer) {
  const int32_t n = frameCount;
  if (n <= 0) return;
  const int32_t extent = vertical ? size.y : size.x;
  const int32_t gap = Nearest(spacing * scaleX);
  const int32_t shown = ShownState();
  const int32_t radius = Nearest(cornerRadius * scaleX);
  for (int32_t i = 0; i < n; ++i) {
    YRect cell{0, 0, size.x - 1, size.y - 1};
    if (n > 1) {
      // One gap is added to the extent before dividing, because the last cell has no gap after it.
      // With an extent of 100, a gap of 4 and 4 cells, the cells run 0 to 21, 26 to 47, 52 to 73
      // and 78 to 99. Multiplying before dividing keeps rounding from piling up along the row.
      const int32_t from = i * (extent + gap) / n;
      const int32_t to = (i + 1) * (extent + gap) / n - gap - 1;
      (vertical ? cell.top : cell.left) = from;
      (vertical ? cell.bottom : cell.right) = to;
    }
    // A single cell covers the whole control and lights up in state 1. With several cells, only
    // the one whose index is the shown state is lit.
    const bool on = n == 1 ? shown == 1 : i == shown;
    const YColor colour = on ? onCellColor : offCellColor;
    const uint8_t fill = on ? onFillAlpha : offFillAlpha;
    // The colour's own alpha is scaled by the state's alpha, and the filling is then scaled once
    // more by its fill strength. The outline uses the unscaled v and is left out only when the
    // fill is 255, so a fill of 0 leaves a bare outline.
    const uint8_t v = YFontTemplate::ScaleAlpha(colour >> 24, on ? onAlpha : offAlpha);
    if (fill != 0) {
      drawer.FillRoundRectangle(cell, radius, WithAlpha(colour, YFontTemplate::ScaleAlpha(v, fill)), 1);
    }
    if (fill != 255) drawer.RoundRectangle(cell, radius, WithAlpha(colour, v), 1);
  }
}

bool YSkinSwitch::PaintBackground(YDrawer& drawer) {
  if (!cells) return YSkinKnob::PaintBackground(drawer);
  PaintCells(drawer);
  return true;
}

// Without a threshold, with painted cells or without an image, the whole control counts as hit.
// Otherwise the point is mapped in proportion to the image variant for the control's width, and
// that pixel's alpha is compared with the threshold.
bool YSkinSwitch::HitTestAlpha(YPoint point) {
  if (minimumClickAlpha == 0 || cells || image.GetCount() == 0) return true;
  YBitmap& variant = image.Select(size.x, false);
  if (variant.GetWidth() <= 0 || variant.GetHeight() <= 0) return false;
  const int32_t n = frameCount < 2 ? 1 : frameCount;
  const int32_t fh = variant.GetHeight() / n;
  const int32_t w = std::max(size.x, 1);
  const int32_t h = std::max(size.y, 1);
  int32_t column = Nearest(static_cast<double>(variant.GetWidth() - 1) * point.x / w);
  int32_t row = Nearest(static_cast<double>(fh - 1) * point.y / h);
  // With several frames the second one is tested, whatever state is shown, so the clickable shape
  // does not change with the state. In a strip of 4 frames of 30 rows these are rows 30 to 59.
  if (frameCount > 1) row += fh;
  column = std::clamp(column, 0, variant.GetWidth() - 1);
  row = std::clamp(row, 0, variant.GetHeight() - 1);
  return (variant.PixelAt(column, row) >> 24) >= minimumClickAlpha;
}

// The event depends on the requested value, not on a change: a press that asks for 1.0 again fires
// it again, while exactly 0.5 does not. It runs after the value is set, so handlers find the new
// one.
void YSkinSwitch::SetValue(double normalized, bool announce) {
  SetNormalizedValue(normalized, kValue);
  if (announce && normalized > 0.5) {
    YEventArgs args;
    args.sender = this;
    switchedOnEvent.ExecuteImmediately(&args);
  }
}

// The event is handed on with its position unchanged, since each control subtracts its own window
// position. With no sibling there, the plain control's handling is used, not the knob's.
int32_t YSkinSwitch::PassOn(YControlEvent& event) {
  if (YControl* sibling = FindNextSiblingAt(event.position, true)) {
    return sibling->HandleEvent(event, false);
  }
  return YControl::ProcessEvent(event);
}

int32_t YSkinSwitch::ProcessResetClick(YControlEvent& event) {
  if (!CtrlAlone(event)) return YControl::ProcessEvent(event);
  ResetValues();
  return 1;
}

// One frame or none makes a toggle, more frames a switch of n states. In the toggle Ctrl with the
// right button resets on the press. With several states the right button acts on release, because
// there it may step backwards instead.
int32_t YSkinSwitch::ProcessEvent(YControlEvent& event) {
  const YPoint local{event.position.x - windowPosition.x, event.position.y - windowPosition.y};
  if (value == nullptr) {
    // Without a value there is nothing to change, but presses are still consumed here.
    if (event.type == E::kLeftDown || event.type == E::kRightDown) return 1;
    return YControl::ProcessEvent(event);
  }
  const int32_t n = frameCount;
  const double u = value->GetNormalized();
  if (n <= 1) {
    switch (event.type) {
      case E::kLeftDown: {
        if (!HitTestAlpha(local)) return PassOn(event);
        SetValue(u >= 0.5 ? 0.0 : 1.0, true);
        return 1;
      }
      case E::kLeftUp:
        return 1;
      case E::kRightDown:
        if (CtrlAlone(event)) ResetValues();
        return 1;
      default:
        return YControl::ProcessEvent(event);
    }
  }
  // The state after a step, round the ends.
  const auto stepped = [&](int32_t step) {
    // The last modulo brings a negative sum back into range, and the division needs the n of at
    // least 2 ensured above. With 4 states, a step of 1 from state 3 gives 4, which wraps to 0.
    // Stepping back is passed as n - 1, so state 0 goes to 3, a value of 1.0.
    const int32_t index = ((Nearest((n - 1) * u) + step) % n + n) % n;
    return static_cast<double>(index) / (n - 1);
  };
  switch (event.type) {
    case E::kLeftDown: {
      double next = 0.0;
      if (!items.empty()) {
        // Outside every area the value goes to its minimum.
        const Item* found = FindItem(local);
        // An area's value is a state index, not a normalized value: 2 of 4 states becomes 2 / 3.
        next = found != nullptr ? found->value / (n - 1) : -1.0;
      } else if (arrows) {
        next = stepped(local.x < size.x / 2 ? n - 1 : 1);
      } else if (clickSwitch) {
        if (!HitTestAlpha(local)) return PassOn(event);
        next = stepped(1);
      } else {
        const double along = vertical ? static_cast<double>(local.y) / std::max(size.y, 1)
                                      : static_cast<double>(local.x) / std::max(size.x, 1);
        // The far edge gives exactly n, which the minimum pulls back to the last state. With 4
        // states and a height of 80, a press at y 60 gives 0.75 and so state 3.
        const int32_t index = std::min(n - 1, static_cast<int32_t>(n * std::clamp(along, 0.0, 1.0)));
        next = static_cast<double>(index) / (n - 1);
      }
      SetValue(next, true);
      return 1;
    }
    case E::kRightUp:
      // The right button steps back only where the left one steps forward by a plain click, and it
      // does so without firing switchedOnEvent. In the other modes it can only reset.
      if (clickSwitch && !arrows && items.empty()) {
        SetValue(stepped(n - 1), false);
        return 1;
      }
      return ProcessResetClick(event);
    default:
      return YControl::ProcessEvent(event);
  }
}

int32_t YSkinSwitch::GetCursorAt(YPoint point, const YCursorImage*& description) {
  if (!HitTestAlpha(point)) return -1;
  // With click areas, the hand appears only over an area. Elsewhere the plain control chooses the
  // cursor.
  if (items.empty() || FindItem(point) != nullptr) return yvalueinput::kCursorHand;
  return YControl::GetCursorAt(point, description);
}
