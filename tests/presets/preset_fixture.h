#pragma once
// A data root of its own for each preset test (OMBRIVOX_DATA_HOME), a settings object whose
// presets hold one number, and helpers that look at files as the outside sees them.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/yvariant.h"
#include "io/yfile.h"
#include "io/yxmlitem.h"
#include "plugin/ypresetable.h"
#include "presets/ypresetmanager.h"
#include "temp_files.h"
#include "text_util.h"

namespace presettest {

class DataRoot {
 public:
  DataRoot() {
    std::string pattern = testutil::TempDirectory() + "/ombrivox_presets_XXXXXX";
    char* made = mkdtemp(pattern.data());
    root = made != nullptr ? made : "";
    const char* old = getenv("OMBRIVOX_DATA_HOME");
    hadOld = old != nullptr;
    if (hadOld) previous = old;
    setenv("OMBRIVOX_DATA_HOME", (root + "/data").c_str(), 1);
    ydatafolders::ResetSpecialFolders();
  }
  ~DataRoot() {
    if (hadOld) {
      setenv("OMBRIVOX_DATA_HOME", previous.c_str(), 1);
    } else {
      unsetenv("OMBRIVOX_DATA_HOME");
    }
    ydatafolders::ResetSpecialFolders();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  // The brand's user data folder.
  std::string Data() const { return root + "/data/Brisvane"; }
  std::string root;

 private:
  bool hadOld = false;
  std::string previous;
};

// Presets of one number, "Value"; Randomize counts its calls.
struct NumberTarget : YPresetable {
  using YPresetable::LoadPreset;
  using YPresetable::SavePreset;
  bool SavePreset(YXmlItem& element, int32_t, YControl*, bool, const YString&) override {
    if (!accept) return false;
    YVariant v;
    v.SetDouble(value);
    element.SetAttribute(YHashedName("Value"), v);
    return true;
  }
  bool LoadPreset(YXmlItem& tree, YControl*) override {
    sawPresetMark = (tree.flags & 1) != 0;
    loads++;
    if (!tree.HasAttribute(YHashedName("Value"))) return false;
    value = tree.GetAttribute().ToDouble();
    return true;
  }
  void Randomize() override { ++randomized; }
  double value = 0;
  bool accept = true;
  bool sawPresetMark = false;
  int loads = 0;
  int randomized = 0;
};

// A child element with one text attribute: a preset's "name" or a folder's "Name".
inline YXmlItem* NamedChild(YXmlItem& parent, const char* element, const char* key, const char* text) {
  YXmlItem* child = parent.AppendSubItem(YString::ConstructFromAscii(element));
  YVariant v;
  v.SetText(testutil::U(text));
  child->SetAttribute(YHashedName(YString::ConstructFromAscii(key)), v);
  return child;
}
inline YXmlItem* Preset(YXmlItem& parent, const char* name) { return NamedChild(parent, "preset", "name", name); }
inline YXmlItem* Folder(YXmlItem& parent, const char* name) { return NamedChild(parent, "Directory", "Name", name); }

// A manager bound to a base name in a data root of its own, with presets of one number.
struct BoundManager {
  explicit BoundManager(const char* baseName) {
    manager.SetTarget(&target, YString::ConstructFromAscii(baseName), nullptr, YString());
  }
  // A preset (folders split at '/') that holds the value.
  void Create(const char* name, double value) {
    target.value = value;
    manager.CreatePreset(nullptr, testutil::U(name), true, true);
  }
  DataRoot root;
  NumberTarget target;
  YPresetManager manager;
};

inline std::string Attr(const YXmlItem& item, const char* key) {
  return testutil::S(item.GetAttributeText(YHashedName(YString::ConstructFromAscii(key)), YString("<none>")));
}

inline std::string AttributeOrder(const YXmlItem& item) {
  std::string out;
  for (const YXmlAttribute* a = item.attributes.first; a != nullptr; a = a->next) {
    if (!out.empty()) out += ",";
    out += testutil::S(YString(a->key.name));
  }
  return out;
}

// Every path below a folder with its bytes, so that "nothing changed" can be compared.
inline std::string Snapshot(const std::string& folder) {
  std::vector<std::string> entries;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    std::string entry = it->path().string();
    if (it->is_regular_file()) entry += " " + testutil::ReadFile(it->path());
    entries.push_back(entry);
  }
  std::sort(entries.begin(), entries.end());
  std::string out;
  for (const std::string& e : entries) out += e + "\n";
  return out;
}

}  // namespace presettest
