// Typed entry of a value control's value or maximum through the value-entry dialog.
#include "gui/controls/yedit.h"
#include "gui/controls/yvaluecontrol.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/yeditdialog.h"
#include "gui/window/ywindows.h"
#include "plugin/yvalue.h"

namespace {

// The window manager's interaction mode goes back to normal while a dialog opens, so its
// forced cursor does not stay over the dialog.
class NormalMode {
 public:
  NormalMode() : windows_(YWindows::Get()) {
    if (windows_ == nullptr) return;
    saved_ = windows_->GetMode();
    windows_->SetMode(-1);
  }
  ~NormalMode() {
    if (windows_ != nullptr) windows_->SetMode(saved_);
  }
  NormalMode(const NormalMode&) = delete;
  NormalMode& operator=(const NormalMode&) = delete;

 private:
  YWindows* windows_;
  int32_t saved_ = 0;
};

}  // namespace

void YValueControl::EditValueAsText(bool forMaximum) {
  YValue* target = forMaximum ? maximum : value;
  if (target == nullptr) return;
  YString title = YString::ConstructFromAscii(forMaximum ? "Enter new maximum value" : "Enter new value");
  const YString entryTitle = GetEntryTitle();
  if (!entryTitle.IsEmpty()) {
    title.Append(YString(" : "));
    title.Append(entryTitle);
  }
  // The value's dialog belongs to the control, which puts it next to the control.
  YControl* owner = forMaximum ? window : this;
  {
    NormalMode mode;
    // The previous dialog goes first: its destroy event must not clear the new one.
    YControl* previous = entryWindow;
    entryWindow = nullptr;
    delete previous;
    auto* dialog = new YEditDialogWindow(owner, YString::ConstructFromAscii(forMaximum ? "EditDialog" : "ValueByText"), title,
                                         target->GetValueText(), true,
                                         &target->GetInputFilter(), false, YEditDialogWindow::kSingleLine, false);
    entryWindow = dialog;
    // A closed dialog goes, with its native window: each one kept hidden until the next
    // opened stayed behind as a window of the display.
    dialog->deleteWhenClosed = true;
    dialog->destroyEvent.AddHandler(this, &YValueControl::OnEntryWindowDestroyed);
    dialog->textEvent.AddHandler(this, forMaximum ? &YValueControl::OnMaximumEntered : &YValueControl::OnValueEntered);
    if (forMaximum) {
      ycontrolwindow::ShowModeless(dialog);
    } else {
      target->AddEntryPanels(dialog);
      ycontrolwindow::ShowPopupAt(dialog, this, true);
      ycontrolwindow::ShowModeless(dialog);
    }
  }
  UpdateCursor();
}

void YValueControl::OnValueEntered(YEditDialogTextArgs* args) {
  if (args == nullptr || value == nullptr) return;
  value->ParseText(args->GetText());
  value->Clamp();
  ExecuteOnChange(this);
  Actualise();
}

void YValueControl::OnMaximumEntered(YEditDialogTextArgs* args) {
  if (args == nullptr || maximum == nullptr) return;
  maximum->ParseText(args->GetText());
  maximum->Clamp();
  ExecuteOnChange(this);
  Actualise();
}
