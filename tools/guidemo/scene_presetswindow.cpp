// The presets-window scene: a presets window over a presets file of its own, made in a
// temporary data folder (which is removed afterwards): the folder tree with its counts, the
// presets of the selected folder and the selected preset's information, painted by the
// embedded default style. The folder rows and the listed presets go to stderr.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/yvariant.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controls/ycaptionlistitem.h"
#include "gui/controls/yedit.h"
#include "gui/controls/ylistbox.h"
#include "gui/style/ytexturedstyle.h"
#include "gui/image/ybitmap.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "io/yfile.h"
#include "io/yxmlitem.h"
#include "plugin/ypresetable.h"
#include "presets/ypresetfoldernode.h"
#include "presets/ypresetmanager.h"
#include "presets/ypresetswindow.h"
#include "scenes.h"

namespace {

// Fills a small preset tree, sends it through a file in a temporary data folder, and shows the
// result in a presets window that is painted without a screen. TemporaryData redirects the data
// folder by an environment variable for as long as the scene runs, and DemoTarget stands as the
// object whose presets are managed. The window is then led through a folder choice, a preset
// choice and a new layout before it is painted, listed and copied.
constexpr int32_t kWidth = 900;
constexpr int32_t kHeight = 560;

// Presets of one number, enough for the window to list and load them.
struct DemoTarget : YPresetable {
  using YPresetable::LoadPreset;
  using YPresetable::SavePreset;
  bool SavePreset(YXmlItem& element, int32_t, YControl*, bool, const YString&) override {
    YVariant v;
    v.SetDouble(value);
    element.SetAttribute(YHashedName("Value"), v);
    return true;
  }
  bool LoadPreset(YXmlItem& tree, YControl*) override {
    if (!tree.HasAttribute(YHashedName("Value"))) return false;
    // GetAttribute takes no key: it reads the attribute that HasAttribute has just found, so no
    // other lookup may come between them.
    value = tree.GetAttribute().ToDouble();
    return true;
  }
  double value = 0;
};

void SetText(YXmlItem& item, const char* key, const char* text) {
  YVariant v;
  v.SetText(YString::ConstructFromAscii(text));
  item.SetAttribute(YHashedName(YString::ConstructFromAscii(key)), v);
}

YXmlItem* Folder(YXmlItem& parent, const char* name) {
  YXmlItem* folder = parent.AppendSubItem(YString("Directory"));
  // Folders keep their name under "Name" but presets under "name", the key that the listing at the
  // end reads.
  SetText(*folder, "Name", name);
  return folder;
}

YXmlItem* Preset(YXmlItem& parent, const char* name, const char* info, double value) {
  YXmlItem* preset = parent.AppendSubItem(YString("preset"));
  SetText(*preset, "name", name);
  // A null info leaves the attribute out instead of storing an empty text.
  if (info != nullptr) SetText(*preset, "info", info);
  YVariant v;
  v.SetDouble(value);
  preset->SetAttribute(YHashedName("Value"), v);
  return preset;
}

void FillPresets(YXmlItem& tree) {
  Preset(tree, "Init", "The starting point.", 0);
  YXmlItem* bass = Folder(tree, "Bass");
  Preset(*bass, "Warm bass", "Author: Ann\nRound and low, for slow lines.", 1);
  Preset(*bass, "Sub & <Growl>", "Markup in a name shows as typed.", 2);
  Preset(*bass, "Pluck bass", nullptr, 3);
  Folder(*bass, "Deep");
  YXmlItem* pads = Folder(tree, "Pads");
  Preset(*pads, "Warm pad", "Author: Bo\nSlow attack, long tail.", 4);
  Preset(*pads, "Glass pad", nullptr, 5);
  Folder(tree, "Leads");
}

void Print(const char* what, const YString& text) {
  YMemoryBuffer utf8 = YString::ToUtf8(text, true);
  std::fprintf(stderr, "%s%s\n", what, reinterpret_cast<const char*>(utf8.data));
  utf8.Clear();
}

// Its own data folder for the scene's presets file, removed with it.
class TemporaryData {
 public:
  TemporaryData() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/ombrivox_demo_XXXXXX";
    // mkdtemp replaces the six X in place, so pattern holds the real path once it succeeds.
    if (mkdtemp(pattern.data()) != nullptr) root = pattern;
    const char* old = getenv("OMBRIVOX_DATA_HOME");
    hadOld = old != nullptr;
    // Copied before setenv runs, since that call may invalidate the pointer from getenv.
    if (hadOld) previous = old;
    setenv("OMBRIVOX_DATA_HOME", root.c_str(), 1);
    ydatafolders::ResetSpecialFolders();
  }
  ~TemporaryData() {
    // hadOld tells a variable that was unset from one that was set but empty, so either is put
    // back as it was.
    if (hadOld) {
      setenv("OMBRIVOX_DATA_HOME", previous.c_str(), 1);
    } else {
      unsetenv("OMBRIVOX_DATA_HOME");
    }
    ydatafolders::ResetSpecialFolders();
    std::error_code ignored;
    // With an error code remove_all reports a failed removal instead of throwing, and an exception
    // leaving a destructor would end the program.
    if (!root.empty()) std::filesystem::remove_all(root, ignored);
  }
  // A copy would restore the variable and remove the folder a second time.
  TemporaryData(const TemporaryData&) = delete;
  TemporaryData& operator=(const TemporaryData&) = delete;

 private:
  std::string root;
  std::string previous;
  bool hadOld = false;
};

}  // namespace

void DrawPresetsWindow(YBitmap& bitmap) {
  ygpu::Settings().Enable = 0;
  // Declared before the manager, so the variable is already changed when the manager is made, and
  // the folder is removed only after the manager is gone.
  TemporaryData data;
  YHeadlessWindowSystem windows;
  YTexturedStyle style;
  LoadDemoStyle(style, 1);
  DemoTarget target;
  YPresetManager manager;
  manager.SetTarget(&target, YString("Demo"), nullptr, YString());
  // The presets go straight into the manager's tree; saving and reloading then makes the window
  // show what has passed through the file.
  FillPresets(manager.tree);
  manager.SavePresetsFile();
  manager.ReloadPresets();

  auto* window = new YPresetsWindow(manager, nullptr);
  window->SetStyle(&style);
  window->Restyle();
  windows.SetRect(window, {0, 0, kWidth - 1, kHeight - 1});
  ycontrolwindow::ShowWindow(window);
  window->folderTree->RebuildRows();
  for (int32_t row = 0; row < window->folderTree->GetRowCount(); ++row) {
    // A row of another kind casts to null and is passed over.
    auto* node = dynamic_cast<YPresetFolderNode*>(window->folderTree->GetRow(row));
    if (node != nullptr && node->name == YString("Bass")) window->folderTree->SetCurrentNode(row, false);
  }
  // Comes after the folder choice, just as ShowPresetInfo comes after the preset choice, so that
  // each works on the new selection.
  window->Actualise();
  // The information field opens folded; the scene shows it open.
  if (window->infoEdit != nullptr) window->infoEdit->SetCollapsed(YCollapseRequest::Value(false));
  window->presetList->SetCurrentItem(0, false);
  window->ShowPresetInfo();
  window->RelayoutWindow();
  windows.PaintWindow(window, {0, 0, kWidth - 1, kHeight - 1});
  for (int32_t row = 0; row < window->folderTree->GetRowCount(); ++row) {
    auto* node = dynamic_cast<YPresetFolderNode*>(window->folderTree->GetRow(row));
    if (node == nullptr) continue;
    // Starts the line that Print ends. A node at depth 2 is indented by 4 spaces, and the one
    // without a parent prints as Root.
    std::fprintf(stderr, "folder %d: %*s", row, 2 * node->depth, "");
    Print(node == window->folderTree->GetCurrent() ? "(current) " : "",
          node->parent == nullptr ? YString("Root") : node->name);
  }
  for (int32_t row = 0; row < window->presetList->GetCount(); ++row) {
    std::fprintf(stderr, "preset %d: ", row);
    Print("", window->GetListedPreset(row)->GetAttributeText(YHashedName("name"), YString()));
  }
  if (window->infoEdit != nullptr) Print("info: ", window->infoEdit->GetText());
  YBitmap shot;
  // If no screenshot can be had, bitmap is left as it was.
  if (windows.GetScreenShot(window, shot)) CopyPicture(shot, bitmap);
  // The window was given the manager and the style, both locals here, so it has to go before they
  // do.
  delete window;
}
