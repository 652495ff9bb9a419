// The product editor's commands and its settings menu over the product plug-in.
#include "product/yeditoractions.h"

#include "core/yexception.h"
#include "gui/control/ycontrolevent.h"
#include "gui/description/yeditorcommands.h"
#include "gui/description/yeditorsettingsmenu.h"
#include "gui/description/yguidescription.h"
#include "gui/description/yproducteditor.h"
#include "gui/window/ymessagebox.h"
#include "io/yfile.h"
#include "io/yxmlitem.h"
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
  bool CanSleepOnSilence() override { return false; }
  bool IsSleeping() override { return false; }
  // No save dialog exists on this platform yet: no path is chosen.
  YString AskScreenshotPath(const YString&) override { return YString(); }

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
        try {
          plugin->CopyPresetSlot();
        } catch (const YException& error) {
          ErrorBox(&editor, MessageText(error.message));
        }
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
