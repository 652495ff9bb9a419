/*
 * Joins a folder tree and a file list in a splitter and keeps the list showing the tree's current
 * folder. Folder changes, new filters, a new root and selection by path all pass through
 * RefreshFileList, which empties and disables the list when the folder does not exist. Clicks and
 * folder changes are forwarded to this control's own events, while general changes and a chosen
 * file are posted to the global queue. Paths are selected relative to the tree's root.
 */
#include "gui/controls/yfileselector.h"

#include <climits>

#include "core/yexception.h"
#include "gui/controlbase/ycontrolarrays.h"
#include "gui/controls/ydirectorytree.h"
#include "gui/controls/yfilelistbox.h"
#include "gui/controls/ysplitter.h"
#include "io/yfile.h"
#include "io/yfilefilters.h"

namespace {

YString Ascii(const char* text) { return YString::ConstructFromAscii(text); }

constexpr int32_t kMinimalRows = 4;

// Whether all filters together allow one extension only.
bool AllowsOneExtension(const YFileFilters* filters) {
  // No filters means every file is admitted, which is the opposite of a single extension, hence
  // false.
  if (filters == nullptr || filters->filters.GetCount() == 0) return false;
  int32_t count = 0;
  for (const YFileFilter* filter : filters->filters) count += filter->extensions.GetCount();
  return count == 1;
}

bool SameText(const YString& a, const YString& b) { return a.CompareNoCase(0, b, 0, INT_MAX) == 0; }

}  // namespace

YFileSelector::YFileSelector(YControl* parentControl, const YString& controlName, const YString& rootPath,
                             const YFileFilters* fileFilters, uint16_t selectorOptions)
    : YControl(parentControl, controlName), filters(fileFilters), options(selectorOptions),
      rootPathWasEmpty(rootPath.IsEmpty()) {
  flags.acceptsDroppedFiles = 1;
  // The window is flagged as well when this control sits inside another one.
  if (window != nullptr && window != this) window->flags.acceptsDroppedFiles = 1;
  splitter = new YSplitter(this, Ascii("splitter"), false);
  splitter->SetCellCount(2, 1);
  splitter->flags.useParentHelp = 1;
  SetClientControl(splitter);

  tree = new YDirectoryTree(splitter, Ascii("DirectoryTree"), rootPath, (options & kOptionTreeIcons) != 0);
  tree->flags.useParentHelp = 1;
  tree->minVisibleRows = kMinimalRows;
  if ((options & kOptionTreeButtons) != 0) tree->AddToolButtons(nullptr, false);
  tree->selectEvent.AddHandler(this, &YFileSelector::OnFolderChanged);

  // Icons tell nothing apart when all files share one extension, so kOptionPlainSingleType drops
  // them in that case. This is decided once from the first filters; SetFilters does not change it
  // later.
  const bool fileIcons = (options & kOptionFileIcons) != 0 &&
                         !((options & kOptionPlainSingleType) != 0 && AllowsOneExtension(filters));
  list = new YFileListBox(splitter, Ascii("FileList"), fileIcons);
  list->flags.useParentHelp = 1;
  list->minVisibleRows = kMinimalRows;
  list->doubleClickEvent.AddHandler(this, &YFileSelector::OnFileDoubleClick);
  if ((options & kOptionFileButtons) != 0) list->AddFileButtons(nullptr, false);
  list->clickEvent.AddHandler(this, &YFileSelector::OnFileClicked);
  list->selectEvent.AddHandler(this, &YFileSelector::OnListChanged);

  splitter->SetCellControl(0, 0, tree);
  splitter->SetCellControl(1, 0, list);

  if (!rootPath.IsEmpty()) {
    // A root that cannot be made leaves the tree showing what there is.
    GuardedCall<bool>(
        "YFileSelector::YFileSelector create root path", false,
        [&] {
          YFile::CreatePath(rootPath);
          return true;
        },
        [](const YException&) { return false; });
  }
  // Fills the list for the first time, after the attempt to create the root, so that a folder just
  // made is found to exist.
  RefreshFileList(YString());
}

void YFileSelector::PostChange() {
  YEventArgs args;
  args.sender = this;
  changeEvent.Post(&GlobalEventQueue, &args);
}

// The list is refilled before the event goes on, so handlers already see the files of the new
// folder.
void YFileSelector::OnFolderChanged(YEventArgs* args) {
  RefreshFileList(YString());
  ycontrolarrays::ForwardEvent(folderChangedEvent, args);
  PostChange();
}

void YFileSelector::OnListChanged(YEventArgs* args) {
  static_cast<void>(args);
  PostChange();
}

void YFileSelector::OnFileClicked(YControlPositionArgs* args) { ycontrolarrays::ForwardEvent(fileClickedEvent, args); }

void YFileSelector::OnFileDoubleClick(YControlPositionArgs* args) {
  static_cast<void>(args);
  // A double click on the empty part of the list, with no current file, chooses nothing.
  if (list->GetCurrentFileItem() == nullptr) return;
  YEventArgs chosen;
  chosen.sender = this;
  fileChosenEvent.Post(&GlobalEventQueue, &chosen);
}

// Compares full names with their extension, case included. An empty or unknown name leaves the
// selection alone, so callers can pass an empty string when they want no file selected.
void YFileSelector::SelectFileNamed(const YString& fileName) {
  if (fileName.IsEmpty()) return;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    if (static_cast<YFileListBoxItem*>(list->GetItem(i))->name == fileName) {
      list->SelectItem(i, false);
      return;
    }
  }
}

void YFileSelector::RefreshFileList(const YString& fileName) {
  // The folder is looked up anew each time, since it may have been deleted on disk while the tree
  // still shows it.
  const YString folder = tree->GetPath(tree->GetCurrentNode());
  if (YFile::DirectoryExists(folder)) {
    list->SetEnabled(true);
    list->SetFolder(folder, filters);
    SelectFileNamed(fileName);
  } else {
    list->SetEnabled(false);
    list->ClearFiles();
  }
}

void YFileSelector::SetRootPath(const YString& path, bool pathAsCaption) {
  // A path differing only in case counts as the same root, so the tree keeps its state and the
  // list is not read again.
  if (SameText(tree->GetPath(nullptr), path)) return;
  tree->SetRootPath(path, false, pathAsCaption);
  RefreshFileList(YString());
}

// If the folder is already current, only the selection moves and the list is not read again. A
// tree without a current node does not count as showing the root, although its relative path would
// be empty too; it goes the full way below.
void YFileSelector::SelectPath(const YString& relativeFolder, const YString& fileName) {
  const YDirectoryTreeNode* at = tree->GetCurrentNode();
  const YString shown = at != nullptr ? at->GetRelativePath() : YString();
  if (at != nullptr && shown == relativeFolder) {
    SelectFileNamed(fileName);
    return;
  }
  tree->SelectRelativePath(relativeFolder, false);
  // The file can be selected only once the list holds the new folder's files, so its name travels
  // along with the refresh.
  RefreshFileList(fileName);
}

// Splits a full path into folder and file. With the root "C:\Data", the path "C:\Data\Sub\a.txt"
// selects the folder "Sub" and the file "a.txt"; a path that is itself a directory selects just
// that folder.
void YFileSelector::SelectFile(const YString& path) {
  YString folder = path;
  YString fileName;
  if (!YFile::IsDirectory(path)) {
    folder = YFile::GetDirectory(path);
    fileName = YFile::GetFileName(path);
  }
  SelectPath(YFile::GetRelativePath(folder, tree->GetPath(nullptr)), fileName);
}

void YFileSelector::SelectRelativeFile(const YString& relativePath) {
  SelectPath(YFile::GetDirectory(relativePath), YFile::GetFileName(relativePath));
}

void YFileSelector::SetFilters(const YFileFilters* fileFilters) {
  filters = fileFilters;
  // The current name is fetched as a copy before the refresh frees the items. If the new filters
  // still admit the file, it is selected again.
  RefreshFileList(list->GetCurrentFileName());
}

void YFileSelector::SetMinimalRows(int32_t rows) {
  tree->minVisibleRows = rows;
  list->minVisibleRows = rows;
}

// Uses only the first of the dropped files. An exception while selecting it becomes false, the
// same answer as for an empty drop or a disabled control.
bool YFileSelector::AcceptFiles(const YStringArray& files) {
  if (files.GetCount() == 0 || !IsEffectivelyEnabled()) return false;
  return GuardedCall<bool>(
      "YFileSelector::AcceptFiles", false,
      [&] {
        SelectFile(files[0]);
        return true;
      },
      [](const YException&) { return false; });
}

void YFileSelector::UpdateGeometry() {
  YControl::UpdateGeometry();
  tree->colorize = colorize;
  list->colorize = colorize;
}

// Restores the state in two passes, because the list's saved state refers to files that are there
// only after the tree has its folder back. The first pass leaves out the list, then the list is
// filled for the restored folder, and the second pass leaves out the tree so that it is not
// restored twice.
void YFileSelector::LoadWindowState(const YXmlItem& state) {
  list->flags.enableSaveState = 0;
  YControl::LoadWindowState(state);
  list->flags.enableSaveState = 1;
  RefreshFileList(YString());
  tree->flags.enableSaveState = 0;
  YControl::LoadWindowState(state);
  tree->flags.enableSaveState = 1;
}
