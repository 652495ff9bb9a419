// What a control remembers between openings (its state item) and the control form of a
// preset, which keeps the same item under "state".
#include <atomic>

#include "core/yexception.h"
#include "core/ymodule.h"
#include "core/yvariant.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controlbase/ycontrol.h"
#include "io/yfile.h"
#include "io/yxmlitem.h"

namespace {

// Set by SetStateModule and read through GetStateModule; while it is null there is no file path,
// so SaveControlState answers 1 and LoadStateAtFirstLayout answers true without touching the disk.
std::atomic<const YModule*> g_stateModule{nullptr};

const YHashedName kCollapsed("collapsed");

// Saving, loading and refreshing share this test so that they visit the same children. The name
// must not be empty because it is the key of the child's sub item.
bool KeepsState(const YControl* child) {
  return child != nullptr && child->flags.enableSaveState && !child->name.IsEmpty();
}

// Forces some of a control's save options for one operation and gives them back however it
// ends, so that a failing load cannot leave a control that saves no place any more.
class YSaveOptionsScope {
 public:
  explicit YSaveOptionsScope(YControl& control)
      : control_(control),
        windowPos_(control.flags.saveWindowPos),
        windowSize_(control.flags.saveWindowSize),
        subControls_(control.flags.saveSubControlState) {}
  ~YSaveOptionsScope() {
    control_.flags.saveWindowPos = windowPos_;
    control_.flags.saveWindowSize = windowSize_;
    control_.flags.saveSubControlState = subControls_;
  }
  YSaveOptionsScope(const YSaveOptionsScope&) = delete;
  YSaveOptionsScope& operator=(const YSaveOptionsScope&) = delete;

 private:
  YControl& control_;
  uint8_t windowPos_;
  uint8_t windowSize_;
  uint8_t subControls_;
};

// Keeps a window from laying itself out while a preset's state is applied to one of its
// controls.
class YLayoutPause {
 public:
  // A null window makes the whole object do nothing. Otherwise the flag's old value is kept rather
  // than assumed, so a window that was not laid out yet stays that way.
  explicit YLayoutPause(YControl* window) : window_(window), laidOut_(0) {
    if (window_ == nullptr) return;
    laidOut_ = window_->flags.windowLaidOut;
    window_->flags.windowLaidOut = 0;
  }
  ~YLayoutPause() { Resume(); }
  YLayoutPause(const YLayoutPause&) = delete;
  YLayoutPause& operator=(const YLayoutPause&) = delete;
  // Clearing window_ makes a second call harmless: after an explicit Resume, the destructor no
  // longer overwrites a flag that the layout may have changed since.
  void Resume() {
    if (window_ == nullptr) return;
    window_->flags.windowLaidOut = laidOut_;
    window_ = nullptr;
  }

 private:
  YControl* window_;
  uint8_t laidOut_;
};

}  // namespace

// Returns whether this control or anything below it wrote something; the parent's call relies on
// that to drop empty sub items.
bool YControl::SaveWindowState(YXmlItem& state) {
  bool wrote = false;
  if (flags.collapsable) {
    YVariant value;
    value.SetInt32(IsCollapsed() ? 1 : 0);
    state.SetAttribute(kCollapsed, value);
    wrote = true;
  }
  if (IsWindow() && (flags.saveWindowPos || flags.saveWindowSize) && SaveWindowPlace(state)) {
    wrote = true;
  }
  if (!flags.saveSubControlState) return wrote;
  // Caption buttons write straight into this control's own item, while children each get a sub
  // item under their name.
  for (YCaptionButton* button : parts) {
    if (button != nullptr && button->SaveState(state)) wrote = true;
  }
  for (int32_t i = 0; i < children.GetCount(); ++i) {
    YControl* child = children[i];
    if (!KeepsState(child)) continue;
    // The sub item has to exist before the child can write into it, so it is added first and
    // deleted again when the child had nothing to say.
    YXmlItem* sub = state.GetOrAddSubItem(child->name);
    if (child->SaveWindowState(*sub)) {
      wrote = true;
    } else {
      sub->Delete();
    }
  }
  return wrote;
}

void YControl::LoadWindowState(const YXmlItem& state) {
  if (flags.collapsable) {
    // GetAttribute takes no key, so it depends on the HasAttribute call just before it. A missing
    // attribute counts as 0: a collapsed control loaded from an item without it is expanded.
    const bool collapse = state.HasAttribute(kCollapsed) && state.GetAttribute().ToInt() != 0;
    if (collapse != IsCollapsed()) SetCollapsed(YCollapseRequest::Value(collapse));
  }
  if (flags.saveSubControlState) {
    for (YCaptionButton* button : parts) {
      if (button != nullptr) button->LoadState(state);
    }
  }
  if (IsWindow() && (flags.saveWindowPos || flags.saveWindowSize) && LoadWindowPlace(state)) {
    // Set only when a place was really read, not merely because the options ask for one.
    flags.positionRestored = 1;
  }
  if (!flags.saveSubControlState) return;
  // By index: a child's own state may change what its siblings show, never the list itself,
  // but a count read once could outlive a child that a handler removed.
  for (int32_t i = 0; i < children.GetCount(); ++i) {
    YControl* child = children[i];
    if (!KeepsState(child)) continue;
    if (const YXmlItem* sub = state.FindSubItem(child->name)) {
      child->LoadWindowState(*sub);
    } else {
      // With no saved item the child keeps its state and is only told to refresh.
      child->RefreshValues();
    }
  }
}

// Does nothing but pass the call down, to the same children that saving visits.
void YControl::RefreshValues() {
  for (int32_t i = 0; i < children.GetCount(); ++i) {
    YControl* child = children[i];
    if (KeepsState(child)) child->RefreshValues();
  }
}

void YControl::SetStateModule(const YModule* module) { g_stateModule.store(module); }

const YModule* YControl::GetStateModule() { return g_stateModule.load(); }

// A control named "Mixer" gets the file "Window_Mixer.winstate" at the module's user data path.
// The answer is empty without a module, which callers take as "no state file".
YString YControl::GetStateFilePath() const {
  const YModule* module = GetStateModule();
  if (module == nullptr) return YString();
  YString file("Window_");
  file.Append(name);
  file.Append(YString(".winstate"));
  return module->GetDataPath_File_User(file);
}

// Returns 0 when the file was written and 1 otherwise. What SaveWindowState answers is ignored, so
// a file is written even when no state was recorded.
int32_t YControl::SaveControlState() {
  const YString path = GetStateFilePath();
  if (path.IsEmpty()) return 1;
  try {
    YXmlItem state;
    state.name = YString("ControlState");
    SaveWindowState(state);
    YXmlItem::SaveToFile(state, path, true);
    return 0;
  } catch (const YException&) {
    return 1;
  }
}

// Returns false only when a state was loaded and applied; no module, no file and a YException all
// give true.
bool YControl::LoadStateAtFirstLayout() {
  const YString path = GetStateFilePath();
  if (path.IsEmpty()) return true;
  try {
    if (!YFile::Exists(path)) return true;
    YXmlItem state;
    YXmlItem::LoadFromFile(state, path);
    LoadWindowState(state);
    return false;
  } catch (const YException&) {
    return true;
  }
}

bool YControl::SaveState(YXmlItem& preset, int32_t number, YControl* owner, bool skipPrompt,
                         const YString& presetName) {
  if (!YPresetable::SavePreset(preset, number, owner, skipPrompt, presetName)) return false;
  YSaveOptionsScope options(*this);
  // A preset always includes the sub controls, whatever the control's own option says; the scope
  // puts that option back on return.
  flags.saveSubControlState = 1;
  SaveWindowState(*preset.GetOrAddSubItem(YString("state")));
  return true;
}

bool YControl::LoadState(YXmlItem& preset) {
  YControl* top = window != nullptr ? window : this;
  YLayoutPause pause(top);
  const bool wasCollapsed = IsCollapsed();
  {
    YSaveOptionsScope options(*this);
    // Loading a preset must not move or resize this control, even if its item holds a place. The
    // flags of its children are untouched.
    flags.saveWindowPos = 0;
    flags.saveWindowSize = 0;
    flags.saveSubControlState = 1;
    // A preset without "state" gets an empty item here, so the children that keep state are
    // refreshed rather than loaded.
    LoadWindowState(*preset.GetOrAddSubItem(YString("state")));
  }
  // LoadWindowState also applies the saved collapse state; a preset leaves that as the user had
  // it, so it is undone here.
  if (IsCollapsed() != wasCollapsed) SetCollapsed(YCollapseRequest::Value(wasCollapsed));
  Actualise();
  // The window's flag must be back before the layout below, which would otherwise still find the
  // window marked as not laid out.
  pause.Resume();
  if (IsWindow()) {
    RelayoutWindow();
  } else {
    Relayout();
  }
  return true;
}
