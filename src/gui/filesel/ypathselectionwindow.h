#pragma once
// Choosing a folder: a modal window with a folder tree, its tool buttons, a panel for the
// caller's controls and Ok and Cancel; and the small form control that holds a folder path
// relative to a root in a text field, with a button that opens that window.
#include "core/ystring.h"
#include "gui/controls/ystatic.h"
#include "gui/window/ywindowsystem.h"

class YButton;
class YDirectoryTree;
class YEdit;
struct YControlPositionArgs;

// Whether path is base itself or lies below it, segment by segment ("/x/SamplesOld" is not
// inside "/x/Samples"). Names are told apart unit for unit; an empty base holds nothing.
bool IsPathInside(const YString& path, const YString& base);

class YPathSelectionWindow : public YWindowControl {
 public:
  // The window "Directory_" + name, owned by the parent's window. On Ok (result 1) the
  // chosen folder is the tree's current node, or its root without one.
  YPathSelectionWindow(YControl* parent, const YString& windowName, const YString& title, const YString& rootPath,
                       bool withOkCancel);

  // The full path of the chosen folder.
  YString GetChosenPath() const;

  // The root's and the current folder's full paths ("Root", "Path"); they are applied back
  // only while the tree's save-state flag is set, and once.
  bool SaveWindowState(YXmlItem& state) override;
  void LoadWindowState(const YXmlItem& state) override;

  YDirectoryTree* tree = nullptr;
  YPanel* customPanel = nullptr;
};

class YPathSelector : public YPanel {
 public:
  YPathSelector(YControl* parent, const YString& name, const YString& root);

  // The value: a folder relative to the root, or a full path outside it (or without a root).
  YString GetPath() const;
  void SetPath(const YString& path);
  // Opens "Select path" at the edit's folder; Ok writes the chosen folder back and posts the
  // change event.
  void OnSelect(YControlPositionArgs* args);
  // The base restore, then the value-restored event at once, so the owner reads the path.
  void LoadWindowState(const YXmlItem& state) override;

  YEdit* pathEdit = nullptr;
  YString rootPath;
  YButton* selectButton = nullptr;

 private:
  void OnEditChanged(YEventArgs* args);
  void PostChange();
};
