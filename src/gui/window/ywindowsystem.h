#pragma once
// The window system: what the plug-in core calls of the editor's top-level controls and
// their native windows (the GUI module's parent control and fit option, the timer event,
// the screen's work area, the dialogs and the popup menu), and the native side that the
// GUI reaches through it: windows, parenting into foreign windows, monitors and scale,
// message and modal loops, invalidation, each window's drawer, cursors and the mouse.
// The window system installs itself with SetWindowSystem; while none is installed no
// window control can be made, so no editor opens.
//
// Rectangles are inclusive: right and bottom are the last pixel, {0, 0, -1, -1} is empty.
// Every native operation tolerates a control without a native window and then does nothing
// (queries answer false, null, an empty rectangle or the default scale).
#include <atomic>
#include <cstdint>

#include "core/yarray.h"
#include "core/yevent.h"
#include "core/yexception.h"
#include "core/ystring.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/window/ytagtable.h"
#include "plugin/ygeometry.h"

class YBitmap;
class YCursorImage;
class YDrawer;
class YModule;
class YWindowControl;
class YWindows;
class YXmlItem;

// A screen rectangle whose right and bottom edges are inside it.
using YWorkArea = YRect;

// An input event as the native side hands it to a window's control.
struct YNativeEvent {
  enum Type : int32_t {
    kMouseDown = 0,
    kMouseUp = 1,
    kMouseMove = 2,
    kKeyDown = 3,
    kKeyUp = 4,
    // The user asks the window to close.
    kClose = 5,
  };
  static bool IsMouse(int32_t type) { return type <= kMouseMove; }

  int32_t type = kMouseMove;
  // Window coordinates of the pointer.
  int32_t x = 0;
  int32_t y = 0;
  // Mouse button (0 left, 1 right, 2 middle) or key code.
  int32_t code = 0;
};

// Capability bits of GetType.
inline constexpr int32_t kWindowSystemReportsMouseLeave = 1;
inline constexpr int32_t kWindowSystemLiveDrag = 2;

// One entry of a popup menu; a negative command stands for a separator.
struct YMenuEntry {
  YString caption;
  YString tooltip;
  int32_t icon = 0;
  int32_t command = 0;
  // The entry of the current choice among its neighbours (a menu shows it in bold).
  bool marked = false;
};

class YWindowSystem {
 public:
  virtual ~YWindowSystem() = default;

  // ---- the GUI module ----

  // Starts the GUI of the product's module: styleColours (an element "D" with the attributes
  // "MainColor0" to "MainColor3" that are set) is merged into the root element of the default
  // style before the style loads. A failure shows the window system's own warning and throws
  // the YException on. A window system without a GUI start-up of its own has none to offer.
  virtual void InitializeGUI(YModule* module, const YXmlItem& styleColours) {
    static_cast<void>(module);
    static_cast<void>(styleColours);
    ThrowNotImplemented("initialize GUI");
  }

  // The control that editors' root controls are made in.
  virtual YWindowControl* GetModuleParent() = 0;
  // The module's fit option and the integer setting the editor set-up writes.
  virtual bool GetFitOption() = 0;
  virtual void SetFitSetting(int32_t value) = 0;
  virtual void EnsureWindowFitsTheScreen(YWindowControl* control, bool flag, int32_t first,
                                         int32_t second) = 0;
  // The process-wide "EnablePluginKeyboardInput" switch.
  virtual void SetPluginKeyboardInput(bool enabled) = 0;
  // Runs on every tick of the GUI timer.
  virtual YEvent<YEventArgs>& GetTimerEvent() = 0;
  virtual YWorkArea GetWorkArea(YWindowControl* control) = 0;

  // ---- controls ----

  // A control was made (parent may be null) or is being destroyed.
  virtual void ControlCreated(YWindowControl* control, YWindowControl* parent,
                              const YString& name) = 0;
  virtual void ControlDestroyed(YWindowControl* control) = 0;
  // The root of an editor: its window kind, its flag and the option it sets on itself and
  // every ancestor up to its top-level window.
  virtual void MarkAsEditorRoot(YWindowControl* control) = 0;
  // Clears the state flags a new root must not carry and sets its focus mode.
  virtual void PrepareRootFocus(YWindowControl* control) = 0;
  virtual void SetFocus(YWindowControl* control) = 0;
  virtual void SetupFocusChain(YWindowControl* control) = 0;
  virtual void Relayout(YWindowControl* control) = 0;
  virtual void Invalidate(YWindowControl* control) = 0;
  // The display scale of the control's style for its window.
  virtual double GetDisplayScale(YWindowControl* control) = 0;
  virtual void GetSize(YWindowControl* control, int32_t& width, int32_t& height) = 0;
  // The requested size; the layout flag that would override it is cleared.
  virtual void RequestSize(YWindowControl* control, int32_t width, int32_t height) = 0;
  virtual bool IsRepaintSuppressed(YWindowControl* control) = 0;
  virtual void SetRepaintSuppressed(YWindowControl* control, bool suppressed) = 0;
  virtual void SetEnabled(YWindowControl* control, bool enabled) = 0;
  virtual void SetVisible(YWindowControl* control, bool visible) = 0;
  virtual void SetValue(YWindowControl* control, double normalized) = 0;

  // ---- native windows ----

  // Opens the control's native window; the result is the window system's.
  virtual int32_t CreateNativeWindow(YWindowControl* control, int32_t mode, bool popup) = 0;
  virtual bool HasNativeWindow(YWindowControl* control) = 0;
  virtual void HideWindow(YWindowControl* control) = 0;
  // Null takes the window out of the window it was placed in.
  virtual void SetNativeParent(YWindowControl* control, void* parent) = 0;
  // Forgets the native window (the host owns what remains of it).
  virtual void DetachNativeWindow(YWindowControl* control) = 0;

  // ---- the native window system ----

  virtual int32_t GetType() = 0;
  virtual void GetInfo(YString& name, YString& info) = 0;
  // Once, on the thread that thereby becomes the GUI thread.
  virtual void Initialize(YWindows* owner) = 0;
  // The work area of the monitor nearest point, the primary monitor's without one.
  virtual YRect GetWorkAreaAt(const YPoint* point) = 0;
  // Whether mouse and key events reach controls at all.
  virtual void SetOptions(bool mouseInput, bool keyboardInput) = 0;
  // A top-level native window for control. A tool window (the plug-in editor) is placed at
  // (0, 0) whatever position is passed. Options' low byte 0 makes a tool-styled window.
  virtual void CreateWindow(YWindowControl* control, const YString& title, int32_t options,
                            int32_t x, int32_t y, int32_t width, int32_t height,
                            bool toolWindow) = 0;
  virtual void DestroyWindow(YWindowControl* control) = 0;
  void RefreshScale(YWindowControl* control) { UpdateScale(control); }
  virtual double GetScale(YWindowControl* control) = 0;
  virtual double GetDefaultScale() = 0;
  // Re-reads the window's scale; a change rescales the control's window once.
  virtual void UpdateScale(YWindowControl* control) = 0;
  // The window's hover and capture state is reset.
  virtual void ResetWindowState(YWindowControl* control) { static_cast<void>(control); }
  // Makes the window a child of parent's native window when apply is set.
  virtual void SetParentWindow(YWindowControl* control, YWindowControl* parent, bool apply) = 0;
  // Embeds the window in a foreign (host) window; null turns it back into a popup.
  virtual void SetNativeParent(YWindowControl* control, void* parent, int32_t option) = 0;
  virtual void* GetNativeHandle(YWindowControl* control) = 0;
  // Nothing calls it.
  virtual bool ReservedQuery() { return false; }
  virtual bool IsVisible(YWindowControl* control) = 0;
  virtual void SetTitle(YWindowControl* control, const YString& title) = 0;
  virtual void SetPosition(YWindowControl* control, YPoint position) = 0;
  // A tool window is sized only, any other also moved to the rectangle's corner.
  virtual void SetRect(YWindowControl* control, YRect rect) = 0;
  virtual YRect GetRect(YWindowControl* control) = 0;
  virtual bool BlocksMouseCapture(YWindowControl* control) {
    static_cast<void>(control);
    return false;
  }
  virtual void Maximize(YWindowControl* control) = 0;
  virtual void Restore(YWindowControl* control) = 0;
  virtual void Minimize(YWindowControl* control) = 0;
  virtual bool IsMaximized(YWindowControl* control) = 0;
  virtual bool IsMinimized(YWindowControl* control) = 0;
  // Works from any thread: off the GUI thread it posts the show.
  virtual void Show(YWindowControl* control) = 0;
  virtual void Hide(YWindowControl* control) = 0;
  virtual void Activate(YWindowControl* control) = 0;
  virtual YWindowControl* GetActiveWindow() = 0;

  // Dispatches what is waiting, bounded; returns how many messages ran.
  virtual int32_t PumpMessages() = 0;
  // Runs until the control's modal result is set, its end is posted or a quit arrives; a
  // quit is kept for the loop outside.
  virtual void RunModalLoop(YWindowControl* control) = 0;
  // Any thread: the first result set stays.
  virtual void EndModal(YWindowControl* control, int32_t result) = 0;
  // Runs until a quit arrives, which it consumes.
  virtual void RunMessageLoop() = 0;
  virtual void PostQuit() = 0;
  // The rubber-band frame of a window drag, in screen coordinates; drawn twice it is gone.
  virtual void DrawDragFrame(YWindowControl* control, int32_t x, int32_t y, int32_t width,
                             int32_t height) = 0;
  // Asks for a repaint of rect (null: the whole window) of the control's window.
  virtual void Invalidate(YWindowControl* control, const YRect* rect) = 0;
  // Paints what is invalid at once.
  virtual void Update(YWindowControl* control) = 0;
  // The window's drawer with its clip set to the whole drawing surface; null without one.
  virtual YDrawer* GetDrawer(YWindowControl* control) = 0;
  // The window's pixels, opaque.
  virtual bool GetScreenShot(YWindowControl* control, YBitmap& bitmap) = 0;

  // ---- cursors and the mouse ----

  virtual void SetCapture(YWindowControl* control, bool capture) = 0;
  // Types 0 to 15 name the system's cursors (13 hides it); any other shows image, the
  // style's cursor picture with its hot spot and alpha threshold.
  virtual void SetCursor(YWindowControl* control, const YCursorImage* image, int32_t type) = 0;
  virtual void SetDefaultCursor(YWindowControl* control, bool flag) {
    static_cast<void>(control);
    static_cast<void>(flag);
  }
  virtual YPoint GetCursorPos() = 0;
  virtual YPoint GetCursorPosInWindow(YWindowControl* control) = 0;
  virtual bool SetCursorPos(YWindowControl* control, YPoint point) = 0;
  virtual void TrackMouseLeave(YWindowControl* control, bool track) = 0;
  virtual uint8_t GetMouseKeyState() = 0;

  // ---- dialogs and menus ----

  // A modal box with the rich-text markup as its caption and a "Close" button.
  virtual void InformationBox(YWindowControl* owner, const YString& markup,
                              const YString& title) = 0;
  virtual void ViewTextDialog(YWindowControl* owner, const YString& title, const YString& text) = 0;
  // Shows the entries modally over parent (the control an input event came from); the
  // chosen command, or a negative value when none was chosen.
  virtual int32_t ShowPopupMenu(void* parent, const YArray<YMenuEntry>& entries) = 0;

  // ---- clipboard ----

  // Puts the text on the system clipboard as Unicode text; throws a YException ("Error
  // opening system clipboard." ...) when it cannot. A system without a clipboard throws.
  virtual void SetClipboardText(const YString& text) {
    static_cast<void>(text);
    throw YException(YString("YWindowSystem"), YString("Error opening system clipboard."), 1);
  }
  // The clipboard's Unicode text; throws "No data present in clipboard." when it holds none.
  virtual YString GetClipboardText() {
    throw YException(YString("YWindowSystem"), YString("Error opening system clipboard."), 1);
  }
};

namespace ywindow {
inline YWindowSystem*& InstalledSystem() {
  static YWindowSystem* system = nullptr;
  return system;
}
}  // namespace ywindow

inline YWindowSystem* GetWindowSystem() { return ywindow::InstalledSystem(); }
// Returns the system installed before; null removes it.
inline YWindowSystem* SetWindowSystem(YWindowSystem* system) {
  YWindowSystem* previous = ywindow::InstalledSystem();
  ywindow::InstalledSystem() = system;
  return previous;
}

// Guards the window system against re-entry from another thread. Counting: every native
// call in progress holds one, on the thread that makes it. Checking: the dispatch of a
// message holds one and is refused (throws "MessageLoopCounter not available.") while a
// thread other than the current one is inside a counted call. Each thread counts its own
// depth, so another thread's call never makes the GUI thread's own messages look foreign.
class YMessageLoopCounter {
 public:
  enum Mode : int32_t { kCounting = 0, kChecking = 1 };

  // The counts of one window system.
  struct State {
    std::atomic<int32_t> total{0};
  };

  YMessageLoopCounter(State& state, Mode mode);
  ~YMessageLoopCounter();
  YMessageLoopCounter(const YMessageLoopCounter&) = delete;
  YMessageLoopCounter& operator=(const YMessageLoopCounter&) = delete;

  // Whether a thread other than the caller is inside a counted call of state.
  static bool OtherThreadInside(const State& state);

 private:
  State& state;
  Mode mode;
};

// A control that may own a native window. Its state lives in the window system that made
// it; each operation is the system's.
class YWindowControl : public YControl {
 public:
  // Throws when no window system is installed.
  YWindowControl(YWindowControl* parentControl, const YString& controlName)
      : system(GetWindowSystem()) {
    if (system == nullptr) {
      throw YException(YString("YWindowControl"), YString("There is no window system."), 1);
    }
    name = controlName;
    // A window made under a module's root paints with that module's style.
    if (parentControl != nullptr) guiModule = parentControl->guiModule;
    system->ControlCreated(this, parentControl, controlName);
  }
  ~YWindowControl() override { system->ControlDestroyed(this); }
  YWindowControl(const YWindowControl&) = delete;
  YWindowControl& operator=(const YWindowControl&) = delete;

  void SetEnabled(bool enabled) override { system->SetEnabled(this, enabled); }
  void SetVisible(bool visible) override { system->SetVisible(this, visible); }
  void SetValue(double normalized) override { system->SetValue(this, normalized); }
  // Ending a window runs through its native window (ycontrolwindow).
  void CancelWindow() override;
  void CloseWindow(int32_t result) override;
  // A left press that no control took may start a resize or a move of the window; the
  // pointer's moves and the release carry it on (ywindowdrag).
  int32_t ProcessGlobalEvent(YControlEvent& event) override;
  int32_t PreProcessEvent(YControl* target, YControlEvent& event) override;
  // The window system calls this after the control's size changed.
  virtual void OnSizeChanged(int32_t width, int32_t height) {
    static_cast<void>(width);
    static_cast<void>(height);
  }

  // An input event of the control's native window; nonzero when handled. The base takes the
  // close the user asks of the window system (its title bar's close): the window is cancelled,
  // so a modal one ends its loop with the cancelled result.
  virtual int32_t OnNativeEvent(const YNativeEvent& event);
  // The window's scale changed from oldScale to newScale: its displayed size follows.
  virtual void RescaleWindow(double oldScale, double newScale);

  YWindowSystem* GetSystem() const { return system; }
  void SetFocus() { system->SetFocus(this); }
  void Relayout() { system->Relayout(this); }
  void Invalidate() override { system->Invalidate(this); }
  bool HasNativeWindow() { return system->HasNativeWindow(this); }
  int32_t CreateNativeWindow(int32_t mode, bool popup) {
    return system->CreateNativeWindow(this, mode, popup);
  }
  void HideWindow() { system->HideWindow(this); }
  // Embedded in a foreign window exactly while it has one: an embedded editor is no
  // top-level window of its own (it keeps its place, and is not dimmed as an inactive one).
  void SetNativeParent(void* nativeParent) {
    system->SetNativeParent(this, nativeParent);
    flags.embedded = nativeParent != nullptr ? 1 : 0;
  }
  void DetachNativeWindow() { system->DetachNativeWindow(this); }

 protected:
  // A top-level window's place in its state item (ywindowstate).
  bool SaveWindowPlace(YXmlItem& state) override;
  bool LoadWindowPlace(const YXmlItem& state) override;

 public:
  // While the window moves: the pointer's place in the window at the press.
  YPoint dragStart;

 private:
  YWindowSystem* system;
};

// Modal results.
inline constexpr int32_t kModalAccepted = 1;
inline constexpr int32_t kModalCancelled = 2;
inline constexpr int32_t kModalYes = 3;
inline constexpr int32_t kModalNo = 4;
