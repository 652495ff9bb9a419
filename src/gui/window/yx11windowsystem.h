#pragma once
// The window system on an X display. It keeps the records, the message queue and the
// bookkeeping of the headless system (the control state the plug-in core sets, the scales,
// the back buffers and their paints) and puts a native X window under every window record:
// shown, hidden, moved, titled, captured and embedded in a host's window for real, its
// back buffer presented after each paint, its X input turned into control events by the
// window procedure and dispatched into its control tree. The GUI thread's loops wait in one
// poll over the connection, the GUI timer and a wake that other threads post through; the
// connection is touched by the GUI thread alone.
#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui/window/yheadlesswindowsystem.h"
#include "gui/window/yopenglsetup.h"
#include "gui/window/ytouchinput.h"
#include "gui/window/yx11presentsurface.h"
#include "gui/window/yx11windowprocedure.h"
#include "x11/clipboard.h"
#include "x11/dnd.h"
#include "x11/event_loop.h"
#include "x11/touch.h"

// The OpenGL set-up of X windows: the OpenGL drawer with a GLX context on the window.
class YX11OpenGLSetup : public YOpenGLSetup {
 public:
  // display is the connection's Display*.
  explicit YX11OpenGLSetup(void* display) : display_(display) {}
  YDrawer* SetUp(void* nativeWindow, int32_t enable) override;
  void TearDown(YDrawer* drawer) override;
  // Why the last set-up failed; empty when it worked.
  const std::string& GetLastError() const { return lastError_; }

 private:
  void* display_;
  std::string lastError_;
};

class YX11WindowSystem : public YHeadlessWindowSystem {
 public:
  // The GUI timer's period.
  static constexpr int32_t kTickMilliseconds = 10;

  // Opens the display named (null: the one DISPLAY names); IsConnected tells whether it did.
  // Without a connection every window record stays without a native window. With one, and
  // no OpenGL set-up installed yet, its own set-up is installed until the destructor.
  explicit YX11WindowSystem(const char* displayName = nullptr);
  // Destroys what windows remain and closes the connection, unless an OpenGL context was
  // made on it: the driver keeps what it made of the connection for the process.
  ~YX11WindowSystem() override;

  bool IsConnected() const { return display_ != nullptr; }
  // The connection's Display*.
  void* GetDisplay() const { return display_; }
  // What a host's run loop watches instead of running ours: readable, each asks for
  // DispatchPending.
  int ConnectionFd() const { return loop_ != nullptr ? loop_->ConnectionFd() : -1; }
  int TimerFd() const { return loop_ != nullptr ? loop_->TimerFd() : -1; }
  int WakeFd() const { return loop_ != nullptr ? loop_->WakeFd() : -1; }
  // Waits until the server has handled every request made so far (and reported its errors).
  void Sync();
  // The X errors the server reported to the process since it started.
  static int32_t GetXErrorCount();
  // The OpenGL set-up this system installed; null when another one was there first.
  const YX11OpenGLSetup* GetOpenGLSetup() const { return openGLSetup_.get(); }
  // The X window of control's window record; 0 without one.
  unsigned long GetXWindow(const YWindowControl* control) const;
  // Whether the caller is the thread that made the system, the only one that may drive it.
  bool IsGuiThread() const { return OnGuiThread(); }
  // The foreign window control is embedded in (a host's) made width by height; false when
  // it is in none.
  bool ResizeHostWindow(YWindowControl* control, int32_t width, int32_t height);

  // ---- the native window system ----

  int32_t GetType() override { return kWindowSystemReportsMouseLeave | kWindowSystemLiveDrag; }
  void GetInfo(YString& name, YString& info) override;
  void Initialize(YWindows* owner) override;
  // A popup's window is override-redirect: placed where asked and never managed.
  int32_t CreateNativeWindow(YWindowControl* control, int32_t mode, bool popup) override;
  void CreateWindow(YWindowControl* control, const YString& title, int32_t options, int32_t x,
                    int32_t y, int32_t width, int32_t height, bool toolWindow) override;
  void DestroyWindow(YWindowControl* control) override;
  void SetParentWindow(YWindowControl* control, YWindowControl* parent, bool apply) override;
  void SetNativeParent(YWindowControl* control, void* parent, int32_t option) override;
  void SetTitle(YWindowControl* control, const YString& title) override;
  void SetPosition(YWindowControl* control, YPoint position) override;
  void SetRect(YWindowControl* control, YRect rect) override;
  // The requested size reaches the native window too.
  void RequestSize(YWindowControl* control, int32_t width, int32_t height) override;
  // Maximized, the window covers its monitor's work area, and the window manager is told.
  void Maximize(YWindowControl* control) override;
  void Restore(YWindowControl* control) override;
  void Minimize(YWindowControl* control) override;
  void Show(YWindowControl* control) override;
  void Hide(YWindowControl* control) override;
  // An editor embedded in a host's window brings the host's top-level to the front first.
  void Activate(YWindowControl* control) override;
  // The work areas of the monitors (XRandR's) less what the desktop's panels keep
  // (_NET_WORKAREA), read from the server at each call.
  YWorkArea GetWorkArea(YWindowControl* control) override;
  YRect GetWorkAreaAt(const YPoint* point) override;
  int32_t PumpMessages() override;
  void RunModalLoop(YWindowControl* control) override;
  void EndModal(YWindowControl* control, int32_t result) override;
  void RunMessageLoop() override;
  void PostQuit() override;
  void PaintWindow(YWindowControl* control, YRect rect) override;
  // Inverted on the screen over every window, as the frame a drag without live resizing
  // shows.
  void DrawDragFrame(YWindowControl* control, int32_t x, int32_t y, int32_t width,
                     int32_t height) override;
  void SetCapture(YWindowControl* control, bool capture) override;
  // Types 0 to 15 show the system's cursors, any other the image at its hot spot; each X
  // cursor is made once: the system's kept here, an image's on the image itself.
  void SetCursor(YWindowControl* control, const YCursorImage* image, int32_t type) override;
  // The framework's own information box and read-only text dialog, in X windows.
  void InformationBox(YWindowControl* owner, const YString& markup, const YString& title) override;
  void ViewTextDialog(YWindowControl* owner, const YString& title, const YString& text) override;
  YPoint GetCursorPos() override;
  YPoint GetCursorPosInWindow(YWindowControl* control) override;
  bool SetCursorPos(YWindowControl* control, YPoint point) override;

  // ---- menus ----

  // The framework's own popup menu, which the GUI module registers with the control help
  // (an override-redirect window of this system, run modally); the chosen command, negative
  // when none was. Without a registered one no menu can show and none is chosen.
  int32_t ShowPopupMenu(void* parent, const YArray<YMenuEntry>& entries) override;
  // An OpenGL window's frame is only in the server: its pixels are read back from there.
  bool GetScreenShot(YWindowControl* control, YBitmap& bitmap) override;

  // ---- the clipboard ----

  // Owns the CLIPBOARD selection with text, served from the GUI thread's loop while owned;
  // throws "Error opening system clipboard." when the server gave it to no one.
  void SetClipboardText(const YString& text) override;
  // The clipboard's text, line ends as line feeds; throws "No data present in clipboard."
  // when no owner offers text.
  YString GetClipboardText() override;

  // ---- driving it ----

  // Handles what is ready without waiting: X events, due timers, posted messages.
  void DispatchPending();
  // Waits at most timeoutMilliseconds (-1 without end) for X input, a timer tick or a wake,
  // then handles what is ready; false when nothing came.
  bool WaitAndDispatch(int32_t timeoutMilliseconds);
  // The window procedure: one X event (an XEvent*) of the connection; true when one of our
  // windows or the clipboard took it.
  bool HandleXEvent(void* event);

 protected:
  uintptr_t NewHandle(YWindowControl* control) override;
  // A message posted from any thread wakes the GUI thread's poll at once.
  void OnPosted() override { Wake(); }

 private:
  struct Native {
    unsigned long window = 0;
    std::unique_ptr<YX11PresentSurface> surface;
    std::unique_ptr<YX11WindowProcedure> procedure;
    std::unique_ptr<YTouchInput> touch;
    unsigned long cursor = 0;
    bool mapped = false;
    // A window manager manages it: not a popup that bypasses the manager.
    bool managed = true;
    // The size of the last OpenGL frame shown in the window.
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    // The server destroyed the window with its parent's.
    bool gone = false;
    // The sizes asked of the server that it has not reported yet, oldest first.
    std::deque<std::pair<int32_t, int32_t>> requests;
    // The size limits last given to the window manager (min and max width and height).
    std::array<int32_t, 4> sizeHints{};
  };

  Native* NativeOf(const YWindowControl* control);
  // The X cursor of a cursor type (and image); throws when the server cannot make it.
  unsigned long CursorFor(const YCursorImage* image, int32_t type);
  YWindowControl* ControlOf(unsigned long window) const;
  void DispatchInput(YWindowControl* control, YControlEvent& event);
  // The mouse's events, as the window procedure's mouse translation hands them on: a double
  // click no control takes comes again as a press, with the pointer's state of now.
  void DispatchMouse(YWindowControl* control, YControlEvent& event);
  // One mouse event into the control tree, activating the window first where a click asks
  // for it; the dispatch's result, 1 for a press swallowed after a window hid.
  int32_t MouseToControl(YWindowControl* control, YControlEvent& event, bool currentState,
                         bool activate);
  void DestroyNative(YWindowControl* control);
  // What the connection holds, bounded; how many events ran.
  int32_t HandleXEvents();
  bool OnGuiThread() const { return std::this_thread::get_id() == guiThread_; }
  // Whether the server's input focus is on one of our windows.
  bool FocusIsOurs();
  // Reads the monitors and the desktop's work area into the record's monitors.
  void RefreshMonitors();
  void Wake();
  // Where the window's corner is on the root window; false when the server does not say.
  bool RootPosition(unsigned long window, YPoint& position);
  // The place in the window's X parent of a record's place: the record keeps screen
  // coordinates but for a child of one of our windows, which keeps its parent's.
  YPoint PlaceInParent(YWindowControl* control, YPoint place);
  // The dimming colour an OpenGL frame of the window ends with: its style's while one of its
  // child windows is open, or while it is not activated (unless it is embedded in a host and
  // plug-in keyboard input is off); 0 for none.
  YColor InactiveOverlay(YWindowControl* control);
  // One finger's report on one of our windows, through the window's contact slots.
  void HandleTouch(YWindowControl* control, const platform::x11::TouchReport& report);
  // The desktop's drag and drop over one of our windows; true when the event was its.
  bool HandleDrop(YWindowControl* control, void* event);
  // Puts the X window where the record says it is.
  void ApplyRecordRect(YWindowControl* control, Native& native);
  // Whether a ConfigureNotify of that size answers a request of ours; the requests it
  // answers are done.
  bool TakeOwnRequest(Native& native, int32_t width, int32_t height);
  // Tells the window manager the limits a top-level's size keeps (its minimal size, its
  // maximal one where it is resizable) and that its place is its own corner's.
  void ApplySizeHints(YWindowControl* control, Native& native);
  // The server ended the capture (its window is gone from the screen): the control tree
  // lets go of the pointer.
  void CaptureLost(YWindowControl* control);

  void* display_ = nullptr;
  std::unique_ptr<platform::x11::EventLoop> loop_;
  std::unique_ptr<platform::x11::Clipboard> clipboard_;
  std::unique_ptr<platform::x11::DropTarget> dropTarget_;
  std::unique_ptr<platform::x11::TouchInput> touchInput_;
  std::unique_ptr<YX11OpenGLSetup> openGLSetup_;
  unsigned long deleteWindow_ = 0;
  unsigned long wmState_ = 0;
  std::thread::id guiThread_;
  // The X window CreateWindow made for the record it is making; 0 when it made none.
  unsigned long pendingWindow_ = 0;
  // Whether the window CreateNativeWindow is making is a popup.
  bool makingPopup_ = false;
  bool openGLUsed_ = false;
  std::map<YWindowControl*, Native> natives_;
  std::map<unsigned long, YWindowControl*> byWindow_;
  YWindowControl* capture_ = nullptr;
  // The number of the request that took the capture: what the server reports after it.
  unsigned long captureSerial_ = 0;
  std::atomic<bool> quit_{false};
  std::vector<YControlEvent> translated_;
  static constexpr size_t kRequestsKept = 16;
  static constexpr uint64_t kFocusLossGuardMilliseconds = 100;
  // How many times a record's rectangle went to its window.
  uint64_t rectsApplied_ = 0;
  // The system cursors by type, made on first use.
  std::array<unsigned long, 16> systemCursors_{};
  // Lives as long as the connection: the cursors filed on images free themselves only while
  // it does.
  std::shared_ptr<const int> connectionAlive_ = std::make_shared<const int>(0);
};
