#pragma once
// The files of one folder that a filter list admits, in natural order, each under its
// display name with its file-type icon, and the renaming and deleting of the current one.
#include "gui/controls/ylistbox.h"
#include "gui/controls/ylistitem.h"

class YBitmap;
class YFileFilters;
class YLayout;
struct YControlPositionArgs;

class YFileListBoxItem : public YBasicListItem {
 public:
  YCaptionHandle GetCaption(YControl* list, uint8_t state) override;
  bool HasName() override { return true; }
  YString GetName() override { return name; }
  YString GetText() override { return displayText; }

  // The file name with its extension.
  YString name;
  YString displayText;
  bool isFolder = false;
  // Borrowed from the icon cache.
  YBitmap* icon = nullptr;
};

class YFileListBox : public YListBox {
 public:
  YFileListBox(YControl* parent, const YString& name, bool withIcons);

  // Lists the files of the folder that the filters admit (every file without filters);
  // dot files are left out.
  void SetFolder(const YString& folder, const YFileFilters* fileFilters);
  // Deletes every item.
  void ClearFiles();
  // The name without its extension when the filters allow only one extension.
  YString GetDisplayName(const YFileListBoxItem& item) const;
  YFileListBoxItem* GetCurrentFileItem() const;
  YString GetCurrentFileName() const;
  YString GetCurrentFilePath() const;

  // Renames the current file; the one extension of the filters is added back. Throws the
  // file system's YException; an existing file of the new name is never replaced.
  void RenameCurrentTo(const YString& newName);
  // Deletes the current file, read-only or not. Throws the file system's YException.
  void DeleteCurrent();
  // The user commands: a question or a name dialog first, failures in an error box. Nothing
  // without a current file.
  void DeleteCurrentFile();
  void RenameCurrentFile();
  void OnRenameButton(YControlPositionArgs* args);
  void OnDeleteButton(YControlPositionArgs* args);
  // "Rename" and "Delete" in the layout (a new one at the bottom without one).
  void AddFileButtons(YLayout* layout, bool flat);
  bool OnDeleteKey() override;

  YString folderPath;
  bool showIcons;
  const YFileFilters* filters = nullptr;

 private:
  // The one extension all filters together allow, or empty.
  YString SingleExtension() const;
  void SortItems();
  YPointerListSource* items;
};
