#pragma once
// The controls of a path parameter, each following the parameter's path: the directory panel
// (a file selector rooted at the base folder, with the "Custom path" switch and the
// "Favourites" menu, taking dropped folders), the read-only path field and the plain edit.
#include <vector>

#include "gui/controls/yedit.h"
#include "gui/controls/yfileselector.h"
#include "gui/filesel/yfavouritedirectories.h"
#include "gui/filesel/ypathselectionwindow.h"

class YButton;
class YCheckBox;
class YPathModel;
struct YControlPositionArgs;

class YPathParameterSelector : public YFileSelector {
 public:
  YPathParameterSelector(YControl* parent, const YString& name, YPathModel& pathModel, const YFileFilters* filters,
                         uint16_t selectorOptions);

  // The favourites menu at the pointer; a damaged favourites file is shown and kept.
  void ShowFavouritesMenu(YControlPositionArgs* args);
  // The menu's choice: a favourite's index takes its path and switch; kCommandValue adds the
  // parameter's path, or deletes the current favourite, and rewrites the file.
  void ApplyFavouriteChoice(int64_t value);
  // Roots the selector at the base folder (the whole computer for a custom path) and selects
  // the parameter's path.
  void UpdateGeometry() override;
  // The first dropped path that exists and passes the parameter's check becomes its path:
  // relative when it lies inside the base folder, else absolute with the custom switch on.
  // The drop itself is never taken over by the selector.
  bool AcceptFiles(const YStringArray& files) override;

  YPathModel* model;
  YCheckBox* customBox = nullptr;
  YButton* favouritesButton = nullptr;
  // The favourites as the menu last read them.
  std::vector<yfavouritedirs::YFavouriteDirectory> favourites;
  int32_t currentFavourite = -1;

 private:
  void OnCustomToggled(YEventArgs* args);
  void OnSelectionChanged(YEventArgs* args);
  void TakeNewPath();
  bool following = false;
};

// The path in a read-only field with the Select path button.
class YPathParameterField : public YPathSelector {
 public:
  YPathParameterField(YControl* parent, const YString& name, YPathModel& pathModel);
  void UpdateGeometry() override;
  YPathModel* model;
};

class YPathParameterEdit : public YEdit {
 public:
  YPathParameterEdit(YControl* parent, const YString& name, YPathModel& pathModel);
  void UpdateGeometry() override;
  YPathModel* model;
};
