// The editor's root control, the plug-in operations that create, show, hide and size it, and
// the editor hook through which the plug-in core reaches them, the parameter menu, the
// parameter replacement log that shows over the editor and the controls of parameters.
#include <algorithm>
#include <cmath>

#include "control/ymultiparameter.h"
#include "core/yexception.h"
#include "gui/plugineditor/yaudioplugineditor.h"
#include "gui/plugineditor/yguieditorhook.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yaudioplugininterface.h"
#include "plugin/yconfiguration.h"

// ---- the root control ----

bool IsKeyboardGrabbingHost(const YString& hostName) {
  // Only a real prefix counts: a host that reports no name, or a shorter one, keeps the
  // keyboard input of every plug-in window in the process.
  static const YString kHost("Reason");
  constexpr int32_t kPrefix = 6;
  return hostName.GetLength() >= kPrefix && hostName.CompareNoCase(0, kHost, 0, kPrefix) == 0;
}

YAudioPluginEditor::YAudioPluginEditor(YWindowControl* parentControl, const YString& controlName,
                                       YAudioPlugin* owner)
    : YWindowControl(parentControl, controlName), plugin(owner) {
  YWindowSystem* windowSystem = GetSystem();
  windowSystem->MarkAsEditorRoot(this);
  if (plugin != nullptr && plugin->GetHostInterface() != nullptr) {
    const YAudioPlugin* root = plugin->GetRoot();
    const YString hostName = root->HostInfo != nullptr ? *root->HostInfo : YString();
    if (IsKeyboardGrabbingHost(hostName)) windowSystem->SetPluginKeyboardInput(false);
  }
  timerEvent = &windowSystem->GetTimerEvent();
  timerEvent->AddHandler(this, &YAudioPluginEditor::OnTimer);
}

YAudioPluginEditor::~YAudioPluginEditor() {
  YEventLock lock;
  if (timerEvent != nullptr) timerEvent->RemoveHandlersOf(this);
}

void YAudioPluginEditor::OnSizeChanged(int32_t width, int32_t height) {
  if ((width != lastSize[0] || height != lastSize[1]) && plugin != nullptr &&
      plugin->GetHostInterface() != nullptr) {
    plugin->GetHostInterface()->ChangeEditorSize(width, height);
  }
  lastSize[0] = width;
  lastSize[1] = height;
}

void YAudioPluginEditor::OnTimer(YEventArgs* args) {
  static_cast<void>(args);
  if (plugin != nullptr) plugin->ProcessUpdateIfEditorOpen();
}

// ---- creation ----

YWindowControl* YAudioPlugin::GetEditorOwner() const {
  if (EditorRoot != nullptr) return EditorRoot.get();
  return EditorControl;
}

bool YAudioPlugin::CreateEditor() {
  return GuardedCall("YAudioPlugin::CreateEditor", false, [&] {
    if (EditorRoot != nullptr) return true;
    if (!CanCreateEditor()) return false;
    YWindowSystem* system = GetWindowSystem();
    if (system == nullptr) return false;
    InstallGuiEditorHook();
    std::unique_ptr<YAudioPluginEditor> root(CreateEditorWindow(system->GetModuleParent(), nameTexts[0]));
    if (root == nullptr) return false;
    // The host places the editor in its own window and asks for its size, which the plug-in
    // keeps itself (StoredEditorSize): its state file holds only what its controls show.
    root->flags.saveWindowPos = 0;
    root->flags.saveWindowSize = 0;
    {
      // The audio side's editor updates take this lock: they see the old root or the new.
      YLock guard(&editorLock_, true, true);
      EditorRoot.reset(root.release());
    }
    FinishEditorSetup();
    RestoreEditorSize(true);
    return true;
  });
}

void YAudioPlugin::FinishEditorSetup() {
  YLock guard(&editorLock_, true, true);
  YAudioPluginEditor* root = EditorRoot.get();
  if (root == nullptr) return;
  YWindowSystem* system = root->GetSystem();
  system->PrepareRootFocus(root);
  root->SetFocus();
  if ((flagsA & kNestedChild) == 0 && system->GetFitOption()) {
    system->SetFitSetting(1);
    if (IsPluginSwitchOn(YPluginSwitch::kAllowStyleChangeToFit)) {
      system->EnsureWindowFitsTheScreen(root, true, 0, 50);
    }
  }
  system->SetupFocusChain(root);
  root->Relayout();
}

int32_t YAudioPlugin::ShowEditor(int32_t mode) {
  if (EditorRoot == nullptr) return -1;
  const int32_t opened = EditorRoot->CreateNativeWindow(mode, mode == 0);
  if (EditorRoot->flags.hasNativeWindow) EditorRoot->OnNativeWindowOpened();
  return opened;
}

// ---- visibility and size ----

void YAudioPlugin::SetEditorVisible(bool visible) {
  if (settings != nullptr) settings->editorVisible = visible;
  YAudioPluginEditor* root = EditorRoot.get();
  if (visible || root == nullptr || !root->HasNativeWindow()) return;
  OnEditorClosing();
  root->HideWindow();
  root->SetNativeParent(nullptr);
  root->DetachNativeWindow();
}

void YAudioPlugin::RestoreEditorSize(bool notSmaller) {
  YAudioPluginEditor* root = EditorRoot.get();
  if (root == nullptr || StoredEditorSize[0] < 1 || StoredEditorSize[1] <= 0) return;
  YWindowSystem* system = root->GetSystem();
  double scale = system->GetDisplayScale(root);
  if (!std::isfinite(scale) || scale <= 0) scale = 1.0;
  int32_t width = static_cast<int32_t>(std::nearbyint(StoredEditorSize[0] * scale));
  int32_t height = static_cast<int32_t>(std::nearbyint(StoredEditorSize[1] * scale));
  if (notSmaller) {
    int32_t currentWidth = 0;
    int32_t currentHeight = 0;
    system->GetSize(root, currentWidth, currentHeight);
    width = std::max(width, currentWidth);
    height = std::max(height, currentHeight);
  }
  const YWorkArea area = system->GetWorkArea(root);
  // An empty work area (no screen known) limits nothing.
  if (area.right >= area.left) width = std::min(width, area.right - area.left + 1);
  if (area.bottom >= area.top) height = std::min(height, area.bottom - area.top + 1);
  system->RequestSize(root, width, height);
  EditorResizePending = false;
}

// ---- analyzers ----

// ---- the editor hook ----

class YGuiEditorHook final : public YEditorHook {
 public:
  YAudioPluginEditor* CreateEditorWindow(YAudioPlugin& plugin, YWindowControl* parent,
                                         const YString& editorName) override {
    return new YAudioPluginEditor(parent, editorName, &plugin);
  }

  void DeleteEditorRoot(YAudioPluginEditor* root) override { delete root; }

  void CheckEditorResize(YAudioPlugin& plugin) override {
    plugin.RestoreEditorSize(false);
    plugin.EditorResizePending = false;
  }

  void InvalidateEditor(YAudioPlugin& plugin) override { plugin.GetEditorOwner()->Invalidate(); }

  void RelayoutEditor(YAudioPlugin& plugin) override { plugin.GetEditorOwner()->Relayout(); }

  void RefreshEditor(YAudioPlugin& plugin) override {
    YWindowControl* owner = plugin.GetEditorOwner();
    // Minimal sizes first, so the layout sees what a style or description change asks for.
    owner->ApplyStyle();
    owner->Relayout();
    owner->Invalidate();
  }

  void SetupGUI(YAudioPlugin& plugin) override {
    YWindowControl* owner = plugin.GetEditorOwner();
    const bool suppressed = owner->GetSystem()->IsRepaintSuppressed(owner);
    owner->GetSystem()->SetRepaintSuppressed(owner, false);
    // The flag comes back however the set-up ends.
    struct Restore {
      YWindowControl* owner;
      bool suppressed;
      ~Restore() { owner->GetSystem()->SetRepaintSuppressed(owner, suppressed); }
    } restore{owner, suppressed};
    plugin.YAudioPluginBase::SetupGUI();
    if (plugin.IsEditorVisible()) owner->Relayout();
  }

  bool ShowParameterMenu(YAudioPlugin& plugin, int32_t index, void* senderControl) override {
    return ShowPluginParameterMenu(plugin, index, senderControl);
  }

  void ShowReplacementLog(YAudioPlugin& plugin, const YString& log) override {
    YWindowControl* owner = plugin.GetEditorOwner();
    owner->GetSystem()->ViewTextDialog(owner, YString("Parameter replacement log"), log);
  }

  void LeaveControl(YControl& control, YParameter& parameter) override {
    control.tags.RemoveReference(kTagParameter, &parameter, YControl::kFirstValueEntry);
  }

  void ShowControlState(YControl& control, bool enabled, bool visible) override {
    control.SetEnabled(enabled);
    control.SetVisible(visible);
  }

  void SetControlValue(YControl& control, double normalized) override { control.SetValue(normalized); }

  void UpdateGUIControls(YMultiParameter& multiParameter, bool repaint) override {
    multiParameter.UpdateGUIControls(repaint);
  }
};

void InstallGuiEditorHook() {
  // Never destroyed: plug-ins that outlive the statics still close their editors through it.
  static YGuiEditorHook* const hook = new YGuiEditorHook;
  if (YEditorHook::Get() != hook) YEditorHook::Install(hook);
}
