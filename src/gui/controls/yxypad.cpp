/*
 * Moves two values with one handle. The base class keeps the horizontal value in value and the
 * vertical one in maximum, and both are read here as fractions from 0 to 1. MapValues turns them
 * into a place on the pad, which PaintOverlay and GetHandlePosition convert to pixels.
 * ProcessEvent goes the other way: a left press records the start values and sets the drag bit in
 * padOptions, DragTo adds each mouse move to the current values, and keys and wheel step them. The
 * corner count also decides between a square pad and a disc.
 */
#include "gui/controls/yxypad.h"

#include <algorithm>
#include <cmath>

#include "control/ycornerweights.h"
#include "gui/draw/ydrawer.h"
#include "gui/image/ybitmap.h"
#include "gui/image/ycolorhelpers.h"
#include "gui/image/yfont.h"
#include "gui/style/ystyle.h"
#include "gui/window/ywindowpointer.h"
#include "plugin/yvalue.h"

namespace {

using E = YControlEvent;
constexpr YBlendMode kBlend = YBlendMode::AlphaBlend;
// PaintOverlay sizes its stack arrays with this, so SetCornerCount has to clamp to the same limit.
constexpr int32_t kMaximumCorners = 64;

// Replaces the top byte and keeps the colour bits. The cap matters because a larger alpha would
// lose its high bits in the shift: 300 would come out as 44.
uint32_t WithAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (std::min(alpha, 255u) << 24); }

// Stretches 0..1 to -1..1 around the centre, pulls points beyond the unit circle back to the rim
// and scales by radius. With radius 0.5 a point inside keeps its place, while the corner (1, 1)
// has q = 2 and f = 0.354 and lands on (0.854, 0.854).
void OntoDisc(double& x, double& y, double radius) {
  const double u = 2 * x - 1;
  const double v = 2 * y - 1;
  const double q = u * u + v * v;
  const double f = q > 1 ? radius / std::sqrt(q) : radius;
  x = f * u + 0.5;
  y = f * v + 0.5;
}

}  // namespace

YXYPad::YXYPad(YControl* parentControl, const YString& controlName, const YString& xName, YValue* valueX,
               const YString& yName, YValue* valueY, bool ownsX, bool ownsY, int32_t corners)
    : YValueControl(parentControl, controlName, valueX, ownsX, valueY, ownsY), nameX(xName), nameY(yName) {
  // cornerCount is still 0 at this point, so a pad made with 0 corners returns early from
  // SetCornerCount and keeps the initial shape, in which kDisc is clear.
  options |= kKeepOrder;
  controlType = kControlDisplay;
  SetCornerCount(corners);
}

void YXYPad::SetCornerCount(int32_t n) {
  if (n == cornerCount) return;
  n = std::clamp(n, 0, kMaximumCorners);
  // Four corners fit the square pad; another count lays them on a disc, which also limits where
  // the handle can go.
  shape = static_cast<uint8_t>(n != 4 ? shape | kDisc : shape & ~kDisc);
  cornerLabels.resize(static_cast<size_t>(n));
  // Colours set earlier are lost when the count changes, because the generated ones replace them.
  cornerColours.assign(static_cast<size_t>(n), 0);
  for (int32_t i = 0; i < n; ++i) {
    uint8_t bgr[3] = {0, 0, 0};
    // Spreads the hues evenly: four corners get 0, 0.25, 0.5 and 0.75. With n = 0 the loop does
    // not run, so there is no division by zero. The bytes come back as blue, green, red and are
    // packed below a full alpha.
    HSVToRGBFloat(bgr, static_cast<float>(i) / static_cast<float>(n), 0.5f, 0.5f);
    cornerColours[i] = 0xFF000000u | (static_cast<uint32_t>(bgr[2]) << 16) | (static_cast<uint32_t>(bgr[1]) << 8) | bgr[0];
  }
  cornerCount = n;
}

void YXYPad::SetMorphCornerCount(int32_t n) {
  SetCornerCount(n);
  // The mask 0x47 lets the drag and hold bits through and drops both value text bits, so the
  // initial 0x38 becomes 0x80.
  padOptions = static_cast<uint8_t>((padOptions & 0x47) | 0x80);
  shape = static_cast<uint8_t>(shape & ~1u);
}

// Both values must be present; the callers check that first. The flip puts large Y values at the
// top although pixel rows grow downwards. The disc step changes the returned place, not the
// values.
void YXYPad::MapValues(double& x, double& y) {
  x = value->GetNormalized();
  y = maximum->GetNormalized();
  if ((shape & kInvertY) != 0) y = 1 - y;
  if ((shape & kDisc) != 0) OntoDisc(x, y, 0.5);
}

void YXYPad::GetHandlePosition(double& x, double& y) {
  if (value == nullptr || maximum == nullptr) {
    x = -1;
    y = -1;
    return;
  }
  MapValues(x, y);
  const YRect pad = GetPadRect();
  // The pad's right and bottom edges are inclusive, hence the + 1. On a pad from 0 to 99 a value
  // of 0.5 gives pixel 50, and 1 gives 100, one past the edge.
  x = pad.left + std::trunc((pad.right - pad.left + 1) * x);
  y = pad.top + std::trunc((pad.bottom - pad.top + 1) * y);
}

int32_t YXYPad::ScaleLength(int32_t n) {
  const YStyle* activeStyle = GetStyle();
  const double scale = activeStyle != nullptr ? activeStyle->GetScale() : 1.0;
  // A scale within 0.01 of 1 leaves the length untouched; otherwise it is rounded, so 6 at scale
  // 1.25 (7.5) becomes 8.
  if (std::fabs(scale - 1) <= 0.01) return n;
  return static_cast<int32_t>(std::lround(n * scale));
}

int32_t YXYPad::HalfValue(YPoint p) {
  const YRect pad = GetPadRect();
  // The dividing line runs at 45 degrees from the upper right corner, and a point on it counts as
  // X. On a pad of 100 by 100, the point (10, 20) compares 20 with 89 and picks Y.
  return (p.y - pad.top) < (pad.right - p.x) ? kMaximum : kValue;
}

void YXYPad::PaintGrid(YDrawer& drawer, YColor colour, YRect rect) {
  // The grid stays faint: an opaque colour gives 1280 / 32 = 40, half opacity about 20.
  const uint32_t a = std::min((5 * (colour >> 24) + 5) / 32, 40u);
  const YColor c = WithAlpha(colour, a);
  const int32_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  // Five lines at the quarters, the last one just outside the rectangle: 0 to 99 gives 0, 25, 50,
  // 75 and 100. The rows are counted from the bottom up and end at t - 1.
  const int32_t xs[5] = {l, l + (r - l + 1) / 4, l + (2 * (r - l) + 2) / 4, l + (3 * (r - l) + 3) / 4, r + 1};
  const int32_t ys[5] = {b, b - (b - t + 1) / 4, b - (b - t + 1) / 2, b - (3 * (b - t) + 3) / 4, t - 1};
  for (const int32_t x : xs) drawer.FillRectangle({x, std::min(t, b), x, std::max(t, b)}, c, kBlend);
  for (const int32_t y : ys) drawer.FillRectangle({std::min(l, r), y, std::max(l, r), y}, c, kBlend);
}

YPoint YXYPad::PaintOverlay(YDrawer& drawer, YColor colour, bool perCornerColours, bool drawHandleDot) {
  if (value == nullptr || maximum == nullptr) return {0, 0};
  const YRect pad = GetPadRect();
  const int32_t w = pad.right - pad.left + 1;
  const int32_t h = pad.bottom - pad.top + 1;
  double x = 0;
  double y = 0;
  MapValues(x, y);
  const YPoint handle{pad.left + static_cast<int32_t>(std::trunc(w * x)), pad.top + static_cast<int32_t>(std::trunc(h * y))};
  const int32_t n = cornerCount;
  // Fewer than three corners span no area to weigh, so the method leaves before anything is drawn,
  // the grid and the value text included.
  if (n < 3) return {0, 0};
  double weights[kMaximumCorners];
  double positions[2 * kMaximumCorners];
  // The positions come back as x, y pairs in fractions of the pad, in corner order.
  ComputeCornerWeights(n, x, y, weights, positions, *exponent);
  // Scales the weights so that the strongest corner gets a line of full strength: 0.2, 0.5 and 0.1
  // become 0.4, 1 and 0.2. The threshold avoids dividing by zero when all of them vanish.
  double largest = 0;
  for (int32_t i = 0; i < n; ++i) largest = std::max(largest, std::fabs(weights[i]));
  if (largest > 1e-10) {
    for (int32_t i = 0; i < n; ++i) weights[i] /= largest;
  }
  PaintGrid(drawer, colour, pad);
  const uint32_t opacity = colour >> 24;
  if (n != 4) {
    drawer.Circle({(pad.left + pad.right) / 2, (pad.top + pad.bottom) / 2}, std::min(w, h) / 2,
                  WithAlpha(colour, (opacity * 50 + 50) >> 8), kBlend);
  }
  for (int32_t i = 0; i < n; ++i) {
    const YPoint corner{pad.left + static_cast<int32_t>(std::lround(w * positions[2 * i])),
                        pad.top + static_cast<int32_t>(std::lround(h * positions[2 * i + 1]))};
    // A corner colour with zero alpha counts as not set and falls back to the pad's colour.
    const YColor own = perCornerColours && (cornerColours[i] >> 24) != 0 ? cornerColours[i] : colour;
    if (n != 4) drawer.FillCircle(corner, ScaleLength(6), own, kBlend);
    // The dot is already drawn, so a corner of negligible or negative weight loses just its line.
    if (weights[i] < 1e-5) continue;
    const double lineAlpha = std::clamp(weights[i] * static_cast<double>(own >> 24), 0.0, 255.0);
    const uint32_t a = static_cast<uint32_t>(lineAlpha);
    if (a != 0) drawer.Line(corner, handle, YPen{WithAlpha(own, a), 1, kBlend});
  }
  // Drawn after the lines, so that the dot covers the point where they meet.
  if (drawHandleDot) drawer.FillCircle(handle, ScaleLength(4), colour, kBlend);
  if ((padOptions & kShowValueText) != 0) {
    const YString separator = YString::ConstructFromAscii(" = ");
    YString text;
    if ((padOptions & kNamedValueText) != 0) {
      text.Append(nameX);
      text.Append(separator);
    }
    text.Append(value->GetValueText());
    text.Append(YString::ConstructFromAscii("\n"));
    if ((padOptions & kNamedValueText) != 0) {
      text.Append(nameY);
      text.Append(separator);
    }
    text.Append(maximum->GetValueText());
    YFont* textFont = GetStyleFont();
    if (textFont != nullptr) {
      const int32_t th = textFont->GetTextSize(text).height;
      const int32_t mid = (pad.top + pad.bottom) / 2;
      const int32_t u = ScaleLength(4);
      YRect box = pad;
      uint8_t alignment = 5;
      // The text goes into the half the handle is not in, so the two don't overlap. On a low pad
      // the min and max keep at least 5/4 of the text height free. With rows 0 to 199, u = 4 and a
      // text height of 32, the box starts at min(115, 159) = 115.
      if (handle.y < mid) {
        box.top = std::min(mid + 4 * u, pad.bottom - 5 * th / 4);
        alignment = 1;
      } else {
        box.bottom = std::max(mid - 4 * u, pad.top + 5 * th / 4);
      }
      drawer.AlignedTextOut(textFont, box, text, alignment, WithAlpha(colour, (opacity * 150 + 150) >> 8), kBlend);
    }
  }
  return handle;
}

void YXYPad::ReleaseStyleResources() {
  YValueControl::ReleaseStyleResources();
  labelMask.Free();
}

void YXYPad::Paint(YDrawer& drawer) { PaintOverlay(drawer, drawer.GetColor(1), true, true); }

// Moves the values by the distance from pressPoint, not to the pointer, so a press away from the
// handle causes no jump. The differences are old minus new, hence the subtractions below.
void YXYPad::DragTo(YControlEvent& event, YPoint p) {
  const YRect pad = GetPadRect();
  double dx = pressPoint.x - p.x;
  double dy = pressPoint.y - p.y;
  // Small pads count as 200 pixels wide, which keeps them from being too coarse: on a 50 pixel
  // pad, a move of 20 pixels changes the value by 0.1 instead of 0.4.
  const double width = std::max(pad.right - pad.left + 1, 200);
  const double height = std::max(pad.bottom - pad.top + 1, 200);
  if ((event.modifiers & E::kControl) != 0 || flags.middlePressed) {
    dx *= 0.2;
    dy *= 0.2;
  }
  double x = value->GetNormalized();
  double y = maximum->GetNormalized();
  if ((padOptions & kHoldX) == 0) x -= dx / width;
  if ((padOptions & kHoldY) == 0) y -= ((shape & kInvertY) != 0 ? -dy : dy) / height;
  // The disc is symmetric about the centre, so limiting the unflipped y gives the same result as
  // limiting the flipped one.
  if ((shape & kDisc) != 0) OntoDisc(x, y, 0.5);
  SetNormalizedValue(x, kValue);
  SetNormalizedValue(y, kMaximum);
  if (p.x != pressPoint.x || p.y != pressPoint.y) {
    // The values already contain this move, so the next difference has to start from the point
    // MoveMouseCursor returns.
    const bool keep = event.contact > 0 || window == nullptr || !window->IsNativeVisible();
    pressPoint = ywindowpointer::MoveMouseCursor(this, pressPoint, p, keep);
  }
}

int32_t YXYPad::ProcessEvent(YControlEvent& event) {
  if (value == nullptr || maximum == nullptr) return YControl::ProcessEvent(event);
  const YPoint p{event.position.x - windowPosition.x, event.position.y - windowPosition.y};
  const bool entry = (options & kTextEntry) != 0;
  const bool shift = (event.modifiers & E::kShift) != 0;
  const bool ctrl = (event.modifiers & E::kControl) != 0;
  const bool alt = (event.modifiers & E::kAlt) != 0;
  // Sampled before the switch, so it still tells whether a drag was running after stopDrag has
  // cleared the bit.
  const bool dragging = (padOptions & kPadDragging) != 0;
  auto stopDrag = [this] { padOptions = static_cast<uint8_t>(padOptions & ~kPadDragging); };
  switch (event.type) {
    case E::kLeftDown:
      stopDrag();
      // With Shift the press starts no drag; the text entry opens on release.
      if (entry && shift) return 1;
      padOptions = static_cast<uint8_t>((padOptions | kPadDragging) & ~(kHoldX | kHoldY));
      pressPoint = p;
      // Kept for Esc and Backspace, which put these values back during the drag.
      startX = value->GetNormalized();
      startY = maximum->GetNormalized();
      // Alt edits the value of the pressed half, so the other one is held for the whole drag.
      if (alt) padOptions |= HalfValue(p) == kValue ? kHoldY : kHoldX;
      return 1;
    case E::kMouseMove:
      if (!dragging) return YControl::ProcessEvent(event);
      DragTo(event, p);
      return 1;
    case E::kLeftUp:
      if (!flags.leftPressed) return 1;
      ywindowpointer::MoveMouseCursor(this, p, p, window == nullptr || !window->IsNativeVisible());
      if (dragging) {
        stopDrag();
      } else if (entry && shift) {
        EditValueAsText(HalfValue(p) == kMaximum);
      }
      return 1;
    case E::kLeftDoubleClick:
      stopDrag();
      if (!entry) return YControl::ProcessEvent(event);
      EditValueAsText(HalfValue(p) == kMaximum);
      return 1;
    case E::kRightDown:
    case E::kRightDoubleClick:
      return 1;
    case E::kRightUp: {
      stopDrag();
      // Ctrl with the right button resets, as on every value control.
      if (ctrl) {
        const bool upperLeft = HalfValue(p) == kMaximum;
        // Without Alt both values are reset. With Alt the upper left half resets Y alone and the
        // lower right half X alone.
        if (!(alt && upperLeft)) value->ResetToDefault();
        if (!(alt && !upperLeft)) maximum->ResetToDefault();
      }
      ExecuteOnChange(this);
      Actualise();
      return 1;
    }
    case E::kMouseWheel: {
      if ((event.modifiers & yvalueinput::kModifierKeys) != 0) return YControl::ProcessEvent(event);
      // One notch counts as four steps, for the value whose half the pointer is in.
      StepValue(4 * yvalueinput::WheelNotches(event.wheelDelta), HalfValue(p));
      return 1;
    }
    case E::kKeyDown: {
      const int32_t key = event.key;
      // Key 27 is Escape. Outside a drag there is nothing to restore, so the key goes on to the
      // base class. The drag bit stays set, so a further move continues from the restored values.
      if (key == yvalueinput::kVkBackspace || key == 27) {
        if (!dragging) return YControl::ProcessEvent(event);
        value->SetNormalized(startX);
        maximum->SetNormalized(startY);
        ExecuteOnChange(this);
        Actualise();
        return 1;
      }
      const int32_t step = ctrl ? 1 : 10;
      switch (key) {
        case yvalueinput::kVkEnd: SetNormalizedValue(1, HalfValue(p)); return 1;
        case yvalueinput::kVkHome: SetNormalizedValue(0, HalfValue(p)); return 1;
        case E::kVkLeft: StepValue(-step, kValue); return 1;
        case E::kVkRight: StepValue(step, kValue); return 1;
        case E::kVkUp: StepValue(step, kMaximum); return 1;
        case E::kVkDown: StepValue(-step, kMaximum); return 1;
        default: return YControl::ProcessEvent(event);
      }
    }
    case E::kKeyUp:
      // The virtual key codes from End to Down are contiguous (End, Home, Left, Up, Right, Down),
      // so one range swallows the releases of the keys handled on the way down.
      if (event.key >= yvalueinput::kVkEnd && event.key <= E::kVkDown) return 1;
      if (dragging && (event.key == yvalueinput::kVkBackspace || event.key == 27)) return 1;
      return YControl::ProcessEvent(event);
    case E::kFocusLost:
      // The release may go elsewhere once the focus is gone, and a drag left on would follow later
      // mouse moves.
      stopDrag();
      return YControl::ProcessEvent(event);
    default:
      return YControl::ProcessEvent(event);
  }
}

int32_t YXYPad::GetCursorAt(YPoint point, const YCursorImage*&) {
  static_cast<void>(point);
  // Shift makes a click open the text entry, which the hand shows before the click.
  if ((options & kTextEntry) != 0 && window != nullptr && window->IsNativeVisible() &&
      (GetModifierKeys() & E::kShift) != 0) {
    return yvalueinput::kCursorHand;
  }
  return (padOptions & kPadDragging) != 0 ? yvalueinput::kCursorHidden : 9;
}

void YXYPad::StoreHelpInfo(YXmlItem& page) const {
  SetHelpTitle(page, "XY pad", "XY pad lets you edit 2 values at once using the 2 dimensions of the screen.");
// A macro, because only literals are joined by the compiler; a constant pointer could not stand
// inside these strings.
#define YXY_HALF                                                                                                   \
  "If the mouse cursor is in the lower/right half of the XY pad, only X value will be edited. If it is in the " \
  "upper/left half, only Y value will be edited."
  const char* const lines[] = {
      "<control>Click and drag using the left mouse button</control> to change the values.",
      "<control>Hold Alt and click and drag using the left mouse button</control> to change only one of the values. " YXY_HALF,
      "<control>Hold Ctrl and click and drag using the left mouse button</control>, or use <control>arrow keys</control> "
      "or <control>mouse wheel</control> to modify the values more precisely.",
      "<control>Click using the right mouse button</control> the select the default values.",
      "<control>Hold Alt and click using the right mouse button</control> the select the default value for one of the "
      "coordinates. " YXY_HALF,
      "<control>Home key</control> sets the minimal possible value, conversely <control>end key</control> sets the "
      "maximal one. " YXY_HALF,
      "<control>Esc or Backspace keys</control> restore the original value when either one is pressed during dragging.",
      (options & kTextEntry) != 0
          ? "<control>Shift + left mouse button</control> or <control>double-click using left mouse button</control> lets "
            "you edit the values as text. You can use the virtual keyboard or type on your computer keyboard. " YXY_HALF
          : nullptr,
  };
#undef YXY_HALF
  // The count must match the array, whose last entry is null when there is no text entry.
  AddHelpLines(page, lines, 8);
}
