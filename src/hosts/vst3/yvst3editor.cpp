// The VST 3 editor view.
#include "hosts/vst3/yvst3editor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/yexception.h"
#include "gui/controls/yvaluecontrol.h"
#include "gui/window/ygpusettings.h"
#include "hosts/yhosteditor.h"
#include "plugin/yaudioplugin.h"
#include "gui/plugineditor/yaudioplugineditor.h"
#include "plugin/yparameter.h"

namespace yvst3 {

namespace {

int32 Rounded(double value) { return static_cast<int32>(std::lround(value)); }

}  // namespace

YAudioPluginVST3Adapter::YEditor::YEditor(YAudioPluginVST3Adapter* owner) : adapter(owner) {}

YAudioPluginVST3Adapter::YEditor::~YEditor() {
  DisconnectRunLoop();
  if (adapter == nullptr) return;
  std::erase(adapter->views, this);
  if (adapter->currentView == static_cast<IPlugView*>(this)) adapter->SetView(nullptr, nullptr);
}

void YAudioPluginVST3Adapter::YEditor::DetachAdapter() {
  // The adapter's plug-in goes with it, and its editor window: nothing is left to drive.
  DisconnectRunLoop();
  isAttached = false;
  adapter = nullptr;
}

YAudioPlugin* YAudioPluginVST3Adapter::YEditor::Plugin() const {
  return adapter != nullptr ? adapter->GetPlugin() : nullptr;
}

YAudioPluginEditor* YAudioPluginVST3Adapter::YEditor::Root() const {
  YAudioPlugin* plugin = Plugin();
  return plugin != nullptr ? plugin->EditorRoot.get() : nullptr;
}

// ---- identity ----

tresult YAudioPluginVST3Adapter::YEditor::queryInterface(const TUID interfaceId, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  void* answer = nullptr;
  if (IsUid(interfaceId, IPlugView::iid) || IsUid(interfaceId, FUnknown::iid)) {
    answer = static_cast<IPlugView*>(this);
  } else if (IsUid(interfaceId, IParameterFinder::iid)) {
    answer = static_cast<IParameterFinder*>(this);
  } else if (IsUid(interfaceId, IPlugViewContentScaleSupport::iid)) {
    answer = static_cast<IPlugViewContentScaleSupport*>(this);
  }
  *obj = answer;
  if (answer == nullptr) return kNoInterface;
  addRef();
  return kResultOk;
}

uint32 YAudioPluginVST3Adapter::YEditor::addRef() { return AddReference(references); }

uint32 YAudioPluginVST3Adapter::YEditor::release() {
  bool last = false;
  const uint32 count = DropReference(references, last);
  if (last) delete this;
  return count;
}

bool YAudioPluginVST3Adapter::YEditor::IsTypeOf(const char* name, bool baseClasses) {
  if (name == nullptr) return false;
  if (std::strcmp(name, kClassName) == 0) return true;
  return baseClasses && (std::strcmp(name, "CPluginView") == 0 || std::strcmp(name, "FObject") == 0);
}

// ---- the host's run loop ----

tresult YAudioPluginVST3Adapter::YEditor::ConnectionHandler::queryInterface(const TUID interfaceId,
                                                                           void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (IsUid(interfaceId, FUnknown::iid) || IsUid(interfaceId, Linux::IEventHandler::iid)) {
    addRef();
    *obj = this;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

void YAudioPluginVST3Adapter::YEditor::ConnectionHandler::onFDIsSet(int) {
  if (view->isAttached) yhosteditor::Drive();
}

tresult YAudioPluginVST3Adapter::YEditor::TimerHandler::queryInterface(const TUID interfaceId, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (IsUid(interfaceId, FUnknown::iid) || IsUid(interfaceId, Linux::ITimerHandler::iid)) {
    addRef();
    *obj = this;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

void YAudioPluginVST3Adapter::YEditor::TimerHandler::onTimer() {
  if (view->isAttached) yhosteditor::Drive();
}

void YAudioPluginVST3Adapter::YEditor::ConnectRunLoop() {
  if (!isAttached || runLoop != nullptr || adapter == nullptr) return;
  Linux::IRunLoop* loop = TakeRunLoop(adapter->plugFrame);
  if (loop == nullptr) return;
  runLoop = loop;
  const int fd = yhosteditor::ConnectionFd();
  if (fd >= 0 && loop->registerEventHandler(&connectionHandler, fd) == kResultOk) watchedFd = fd;
  const uint64 period = static_cast<uint64>(std::max(1, ygpu::TimerPeriod()));
  timerRegistered = loop->registerTimer(&timerHandler, period) == kResultOk;
  if (timerRegistered) {
    yhosteditor::BeginDrive();
    driving = true;
  }
}

void YAudioPluginVST3Adapter::YEditor::DisconnectRunLoop() {
  if (runLoop == nullptr) return;
  // The handlers forward their counts to the view: hold it while the loop lets them go.
  addRef();
  if (watchedFd >= 0) runLoop->unregisterEventHandler(&connectionHandler);
  if (timerRegistered) runLoop->unregisterTimer(&timerHandler);
  watchedFd = -1;
  timerRegistered = false;
  if (driving) yhosteditor::EndDrive();
  driving = false;
  Linux::IRunLoop* loop = runLoop;
  runLoop = nullptr;
  loop->release();
  // The count goes back without deleting: the host still holds its own reference.
  references.fetch_sub(1, std::memory_order_acq_rel);
}

// ---- IPlugView ----

tresult YAudioPluginVST3Adapter::YEditor::isPlatformTypeSupported(FIDString type) {
  return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue
                                                                                   : kResultFalse;
}

tresult YAudioPluginVST3Adapter::YEditor::attached(void* parent, FIDString) {
  return GuardedCall("YAudioPluginVST3Adapter::YEditor::attached", tresult{kResultFalse},
                     [&]() -> tresult {
                       if (adapter == nullptr ||
                           !yhosteditor::EmbedEditor(adapter->GetPlugin(), adapter, parent)) {
                         return kResultFalse;
                       }
                       isAttached = true;
                       ConnectRunLoop();
                       return kResultOk;
                     });
}

tresult YAudioPluginVST3Adapter::YEditor::removed() {
  GuardedRun("YAudioPluginVST3Adapter::YEditor::removed", [&] {
    DisconnectRunLoop();
    isAttached = false;
    YAudioPlugin* plugin = Plugin();
    if (plugin != nullptr && plugin->EditorRoot != nullptr) plugin->SetEditorVisible(false);
  });
  return kResultFalse;
}

tresult YAudioPluginVST3Adapter::YEditor::onWheel(float) { return kResultFalse; }
tresult YAudioPluginVST3Adapter::YEditor::onFocus(TBool) { return kResultFalse; }
tresult YAudioPluginVST3Adapter::YEditor::canResize() { return kResultTrue; }

tresult YAudioPluginVST3Adapter::YEditor::KeyCall(char16 key, int16 keyCode, bool down,
                                                  const char* operation) {
  return GuardedCall(operation, tresult{kResultFalse}, [&]() -> tresult {
    YAudioPluginEditor* root = Root();
    if (root == nullptr) return kResultFalse;
    return yhosteditor::ProcessVSTKeyDown(static_cast<int32_t>(key), keyCode, root, down)
               ? kResultTrue
               : kResultFalse;
  });
}

tresult YAudioPluginVST3Adapter::YEditor::onKeyDown(char16 key, int16 keyCode, int16) {
  return KeyCall(key, keyCode, true, "YAudioPluginVST3Adapter::YEditor::onKeyDown");
}

tresult YAudioPluginVST3Adapter::YEditor::onKeyUp(char16 key, int16 keyCode, int16) {
  return KeyCall(key, keyCode, false, "YAudioPluginVST3Adapter::YEditor::onKeyUp");
}

tresult YAudioPluginVST3Adapter::YEditor::getSize(ViewRect* size) {
  return GuardedCall("YAudioPluginVST3Adapter::YEditor::getSize", tresult{kResultFalse},
                     [&]() -> tresult {
                       YAudioPlugin* plugin = Plugin();
                       // No editor is no size: a host must not lay out an empty view.
                       if (size == nullptr || plugin == nullptr ||
                           !yhosteditor::EnsureWindowSystem() || !plugin->CreateEditor()) {
                         return kResultFalse;
                       }
                       yhosteditor::EnsureScaledStyle(plugin);
                       int32_t width = 0;
                       int32_t height = 0;
                       if (!yhosteditor::GetEditorExtent(plugin, width, height)) return kResultFalse;
                       size->left = 0;
                       size->top = 0;
                       size->right = Rounded(width * adapter->sizeScale);
                       size->bottom = Rounded(height * adapter->sizeScale);
                       if (size->right <= 4) size->right = 0;
                       if (size->bottom <= 4) size->bottom = 0;
                       return kResultOk;
                     });
}

tresult YAudioPluginVST3Adapter::YEditor::onSize(ViewRect* newSize) {
  GuardedRun("YAudioPluginVST3Adapter::YEditor::onSize", [&] {
    YAudioPlugin* plugin = Plugin();
    if (newSize == nullptr || plugin == nullptr || plugin->EditorRoot == nullptr ||
        !plugin->IsEditorVisible()) {
      return;
    }
    YAudioPluginEditor* root = plugin->EditorRoot.get();
    adapter->hostResizeAllowed = false;
    try {
      root->SetSize(newSize->right - newSize->left, newSize->bottom - newSize->top);
    } catch (...) {
      adapter->hostResizeAllowed = true;
      throw;
    }
    adapter->hostResizeAllowed = true;
    root->Invalidate();
  });
  return kResultFalse;
}

tresult YAudioPluginVST3Adapter::YEditor::setFrame(IPlugFrame* frame) {
  if (adapter == nullptr) return kResultFalse;
  if (frame != adapter->plugFrame) DisconnectRunLoop();
  adapter->SetView(this, frame);
  ConnectRunLoop();
  return kResultFalse;
}

tresult YAudioPluginVST3Adapter::YEditor::checkSizeConstraint(ViewRect* rect) {
  return GuardedCall("YAudioPluginVST3Adapter::YEditor::checkSizeConstraint", tresult{kResultFalse},
                     [&]() -> tresult {
                       YAudioPluginEditor* root = Root();
                       if (rect == nullptr || root == nullptr) return kResultFalse;
                       const int32 width = Rounded(
                           std::max(rect->right - rect->left, root->minimalSize.x) * adapter->sizeScale);
                       const int32 height = Rounded(
                           std::max(rect->bottom - rect->top, root->minimalSize.y) * adapter->sizeScale);
                       const YRect accepted = root->ConstrainWindowSize(
                           YRect{rect->left, rect->top, rect->left + width - 1, rect->top + height - 1});
                       rect->right = rect->left + (accepted.right - accepted.left + 1);
                       rect->bottom = rect->top + (accepted.bottom - accepted.top + 1);
                       return kResultOk;
                     });
}

// ---- the parameter under the mouse and the content scale ----

tresult YAudioPluginVST3Adapter::YEditor::findParameter(int32 xPos, int32 yPos, ParamID& resultTag) {
  return GuardedCall("YAudioPluginVST3Adapter::YEditor::findParameter", tresult{kResultFalse},
                     [&]() -> tresult {
                       YAudioPlugin* plugin = Plugin();
                       YAudioPluginEditor* root = Root();
                       if (root == nullptr) return kResultFalse;
                       auto* control =
                           dynamic_cast<YValueControl*>(root->FindControlAt(YPoint{xPos, yPos}, true));
                       if (control == nullptr) return kResultFalse;
                       auto* parameter =
                           dynamic_cast<YParameter*>(control->GetValueObject(YValueControl::kValue));
                       if (parameter == nullptr) return kResultFalse;
                       YLock lock(plugin->GetSettingsLock(), true, true);
                       const int32_t row = plugin->GetParameterRowIndex(parameter);
                       if (row < 0 || row >= plugin->GetPublicParameterCount()) return kResultFalse;
                       resultTag = static_cast<ParamID>(row);
                       return kResultOk;
                     });
}

tresult YAudioPluginVST3Adapter::YEditor::setContentScaleFactor(float factor) {
  return GuardedCall("YAudioPluginVST3Adapter::YEditor::setContentScaleFactor", tresult{kResultFalse},
                     [&]() -> tresult {
                       YAudioPluginEditor* root = Root();
                       if (root == nullptr || adapter->plugFrame == nullptr) return kResultFalse;
                       adapter->contentScale = factor;
                       root->GetSystem()->UpdateScale(root);
                       ViewRect rect{0, 0, root->GetDisplayedWidth(), root->GetDisplayedHeight()};
                       adapter->resizingNow = true;
                       try {
                         adapter->plugFrame->resizeView(this, &rect);
                       } catch (...) {
                         adapter->resizingNow = false;
                         throw;
                       }
                       adapter->resizingNow = false;
                       return kResultOk;
                     });
}

}  // namespace yvst3
