/*
 * Builds a window over one preset section on disk and turns its buttons into file and plug-in
 * calls. The two lists are views of folderNames and presetNames: a refresh reads the disk,
 * rebuilds the name array and refills the list, and the getters map the selected row back into
 * that array. Array and list must therefore change together. Folders come before presets, because
 * the preset list is read from whichever folder is selected. The button handlers catch YException,
 * show it in an error box and then read the lists again.
 */
#include "product/ypresetbrowser.h"

#include "core/yexception.h"
#include "core/yfold.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ycaptionlistitem.h"
#include "gui/controls/ydialogbuttons.h"
#include "gui/controls/ylistbox.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/yeditdialog.h"
#include "gui/window/ymessagebox.h"
#include "io/yfile.h"
#include "io/yfilefilters.h"
#include "product/ycustomplugin.h"

namespace {

using Action = void (YPresetBrowser::*)(YControlPositionArgs*);

// An empty section id gives "Presets"; an id of "fx" gives "Presets for FX". The copy is
// upper-cased because sectionId is const and the caller's text must stay as it is.
YString BrowserTitle(const YString& sectionId) {
  YString title("Presets");
  if (sectionId.IsEmpty()) return title;
  YString upper = sectionId;
  upper.MakeUpper();
  title.Append(YString(" for "));
  title.Append(upper);
  return title;
}

YListBox* MakeList(YControl* parent, const char* name) {
  auto* list = new YListBox(parent, YString::ConstructFromAscii(name));
  list->SetSource(new YPointerListSource(true), true);
  return list;
}

// Replaces the whole item source instead of editing the old one, so rows always match texts by
// index. current is a row index; RefreshPresets passes -1 when no row matches.
void Fill(YListBox* list, const YStringArray& texts, int32_t current) {
  auto* source = new YPointerListSource(true);
  for (int32_t i = 0; i < texts.count; ++i) source->Add(new YCaptionListItem(texts[i]));
  list->SetSource(source, true);
  list->SetCurrentItem(current, false);
  list->Refresh();
}

void AddButton(YControl* parent, YSideLayout* row, const char* text, YPresetBrowser* browser,
               Action action) {
  auto* button = new YButton(parent, YString::ConstructFromAscii(text),
                             YCaptionHandle(YString::ConstructFromAscii(text), 0));
  button->flags.autoMinimalWidth = 1;
  button->flags.autoMinimalHeight = 1;
  button->buttonClickEvent.AddHandler(browser, action);
  row->AddControlDefault(button);
}

bool SameName(const YString& a, const YString& b) { return CompareFoldedTexts(a, b) == 0; }

}  // namespace

// The window gets no parent control; parentControl only serves to find the owner window. The
// plug-in is kept as a plain pointer that the handlers use, so it must outlive the browser.
YPresetBrowser::YPresetBrowser(YControl* parentControl, CustomPlugin* owner, const YString& section)
    : YWindowControl(nullptr, YString("Presets")), plugin(owner), sectionId(section) {
  controlType = kControlWindow;
  // The window starts at 1 by 1, and ShowPresetBrowser sizes it from its content once the controls
  // below exist.
  ycontrolwindow::CreateWindow(this, DialogOwnerWindow(parentControl), BrowserTitle(section), 1,
                               YPoint{}, YExtent{1, 1}, false);
  minimalClientSize = {300, 300};
  plugin->GetPresetFolder(rootFolder, sectionId, false);
  // Creates the section root before the first listing, so a section with no presets saved yet
  // still has a folder to read.
  YFile::CreatePath(rootFolder);
  foldersEnabled = CustomPlugin::GetPresetFolderCount(*plugin->guiDescription) != 0;

  // Without folders, foldersList stays null. RefreshFolders and GetSelectedFolder test for that,
  // and everything then works on the section root.
  if (foldersEnabled) {
    foldersList = MakeList(this, "Folders");
    foldersList->SetCaption(YString("Folders"), 1);
    foldersList->selectEvent.AddHandler(this, &YPresetBrowser::OnFolderSelected);
    auto* row = new YSideLayout(foldersList, YSideLayout::kBottom);
    AddButton(foldersList, row, "New", this, &YPresetBrowser::OnNewFolder);
  }
  presetsList = MakeList(this, "Presets");
  if (foldersEnabled) presetsList->SetCaption(YString("Presets"), 1);
  presetsList->activateEvent.AddHandler(this, &YPresetBrowser::OnActivated);
  auto* row = new YSideLayout(presetsList, YSideLayout::kBottom);
  AddButton(presetsList, row, "Load", this, &YPresetBrowser::OnLoad);
  AddButton(presetsList, row, "New", this, &YPresetBrowser::OnNewPreset);
  AddButton(presetsList, row, "Replace", this, &YPresetBrowser::OnReplace);
  AddButton(presetsList, row, "Delete", this, &YPresetBrowser::OnDelete);
  AddCloseButton(this);

  if (foldersEnabled) {
    auto* lists = new YLinearLayout(this, YLinearLayout::kRow);
    lists->AddControlDefault(foldersList);
    lists->AddControlDefault(presetsList);
    // Must precede RefreshPresets, which asks the folder list for its selection to know which
    // directory to read.
    RefreshFolders();
  } else {
    SetClientControl(presetsList);
  }
  RefreshPresets();
}

void YPresetBrowser::ShowError(const YString& message) { ErrorBox(this, MessageText(message)); }

void YPresetBrowser::RefreshFolders() {
  if (foldersList == nullptr) return;
  YStringArray listed;
  YFile::GetFileList(true, false, rootFolder, rootFolder, false, listed, nullptr, nullptr);
  folderNames.Clear();
  for (int32_t i = 0; i < listed.count; ++i) {
    // "@" folders hold the named sections' presets.
    if (listed[i].GetLength() > 0 && listed[i].GetAt(0) != u'@') folderNames.Add(listed[i]);
  }
  YStringArray texts;
  // Row 0 is the section root and has no entry in folderNames, so list rows run one ahead of that
  // array.
  texts.Add(YString("Root"));
  int32_t current = 0;
  const YString folder = plugin->CurrentPresetFolder(sectionId);
  for (int32_t i = 0; i < folderNames.count; ++i) {
    texts.Add(folderNames[i]);
    // The first match wins, since current leaves 0 once set. With folders "Bass" and "Lead" and
    // "Lead" current, i is 1 and row 2 is selected. With no match, row 0, the root, stays
    // selected.
    if (current == 0 && !folder.IsEmpty() && SameName(folderNames[i], folder)) current = i + 1;
  }
  Fill(foldersList, texts, current);
}

YString YPresetBrowser::GetSelectedFolder() const {
  if (foldersList == nullptr) return YString();
  const int32_t k = foldersList->GetCurrentItem();
  // Undoes the one-row shift: row 2 gives folderNames[1]. Row 0, a negative row or one past the
  // end gives an empty name, which callers take as the section root.
  return k >= 1 && k - 1 < folderNames.count ? folderNames[k - 1] : YString();
}

YString YPresetBrowser::GetSelectedPreset() const {
  const int32_t k = presetsList->GetCurrentItem();
  // Preset rows have no extra first entry, so the row is the index itself.
  return k >= 0 && k < presetNames.count ? presetNames[k] : YString();
}

void YPresetBrowser::RefreshPresets() {
  const YString folder = GetSelectedFolder();
  const YString path = folder.IsEmpty() ? rootFolder : YFile::CombinePath(rootFolder, folder);
  YStringArray listed;
  YFileFilters presetFiles;
  presetFiles.Add(YString("Presets"), YString("preset"));
  YFile::GetFileList(false, true, path, path, false, listed, &presetFiles, nullptr);
  presetNames.Clear();
  const YString& current = plugin->CurrentPresetName(sectionId);
  int32_t currentRow = -1;
  for (int32_t i = 0; i < listed.count; ++i) {
    presetNames.Add(YFile::GetNameWithoutExtension(YFile::GetFileName(listed[i])));
    // Each listed file adds exactly one name, so i is also the row. Unlike the folder match, this
    // one uses == and not the folded comparison.
    if (currentRow < 0 && presetNames[presetNames.count - 1] == current) currentRow = i;
  }
  Fill(presetsList, presetNames, currentRow);
}

void YPresetBrowser::OnFolderSelected(YEventArgs*) { RefreshPresets(); }

void YPresetBrowser::OnActivated(YEventArgs*) { OnLoad(nullptr); }

void YPresetBrowser::OnNewFolder(YControlPositionArgs*) {
  YString itemName;
  if (!EditDialog(this, YString("Create new preset folder"), itemName)) return;
  try {
    // The same checks as a preset's path: the folder stays inside the section root.
    YString checked;
    // Called only for its checks: the path it builds is not used, and "x" just fills the preset
    // name argument. An exception here skips the folder creation below.
    plugin->GetPresetFilePath(checked, itemName, YString("x"), sectionId);
    YFile::CreatePath(YFile::CombinePath(rootFolder, itemName));
  } catch (const YException& error) {
    ShowError(error.message);
  }
  // Runs after a failure too. It selects the plug-in's current folder again, not the new one, so
  // the presets must be read again after it.
  RefreshFolders();
  RefreshPresets();
}

void YPresetBrowser::OnLoad(YControlPositionArgs*) {
  if (presetNames.count == 0) return;
  const YString preset = GetSelectedPreset();
  if (preset.IsEmpty()) return;
  try {
    // LoadPresetFile is given only the section, so the folder and name to load must be stored in
    // the plug-in first.
    plugin->CurrentPresetFolder(sectionId) = GetSelectedFolder();
    plugin->CurrentPresetName(sectionId) = preset;
    plugin->LoadPresetFile(sectionId);
    // The presets button shows the loaded name.
    plugin->InvalidateEditor();
  } catch (const YException& error) {
    ShowError(error.message);
  }
  RefreshPresets();
}

void YPresetBrowser::OnNewPreset(YControlPositionArgs*) {
  YString itemName;
  if (!EditDialog(this, YString("Create new preset"), itemName)) return;
  try {
    plugin->SavePresetFile(GetSelectedFolder(), itemName, sectionId);
  } catch (const YException& error) {
    ShowError(error.message);
  }
  RefreshPresets();
}

// preset is filled before the question is asked, so it holds a name even when the user answers No.
// Callers must go by the return value.
bool YPresetBrowser::AskAboutSelected(const char* verb, YString& preset) {
  if (presetNames.count == 0) return false;
  preset = GetSelectedPreset();
  if (preset.IsEmpty()) return false;
  YString question("Are you sure you want to ");
  question.Append(YString::ConstructFromAscii(verb));
  question.Append(YString(" preset '"));
  question.Append(preset);
  question.Append(YString("'?"));
  return QuestionBox(this, MessageText(question), false);
}

void YPresetBrowser::OnReplace(YControlPositionArgs*) {
  YString preset;
  if (!AskAboutSelected("replace", preset)) return;
  try {
    plugin->SavePresetFile(GetSelectedFolder(), preset, sectionId);
  } catch (const YException& error) {
    ShowError(error.message);
  }
  RefreshPresets();
}

void YPresetBrowser::OnDelete(YControlPositionArgs*) {
  YString preset;
  if (!AskAboutSelected("delete", preset)) return;
  try {
    YString path;
    // Uses the plug-in's own path building, so the deleted file is found by the same folder, name
    // and section rules.
    plugin->GetPresetFilePath(path, GetSelectedFolder(), preset, sectionId);
    YFile::Delete(path);
  } catch (const YException& error) {
    ShowError(error.message);
  }
  RefreshPresets();
}

void ShowPresetBrowser(YPresetBrowser*& browser, YControl* parent, CustomPlugin* plugin,
                       const YString& sectionId) {
  if (browser != nullptr) {
    const bool shown = browser->size.x > 0 && browser->size.y > 0 && browser->IsShown();
    YPresetBrowser* old = browser;
    // The caller's pointer is cleared before the delete, so it never refers to a browser being
    // destroyed.
    browser = nullptr;
    if (old->flags.hasNativeWindow) ycontrolwindow::HideWindow(old);
    delete old;
    // A browser that was on screen is only closed. One that was hidden or had no size is
    // discarded, and a new one opens in the same call.
    if (shown) return;
  }
  try {
    browser = new YPresetBrowser(parent, plugin, sectionId);
    GiveDialogAStyle(browser);
    SizeDialogFromContent(browser);
    ycontrolwindow::ShowWindow(browser);
  } catch (const YException& error) {
    // If the constructor threw, browser is still null and the delete does nothing. If a later step
    // threw, this frees the half-prepared window, so the error box goes over parent.
    delete browser;
    browser = nullptr;
    ErrorBox(parent, MessageText(error.message));
  }
}
