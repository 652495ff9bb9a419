#pragma once
// The product editor as a host opens it, headless and drawn by the software drawer, on the
// embedded descriptor or on one a test gives: what the editor tests share.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/yevent.h"
#include "core/ymoduleregistry.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/description/yproducteditor.h"
#include "gui/window/window_test_util.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "gui/window/ywindows.h"
#include "plugin/test_host.h"
#include "plugin/ycontrolevent.h"
#include "product/ycustomplugin.h"
#include "product/yproductdata.h"
#include "text_util.h"

namespace producteditortest {

using testutil::S;

inline YString Name() { return YString("Ombrivox"); }

inline void Drain() {
  for (int32_t pass = 0; pass < 16 && GlobalEventQueue.GetCount() > 0; ++pass) {
    GlobalEventQueue.ExecutePendingEvents();
  }
}

// The window system records the flat menu entries it is asked to show and, when popups is
// on, shows them as the X display's does: as a popup menu over the control the input came
// from.
class MenuWindows : public YHeadlessWindowSystem {
 public:
  int32_t ShowPopupMenu(void* parent, const YArray<YMenuEntry>& entries) override {
    const int32_t chosen = YHeadlessWindowSystem::ShowPopupMenu(parent, entries);
    return popups ? ShowMenuEntriesOrNone(static_cast<YControl*>(parent), entries) : chosen;
  }
  bool popups = false;
};

class ProductEditor : public ::testing::Test {
 protected:
  void SetUp() override { Make(nullptr); }
  // The product on the embedded descriptor, or on the given one (which must outlive it).
  void Make(const std::string* descriptor) {
    ygpu::Settings().Enable = 0;
    // The window manager of the product's GUI module takes the system over.
    windows = menuWindows = new MenuWindows();
    windows->workArea = {0, 0, 1919, 1079};
    GetModuleByName(Name());
    const YPluginCreationContext context(Name(), YString());
    plugin = descriptor == nullptr
                 ? new CustomPlugin(context)
                 : new CustomPlugin(context,
                                    YDataRange(descriptor->data(), static_cast<int64_t>(descriptor->size())),
                                    GetEmbeddedModularState());
    host = std::make_unique<testhost::RecordingHost>();
    host->AttachPlugin(plugin, YString("Test host"));
    plugin->SampleRate = 48000;
    plugin->RequestedBlockSize = 256;
    plugin->Setup();
    plugin->BuildParameterTable(true);
  }
  void TearDown() override { Release(); }
  void Release() {
    if (plugin != nullptr) plugin->DestroyPluginWindow();
    Drain();
    YWindows* manager = YWindows::Get();
    const bool managed = manager != nullptr && manager->GetWindowSystem() == windows;
    host.reset();
    plugin = nullptr;
    if (!managed) delete windows;
    windows = nullptr;
  }

  CustomPluginEditor* Open() {
    if (!plugin->CreateEditor()) return nullptr;
    auto* editor = dynamic_cast<CustomPluginEditor*>(plugin->EditorRoot.get());
    if (editor != nullptr) {
      plugin->SetEditorVisible(true);
      plugin->ShowEditor(0);
      windows->Invalidate(editor, nullptr);
      windows->PumpMessages();
    }
    return editor;
  }

  YControl* Child(CustomPluginEditor& editor, const char* target, int32_t nth = 0) {
    for (int32_t i = 0; i < editor.GetChildCount(); ++i) {
      YControl* child = editor.GetChild(i);
      if (S(child->name) == target && nth-- == 0) return child;
    }
    return nullptr;
  }

  // An input event as the window's procedure hands it to the tree.
  static void Send(CustomPluginEditor& editor, int32_t type, int32_t x, int32_t y, uint8_t modifiers) {
    YControlEvent event;
    event.type = type;
    event.position = {x, y};
    event.modifiers = modifiers;
    event.sender = &editor;
    editor.DispatchEvent(event);
  }

  // The row of the multiparameter's value in the parameter table.
  int32_t RowOf(int32_t multi) {
    YParameterTable& table = plugin->GetTable();
    for (int32_t i = 0; i < table.GetCount(); ++i) {
      if (table[i].parameter == &plugin->MultiParameters[multi]->GetValueParameter()) return i;
    }
    return -1;
  }

  windowtest::Environment env;
  YHeadlessWindowSystem* windows = nullptr;
  MenuWindows* menuWindows = nullptr;
  std::unique_ptr<testhost::RecordingHost> host;
  CustomPlugin* plugin = nullptr;
};

// The product's root attributes with the A/B knob and its unit text, then the element or
// root attribute under test.
inline std::string Description(const std::string& rootExtra, const std::string& element) {
  return "<plugin name=\"Ombrivox\" company=\"Brisvane\" publicmulti=\"7\" multi=\"9\" mod=\"0\" "
         "midi=\"0\" sidechain=\"1\" maxoversampling=\"2\" presetfolders=\"0\" ModularExMPs=\"4\" " +
         rootExtra +
         ">"
         "<control target=\"1\" pos=\"485,468\" imagerotated=\"MixKnob\" baseangle=\"45\"/>"
         "<control target=\"1\" type=\"units\" pos=\"487,777\" size=\"226,50\"/>" +
         element + "</plugin>";
}

}  // namespace producteditortest
