#pragma once
// What the plug-in core calls of the window system: the editor's top-level controls and
// their native windows, the GUI module's parent control and fit option, the timer event,
// the screen's work area, the dialogs and the popup menu. The window system installs
// itself with SetWindowSystem; while none is installed no window control can be made, so
// no editor opens.
#include <cstdint>

#include "core/yarray.h"
#include "core/yevent.h"
#include "core/yexception.h"
#include "core/ystring.h"
#include "gui/control/ycontrol.h"

class YModule;
class YWindowControl;
class YXmlItem;

// A screen rectangle whose right and bottom edges are inside it.
struct YWorkArea {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = -1;
  int32_t bottom = -1;
};

// One entry of a popup menu; a negative command stands for a separator.
struct YMenuEntry {
  YString caption;
  YString tooltip;
  int32_t icon = 0;
  int32_t command = 0;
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

  // ---- dialogs and menus ----

  // A modal box with the rich-text markup as its caption and a "Close" button.
  virtual void InformationBox(YWindowControl* owner, const YString& markup,
                              const YString& title) = 0;
  virtual void ViewTextDialog(YWindowControl* owner, const YString& title,
                              const YString& text) = 0;
  // Shows the entries modally over parent (the control an input event came from); the
  // chosen command, or a negative value when none was chosen.
  virtual int32_t ShowPopupMenu(void* parent, const YArray<YMenuEntry>& entries) = 0;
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
    system->ControlCreated(this, parentControl, controlName);
  }
  ~YWindowControl() override { system->ControlDestroyed(this); }
  YWindowControl(const YWindowControl&) = delete;
  YWindowControl& operator=(const YWindowControl&) = delete;

  void SetEnabled(bool enabled) override { system->SetEnabled(this, enabled); }
  void SetVisible(bool visible) override { system->SetVisible(this, visible); }
  void SetValue(double normalized) override { system->SetValue(this, normalized); }
  // The window system calls this after the control's size changed.
  virtual void OnSizeChanged(int32_t width, int32_t height) {
    static_cast<void>(width);
    static_cast<void>(height);
  }

  YWindowSystem* GetSystem() const { return system; }
  void SetFocus() { system->SetFocus(this); }
  void Relayout() { system->Relayout(this); }
  void Invalidate() { system->Invalidate(this); }
  bool HasNativeWindow() { return system->HasNativeWindow(this); }
  int32_t CreateNativeWindow(int32_t mode, bool popup) {
    return system->CreateNativeWindow(this, mode, popup);
  }
  void HideWindow() { system->HideWindow(this); }
  void SetNativeParent(void* nativeParent) { system->SetNativeParent(this, nativeParent); }
  void DetachNativeWindow() { system->DetachNativeWindow(this); }

 private:
  YWindowSystem* system;
};
