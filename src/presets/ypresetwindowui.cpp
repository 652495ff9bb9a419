/*
 * Turns the preset code's requests for menus, boxes, file choices, caption buttons and the presets
 * window into calls on the framework's windows, converting arguments and results on the way.
 * InstallPresetWindows puts one static object behind PresetUI(), through which the preset code
 * reaches these methods. The class adds no fields of its own, so what lasts between calls lives in
 * the windows and buttons handed in. A presets window is made on the heap, given a style before it
 * is first shown, and deleted through the same interface.
 */
#include "presets/ypresetwindowui.h"

#include <cstdio>

#include "core/ymemorybuffer.h"
#include "io/yfilefilters.h"

#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controls/ydirectorytree.h"
#include "gui/controls/yedit.h"
#include "gui/controls/ystatic.h"
#include "gui/filesel/yfiledialogs.h"
#include "gui/filesel/yfileselectionwindow.h"
#include "gui/filesel/ypathselectionwindow.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/yeditdialog.h"
#include "gui/window/ymessagebox.h"
#include "gui/window/ywindowsystem.h"
#include "presets/ycolorschemepresets.h"
#include "gui/style/ytexturedstyle.h"
#include "presets/ypresetswindow.h"
#include "presets/ystyleconfiguration.h"

namespace {

// The import's file selector: the options the preset windows' file choices use.
constexpr uint16_t kImportSelectorOptions = 62;

}  // namespace

int32_t YWindowPresetUI::RunMenu(YControl* window, const YPresetMenuItem* items, int32_t count) {
  YWindowSystem* system = GetWindowSystem();
  // A missing window system and a zero or negative count both return -1 without opening a menu.
  if (system == nullptr || count <= 0) return -1;
  YArray<YMenuEntry> entries;
  for (int32_t i = 0; i < count; ++i) {
    YMenuEntry entry;
    entry.caption = items[i].text;
    entry.tooltip = items[i].tooltip;
    entry.icon = items[i].icon;
    entry.command = items[i].command;
    entries.Add(entry);
  }
  // The result goes back as ShowPopupMenu gives it, with no mapping to an index in items.
  return system->ShowPopupMenu(window, entries);
}

void YWindowPresetUI::ErrorBox(YControl* window, const YString& message) {
  // Without a window system (a host that never opens the editor) the text still shows.
  if (GetWindowSystem() == nullptr) {
    // The %s below reads up to a zero byte, so the converted text must end in one, and Free has to
    // wait until the printing is done.
    YMemoryBuffer text = YString::ToUtf8(message, true);
    std::fprintf(stderr, "Error: %s\n", reinterpret_cast<const char*>(text.data));
    text.Free();
    return;
  }
  ::ErrorBox(window, MessageText(message));
}

bool YWindowPresetUI::QuestionBox(YControl* window, const YString& text) {
  return ::QuestionBox(window, MessageText(text), false);
}

int32_t YWindowPresetUI::ChoiceBox(YControl* window, const YString& title, const YString& text,
                                   const YStringArray& buttons) {
  // The framework's box takes exactly three captions. With two buttons the third stays
  // default-constructed, and a fourth or later button is ignored.
  YCaptionHandle captions[3];
  for (int32_t i = 0; i < 3 && i < buttons.count; ++i) captions[i] = YCaptionHandle(buttons[i], 0);
  const int32_t answer = ::ChoiceBox(window, MessageText(text), captions[0], captions[1],
                                     captions[2], 0, title);
  // A cancelled box is folded into 0 and every other answer passes unchanged, so callers need not
  // know the framework's constant.
  return answer == kChoiceBoxCancelled ? 0 : answer;
}

void YWindowPresetUI::InformationBox(YControl* window, const YString& text) {
  ::InformationBox(window, MessageText(text));
}

// Unlike the boxes above, the text goes in as it is, without MessageText.
void YWindowPresetUI::ViewTextDialog(YControl* window, const YString& title, const YString& text) {
  ::ViewTextDialog(window, title, text);
}

// Both outputs are written only after a choice was made; a cancel leaves path and infoText as they
// were.
bool YWindowPresetUI::ChooseFile(YControl* window, const YPresetFileRequest& request, YString& path,
                                 YString& infoText) {
  YFileFilters filters;
  filters.Add(request.filterName, request.extension);
  // A save request takes the system dialog even when it asks for the field, and infoText then
  // comes back empty.
  if (request.withInfoField && !request.save) {
    // The system's dialog has no room for the text the import puts before every preset's
    // information, so the framework's own window asks, with the field in its custom area.
    YFileSelectionWindow selection(window, request.windowName, false, request.title, &filters, YString(),
                                   kImportSelectorOptions);
    // The field belongs to the panel it is built on, so its text must be read while selection is
    // still in scope.
    auto* info = new YEdit(selection.customPanel, YString("Info"), YString(), false);
    info->SetMultiLine(true);
    info->SetCaption(YString("Add text to information"), 1);
    selection.customPanel->SetClientControl(info);
    SizeDialogFromContent(&selection);
    if (ycontrolwindow::ShowModal(&selection) != kModalAccepted) return false;
    path = selection.GetFullPath();
    infoText = info->GetText();
    return true;
  }
  YString chosen = ShowSystemFileDialog(window, request.save, request.title, &filters);
  if (chosen.IsEmpty()) return false;
  // A name typed without the type's extension still saves as that type, so that the open
  // dialog of the restore lists it again.
  if (request.save && !request.extension.IsEmpty() && !filters.Matches(chosen)) {
    // The extension is appended, not swapped: with extension "abc", a typed "lead.txt" that the
    // filter rejects becomes "lead.txt.abc".
    chosen.Append(YString("."));
    chosen.Append(request.extension);
  }
  path = chosen;
  infoText = YString();
  return true;
}

bool YWindowPresetUI::ChooseDirectory(YControl* window, const YString& windowName, const YString& title,
                                      YString& path) {
  // The selection window belongs to a window; without one there is nothing to show it over.
  if (window == nullptr) return false;
  YPathSelectionWindow selection(window, windowName, title, YString("/"), true);
  // path works both ways: a non-empty value on entry is preselected in the tree, and only then is
  // enableSaveState cleared.
  if (!path.IsEmpty()) {
    selection.tree->flags.enableSaveState = 0;
    selection.tree->SelectPath(path, false);
  }
  if (ycontrolwindow::ShowModal(&selection) != kModalAccepted) return false;
  // An accepted window with an empty choice also returns false, but path has been overwritten by
  // then.
  path = selection.GetChosenPath();
  return !path.IsEmpty();
}

void YWindowPresetUI::SetButtonCaption(YCaptionButton* button, const YString& text, int32_t icon) {
  presetui::OwnSetButtonCaption(button, text, icon);
}

void YWindowPresetUI::EnableButton(YCaptionButton* button, bool enabled) {
  presetui::OwnEnableButton(button, enabled);
}

void YWindowPresetUI::RestyleControl(YControl* control) { presetui::OwnRestyleControl(control); }

YCaptionButton* YWindowPresetUI::AddCaptionButton(YControl* host,
                                                  const YPresetButtonRequest& request) {
  return presetui::OwnAddCaptionButton(host, request);
}

YEvent<YEventArgs>* YWindowPresetUI::GetClickEvent(YCaptionButton* button) {
  // The event is a member of the button, so the pointer is valid only as long as the button. Null
  // in gives null out, to be tested before a handler is added.
  return button != nullptr ? &button->ClickEvent : nullptr;
}

YPresetsWindow* YWindowPresetUI::CreatePresetsWindow(YPresetManager& manager, YControl* parent) {
  // If the constructor throws, the language releases the memory, and the user sees the message
  // here instead of the caller getting the exception. Only a YException is handled this way.
  try {
    return new YPresetsWindow(manager, parent);
  } catch (const YException& error) {
    ::ErrorBox(parent, MessageText(error.message));
    return nullptr;
  }
}

void YWindowPresetUI::ShowPresetsWindow(YPresetsWindow* window, YControl* parent, bool popup) {
  if (window == nullptr) return;
  // A window that already has a style keeps it when shown again. Otherwise the parent's style
  // comes first, and GiveDialogAStyle serves when the parent has none.
  if (window->style == nullptr) {
    if (parent != nullptr && parent->GetStyle() != nullptr) {
      window->SetStyleFrom(parent);
    } else {
      GiveDialogAStyle(window);
    }
  }
  // Over a dialog that runs modally the window must not block it, nor be blocked by it.
  YControl* modal = YControl::GetModalWindow();
  // True when the parent sits in the very window that is running modally; a modal window elsewhere
  // does not count.
  const bool parentModal = modal != nullptr && parent != nullptr && parent->window == modal;
  if (popup || parentModal) {
    ycontrolwindow::ShowModeless(window);
  } else {
    ycontrolwindow::ShowWindow(window);
  }
}

bool YWindowPresetUI::IsPresetsWindowShown(YPresetsWindow* window) {
  // A window with zero width or height counts as not shown, whatever IsShown says.
  return window != nullptr && window->size.x > 0 && window->size.y > 0 && window->IsShown();
}

// Deleting null does nothing, so the null of a failed CreatePresetsWindow may be passed.
void YWindowPresetUI::DestroyPresetsWindow(YPresetsWindow* window) { delete window; }

namespace {

YControl* MakeColorSettings(YControl* requester, YTexturedStyle* style) {
  return new YColorSettingsWindow(requester, style);
}

}  // namespace

void InstallPresetWindows() {
  // Made on the first call and kept until the process ends, so the stored pointer stays valid; a
  // repeated call stores the same address.
  static YWindowPresetUI ui;
  PresetUI() = &ui;
  InstallColorSchemeReader();
  YTexturedStyle::InstalledColorSettingsMaker() = &MakeColorSettings;
}
