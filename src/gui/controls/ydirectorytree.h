#pragma once
// The tree of folders: the rows of a tree view over folder nodes that list themselves when
// they are first opened, one of them current, with the operations that change the folder
// of the current row.
#include "core/yarray.h"
#include "gui/controls/ydirectorynode.h"
#include "gui/controls/ytreeview.h"

class YButton;
class YGuiTypeRegistry;
class YLayout;
struct YControlPositionArgs;

class YDirectoryTree : public YTreeView {
 public:
  // An empty root path shows the whole computer: the drives and the user's main folders.
  YDirectoryTree(YControl* parent, const YString& name, const YString& rootPath, bool folderIcons);

  YDirectoryTreeNode* GetRootNode() const { return static_cast<YDirectoryTreeNode*>(root); }
  YDirectoryTreeNode* GetCurrentNode() const { return static_cast<YDirectoryTreeNode*>(current); }

  // A new root for the path; its row shows the path when pathAsCaption is set and the path
  // is not empty, else "Root".
  void SetRootPath(const YString& path, bool notify, bool pathAsCaption);
  // The node of a path below the root ("/"-separated names), listing folders on the way.
  // A name without a folder gives null, or the deepest node reached with keepDeepest. Below
  // the whole computer an absolute path goes through the drive "/".
  YDirectoryTreeNode* FindNode(const YString& relativePath, bool keepDeepest);
  // Makes the folder of the path (or its deepest existing ancestor) current and shows it.
  void SelectRelativePath(const YString& relativePath, bool notify);
  void SelectPath(const YString& path, bool notify);
  // The full path of the node; the root's for null.
  YString GetPath(const YDirectoryTreeNode* node) const;
  // Deletes the node with its subtree; a current node inside it gives way to the removed
  // node's previous sibling, or its parent.
  void RemoveNode(YDirectoryTreeNode* node, bool notify);

  // Whether the node's folder may be renamed or deleted: not the root, a drive, the file
  // system's root or one of the user's main folders, whose loss would take everything in
  // them.
  bool MayChange(const YDirectoryTreeNode* node) const;
  // A new folder in the current one (the root without one), which becomes current; blanks
  // around the name go. Throws the file system's YException; the tree is updated anyway.
  void CreateFolder(const YString& folderName);
  // Renames the current folder. Throws the file system's YException; an existing folder
  // of the new name is never replaced.
  void RenameCurrent(const YString& newName);
  // Deletes the current folder with everything in it; a link inside is removed, never what
  // it leads to. Throws the file system's YException; the node then stays.
  void DeleteCurrent();

  // "Create", "Rename" and "Delete" in the layout (a new one at the bottom without one);
  // for the whole computer also a column of place buttons ("Root", "Home", "Desktop",
  // "Documents", "Downloads"), "Drives" and "Favourites". Rename and Delete are enabled
  // only for a folder that MayChange.
  void AddToolButtons(YLayout* layout, bool flat);
  // Asks for the name in a dialog and shows a failure in an error box.
  void OnCreateButton(YControlPositionArgs* args);
  void OnRenameButton(YControlPositionArgs* args);
  // Asks before it deletes.
  void OnDeleteButton(YControlPositionArgs* args);
  // Roots the tree at the button's folder.
  void OnPlaceButton(YControlPositionArgs* args);
  void OnDrivesButton(YControlPositionArgs* args);
  void OnFavouritesButton(YControlPositionArgs* args);
  // The menu values: an index into menuPaths, or one of the two favourites commands.
  static constexpr int64_t kAddFavourite = 10000;
  static constexpr int64_t kRemoveFavourite = 10001;
  void OnDriveChosen(int64_t value);
  void OnFavouriteChosen(int64_t value);
  // Rename and Delete enabled as the current folder allows.
  void UpdateToolButtons();
  void Actualise() override;

  // The scroll view's attributes, then "showroot".
  void LoadDescription(const YXmlItem& element) override;
  void PrepareChildren(YTreeViewItem* item) override;
  bool CanOpen(YTreeViewItem* item) override;
  void OnClosed(YTreeViewItem* item) override;
  YCaptionHandle GetItemCaption(YTreeViewItem* item) override;

  YCaptionHandle rootCaption;
  bool folderIcons;
  YStringArray placePaths;
  YArray<YButton*> placeButtons;
  // The folders of the menu last shown, which its values index.
  YStringArray menuPaths;
  YButton* renameButton = nullptr;
  YButton* deleteButton = nullptr;

 private:
  void InstallRoot(const YString& path);
  void SetRootCaption(const YString& text);
  void OnCurrentChanged(YEventArgs* args);
  // Shows the menu of menuPaths with the icon, and the extra commands; the chosen value or -1.
  int64_t ShowPathMenu(const char* icon, bool withFavouriteCommands);
};

// The description types "directorytree", "filelistbox" and "fileselector".
void RegisterFileSelectorControls(YGuiTypeRegistry& registry);
