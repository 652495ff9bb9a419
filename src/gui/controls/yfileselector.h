#pragma once
// The folder tree and the file list of its current folder side by side in a splitter: the
// control with which the user moves through folders and picks a file.
#include <cstdint>

#include "gui/controlbase/ycontrol.h"

class YDirectoryTree;
class YFileFilters;
class YFileListBox;
class YSplitter;

class YFileSelector : public YControl {
 public:
  static constexpr uint16_t kOptionTreeButtons = 0x02;
  static constexpr uint16_t kOptionFileButtons = 0x04;
  static constexpr uint16_t kOptionTreeIcons = 0x08;
  static constexpr uint16_t kOptionFileIcons = 0x10;
  // With file icons: none when the filters allow one extension only.
  static constexpr uint16_t kOptionPlainSingleType = 0x20;

  // An empty root path starts at the whole computer; a missing root folder is created.
  YFileSelector(YControl* parent, const YString& name, const YString& rootPath, const YFileFilters* fileFilters,
                uint16_t selectorOptions);

  // Lists the tree's current folder (a folder that is gone gives a disabled, empty list)
  // and selects the named file when there is one.
  void RefreshFileList(const YString& fileName);
  void SetRootPath(const YString& path, bool pathAsCaption);
  // The folder below the root ("/"-separated) and a file in it.
  void SelectPath(const YString& relativeFolder, const YString& fileName);
  // A folder, or a file in its folder.
  void SelectFile(const YString& path);
  void SelectRelativeFile(const YString& relativePath);
  void SetFilters(const YFileFilters* fileFilters);
  void SetMinimalRows(int32_t rows);

  bool AcceptFiles(const YStringArray& files) override;
  void UpdateGeometry() override;
  // The tree's state first, then the list filled for its folder, then the list's state.
  void LoadWindowState(const YXmlItem& state) override;

  const YFileFilters* filters;
  uint16_t options;
  bool rootPathWasEmpty;
  YSplitter* splitter;
  YDirectoryTree* tree;
  YFileListBox* list;
  // The tree's current folder changed; a file of the list was clicked; a file was chosen by
  // a double click.
  YEvent<YEventArgs> folderChangedEvent;
  YEvent<YControlPositionArgs> fileClickedEvent;
  YEvent<YEventArgs> fileChosenEvent;

 private:
  void OnFolderChanged(YEventArgs* args);
  void OnListChanged(YEventArgs* args);
  void OnFileClicked(YControlPositionArgs* args);
  void OnFileDoubleClick(YControlPositionArgs* args);
  void PostChange();
  void SelectFileNamed(const YString& fileName);
};
