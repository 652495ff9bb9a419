#pragma once
// The presets window of one preset manager: the folder tree on the left, the presets of the
// selected folder on the right and, for named presets, a search field and the selected
// preset's information at the bottom. Everything it shows is derived from the manager's
// presets tree; the folder nodes and list entries are rebuilt from it on every change.
#include "gui/controls/ytreeview.h"
#include "gui/window/ywindowsystem.h"

class YButton;
class YEdit;
class YListBox;
struct YListDragArgs;
class YPresetFolderNode;
class YPresetManager;
class YPresetsWindow;
class YSplitter;
class YXmlItem;

// The window's folder tree: a preset dragged out of this window's own list and dropped on a
// folder row moves into that folder. Drags from anywhere else are refused.
class YPresetFolderTree : public YTreeView {
 public:
  YPresetFolderTree(YControl* host, YPresetsWindow* owner);
  bool DragOver(YControl* source, const YString& text, YPoint at) override;
  bool Drop(YControl* source, const YString& text, YPoint at) override;

  YPresetsWindow* window;

 private:
  // The folder row under a point, -1 for none; null source or another control's drag: -1.
  int32_t RowForDrag(YControl* source, const YString& text, YPoint at) const;
};

class YPresetsWindow : public YWindowControl {
 public:
  // Builds the window over the manager's presets (re-read when the file changed) without
  // showing it. A folder without "Name" throws, and then no window is made.
  YPresetsWindow(YPresetManager& presetManager, YControl* opener);
  // The manager forgets a window that goes by other means (its module's end).
  ~YPresetsWindow() override;

  // Refills the list from the tree's current folder through the search field and the
  // switches, writes repaired names back and shows the current preset's information.
  void Actualise() override;
  void ShowPresetInfo();
  // Makes preset the manager's current preset and lets the bar show its name.
  void SetCurrentPreset(YXmlItem& preset);
  // Loads the selected preset into the target and makes it current (nothing without one).
  void OnLoad(YEventArgs* args);
  // Makes the row before (step -1) or after (step 1) the current one current, round the
  // ends, or a random row for step 0, and loads it; nothing for an empty list.
  void StepPreset(int32_t step);
  // The preset element of a list row, null outside the rows.
  YXmlItem* GetListedPreset(int32_t row) const;
  YXmlItem* GetSelectedPreset() const;
  YPresetFolderNode* GetCurrentFolder() const;
  // New folder nodes from the manager's presets tree (after a reload replaced it), then the
  // list.
  void RebuildFolderTree();
  // Makes the folder holding preset current in the tree and its row current in the list.
  void SelectPreset(YXmlItem* preset);
  // Restores the window around a refill: the folder tree before it, the list after it,
  // then selects the preset that was current when the window opened.
  void LoadWindowState(const YXmlItem& state) override;
  void UpdateGeometry() override;

  // ---- the actions of the buttons (null arguments are fine); each reports its own
  // failures ----
  void OnAddFolder(YControlPositionArgs* args);
  void OnRenameFolder(YControlPositionArgs* args);
  void OnDeleteFolder(YControlPositionArgs* args);
  void OnAuthors(YControlPositionArgs* args);
  void OnExport(YControlPositionArgs* args);
  void OnImport(YControlPositionArgs* args);
  void OnImportAll(YControlPositionArgs* args);
  void OnBackup(YEventArgs* args);
  void OnRestore(YEventArgs* args);
  void OnSubmitPreset(YControlPositionArgs* args);
  void OnDownloadPresets(YControlPositionArgs* args);
  void OnAddPreset(YControlPositionArgs* args);
  void OnAddRandomPreset(YControlPositionArgs* args);
  void OnRandomRename(YControlPositionArgs* args);
  void OnRenamePreset(YControlPositionArgs* args);
  void OnEditInformation(YEventArgs* args);
  void OnReplacePreset(YControlPositionArgs* args);
  void OnDeletePreset(YControlPositionArgs* args);
  void OnSortPresets(YControlPositionArgs* args);
  // A row dragged inside the list: the dragged preset follows the one now shown above it.
  void OnPresetMoved(YListDragArgs* args);
  // A preset of this window's list dropped on a folder node moves into that folder.
  void DropPresetOnFolder(YPresetFolderNode* node);

  bool named = false;
  bool autoOpen = false;
  bool showFavouritesOnly = false;
  bool sortByName = false;
  YPresetFolderNode* rootFolder = nullptr;
  YSplitter* splitter = nullptr;
  YPresetFolderTree* folderTree = nullptr;
  YButton* addFolderButton = nullptr;
  YButton* renameFolderButton = nullptr;
  YButton* deleteFolderButton = nullptr;
  YButton* importButton = nullptr;
  // Null when not made: rename without named presets, sort without the design tools.
  YButton* loadButton = nullptr;
  YButton* renamePresetButton = nullptr;
  YButton* replaceButton = nullptr;
  YButton* deletePresetButton = nullptr;
  YButton* submitButton = nullptr;
  YButton* sortPresetsButton = nullptr;
  YPresetManager* manager = nullptr;
  YXmlItem* pendingPreset = nullptr;
  YListBox* presetList = nullptr;
  YEdit* infoEdit = nullptr;
  YEdit* searchEdit = nullptr;

 private:
  // A failed change: the message, then the file read again and the window rebuilt from it,
  // so the window never shows a change the file lacks.
  void ErrorEnding(const YString& message);
  // Runs change; a YException takes the error ending.
  template <typename Change>
  void Guarded(Change change);
  // Add and Add random: a new preset in the listed folder written by the target.
  void AddPresetToFolder(bool random);
  // Enables the buttons that make sense for the listed folder and its entries.
  void UpdateButtonStates(bool topFolder, const YString& folderName, bool hasSubfolders);
  void OnFolderSelected(YEventArgs* args);
  void OnPresetSelected(YEventArgs* args);
  void OnSearchChanged(YEventArgs* args);
  void OnFavourite(YEventArgs* args);
  void OnListSwitch(YEventArgs* args);
  void OnLoadButton(YControlPositionArgs* args);
  void OnClearSearch(YControlPositionArgs* args);
  void OnAutoOpen(YEventArgs* args);
  void OnRandomPreset(YEventArgs* args);
  void OnPreviousPreset(YEventArgs* args);
  void OnNextPreset(YEventArgs* args);
  void OnOpenAll(YEventArgs* args);
  void OnCloseAll(YEventArgs* args);
};
