// The editor's root control and the plug-in operations that create, show, hide, size and
// destroy it, the set-up of the analyzers and tuners its description holds, and the
// parameter replacement log that shows over it.
#include <algorithm>
#include <cmath>

#include "core/yexception.h"
#include "gui/plugineditor/yaudioplugineditor.h"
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

YAudioPluginEditor* YAudioPlugin::CreateEditorWindow(YWindowControl* parent,
                                                     const YString& editorName) {
  return new YAudioPluginEditor(parent, editorName, this);
}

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
    std::unique_ptr<YAudioPluginEditor> root(CreateEditorWindow(system->GetModuleParent(), nameTexts[0]));
    if (root == nullptr) return false;
    // The host places the editor in its own window and asks for its size, which the plug-in
    // keeps itself (StoredEditorSize): its state file holds only what its controls show.
    root->flags.saveWindowPos = 0;
    root->flags.saveWindowSize = 0;
    {
      // The audio side's editor updates take this lock: they see the old root or the new.
      YLock guard(&editorLock, true, true);
      EditorRoot = std::move(root);
    }
    FinishEditorSetup();
    RestoreEditorSize(true);
    return true;
  });
}

void YAudioPlugin::FinishEditorSetup() {
  YLock guard(&editorLock, true, true);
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

void YAudioPlugin::CheckEditorResize() {
  if (!HasVisibleEditor() || !EditorResizePending) return;
  RestoreEditorSize(false);
  EditorResizePending = false;
}

void YAudioPlugin::InvalidateEditor() {
  if (HasVisibleEditor()) GetEditorOwner()->Invalidate();
}

void YAudioPlugin::RelayoutEditor() {
  if (HasVisibleEditor()) GetEditorOwner()->Relayout();
}

void YAudioPlugin::RefreshEditor() {
  if (!HasVisibleEditor()) return;
  // Minimal sizes first, so the layout sees what a style or description change asks for.
  GetEditorOwner()->ApplyStyle();
  GetEditorOwner()->Relayout();
  GetEditorOwner()->Invalidate();
}

void YAudioPlugin::SetupGUI() {
  YWindowControl* owner = GetEditorOwner();
  bool suppressed = false;
  if (owner != nullptr) {
    suppressed = owner->GetSystem()->IsRepaintSuppressed(owner);
    owner->GetSystem()->SetRepaintSuppressed(owner, false);
  }
  // The flag comes back however the set-up ends.
  struct Restore {
    YWindowControl* owner;
    bool suppressed;
    ~Restore() {
      if (owner != nullptr) owner->GetSystem()->SetRepaintSuppressed(owner, suppressed);
    }
  } restore{owner, suppressed};
  YAudioPluginBase::SetupGUI();
  if (owner != nullptr && IsEditorVisible()) owner->Relayout();
}

// ---- destruction ----

void YAudioPlugin::DestroyEditorContents() {
  GuardedRun("YAudioPlugin::DestroyEditorContents", [&] {
    YLock guard(&editorLock, true, true);
    OnEditorClosing();
    if (YAnalyzerSet* set = Analyzers) set->DeleteDisplays();
    EditorControl = nullptr;
  });
}

void YAudioPlugin::DestroyPluginWindow() {
  GuardedRun("YAudioPlugin::DestroyPluginWindow", [&] {
    YLock guard(&editorLock, true, true);
    DestroyEditorContents();
    EditorRoot.reset();
  });
}

// ---- analyzers ----

void YAudioPlugin::SetupAnalyzers(bool force) {
  YAnalyzerSet* set = Analyzers;
  if (set == nullptr || (!force && !set->active.load(std::memory_order_acquire))) return;
  YLock guard(&set->lock, true, true);
  for (YAnalyzerDisplay* analyzer : set->analyzers) {
    if (analyzer == nullptr) continue;
    analyzer->SetLock(dataLock);
    analyzer->Setup(ProcessingRate, true);
  }
  for (YTunerEngines* tuner : set->tuners) {
    if (tuner == nullptr) continue;
    tuner->RefreshNoteFrequencies();
    tuner->SetupDetector(ProcessingRate);
  }
}

// ---- the parameter replacement log ----

void YAudioPlugin::LogParameterReplacement(bool show, const YString* text) {
  if (settings == nullptr) return;
  YString& log = settings->parameterReplacementLog;
  if (text != nullptr) log.Append(*text);
  if (log.IsEmpty()) return;
  YWindowControl* owner = GetEditorOwner();
  if (show && owner != nullptr && IsEditorVisible() && (RuntimeFlags & kShowReplacementLog) != 0) {
    GuardedRun("YAudioPlugin::LogParameterReplacement", [&] {
      owner->GetSystem()->ViewTextDialog(owner, YString("Parameter replacement log"), log);
    });
  }
  log = YString();
}
