#include "gui/style/ybasestyle.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/ycolor.h"
#include "core/yexception.h"
#include "gui/image/ycolorhelpers.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"

namespace {

YXmlItem& RequireRoot(YXmlItem* root) {
  if (root == nullptr) ThrowYException("Style resources have not been loaded.");
  return *root;
}

int32_t IntegerOr(const YXmlItem& item, const YHashedName& key, int32_t fallback) {
  return item.HasAttribute(key) ? item.GetAttribute().ToInt() : fallback;
}

double RealOr(const YXmlItem& item, const YHashedName& key, double fallback) {
  return item.HasAttribute(key) ? item.GetAttribute().ToDouble() : fallback;
}

}  // namespace

void YBaseStyle::ApplySettings(YXmlItem& settings) {
  YXmlItem& root = RequireRoot(definitionRoot);
  if (settings.HasAttribute("Resize"))
    root.SetAttribute("Resize", settings.GetAttribute());
  else
    SetTextAttribute(root, "Resize", "1");
  colorScheme = settings.HasAttribute("ColorScheme") ? settings.GetAttribute().ToInt() : 0;
  YStyleSettings::ApplyDefaultColors(*this, settings);
  root.SetAttribute("InvertColors", YVariant()).SetInt32(IntegerOr(settings, "InvertColors", 0));
  root.SetAttribute("EnableUpperCase", YVariant())
      .SetInt32(IntegerOr(settings, "EnableUpperCase", 0));
  for (int32_t i = 0; i < YStyleSettings::kMainColorCount; ++i) {
    const YHashedName key(YStyleSettings::MainColorKey(i));
    if (settings.HasAttribute(key)) root.SetAttribute(key, settings.GetAttribute());
  }
}

void YBaseStyle::SaveSettings(YXmlItem& item) const {
  for (int32_t i = 0; i < YStyleSettings::kMainColorCount; ++i)
    SetTextAttribute(item, YHashedName(YStyleSettings::MainColorKey(i)),
                     ColorToHexText(userMainColors[i]));
  SetBoolAttribute(item, "InvertColors", invertColors != 0);
  SetBoolAttribute(item, "EnableUpperCase", enableUpperCase != 0);
  item.SetAttribute("Resize", YVariant()).SetDouble(resize);
  if (colorScheme >= 0) item.SetAttribute("ColorScheme", YVariant()).SetInt32(colorScheme);
}

bool YBaseStyle::SettingsMatch(YXmlItem& settings) {
  if (!(std::fabs(RealOr(settings, "Resize", 1) - resize) < 1e-10)) return false;
  YStyleSettings::ApplyDefaultColors(*this, settings);
  if ((IntegerOr(settings, "InvertColors", 0) != 0) != (invertColors != 0)) return false;
  if ((IntegerOr(settings, "EnableUpperCase", 0) != 0) != (enableUpperCase != 0)) return false;
  for (int32_t i = 0; i < YStyleSettings::kMainColorCount; ++i) {
    const YHashedName key(YStyleSettings::MainColorKey(i));
    if (settings.HasAttribute(key) &&
        HexTextToColor(settings.GetAttribute().ToString()) != userMainColors[i])
      return false;
  }
  return true;
}

void YBaseStyle::ReadDefinitionSettings(double defaultScale) {
  const YXmlItem& root = RequireRoot(definitionRoot);
  invertColors = static_cast<uint8_t>(IntegerOr(root, "InvertColors", 0));
  enableUpperCase = static_cast<uint8_t>(IntegerOr(root, "EnableUpperCase", 0));
  YStyleSettings::ReadMainColors(root, userMainColors);
  for (int32_t i = 0; i < YStyleSettings::kMainColorCount; ++i)
    mainColors[i] = invertColors != 0 ? InvertColorKeepHue(userMainColors[i]) : userMainColors[i];
  resize = RealOr(root, "Resize", 1);
  // Every size of the style goes through the factor, so one that is not a finite number
  // counts as too small.
  if (!(resize >= 0.1) || !std::isfinite(resize)) resize = 1;
  scale = resize * defaultScale;
}

int32_t YBaseStyle::ScaleX(int32_t value) const {
  if (std::fabs(scale - 1) < 0.01) return value;
  // Metrics come from files, so a product beyond the integers is held at their ends.
  const double scaled = std::nearbyint(static_cast<double>(value) * scale);
  return static_cast<int32_t>(std::clamp(scaled,
                                         static_cast<double>(std::numeric_limits<int32_t>::min()),
                                         static_cast<double>(std::numeric_limits<int32_t>::max())));
}

void YBaseStyle::ReadMetrics() {
  const YXmlItem& root = RequireRoot(definitionRoot);
  for (int32_t i = 0; i < kStyleMetricCount; ++i) {
    const YStyleMetricRow& row = kStyleMetrics[i];
    const int32_t value = IntegerOr(root, YHashedName(YString::ConstructFromAscii(row.key)),
                                    row.defaultValue);
    metrics[i] = row.scaling == YMetricScaling::kNone ? value : ScaleX(value);
  }
  metrics[kMetricDefLayoutSpace] += ScaleX(2) - 2;
  if (metrics[kMetricAutoColorInvertLimit] == 0) metrics[kMetricAutoColorInvertLimit] = 128;
  iconWidth = iconHeight = ScaleY(kBaseIconSize);
  largeIcons = iconWidth >= kLargeIconSize;
  for (int32_t type = 0; type <= 2; ++type)
    defaultLayoutBorders[type][0] = defaultLayoutBorders[type][1] = 0;
}

void YBaseStyle::GetDefaultLayoutBorder(int32_t controlType, int32_t& x, int32_t& y) const {
  if (controlType < 0 || controlType >= kControlTypeCount) {
    x = y = 0;
    return;
  }
  x = defaultLayoutBorders[controlType][0];
  y = defaultLayoutBorders[controlType][1];
}
