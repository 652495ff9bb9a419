/*
 * Shows the files of one folder as list items, and renames or deletes the current one on disk and
 * in the list together. SetFolder replaces all items; sorting, captions and lookups then work on
 * these items without reading the folder again. The buttons and the delete key lead to commands
 * that ask the user first and then call RenameCurrentTo or DeleteCurrent, whose exceptions end in
 * an error box. The filters are kept as a pointer, so they must live as long as the list uses
 * them.
 */
#include "gui/controls/yfilelistbox.h"

#include "core/yarray.h"
#include "core/yexception.h"
#include "core/ymergesort.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ydirectorynode.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/yeditdialog.h"
#include "gui/window/ymessagebox.h"
#include "io/yfile.h"
#include "io/yfilefilters.h"
#include "plugin/ycaption.h"

namespace {

YString Ascii(const char* text) { return YString::ConstructFromAscii(text); }

constexpr int32_t kIconRowHeight = 18;

void ShowError(YControl* owner, const YException& e) {
  ErrorBox(owner, YCaptionHandle(e.message, YCaptionHandle::kValueFlags));
}

}  // namespace

YCaptionHandle YFileListBoxItem::GetCaption(YControl* list, uint8_t state) {
  static_cast<void>(list);
  static_cast<void>(state);
  YCaptionHandle shown(displayText, YCaptionHandle::kValueFlags);
  if (icon != nullptr) shown.Edit().SetIconBitmap(icon);
  return shown;
}

YFileListBox::YFileListBox(YControl* parentControl, const YString& controlName, bool withIcons)
    : YListBox(parentControl, controlName), showIcons(withIcons), items(new YPointerListSource(true)) {
  SetSource(items, true);
  options |= kComputeColumns;
  // The row height is only ever raised: 16 becomes 18, while 20 stays 20.
  if (showIcons && itemHeight < kIconRowHeight) itemHeight = kIconRowHeight;
}

// Counts extensions over all filters, not filters: one filter with "txt" and another with none
// gives "txt", but "txt" and "log" give 2 and so an empty result. The count does not look for
// duplicates, so "txt" listed twice also gives an empty result. Display names and renaming both
// rely on this answer, which keeps the hidden extension and the one added back the same.
YString YFileListBox::SingleExtension() const {
  if (filters == nullptr || filters->filters.GetCount() == 0) return YString();
  int32_t count = 0;
  const YString* only = nullptr;
  for (const YFileFilter* filter : filters->filters) {
    count += filter->extensions.GetCount();
    if (only == nullptr && filter->extensions.GetCount() > 0) only = &filter->extensions[0];
  }
  return count == 1 && only != nullptr ? *only : YString();
}

YString YFileListBox::GetDisplayName(const YFileListBoxItem& item) const {
  return SingleExtension().IsEmpty() ? item.name : YFile::GetNameWithoutExtension(item.name);
}

// Sorts the item pointers in place by display text, so displayText must be set before the call.
// Items change their index here, and an index taken earlier may then mean another file.
void YFileListBox::SortItems() {
  ymergesort::Sort(items->items.GetData(), items->items.GetCount(), kFileSortHeapFrom,
                   [](YListItem* left, YListItem* right) {
                     auto* l = static_cast<YFileListBoxItem*>(left);
                     auto* r = static_cast<YFileListBoxItem*>(right);
                     return GoesAfterInFileOrder(l->isFolder, l->displayText, r->isFolder, r->displayText);
                   });
}

void YFileListBox::SetFolder(const YString& folder, const YFileFilters* fileFilters) {
  folderPath = folder;
  // The filters are stored before any item is made, because GetDisplayName reads them to decide
  // whether the extension is hidden.
  filters = fileFilters;
  ClearFiles();
  YStringArray names;
  YFile::GetFileList(false, true, folder, folder, false, names, filters, nullptr);
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    // Dot files are the system's and the tools' own, as in the folder tree.
    if (YFile::IsHiddenEntry(folder, names[i])) continue;
    auto* item = new YFileListBoxItem;
    item->name = names[i];
    item->displayText = GetDisplayName(*item);
    if (showIcons) item->icon = YFile::GetFileIcon(YFile::CombinePath(folder, names[i]));
    items->items.Add(item);
  }
  SortItems();
  Refresh();
}

// Frees the items, so a pointer from GetCurrentFileItem must not be used after this or after
// SetFolder, which calls it.
void YFileListBox::ClearFiles() {
  for (YListItem* item : items->items) delete item;
  items->items.Clear();
  Refresh();
}

YFileListBoxItem* YFileListBox::GetCurrentFileItem() const {
  const int32_t at = GetCurrentItem();
  // The range check covers both no selection, a negative index, and an index left beyond the end
  // of a list that has become shorter. Callers therefore need to test only for null.
  return at >= 0 && at < items->items.GetCount() ? static_cast<YFileListBoxItem*>(items->items[at]) : nullptr;
}

YString YFileListBox::GetCurrentFileName() const {
  const YFileListBoxItem* item = GetCurrentFileItem();
  return item != nullptr ? item->name : YString();
}

YString YFileListBox::GetCurrentFilePath() const {
  const YFileListBoxItem* item = GetCurrentFileItem();
  return item != nullptr ? YFile::CombinePath(folderPath, item->name) : YString();
}

// Turns the typed name into a file name and moves the file within its folder. With "txt" as the
// single extension, " notes " is trimmed to "notes", stored as "notes.txt" and shown as "notes".
// Without a single extension the text is used as typed, apart from the trimming, so it has to
// include the extension.
void YFileListBox::RenameCurrentTo(const YString& newName) {
  YFileListBoxItem* item = GetCurrentFileItem();
  if (item == nullptr) return;
  YString itemName = newName;
  itemName.TrimLeft();
  itemName.TrimRight();
  const YString extension = SingleExtension();
  if (!extension.IsEmpty()) {
    itemName.Append(Ascii("."));
    itemName.Append(extension);
  }
  const YString oldPath = YFile::CombinePath(folderPath, item->name);
  // The disk comes first: if this throws, the item, the order and the selection are still those of
  // the old name.
  YFile::Rename(oldPath, YFile::CombinePath(YFile::GetDirectory(oldPath), itemName));
  item->name = itemName;
  item->displayText = GetDisplayName(*item);
  SortItems();
  // The sort may have moved the renamed item, so it is looked up by its full name and selected at
  // its new index.
  for (int32_t i = 0; i < items->items.GetCount(); ++i) {
    if (static_cast<YFileListBoxItem*>(items->items[i])->name == itemName) {
      SelectItem(i, false);
      break;
    }
  }
  Refresh();
}

void YFileListBox::DeleteCurrent() {
  YFileListBoxItem* item = GetCurrentFileItem();
  if (item == nullptr) return;
  // The file goes before its item, so a failed delete throws while the list still shows the file.
  // The item is freed only after its pointer has left the array.
  YFile::Delete(YFile::CombinePath(folderPath, item->name));
  items->items.RemoveAt(GetCurrentItem(), true, true);
  delete item;
}

void YFileListBox::DeleteCurrentFile() {
  const YFileListBoxItem* item = GetCurrentFileItem();
  if (item == nullptr) return;
  // The name goes in as plain text, so markup characters in it cannot change the question.
  YString question = Ascii("Are you sure you want to delete the file?\n\n");
  question.Append(item->displayText);
  if (!QuestionBox(this, YCaptionHandle(question, 0), false)) return;
  try {
    DeleteCurrent();
  } catch (const YException& e) {
    ShowError(this, e);
  }
  // Runs after a failure too. DeleteCurrent itself does not redraw, so a direct caller has to
  // refresh the list.
  Refresh();
}

void YFileListBox::RenameCurrentFile() {
  const YFileListBoxItem* item = GetCurrentFileItem();
  if (item == nullptr) return;
  // The dialog starts with the display name, which lacks a single allowed extension;
  // RenameCurrentTo puts that back. A cancelled dialog leaves everything unchanged.
  YString text = item->displayText;
  YString title = Ascii("Rename file \"");
  title.Append(item->displayText);
  title.Append(Ascii("\" to"));
  if (!EditDialog(this, title, text)) return;
  try {
    RenameCurrentTo(text);
  } catch (const YException& e) {
    ShowError(this, e);
  }
}

void YFileListBox::OnRenameButton(YControlPositionArgs* args) {
  static_cast<void>(args);
  RenameCurrentFile();
}

void YFileListBox::OnDeleteButton(YControlPositionArgs* args) {
  static_cast<void>(args);
  DeleteCurrentFile();
}

// Reports the key as handled even if there was no current file or the user said no.
bool YFileListBox::OnDeleteKey() {
  DeleteCurrentFile();
  return true;
}

void YFileListBox::AddFileButtons(YLayout* layout, bool flat) {
  if (layout == nullptr) layout = new YSideLayout(this, 3);
  auto* rename = new YButton(this, Ascii("rename"), YCaptionHandle(Ascii("Rename"), YCaptionHandle::kValueFlags));
  rename->clickEvent.AddHandler(this, &YFileListBox::OnRenameButton);
  auto* remove = new YButton(this, Ascii("delete"), YCaptionHandle(Ascii("Delete"), YCaptionHandle::kValueFlags));
  remove->clickEvent.AddHandler(this, &YFileListBox::OnDeleteButton);
  for (YButton* button : {rename, remove}) {
    // Both buttons are children of the list box whichever layout places them, and they are left
    // out of the tab order.
    button->SetFramed(!flat);
    button->flags.tabStop = 0;
    layout->AddControl(button);
  }
}
