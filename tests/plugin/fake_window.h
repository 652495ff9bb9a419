/*
 * Stands in for the process-wide window system from construction to destruction. Calls that
 * concern a control read or write its entry in one map, keyed by the control's pointer, and most
 * calls that change something also append a short text to a shared list. Plain queries, keyboard
 * input, values, text boxes and popup menus add no text there; what they leave behind, if
 * anything, is in fields of their own. A test sets the answers it wants in the public fields, runs
 * the editor code, then compares the texts in order.
 */
#pragma once
// A window system that keeps its controls' state in memory and records, in order, every
// call the plug-in core makes of it, so the editor can be tested without a screen.
#include <map>
#include <string>
#include <vector>

#include "gui/window/ywindowsystem.h"

namespace testhost {

class FakeWindowSystem : public YWindowSystem {
 public:
  struct Control {
    std::string name;
    YWindowControl* parent = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    bool nativeWindow = false;
    bool repaintSuppressed = false;
    void* nativeParent = nullptr;
  };

  // Installing hands back the system that was active before, which the destructor puts back.
  // Nested fakes must therefore be destroyed in reverse order of creation.
  FakeWindowSystem() : previous(SetWindowSystem(this)) {}
  ~FakeWindowSystem() override { SetWindowSystem(previous); }

  YWindowControl* GetModuleParent() override { return moduleParent; }
  bool GetFitOption() override { return fitOption; }
  void SetFitSetting(int32_t value) override {
    fitSetting = value;
    Record("SetFitSetting");
  }
  void EnsureWindowFitsTheScreen(YWindowControl*, bool, int32_t, int32_t) override {
    Record("EnsureWindowFitsTheScreen");
  }
  void SetPluginKeyboardInput(bool enabled) override { keyboardInput = enabled; }
  // Nothing in this class raises the event: a test fires it by hand to play a timer tick.
  YEvent<YEventArgs>& GetTimerEvent() override { return timer; }
  YWorkArea GetWorkArea(YWindowControl*) override { return workArea; }

  void ControlCreated(YWindowControl* control, YWindowControl* parent, const YString& name) override {
    Control& c = controls[control];
    c.parent = parent;
    // Each character is narrowed to a char, so only ASCII names come through unchanged. The name
    // is appended, so a pointer reported twice without a destroy in between would carry both
    // names.
    for (int32_t i = 0; i < name.GetLength(); ++i) c.name.push_back(static_cast<char>(name.GetAt(i)));
    Record("Create " + c.name);
  }
  void ControlDestroyed(YWindowControl* control) override {
    // The name has to be read before the entry is erased.
    Record("Destroy " + controls[control].name);
    controls.erase(control);
  }
  void MarkAsEditorRoot(YWindowControl*) override { Record("MarkAsEditorRoot"); }
  void PrepareRootFocus(YWindowControl*) override { Record("PrepareRootFocus"); }
  void SetFocus(YWindowControl*) override { Record("SetFocus"); }
  void SetupFocusChain(YWindowControl*) override { Record("SetupFocusChain"); }
  void Relayout(YWindowControl*) override { Record("Relayout"); }
  void Invalidate(YWindowControl*) override { Record("Invalidate"); }
  double GetDisplayScale(YWindowControl*) override { return scale; }
  void GetSize(YWindowControl* control, int32_t& width, int32_t& height) override {
    // Looking up an unknown control adds a default entry, so it reads as 0 by 0 and the map grows
    // even on a query.
    width = controls[control].width;
    height = controls[control].height;
  }
  // The size is granted at once and unclamped: a request for 640 by 480 is what GetSize returns
  // next, and is recorded as "RequestSize 640x480".
  void RequestSize(YWindowControl* control, int32_t width, int32_t height) override {
    controls[control].width = width;
    controls[control].height = height;
    Record("RequestSize " + std::to_string(width) + "x" + std::to_string(height));
  }
  bool IsRepaintSuppressed(YWindowControl* control) override { return controls[control].repaintSuppressed; }
  void SetRepaintSuppressed(YWindowControl* control, bool suppressed) override {
    controls[control].repaintSuppressed = suppressed;
    Record(suppressed ? "SuppressRepaint" : "AllowRepaint");
  }
  void SetEnabled(YWindowControl*, bool enabled) override { Record(enabled ? "Enable" : "Disable"); }
  void SetVisible(YWindowControl*, bool visible) override { Record(visible ? "Show" : "Hide"); }
  void SetValue(YWindowControl*, double) override {}
  int32_t CreateNativeWindow(YWindowControl* control, int32_t mode, bool popup) override {
    controls[control].nativeWindow = true;
    // Mode 2 with popup set reads "CreateNativeWindow 2 popup".
    Record("CreateNativeWindow " + std::to_string(mode) + (popup ? " popup" : ""));
    return 1;
  }
  bool HasNativeWindow(YWindowControl* control) override { return controls[control].nativeWindow; }
  void HideWindow(YWindowControl*) override { Record("HideWindow"); }
  void SetNativeParent(YWindowControl* control, void* parent) override {
    controls[control].nativeParent = parent;
    // A null parent gets its own text, so a test can tell letting go of a parent from taking one.
    Record(parent != nullptr ? "SetNativeParent" : "SetNativeParent none");
  }
  void DetachNativeWindow(YWindowControl* control) override {
    controls[control].nativeWindow = false;
    Record("DetachNativeWindow");
  }
  // Markup comes before title here, while ViewTextDialog takes the title first; both are stored
  // title first.
  void InformationBox(YWindowControl* owner, const YString& markup, const YString& title) override {
    boxes.push_back({owner, title, markup});
  }
  void ViewTextDialog(YWindowControl* owner, const YString& title, const YString& text) override {
    boxes.push_back({owner, title, text});
  }
  // Returns at once with the command set beforehand, and keeps the entries of the latest menu
  // only.
  int32_t ShowPopupMenu(void* parent, const YArray<YMenuEntry>& entries) override {
    menuParent = parent;
    menu.clear();
    for (const YMenuEntry& entry : entries) menu.push_back(entry);
    return chosenCommand;
  }

  void Record(const std::string& call) { calls.push_back(call); }

  struct Box {
    YWindowControl* owner;
    YString title;
    YString text;
  };

  std::map<YWindowControl*, Control> controls;
  std::vector<std::string> calls;
  std::vector<Box> boxes;
  std::vector<YMenuEntry> menu;
  void* menuParent = nullptr;
  int32_t chosenCommand = -1;
  YEvent<YEventArgs> timer;
  YWindowControl* moduleParent = nullptr;
  YWorkArea workArea{0, 0, 1919, 1079};
  double scale = 1.0;
  bool fitOption = true;
  int32_t fitSetting = 0;
  bool keyboardInput = true;
  // Declared last so that it is initialised last: the map and lists already exist when the
  // constructor installs this object.
  YWindowSystem* previous;
};

// A plain control of the fake system, standing for a parent or a subclass's editor control.
class FakeControl : public YWindowControl {
 public:
  explicit FakeControl(const char* controlName)
      : YWindowControl(nullptr, YString::ConstructFromAscii(controlName)) {}
};

}  // namespace testhost
