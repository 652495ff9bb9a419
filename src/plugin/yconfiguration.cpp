/*
 * Reads the plug-in switches from a user file into process-wide atomics, and loads and saves the
 * global configuration trees. ReadPluginConfiguration has to run before the switches mean
 * anything; until then, and after ForgetPluginConfiguration, they hold -1. A file that cannot be
 * read leaves an empty Configuration tree, so the defaults apply.
 */
#include "plugin/yconfiguration.h"

#include <atomic>

#include "core/yexception.h"
#include "core/ymodule.h"
#include "io/yfile.h"
#include "io/yxmlitem.h"

namespace {

struct SwitchSpec {
  const char* attribute;
  int32_t fallback;
};

// In the order of YPluginSwitch, which indexes it; the assertion below checks the count but not
// the order.
constexpr SwitchSpec kSwitches[] = {
    {"ACM", 0},
    {"Surround", 0},
    {"Ambisonics", 0},
    {"ConfirmationEnabled", 1},
    {"DefaultColorsByType", 1},
    {"AllowStyleChangeToFit", 1},
};
static_assert(sizeof(kSwitches) / sizeof(kSwitches[0]) ==
              static_cast<size_t>(YPluginSwitch::kCount));

// Needs one -1 per switch: an element left out would start at 0 and pass for a switch read as off.
std::atomic<int32_t> g_switches[static_cast<int32_t>(YPluginSwitch::kCount)] = {-1, -1, -1,
                                                                                 -1, -1, -1};

void LoadInto(YXmlItem& item, const YString& path) {
  try {
    YXmlItem::LoadFromFile(item, path);
  } catch (const YException&) {
    // A missing or damaged file is no error: every switch takes its default.
    item.Clear();
    item.name = YString("Configuration");
  }
}

YString ModuleFile(const YModule* module, const char* file) {
  if (module != nullptr) return module->GetDataPath_File_User(YString::ConstructFromAscii(file));
  return YDataFolders::GetDataPath_File_User(YString::ConstructFromAscii(file));
}

}  // namespace

int32_t GetPluginSwitch(YPluginSwitch which) {
  return g_switches[static_cast<int32_t>(which)].load(std::memory_order_acquire);
}

bool IsPluginSwitchOn(YPluginSwitch which) {
  const int32_t value = GetPluginSwitch(which);
  // An unread switch counts as off, even one whose fallback is 1.
  return value != 0 && value != -1;
}

// The acquiring load pairs with the releasing store in ReadPluginConfiguration: whoever sees the
// first switch set also sees the others.
bool IsPluginConfigurationRead() { return GetPluginSwitch(YPluginSwitch::kACM) != -1; }

void LoadPluginConfiguration(YXmlItem& item) {
  LoadInto(item, YDataFolders::GetDataPath_File_User(YString("YPluginConfiguration.xml")));
}

void ReadPluginConfiguration() {
  YXmlItem item;
  GuardedRun("YAudioPlugin::ReadPluginConfiguration", [&] { LoadPluginConfiguration(item); });
  // The first switch doubles as the "read" mark, so it is written last.
  for (int32_t i = static_cast<int32_t>(YPluginSwitch::kCount) - 1; i >= 0; --i) {
    const YHashedName key{YString::ConstructFromAscii(kSwitches[i].attribute)};
    const int32_t value = item.HasAttribute(key) ? item.GetAttribute().ToInt() : kSwitches[i].fallback;
    // -1 is the unread mark; a file that says -1 means on.
    g_switches[i].store(value == -1 ? 1 : value, std::memory_order_release);
  }
}

void ForgetPluginConfiguration() {
  // Goes upwards, so the "read" mark is the first to go.
  for (std::atomic<int32_t>& value : g_switches) value.store(-1, std::memory_order_release);
}

void LoadGlobalConfiguration(YXmlItem& item, const YModule* module, const YString& pluginName,
                             bool byPluginName) {
  YString path;
  // Finding the path can fail apart from reading the file; both end in the same empty tree.
  const bool found = GuardedCall("YAudioPlugin::LoadGlobalConfiguration", false, [&] {
    path = byPluginName ? YDataFolders::GetDataPath_File_User(pluginName, YString("GlobalConfiguration.xml"))
                        : ModuleFile(module, "GlobalConfiguration.xml");
    return true;
  });
  if (!found) {
    item.Clear();
    item.name = YString("Configuration");
    return;
  }
  LoadInto(item, path);
}

void SaveGlobalConfiguration(YXmlItem& item, const YModule* module) {
  // Changes the caller's item: it is renamed and loses these sub-items, not just the saved file.
  item.name = YString("Configuration");
  item.RemoveSubItems(YString("BandPluginDefaultSettings"));
  YXmlItem::SaveToFile(item, ModuleFile(module, "GlobalConfiguration.xml"), true);
}
