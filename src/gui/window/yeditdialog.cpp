/*
 * Builds a text entry window from edits, an on-screen keyboard, a strip for entry panels and a
 * button row, and runs it modally or modelessly. The constructor does the building; the modal
 * entry points then measure the content again, run the window and, for the editable dialogs, copy
 * the text out when the result is kModalAccepted. A modal dialog lives on the stack of its entry
 * point, while a modeless one is on the heap and goes through a queue-driven reaper after it
 * closes. Edit changes are passed on through the dialog's changeEvent, and OnClose sends the
 * accepted text through textEvent.
 */
#include "gui/window/yeditdialog.h"

#include <limits>
#include <memory>
#include <set>

#include "gui/controls/ybutton.h"
#include "gui/controls/yedit.h"
#include "gui/controls/ykeyboard.h"
#include "gui/controls/ystatic.h"
#include "gui/layout/yoverlaylayout.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/ymessagebox.h"

namespace {

constexpr int32_t kMultiLineRows = 5;

// Deletes modeless dialogs once their close has been delivered, so no dialog is destroyed
// inside its own event handling.
// A dialog deleted meanwhile by someone else leaves the list and is not deleted again.
class YDialogReaper : public YEventReceiver {
 public:
  YDialogReaper() { reap.AddHandler(this, &YDialogReaper::OnReap); }
  void Post(YControl* dialog) {
    // The set holds a dialog once however often it is posted; a second event for it finds nothing
    // to erase and does nothing.
    pending.insert(dialog);
    YEventArgs args;
    args.data = dialog;
    reap.Post(&GlobalEventQueue, &args);
  }
  void Forget(YControl* dialog) { pending.erase(dialog); }

 private:
  void OnReap(YEventArgs* args) {
    auto* dialog = static_cast<YControl*>(args->data);
    // The pointer is only compared until the erase proves that the dialog is still waiting. The
    // entry goes before the delete, so the Forget in the destructor finds nothing left.
    if (pending.erase(dialog) != 0) delete dialog;
  }
  std::set<YControl*> pending;
  YEvent<YEventArgs> reap;
};

YDialogReaper& Reaper() {
  static YDialogReaper reaper;
  return reaper;
}

YEdit* NewEditor(YControl* parent, const YString& text) {
  auto* edit = new YEdit(parent, YString("Editor"), text, false);
  edit->layoutBorder = {5, 5};
  // The field spans the dialog: keeping the aspect of its minimal size, as controls do by
  // default, made a single-line field a few pixels wide.
  edit->flags.layoutSaveRatioX = 0;
  edit->flags.layoutSaveRatioY = 0;
  return edit;
}

// A dialog the entry points run modally and destroy, whatever happens meanwhile.
struct ModalRun {
  // Held as long as the ModalRun lives. Callers declare the run after the dialog, so it is
  // released before the dialog is destroyed.
  ForcedCursorGuard cursor;
  int32_t Show(YEditDialogWindow& dialog) {
    // What entry panels put into the extra panel is measured with the rest.
    SizeDialogFromContent(&dialog);
    return ycontrolwindow::ShowModal(&dialog);
  }
};

}  // namespace

const YString& YEditDialogTextArgs::GetText() const {
  // Static, so the returned reference outlives the call when text is null.
  static const YString kEmpty;
  return text != nullptr ? *text : kEmpty;
}

YEditDialogWindow::YEditDialogWindow(YControl* owner, const YString& windowName,
                                     const YString& title, const YString& text, bool withCancel,
                                     YKeyboardLayout layout, bool password, int32_t mode,
                                     bool readOnly)
    : YWindowControl(nullptr, windowName) {
  controlType = kControlWindow;
  YWindowControl* dialogOwner = DialogOwnerWindow(owner);
  // A width of 1 is below the 2 that CreateWindow needs before it applies a place and size, so the
  // control keeps its own. The window stays hidden until it is shown.
  ycontrolwindow::CreateWindow(this, dialogOwner, title, 1, YPoint{}, YExtent{1, 1}, false);
  GiveDialogAStyle(this);
  if (readOnly) {
    // A quarter of the work area's width: 1920 style units give 480. The window and its style must
    // exist by now, as the area is that of the window's monitor in units of the control's style.
    minimalClientSize.x = ycontrolwindow::GetAvailableSize(this).x / 4;
  } else {
    flags.saveWindowSize = 0;
  }
  flags.saveSubControlState = 0;
  flags.moveFromCaption = 0;
  if (title.IsEmpty()) SetCaptionType(0);

  // Created before the other layouts, though its buttons are added last.
  auto* buttonRow = new YSideLayout(this, YSideLayout::kBottom);
  new YOccupyBorderLayout(this, 0, 0, 0, 8);

  filler = new YPanel(this, YString(), false);
  filler->layoutRatio.y = 0;
  extraPanel = new YPanel(this, YString(), false);
  extraPanel->layoutRatio.y = 0;
  new YLinearLayout(extraPanel, YLinearLayout::kColumn);

  // With kMultiLine the large edit is the main one. With kLineWithInfo a single-line edit is the
  // main one and the large edit becomes infoEdit; both start with the same text until the caller
  // replaces the second.
  if (mode == kMultiLine || mode == kLineWithInfo) {
    auto* column = new YLinearLayout(this, YLinearLayout::kColumn);
    if (mode == kLineWithInfo) {
      mainEdit = NewEditor(this, text);
      mainEdit->minimalClientSize = {20, 20};
      mainEdit->layoutRatio.y = 0;
      column->AddControl(mainEdit);
    }
    YEdit* multi = NewEditor(this, text);
    multi->SetMultiLine(true);
    multi->rows = kMultiLineRows;
    // The one row of this column with a height ratio above 0; the line edit, extra panel, keyboard
    // and filler have 0.
    multi->layoutRatio.y = 100;
    multi->minimalClientSize = {200, 200};
    column->AddControl(multi);
    if (mode == kLineWithInfo) {
      infoEdit = multi;
      if (layout != nullptr) infoEdit->SetFilter(layout);
      infoEdit->changeEvent.AddHandler(this, &YEditDialogWindow::OnEditChanged);
    } else {
      mainEdit = multi;
    }
    mainEdit->changeEvent.AddHandler(this, &YEditDialogWindow::OnEditChanged);
    column->AddControl(extraPanel);
    if (!readOnly) {
      // The filter is set before the keyboard is created, since the keyboard follows it.
      if (layout != nullptr) mainEdit->SetFilter(layout);
      YOnScreenKeyboard* keyboard = mainEdit->CreateKeyboard(this);
      keyboard->layoutRatio.y = 0;
      column->AddControl(keyboard);
    }
    column->AddControl(filler);
  } else {
    mainEdit = NewEditor(this, text);
    if (layout != nullptr) mainEdit->SetFilter(layout);
    mainEdit->changeEvent.AddHandler(this, &YEditDialogWindow::OnEditChanged);
    SetClientControl(mainEdit->CreateKeyboard(this));
    (new YSideLayout(this, YSideLayout::kBottom))->AddControl(filler);
    // The edit has the top strip to itself and the entry panels their own strip below it:
    // sharing one strip, the empty extra panel took its whole width and left the field none.
    (new YSideLayout(this, YSideLayout::kTop))->AddControl(mainEdit);
    (new YSideLayout(this, YSideLayout::kTop))->AddControl(extraPanel);
  }

  if (readOnly) {
    mainEdit->SetReadOnly(true);
  } else {
    // The end lies past any text, so the whole text is selected and typing replaces it.
    mainEdit->SetSelection(0, std::numeric_limits<int32_t>::max());
  }
  if (password) mainEdit->maskCharacter = u'#';

  okButton = new YButton(this, YString("Ok"), YStandardButton::kOk);
  // This value becomes the modal result that OnClose and the entry points compare with
  // kModalAccepted before they hand out the text.
  okButton->modalValue = kModalAccepted;
  okButton->SetDefaultButton();
  buttonRow->AddControl(okButton);
  if (withCancel) {
    cancelButton = new YButton(this, YString("Cancel"), YStandardButton::kCancel);
    cancelButton->modalValue = kModalCancelled;
    buttonRow->AddControl(cancelButton);
  }
  mainEdit->SetFocus();
  SizeDialogFromContent(this);

  // Only an owner that is an ordinary control inside a window serves as an anchor. The layout runs
  // first because centring below the anchor needs the final size.
  if (owner != nullptr && owner != dialogOwner && !owner->flags.guiRoot && !owner->IsWindow()) {
    RelayoutWindow();
    ycontrolwindow::ShowPopupAt(this, owner, true);
  }
}

YEditDialogWindow::~YEditDialogWindow() {
  // Only dialogs with this flag are ever posted to the reaper, so others have no entry to remove.
  if (deleteWhenClosed) Reaper().Forget(this);
}

void YEditDialogWindow::OnEditChanged(YEventArgs* args) {
  YEventArgs forwarded = *args;
  // The change travels on the way it came: through the same queue if it had one, otherwise at
  // once, before this returns. The copy keeps the edit's own sender.
  if (args->queue != nullptr) {
    changeEvent.Post(args->queue, &forwarded);
  } else {
    changeEvent.ExecuteImmediately(&forwarded);
  }
}

void YEditDialogWindow::OnClose() {
  YControl::OnClose();
  if (modalResult == kModalAccepted) {
    // The event argument only points at this local copy, so the handlers must run at once; a
    // posted event would find the text gone.
    const YString text = GetEditText();
    YEditDialogTextArgs args;
    args.sender = this;
    args.text = &text;
    textEvent.ExecuteImmediately(&args);
  }
  // Comes last because the text handlers still use the dialog; the deletion itself waits for the
  // queue.
  if (deleteWhenClosed) Reaper().Post(this);
}

YString YEditDialogWindow::GetEditText() const {
  return mainEdit != nullptr ? mainEdit->GetText() : YString();
}

void YEditDialogWindow::SetEditText(const YString& newText) {
  if (mainEdit != nullptr) mainEdit->SetText(newText);
}

namespace {

// The text is both the initial content and the result: it is left untouched unless the dialog is
// accepted, and read back while the dialog still exists.
bool RunModal(YControl* owner, const char* windowName, const YString& title, YString& text,
              bool withCancel, YKeyboardLayout layout, bool password, int32_t mode) {
  YEditDialogWindow dialog(owner, YString::ConstructFromAscii(windowName), title, text, withCancel, layout, password,
                           mode, false);
  ModalRun run;
  if (run.Show(dialog) != kModalAccepted) return false;
  text = dialog.GetEditText();
  return true;
}

}  // namespace

bool EditDialog(YControl* owner, const YString& title, YString& text, bool withCancel,
                YKeyboardLayout layout, bool password) {
  return RunModal(owner, "EditDialog", title, text, withCancel, layout, password,
                  YEditDialogWindow::kSingleLine);
}

bool EditDialogMultiLine(YControl* owner, const YString& title, YString& text, bool withCancel,
                         YKeyboardLayout layout, bool password) {
  return RunModal(owner, "EditDialogMultiLine", title, text, withCancel, layout, password,
                  YEditDialogWindow::kMultiLine);
}

bool EditDialogWithInfo(YControl* owner, const YString& title, YString& text,
                        const YString& infoCaption, YString& infoText, bool withCancel,
                        YKeyboardLayout layout, bool password) {
  YEditDialogWindow dialog(owner, YString("EditDialogWithInfo"), title, text, withCancel, layout,
                           password, YEditDialogWindow::kLineWithInfo, false);
  dialog.infoEdit->SetCaption(infoCaption, 1);
  // Replaces the main text, which the constructor put into both edits.
  dialog.infoEdit->SetText(infoText);
  ModalRun run;
  if (run.Show(dialog) != kModalAccepted) return false;
  text = dialog.GetEditText();
  infoText = dialog.infoEdit->GetText();
  return true;
}

void ViewTextDialog(YControl* owner, const YString& title, const YString& text) {
  // Uses the same window name as the editable multi-line dialog, so both share one key for saved
  // state.
  YEditDialogWindow dialog(owner, YString("EditDialogMultiLine"), title, text, false, nullptr,
                           false, YEditDialogWindow::kMultiLine, true);
  ModalRun run;
  run.Show(dialog);
}

YEditDialogWindow* EditDialogModeless(YControl* owner, const YString& title, const YString& text,
                                      const YEventHandler& handler, bool withCancel,
                                      YKeyboardLayout layout, bool password) {
  // The unique_ptr destroys the dialog if a step before the release throws. The handler and the
  // delete flag are set before showing, so even an immediate close delivers its text and is
  // reaped. After the release the reaper owns the dialog, and the caller's pointer is valid only
  // until it has been closed and deleted.
  auto dialog = std::make_unique<YEditDialogWindow>(owner, YString("EditDialog"), title, text,
                                                    withCancel, layout, password,
                                                    YEditDialogWindow::kSingleLine, false);
  dialog->textEvent.AddHandler(handler);
  dialog->deleteWhenClosed = true;
  SizeDialogFromContent(dialog.get());
  ycontrolwindow::ShowModeless(dialog.get());
  return dialog.release();
}
