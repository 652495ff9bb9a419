/*
 * Moves style settings between a settings item, the definition root and the style's fields, and
 * derives from them the scale, metrics, colours and message bitmaps. ApplySettings writes onto the
 * root and ReadDefinitionSettings reads the result back, so the root is where the two meet.
 * Reading follows the dependencies: scale and main colours first, then the metrics, then the
 * colours, since ReadColors consults both a metric and a main colour. State alphas and bitmap
 * sizes build on what those steps leave in the fields. The steps that need the root throw while it
 * is null.
 */
#include "gui/style/ybasestyle.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/ycolor.h"
#include "core/yexception.h"
#include "gui/image/ycolorhelpers.h"
#include "io/yarchivefields.h"
#include "io/yresourcelibrary.h"
#include "io/yxmlitem.h"

namespace {

YXmlItem& RequireRoot(YXmlItem* root) {
  if (root == nullptr) ThrowYException("Style resources have not been loaded.");
  return *root;
}

uint32_t LargestChannel(uint32_t c) { return std::max({c & 255u, (c >> 8) & 255u, (c >> 16) & 255u}); }

}  // namespace

bool IsStyleItemNamed(const YXmlItem& item, const YString& name) {
  // The lengths are compared first because the second test covers only as many characters as name
  // has; "faces" would otherwise pass for "face".
  return item.name.GetLength() == name.GetLength() &&
         item.name.CompareNoCase(0, name, 0, name.GetLength()) == 0;
}

void YBaseStyle::ApplySettings(YXmlItem& settings) {
  YXmlItem& root = RequireRoot(definitionRoot);
  if (settings.HasAttribute("Resize"))
    root.SetAttribute("Resize", settings.GetAttribute());
  else
    SetTextAttribute(root, "Resize", "1");
  colorScheme = yxml::ReadInt(settings, "ColorScheme", 0);
  // Has to run before the main colours are copied below, since it can merge a scheme's colours
  // into the settings.
  YStyleSettings::ApplyDefaultColors(*this, settings);
  // Written even when the settings lack the attribute, so a value left on the root by earlier
  // settings goes back to 0. Main colours, in contrast, are copied only where present.
  root.SetAttribute("InvertColors", YVariant()).SetInt32(yxml::ReadInt(settings, "InvertColors", 0));
  root.SetAttribute("EnableUpperCase", YVariant())
      .SetInt32(yxml::ReadInt(settings, "EnableUpperCase", 0));
  for (int32_t i = 0; i < YStyleSettings::kMainColorCount; ++i) {
    const YHashedName key(YStyleSettings::MainColorKey(i));
    if (settings.HasAttribute(key)) root.SetAttribute(key, settings.GetAttribute());
  }
}

void YBaseStyle::SaveSettings(YXmlItem& item) const {
  // These are the colours before inversion. ReadDefinitionSettings applies the inversion when it
  // reads, so saving mainColors instead would invert them twice.
  for (int32_t i = 0; i < YStyleSettings::kMainColorCount; ++i)
    SetTextAttribute(item, YHashedName(YStyleSettings::MainColorKey(i)),
                     ColorToHexText(userMainColors[i]));
  SetBoolAttribute(item, "InvertColors", invertColors != 0);
  SetBoolAttribute(item, "EnableUpperCase", enableUpperCase != 0);
  item.SetAttribute("Resize", YVariant()).SetDouble(resize);
  if (colorScheme >= 0) item.SetAttribute("ColorScheme", YVariant()).SetInt32(colorScheme);
}

bool YBaseStyle::SettingsMatch(YXmlItem& settings) {
  if (!(std::fabs(yxml::ReadDouble(settings, "Resize", 1) - resize) < 1e-10)) return false;
  YStyleSettings::ApplyDefaultColors(*this, settings);
  if ((yxml::ReadInt(settings, "InvertColors", 0) != 0) != (invertColors != 0)) return false;
  if ((yxml::ReadInt(settings, "EnableUpperCase", 0) != 0) != (enableUpperCase != 0)) return false;
  for (int32_t i = 0; i < YStyleSettings::kMainColorCount; ++i) {
    const YHashedName key(YStyleSettings::MainColorKey(i));
    // A colour missing from the settings counts as unchanged, because ApplySettings would leave
    // the root's own in place.
    if (settings.HasAttribute(key) &&
        HexTextToColor(settings.GetAttribute().ToString()) != userMainColors[i])
      return false;
  }
  return true;
}

void YBaseStyle::ReadDefinitionSettings(double defaultScale) {
  const YXmlItem& root = RequireRoot(definitionRoot);
  invertColors = static_cast<uint8_t>(yxml::ReadInt(root, "InvertColors", 0));
  enableUpperCase = static_cast<uint8_t>(yxml::ReadInt(root, "EnableUpperCase", 0));
  YStyleSettings::ReadMainColors(root, userMainColors);
  for (int32_t i = 0; i < YStyleSettings::kMainColorCount; ++i)
    mainColors[i] = invertColors != 0 ? InvertColorKeepHue(userMainColors[i]) : userMainColors[i];
  resize = yxml::ReadDouble(root, "Resize", 1);
  // Every size of the style goes through the factor, so one that is not a finite number
  // counts as too small.
  if (!(resize >= 0.1) || !std::isfinite(resize)) resize = 1;
  scale = resize * defaultScale;
}

int32_t YBaseStyle::ScaleX(int32_t value) const {
  // Close to 1 the sizes stay exact: at a scale of 1.005 a value of 1000 remains 1000 instead of
  // becoming 1005.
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
    const int32_t value = yxml::ReadInt(root, YHashedName(YString::ConstructFromAscii(row.key)),
                                    row.defaultValue);
    metrics[i] = row.scaling == YMetricScaling::kNone ? value : ScaleX(value);
  }
  // On top of its own scaling this metric gains the growth of a 2 pixel space: nothing at scale 1,
  // 1 more at 1.5 and 2 more at 2.
  metrics[kMetricDefLayoutSpace] += ScaleX(2) - 2;
  if (metrics[kMetricAutoColorInvertLimit] == 0) metrics[kMetricAutoColorInvertLimit] = 128;
  iconWidth = iconHeight = ScaleY(kBaseIconSize);
  largeIcons = iconWidth >= kLargeIconSize;
  // Icons are unpacked again at the new size.
  for (YAlphaMask& icon : icons) icon.Free();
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

void YBaseStyle::ReadColors() {
  YXmlItem& element = *RequireRoot(definitionRoot).GetOrAddSubItem(YString("colors"));
  uint32_t reference = 255;
  if (metrics[kMetricNoColor2ForTextAndShapes] != 0) {
    colors[0] = colors[1] = 0xFFFFFFFFu;
    colors2[0] = colors2[1] = 0xFF000000u;
  } else {
    // The light and dark pair comes from this one colour. If its largest channel is below 128 it
    // is the dark one, and its partner is stretched to 255 with the channel ratios kept:
    // 0xFF402000 gives 0xFFFF7F00. Otherwise it is the light one and its partner is black with the
    // same alpha.
    const uint32_t c = mainColors[2];
    const uint32_t m = LargestChannel(c);
    const uint32_t e = m < 128 ? 255 : 0;
    uint32_t x = c & 0xFF000000u;
    // Black has no ratios to keep and would divide by zero, so its channels take e directly, which
    // makes the partner white.
    for (int shift = 0; shift < 24; shift += 8)
      x |= (m == 0 ? e : (((c >> shift) & 255u) * e) / m) << shift;
    const uint32_t light = m >= 128 ? c : x, dark = m >= 128 ? x : c;
    colors[0] = colors[1] = light;
    colors2[0] = colors2[1] = dark;
    reference = LargestChannel(colors[0]);
  }
  static const char* const kHueKeys[] = {"red", "green", "blue"};
  for (int32_t i = 2; i < 5; ++i) {
    const YHashedName key(YString::ConstructFromAscii(kHueKeys[i - 2]));
    const uint32_t d = yxml::ReadColour(element, key, 0);
    uint8_t h, s, v;
    RGBToHSV(d, h, s, v);
    colors[i] = colors2[i] = d & 0xFF000000u;
    // Hue and saturation come from the definition but brightness does not: the first set takes
    // that of colors[0], or 255 in the branch without a second colour, and the second set a fixed
    // 128.
    HSVToRGB(&colors[i], h, s, static_cast<uint8_t>(reference));
    HSVToRGB(&colors2[i], h, s, 128);
  }
  disabledAlpha = static_cast<float>(yxml::ReadDouble(element, "disabledalpha", 1));
  focusedAlpha = static_cast<float>(yxml::ReadDouble(element, "focusedalpha", 1));
  highlightedAlpha = static_cast<float>(yxml::ReadDouble(element, "highlightedalpha", 1));
  clickedAlpha = static_cast<float>(yxml::ReadDouble(element, "clickedalpha", 1));
}

void YBaseStyle::ReadTextShadowAlphas() {
  YXmlItem& element = *RequireRoot(definitionRoot).GetOrAddSubItem(YString("contentrendering"));
  for (int32_t t = 0; t < kStyleControlTypeCount; ++t) {
    const YXmlItem& type =
        *element.GetOrAddSubItem(YString::ConstructFromAscii(kStyleControlTypeNames[t]));
    textShadowAlpha[t] = static_cast<uint8_t>(yxml::ReadInt(type, "textshadowalpha", 0));
  }
}

float YBaseStyle::GetStateAlphaFactor(YVisualState state) const {
  // The disabled factor applies when its bit is missing, the others when their bit is set. They
  // multiply: a disabled factor of 0.5 and a highlighted one of 0.8 give 0.4.
  return ((state & kStateEnabled) != 0 ? 1.0f : disabledAlpha) *
         ((state & kStateFocused) != 0 ? focusedAlpha : 1.0f) *
         ((state & kStateHighlighted) != 0 ? highlightedAlpha : 1.0f) *
         ((state & kStateClicked) != 0 ? clickedAlpha : 1.0f);
}

uint32_t YBaseStyle::ApplyStateAlpha(uint32_t color, YVisualState state) const {
  const float a = GetStateAlphaFactor(state) * static_cast<float>(color >> 24);
  // A factor from the file may be anything; NaN counts as transparent.
  const uint32_t alpha = a >= 255.0f ? 255u : (a > 0.0f ? static_cast<uint32_t>(a) : 0u);
  return (color & 0x00FFFFFFu) | (alpha << 24);
}

uint32_t YBaseStyle::GetStateColor(int32_t index, bool inverted, YVisualState state) const {
  return ApplyStateAlpha(inverted ? colors2[index] : colors[index], state);
}

uint32_t YBaseStyle::AdjustColor(uint32_t color, bool inverted, YVisualState state) const {
  color = ApplyStateAlpha(color, state);
  const bool bright = LargestChannel(colors[1]) >= 129;
  // The brightness a readable colour should lean towards: 255 when colors[1] is bright, 0 when it
  // is not, and the opposite for inverted controls.
  const int32_t target = bright != inverted ? 255 : 0;
  // Colours near the target pass unchanged. For target 255 a largest channel of 120 is 135 away
  // and stays, while 100 is 155 away, so the colour is rebuilt at full value with its saturation
  // held to 128.
  if (std::abs(static_cast<int32_t>(LargestChannel(color)) - target) >= 140) {
    uint8_t h, s, v;
    RGBToHSV(color, h, s, v);
    (void)v;
    HSVToRGB(&color, h, std::min<uint8_t>(s, 128), target == 255 ? 255 : 96);
  }
  return color;
}

YColor YBaseStyle::GetOverlayColor() {
  // Adding 128 before the division rounds to the nearest: alpha 255 gives 128, and alpha 1 stays 1
  // instead of vanishing.
  const uint32_t a = ((mainColors[4] >> 24) * 128 + 128) / 256;
  return (mainColors[4] & 0x00FFFFFFu) | (a << 24);
}

uint8_t YBaseStyle::GetTextShadowAlpha(int32_t controlType) const {
  return controlType >= 0 && controlType < kStyleControlTypeCount ? textShadowAlpha[controlType]
                                                                   : 0;
}

void YBaseStyle::LoadBitmapResource(YBitmap& bitmap, const YString& id, bool rescale) {
  bitmap.Free();
  if (resources != nullptr && resources->HasResource(id)) {
    YResourceEntry* entry = resources->GetResource(id);
    // A picture that is not a TGA shows itself by the exception. The JPEG attempt opens the entry
    // again because the failed read may have consumed the first stream; if it fails too, the
    // exception reaches the caller.
    try {
      bitmap.ReadTga(*entry->OpenStream());
    } catch (const YException&) {
      bitmap.ReadJpeg(*entry->OpenStream());
    }
  } else {
    bitmap.SetSize({1, 1});
    bitmap.PixelAt(0, 0) = 0;
  }
  // Reductions are applied from just below 1, enlargements only from 1.5 up: at 1.25 a bitmap
  // keeps its size although the metrics grow.
  if (rescale && (scale < 0.9999999999 || scale + 1e-10 >= 1.5))
    bitmap.Resize({ScaleX(bitmap.GetWidth()), ScaleY(bitmap.GetHeight())}, 0);
}

void YBaseStyle::ReadMessageBitmaps() {
  const bool invert = yxml::ReadInt(RequireRoot(definitionRoot), "invertbitmaps", 0) != 0;
  // Listed in the index order of bitmaps, so reordering one means reordering the other.
  static const char* const kNames[kBitmapCount] = {"bitmapyes", "bitmapno", "bitmapnotice",
                                                   "bitmapquestion", "bitmapexclamation"};
  for (int32_t i = 0; i < kBitmapCount; ++i) {
    LoadBitmapResource(bitmaps[i], YString::ConstructFromAscii(kNames[i]), true);
    if (invert) bitmaps[i].Invert();
  }
}
