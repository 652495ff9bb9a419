// The skinned needle, ratio and label: their readers, the needle's geometry and the ratio's
// press.
#include "gui/controls/yskinneedle.h"

#include <algorithm>
#include <cmath>

#include "gui/draw/ydrawer.h"
#include "gui/image/ycolorhelpers.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"
#include "plugin/yparameter.h"
#include "plugin/yvalue.h"

namespace {

// Uses nearbyint, so under the default rounding mode a half goes to the even neighbour: 2.5 gives
// 2 and 3.5 gives 4.
int32_t Nearest(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

// A pair the description must give: "Could not find required attribute ({0})." otherwise.
YPoint ReadRequiredPoint(YXmlItem& item, const YString& key) {
  // Called for its throw alone. ReadPointAttribute would quietly turn a missing attribute into
  // 0,0; a present but unreadable pair still reads as 0,0.
  item.GetRequiredAttribute(YHashedName(key));
  return ReadPointAttribute(item, key, {0, 0});
}

void ReadRequiredSize(YControl& control, YXmlItem& item) {
  const YPoint given = ReadRequiredPoint(item, "size");
  control.SetSize(given.x, given.y);
}

}  // namespace

// ---- needle ----

YSkinNeedle::YSkinNeedle(YControl* parentControl, const YString& controlName, YValue* boundValue)
    : YControl(parentControl, controlName), value(boundValue) {}

void YSkinNeedle::ReadSkin(YXmlItem& item, const YSkinImageSource& images) {
  static_cast<void>(images);
  ReadRequiredSize(*this, item);
  // Subtracts the control's position as it is now, so a centre given as 120 in a control at 100 is
  // kept as 20. Moving the control afterwards carries the needle along.
  const auto relative = [this](YPoint p) { return YPoint{p.x - position.x, p.y - position.y}; };
  centre = relative(ReadRequiredPoint(item, "center"));
  minimumPoint = relative(ReadRequiredPoint(item, "min"));
  maximumPoint = relative(ReadRequiredPoint(item, "max"));
  color = HexTextToColor(item.GetAttributeText("color", "000000FF"));
  lineWidth = yxml::ReadInt(item, "linewidth", 4);
  disabledAlpha = ReadDisabledAlpha(item);
}

YPointF YSkinNeedle::GetCentre() const { return {centre.x * scaleX, centre.y * scaleY}; }

YPointF YSkinNeedle::GetTip() const {
  // Without a value the needle rests on the "min" direction.
  const double v = value != nullptr ? value->GetNormalized() : 0.0;
  const YPointF c = GetCentre();
  const double ax = minimumPoint.x * scaleX - c.x;
  const double ay = minimumPoint.y * scaleY - c.y;
  const double bx = maximumPoint.x * scaleX - c.x;
  const double by = maximumPoint.y * scaleY - c.y;
  // Along the straight blend of the two directions, at the length of centre to "min"; a
  // blend that cancels out leaves the tip on the centre.
  const double dx = v * bx + (1 - v) * ax;
  const double dy = v * by + (1 - v) * ay;
  // Blending shortens the vector, and this factor restores its length. With "min" at (-10, 0) and
  // "max" at (0, -10) from the centre, 0.5 blends to (-5, -5), about 7.07 long; a stretch of about
  // 1.414 moves the tip to about (-7.07, -7.07), again 10 away. The floor of 1e-10 prevents a
  // division by zero.
  const double stretch = std::hypot(ax, ay) / std::max(std::hypot(dx, dy), 1e-10);
  return {c.x + dx * stretch, c.y + dy * stretch};
}

bool YSkinNeedle::PaintBackground(YDrawer& drawer) {
  YPen pen;
  pen.color = color;
  if (!IsEffectivelyEnabled()) {
    // Dims the alpha byte alone and keeps the three colour bytes.
    pen.color = (color & 0x00FFFFFFu) |
                (static_cast<YColor>(YFontTemplate::ScaleAlpha(color >> 24, disabledAlpha)) << 24);
  }
  // Follows the horizontal scale and never drops below one pixel: a width of 4 at scale 0.1 rounds
  // to 0 and is drawn as 1.
  pen.width = std::max(1, Nearest(lineWidth * scaleX));
  pen.mode = YBlendMode::AlphaBlend;
  drawer.Line(GetCentre(), GetTip(), pen);
  return true;
}

// ---- ratio ----

YSkinRatio::YSkinRatio(YControl* parentControl, const YString& controlName,
                       YParameter* boundParameter)
    : YControl(parentControl, controlName), parameter(boundParameter) {}

void YSkinRatio::ReadSkin(YXmlItem& item, const YSkinImageSource& images) {
  static_cast<void>(images);
  valueText = item.GetRequiredAttribute("value").ToString();
  // HasAttribute also selects the attribute that the GetAttribute call without a key returns, so
  // no other lookup may come between the two.
  if (item.HasAttribute("ratio")) ratio = item.GetAttribute().ToDouble();
  ReadRequiredSize(*this, item);
}

bool YSkinRatio::PaintBackground(YDrawer& drawer) {
  static_cast<void>(drawer);
  return true;
}

int32_t YSkinRatio::ProcessEvent(YControlEvent& event) {
  if (event.type != YControlEvent::kLeftDown) return YControl::ProcessEvent(event);
  if (parameter != nullptr) {
    // A ratio of 0 counts as given; the text is parsed for negative ratios alone.
    const double x = ratio >= 0 ? ratio : parameter->ParseValue(valueText);
    parameter->SetNormalized(x);
    parameter->SnapToTarget();
    // The notification comes last, once the new value has been set and snapped.
    parameter->SetValueAndNotify(true, false, true);
  }
  // A left press counts as handled even without a parameter, and does not reach the base class.
  return 1;
}

int32_t YSkinRatio::GetCursorAt(YPoint point, const YCursorImage*&) {
  static_cast<void>(point);
  return 4;
}

// ---- label ----

YSkinLabel::YSkinLabel(YControl* parentControl, const YString& controlName)
    : YControl(parentControl, controlName) {}

void YSkinLabel::ReadSkin(YXmlItem& item, const YSkinImageSource& images) {
  static_cast<void>(images);
  // The template has to be read before the text, because its FormatText shapes the text on the
  // next line.
  font.ReadXml(item);
  text = font.FormatText(item.GetAttributeText("text", YString()));
  ReadRequiredSize(*this, item);
}

bool YSkinLabel::PaintBackground(YDrawer& drawer) {
  if (text.IsEmpty()) return true;
  // The scales are passed at each paint, so a change of scale takes effect without formatting the
  // text again.
  font.DrawText(drawer, text, scaleX, scaleY, size.x, size.y, IsEffectivelyEnabled());
  return true;
}
