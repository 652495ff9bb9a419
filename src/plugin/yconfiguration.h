#pragma once
// The plug-in configuration ("YPluginConfiguration.xml", read once per process into six
// switches) and the global configuration ("GlobalConfiguration.xml", the editor's GUI
// variant), both in the user's data folder with the root element "Configuration".
#include <cstdint>

#include "core/ystring.h"

class YModule;
class YXmlItem;

enum class YPluginSwitch : int32_t {
  kACM = 0,
  kSurround,
  kAmbisonics,
  kConfirmationEnabled,
  kDefaultColorsByType,
  kAllowStyleChangeToFit,
  kCount,
};

// -1 until the file has been read, then 0 (off) or another value (on).
int32_t GetPluginSwitch(YPluginSwitch which);
bool IsPluginSwitchOn(YPluginSwitch which);
// Whether this process has read the file yet.
bool IsPluginConfigurationRead();

// Reads "YPluginConfiguration.xml" into item; a missing, unreadable or malformed file
// leaves an empty "Configuration" element.
void LoadPluginConfiguration(YXmlItem& item);
// Reads the file and sets the six switches (absent attributes take their defaults).
void ReadPluginConfiguration();
// Makes the next ReadPluginConfiguration read again (tests).
void ForgetPluginConfiguration();

// Reads "GlobalConfiguration.xml" of the module's sub-folder, or with byPluginName of the
// sub-folder named pluginName.
void LoadGlobalConfiguration(YXmlItem& item, const YModule* module, const YString& pluginName,
                             bool byPluginName);
// Writes item as the module's "GlobalConfiguration.xml", without "BandPluginDefaultSettings".
void SaveGlobalConfiguration(YXmlItem& item, const YModule* module);
