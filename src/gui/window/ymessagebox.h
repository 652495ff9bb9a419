#pragma once
// The framework's own message boxes: a modal window under the module's root control with the
// message above a row of buttons. Every error, question and notice the GUI shows once it is
// up goes through them; before that the core's warning box writes to the standard error.
#include <cstdint>

#include "gui/window/ywindowsystem.h"
#include "plugin/ycaption.h"

class YButton;
class YSideLayout;
class YStatic;

// Modal dialogs show the normal pointer even while the wait cursor is forced: the guard
// clears the forced cursor for its lifetime and puts the old one back, also when an
// exception passes.
class ForcedCursorGuard {
 public:
  ForcedCursorGuard();
  ~ForcedCursorGuard();
  ForcedCursorGuard(const ForcedCursorGuard&) = delete;
  ForcedCursorGuard& operator=(const ForcedCursorGuard&) = delete;

 private:
  int32_t saved = -1;
};

// The owner's window as a dialog's owner, null for none or the GUI root.
YWindowControl* DialogOwnerWindow(YControl* owner);
// A dialog without an owner to take the style from uses the module's: that of the root
// control, else the first style in use.
void GiveDialogAStyle(YWindowControl* dialog);
// A dialog built in code, not from a description, measures its tree from the content, as
// described controls do by default; a control with a fixed size keeps it.
void SizeDialogFromContent(YControl* dialog);

// Standard bitmaps of the style that the boxes name.
enum : int32_t {
  kStyleBitmapYes = 0,
  kStyleBitmapNo = 1,
  kStyleBitmapNotice = 2,
  kStyleBitmapQuestion = 3,
  kStyleBitmapExclamation = 4,
};

// What ChoiceBox answers when it is closed without a button (Escape, the close command),
// apart from the three answers 1, 2 and 3: a caller's second answer may be destructive.
inline constexpr int32_t kChoiceBoxCancelled = 0;

// The box window: the message named "Info" as its client control, up to eight buttons in a
// bottom row, each closing the box with its result.
class YMessageBoxWindow : public YWindowControl {
 public:
  static constexpr int32_t kMaxButtons = 8;

  // The message is the box's own copy; the icon caption is released unshown.
  YMessageBoxWindow(YControl* owner, const YString& title, YCaptionHandle message,
                    YCaptionHandle iconCaption, int32_t buttonCount, int32_t defaultButton);

  YStatic* messageControl = nullptr;
  YButton* buttons[kMaxButtons] = {};
  int32_t buttonCount = 0;
  YSideLayout* spareLayout = nullptr;
};

// A caption holding a standard bitmap of the style as its icon, placed by iconAlignment.
void MakeStyleBitmapCaption(YCaptionHandle& handle, int32_t bitmapId, uint8_t iconAlignment);
// The caption of a plain message text.
YCaptionHandle MessageText(const YString& text);

// The boxes; an empty title is the box's own ("Error", "Information", "Question").
void ErrorBox(YControl* owner, YCaptionHandle message, const YString& title = YString());
void InformationBox(YControl* owner, YCaptionHandle message, const YString& title = YString());
// True for "Yes"; Escape does not close it.
bool QuestionBox(YControl* owner, YCaptionHandle message, bool yesIsDefault,
                 const YString& title = YString());
// 1, 2 or 3 for the buttons, kChoiceBoxCancelled without one.
int32_t ChoiceBox(YControl* owner, YCaptionHandle message, const YCaptionHandle& first,
                  const YCaptionHandle& second, const YCaptionHandle& third, int32_t defaultButton,
                  const YString& title = YString());

// From here on the core's warning box is a framework error box whenever it is asked for on
// the calling thread and the window system can open a window; elsewhere, and after
// RemoveFrameworkWarningBox, it stays the system's.
void InstallFrameworkWarningBox();
void RemoveFrameworkWarningBox();
// While one lives on a thread, its warnings go to the system's box: what goes wrong while a
// native window is being made (no window, no OpenGL) cannot be shown in another one.
class YSystemWarningScope {
 public:
  YSystemWarningScope();
  ~YSystemWarningScope();
  YSystemWarningScope(const YSystemWarningScope&) = delete;
  YSystemWarningScope& operator=(const YSystemWarningScope&) = delete;
};
