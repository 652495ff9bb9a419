#pragma once
// The user's choices about the look of every window (style name, five main colours, the
// colour scheme they came from, inversion, upper case, size factor) as the attributes of a
// settings item, and the file that keeps them.
#include <cstdint>

#include "core/ystring.h"

class YBaseStyle;
class YXmlItem;

// Fetches the settings of the top-level preset number index of a colour-scheme preset set
// into settings: false when the preset does not exist or its data cannot be read; an error
// in making or loading the set itself is thrown. The preset manager lives above the GUI,
// so it hands its reader in here at start-up.
using YColorSchemeReader = bool (*)(YBaseStyle& style, const YString& setName, int32_t index,
                                    YXmlItem& settings);

class YStyleSettings {
 public:
  YStyleSettings() = delete;

  static constexpr int32_t kMainColorCount = 5;
  static constexpr uint32_t kDefaultMainColor = 0xFF7F7F7Fu;

  // The five main colour keys of item: absent ones are opaque grey 7F7F7F, and the fifth
  // is the fourth with its alpha cleared. All five are always written.
  static void ReadMainColors(const YXmlItem& item, uint32_t (&colors)[kMainColorCount]);
  // "MainColor0" to "MainColor4".
  static YString MainColorKey(int32_t index);
  // With "SetDefaultColors" on, merges the colours of scheme "ColorScheme" of the settings'
  // style into the settings; a scheme that cannot be had drops the colour keys instead, so
  // that the definition's own colours apply.
  static void ApplyDefaultColors(YBaseStyle& style, YXmlItem& settings);
  // "StyleSettings_" and the ASCII letters and digits of the style name.
  static YString GetSchemeSetName(const YString& styleName);
  static void SetColorSchemeReader(YColorSchemeReader reader);

  static constexpr char kFileName[] = "StyleSettingsV13.cfg";
  static constexpr char kRootName[] = "StyleConfiguration";
  // The settings file in the user data folder, in the module's sub-folder when perModule.
  static YString GetSettingsPath(const YString& moduleName, bool perModule);
  // The style's applied settings as a "StyleConfiguration" file; a failed write leaves the
  // old file whole.
  static void SaveToFile(const YBaseStyle& style, const YString& path);
  // Reads a settings file into item; errors are thrown.
  static void LoadFromFile(YXmlItem& item, const YString& path);
};
