// The window manager, the GUI tick and the GUI module.
#include "gui/window/ywindows.h"

#include <algorithm>
#include <memory>

#include "core/yexception.h"
#include "gui/style/ystyle.h"
#include "gui/help/ymanualwriter.h"
#include "gui/window/ycontexthelp.h"
#include "gui/window/yentrypanels.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/ymessagebox.h"
#include "io/yxmlitem.h"
#include "ipp/denormal.h"

namespace {

// Written under WindowManagerLock by the first module's constructor and the last module's
// destructor.
YWindows* g_manager = nullptr;
std::atomic<YGuiTimerReport> g_timerStarted{nullptr};
std::atomic<YGuiTimerReport> g_timerStopped{nullptr};

// Loads the pointer once, so the one tested is the one called; null means no drive is installed.
void Report(const std::atomic<YGuiTimerReport>& report) {
  if (YGuiTimerReport call = report.load(std::memory_order_acquire)) call();
}

}  // namespace

std::mutex& WindowManagerLock() {
  // Created at the first call, so code that runs during static initialization can take the lock
  // too.
  static std::mutex lock;
  return lock;
}

std::recursive_mutex& GuiMessageLock() {
  // Recursive because a modal loop inside a tick drives OnTimer again on the same thread, which
  // would block forever on a plain mutex.
  static std::recursive_mutex lock;
  return lock;
}

std::atomic<int32_t>& PumpEnableCount() {
  // Starts at 1, so pumping is enabled until someone lowers the count.
  static std::atomic<int32_t> count{1};
  return count;
}

void SetGuiTimerReports(YGuiTimerReport started, YGuiTimerReport stopped) {
  g_timerStarted.store(started, std::memory_order_release);
  g_timerStopped.store(stopped, std::memory_order_release);
  // A manager whose timer already drains the queue tells the newly installed drive so.
  std::lock_guard<std::mutex> lock(WindowManagerLock());
  // The call is made with WindowManagerLock held, which is not recursive: started must not create
  // or destroy a YWindowsModule.
  if (g_manager != nullptr && g_manager->TimerDrainsQueue() && started != nullptr) {
    started();
  }
}

// ---- YWindows ----

YWindows::YWindows() : timer(&YWindows::Fire, this) {
  // Comes before the timer start, whose period is taken from ygpu. The first module runs this
  // constructor under WindowManagerLock, so nothing in it may take that lock.
  ygpu::ReadGpuSettings();
  // The values' typed entry offers these panels from now on.
  InstallEntryPanels();
  timer.Start(ygpu::TimerPeriod());
}

YWindows::~YWindows() {
  // The timer stops first so that no tick meets a half-dismantled manager, and the event drive is
  // then told to take over the queue.
  timer.Stop();
  UpdateTimerReport();
  YWindowSystem* system = windowSystem;
  if (system != nullptr) {
    RemoveFrameworkWarningBox();
    RemoveContextHelp();
    RemoveManualPageExport();
  }
  // Cleared before the delete, so code reached from the system's destructor finds no window system
  // here.
  windowSystem = nullptr;
  delete system;
  DeleteStyles();
}

YWindows* YWindows::Get() { return g_manager; }

void YWindows::SetWindowSystem(YWindowSystem* system) {
  if (windowSystem != nullptr) {
    // The manager owns what it is passed even when it has no use for it: a second system is
    // deleted, while null or the one in use changes nothing.
    if (system != nullptr && system != windowSystem) delete system;
    return;
  }
  if (system == nullptr) {
    // The native window system of this platform is a later layer's; none is built here.
    ThrowYException(YString("There is no window system."));
  }
  // Set before Initialize so the manager already knows the system while it starts up; the handler
  // below has to undo this before passing the error on.
  windowSystem = system;
  try {
    system->Initialize(this);
  } catch (const YException&) {
    windowSystem = nullptr;
    delete system;
    throw;
  }
  InstallFrameworkWarningBox();
  InstallContextHelp();
  // The caption bar's developer action writes the window's manual page.
  InstallManualPageExport();
  UpdateTimerReport();
}

void YWindows::ReleaseWindowSystem(YWindowSystem* system) {
  // A system other than the one in use is ignored, so a late or repeated call does no harm to the
  // current one.
  if (system == nullptr || system != windowSystem) return;
  RemoveFrameworkWarningBox();
  RemoveContextHelp();
  RemoveManualPageExport();
  windowSystem = nullptr;
  UpdateTimerReport();
}

bool YWindows::TimerDrainsQueue() const {
  // Both -1 (the system runs its own loop) and a positive count (a host drive is under way) let
  // the timer drain the queue; 0 means the host is idle and the event drive must do it.
  return windowSystem != nullptr && timer.IsRunning() && hostDrives != 0;
}

void YWindows::SetHostDriven() {
  if (hostDrives >= 0) return;
  hostDrives = 0;
  UpdateTimerReport();
}

void YWindows::BeginHostDrive() {
  // Drives nest: from 0, two begins give 2, and only the second end returns to 0 and reports the
  // timer as stopped. A first begin at -1 goes straight to 1, and its end leaves 0, not -1.
  hostDrives = hostDrives < 0 ? 1 : hostDrives + 1;
  UpdateTimerReport();
}

void YWindows::EndHostDrive() {
  if (hostDrives > 0) --hostDrives;
  UpdateTimerReport();
}

void YWindows::UpdateTimerReport() {
  const bool running = TimerDrainsQueue();
  // Reports changes only, so callers may call this after any step that could matter. The new state
  // is stored before the report, so a nested call does not send it twice.
  if (running == reportedRunning) return;
  reportedRunning = running;
  Report(running ? g_timerStarted : g_timerStopped);
}

void YWindows::AddWindow(YWindowControl* window) {
  if (window != nullptr && !HasWindow(window)) windows.push_back(window);
}

void YWindows::RemoveWindow(YWindowControl* window) {
  const auto found = std::find(windows.begin(), windows.end(), window);
  if (found != windows.end()) windows.erase(found);
}

bool YWindows::HasWindow(const YWindowControl* window) const {
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

bool YWindows::AnyWindowVisible() const {
  if (windowSystem == nullptr) return false;
  for (YWindowControl* window : windows) {
    if (windowSystem->HasNativeWindow(window) && windowSystem->IsVisible(window)) return true;
  }
  return false;
}

double YWindows::GetDefaultScale() const {
  return windowSystem != nullptr ? windowSystem->GetDefaultScale() : 1.0;
}

void YWindows::BeginSpecialMode() {
  forcedCursor = 1;
  UpdateActiveCursor();
}

void YWindows::EndSpecialMode() {
  forcedCursor = -1;
  UpdateActiveCursor();
}

void YWindows::UpdateActiveCursor() {
  YWindowControl* active = windowSystem != nullptr ? windowSystem->GetActiveWindow() : nullptr;
  if (active != nullptr) active->UpdateCursor();
}

void YWindows::AddDeferredInvalidate(YWindowControl* control) {
  // Takes just this small lock and not the GUI message lock, so another thread need not wait for a
  // running tick.
  std::lock_guard<std::mutex> lock(deferredLock);
  deferred.push_back(control);
}

void YWindows::RemoveDeferredInvalidate(YWindowControl* control) {
  std::lock_guard<std::mutex> lock(deferredLock);
  const auto found = std::find(deferred.begin(), deferred.end(), control);
  if (found != deferred.end()) deferred.erase(found);
}

void YWindows::Fire(void* context) { static_cast<YWindows*>(context)->OnTimer(); }

void YWindows::OnTimer() {
  // Checked before the lock is taken, so ticks during a message box return without waiting for it.
  if (IsMessageBoxShowing()) return;
  std::lock_guard<std::recursive_mutex> guard(GuiMessageLock());
  // A handler that runs a modal loop drives the timer from inside this tick: the tick's
  // event and the queue wait for the tick outside, but the windows still paint, or a menu
  // or dialog opened from a queued event (a right click on a host's editor) would show
  // nothing until it closed.
  if (ticking) {
    GuardedRun("YWindows::OnTimer", [&] { FlushPaints(); });
    return;
  }
  ticking = true;
  // Resets ticking on every way out, also by an exception; a flag left set would reduce all later
  // ticks to painting.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{ticking};
  GuardedRun("YWindows::OnTimer", [&] {
    platform::SetFlushToZero(true, nullptr);
    platform::SetDenormalsAreZero(true);
    // Handlers come first, then queued events, then painting, so what both changed shows in this
    // same tick. An exception in one step skips the steps after it.
    tickEvent.ExecuteImmediately(nullptr);
    GlobalEventQueue.ExecutePendingEvents();
    FlushPaints();
  });
}

void YWindows::FlushPaints() {
  {
    std::vector<YWindowControl*> local;
    {
      std::lock_guard<std::mutex> lock(deferredLock);
      // The list is swapped out so that Invalidate runs without deferredLock; a control that
      // defers itself again would otherwise block on it. Such new entries wait for the next flush.
      local.swap(deferred);
    }
    for (YWindowControl* control : local) control->Invalidate();
    // A paint may close a window: walk a copy.
    const std::vector<YWindowControl*> listed = windows;
    for (YWindowControl* window : listed) {
      // An earlier paint in this loop may have removed the window, so the copy's pointer is looked
      // up in the live list before it is used.
      if (HasWindow(window)) window->FlushPendingPaint();
    }
  }
}

void YWindows::RestartTimer() {
  timer.Start(ygpu::TimerPeriod());
  UpdateTimerReport();
}

void YWindows::SaveGpuSettings() {
  // If writing throws, the timer is not restarted and keeps its period.
  ygpu::SaveGpuSettingsFile();
  RestartTimer();
}

// ---- YWindowsModule ----

YWindowsModule::YWindowsModule() {
  std::lock_guard<std::mutex> lock(WindowManagerLock());
  if (g_manager == nullptr) {
    g_manager = new YWindows();
    g_manager->referenceCount = 1;
  } else {
    ++g_manager->referenceCount;
  }
}

YWindowsModule::~YWindowsModule() {
  // Windows and style go while this module still holds its reference, since ReleaseStyle needs the
  // manager.
  CloseYWindows();
  // Keeps the controls from holding a pointer to a module that is gone.
  if (YControl::GetStateModule() == this) YControl::SetStateModule(nullptr);
  YWindows* last = nullptr;
  {
    std::lock_guard<std::mutex> lock(WindowManagerLock());
    if (g_manager != nullptr && --g_manager->referenceCount <= 0) {
      last = g_manager;
      g_manager = nullptr;
    }
  }
  // Deleted after the lock is released: the lock is not recursive, and the style list the
  // destructor empties belongs under it too.
  delete last;
}

void YWindowsModule::CloseYWindows() {
  try {
    // The windows go before the style they draw with is released. Both pointers end up null, so
    // calling this again, as the destructor does, has no effect.
    delete rootControl;
  } catch (const YException&) {
  } catch (...) {
    ReportSystemException(YString("YWindowsModule::CloseYWindows"));
  }
  rootControl = nullptr;
  if (style != nullptr) {
    if (YWindows* manager = YWindows::Get()) manager->ReleaseStyle(style);
    style = nullptr;
  }
}

void YWindowsModule::InitializeGui(const YXmlItem& styleDefaults, YWindowSystem* system) {
  InitializeGui(styleDefaults, nullptr, system);
}

void YWindowsModule::InitializeGui(const YXmlItem& styleDefaults, YStyle* givenStyle,
                                   YWindowSystem* system) {
  YWindows* manager = YWindows::Get();
  try {
    // Thrown inside the try so that this failure, too, is shown in the warning box.
    if (manager == nullptr) ThrowYException(YString("There is no window manager."));
    manager->SetWindowSystem(system);
    if (rootControl == nullptr) {
      rootControl = new YWindowControl(nullptr, YString());
      rootControl->flags.guiRoot = 1;
      rootControl->guiModule = this;
    }
    // A repeated call ends here: the module keeps its style, and a given one is neither listed nor
    // taken over.
    if (style != nullptr) return;
    if (givenStyle != nullptr) {
      style = givenStyle;
      manager->AddStyle(givenStyle);
      givenStyle->owner = this;
      RebuildStyle(givenStyle, manager->GetDefaultScale());
    } else {
      CreateStyle(styleDefaults);
    }
    // A source of -1 means no settings file could be read, so the defaults now in use are written
    // as a new one.
    if (saveSettingsAfterStart && styleSettingsSource < 0) SaveStyleSettings(-1);
    // The windows of a started GUI keep their state files in this module's per-user data
    // folder, unless another module was named for them first.
    if (YControl::GetStateModule() == nullptr) YControl::SetStateModule(this);
  } catch (const YException& error) {
    YString text("Could not initialize the GUI subsystem.\n\nError: ");
    text.Append(error.message);
    {
      // The GUI that failed to start cannot show the box itself.
      const YSystemWarningScope systemBox;
      ShowWarningBox(text);
    }
    // Undoes the root control and the style, including ones from an earlier successful call; a
    // window system that was already set stays with the manager.
    delete rootControl;
    rootControl = nullptr;
    if (style != nullptr && manager != nullptr) manager->ReleaseStyle(style);
    style = nullptr;
    throw;
  }
}
