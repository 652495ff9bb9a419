#pragma once
// The controls of a path parameter, each following the parameter's path: the directory panel
// (a file selector rooted at the base folder, with the "Custom path" switch and the
// "Favourites" menu, taking dropped folders), the read-only path field and the plain edit.
#include <memory>
#include <vector>

#include "gui/controls/yedit.h"
#include "gui/controls/yfileselector.h"
#include "gui/filesel/yfavouritedirectories.h"
#include "gui/filesel/ypathselectionwindow.h"

class YButton;
class YCheckBox;
class YPathParameter;
struct YControlPositionArgs;

// What the three controls share: the parameter they follow, or null once it is gone (after
// which a control shows what it showed last and changes nothing). A control that goes first
// is no longer the parameter's attached control.
class YPathParameterControl {
 public:
  YPathParameterControl(YPathParameter& parameter, YControl* self);
  virtual ~YPathParameterControl();
  YPathParameterControl(const YPathParameterControl&) = delete;
  YPathParameterControl& operator=(const YPathParameterControl&) = delete;

 private:
  std::shared_ptr<YPathParameter*> link;

 public:
  YPathParameter*& model;

 private:
  YControl* shown;
};

class YPathParameterSelector : public YFileSelector, public YPathParameterControl {
 public:
  YPathParameterSelector(YControl* parent, const YString& name, YPathParameter& parameter,
                         const YFileFilters* filters, uint16_t selectorOptions);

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
  // The parameter changed: the panel reads it again.
  void OnModelChanged(YEventArgs* args);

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
class YPathParameterField : public YPathSelector, public YPathParameterControl {
 public:
  YPathParameterField(YControl* parent, const YString& name, YPathParameter& parameter);
  void UpdateGeometry() override;
  void OnModelChanged(YEventArgs* args);

 private:
  // A folder chosen through Select path becomes the parameter's path.
  void OnChosen(YEventArgs* args);
};

class YPathParameterEdit : public YEdit, public YPathParameterControl {
 public:
  YPathParameterEdit(YControl* parent, const YString& name, YPathParameter& parameter);
  void UpdateGeometry() override;
  void OnModelChanged(YEventArgs* args);

 private:
  // Typing changes the parameter's path.
  void OnTyped(YEventArgs* args);
  bool following = false;
};
