#pragma once
// The product's small preset browser: the folders of one preset section (with folders on)
// and the ".preset" files of the selected folder, with Load, New, Replace and Delete. The
// lists are read again after every action; nothing watches the folders meanwhile.
#include "core/ystring.h"
#include "gui/window/ywindowsystem.h"

class CustomPlugin;
class YListBox;

class YPresetBrowser : public YWindowControl {
 public:
  YPresetBrowser(YControl* parent, CustomPlugin* owner, const YString& section);

  // "Root" and the section root's sub-folders (not "@" ones), the current folder selected.
  void RefreshFolders();
  // The selected folder's presets, the current preset selected.
  void RefreshPresets();
  // The folder the presets are read from and written to: empty for the section root.
  YString GetSelectedFolder() const;
  // The selected preset's name; empty when none is selected.
  YString GetSelectedPreset() const;

  void OnNewFolder(YControlPositionArgs* args);
  void OnLoad(YControlPositionArgs* args);
  void OnNewPreset(YControlPositionArgs* args);
  void OnReplace(YControlPositionArgs* args);
  void OnDelete(YControlPositionArgs* args);

  CustomPlugin* plugin;
  YString sectionId;
  YString rootFolder;
  bool foldersEnabled = false;
  YListBox* foldersList = nullptr;
  YListBox* presetsList = nullptr;
  YStringArray folderNames;
  YStringArray presetNames;

 private:
  void OnFolderSelected(YEventArgs* args);
  void OnActivated(YEventArgs* args);
  void ShowError(const YString& message);
  // Nothing selected: false. Else "Are you sure you want to {verb} preset '{name}'?", with
  // preset set to the selected name; true for Yes.
  bool AskAboutSelected(const char* verb, YString& preset);
};

// Opens or closes the plug-in's one browser, kept in browser: a shown browser is closed
// (whichever section it shows); else a new one for section opens over parent. Errors go to
// an error box over parent.
void ShowPresetBrowser(YPresetBrowser*& browser, YControl* parent, CustomPlugin* plugin,
                       const YString& sectionId);
