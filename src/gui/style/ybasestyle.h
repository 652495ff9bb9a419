#pragma once
// What every style shares. So far: the applied style settings and their reading from the
// definition root.
#include <cstdint>

#include "core/ystring.h"
#include "gui/style/ystylesettings.h"

class YXmlItem;

class YBaseStyle {
 public:
  YBaseStyle() = default;
  YBaseStyle(const YBaseStyle&) = delete;
  YBaseStyle& operator=(const YBaseStyle&) = delete;
  virtual ~YBaseStyle() = default;

  // Copies the settings onto the definition root before the definition is read; may change
  // the settings item (a colour scheme it asks for is merged in).
  virtual void ApplySettings(YXmlItem& settings);
  virtual void SaveSettings(YXmlItem& item) const;
  // True when applying the settings would not change the style; merges a colour scheme the
  // settings ask for into them, as applying does.
  virtual bool SettingsMatch(YXmlItem& settings);
  // Inversion, upper case, main colours and size factor from the definition root: the
  // steps of reading a definition that come before the metrics. defaultScale is the window
  // system's.
  void ReadDefinitionSettings(double defaultScale);

  // The root item of the style's definition; null until resources are loaded.
  YXmlItem* definitionRoot = nullptr;

  uint8_t invertColors = 0;
  uint8_t enableUpperCase = 0;
  uint32_t mainColors[YStyleSettings::kMainColorCount] = {};
  uint32_t userMainColors[YStyleSettings::kMainColorCount] = {};
  double resize = 1.0;
  double scale = 1.0;
  int32_t colorScheme = -1;
};
