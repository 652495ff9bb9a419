// The headless window system.
#include "gui/window/yheadlesswindowsystem.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "core/yexception.h"
#include "core/ymodule.h"
#include "core/ytimer.h"
#include "gui/controlbase/yopenglwindowdrawer.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/ymanualmode.h"
#include "gui/window/yopenglsetup.h"
#include "gui/window/ywindows.h"

namespace {

std::atomic<uint64_t> g_manualNow{0};
uint64_t ManualNow() { return g_manualNow.load(std::memory_order_acquire); }

std::string ToAscii(const YString& text) {
  std::string out;
  for (int32_t i = 0; i < text.GetLength(); ++i) out.push_back(static_cast<char>(text.GetAt(i)));
  return out;
}

int32_t Width(const YRect& r) { return r.right - r.left + 1; }
int32_t Height(const YRect& r) { return r.bottom - r.top + 1; }

YRect Whole(int32_t width, int32_t height) { return YRect{0, 0, width - 1, height - 1}; }

YRect Union(const YRect& a, const YRect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return YRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
}

// Without a window the loops' end is a cancel (a window without a native window).
constexpr int32_t kMaxResponderRounds = 100000;
constexpr int32_t kPumpLimit = 1024;
constexpr int32_t kPaintRunLimit = 11;
constexpr uint64_t kMouseBlockMilliseconds = 100;

const char kOutOfGpu[] =
    "Sorry, your system is out of GPU resources. The software will switch to CPU emulated mode. "
    "Please consider buying a modern graphics card. If this occurs commonly, use software "
    "settings to disable GPU acceleration permanently.\n\nInformation: ";

}  // namespace

void YHeadlessWindowData::InvalidateRect(YRect area) { system->Invalidate(control, &area); }
void YHeadlessWindowData::Update() { system->Update(control); }
YDrawer* YHeadlessWindowData::GetDrawer() { return system->GetDrawer(control); }
void YHeadlessWindowData::Activate() { system->Activate(control); }
void YHeadlessWindowData::CaptureMouse() { system->SetCapture(control, true); }
void YHeadlessWindowData::ReleaseMouse() { system->SetCapture(control, false); }
YPoint YHeadlessWindowData::GetMousePosition() { return system->GetCursorPosInWindow(control); }
uint8_t YHeadlessWindowData::GetModifierKeys() { return system->GetMouseKeyState(); }
void YHeadlessWindowData::TrackMouseLeave(bool track) { system->TrackMouseLeave(control, track); }
void YHeadlessWindowData::SetCursor(int32_t cursor, const YCursorImage* image) {
  system->SetCursor(control, image, cursor);
}
void YHeadlessWindowData::SetDefaultCursor() {
  system->SetDefaultCursor(control, true);
  system->SetCursor(control, nullptr, 0);
}

YHeadlessWindowData::~YHeadlessWindowData() {
  if (openGLDrawer == nullptr) return;
  if (YOpenGLSetup* setup = yopengl::GetSetup()) {
    setup->TearDown(openGLDrawer);
  }
}

YHeadlessWindowSystem::YHeadlessWindowSystem()
    : previous(::SetWindowSystem(this)), guiThread(std::this_thread::get_id()) {}

YHeadlessWindowSystem::~YHeadlessWindowSystem() {
  if (owner != nullptr && owner->GetWindowSystem() == this) owner->ReleaseWindowSystem(this);
  if (::GetWindowSystem() == this) ::SetWindowSystem(previous);
  if (manualClock) SetMillisecondSource(nullptr);
}

// ---- the plug-in core's calls ----

void YHeadlessWindowSystem::InitializeGUI(YModule* module, const YXmlItem& styleColours) {
  auto* guiModule = dynamic_cast<YWindowsModule*>(module);
  if (guiModule == nullptr) ThrowYException(YString("The module has no GUI."));
  guiModule->InitializeGui(styleColours, this);
  moduleParent = guiModule->GetRootControl();
  fitModule = guiModule;
}

void YHeadlessWindowSystem::SetFitSetting(int32_t value) {
  fitSetting = value;
  Record("SetFitSetting");
}

void YHeadlessWindowSystem::EnsureWindowFitsTheScreen(YWindowControl* control, bool save, int32_t marginX,
                                                      int32_t marginY) {
  Record("EnsureWindowFitsTheScreen");
  if (fitModule != nullptr) fitModule->EnsureWindowFitsTheScreen(control, save, marginX, marginY);
}

void YHeadlessWindowSystem::SetPluginKeyboardInput(bool enabled) {
  keyboardInput = enabled;
  ygpu::Settings().EnablePluginKeyboardInput = enabled;
}

YEvent<YEventArgs>& YHeadlessWindowSystem::GetTimerEvent() {
  return owner != nullptr ? owner->GetTickEvent() : timer;
}

YWorkArea YHeadlessWindowSystem::GetWorkArea(YWindowControl* control) {
  YHeadlessWindowData* data = GetWindowData(control);
  if (data == nullptr || data->handle == 0) return GetWorkAreaAt(nullptr);
  const YPoint centre{(data->rect.left + data->rect.right) / 2,
                      (data->rect.top + data->rect.bottom) / 2};
  return MonitorNearest(centre).work;
}

void YHeadlessWindowSystem::ControlCreated(YWindowControl* control, YWindowControl* parent,
                                           const YString& name) {
  Control& c = controls[control];
  c.parent = parent;
  c.name = ToAscii(name);
  Record("Create " + c.name);
}

void YHeadlessWindowSystem::ControlDestroyed(YWindowControl* control) {
  Record("Destroy " + controls[control].name);
  if (GetWindowData(control) != nullptr) DestroyWindow(control);
  if (owner != nullptr) owner->RemoveDeferredInvalidate(control);
  if (activeWindow == control) activeWindow = nullptr;
  if (captureWindow == control) captureWindow = nullptr;
  if (focusWindow == control) focusWindow = nullptr;
  if (moduleParent == control) moduleParent = nullptr;
  for (auto& [other, state] : controls) {
    if (state.parent == control) state.parent = nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(queueLock);
    std::erase_if(queue, [control](const Message& m) { return m.control == control; });
  }
  controls.erase(control);
}

void YHeadlessWindowSystem::MarkAsEditorRoot(YWindowControl*) { Record("MarkAsEditorRoot"); }
void YHeadlessWindowSystem::PrepareRootFocus(YWindowControl*) { Record("PrepareRootFocus"); }
void YHeadlessWindowSystem::SetFocus(YWindowControl*) { Record("SetFocus"); }
void YHeadlessWindowSystem::SetupFocusChain(YWindowControl*) { Record("SetupFocusChain"); }
void YHeadlessWindowSystem::Relayout(YWindowControl*) { Record("Relayout"); }

void YHeadlessWindowSystem::Invalidate(YWindowControl* control) {
  Record("Invalidate");
  if (YWindowControl* window = WindowOf(control)) MarkWindowDirty(window);
}

void YHeadlessWindowSystem::MarkWindowDirty(YWindowControl* window) {
  const Control& c = controls[window];
  window->YControl::InvalidateRect(Whole(c.width, c.height));
}

void YHeadlessWindowSystem::SyncSize(YWindowControl* control, int32_t width, int32_t height) {
  Control& c = controls[control];
  c.width = width;
  c.height = height;
  control->size = YExtent{width, height};
  control->UpdateWindowPositions();
}

double YHeadlessWindowSystem::GetDisplayScale(YWindowControl* control) {
  YWindowControl* window = WindowOf(control);
  return GetScale(window != nullptr ? window : control) * scale;
}

void YHeadlessWindowSystem::GetSize(YWindowControl* control, int32_t& width, int32_t& height) {
  width = controls[control].width;
  height = controls[control].height;
}

void YHeadlessWindowSystem::RequestSize(YWindowControl* control, int32_t width, int32_t height) {
  SyncSize(control, width, height);
  Record("RequestSize " + std::to_string(width) + "x" + std::to_string(height));
  YHeadlessWindowData* data = GetWindowData(control);
  if (data == nullptr || data->handle == 0) return;
  data->rect.right = data->rect.left + width - 1;
  data->rect.bottom = data->rect.top + height - 1;
  MarkWindowDirty(control);
}

bool YHeadlessWindowSystem::IsRepaintSuppressed(YWindowControl* control) {
  return controls[control].repaintSuppressed;
}

void YHeadlessWindowSystem::SetRepaintSuppressed(YWindowControl* control, bool suppressed) {
  controls[control].repaintSuppressed = suppressed;
  Record(suppressed ? "SuppressRepaint" : "AllowRepaint");
}

void YHeadlessWindowSystem::SetEnabled(YWindowControl*, bool enabled) {
  Record(enabled ? "Enable" : "Disable");
}

void YHeadlessWindowSystem::SetVisible(YWindowControl*, bool visible) {
  Record(visible ? "Show" : "Hide");
}

void YHeadlessWindowSystem::SetValue(YWindowControl*, double) {}

int32_t YHeadlessWindowSystem::CreateNativeWindow(YWindowControl* control, int32_t mode,
                                                  bool popup) {
  Record("CreateNativeWindow " + std::to_string(mode) + (popup ? " popup" : ""));
  const Control& c = controls[control];
  CreateWindow(control, YString::ConstructFromAscii(c.name.c_str()), mode, 0, 0, c.width, c.height,
               popup);
  return HasNativeWindow(control) ? 1 : 0;
}

bool YHeadlessWindowSystem::HasNativeWindow(YWindowControl* control) {
  const YHeadlessWindowData* data = GetWindowData(control);
  return data != nullptr && data->handle != 0;
}

void YHeadlessWindowSystem::HideWindow(YWindowControl* control) {
  Record("HideWindow");
  Hide(control);
}

void YHeadlessWindowSystem::SetNativeParent(YWindowControl* control, void* parent) {
  controls[control].nativeParent = parent;
  Record(parent != nullptr ? "SetNativeParent" : "SetNativeParent none");
  SetNativeParent(control, parent, 0);
}

void YHeadlessWindowSystem::DetachNativeWindow(YWindowControl* control) {
  Record("DetachNativeWindow");
  DestroyWindow(control);
}

void YHeadlessWindowSystem::InformationBox(YWindowControl* owner_, const YString& markup,
                                           const YString& title) {
  boxes.push_back({owner_, title, markup});
}

void YHeadlessWindowSystem::ViewTextDialog(YWindowControl* owner_, const YString& title,
                                           const YString& text) {
  boxes.push_back({owner_, title, text});
}

int32_t YHeadlessWindowSystem::ShowPopupMenu(void* parent, const YArray<YMenuEntry>& entries) {
  menuParent = parent;
  menu.clear();
  for (const YMenuEntry& entry : entries) menu.push_back(entry);
  return chosenCommand;
}

void YHeadlessWindowSystem::SetClipboardText(const YString& text) {
  if (clipboardFails) {
    throw YException(YString("YHeadlessWindowSystem"), YString("Error opening system clipboard."), 1);
  }
  clipboard = text;
  clipboardHasText = true;
}

YString YHeadlessWindowSystem::GetClipboardText() {
  if (clipboardFails) {
    throw YException(YString("YHeadlessWindowSystem"), YString("Error opening system clipboard."), 1);
  }
  if (!clipboardHasText) {
    throw YException(YString("YHeadlessWindowSystem"), YString("No data present in clipboard."), 1);
  }
  return clipboard;
}

// ---- the native window system ----

void YHeadlessWindowSystem::GetInfo(YString& name, YString& info) {
  name = YString("Headless window-system");
  info = YString("In-memory windows with bitmap back buffers, injected input and a manual clock.");
}

void YHeadlessWindowSystem::Initialize(YWindows* newOwner) {
  owner = newOwner;
  guiThread = std::this_thread::get_id();
  // The object's address tells two window systems of one process apart.
  YString digits =
      YString::FromInteger(static_cast<int64_t>(reinterpret_cast<uintptr_t>(this)), 16);
  digits.MakeUpper();
  className = YString("YWindow");
  className.Append(digits);
  processDpiAware = false;
  defaultScale = 1.0;
  if (!ygpu::Settings().HDPI) return;
  processDpiAware = dpiAware;
  if (processDpiAware) defaultScale = std::max(Primary().scale, 1.0);
}

YHeadlessMonitor YHeadlessWindowSystem::Primary() const {
  if (!monitors.empty()) return monitors.front();
  return YHeadlessMonitor{workArea, workArea, 1.0};
}

const YHeadlessMonitor& YHeadlessWindowSystem::MonitorNearest(YPoint point) const {
  monitorCache = monitors;
  if (monitorCache.empty()) monitorCache.push_back(Primary());
  const YHeadlessMonitor* best = &monitorCache.front();
  int64_t bestDistance = std::numeric_limits<int64_t>::max();
  for (const YHeadlessMonitor& monitor : monitorCache) {
    const int64_t dx = point.x < monitor.bounds.left    ? monitor.bounds.left - point.x
                       : point.x > monitor.bounds.right ? point.x - monitor.bounds.right
                                                        : 0;
    const int64_t dy = point.y < monitor.bounds.top      ? monitor.bounds.top - point.y
                       : point.y > monitor.bounds.bottom ? point.y - monitor.bounds.bottom
                                                         : 0;
    const int64_t distance = dx * dx + dy * dy;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = &monitor;
    }
  }
  return *best;
}

YRect YHeadlessWindowSystem::GetWorkAreaAt(const YPoint* point) {
  if (point == nullptr) return Primary().work;
  return MonitorNearest(*point).work;
}

void YHeadlessWindowSystem::SetOptions(bool mouse, bool keyboard) {
  mouseInput = mouse;
  keyInput = keyboard;
}

void YHeadlessWindowSystem::CreateWindow(YWindowControl* control, const YString& title,
                                         int32_t options, int32_t x, int32_t y, int32_t width,
                                         int32_t height, bool toolWindow) {
  if (control == nullptr) return;
  if (GetWindowData(control) != nullptr) DestroyWindow(control);
  auto* data = new YHeadlessWindowData();
  control->tags.Insert(kTagWindowData, data);
  data->toolWindow = toolWindow;
  data->scale = defaultScale;
  data->options = options;
  data->title = title;
  if (toolWindow) {
    x = 0;
    y = 0;
  }
  data->rect = YRect{x, y, x + width - 1, y + height - 1};
  if (windowCreationFails) {
    windowCreationFails = false;
    ShowWarningBox(YString(
        "Sorry, your system is out of resources.\n\nInformation: Could not create a window."));
    return;
  }
  data->handle = NewHandle(control);
  data->system = this;
  data->control = control;
  SyncSize(control, width, height);
  control->AttachNativeWindow(data);
  if (owner != nullptr) owner->AddWindow(control);
  // A new window takes the scale of the monitor it opens on.
  UpdateScale(control);
  std::atomic<int32_t>& enable = ygpu::Settings().Enable;
  const int32_t mode = enable.load();
  if (mode == 0) return;
  try {
    data->openGLDrawer = yopengl::SetUpWindow(reinterpret_cast<void*>(data->handle), mode);
    if (data->openGLDrawer == nullptr)
      ThrowYException(YString("The OpenGL set-up gave no drawer."));
    control->AttachOpenGLDrawer(dynamic_cast<YOpenGLWindowDrawer*>(data->openGLDrawer));
  } catch (const YException& error) {
    // Every later window of the process draws in software, so this shows once.
    enable.store(0);
    YString text(kOutOfGpu);
    text.Append(error.message);
    ShowWarningBox(text);
  }
}

void YHeadlessWindowSystem::DestroyWindow(YWindowControl* control) {
  YHeadlessWindowData* data = GetWindowData(control);
  if (data == nullptr) return;
  {
    YMessageLoopCounter counted(counter, YMessageLoopCounter::kCounting);
    if (owner != nullptr) owner->RemoveWindow(control);
    if (activeWindow == control) activeWindow = nullptr;
    std::lock_guard<std::mutex> lock(queueLock);
    std::erase_if(queue, [control](const Message& m) {
      return m.control == control && m.kind != Message::kEndModal;
    });
  }
  if (control->GetNativeWindow() == data) control->AttachNativeWindow(nullptr);
  control->tags.Remove(kTagWindowData);
}

double YHeadlessWindowSystem::GetScale(YWindowControl* control) {
  YHeadlessWindowData* data = GetWindowData(control);
  if (ygpu::Settings().HDPI && processDpiAware && data != nullptr) return data->scale;
  return defaultScale;
}

void YHeadlessWindowSystem::UpdateScale(YWindowControl* control) {
  YHeadlessWindowData* data = GetWindowData(control);
  if (!ygpu::Settings().HDPI || !processDpiAware || data == nullptr) return;
  const YPoint centre{(data->rect.left + data->rect.right) / 2,
                      (data->rect.top + data->rect.bottom) / 2};
  const double newScale = std::max(MonitorNearest(centre).scale, 1.0);
  if (std::fabs(newScale - data->scale) < 1e-10) return;
  const double oldScale = data->scale;
  data->scale = newScale;
  control->RescaleWindow(oldScale, newScale);
}

void YHeadlessWindowSystem::SetParentWindow(YWindowControl* control, YWindowControl* parent,
                                            bool apply) {
  YHeadlessWindowData* data = GetWindowData(control);
  if (!apply || data == nullptr) return;
  data->parentWindow = parent != nullptr && HasNativeWindow(parent) ? parent : nullptr;
  data->child = true;
  UpdateScale(control);
}

void YHeadlessWindowSystem::SetNativeParent(YWindowControl* control, void* parent, int32_t) {
  YHeadlessWindowData* data = GetWindowData(control);
  if (data == nullptr) return;
  {
    YMessageLoopCounter counted(counter, YMessageLoopCounter::kCounting);
    data->foreignParent = parent;
    data->child = parent != nullptr;
  }
  UpdateScale(control);
}

void* YHeadlessWindowSystem::GetNativeHandle(YWindowControl* control) {
  const YHeadlessWindowData* data = GetWindowData(control);
  return data != nullptr ? reinterpret_cast<void*>(data->handle) : nullptr;
}

bool YHeadlessWindowSystem::IsVisible(YWindowControl* control) {
  const YHeadlessWindowData* data = GetWindowData(control);
  return data != nullptr && data->handle != 0 && data->visible;
}

void YHeadlessWindowSystem::SetTitle(YWindowControl* control, const YString& title) {
  if (YHeadlessWindowData* data = GetWindowData(control)) data->title = title;
}

void YHeadlessWindowSystem::Resized(YWindowControl* control, int32_t width, int32_t height) {
  const Control& c = controls[control];
  if (c.width == width && c.height == height) return;
  SyncSize(control, width, height);
  MarkWindowDirty(control);
  control->OnSizeChanged(width, height);
}

void YHeadlessWindowSystem::MoveWindowTo(YWindowControl* control, const YRect& rect) {
  YHeadlessWindowData* data = GetWindowData(control);
  data->rect = rect;
  Resized(control, Width(rect), Height(rect));
}

void YHeadlessWindowSystem::SetPosition(YWindowControl* control, YPoint position) {
  YHeadlessWindowData* data = GetWindowData(control);
  if (data == nullptr || data->handle == 0) return;
  const int32_t width = Width(data->rect);
  const int32_t height = Height(data->rect);
  data->rect = YRect{position.x, position.y, position.x + width - 1, position.y + height - 1};
  UpdateScale(control);
}

void YHeadlessWindowSystem::SetRect(YWindowControl* control, YRect rect) {
  YHeadlessWindowData* data = GetWindowData(control);
  if (data == nullptr || data->handle == 0) return;
  const int32_t width = std::max(Width(rect), 0);
  const int32_t height = std::max(Height(rect), 0);
  const int32_t left = data->toolWindow ? data->rect.left : rect.left;
  const int32_t top = data->toolWindow ? data->rect.top : rect.top;
  MoveWindowTo(control, YRect{left, top, left + width - 1, top + height - 1});
  UpdateScale(control);
}

YRect YHeadlessWindowSystem::GetRect(YWindowControl* control) {
  const YHeadlessWindowData* data = GetWindowData(control);
  if (data == nullptr || data->handle == 0) return YRect();
  return data->rect;
}

void YHeadlessWindowSystem::Maximize(YWindowControl* control) {
  YHeadlessWindowData* data = GetWindowData(control);
  if (data == nullptr || data->handle == 0 || data->maximized) return;
  data->maximized = true;
  data->savedRect = data->rect;
  MoveWindowTo(control, GetWorkArea(control));
}

void YHeadlessWindowSystem::Restore(YWindowControl* control) {
  YHeadlessWindowData* data = GetWindowData(control);
  if (data == nullptr || data->handle == 0) return;
  if (data->minimized) {
    data->minimized = false;
    data->maximized = false;
    return;
  }
  if (!data->maximized) return;
  data->maximized = false;
  if (!data->savedRect.IsEmpty()) MoveWindowTo(control, data->savedRect);
}

void YHeadlessWindowSystem::Minimize(YWindowControl* control) {
  YHeadlessWindowData* data = GetWindowData(control);
  if (data != nullptr && data->handle != 0) data->minimized = true;
}

bool YHeadlessWindowSystem::IsMaximized(YWindowControl* control) {
  const YHeadlessWindowData* data = GetWindowData(control);
  return data != nullptr && data->maximized;
}

bool YHeadlessWindowSystem::IsMinimized(YWindowControl* control) {
  const YHeadlessWindowData* data = GetWindowData(control);
  return data != nullptr && data->minimized;
}

void YHeadlessWindowSystem::Show(YWindowControl* control) {
  if (!HasNativeWindow(control)) return;
  if (!OnGuiThread()) {
    Message message;
    message.kind = Message::kShow;
    message.control = control;
    Post(std::move(message));
    return;
  }
  ShowNow(control);
}

void YHeadlessWindowSystem::ShowNow(YWindowControl* control) {
  YHeadlessWindowData* data = GetWindowData(control);
  if (data == nullptr || data->handle == 0) return;
  data->visible = true;
  data->minimized = false;
  activeWindow = control;
  // Until layouts run, a shown window counts as laid out, so its controls can ask for paints.
  control->flags.windowLaidOut = 1;
  MarkWindowDirty(control);
}

void YHeadlessWindowSystem::Hide(YWindowControl* control) {
  YHeadlessWindowData* data = GetWindowData(control);
  if (data == nullptr || data->handle == 0) return;
  data->visible = false;
  if (activeWindow == control) activeWindow = nullptr;
  if (owner != nullptr) {
    const uint64_t now = GetMillisecondTime();
    owner->BlockMouse(now, now + kMouseBlockMilliseconds);
  }
}

void YHeadlessWindowSystem::Activate(YWindowControl* control) {
  YHeadlessWindowData* data = GetWindowData(control);
  if (data == nullptr || data->handle == 0) return;
  captureWindow = nullptr;
  activeWindow = control;
  // The plug-in editor leaves the keys to a host that wants them.
  if (!ygpu::Settings().EnablePluginKeyboardInput && data->toolWindow) return;
  focusWindow = control;
}

// ---- the queue and the loops ----

void YHeadlessWindowSystem::Post(Message message) {
  {
    std::lock_guard<std::mutex> lock(queueLock);
    queue.push_back(std::move(message));
  }
  OnPosted();
}

bool YHeadlessWindowSystem::Take(Message& message) {
  std::lock_guard<std::mutex> lock(queueLock);
  if (queue.empty()) return false;
  message = std::move(queue.front());
  queue.pop_front();
  return true;
}

int32_t YHeadlessWindowSystem::GetQueuedCount() const {
  std::lock_guard<std::mutex> lock(queueLock);
  return static_cast<int32_t>(queue.size());
}

void YHeadlessWindowSystem::Dispatch(Message& message) {
  if (message.kind == Message::kQuit || message.kind == Message::kEndModal) return;
  const auto deferPaint = [&] {
    if (message.kind != Message::kPaint) return;
    if (YHeadlessWindowData* data = GetWindowData(message.control)) {
      data->paintQueued = false;
      data->invalid = YRect();
      MarkWindowDirty(message.control);
    }
  };
  try {
    YMessageLoopCounter check(counter, YMessageLoopCounter::kChecking);
  } catch (const YException&) {
    // Another thread is inside the window system: input is refused, and a paint becomes a
    // full invalidation that the next tick asks for again, so no repaint is lost.
    deferPaint();
    return;
  }
  if ((message.kind == Message::kInput || message.kind == Message::kPaint) && !ManualLetsThrough(message.control)) {
    // Another window is being exported: input is dropped, and a paint waits as a full
    // invalidation for a tick after the export.
    deferPaint();
    return;
  }
  std::lock_guard<std::recursive_mutex> guard(GuiMessageLock());
  GuardedRun("YHeadlessWindowSystem::Dispatch", [&] {
    switch (message.kind) {
      case Message::kPaint: {
        YHeadlessWindowData* data = GetWindowData(message.control);
        if (data == nullptr || !data->paintQueued) return;
        const YRect rect = data->invalid;
        data->paintQueued = false;
        data->invalid = YRect();
        PaintWindow(message.control, rect);
        return;
      }
      case Message::kShow:
        ShowNow(message.control);
        return;
      case Message::kInput: {
        const YNativeEvent& event = message.event;
        if (YNativeEvent::IsMouse(event.type)) {
          if (!mouseInput) return;
          // Outside the modal window or under a visible popup of its chain the pointer does
          // nothing.
          if (!message.control->AcceptsInputNow()) return;
          if (event.type != YNativeEvent::kMouseMove && owner != nullptr &&
              owner->IsMouseBlocked(GetMillisecondTime())) {
            return;
          }
          cursorPos = YPoint{event.x, event.y};
          if (const YHeadlessWindowData* data = GetWindowData(message.control)) {
            cursorPos = YPoint{data->rect.left + event.x, data->rect.top + event.y};
          }
        } else if (event.type != YNativeEvent::kClose && !keyInput) {
          return;
        }
        message.control->OnNativeEvent(event);
        return;
      }
      case Message::kCall:
        if (message.call) message.call();
        return;
      default:
        return;
    }
  });
}

int32_t YHeadlessWindowSystem::PumpMessages() {
  if (PumpEnableCount().load() == 0) return 0;
  YMessageLoopCounter counted(counter, YMessageLoopCounter::kCounting);
  int32_t dispatched = 0;
  int32_t paintRun = 0;
  while (dispatched < kPumpLimit) {
    Message message;
    {
      std::lock_guard<std::mutex> lock(queueLock);
      // A quit waits for the loop that ends on it.
      if (queue.empty() || queue.front().kind == Message::kQuit) break;
      message = std::move(queue.front());
      queue.pop_front();
    }
    Dispatch(message);
    ++dispatched;
    paintRun = message.kind == Message::kPaint ? paintRun + 1 : 0;
    if (paintRun >= kPaintRunLimit) break;
  }
  return dispatched;
}

void YHeadlessWindowSystem::RunModalLoop(YWindowControl* control) {
  if (control == nullptr) return;
  modalLoopStart = GetMillisecondTime();
  bool quit = false;
  int32_t rounds = 0;
  std::atomic_ref<int32_t> result(control->modalResult);
  while (result.load() == 0) {
    Message message;
    if (!Take(message)) {
      if (dialogResponder && rounds++ < kMaxResponderRounds) {
        dialogResponder(control);
        if (result.load() != 0 || GetQueuedCount() > 0) continue;
      }
      // Nothing can answer any more: the window ends as if cancelled.
      EndModal(control, kModalCancelled);
      break;
    }
    if (message.kind == Message::kQuit) {
      quit = true;
      break;
    }
    // An end posted for an earlier run of this window ends nothing now.
    if (message.kind == Message::kEndModal && message.control == control) continue;
    Dispatch(message);
  }
  {
    // The end that woke this loop is used up with it.
    std::lock_guard<std::mutex> lock(queueLock);
    std::erase_if(queue, [control](const Message& m) {
      return m.kind == Message::kEndModal && m.control == control;
    });
  }
  // The quit belongs to the loop outside this one.
  if (quit) PostQuit();
}

void YHeadlessWindowSystem::EndModal(YWindowControl* control, int32_t result) {
  if (control == nullptr || result == 0) return;
  int32_t expected = 0;
  if (!std::atomic_ref<int32_t>(control->modalResult).compare_exchange_strong(expected, result)) {
    return;
  }
  Message message;
  message.kind = Message::kEndModal;
  message.control = control;
  Post(std::move(message));
}

void YHeadlessWindowSystem::RunMessageLoop() {
  YMessageLoopCounter counted(counter, YMessageLoopCounter::kCounting);
  messageLoopQuit = false;
  int32_t rounds = 0;
  while (true) {
    Message message;
    if (!Take(message)) {
      if (dialogResponder && rounds++ < kMaxResponderRounds) {
        dialogResponder(nullptr);
        if (GetQueuedCount() > 0) continue;
      }
      return;
    }
    if (message.kind == Message::kQuit) {
      messageLoopQuit = true;
      return;
    }
    Dispatch(message);
  }
}

void YHeadlessWindowSystem::PostQuit() {
  Message message;
  message.kind = Message::kQuit;
  Post(std::move(message));
}

void YHeadlessWindowSystem::DrawDragFrame(YWindowControl*, int32_t x, int32_t y, int32_t width,
                                          int32_t height) {
  const YRect frame{x, y, width, height};
  const auto found = std::find(dragFrames.begin(), dragFrames.end(), frame);
  if (found != dragFrames.end()) {
    dragFrames.erase(found);
  } else {
    dragFrames.push_back(frame);
  }
}

void YHeadlessWindowSystem::Invalidate(YWindowControl* control, const YRect* rect) {
  YWindowControl* window = WindowOf(control);
  YHeadlessWindowData* data = GetWindowData(window);
  if (data == nullptr || data->handle == 0) return;
  const Control& c = controls[window];
  const YRect part = rect != nullptr ? *rect : Whole(c.width, c.height);
  data->invalid = Union(data->invalid, part);
  if (data->paintQueued) return;
  data->paintQueued = true;
  Message message;
  message.kind = Message::kPaint;
  message.control = window;
  Post(std::move(message));
}

void YHeadlessWindowSystem::Update(YWindowControl* control) {
  YWindowControl* window = WindowOf(control);
  YHeadlessWindowData* data = GetWindowData(window);
  if (data == nullptr || !data->paintQueued) return;
  YMessageLoopCounter counted(counter, YMessageLoopCounter::kCounting);
  const YRect rect = data->invalid;
  data->paintQueued = false;
  data->invalid = YRect();
  PaintWindow(window, rect);
}

void YHeadlessWindowSystem::PaintWindow(YWindowControl* control, YRect rect) {
  YHeadlessWindowData* data = GetWindowData(control);
  if (data == nullptr || data->handle == 0) return;
  const Control& c = controls[control];
  const int32_t width = c.width;
  const int32_t height = c.height;
  if (rect.IsEmpty() && ManualMode != 0) rect = Whole(width, height);
  if (width <= 0 || height <= 0 || rect.IsEmpty()) return;
  if (data->openGLDrawer == nullptr &&
      (data->backBuffer.GetWidth() != width || data->backBuffer.GetHeight() != height)) {
    // A new size paints the whole window.
    data->backBuffer.SetSize(YSize{width, height});
    data->bitmapDrawer.SetTarget(&data->backBuffer);
    rect = Whole(width, height);
  }
  ++data->paints;
  data->lastPaint = rect;
  control->PerformPaintDispatch();
}

YDrawer* YHeadlessWindowSystem::GetDrawer(YWindowControl* control) {
  YHeadlessWindowData* data = GetWindowData(control);
  if (data == nullptr) return nullptr;
  YDrawer* drawer = data->openGLDrawer != nullptr ? data->openGLDrawer : &data->bitmapDrawer;
  if (drawer == &data->bitmapDrawer && data->bitmapDrawer.GetTarget() == nullptr) {
    data->bitmapDrawer.SetTarget(&data->backBuffer);
  }
  drawer->SetClipRect(Whole(drawer->GetWidth(), drawer->GetHeight()));
  return drawer;
}

bool YHeadlessWindowSystem::GetScreenShot(YWindowControl* control, YBitmap& bitmap) {
  YHeadlessWindowData* data = GetWindowData(control);
  if (data == nullptr || data->handle == 0) return false;
  const Control& c = controls[control];
  PaintWindow(control, Whole(c.width, c.height));
  PaintWindow(control, Whole(c.width, c.height));
  // Reading an OpenGL window's pixels is the OpenGL layer's.
  if (data->openGLDrawer != nullptr) return false;
  bitmap.Assign(data->backBuffer);
  bitmap.SetAlpha(255);
  return true;
}

void YHeadlessWindowSystem::SetCapture(YWindowControl* control, bool capture) {
  if (capture) {
    captureWindow = control;
  } else if (captureWindow == control) {
    captureWindow = nullptr;
  }
}

void YHeadlessWindowSystem::SetCursor(YWindowControl*, const YCursorImage* image, int32_t type) {
  cursorType = type;
  cursorImage = image;
}

YPoint YHeadlessWindowSystem::GetCursorPosInWindow(YWindowControl* control) {
  const YHeadlessWindowData* data = GetWindowData(control);
  if (data == nullptr) return cursorPos;
  return YPoint{cursorPos.x - data->rect.left, cursorPos.y - data->rect.top};
}

bool YHeadlessWindowSystem::SetCursorPos(YWindowControl* control, YPoint point) {
  if (!cursorMovesAllowed) return false;
  const YHeadlessWindowData* data = GetWindowData(control);
  cursorPos = data != nullptr ? YPoint{data->rect.left + point.x, data->rect.top + point.y} : point;
  return true;
}

void YHeadlessWindowSystem::TrackMouseLeave(YWindowControl*, bool track) {
  trackingMouseLeave = track;
}

// ---- driving it ----

YHeadlessWindowData* YHeadlessWindowSystem::GetWindowData(const YWindowControl* control) {
  if (control == nullptr) return nullptr;
  return static_cast<YHeadlessWindowData*>(control->tags.Find(kTagWindowData));
}

YWindowControl* YHeadlessWindowSystem::WindowOf(YWindowControl* control) {
  // Bounded: a parent chain never holds more controls than there are.
  for (size_t steps = 0; control != nullptr && steps <= controls.size(); ++steps) {
    if (GetWindowData(control) != nullptr) return control;
    const auto found = controls.find(control);
    if (found == controls.end()) return nullptr;
    control = found->second.parent;
  }
  return nullptr;
}

void YHeadlessWindowSystem::InjectEvent(YWindowControl* control, const YNativeEvent& event) {
  Message message;
  message.kind = Message::kInput;
  message.control = control;
  message.event = event;
  Post(std::move(message));
}

void YHeadlessWindowSystem::Click(YWindowControl* control, int32_t x, int32_t y) {
  InjectEvent(control, YNativeEvent{YNativeEvent::kMouseDown, x, y, 0});
  InjectEvent(control, YNativeEvent{YNativeEvent::kMouseUp, x, y, 0});
}

void YHeadlessWindowSystem::PostCall(std::function<void()> call) {
  Message message;
  message.kind = Message::kCall;
  message.call = std::move(call);
  Post(std::move(message));
}

void YHeadlessWindowSystem::UseManualClock(uint64_t now) {
  g_manualNow.store(now, std::memory_order_release);
  SetMillisecondSource(&ManualNow);
  manualClock = true;
}

void YHeadlessWindowSystem::AdvanceClock(int32_t milliseconds) {
  for (int32_t i = 0; i < milliseconds; ++i) {
    const uint64_t now = g_manualNow.fetch_add(1, std::memory_order_acq_rel) + 1;
    YTimer::RunDueTimers(now);
    PumpMessages();
  }
}
