// The hook's slot, and YAudioPlugin's editor side as far as it needs no control: what is GUI
// goes through the hook, which is there whenever an editor, a display or a control exists.
#include "plugin/yeditorhook.h"

#include <atomic>

#include "core/yexception.h"
#include "plugin/yanalyzerset.h"
#include "plugin/yaudioplugin.h"

namespace {

std::atomic<YEditorHook*> installedHook{nullptr};

}  // namespace

YEditorHook* YEditorHook::Get() { return installedHook.load(std::memory_order_acquire); }

void YEditorHook::Install(YEditorHook* hook) {
  installedHook.store(hook, std::memory_order_release);
}

void YAudioPluginEditorDelete::operator()(YAudioPluginEditor* root) const {
  // A root exists only once the toolkit that made it has installed the hook.
  if (root != nullptr) YEditorHook::Get()->DeleteEditorRoot(root);
}

// ---- the editor's operations ----

YAudioPluginEditor* YAudioPlugin::CreateEditorWindow(YWindowControl* parent,
                                                     const YString& editorName) {
  YEditorHook* hook = YEditorHook::Get();
  return hook != nullptr ? hook->CreateEditorWindow(*this, parent, editorName) : nullptr;
}

void YAudioPlugin::CheckEditorResize() {
  if (!HasVisibleEditor() || !EditorResizePending) return;
  YEditorHook::Get()->CheckEditorResize(*this);
}

void YAudioPlugin::InvalidateEditor() {
  if (HasVisibleEditor()) YEditorHook::Get()->InvalidateEditor(*this);
}

void YAudioPlugin::RelayoutEditor() {
  if (HasVisibleEditor()) YEditorHook::Get()->RelayoutEditor(*this);
}

void YAudioPlugin::RefreshEditor() {
  if (HasVisibleEditor()) YEditorHook::Get()->RefreshEditor(*this);
}

void YAudioPlugin::SetupGUI() {
  if (HasEditor()) {
    YEditorHook::Get()->SetupGUI(*this);
  } else {
    YAudioPluginBase::SetupGUI();
  }
}

bool YAudioPlugin::ShowParameterMenu(int32_t index, void* senderControl) {
  // The sender is a control's window, so the toolkit is there whenever a menu is asked for.
  YEditorHook* hook = YEditorHook::Get();
  return hook != nullptr && hook->ShowParameterMenu(*this, index, senderControl);
}

// ---- destruction ----

void YAudioPlugin::DestroyEditorContents() {
  GuardedRun("YAudioPlugin::DestroyEditorContents", [&] {
    YLock guard(&editorLock_, true, true);
    OnEditorClosing();
    if (YAnalyzerSet* set = Analyzers) set->DeleteDisplays();
    EditorControl = nullptr;
  });
}

void YAudioPlugin::DestroyPluginWindow() {
  GuardedRun("YAudioPlugin::DestroyPluginWindow", [&] {
    YLock guard(&editorLock_, true, true);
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
  if (show && HasEditor() && IsEditorVisible() && (RuntimeFlags & kShowReplacementLog) != 0) {
    GuardedRun("YAudioPlugin::LogParameterReplacement",
               [&] { YEditorHook::Get()->ShowReplacementLog(*this, log); });
  }
  log = YString();
}
