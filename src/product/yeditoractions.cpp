// The product editor's commands and its settings menu over the product plug-in.
#include "product/yeditoractions.h"

#include <algorithm>

#include "core/yexception.h"
#include "gui/description/yeditorcommands.h"
#include "gui/description/yeditorsettings.h"
#include "gui/description/yeditorsettingsmenu.h"
#include "gui/description/yproducteditor.h"
#include "gui/filesel/yfiledialogs.h"
#include "gui/filesel/yfileselectionwindow.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/ymessagebox.h"
#include "io/yfile.h"
#include "io/yfilefilters.h"
#include "io/yxmlitem.h"
#include "plugin/ycontrolevent.h"
#include "plugin/yguidescription.h"
#include "product/ycustomplugin.h"

namespace {

// The publisher's support address, for a description without "email".
constexpr const char* kSupportAddress = "support@brisvane.com";

CustomPlugin* PluginOf(CustomPluginEditor& editor) { return dynamic_cast<CustomPlugin*>(editor.plugin); }

YString RootText(CustomPluginEditor& editor, const char* key) {
  YGuiDescription* description = editor.GetDescription();
  return description != nullptr ? yeditordescription::ReadText(description->root, key) : YString();
}

void OpenHelpPage(CustomPluginEditor& editor) {
  YString address = RootText(editor, "wwwhelp");
  if (address.IsEmpty()) address = RootText(editor, "www");
  YFile::ExecuteWWW(address);
}

void OpenSupportMail(CustomPluginEditor& editor) {
  YString address = RootText(editor, "email");
  if (address.IsEmpty()) address = YString::ConstructFromAscii(kSupportAddress);
  YFile::ExecuteMail(address, editor.plugin != nullptr ? editor.plugin->nameTexts[0] : YString());
}

// The options every caller of the file selection window gives its selector.
constexpr uint16_t kSelectorOptions = 62;

// A settings file chosen in the file selection window "SaveSettings", which saving and
// loading share (the same remembered folder); empty when the user cancels.
YString ChooseSettingsFile(CustomPluginEditor& editor, bool save) {
  YFileFilters filters;
  filters.Add(YString("Settings files"), YString("settings"));
  YFileSelectionWindow window(&editor, YString("SaveSettings"), save,
                              YString(save ? "Save settings" : "Load settings"), &filters, YString(),
                              kSelectorOptions);
  if (ycontrolwindow::ShowModal(&window) != kModalAccepted) return YString();
  return window.GetFullPath();
}

void SaveSettingsFile(CustomPluginEditor& editor, CustomPlugin& plugin) {
  const YString path = ChooseSettingsFile(editor, true);
  if (path.IsEmpty()) return;
  YXmlItem settings;
  settings.name = YString(yeditorsettings::kItemName);
  plugin.StorePreset(settings, YString());
  yeditorsettings::WriteFile(path, settings);
}

void LoadSettingsFile(CustomPluginEditor& editor, CustomPlugin& plugin) {
  const YString path = ChooseSettingsFile(editor, false);
  if (path.IsEmpty()) return;
  // Read whole before anything changes: an unreadable file leaves the settings alone.
  YXmlItem settings;
  yeditorsettings::ReadFile(path, settings);
  plugin.ApplyPreset(settings, YString());
}

// "copyab": with Ctrl a settings file is saved, else with Alt one is loaded, else the active
// slot is copied to the other.
void CopySlotOrSettingsFile(CustomPluginEditor& editor, CustomPlugin& plugin) {
  try {
    const uint8_t modifiers = editor.GetModifierKeys();
    if ((modifiers & YControlEvent::kControl) != 0) {
      SaveSettingsFile(editor, plugin);
    } else if ((modifiers & YControlEvent::kAlt) != 0) {
      LoadSettingsFile(editor, plugin);
    } else {
      plugin.CopyPresetSlot();
    }
  } catch (const YException& error) {
    ErrorBox(&editor, MessageText(error.message));
  }
}

class MenuTarget final : public YSettingsMenuTarget {
 public:
  MenuTarget(CustomPluginEditor& owner, CustomPlugin& product) : editor(owner), plugin(product) {}
  YWindowControl* GetMenuWindow() override { return &editor; }
  void GetDesignSize(int32_t& width, int32_t& height) override {
    const YSize size = editor.GetDesignSize();
    width = size.width;
    height = size.height;
  }
  void StoreSettings(YXmlItem& item) override { plugin.StorePreset(item, YString()); }
  void ApplySettings(const YXmlItem& item) override {
    YXmlItem copy;
    copy = item;
    plugin.ApplyPreset(copy, YString());
  }
  YString GetPluginName() override { return plugin.nameTexts[0]; }
  void OpenHelpPage() override { ::OpenHelpPage(editor); }
  void OpenSupportMail() override { ::OpenSupportMail(editor); }
  YString GetPresetFolder() override {
    YString path;
    return plugin.GetPresetFolder(path, YString(), false);
  }
  // The plug-in's own option; whether it sleeps now is what its audio side last decided
  // (an atomic flag), and counts only while sleeping applies to it at all.
  bool CanSleepOnSilence() override { return plugin.SleepOnSilence; }
  bool IsSleeping() override { return plugin.MaySleep() && plugin.asleep.load(std::memory_order_acquire); }
  YString AskScreenshotPath(const YString& title) override {
    YFileFilters filters;
    filters.Add(YString("PNG files"), YString("png"));
    return ShowSystemFileDialog(&editor, true, title, &filters);
  }
  YGuiDescription* GetDescription() override { return plugin.guiDescription.get(); }
  YAudioPlugin* GetPlugin() override { return &plugin; }

 private:
  CustomPluginEditor& editor;
  CustomPlugin& plugin;
};

// The previous or next preset file of the section whose index the clicked button carries.
void StepPresetFile(CustomPluginEditor& editor, CustomPlugin& plugin, int32_t direction, YControl* sender) {
  int64_t section = -1;
  YGuiDescription* description = plugin.guiDescription.get();
  if (sender == nullptr || description == nullptr || !sender->tags.FindValue(0, section)) return;
  if (section < 0 || section >= description->GetPresetTargetCount()) return;
  try {
    plugin.LoadAdjacentPresetFile(direction, description->presetTargetNames[static_cast<int32_t>(section)]);
  } catch (const YException& error) {
    ErrorBox(&editor, MessageText(error.message));
  }
}

class Actions final : public YEditorCommandActions {
 public:
  void Run(CustomPluginEditor& editor, YEditorCommand command, YControl* sender) override {
    CustomPlugin* plugin = PluginOf(editor);
    if (plugin == nullptr) return;
    switch (command) {
      case YEditorCommand::kSlotA:
      case YEditorCommand::kSlotB:
        plugin->SwitchPresetSlot();
        break;
      case YEditorCommand::kCopyAB:
        CopySlotOrSettingsFile(editor, *plugin);
        break;
      case YEditorCommand::kUndo:
        plugin->Undo();
        break;
      case YEditorCommand::kRedo:
        plugin->Redo();
        break;
      case YEditorCommand::kWww:
        YFile::ExecuteWWW(RootText(editor, "www"));
        break;
      case YEditorCommand::kHelp:
        OpenHelpPage(editor);
        break;
      case YEditorCommand::kEmail:
        OpenSupportMail(editor);
        break;
      case YEditorCommand::kRandom:
        plugin->RandomizePresetSection(YString(), (editor.GetModifierKeys() & YControlEvent::kControl) != 0);
        break;
      case YEditorCommand::kPresetPrev:
      case YEditorCommand::kPresetNext:
        StepPresetFile(editor, *plugin, command == YEditorCommand::kPresetNext ? 1 : -1, sender);
        break;
      case YEditorCommand::kPanic:
        plugin->UpdateTimingAndLatency();
        break;
      case YEditorCommand::kOversampling:
        // The switch has stepped the description's level already; the plug-in follows it.
        if (const YGuiDescription* description = editor.GetDescription()) {
          plugin->SetOversamplingFactor(1 << std::clamp<int32_t>(description->oversampling.Get(), 0, 30));
          plugin->SetupAndReportLatency();
        }
        break;
      default:
        static_cast<void>(sender);
        break;
    }
  }
  void ShowSettingsMenu(CustomPluginEditor& editor, YPoint) override {
    CustomPlugin* plugin = PluginOf(editor);
    if (plugin == nullptr) return;
    MenuTarget target(editor, *plugin);
    ysettingsmenu::Show(target);
  }
};

}  // namespace

YEditorCommandActions& ProductEditorActions() {
  static Actions actions;
  return actions;
}

void InstallProductEditorActions() { SetEditorCommandActions(&ProductEditorActions()); }
