#pragma once
// The framework's window for choosing a file to load or to save: the folder's path above a
// file selector, and below it the file name (when saving), the filter button (with more
// than one filter), a panel for the caller's own controls, and Ok and Cancel. It remembers
// its folder, file name and filter through its window state.
#include <cstdint>

#include "core/yevent.h"
#include "core/ystring.h"
#include "gui/window/ywindowsystem.h"
#include "io/yfilefilters.h"

class YButton;
class YEdit;
class YFileSelector;
class YPanel;
struct YControlPositionArgs;

class YFileSelectionWindow : public YWindowControl {
 public:
  static constexpr uint8_t kOptionSaveMode = 0x01;
  static constexpr uint8_t kOptionAlways = 0x02;

  // The window "File_" + name, owned by the parent's window. filterList (not owned) holds
  // at least one filter when given; an empty root path starts at the whole computer.
  YFileSelectionWindow(YControl* parent, const YString& windowName, bool saveMode, const YString& title,
                       const YFileFilters* filterList, const YString& rootPath, uint16_t selectorOptions);

  // The chosen file name without its folder: the list's current file when opening, the
  // typed name (with the single extension of the filter added) when saving.
  YString GetFileName() const;
  // Selects the named file in the list and, when saving, fills the name; explicit keeps a
  // stored name from overriding it later.
  void SetFileName(const YString& fileName, bool explicitly);
  // Moves to a folder below the root; a folder that is not there is ignored.
  void NavigateTo(const YString& relativeFolder, bool explicitly);
  // Closes with the result; when saving over an existing file, only after the user agrees.
  void Finish(int32_t result);
  // The folder of the tree's current node (its root without one) joined with the name.
  YString GetFullPath() const;
  // "name (ext;ext)", or the name alone for a filter without extensions.
  YString GetFilterLabel(int32_t index) const;
  void ApplyFilter();

  bool SaveWindowState(YXmlItem& state) override;
  void LoadWindowState(const YXmlItem& state) override;

  // The user's actions.
  void OnPathEntered(YEventArgs* args);
  void OnLocate(YControlPositionArgs* args);
  void OnOk(YControlPositionArgs* args);
  void OnFilterButton(YControlPositionArgs* args);
  void OnFilterMenu(int64_t value);
  void ShowCurrentFolder(YEventArgs* args);
  void OnFileClicked(YControlPositionArgs* args);
  void OnFileChosen(YEventArgs* args);

  YEdit* pathEdit = nullptr;
  YFileSelector* selector = nullptr;
  YEdit* fileNameEdit = nullptr;
  YButton* filterButton = nullptr;
  YPanel* customPanel = nullptr;
  const YFileFilters* filters = nullptr;
  int32_t filterIndex = 0;
  YFileFilters currentFilter;
  uint8_t options = kOptionAlways;
  YButton* okButton = nullptr;
  YButton* cancelButton = nullptr;
  // Posted when a file is chosen by a double click.
  YEvent<YEventArgs> ChoiceEvent;

 private:
  bool IsSaveMode() const { return (options & kOptionSaveMode) != 0; }
  int32_t FilterCount() const;
  // The single extension of the chosen filter, or empty.
  YString SingleExtension() const;
  void TakeFileNameFromList();
  void PutFileName(const YString& name);
};
