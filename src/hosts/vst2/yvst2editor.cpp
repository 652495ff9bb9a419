// The VST2 editor object and the adapter's editor resizing.
#include "hosts/vst2/yvst2editor.h"

#include "core/yexception.h"
#include "gui/window/yx11windowsystem.h"
#include "hosts/yhosteditor.h"
#include "plugin/yaudioplugin.h"
#include "gui/plugineditor/yaudioplugineditor.h"

using namespace platform::vst2;

YAudioPluginVSTAdapter::YEditor::YEditor(YAudioPluginVSTAdapter* owner)
    : AEffEditor(owner), adapter(owner) {}

// Only the drive is given back here. Unlike close(), nothing is reached through adapter, so the
// plug-in's editor is not hidden.
YAudioPluginVSTAdapter::YEditor::~YEditor() {
  if (showing) yhosteditor::EndDrive();
  showing = false;
}

void YAudioPluginVSTAdapter::YEditor::Shutdown() {
  if (showing) close();
}

bool YAudioPluginVSTAdapter::YEditor::getRect(ERect** answer) {
  return GuardedCall("YAudioPluginVSTAdapter::YEditor::getRect", false, [&] {
    YAudioPlugin* plugin = adapter->GetPlugin();
    // The order of the tests counts: the null checks cover the calls after them, and the window
    // system is up before the editor is created. On a failure *answer stays as the host passed it.
    if (answer == nullptr || plugin == nullptr || !yhosteditor::EnsureWindowSystem() ||
        !plugin->CreateEditor()) {
      return false;
    }
    int32_t width = 0;
    int32_t height = 0;
    if (!yhosteditor::GetEditorExtent(plugin, width, height)) return false;
    // The host receives a pointer to this member, not a copy, so it holds good only while this
    // object lives, and the next getRect overwrites it.
    rect.top = 0;
    rect.left = 0;
    rect.right = static_cast<int16_t>(width);
    rect.bottom = static_cast<int16_t>(height);
    *answer = &rect;
    return true;
  });
}

bool YAudioPluginVSTAdapter::YEditor::open(void* parent) {
  systemWindow = parent;
  return GuardedCall("YAudioPluginVSTAdapter::YEditor::open", false, [&] {
    if (!yhosteditor::EmbedEditor(adapter->GetPlugin(), adapter, parent)) return false;
    // A second open without a close embeds again but begins no second drive, so the single
    // EndDrive still balances it.
    if (!showing) yhosteditor::BeginDrive();
    showing = true;
    return true;
  });
}

void YAudioPluginVSTAdapter::YEditor::close() {
  GuardedRun("YAudioPluginVSTAdapter::YEditor::close", [&] {
    if (showing) yhosteditor::EndDrive();
    // Cleared so that a later close, Shutdown or the destructor does not end the drive twice. The
    // hiding below runs even if nothing was showing.
    showing = false;
    YAudioPlugin* plugin = adapter->GetPlugin();
    if (plugin != nullptr && plugin->EditorRoot != nullptr) plugin->SetEditorVisible(false);
  });
}

void YAudioPluginVSTAdapter::YEditor::idle() {
  GuardedRun("YAudioPluginVSTAdapter::YEditor::idle", [&] {
    // The GUI tick among the due timers runs the plug-in's periodic editor update.
    if (showing) yhosteditor::Drive();
  });
}

bool YAudioPluginVSTAdapter::YEditor::KeyCall(VstKeyCode& key, bool down, const char* operation) {
  return GuardedCall(operation, false, [&] {
    YAudioPlugin* plugin = adapter->GetPlugin();
    // False tells the host that the key was not used here.
    if (plugin == nullptr || plugin->EditorRoot == nullptr) return false;
    return yhosteditor::ProcessVSTKeyDown(key.character, key.virt, plugin->EditorRoot.get(), down);
  });
}

bool YAudioPluginVSTAdapter::YEditor::onKeyDown(VstKeyCode& key) {
  return KeyCall(key, true, "YAudioPluginVSTAdapter::YEditor::onKeyDown");
}

bool YAudioPluginVSTAdapter::YEditor::onKeyUp(VstKeyCode& key) {
  return KeyCall(key, false, "YAudioPluginVSTAdapter::YEditor::onKeyUp");
}

// ---- the adapter's resizing ----

bool YAudioPluginVSTAdapter::ChangeEditorSize(int32_t width, int32_t height) {
  YAudioPlugin* wrapped = GetPlugin();
  if (wrapped == nullptr || wrapped->EditorRoot == nullptr || !wrapped->IsEditorVisible()) {
    return false;
  }
  if (!BeginEditorResize()) return false;
  // Ends the resize on every way out below. It is declared after BeginEditorResize has succeeded,
  // so a refused resize is never ended.
  struct Release {
    YAudioPluginVSTAdapter* adapter;
    ~Release() { adapter->EndEditorResize(); }
  } release{this};
  if (sizeWindow(width, height)) return true;
  // A host that does not resize its window for us: its window, our editor's X parent, is
  // made as large as the editor.
  YAudioPluginEditor* root = wrapped->EditorRoot.get();
  // Another kind of window system gives null here, and the resize is reported as failed.
  auto* system = dynamic_cast<YX11WindowSystem*>(root->GetSystem());
  return system != nullptr && system->ResizeHostWindow(root, width, height);
}
