// ombrivox-gui-demo --editor-manual DIR: the product's own editor, built from the embedded
// descriptor as a host opens it (headless, drawn by the software drawer), and its HTML
// manual page written into DIR as ombrivox-editor.html with its pictures in DIR/images.
#include <cstdio>
#include <memory>
#include <string>

#include "core/yevent.h"
#include "core/yexception.h"
#include "core/ymemorybuffer.h"
#include "core/ymoduleregistry.h"
#include "gui/help/ymanualwriter.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "gui/window/ywindows.h"
#include "gui/plugineditor/yaudioplugineditor.h"
#include "plugin/yaudioplugininterface.h"
#include "product/ycustomplugin.h"

namespace {

// A host that answers nothing: the editor is only looked at.
class ManualHost : public YAudioPluginInterface {
 public:
  void BeginEdit(int32_t) override {}
  void AutomateParameter(int32_t, double) override {}
  void EndEdit(int32_t) override {}
  void GenerateMIDIEvent(int32_t, const uint8_t*) override {}
};

void Drain() {
  for (int32_t pass = 0; pass < 16 && GlobalEventQueue.GetCount() > 0; ++pass) GlobalEventQueue.ExecutePendingEvents();
}

void PrintUtf8(std::FILE* stream, const char* prefix, const YString& text) {
  YMemoryBuffer bytes = YString::ToUtf8(text, true);
  std::fprintf(stream, "%s%s\n", prefix, reinterpret_cast<const char*>(bytes.data));
  bytes.Free();
}

}  // namespace

int RunEditorManual(const std::string& folder) {
  ygpu::Settings().Enable = 0;
  // The product's GUI module takes the window system over once the plug-in starts its GUI.
  auto* windows = new YHeadlessWindowSystem();
  windows->workArea = {0, 0, 1919, 1079};
  const YString product("Ombrivox");
  int result = 0;
  CustomPlugin* plugin = nullptr;
  auto host = std::make_unique<ManualHost>();
  try {
    GetModuleByName(product);
    plugin = new CustomPlugin(YPluginCreationContext(product, YString()));
    host->AttachPlugin(plugin, YString("Manual"));
    plugin->SampleRate = 48000;
    plugin->RequestedBlockSize = 256;
    plugin->Setup();
    plugin->BuildParameterTable(true);
    if (!plugin->CreateEditor() || plugin->EditorRoot == nullptr) ThrowYException(YString("The editor was not built."));
    YAudioPluginEditor* editor = plugin->EditorRoot.get();
    plugin->SetEditorVisible(true);
    plugin->ShowEditor(0);
    windows->Invalidate(editor, nullptr);
    windows->PumpMessages();
    YMediumString path;
    path.AssignUtf8(folder.data(), static_cast<int64_t>(folder.size()));
    PrintUtf8(stdout, "", ExportManualPage(editor, YString(path), YString("ombrivox-editor")));
  } catch (const YException& e) {
    PrintUtf8(stderr, "ombrivox-gui-demo: ", e.message);
    result = 1;
  }
  if (plugin != nullptr) plugin->DestroyPluginWindow();
  Drain();
  YWindows* manager = YWindows::Get();
  const bool managed = manager != nullptr && manager->GetWindowSystem() == windows;
  host.reset();
  if (!managed) delete windows;
  return result;
}
