/*
 * Turns a style's main colours and two switches into preset attributes and back. The target does
 * the conversion for the style it points at, while the manager decides which set of presets is in
 * use. Captions and loading both read colours through ReadMainColors, so the swatches match what a
 * load would set. ReadColorSchemePreset works with a temporary manager and fetches one preset's
 * settings without calling LoadPreset itself.
 */
#include "presets/ycolorschemepresets.h"

#include <algorithm>
#include <memory>

#include "core/ycolor.h"
#include "core/yexception.h"
#include "gui/image/ybitmap.h"
#include "gui/style/ybasestyle.h"
#include "gui/style/ystylesettings.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"
#include "plugin/ycaption.h"

bool YColorSchemeTarget::GetPresetCaption(const YXmlItem& element, YCaptionHandle& caption) {
  // Negative sizes count as zero, which keeps the bitmap size and the fill ranges below from going
  // negative.
  const int32_t width = std::max(0, swatchWidth);
  const int32_t height = std::max(0, swatchHeight);
  uint32_t colors[YStyleSettings::kMainColorCount];
  YStyleSettings::ReadMainColors(element, colors);
  auto strip = std::make_unique<YBitmap>(YSize{YStyleSettings::kMainColorCount * width, height});
  for (int32_t i = 0; i < YStyleSettings::kMainColorCount; ++i) {
    for (int32_t y = 0; y < height; ++y) {
      uint32_t* row = strip->GetRow(y);
      // Colour i fills columns i * width up to, but not including, (i + 1) * width: at width 24,
      // colour 2 covers 48 to 71.
      std::fill(row + i * width, row + (i + 1) * width, colors[i]);
    }
  }
  caption.Edit().SetOwnedIcon(std::move(strip));
  return true;
}

bool YColorSchemeTarget::SavePreset(YXmlItem& element, int32_t, YControl*, bool, const YString&) {
  if (style == nullptr) return false;
  for (int32_t i = 0; i < YStyleSettings::kMainColorCount; ++i) {
    // The user colours are saved, not mainColors, so a difference between the two is lost on the
    // next load, which sets both alike.
    SetTextAttribute(element, YHashedName(YStyleSettings::MainColorKey(i)), ColorToHexText(style->userMainColors[i]));
  }
  SetBoolAttribute(element, "InvertColors", style->invertColors != 0);
  SetBoolAttribute(element, "EnableUpperCase", style->enableUpperCase != 0);
  return true;
}

bool YColorSchemeTarget::LoadPreset(YXmlItem& tree, YControl*) {
  if (style == nullptr) return false;
  uint32_t colors[YStyleSettings::kMainColorCount];
  YStyleSettings::ReadMainColors(tree, colors);
  for (int32_t i = 0; i < YStyleSettings::kMainColorCount; ++i) {
    style->userMainColors[i] = colors[i];
    style->mainColors[i] = colors[i];
  }
  style->invertColors = yxml::ReadBool(tree, "InvertColors", false) ? 1 : 0;
  style->enableUpperCase = yxml::ReadBool(tree, "EnableUpperCase", true) ? 1 : 0;
  return true;
}

YColorSchemePresetManager::YColorSchemePresetManager() {
  SetTarget(&schemeTarget, YString("StyleSettings"), nullptr, YString());
}

void YColorSchemePresetManager::SelectStyle(const YString& styleName) {
  SetTarget(&schemeTarget, YStyleSettings::GetSchemeSetName(styleName), nullptr, YString());
}

bool ReadColorSchemePreset(YBaseStyle& style, const YString& setName, int32_t index, YXmlItem& settings) {
  YColorSchemePresetManager manager;
  // This replaces the set bound by the constructor, and must come before LoadPresets so that the
  // requested set is the one read.
  manager.SetTarget(&manager.schemeTarget, setName, nullptr, YString());
  manager.schemeTarget.style = &style;
  // Kept outside the try block: only a YException from fetching the single preset is turned into
  // false.
  manager.LoadPresets();
  try {
    manager.GetPresetSettings(index, settings);
  } catch (const YException&) {
    return false;
  }
  return true;
}

void InstallColorSchemeReader() { YStyleSettings::SetColorSchemeReader(&ReadColorSchemePreset); }
