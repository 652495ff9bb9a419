// The GPU settings: one table of the keys, their kinds and their two defaults.
#include "gui/window/ygpusettings.h"

#include <algorithm>

#include "core/yexception.h"
#include "core/yvariant.h"
#include "io/yfile.h"
#include "io/yxmlbinary.h"
#include "io/yxmlitem.h"
#include "plugin/yaudioplugin.h"

namespace ygpu {
namespace {

// Decides how StoreGpuSettings converts a value. Get and Set carry integers only, so kText is
// handled apart from them.
enum class Kind { kInt, kBool, kText };

// A row's position in the table is the index that Get and Set switch on. Inserting or moving a row
// means renumbering the cases in both.
struct Key {
  YHashedName name;
  Kind kind;
  // The value taken when a read file lacks the attribute (booleans as 0 and 1).
  int32_t absent;
  // The value before any file was read.
  int32_t start;
};

// In the order the settings are moved.
const Key kKeys[] = {
    {"Enable", Kind::kInt, 1, 2},
    {"HDPI", Kind::kBool, 1, 1},
    {"FPS", Kind::kInt, 40, 40},
    {"EnablePluginKeyboardInput", Kind::kBool, 1, 0},
    {"ForwardPluginKeyboardInput", Kind::kBool, 1, 1},
    {"PluginSleepOnSilence", Kind::kBool, 1, 1},
    {"CheckForUpdates", Kind::kBool, 1, 1},
    {"SaturationAntialiasing", Kind::kBool, 1, 1},
    {"SamplePreloadingLength", Kind::kInt, 1, 1},
    {"SampleMaxMemory", Kind::kInt, 4000, 10000},
    {"SampleMinimizeSize", Kind::kBool, 1, 1},
    {"DisableYBX", Kind::kBool, 0, 0},
    {"ParallelLoadingThreads", Kind::kInt, 4, 4},
    {"SampleRoot", Kind::kText, 0, 0},
    {"TabletMode", Kind::kBool, 0, 0},
};

// The variable of key index, as an integer (texts have none).
int32_t Get(const YGpuSettings& s, int32_t index) {
  // Index 13, the text SampleRoot, has no case here or in Set. The relaxed loads give each atomic
  // value by itself and promise no order with other settings.
  switch (index) {
    case 0:
      return s.Enable.load(std::memory_order_relaxed);
    case 1:
      return s.HDPI;
    case 2:
      return s.FPS;
    case 3:
      return s.EnablePluginKeyboardInput;
    case 4:
      return s.ForwardPluginKeyboardInput;
    case 5:
      return s.PluginSleepOnSilence;
    case 6:
      return s.CheckForUpdates;
    case 7:
      return s.SaturationAntialiasing;
    case 8:
      return s.SamplePreloadingLength;
    case 9:
      return s.SampleMaxMemory;
    case 10:
      return s.SampleMinimizeSize;
    case 11:
      return DisableYBX.load(std::memory_order_relaxed);
    case 12:
      return s.ParallelLoadingThreads;
    case 14:
      return s.TabletMode;
    default:
      return 0;
  }
}

void Set(YGpuSettings& s, int32_t index, int32_t value) {
  // Any nonzero value turns a boolean setting on; Enable keeps its full integer, which starts at
  // 2.
  const bool flag = value != 0;
  switch (index) {
    case 0:
      s.Enable.store(value, std::memory_order_relaxed);
      break;
    case 1:
      s.HDPI = flag;
      break;
    case 2:
      // Limited on the way in, so a number from a file cannot leave the range.
      s.FPS = ClampFps(value);
      break;
    case 3:
      s.EnablePluginKeyboardInput = flag;
      break;
    case 4:
      s.ForwardPluginKeyboardInput = flag;
      break;
    case 5:
      // The audio side follows the setting through the plug-in core's own switch.
      s.PluginSleepOnSilence = flag;
      SetPluginSleepEnabled(flag);
      break;
    case 6:
      s.CheckForUpdates = flag;
      break;
    case 7:
      s.SaturationAntialiasing = flag;
      break;
    case 8:
      s.SamplePreloadingLength = value;
      break;
    case 9:
      s.SampleMaxMemory = value;
      break;
    case 10:
      s.SampleMinimizeSize = flag;
      break;
    case 11:
      DisableYBX.store(flag, std::memory_order_relaxed);
      break;
    case 12:
      s.ParallelLoadingThreads = value;
      break;
    case 14:
      s.TabletMode = flag;
      break;
    default:
      break;
  }
}

bool SameFolderText(const YString& a, const YString& b) {
  // The lengths are compared first, so a folder that merely begins with the other's text does not
  // match.
  return a.GetLength() == b.GetLength() && a.CompareNoAccent(0, b, 0, a.GetLength()) == 0;
}

}  // namespace

YGpuSettings& Settings() {
  static YGpuSettings settings;
  return settings;
}

// Uses the start column, not the absent one: SampleMaxMemory becomes 10000 here, but 4000 when a
// file is read that lacks it.
void ResetSettings() {
  YGpuSettings& s = Settings();
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kKeys)); ++i) Set(s, i, kKeys[i].start);
  // Set ignores the text row, so this field is reset by hand.
  s.SampleRoot = YString();
}

YString DefaultSampleRoot() {
  return YFile::CombinePath(YFile::GetSpecialFolder(YFile::kProgramFilesFolder),
                            YString("Samples"));
}

int32_t ClampFps(int32_t fps) { return std::clamp(fps, kMinFps, kMaxFps); }

// Whole milliseconds, rounded down: 40 frames per second give 25. The limit is applied again
// because FPS can be assigned through Settings() without passing Set.
int32_t TimerPeriod() { return 1000 / ClampFps(Settings().FPS); }

// One loop serves both directions, so writing and reading agree on names, kinds and the value that
// a missing attribute stands for.
void StoreGpuSettings(YXmlItem& item, bool store) {
  YGpuSettings& s = Settings();
  const YString defaultRoot = DefaultSampleRoot();
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kKeys)); ++i) {
    const Key& key = kKeys[i];
    if (store) {
      YVariant value;
      bool absent = false;
      if (key.kind == Kind::kText) {
        absent = SameFolderText(s.SampleRoot, defaultRoot);
        value.SetText(s.SampleRoot);
      } else {
        const int32_t current = Get(s, i);
        // A value equal to the absent default is not written: SampleMaxMemory 4000 leaves no
        // attribute, 10000 does.
        absent = current == key.absent;
        if (key.kind == Kind::kBool) {
          value.SetInt8(static_cast<int8_t>(current != 0));
        } else {
          value.SetInt32(current);
        }
      }
      if (absent) {
        // The item may come from an existing file, where an old attribute would otherwise survive
        // and be read back in place of the default.
        item.RemoveAttribute(key.name);
      } else {
        item.SetAttribute(key.name, value);
      }
      continue;
    }
    // GetAttribute takes no name and reads the attribute this lookup found, so no other lookup may
    // come between them.
    const bool has = item.HasAttribute(key.name);
    if (key.kind == Kind::kText) {
      s.SampleRoot = has ? item.GetAttribute().ToString() : defaultRoot;
    } else if (!has) {
      // A missing key sets its default instead of keeping the current value, so the result of a
      // read does not depend on earlier settings.
      Set(s, i, key.absent);
    } else if (key.kind == Kind::kBool) {
      Set(s, i, item.GetAttribute().ToBool() != 0);
    } else {
      Set(s, i, item.GetAttribute().ToInt());
    }
  }
  if (!s.SampleRoot.IsEmpty()) s.SampleRoot = YFile::GetAbsolutePath(s.SampleRoot);
  // Only reading falls back to the default folder; saving keeps a root that is not a directory at
  // the moment.
  if (!store && !YFile::IsDirectory(s.SampleRoot)) s.SampleRoot = defaultRoot;
}

YString GpuSettingsPath() { return YDataFolders::GetDataPath_File_User(YString("GPU.xml")); }

void ReadGpuSettings() {
  YXmlItem item;
  try {
    YXmlItem::LoadFromFile(item, GpuSettingsPath());
  } catch (const YException&) {
    // A file that cannot be loaded leaves all settings as they are, unlike one that loads but
    // lacks keys, which brings in the absent defaults.
    return;
  }
  StoreGpuSettings(item, false);
}

void SaveGpuSettingsFile() {
  const YString path = GpuSettingsPath();
  YXmlItem item;
  try {
    // Starting from the existing file keeps attributes that the table does not know.
    YXmlItem::LoadFromFile(item, path);
  } catch (const YException&) {
    // Drops whatever a failed load left behind, so the file is then written from the settings
    // alone.
    item.Clear();
  }
  item.name = YString("GPU");
  StoreGpuSettings(item, true);
  // Outside the try block, so an exception from the save reaches the caller.
  YXmlItem::SaveXmlToFile(item, path, false);
}

}  // namespace ygpu
