#pragma once
// A plug-in whose editor is a plain window of a fixed size, for the host editors' tests: its
// root records the key and character events it is sent and takes those the test says, and
// paints one colour so a capture shows where it is.
#include <cstdint>
#include <string>
#include <vector>

#include "gui/draw/ydrawer.h"
#include "gui/plugineditor/yaudioplugineditor.h"
#include "gui/window/window_test_util.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "gui/window/ywindows.h"
#include "hosts/yhosteditor.h"
#include "io/yxmlitem.h"
#include "plugin/test_host.h"
#include "plugin/ycontrolevent.h"

namespace editortest {

class RecordingEditor : public YAudioPluginEditor {
 public:
  RecordingEditor(YWindowControl* parentWindow, const YString& editorName, YAudioPlugin* owner)
      : YAudioPluginEditor(parentWindow, editorName, owner) {}
  int32_t ProcessEvent(YControlEvent& event) override {
    if (event.type == YControlEvent::kCharacter) {
      log.push_back("char " + std::to_string(static_cast<int>(event.character)));
      return takeCharacters ? 1 : 0;
    }
    if (event.type == YControlEvent::kKeyDown || event.type == YControlEvent::kKeyUp) {
      log.push_back(std::string(event.type == YControlEvent::kKeyDown ? "down " : "up ") +
                    std::to_string(event.key));
      return takeKeys ? 1 : 0;
    }
    return YAudioPluginEditor::ProcessEvent(event);
  }
  void Paint(YDrawer& drawer) override {
    drawer.FillRectangle({0, 0, GetDisplayedWidth() - 1, GetDisplayedHeight() - 1}, 0xFF3070B0u,
                         YBlendMode::Copy);
  }
  std::vector<std::string> log;
  bool takeCharacters = true;
  bool takeKeys = true;
};

class EditorPlugin : public testhost::GainPlugin {
 public:
  static constexpr int32_t kWidth = 320;
  static constexpr int32_t kHeight = 200;

  EditorPlugin() {
    StoredEditorSize[0] = kWidth;
    StoredEditorSize[1] = kHeight;
  }
  ~EditorPlugin() override { DestroyPluginWindow(); }
  bool CanCreateEditor() override { return true; }
  bool OffersEditor() const override { return true; }
  YAudioPluginEditor* CreateEditorWindow(YWindowControl* parent,
                                         const YString& editorName) override {
    auto* root = new RecordingEditor(parent, editorName, this);
    root->SetSize(kWidth, kHeight);
    return root;
  }
  RecordingEditor* Root() const { return static_cast<RecordingEditor*>(EditorRoot.get()); }
};

// A fresh plug-in that counts only its own parameter rows.
inline EditorPlugin* MakeEditorPlugin() {
  auto* plugin = new EditorPlugin();
  plugin->MultiParameterCount = 0;
  return plugin;
}

// A headless GUI as a host process has it once an editor's GUI started: the editor layer
// takes the installed system, as it does in a host before the first editor starts the GUI.
struct HostGui {
  HostGui() : windows(new YHeadlessWindowSystem()) {
    windows->UseManualClock(5000);
    yhosteditor::EnsureWindowSystem();
    windows->InitializeGUI(&module, YXmlItem());
  }
  // The window manager may outlive the test (a product instance's module keeps it): the
  // system is taken back from it and deleted here.
  ~HostGui() {
    module.CloseYWindows();
    delete windows;
  }
  HostGui(const HostGui&) = delete;
  HostGui& operator=(const HostGui&) = delete;
  windowtest::Environment env;
  YHeadlessWindowSystem* windows;
  YWindowsModule module;
};

// A host's window on the display DISPLAY names, made through a connection of the host's own.
class HostWindow {
 public:
  HostWindow(int width, int height);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  // The window id as hosts pass it: in a pointer.
  void* Handle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(window)); }
  // The window's size as the server has it now.
  void GetSize(int& width, int& height) const;

 private:
  void* display = nullptr;
  unsigned long window = 0;
};

}  // namespace editortest
