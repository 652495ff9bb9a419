#pragma once
// The process-wide window manager and the GUI form of the module object.
//
// YWindows is one per process, shared by every YWindowsModule and kept alive by their
// count: the first module makes it (reading "GPU.xml" and starting the GUI timer), the last
// one deletes it. It holds the window system in use, the top-level windows, the deferred
// invalidations and the GUI timer, whose tick runs the tick event's handlers, the global
// event queue and the windows' pending paints.
//
// The timer is a core YTimer: the window system that runs the GUI thread's message loop
// drives it. The library's own event drive stands by only while a window system is there
// to drive the tick, so without one (no editor ever opened) the queue is still drained.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/yevent.h"
#include "core/ymodule.h"
#include "core/ytimer.h"
#include "gui/window/ywindowsystem.h"

class YStyle;
class YXmlItem;

class YWindows : public YEventReceiver {
 public:
  // Reads the GPU settings and starts the GUI timer.
  YWindows();
  // Deletes the window system in use and stops the timer.
  ~YWindows() override;
  YWindows(const YWindows&) = delete;
  YWindows& operator=(const YWindows&) = delete;

  // The one manager, or null.
  static YWindows* Get();

  // Takes system (or, without one, keeps the one in use) and initialises it. A system
  // whose Initialize throws is deleted and the exception passes on. Nothing happens when a
  // window system is already in use. The manager owns the system from here on.
  void SetWindowSystem(YWindowSystem* system);
  YWindowSystem* GetWindowSystem() const { return windowSystem; }
  // Gives up the window system without deleting it (the caller owns it again).
  void ReleaseWindowSystem(YWindowSystem* system);

  // ---- windows ----

  void AddWindow(YWindowControl* window);
  void RemoveWindow(YWindowControl* window);
  bool HasWindow(const YWindowControl* window) const;
  const std::vector<YWindowControl*>& GetWindows() const { return windows; }
  // True at the first listed window whose window system reports it visible.
  bool AnyWindowVisible() const;
  double GetDefaultScale() const;

  // ---- styles (ywindows_styles.cpp) ----

  // Lists the style with one more reference.
  void AddStyle(YStyle* style);
  // Drops one reference; at none the style leaves the list and is deleted.
  void ReleaseStyle(YStyle* style);
  // The first listed style whose settings match, with one more reference; else a new
  // textured style loaded from the settings at the default scale, listed. A new style that
  // fails to load is released before the error passes on.
  YStyle* FindOrCreateStyle(YXmlItem& settings);
  // Before a module changes its style's settings: the windows of the style lose their
  // hover, capture and focus path; a style other modules share is replaced by a private
  // copy with the same settings (the shared one loses a reference), else kept.
  YStyle* MakeStyleUnique(YStyle* style);
  // Applies the style again to every window that uses it and lays the others out again, with
  // no message pumped meanwhile. A failing window ends the walk; nothing throws.
  void UpdateStyle(YStyle* style);
  // The styles in use, in the order listed.
  std::vector<YStyle*> GetStyles() const;

  // ---- the special mode (the forced cursor) ----

  void BeginSpecialMode();
  void EndSpecialMode();
  int32_t GetMode() const { return forcedCursor; }
  void SetMode(int32_t cursor) { forcedCursor = cursor; }
  // The active framework window shows the cursor the mode asks for now.
  void UpdateActiveCursor();

  // ---- deferred invalidations (any thread) ----

  // The control's invalidation waits for the next tick.
  void AddDeferredInvalidate(YWindowControl* control);
  // Removes the control's first entry; the control's destructor calls it.
  void RemoveDeferredInvalidate(YWindowControl* control);

  // ---- the GUI tick ----

  // The handlers that run first on every tick.
  YEvent<YEventArgs>& GetTickEvent() { return tickEvent; }
  // One tick. A tick inside a tick (a handler that runs a modal loop, which drives the
  // timer again) only paints, so no handler re-enters itself.
  void OnTimer();
  // Deferred invalidations, then every window's pending paint.
  void FlushPaints();
  YTimer& GetTimer() { return timer; }
  // Restarts the timer with the current FPS.
  void RestartTimer();
  // Inside a host the window system runs only while the host drives it (an open editor's
  // idle calls or run loop). Once marked so, the event drive hears that the timer drains
  // the queue only while at least one drive is under way.
  void SetHostDriven();
  void BeginHostDrive();
  void EndHostDrive();
  // Whether the GUI tick drains the global queue now.
  bool TimerDrainsQueue() const;

  // ---- GPU settings ----

  // Writes "GPU.xml" and restarts the timer; a write failure passes on.
  void SaveGpuSettings();

  // The mouse-block interval: button events until blockUntil are swallowed.
  void BlockMouse(uint64_t from, uint64_t until) {
    mouseBlockFrom = from;
    mouseBlockUntil = until;
  }
  bool IsMouseBlocked(uint64_t now) const {
    return mouseBlockUntil != 0 && now >= mouseBlockFrom && now < mouseBlockUntil;
  }

  // Window creation rounds new sizes up to a multiple of it when it is 2 or more.
  int32_t GetSizeStep() const { return sizeStep; }
  bool quitOnLastClose = false;
  // Fired at once while a window is brought into its documentable state for the manual,
  // the window's root control as sender, no data.
  YEvent<YEventArgs> manualPreparationEvent;

  // The reference count; changed under the manager lock.
  int32_t referenceCount = 0;

 private:
  static void Fire(void* context);
  void UpdateTimerReport();

  YWindowSystem* windowSystem = nullptr;
  std::vector<YWindowControl*> windows;
  uint64_t mouseBlockFrom = 0;
  uint64_t mouseBlockUntil = 0;
  int32_t forcedCursor = -1;
  int32_t sizeStep = 1;
  std::mutex deferredLock;
  std::vector<YWindowControl*> deferred;
  // Listed styles, each holding its own reference count; both change under the manager
  // lock. What is left when the manager goes is deleted with it.
  std::vector<YStyle*> styles;
  void DeleteStyles();
  YEvent<YEventArgs> tickEvent;
  YTimer timer;
  bool ticking = false;
  // Whether the library's event drive was told that this timer drains the queue.
  bool reportedRunning = false;
  // The drives of a host under way; -1 while the window system runs its own loop.
  int32_t hostDrives = -1;
};

// The lock of the manager pointer and its count.
std::mutex& WindowManagerLock();

// The GUI's message lock: held by the tick and by every message a window handles.
std::recursive_mutex& GuiMessageLock();

// What the library's event drive is told when a GUI timer starts and stops draining the
// global queue (the event drive installs them; a later layer than this one).
using YGuiTimerReport = void (*)();
void SetGuiTimerReports(YGuiTimerReport started, YGuiTimerReport stopped);

// The pump-enable count: while it is 0 PumpMessages dispatches nothing.
std::atomic<int32_t>& PumpEnableCount();

class YWindowsModule : public YModule {
 public:
  // Attaches to the manager, making it when this is the first module.
  YWindowsModule();
  // Closes the module's windows and drops the manager's reference.
  ~YWindowsModule() override;

  // Sets up the window system (system, or the one in use), the hidden root control and,
  // when the module has none yet, its style: the given one (listed and rebuilt for this
  // module) or one made from the defaults (CreateStyle). A failure shows "Could not
  // initialize the GUI subsystem.\n\nError: " and the message, deletes the root control,
  // gives the style back and throws the exception on.
  void InitializeGui(const YXmlItem& styleDefaults, YStyle* givenStyle, YWindowSystem* system);
  void InitializeGui(const YXmlItem& styleDefaults, YWindowSystem* system);
  // Deletes the root control; never throws.
  void CloseYWindows();

  YWindowControl* GetRootControl() const { return rootControl; }

  // ---- the style settings file "StyleSettingsV13.cfg" (ywindows_styles.cpp) ----

  // The file in the module's own sub-folder (own) or in the brand's shared folder.
  YString GetStyleSettingsPath(bool own) const;
  // Reads the module's own file when ownStyleSettings is set and it exists (source 1, false),
  // else the shared one (source 0; true when it stands in for a missing own file). A
  // missing or unreadable file throws YException.
  bool LoadStyleSettings(YXmlItem& item);
  // Names the item "StyleConfiguration" and has the module's style store its settings in it.
  void WriteStyleSettings(YXmlItem& item) const;
  // Writes the settings as XML text into the own sub-folder (own 1), the shared folder (0),
  // or the one ownStyleSettings chooses (-1). A failure to write passes on.
  void SaveStyleSettings(int32_t own);
  // Without a style, the program's "ystyle" resource with the defaults merged onto its
  // definition; when the program has none (or it does not read), the style from the settings
  // file with the defaults over a shared file's settings (a style already held is made the
  // module's own and reloads them); a file that cannot be read gives the defaults alone
  // (source -1). Throws when no style results.
  YStyle* CreateStyle(const YXmlItem& defaults);
  // Shrinks the module's style in steps of 0.2 of its size factor, down to the plain "Neon"
  // style, until the control with the margins fits the primary monitor's work area; with
  // save, a style that made it fit is written to the settings file. False when even the
  // last step does not fit (nothing is written; the shrunken style stays in use).
  bool EnsureWindowFitsTheScreen(YWindowControl* control, bool save, int32_t marginX,
                                 int32_t marginY);

  // The module's style, holding one reference on a listed style; CloseYWindows releases it.
  YStyle* style = nullptr;

  int32_t styleSettingsSource = 0;
  bool ownStyleSettings = true;
  bool saveSettingsAfterStart = false;

 private:
  // Makes a style read its definition again for this module's scale.
  static void RebuildStyle(YStyle* style, double defaultScale);
  // The style from the program's "ystyle" resource; false (and no style) when it cannot be.
  bool CreateEmbeddedStyle(const YXmlItem& defaults);

  YWindowControl* rootControl = nullptr;
};
