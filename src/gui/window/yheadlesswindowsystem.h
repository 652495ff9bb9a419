#pragma once
// A window system without a screen: windows are records in memory that paint into a YBitmap
// back buffer, input arrives as injected events, time passes on a manual clock, dialogs
// answer through a scripted responder, and the monitors (their work areas and scales) are
// whatever the caller configures. It records, in order, every call the plug-in core makes
// of it, so the editor and the whole GUI run and can be checked without X.
//
// Its message queue belongs to the thread that initialised it (or, before that, made it).
// Other threads may only post: Show and EndModal from them arrive through the queue.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gui/controlbase/ynativewindow.h"
#include "gui/image/ybitmap.h"
#include "gui/raster/ydrawertoybitmap.h"
#include "gui/window/ywindowsystem.h"

class YHeadlessWindowSystem;
class YWindowsModule;

// One monitor of the configured screen.
struct YHeadlessMonitor {
  YRect bounds;
  YRect work;
  double scale = 1.0;
};

// The native record of a headless window, filed on its control under kTagWindowData; the
// control reaches its native window through it.
class YHeadlessWindowData : public YTaggedObject, public YNativeWindow {
 public:
  ~YHeadlessWindowData() override;

  void InvalidateRect(YRect rect) override;
  void Update() override;
  YDrawer* GetDrawer() override;
  bool IsVisible() override { return visible; }
  void Activate() override;
  void CaptureMouse() override;
  void ReleaseMouse() override;
  YPoint GetMousePosition() override;
  uint8_t GetModifierKeys() override;
  bool ReportsMouseLeave() override { return true; }
  void TrackMouseLeave(bool track) override;
  void SetCursor(int32_t cursor, const YCursorImage* image) override;
  void SetDefaultCursor() override;

  YHeadlessWindowSystem* system = nullptr;
  YWindowControl* control = nullptr;

  YDrawerToYBitmap bitmapDrawer;
  // The OpenGL set-up's drawer when it succeeded; null for a software window.
  YDrawer* openGLDrawer = nullptr;
  YBitmap backBuffer;
  // 0 when the window could not be made.
  uintptr_t handle = 0;
  void* foreignParent = nullptr;
  YWindowControl* parentWindow = nullptr;
  bool child = false;
  double scale = 1.0;
  YRect savedRect;
  bool maximized = false;
  bool minimized = false;
  bool toolWindow = false;
  bool visible = false;
  int32_t options = 0;
  YString title;
  // Screen position and size.
  YRect rect;
  // The part a repaint waits for, and whether a paint message is queued for it.
  YRect invalid;
  bool paintQueued = false;
  // Paints done and the last painted part (tests).
  int32_t paints = 0;
  YRect lastPaint;
};

class YHeadlessWindowSystem : public YWindowSystem {
 public:
  // The state the plug-in core's calls leave on a control.
  struct Control {
    std::string name;
    YWindowControl* parent = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    bool repaintSuppressed = false;
    void* nativeParent = nullptr;
  };
  struct Box {
    YWindowControl* owner;
    YString title;
    YString text;
  };

  // Installs itself as the window system; the destructor puts the previous one back.
  YHeadlessWindowSystem();
  ~YHeadlessWindowSystem() override;

  // ---- the plug-in core's calls ----

  void InitializeGUI(YModule* module, const YXmlItem& styleColours) override;
  YWindowControl* GetModuleParent() override { return moduleParent; }
  bool GetFitOption() override { return fitOption; }
  void SetFitSetting(int32_t value) override;
  void EnsureWindowFitsTheScreen(YWindowControl* control, bool flag, int32_t first,
                                 int32_t second) override;
  void SetPluginKeyboardInput(bool enabled) override;
  YEvent<YEventArgs>& GetTimerEvent() override;
  YWorkArea GetWorkArea(YWindowControl* control) override;
  void ControlCreated(YWindowControl* control, YWindowControl* parent,
                      const YString& name) override;
  void ControlDestroyed(YWindowControl* control) override;
  void MarkAsEditorRoot(YWindowControl* control) override;
  void PrepareRootFocus(YWindowControl* control) override;
  void SetFocus(YWindowControl* control) override;
  void SetupFocusChain(YWindowControl* control) override;
  void Relayout(YWindowControl* control) override;
  void Invalidate(YWindowControl* control) override;
  double GetDisplayScale(YWindowControl* control) override;
  void GetSize(YWindowControl* control, int32_t& width, int32_t& height) override;
  void RequestSize(YWindowControl* control, int32_t width, int32_t height) override;
  bool IsRepaintSuppressed(YWindowControl* control) override;
  void SetRepaintSuppressed(YWindowControl* control, bool suppressed) override;
  void SetEnabled(YWindowControl* control, bool enabled) override;
  void SetVisible(YWindowControl* control, bool visible) override;
  void SetValue(YWindowControl* control, double normalized) override;
  int32_t CreateNativeWindow(YWindowControl* control, int32_t mode, bool popup) override;
  bool HasNativeWindow(YWindowControl* control) override;
  void HideWindow(YWindowControl* control) override;
  void SetNativeParent(YWindowControl* control, void* parent) override;
  void DetachNativeWindow(YWindowControl* control) override;
  void InformationBox(YWindowControl* owner, const YString& markup, const YString& title) override;
  void ViewTextDialog(YWindowControl* owner, const YString& title, const YString& text) override;
  int32_t ShowPopupMenu(void* parent, const YArray<YMenuEntry>& entries) override;
  // The clipboard is kept in memory; clipboardFails makes every access throw.
  void SetClipboardText(const YString& text) override;
  YString GetClipboardText() override;

  // ---- the native window system ----

  int32_t GetType() override { return kWindowSystemReportsMouseLeave | kWindowSystemLiveDrag; }
  void GetInfo(YString& name, YString& info) override;
  void Initialize(YWindows* owner) override;
  YRect GetWorkAreaAt(const YPoint* point) override;
  void SetOptions(bool mouse, bool keyboard) override;
  void CreateWindow(YWindowControl* control, const YString& title, int32_t options, int32_t x,
                    int32_t y, int32_t width, int32_t height, bool toolWindow) override;
  void DestroyWindow(YWindowControl* control) override;
  double GetScale(YWindowControl* control) override;
  double GetDefaultScale() override { return defaultScale; }
  void UpdateScale(YWindowControl* control) override;
  void SetParentWindow(YWindowControl* control, YWindowControl* parent, bool apply) override;
  void SetNativeParent(YWindowControl* control, void* parent, int32_t option) override;
  void* GetNativeHandle(YWindowControl* control) override;
  bool IsVisible(YWindowControl* control) override;
  void SetTitle(YWindowControl* control, const YString& title) override;
  void SetPosition(YWindowControl* control, YPoint position) override;
  void SetRect(YWindowControl* control, YRect rect) override;
  YRect GetRect(YWindowControl* control) override;
  void Maximize(YWindowControl* control) override;
  void Restore(YWindowControl* control) override;
  void Minimize(YWindowControl* control) override;
  bool IsMaximized(YWindowControl* control) override;
  bool IsMinimized(YWindowControl* control) override;
  void Show(YWindowControl* control) override;
  void Hide(YWindowControl* control) override;
  void Activate(YWindowControl* control) override;
  YWindowControl* GetActiveWindow() override { return activeWindow; }
  int32_t PumpMessages() override;
  void RunModalLoop(YWindowControl* control) override;
  void EndModal(YWindowControl* control, int32_t result) override;
  void RunMessageLoop() override;
  void PostQuit() override;
  void DrawDragFrame(YWindowControl* control, int32_t x, int32_t y, int32_t width,
                     int32_t height) override;
  void Invalidate(YWindowControl* control, const YRect* rect) override;
  void Update(YWindowControl* control) override;
  YDrawer* GetDrawer(YWindowControl* control) override;
  bool GetScreenShot(YWindowControl* control, YBitmap& bitmap) override;
  void SetCapture(YWindowControl* control, bool capture) override;
  void SetCursor(YWindowControl* control, const YCursorImage* image, int32_t type) override;
  YPoint GetCursorPos() override { return cursorPos; }
  YPoint GetCursorPosInWindow(YWindowControl* control) override;
  bool SetCursorPos(YWindowControl* control, YPoint point) override;
  void TrackMouseLeave(YWindowControl* control, bool track) override;
  uint8_t GetMouseKeyState() override { return mouseKeys; }

  // ---- driving it ----

  // The window record of control, or null.
  static YHeadlessWindowData* GetWindowData(const YWindowControl* control);
  // The control itself or its nearest ancestor with a window record, or null.
  YWindowControl* WindowOf(YWindowControl* control);

  // Queues an input event for control's window (any thread).
  void InjectEvent(YWindowControl* control, const YNativeEvent& event);
  // A left click (button down and up) at (x, y) of the window.
  void Click(YWindowControl* control, int32_t x, int32_t y);
  // Queues work that runs as a message of the GUI thread (any thread).
  void PostCall(std::function<void()> call);
  int32_t GetQueuedCount() const;

  // The clock: from here on the process's millisecond time is now, moved only by
  // AdvanceClock. The destructor gives the system's clock back.
  void UseManualClock(uint64_t now);
  // Moves the manual clock one millisecond at a time, running due timers and pumping the
  // messages after each step.
  void AdvanceClock(int32_t milliseconds);

  // Paints the window now: the body of a native paint request.
  virtual void PaintWindow(YWindowControl* control, YRect rect);

  // ---- what tests configure and read ----

  // Runs when a modal loop has nothing left in its queue (with the modal window) and when
  // a message loop has nothing left (with null). It may inject events, post calls, end the
  // loop or move the clock. A loop that still has nothing to do after it ends: a modal
  // window with the cancelled result, a message loop at once.
  std::function<void(YWindowControl* window)> dialogResponder;
  // The primary monitor's work area when no monitors are configured.
  YWorkArea workArea{0, 0, 1919, 1079};
  // Every monitor, the first one primary; none: one monitor covering workArea at scale 1.
  std::vector<YHeadlessMonitor> monitors;
  // Whether the process counts as DPI aware (scales other than 1 need it).
  bool dpiAware = true;
  // The style's scale that the display scale multiplies the window's scale by.
  double scale = 1.0;
  // The next CreateWindow makes no native window (the system is out of resources).
  bool windowCreationFails = false;

  std::map<YWindowControl*, Control> controls;
  std::vector<std::string> calls;
  std::vector<Box> boxes;
  std::vector<YMenuEntry> menu;
  void* menuParent = nullptr;
  int32_t chosenCommand = -1;
  YString clipboard;
  bool clipboardHasText = false;
  bool clipboardFails = false;
  YEvent<YEventArgs> timer;
  YWindowControl* moduleParent = nullptr;
  // The module that set the GUI up: fitting a window shrinks its style. It lives as long as
  // its root control, which the system also keeps.
  YWindowsModule* fitModule = nullptr;
  bool fitOption = true;
  int32_t fitSetting = 0;
  bool keyboardInput = true;
  // Native state that tests read.
  YString className;
  bool mouseInput = true;
  bool keyInput = true;
  bool cursorMovesAllowed = true;
  YPoint cursorPos;
  uint8_t mouseKeys = 0;
  int32_t cursorType = 0;
  // The style's picture that came with the last cursor.
  const YCursorImage* cursorImage = nullptr;
  YWindowControl* captureWindow = nullptr;
  YWindowControl* focusWindow = nullptr;
  bool trackingMouseLeave = false;
  // The drag frames on the screen (each x, y, width, height); drawing one again erases it.
  std::vector<YRect> dragFrames;
  // Whether the last RunMessageLoop ended on a quit.
  bool messageLoopQuit = false;
  uint64_t modalLoopStart = 0;

  void Record(const std::string& call) { calls.push_back(call); }

 protected:
  // The handle of the window CreateWindow is making, which the OpenGL set-up is given; a
  // backend with native windows answers with its own.
  virtual uintptr_t NewHandle(YWindowControl* control) {
    static_cast<void>(control);
    return ++nextHandle;
  }
  // What GetActiveWindow answers from here on: a backend learns of it from its server.
  void SetActiveWindowRecord(YWindowControl* window) { activeWindow = window; }
  // Called on the posting thread after each message joins the queue: a backend whose loop
  // sleeps on something other than the queue wakes it here, so the message runs at once.
  virtual void OnPosted() {}

 private:
  struct Message {
    enum Kind : int32_t { kPaint, kEndModal, kShow, kQuit, kInput, kCall };
    Kind kind = kCall;
    YWindowControl* control = nullptr;
    YNativeEvent event;
    std::function<void()> call;
  };

  void Post(Message message);
  bool Take(Message& message);
  void Dispatch(Message& message);
  void ShowNow(YWindowControl* control);
  // The whole window waits for the next tick's paint flush.
  void MarkWindowDirty(YWindowControl* window);
  // The control's size as the plug-in core and the control tree see it.
  void SyncSize(YWindowControl* control, int32_t width, int32_t height);
  void Resized(YWindowControl* control, int32_t width, int32_t height);
  void MoveWindowTo(YWindowControl* control, const YRect& rect);
  const YHeadlessMonitor& MonitorNearest(YPoint point) const;
  YHeadlessMonitor Primary() const;
  bool OnGuiThread() const { return std::this_thread::get_id() == guiThread; }

  YWindows* owner = nullptr;
  YWindowSystem* previous;
  std::thread::id guiThread;
  double defaultScale = 1.0;
  bool processDpiAware = false;
  YWindowControl* activeWindow = nullptr;
  uintptr_t nextHandle = 0;
  bool manualClock = false;
  YMessageLoopCounter::State counter;
  mutable std::mutex queueLock;
  std::deque<Message> queue;
  // Monitors as configured, kept for the lookups.
  mutable std::vector<YHeadlessMonitor> monitorCache;
};
