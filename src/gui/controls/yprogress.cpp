/*
 * Turns a value within a range into a fraction for the bar's fill and a percentage for the text
 * over it. PaintBackground offers the fill to the style first and draws a plain one only when the
 * style paints none; Paint then writes the percentage on top. Range and value come from the
 * element's attributes or from SetValue and are stored unchecked, so limiting happens where a
 * fraction or percentage is used.
 */
#include "gui/controls/yprogress.h"

#include <algorithm>
#include <cmath>

#include "core/ytimer.h"
#include "core/yvariant.h"
#include "gui/controls/ystatic.h"
#include "gui/draw/ydrawer.h"
#include "gui/image/yfont.h"
#include "gui/image/yfontface.h"
#include "gui/style/ystyle.h"
#include "io/yxmlitem.h"

namespace {

constexpr int32_t kMetricUnitAlphaProgressBar = 46;
// Ranges narrower than this count as empty, which keeps the divisions below away from a zero
// divisor.
constexpr double kEmptyRange = 1e-10;

}  // namespace

YProgressBar::YProgressBar(YControl* parentControl, const YString& controlName)
    : YControl(parentControl, controlName), createdAt(static_cast<uint32_t>(GetMillisecondTime())) {
  controlType = kControlProgressBar;
  layoutRatio.y = 0;
  flags.tabStop = 0;
  MakePassive(*this);
}

void YProgressBar::LoadDescription(const YXmlItem& element) {
  // The common control attributes first: the element's own override what the class set.
  YControl::LoadDescription(element);
  // GetAttribute() takes no name and relies on the HasAttribute call just before it, so each pair
  // must stay together.
  if (element.HasAttribute("min")) minimum = element.GetAttribute().ToDouble();
  if (element.HasAttribute("max")) maximum = element.GetAttribute().ToDouble();
  if (element.HasAttribute("value")) value = element.GetAttribute().ToDouble();
}

// The result is not limited to 0..1: with a range of 0 to 200, 50 gives 0.25 and 300 gives 1.5. A
// reversed range works too, as both differences change sign. Callers that fill pixels clamp it
// themselves.
double YProgressBar::GetFraction(double x) const {
  if (std::fabs(maximum - minimum) < kEmptyRange) return 1.0;
  return (x - minimum) / (maximum - minimum);
}

int32_t YProgressBar::GetPercent() const {
  if (std::fabs(maximum - minimum) < kEmptyRange) return 100;
  // A range of 0 to 200 with value 25 gives 12.5, shown as 12. Values beyond the maximum show more
  // than 100. The negated test below also catches NaN, which ends as the negative limit.
  const double percent = std::nearbyint(100.0 * (value - minimum) / (maximum - minimum));
  // A hostile range would overflow the conversion.
  if (!(percent > -1e9 && percent < 1e9)) return percent > 0 ? 1000000000 : -1000000000;
  return static_cast<int32_t>(percent);
}

YString YProgressBar::GetPercentText() const {
  return YString::ConstructFromAscii((std::to_string(GetPercent()) + "%").c_str());
}

void YProgressBar::SetValue(double newValue) {
  if (newValue == value) return;
  value = newValue;
  Invalidate();
}

void YProgressBar::StoreHelpInfo(YXmlItem& page) const {
  page.SetAttribute("controlname", YVariant()).SetText(YString("Progress-bar"));
  page.SetAttribute("control", YVariant())
      .SetText(YString("Progress bar shows the state during a time-consuming operation. The "
                       "operation is finished when the progress percentage reaches 100%."));
}

// Measured with a fixed text rather than the current percentage, so the layout does not shift as
// the value advances.
YExtent YProgressBar::GetMinimalSize() {
  YFont* face = GetStyleFont();
  if (face == nullptr) return {};
  const YString text("100%");
  const int32_t height = face->face != nullptr ? face->face->lineHeight + face->verticalSpace : 0;
  return {face->GetTextWidth(text), height};
}

bool YProgressBar::PaintBackground(YDrawer& drawer) {
  if (!YControl::PaintBackground(drawer)) return false;
  YStyle* look = GetStyle() != nullptr ? GetStyle()->GetStyleFor(window) : nullptr;
  if (look != nullptr && look->PaintsProgressFill(this)) return true;
  const double fraction = std::clamp(GetFraction(value), 0.0, 1.0);
  const int32_t width = clientRect.right - clientRect.left + 1;
  // Rectangle edges are inclusive, hence the - 1 below: a width of 200 at 0.25 fills 50 pixels,
  // left to left + 49. Zero pixels must be skipped, as the right edge would fall before the left.
  const auto filled = static_cast<int32_t>(std::nearbyint(fraction * width));
  if (filled > 0 && !clientRect.IsEmpty()) {
    drawer.FillRectangle({clientRect.left, clientRect.top, clientRect.left + filled - 1, clientRect.bottom},
                         drawer.GetColor(3), YBlendMode::AlphaBlend);
  }
  return true;
}

void YProgressBar::Paint(YDrawer& drawer) {
  YFont* face = drawer.GetFont(font);
  if (face == nullptr) return;
  YColor color = drawer.GetColor(1);
  YStyle* current = GetStyle();
  const uint32_t scale = current != nullptr ? static_cast<uint32_t>(current->GetMetric(kMetricUnitAlphaProgressBar)) : 255;
  // Adding 1 to the alpha before dividing by 256 keeps full opacity intact: 255 with scale 255
  // gives 256 * 255 / 256 = 255, and with scale 128 gives 128.
  const uint32_t a = (((color >> 24) + 1) * scale / 256) & 0xFF;
  color = (color & 0x00FFFFFFu) | (a << 24);
  YRect rect = clientRect;
  YDrawer::AlignedTextOut(drawer, face, rect, GetPercentText(), 25, color,
                          YBlendMode::AlphaBlend);
}
