#pragma once
// What the preset code asks of the user interface: the quick preset menu, questions, reports,
// error boxes and the file and folder choosers. The editor side installs an implementation;
// without one every question takes its neutral answer (menus and choosers are cancelled,
// questions answered No), error texts go to standard error, no window is made, and the bar's
// buttons are the framework's own caption buttons, changed in place.
#include <cstdint>

#include "core/yarray.h"
#include "core/yevent.h"
#include "core/ystring.h"

class YCaptionButton;
class YControl;
class YPresetManager;
class YPresetsWindow;

// One entry of the quick preset menu.
struct YPresetMenuItem {
  YString text;
  // The command the menu returns for the entry.
  int32_t command = 0;
  // A stock icon number of the style, -1 for none.
  int32_t icon = -1;
  YString tooltip;
};

// What a file chooser is asked for: the window name that keeps its state, the title, the
// filter (one named filter with one extension) and save or open mode.
struct YPresetFileRequest {
  YString windowName;
  YString title;
  YString filterName;
  YString extension;
  bool save = false;
  // Import only: a multi-line field "Add text to information" whose text comes back in
  // infoText.
  bool withInfoField = false;
};

// A caption button a preset manager asks its host for: the button's name, its caption (the
// text, or with an empty text the stock icon), its order key among the host's caption buttons
// and its help text.
struct YPresetButtonRequest {
  YString name;
  YString text;
  int32_t icon = -1;
  int32_t order = 0;
  YString helpText;
};

class YPresetUI {
 public:
  virtual ~YPresetUI() = default;
  // Runs the menu modally over window; the chosen entry's command, or a negative value.
  virtual int32_t RunMenu(YControl* window, const YPresetMenuItem* items, int32_t count) = 0;
  virtual void ErrorBox(YControl* window, const YString& message) = 0;
  // A Yes/No question; true for Yes.
  virtual bool QuestionBox(YControl* window, const YString& text) = 0;
  // Buttons in order; the answer is the 1-based position of the pressed one, 0 for none.
  virtual int32_t ChoiceBox(YControl* window, const YString& title, const YString& text,
                            const YStringArray& buttons) = 0;
  virtual void InformationBox(YControl* window, const YString& text) = 0;
  virtual void ViewTextDialog(YControl* window, const YString& title, const YString& text) = 0;
  // The full path of the chosen file (in save mode with the extension appended when the
  // typed name lacks it); false when cancelled.
  virtual bool ChooseFile(YControl* window, const YPresetFileRequest& request, YString& path,
                          YString& infoText) = 0;
  virtual bool ChooseDirectory(YControl* window, const YString& windowName,
                               const YString& title, YString& path) = 0;

  // ---- the preset bar and the presets window, as the manager drives them ----

  // The caption of a bar button (text and stock icon), also on the button control the
  // caption bar made for it, which is laid out again.
  virtual void SetButtonCaption(YCaptionButton* button, const YString& text, int32_t icon) = 0;
  virtual void EnableButton(YCaptionButton* button, bool enabled) = 0;
  // Applies the control's style again and lays it out again: a preset changed what it shows.
  virtual void RestyleControl(YControl* control) = 0;
  // A new caption button on host; null when none could be made.
  virtual YCaptionButton* AddCaptionButton(YControl* host, const YPresetButtonRequest& request) = 0;
  // The event a button's click runs (its argument's sender is the window clicked in).
  virtual YEvent<YEventArgs>* GetClickEvent(YCaptionButton* button) = 0;
  // A new presets window of the manager over parent, not shown yet; null when none is made.
  virtual YPresetsWindow* CreatePresetsWindow(YPresetManager& manager, YControl* parent) = 0;
  // Shows it as a popup that blocks nothing when popup is set or parent's window runs
  // modally, else as a top-level window.
  virtual void ShowPresetsWindow(YPresetsWindow* window, YControl* parent, bool popup) = 0;
  // Whether it has a size and is shown.
  virtual bool IsPresetsWindowShown(YPresetsWindow* window) = 0;
  virtual void DestroyPresetsWindow(YPresetsWindow* window) = 0;
};

// The installed interface; null for none.
YPresetUI*& PresetUI();

// The calls the preset code makes: through the installed interface, else neutral.
namespace presetui {
int32_t RunMenu(YControl* window, const YPresetMenuItem* items, int32_t count);
void ErrorBox(YControl* window, const YString& message);
bool QuestionBox(YControl* window, const YString& text);
int32_t ChoiceBox(YControl* window, const YString& title, const YString& text,
                  const YStringArray& buttons);
void InformationBox(YControl* window, const YString& text);
void ViewTextDialog(YControl* window, const YString& title, const YString& text);
bool ChooseFile(YControl* window, const YPresetFileRequest& request, YString& path,
                YString& infoText);
bool ChooseDirectory(YControl* window, const YString& windowName, const YString& title,
                     YString& path);
void SetButtonCaption(YCaptionButton* button, const YString& text, int32_t icon);
void EnableButton(YCaptionButton* button, bool enabled);
void RestyleControl(YControl* control);
YCaptionButton* AddCaptionButton(YControl* host, const YPresetButtonRequest& request);
YEvent<YEventArgs>* GetClickEvent(YCaptionButton* button);
YPresetsWindow* CreatePresetsWindow(YPresetManager& manager, YControl* parent);
void ShowPresetsWindow(YPresetsWindow* window, YControl* parent, bool popup);
bool IsPresetsWindowShown(YPresetsWindow* window);
void DestroyPresetsWindow(YPresetsWindow* window);

// What the calls above do without an installed interface: the framework's own caption
// buttons, changed in place. An interface that keeps those buttons calls these.
void OwnSetButtonCaption(YCaptionButton* button, const YString& text, int32_t icon);
void OwnEnableButton(YCaptionButton* button, bool enabled);
void OwnRestyleControl(YControl* control);
YCaptionButton* OwnAddCaptionButton(YControl* host, const YPresetButtonRequest& request);
}  // namespace presetui
