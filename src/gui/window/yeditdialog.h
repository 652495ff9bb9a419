#pragma once
// The text edit dialogs: a window under the module's root control with a single-line edit,
// a multi-line edit, or both, an on-screen keyboard for touch use, and "Ok" and "Cancel".
// The modal entry points write their out arguments only when the dialog was accepted; the
// modeless one hands the final text to its handler once, after "Ok".
//
// The extra panel is an initially empty plain control laid out with the edit field; a value
// puts its entry panels there before the dialog is shown (each joins the panel's last
// layout, a column), so a value-entry dialog offers more than the typed text.
#include <cstdint>

#include "core/yevent.h"
#include "core/ystring.h"
#include "gui/window/ywindowsystem.h"

class YButton;
class YCharacterFilter;
class YEdit;
class YPanel;

// The argument of the dialog's text event: the dialog and the text it closed with. The text
// lives for the immediate call only.
struct YEditDialogTextArgs {
  YEventQueue* queue = nullptr;
  void* sender = nullptr;
  void* data = nullptr;
  const YString* text = nullptr;

  void* GetSender() const { return sender; }
  YControl* GetControl() const { return static_cast<YControl*>(sender); }
  const YString& GetText() const;
};

// The keyboard layout of a dialog's edits is the character filter the on-screen keyboard
// follows; null keeps the edit's own (any character).
using YKeyboardLayout = const YCharacterFilter*;

class YEditDialogWindow : public YWindowControl {
 public:
  enum Mode : int32_t { kSingleLine = 0, kMultiLine = 1, kLineWithInfo = 2 };

  // Owner: where the dialog belongs (null or the GUI root: no owner window). name keys the
  // window's saved state.
  YEditDialogWindow(YControl* owner, const YString& windowName, const YString& title,
                    const YString& text, bool withCancel, YKeyboardLayout layout, bool password,
                    int32_t mode, bool readOnly);
  ~YEditDialogWindow() override;

  // Posts the close event like every control; accepted, it runs the text event at once with
  // the main edit's text.
  void OnClose() override;

  YEdit* GetEdit() const { return mainEdit; }
  YEdit* GetInfoEdit() const { return infoEdit; }
  YControl* GetExtraPanel() { return extraPanel; }
  YButton* GetOkButton() const { return okButton; }
  YButton* GetCancelButton() const { return cancelButton; }
  YString GetEditText() const;
  void SetEditText(const YString& newText);

  YButton* okButton = nullptr;
  YButton* cancelButton = nullptr;
  YPanel* filler = nullptr;
  YEvent<YEditDialogTextArgs> textEvent;
  YEdit* mainEdit = nullptr;
  YEdit* infoEdit = nullptr;
  YControl* extraPanel = nullptr;
  // The modeless dialog is its own: it goes once its close has been delivered.
  bool deleteWhenClosed = false;

 private:
  void OnEditChanged(YEventArgs* args);
};

// Modal: true, with the out arguments written, when the dialog closed with "Ok".
bool EditDialog(YControl* owner, const YString& title, YString& text, bool withCancel = true,
                YKeyboardLayout layout = nullptr, bool password = false);
bool EditDialogMultiLine(YControl* owner, const YString& title, YString& text,
                         bool withCancel = true, YKeyboardLayout layout = nullptr,
                         bool password = false);
bool EditDialogWithInfo(YControl* owner, const YString& title, YString& text,
                        const YString& infoCaption, YString& infoText, bool withCancel = true,
                        YKeyboardLayout layout = nullptr, bool password = false);
// A read-only view of text, with "Ok" only.
void ViewTextDialog(YControl* owner, const YString& title, const YString& text);
// Returns at once with the shown dialog; handler receives the text when the dialog closes
// with "Ok". The dialog deletes itself after it is closed.
YEditDialogWindow* EditDialogModeless(YControl* owner, const YString& title, const YString& text,
                        const YEventHandler& handler, bool withCancel = true,
                        YKeyboardLayout layout = nullptr, bool password = false);
