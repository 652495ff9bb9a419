// The AAX GUI object.
#include "hosts/aax/yaaxgui.h"

#include <algorithm>

#include "core/yexception.h"
#include "core/ymoduleregistry.h"
#include "hosts/yentrypoint.h"
#include "hosts/yhosteditor.h"
#include "plugin/yaudioplugin.h"
#include "gui/plugineditor/yaudioplugineditor.h"

using namespace platform::aax;

// Ties a host's GUI object to an instance's adapter and, through it, to the plug-in's editor.
// CreateViewContents binds the adapter and makes the editor, CreateViewContainer embeds it, and
// DeleteViewContainer only hides it; the plug-in's window is destroyed with this object. All of it
// hangs on the adapter pointer: while that is null, Plugin() is null too and there is no editor to
// work on.
YAAXGUI* YAAXGUI::Create(const char* productName) {
  return GuardedCall("YAAXGUI::Create", static_cast<YAAXGUI*>(nullptr), [&]() -> YAAXGUI* {
    YString name;
    if (productName != nullptr) name.AssignCString(productName);
    const YString own = ProductName();
    if (name.GetLength() != own.GetLength() || name.CompareNoCase(0, own, 0, own.GetLength()) != 0) {
      return nullptr;
    }
    GetModuleByName(name);
    return new YAAXGUI();
  });
}

YAAXGUI::~YAAXGUI() {
  if (adapter == nullptr) return;
  adapter->UnbindEditor(this);
  // Fetched before the pointer is cleared, because Plugin() goes through the adapter.
  YAudioPlugin* plugin = Plugin();
  adapter = nullptr;
  if (plugin != nullptr) plugin->DestroyPluginWindow();
}

void YAAXGUI::CreateViewContents() {
  GuardedRun("YAAXGUI::CreateViewContents", [&] {
    // Already bound: a second call must not bind again or make another editor.
    if (adapter != nullptr) return;
    auto* bound = dynamic_cast<YAudioPluginAAXAdapter*>(GetEffectParameters());
    if (bound == nullptr) return;
    adapter = bound;
    adapter->BindEditor(this);
    YAudioPlugin* plugin = Plugin();
    if (plugin != nullptr && yhosteditor::EnsureWindowSystem()) plugin->CreateEditor();
  });
}

void YAAXGUI::CreateViewContainer() {
  // Makes sure the editor exists before it is embedded; does nothing when the contents were
  // already created.
  CreateViewContents();
  GuardedRun("YAAXGUI::CreateViewContainer", [&] {
    void* window = GetViewContainerPtr();
    if (window == nullptr || GetViewContainerType() != AAX_eViewContainer_Type_HWND) return;
    if (adapter != nullptr) yhosteditor::EmbedEditor(Plugin(), adapter, window);
  });
}

void YAAXGUI::DeleteViewContainer() {
  GuardedRun("YAAXGUI::DeleteViewContainer", [&] {
    YAudioPlugin* plugin = Plugin();
    // Only hidden, so the editor is still there when the host opens a container again.
    if (plugin != nullptr && plugin->EditorRoot != nullptr) plugin->SetEditorVisible(false);
  });
}

AAX_Result YAAXGUI::GetViewSize(AAX_Point* size) {
  YAudioPlugin* plugin = Plugin();
  if (size == nullptr || plugin == nullptr || plugin->EditorRoot == nullptr) {
    return AAX_ERROR_NULL_OBJECT;
  }
  const YAudioPluginEditor* root = plugin->EditorRoot.get();
  // The size as displayed, converted to the float coordinates of AAX_Point.
  size->horz = static_cast<float>(root->GetDisplayedWidth());
  size->vert = static_cast<float>(root->GetDisplayedHeight());
  return AAX_SUCCESS;
}
