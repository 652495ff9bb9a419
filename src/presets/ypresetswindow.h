#pragma once
// The presets window of one preset manager: the folder tree on the left, the presets of the
// selected folder on the right and, for named presets, a search field and the selected
// preset's information at the bottom. Everything it shows is derived from the manager's
// presets tree; the folder nodes and list entries are rebuilt from it on every change.
#include "gui/window/ywindowsystem.h"

class YButton;
class YEdit;
class YListBox;
class YPresetFolderNode;
class YPresetManager;
class YSplitter;
class YTreeView;
class YXmlItem;

class YPresetsWindow : public YWindowControl {
 public:
  // Builds the window over the manager's presets (re-read when the file changed) without
  // showing it. A folder without "Name" throws, and then no window is made.
  YPresetsWindow(YPresetManager& presetManager, YControl* opener);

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

  bool named = false;
  bool autoOpen = false;
  bool showFavouritesOnly = false;
  bool sortByName = false;
  YPresetFolderNode* rootFolder = nullptr;
  YSplitter* splitter = nullptr;
  YTreeView* folderTree = nullptr;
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
