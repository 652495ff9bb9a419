// The skinned drop-down: its reader, its field, text and arrows, and its click zones.
#include "gui/controls/yskindropdown.h"

#include <cmath>

#include "core/ycolor.h"
#include "gui/draw/ydrawer.h"
#include "gui/image/ycolorhelpers.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"
#include "plugin/yvalue.h"

namespace {

using E = YControlEvent;
using yskin::Nearest;
using yskin::WithAlpha;
constexpr auto Int = yxml::ReadInt;

}  // namespace

YSkinDropDown::YSkinDropDown(YControl* parentControl, const YString& controlName,
                             YValue* boundValue, bool ownsValue)
    : YValueControl(parentControl, controlName, boundValue, ownsValue, nullptr, false) {
  // The control type goes into the body because it is the base class's field, which an initializer
  // list here cannot set.
  controlType = kControlNoBackground;
}

// The order matters at one point: the images are loaded before the size is chosen, because a
// loaded image decides it. Fields whose attributes are absent keep their defaults.
void YSkinDropDown::ReadSkin(YXmlItem& item, const YSkinImageSource& images) {
  font.ReadXml(item);
  ReadSkinImages(item, images, image, disabledImage);
  // An image fixes the control's size and a "size" attribute beside it is ignored. Without one
  // "size" must be given, as nothing else yields an extent.
  if (image.GetCount() > 0) {
    const YSize largest = image.entries.back()->GetSize();
    SetSize(largest.width, largest.height);
  } else {
    item.GetRequiredAttribute("size");
    const YPoint given = ReadPointAttribute(item, "size", {0, 0});
    SetSize(given.x, given.y);
  }
  if (item.HasAttribute("colorbg")) {
    backgroundColor = HexTextToColor(item.GetAttribute().ToString());
  }
  corner = ReadPointAttribute(item, "corner", corner);
  contentCorner = ReadPointAttribute(item, "contentcorner", contentCorner);
  arrowZoneWidth = Int(item, "arrowwidth", 0);
  arrowZoneHeight = Int(item, "arrowheight", 0);
  disabledAlpha = ReadDisabledAlpha(item);
  imageAlpha = static_cast<uint8_t>(Int(item, "bitmapalpha", 255));
  showArrows = Int(item, "showarrows", 0) != 0;
  clickSwitch = Int(item, "clickswitch", 0) != 0;
  hideCategory = Int(item, "hidecategory", 0) != 0;
  // The arrow attributes are skipped when arrows are off, since painting then does not reach
  // PaintArrows.
  if (showArrows) {
    arrowColor = yxml::ReadColour(item, "arrowcolor", 0);
    arrowFillColor = yxml::ReadColour(item, "arrowfillcolor", 0);
    arrowX = Int(item, "arrowx", 0);
    arrowWidth = Int(item, "arroww", 0);
    arrowHeight = Int(item, "arrowh", 0);
  }
  if (item.HasAttribute("resize")) resize = item.GetAttribute().ToDouble();
}

// ---- painting ----

void YSkinDropDown::PaintArrows(YDrawer& drawer, uint8_t factor) {
  // The tips point outwards on the middle row. With a size of 100 by 21, ax 3, aw 6 and ah 4, the
  // left tip is at (3, 10) with its base at x 9 from y 6 to 14, and the right tip is at x 96 with
  // its base at x 90.
  const int32_t cy = (size.y - 1) / 2;
  const int32_t ax = Nearest(arrowX * scaleX);
  const int32_t aw = Nearest(arrowWidth * scaleX);
  const int32_t ah = Nearest(arrowHeight * scaleY);
  const int32_t right = size.x - 1 - ax;
  const YPoint triangles[2][3] = {
      {{ax, cy}, {ax + aw, cy - ah}, {ax + aw, cy + ah}},
      {{right, cy}, {right - aw, cy - ah}, {right - aw, cy + ah}},
  };
  // Each colour carries its own alpha in the top byte, scaled here by the factor; an alpha of 0
  // drops the fill or the outline separately.
  const uint8_t fillAlpha = YFontTemplate::ScaleAlpha(arrowFillColor >> 24, factor);
  const uint8_t lineAlpha = YFontTemplate::ScaleAlpha(arrowColor >> 24, factor);
  for (const auto& t : triangles) {
    if (fillAlpha != 0) drawer.FillTriangle(t[0], t[1], t[2], WithAlpha(arrowFillColor, fillAlpha), 1);
    if (lineAlpha != 0) {
      const YPen pen{WithAlpha(arrowColor, lineAlpha), 1, YBlendMode::AlphaBlend};
      drawer.Line(t[0], t[1], pen);
      drawer.Line(t[1], t[2], pen);
      drawer.Line(t[2], t[0], pen);
    }
  }
}

// Layers go from back to front: field colour, image, text, arrows. Without a value or with an
// empty text the method leaves early, so the arrows are not drawn either.
bool YSkinDropDown::PaintBackground(YDrawer& drawer) {
  const int32_t w = size.x;
  const int32_t h = size.y;
  if (w <= 0 || h <= 0 || !IsShown()) return true;
  const bool enabled = IsEffectivelyEnabled();
  const uint8_t a = enabled ? 255 : disabledAlpha;
  if ((backgroundColor >> 24) != 0) {
    drawer.FillRectangle({0, 0, w - 1, h - 1},
                         WithAlpha(backgroundColor, YFontTemplate::ScaleAlpha(backgroundColor >> 24, a)),
                         1);
  }
  if (image.GetCount() > 0) {
    PaintSkinImage(drawer, image, disabledImage, enabled, disabledAlpha, {0, 0, w - 1, h - 1}, w,
                   corner, resize * scaleX, imageAlpha);
  }
  if (value == nullptr) return true;
  YString text = value->GetValueText();
  if (text.IsEmpty()) return true;
  // "Bass # Deep" has the mark at 4, so 4 characters from index 7 remain: "Deep". A text without
  // the mark is shown whole.
  if (hideCategory) {
    const int32_t mark = text.Find(" # ");
    if (mark >= 0) text = text.Mid(mark + 3, text.GetLength() - mark - 3);
  }
  text = font.FormatText(text);
  font.PrepareFont(scaleX, scaleY);
  // The inset narrows the text box from both sides while the font offset moves it as a whole: with
  // w 100, c 3 and fx 2 it runs from 5 to 98.
  const int32_t c = Nearest(contentCorner.x * scaleX * resize);
  const int32_t fx = Nearest(font.offset.x * scaleX);
  const int32_t fy = Nearest(font.offset.y * scaleY);
  YColor colour = font.color;
  if (!enabled) colour = WithAlpha(colour, YFontTemplate::ScaleAlpha(colour >> 24, disabledAlpha));
  drawer.AlignedTextOut(&font.font, {c + fx, fy, w - 1 - c + fx, fy + h - 1}, text, font.layout,
                        colour, 1);
  if (showArrows) PaintArrows(drawer, a);
  return true;
}

// ---- input ----

int32_t YSkinDropDown::GetWrappedItem(int32_t step) const {
  const int32_t count = value != nullptr ? value->GetStepCount() : 0;
  // Without items there is nothing to step to (and nothing to divide by).
  if (count < 1) return -1;
  // The normalized value is turned back into an index: with 5 items, 0.5 gives item 2.
  const int32_t current = Nearest((count - 1) * value->GetNormalized());
  // The remainder of a negative number is negative in C++, hence the added count: from item 0 of
  // 5, step -1 gives -1, then 4.
  return ((current + step) % count + count) % count;
}

// The change handler runs even when SetStep answers false; only the repaint depends on that
// answer.
void YSkinDropDown::CycleItem(int32_t step) {
  const int32_t index = GetWrappedItem(step);
  if (index < 0) return;
  if (value->SetStep(index)) Actualise();
  ExecuteOnChange(this);
}

// The change handler is left to the callers: a click on an arrow zone runs it in any case, a key
// only after a move. The value must not be null, which ProcessEvent checks first.
bool YSkinDropDown::StepItems(int32_t items) {
  if (!value->Increment(items, 0)) return false;
  Actualise();
  return true;
}

// Only the Enter key asks this; a click on the middle goes straight to ShowChoiceMenu.
bool YSkinDropDown::OffersMenu() const { return IsDiscreteSingle() && (options & kChoiceMenu) != 0; }

// A press with a modifier key goes to YControl directly, past the value control's handling. A
// click switch ignores the arrow zones.
int32_t YSkinDropDown::ProcessPress(YControlEvent& event, YPoint local) {
  if ((event.modifiers & yvalueinput::kModifierKeys) != 0) return YControl::ProcessEvent(event);
  if (clickSwitch) {
    CycleItem(1);
    return 1;
  }
  int32_t step = 0;
  // A zone height wins over a zone width. The distance is measured from the bottom, so the lower
  // zone steps back and the upper one forward: with height 40 and z 10, y 35 gives -1, y 5 gives 1
  // and y 20 opens the menu.
  if (arrowZoneHeight > 0) {
    const int32_t z = Nearest(arrowZoneHeight * scaleY);
    const int32_t d = size.y - local.y;
    step = d < z ? -1 : d > size.y - z ? 1 : 0;
  } else {
    const int32_t z = Nearest(arrowZoneWidth * scaleX);
    step = local.x < z ? -1 : local.x > size.x - z ? 1 : 0;
  }
  if (step == 0) {
    ShowChoiceMenu();
  } else {
    StepItems(step);
    ExecuteOnChange(this);
  }
  return 1;
}

int32_t YSkinDropDown::ProcessKey(YControlEvent& event) {
  const int32_t key = event.key;
  // Enter belongs to this control only while there is a menu to offer; otherwise it goes on to
  // YControl.
  const bool enter = key == E::kVkEnter && OffersMenu();
  if (event.type == E::kKeyUp) {
    // The release of a key whose press is handled here is taken too, so that YControl does not see
    // half a keystroke.
    return key == E::kVkUp || key == E::kVkDown || enter ? 1 : YControl::ProcessEvent(event);
  }
  if (enter) {
    ShowChoiceMenu();
    return 1;
  }
  if (key != E::kVkUp && key != E::kVkDown) return YControl::ProcessEvent(event);
  if (StepItems(key == E::kVkUp ? 1 : -1)) ExecuteOnChange(this);
  return 1;
}

int32_t YSkinDropDown::ProcessEvent(YControlEvent& event) {
  // A field without a value shows nothing and takes no clicks.
  if (value == nullptr) return YControl::ProcessEvent(event);
  // The zones are tested in control coordinates, so the control's window position is taken off
  // first.
  const YPoint local{event.position.x - windowPosition.x, event.position.y - windowPosition.y};
  switch (event.type) {
    case E::kLeftDown:
    // The second press of a quick pair arrives as a double click; treated as a press, it steps
    // once more.
    case E::kLeftDoubleClick:
      return ProcessPress(event, local);
    case E::kRightDown:
      if (clickSwitch) {
        CycleItem(-1);
      } else {
        OnValueChanged(&event);
      }
      return 1;
    case E::kRightUp:
      return 1;
    case E::kMouseWheel: {
      if ((event.modifiers & yvalueinput::kModifierKeys) != 0) return YControl::ProcessEvent(event);
      // Four wheel units make one item.
      if (value->Step(4 * yvalueinput::WheelNotches(event.wheelDelta))) {
        Actualise();
        ExecuteOnChange(this);
      }
      return 1;
    }
    case E::kKeyDown:
    case E::kKeyUp:
      return ProcessKey(event);
    default:
      return YControl::ProcessEvent(event);
  }
}

// These are the zones of ProcessPress, and both must change together. A zone size of 0 gives the
// arrow cursor throughout.
int32_t YSkinDropDown::GetCursorAt(YPoint point, const YCursorImage*&) {
  const bool rows = arrowZoneHeight > 0;
  const int32_t z = rows ? Nearest(arrowZoneHeight * scaleY) : Nearest(arrowZoneWidth * scaleX);
  const int32_t d = rows ? size.y - point.y : point.x;
  const int32_t extent = rows ? size.y : size.x;
  return z > 0 && (d < z || d > extent - z) ? yvalueinput::kCursorHand : yvalueinput::kCursorArrow;
}
