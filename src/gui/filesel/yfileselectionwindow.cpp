/*
 * Builds a modal file dialog around a YFileSelector and turns its folder, its current file and the
 * typed name into one full path. The tree's current node is the source for the folder; the path
 * edit only mirrors it and feeds typed folders back through NavigateTo. Ok and a double click both
 * end in Finish, which asks before an existing file is overwritten and then closes the window.
 * Callers read GetFullPath while the window object still exists. SetFileName and NavigateTo,
 * called with explicitly true before the stored state is loaded, keep that state from replacing
 * the caller's choice.
 */
#include "gui/filesel/yfileselectionwindow.h"

#include <climits>

#include "gui/controls/ybutton.h"
#include "gui/controls/ydirectorytree.h"
#include "gui/controls/yedit.h"
#include "gui/controls/yfilelistbox.h"
#include "gui/controls/yfileselector.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/controls/ysplitter.h"
#include "gui/controls/ystatic.h"
#include "gui/filesel/ywindowids.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/ymessagebox.h"
#include "io/yfile.h"
#include "io/yxmlitem.h"
#include "plugin/yiconnames.h"

namespace {

YString Ascii(const char* text) { return YString::ConstructFromAscii(text); }

bool SameNoCase(const YString& a, const YString& b) { return a.CompareNoCase(0, b, 0, INT_MAX) == 0; }

// An optional "-" and decimal digits, up to the first other character.
int32_t ParseLeadingInteger(const YString& text) {
  int32_t i = 0;
  bool negative = false;
  if (i < text.GetLength() && text.GetAt(i) == u'-') {
    negative = true;
    ++i;
  }
  int64_t value = 0;
  for (; i < text.GetLength() && text.GetAt(i) >= u'0' && text.GetAt(i) <= u'9'; ++i) {
    value = value * 10 + (text.GetAt(i) - u'0');
    // Tested after each digit, so value stays below about ten times INT_MAX and cannot overflow 64
    // bits. "12a" gives 12, an empty text 0, "-5" gives -5 and "2147483648" gives -1, which the
    // caller refuses like any negative index.
    if (value > INT_MAX) return -1;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

YCaptionHandle IconCaption(const char* icon) {
  YCaptionHandle caption(YString(), 24);
  caption.Edit().SetStandardIcon(FindIconName(Ascii(icon)));
  return caption;
}

// A row control with the label at its left; side gives the window's new side layout that
// holds it (none for -1).
YControl* LabelledRow(YControl* window, const char* name, const char* labelName, const char* label, int32_t side) {
  auto* row = new YControl(window, Ascii(name));
  row->controlType = kControlNoBackground;
  row->flags.autoMinimalWidth = 1;
  row->flags.autoMinimalHeight = 1;
  row->layoutRatio = {100, 0};
  // The label has to stay the row's first child: the constructor links the path edit to it through
  // GetChild(0).
  auto* caption = new YLabel(row, Ascii(labelName), YCaptionHandle(Ascii(label), 24));
  caption->layoutRatio.x = 0;
  (new YSideLayout(row, YSideLayout::kLeft))->AddControl(caption);
  if (side >= 0) (new YSideLayout(window, side))->AddControl(row);
  return row;
}

const char* const kWindowHelp =
    "<name>File selection window</name> serves to select a file to save or load data. You can see a file selector in "
    "the middle of the window. The file selector contains a directory tree that you use to move across the file "
    "system. In many cases the range is limited to a sub-tree to maintain better organisation. Next to the tree you "
    "can see the list of files present in the selected directory. There is a splitter between both of them that you "
    "can use to change the width of both of the lists.";

}  // namespace

YFileSelectionWindow::YFileSelectionWindow(YControl* parentControl, const YString& windowName, bool saveMode,
                                           const YString& title, const YFileFilters* filterList,
                                           const YString& rootPath, uint16_t selectorOptions)
    : YWindowControl(nullptr, yfilesel::PrefixedId("File_", windowName)), filters(filterList) {
  controlType = kControlWindow;
  ycontrolwindow::CreateWindow(this, DialogOwnerWindow(parentControl), title, 1, YPoint{}, YExtent{1, 1}, false);
  GiveDialogAStyle(this);
  flags.saveSubControlState = 0;
  flags.saveOnlyIfAccepted = 1;
  // Set before the first IsSaveMode call below, which decides whether the file name row is made.
  // In open mode fileNameEdit stays null, so code that uses it must test the mode or the pointer
  // first.
  if (saveMode) options |= kOptionSaveMode;
  minimalClientSize.x = 600;
  SetHelp(Ascii(kWindowHelp));

  // A row of its own, whose client area the edit takes between the label and the button.
  YControl* pathRow = LabelledRow(this, "pathrow", "pathlabel", "Path", YSideLayout::kTop);
  pathEdit = new YEdit(pathRow, Ascii("path"), YString(), false);
  pathEdit->layoutBorder.y = 4;
  pathEdit->enterEvent.AddHandler(this, &YFileSelectionWindow::OnPathEntered);
  pathEdit->SetHelp(Ascii("<name>Path</name> contains the current path. Write a different one and press Enter to jump into it."));
  pathEdit->linkedControl = pathRow->GetChild(0);
  pathRow->SetClientControl(pathEdit);
  auto* locate = new YButton(pathRow, YString(), IconCaption("search"));
  locate->layoutRatio.x = 0;
  locate->minimalClientSize.x = 50;
  locate->buttonClickEvent.AddHandler(this, &YFileSelectionWindow::OnLocate);
  locate->SetHelp(Ascii("<name><img icon=search> Locate</name> button shows the selected folder in system explorer/finder."));
  (new YSideLayout(pathRow, YSideLayout::kRight))->AddControl(locate);

  selector = new YFileSelector(this, Ascii("fileselector"), rootPath, filters, selectorOptions);
  selector->SetMinimalRows(16);
  SetClientControl(selector);
  selector->folderChangedEvent.AddHandler(this, &YFileSelectionWindow::ShowCurrentFolder);
  selector->fileClickedEvent.AddHandler(this, &YFileSelectionWindow::OnFileClicked);
  selector->fileChosenEvent.AddHandler(this, &YFileSelectionWindow::OnFileChosen);

  YControl* fileNameRow = nullptr;
  if (IsSaveMode()) {
    fileNameRow = LabelledRow(this, "filenamerow", "filenamelabel", "Filename", -1);
    fileNameEdit = new YEdit(fileNameRow, Ascii("filename"), YString(), false);
    fileNameEdit->layoutBorder = {4, 4};
    fileNameEdit->SetHelp(
        Ascii("<name>Filename</name> contains the current filename into which to save data. It is modified "
              "automatically when you select an existing file or you can modify it manually."));
    fileNameRow->SetClientControl(fileNameEdit);
  }
  // With no filter or a single one there is nothing to choose, so filterButton stays null and the
  // later uses test for that.
  if (FilterCount() > 1) {
    filterButton = new YButton(this, Ascii("filter"), YCaptionHandle(Ascii("Filter"), 24));
    filterButton->buttonClickEvent.AddHandler(this, &YFileSelectionWindow::OnFilterButton);
    filterButton->SetHelp(
        Ascii("<name>Filter</name> button changes the current filter, which modifies the set of files shown in the "
              "file list based on their extension."));
  }
  customPanel = new YPanel(this, Ascii("custom"), false);

  okButton = new YButton(this, Ascii("ok"), YCaptionHandle(Ascii("Ok"), 24));
  okButton->SetDefaultButton();
  okButton->minimalClientSize.y = 24;
  okButton->buttonClickEvent.AddHandler(this, &YFileSelectionWindow::OnOk);
  cancelButton = new YButton(this, Ascii("cancel"), YCaptionHandle(Ascii("Cancel"), 24));
  cancelButton->minimalClientSize.y = 24;
  cancelButton->modalValue = kModalCancelled;

  // The bottom layouts are added from the window's edge upwards: the Ok and Cancel row lies
  // lowest, then the caller's panel, the filter button and the file name row. Changing the order
  // of these statements changes the order on screen.
  auto* buttons = new YSideLayout(this, YSideLayout::kBottom);
  buttons->AddControlDefault(okButton);
  buttons->AddControlDefault(cancelButton);
  (new YSideLayout(this, YSideLayout::kBottom))->AddControlDefault(customPanel);
  if (filterButton != nullptr) (new YSideLayout(this, YSideLayout::kBottom))->AddControlDefault(filterButton);
  if (fileNameRow != nullptr) (new YSideLayout(this, YSideLayout::kBottom))->AddControl(fileNameRow);

  // Without the button the selector keeps the whole filter list it was constructed with, and
  // currentFilter stays empty. The call comes before the sizing, so the button's caption already
  // shows the full filter label.
  if (filterButton != nullptr) ApplyFilter();
  // Measured while the automatic minimal widths are still on; the code below switches them off
  // only afterwards.
  SizeDialogFromContent(this);
  // The rows and the selector take the window's width, not only what their contents ask.
  for (YControl* wide : {pathEdit->parent, static_cast<YControl*>(pathEdit), static_cast<YControl*>(selector),
                         static_cast<YControl*>(selector->splitter), static_cast<YControl*>(selector->tree),
                         static_cast<YControl*>(selector->list)}) {
    wide->flags.autoMinimalWidth = 0;
  }
  if (fileNameEdit != nullptr) {
    fileNameEdit->parent->flags.autoMinimalWidth = 0;
    fileNameEdit->flags.autoMinimalWidth = 0;
  }
  if (IsSaveMode()) {
    fileNameEdit->SetFocus();
  } else {
    selector->list->SetFocus();
  }
  // Fills the path edit with the starting folder, as no folder change has to happen before the
  // window is shown. The handler ignores its argument, so null will do.
  ShowCurrentFolder(nullptr);
}

int32_t YFileSelectionWindow::FilterCount() const { return filters != nullptr ? filters->filters.GetCount() : 0; }

// GetFileName appends this extension and PutFileName strips it, so both must go by the same rule.
// A filter with only "wav" gives "wav"; one with "wav" and "flac" gives an empty text, and the
// name edit then holds the complete name.
YString YFileSelectionWindow::SingleExtension() const {
  if (filterIndex < 0 || filterIndex >= FilterCount()) return YString();
  const YFileFilter* filter = filters->filters[filterIndex];
  return filter->extensions.GetCount() == 1 ? filter->extensions[0] : YString();
}

YString YFileSelectionWindow::GetFilterLabel(int32_t index) const {
  if (index < 0 || index >= FilterCount()) return YString();
  const YFileFilter* filter = filters->filters[index];
  const YString joined = filter->extensions.JoinWith(Ascii(";"));
  YString label = filter->name;
  if (!joined.IsEmpty()) {
    label.Append(Ascii(" ("));
    label.Append(joined);
    label.Append(Ascii(")"));
  }
  return label;
}

// Narrows the selector to the chosen filter by copying that one entry into currentFilter. That is
// a member and not a local, so the pointer given to the selector stays valid as long as the window
// does. filterIndex must be within the list here, as the lookup is not checked; it starts at 0,
// and OnFilterMenu and LoadWindowState check the range before they set it.
void YFileSelectionWindow::ApplyFilter() {
  if (FilterCount() == 0) {
    selector->SetFilters(nullptr);
    if (filterButton != nullptr) filterButton->SetVisible(false);
    return;
  }
  // Emptied first, or the filters chosen earlier would stay in the list beside the new one.
  currentFilter.filters.Clear();
  const YFileFilter* chosen = filters->filters[filterIndex];
  currentFilter.Add(chosen->name, chosen->extensions.JoinWith(Ascii(";")));
  selector->SetFilters(&currentFilter);
  if (filterButton != nullptr) {
    filterButton->SetVisible(true);
    filterButton->SetCaption(YCaptionHandle(GetFilterLabel(filterIndex), 24));
  }
}

void YFileSelectionWindow::OnFilterButton(YControlPositionArgs* args) {
  static_cast<void>(args);
  if (FilterCount() < 2) return;
  // Run as a local modal menu, as the tree's menus are: the choice arrives before the
  // window can change under it.
  YPopupMenu menu(this, Ascii("FilterMenu"));
  menu.SetStyleFrom(this);
  // Each item carries the filter's index as its value, which is what OnFilterMenu expects.
  for (int32_t i = 0; i < FilterCount(); ++i) menu.AddItem(new YMenuItem(GetFilterLabel(i), YString(), -1, i));
  if (menu.ShowMenuModal() != YPopupMenu::kChosen) return;
  OnFilterMenu(menu.chosenValue);
}

void YFileSelectionWindow::OnFilterMenu(int64_t value) {
  if (value < 0 || value >= FilterCount()) return;
  filterIndex = static_cast<int32_t>(value);
  ApplyFilter();
}

// When opening, the name comes from the list and is empty without a current file. When saving, it
// is the typed text plus the filter's single extension: "take1" under a "wav" filter gives
// "take1.wav", while under a filter with two extensions it stays "take1".
YString YFileSelectionWindow::GetFileName() const {
  if (!IsSaveMode()) {
    const YFileListBoxItem* item = selector->list->GetCurrentFileItem();
    return item != nullptr ? item->name : YString();
  }
  YString itemName = fileNameEdit->GetText();
  const YString extension = SingleExtension();
  if (!extension.IsEmpty()) {
    itemName.Append(Ascii("."));
    itemName.Append(extension);
  }
  return itemName;
}

// Computed anew on each call from the tree, the list and the edit, so the result changes as soon
// as the user moves on. Nothing here checks that the file exists; OnOk and Finish do that.
YString YFileSelectionWindow::GetFullPath() const {
  const YDirectoryTreeNode* node = selector->tree->GetCurrentNode();
  return YFile::CombinePath(selector->tree->GetPath(node), GetFileName());
}

// Only for save mode, since fileNameEdit is null otherwise; the callers test the mode first.
void YFileSelectionWindow::PutFileName(const YString& fileName) {
  YString shown = fileName;
  const YString extension = SingleExtension();
  if (!extension.IsEmpty() && SameNoCase(YFile::GetExtension(fileName), extension)) {
    // The extra 1 is the dot. "Kick.WAV" under a "wav" filter has 8 characters, so 8 - 3 - 1 = 4
    // are kept and the edit shows "Kick"; "Kick.txt" is shown whole.
    shown = fileName.Mid(0, fileName.GetLength() - extension.GetLength() - 1);
  }
  fileNameEdit->SetText(shown);
  // The whole name is selected, so typing replaces it at once.
  fileNameEdit->SetSelection(0, shown.GetLength());
}

void YFileSelectionWindow::TakeFileNameFromList() {
  if (!IsSaveMode()) return;
  const YFileListBoxItem* item = selector->list->GetCurrentFileItem();
  // Without a current file the name edit is emptied.
  PutFileName(item != nullptr ? item->name : YString());
}

// The name is matched exactly, case included, and the first match is selected. Without a match the
// list keeps its selection, but in save mode the name still goes into the edit, so a file that
// does not exist yet can be proposed.
void YFileSelectionWindow::SetFileName(const YString& fileName, bool explicitly) {
  YFileListBox* list = selector->list;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    if (static_cast<YFileListBoxItem*>(list->GetItem(i))->name == fileName) {
      list->SelectItem(i, false);
      break;
    }
  }
  // LoadWindowState tests this flag before it restores the selector and the stored name, so an
  // explicit name has to be set before the state is loaded.
  selector->flags.enableSaveState = explicitly ? 0 : 1;
  if (IsSaveMode()) PutFileName(fileName);
}

void YFileSelectionWindow::NavigateTo(const YString& relativeFolder, bool explicitly) {
  const YString full = YFile::CombinePath(selector->tree->GetPath(nullptr), relativeFolder);
  // Leaves before anything changes, the save flag included, so a missing folder given explicitly
  // does not block the stored one.
  if (!YFile::DirectoryExists(full)) return;
  selector->SelectPath(relativeFolder, YString());
  ShowCurrentFolder(nullptr);
  // A cleared flag makes LoadWindowState skip both the stored root and the stored folder.
  pathEdit->flags.enableSaveState = explicitly ? 0 : 1;
}

void YFileSelectionWindow::ShowCurrentFolder(YEventArgs* args) {
  static_cast<void>(args);
  const YDirectoryTreeNode* node = selector->tree->GetCurrentNode();
  pathEdit->SetText(node != nullptr ? node->GetRelativePath() : YString());
}

void YFileSelectionWindow::OnPathEntered(YEventArgs* args) {
  static_cast<void>(args);
  // A full path is taken as it is and reached inside the root; anything else is a folder
  // below the root, as the edit shows it.
  const YString typed = pathEdit->GetText();
  const YString root = selector->tree->GetPath(nullptr);
  YString relative = typed;
  if (!typed.IsEmpty() && typed.GetAt(0) == u'/') {
    if (root.IsEmpty()) {
      relative = typed;
    } else {
      // Below the root "/home/music", a typed "/home/music/drums" becomes "drums". A result that
      // still begins with a slash could not be expressed below the root; the method then returns
      // with the tree unmoved and the typed text left in the edit.
      relative = YFile::GetRelativePath(YFile::GetAbsolutePath(typed), root);
      if (!relative.IsEmpty() && relative.GetAt(0) == u'/') return;  // outside the root
    }
  }
  NavigateTo(relative, false);
}

void YFileSelectionWindow::OnLocate(YControlPositionArgs* args) {
  static_cast<void>(args);
  YFile::ExecuteWWW(selector->tree->GetPath(selector->tree->GetCurrentNode()));
}

void YFileSelectionWindow::OnFileClicked(YControlPositionArgs* args) {
  static_cast<void>(args);
  // A click that leaves no current file must not reach TakeFileNameFromList, which would wipe the
  // name the user typed.
  if (selector->list->GetCurrentFileItem() != nullptr) TakeFileNameFromList();
}

void YFileSelectionWindow::OnFileChosen(YEventArgs* args) {
  static_cast<void>(args);
  // The name has to be taken over first: in save mode Finish builds its path from the edit, not
  // from the list.
  TakeFileNameFromList();
  YEventArgs posted;
  posted.sender = this;
  // Posted to the queue and not run here, so the handlers are called later, outside the list's own
  // double click handling.
  changeEvent.Post(&GlobalEventQueue, &posted);
  ChoiceEvent.Post(&GlobalEventQueue, &posted);
  Finish(kModalAccepted);
}

void YFileSelectionWindow::OnOk(YControlPositionArgs* args) {
  static_cast<void>(args);
  const YString path = GetFullPath();
  // Opening needs a path that exists, saving also takes a new name, and neither accepts a folder.
  // An existing file is no obstacle when saving, because Finish asks about it.
  if ((IsSaveMode() || YFile::Exists(path)) && !YFile::IsDirectory(path)) {
    ExecuteOnChange(this);
    Finish(kModalAccepted);
    return;
  }
  InformationBox(this, MessageText(Ascii("You have to select a file.")));
}

void YFileSelectionWindow::Finish(int32_t result) {
  // The question belongs only to an accepted save; cancelling and opening go straight to
  // CloseWindow.
  if (result == kModalAccepted && IsSaveMode()) {
    const YString path = GetFullPath();
    if (YFile::Exists(path)) {
      // The path goes in as plain text, so markup characters in a name cannot change the
      // question.
      YString question = Ascii("Are you sure you want to rewrite the file?\n\n");
      question.Append(path);
      // Refusing returns without closing, so the dialog stays open and the user can pick another
      // name.
      if (!QuestionBox(this, MessageText(question), true)) return;
    }
  }
  CloseWindow(result);
}

// The attribute names and sub-items written here are the ones LoadWindowState looks up, so the two
// methods must be changed together.
bool YFileSelectionWindow::SaveWindowState(YXmlItem& state) {
  YWindowControl::SaveWindowState(state);
  selector->SaveWindowState(*state.GetOrAddSubItem(Ascii("Selector")));
  customPanel->SaveWindowState(*state.GetOrAddSubItem(Ascii("Custom")));
  if (FilterCount() > 1) {
    YVariant index;
    index.SetInt32(filterIndex);
    state.SetAttribute(YHashedName(Ascii("filterindex")), index);
  }
  // Stored only when the window was opened without a root; a root given by the caller is not part
  // of the remembered state.
  if (selector->rootPathWasEmpty) {
    state.SetAttribute(YHashedName(Ascii("RootPath")), yfilesel::TextValue(selector->tree->GetPath(nullptr)));
  }
  const YDirectoryTreeNode* node = selector->tree->GetCurrentNode();
  state.SetAttribute(YHashedName(Ascii("Path")), yfilesel::TextValue(node != nullptr ? node->GetRelativePath() : YString()));
  // Stored with its extension: a typed "kick" under a "wav" filter is saved as "kick.wav", and
  // PutFileName strips it again on loading.
  state.SetAttribute(YHashedName(Ascii("FileName")), yfilesel::TextValue(GetFileName()));
  return true;
}

// The order of the steps matters. The filter comes before the name, because its single extension
// decides how the name is shown. The root comes before the folder, which is relative to it, and
// the folder before the file, which is looked up in the list of the folder then shown.
void YFileSelectionWindow::LoadWindowState(const YXmlItem& state) {
  YWindowControl::LoadWindowState(state);
  if (selector->flags.enableSaveState) {
    if (const YXmlItem* sub = state.FindSubItem(Ascii("Selector"))) selector->LoadWindowState(*sub);
  }
  if (const YXmlItem* sub = state.FindSubItem(Ascii("Custom"))) customPanel->LoadWindowState(*sub);
  const YHashedName indexKey(Ascii("filterindex"));
  if (FilterCount() > 1 && state.HasAttribute(indexKey)) {
    // The state file is outside input: an index past the list keeps the filter in use.
    const int32_t stored = ParseLeadingInteger(state.GetAttributeText(indexKey, YString()));
    // With three filters a stored "7" is ignored, and so is the -1 that stands for a number too
    // large.
    if (stored >= 0 && stored < FilterCount()) {
      filterIndex = stored;
      ApplyFilter();
    }
  }
  // Lets the list's selection follow the name already in the edit, compared with the extension
  // GetFileName adds.
  if (IsSaveMode()) {
    const YString itemName = GetFileName();
    YFileListBox* list = selector->list;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      if (static_cast<YFileListBoxItem*>(list->GetItem(i))->name == itemName) {
        list->SelectItem(i, false);
        break;
      }
    }
  }
  // Cleared by an explicit NavigateTo, in which case the folder the caller asked for stays.
  if (pathEdit->flags.enableSaveState) {
    const YHashedName rootKey(Ascii("RootPath"));
    if (selector->rootPathWasEmpty && state.HasAttribute(rootKey)) {
      selector->SetRootPath(state.GetAttributeText(rootKey, YString()), true);
    }
    const YHashedName pathKey(Ascii("Path"));
    // A remembered folder that no longer exists is ignored by NavigateTo, and the window stays
    // where it is.
    if (state.HasAttribute(pathKey)) NavigateTo(state.GetAttributeText(pathKey, YString()), false);
  }
  const YHashedName nameKey(Ascii("FileName"));
  if (selector->flags.enableSaveState && state.HasAttribute(nameKey)) {
    SetFileName(state.GetAttributeText(nameKey, YString()), true);
  }
}
