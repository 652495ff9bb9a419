#pragma once
// A parameter whose value is a folder or file path that a module needs: the path as it is
// stored (relative to the base folder unless the custom switch is on, then absolute and
// anywhere), the base folder, an optional check of a path before it is taken, and the control
// that shows it, by kind: the directory panel (a file selector with the "Custom path" switch
// and the "Favourites" menu), the path field with its Select path button, or a plain edit.
// The file parameter, whose value also steps through the files of its folder, is one.
#include <cstdint>
#include <functional>
#include <memory>

#include "core/ylock.h"
#include "core/ystring.h"
#include "io/yarchive.h"
#include "plugin/yparameter.h"

class YControl;
class YFileFilters;

class YPathParameter : public YParameter {
 public:
  // Bits of kind: the path field, the directory panel, and the caption edit that turns the
  // plain edit into one filling its parent's client area under the parameter's name.
  static constexpr int32_t kPathField = 1;
  static constexpr int32_t kDirectoryPanel = 2;
  static constexpr int32_t kCaptionEdit = 4;
  // The options of the directory panel's file selector: icons in the tree and the list, the
  // list's buttons, no tree buttons.
  static constexpr uint16_t kPanelOptions = 56;
  static constexpr int32_t kPanelMinimalWidth = 400;

  using Validator = std::function<bool(const YString& path)>;

  YPathParameter() = default;
  // Its controls forget it.
  ~YPathParameter() override;

  // The path as its controls see it: relative to the base folder unless custom.
  YString GetPathText() const;
  void SetPathText(const YString& newPath);
  YString GetBaseFolder() const { return baseFolder; }
  bool IsCustomPath() const { return customPath; }
  void SetCustomPath(bool custom) { customPath = custom; }
  // Whether a path dropped or chosen may become the value.
  bool AcceptsPath(const YString& candidate) const { return !validator || validator(candidate); }
  // The base folder (nothing with a custom path) joined with the path, made absolute.
  YString GetAbsolutePath() const;
  // A change from a control: at once for a parameter that asks for it, else through its
  // normalized value as a host's change goes; then the edited event (ValueChanged) at once.
  virtual void OnPathEdited();

  // The path under the store key, and "CustomPath" after it for the directory panel with
  // the switch on. A state without the path loads an empty one, not the default.
  void Store(YArchive& archive, bool force) override;

  // The control of the parameter's kind, with its help and minimal width, following the
  // parameter's changes; layoutHint tells its caller how to place it (3 for the panel, 2
  // for a shown parameter's field or edit, else 0). A caption edit fills parent's client
  // area and is not returned: the result is then null. The GUI toolkit's, with the path
  // controls (gui/filesel/ypathparametercontrols.cpp).
  YControl* CreateControl(YControl* parent, int32_t& layoutHint);
  // What its controls hold: this parameter, or null once it is gone.
  std::shared_ptr<YPathParameter*> GetLink() const { return link; }

  YString path;
  YString baseFolder;
  bool customPath = false;
  int32_t kind = 0;
  // Which files the panel shows; not owned.
  const YFileFilters* filter = nullptr;
  // Handed to the directory panel.
  int32_t selectorRows = 8;
  // The control's minimal width when positive.
  int32_t controlWidth = 0;
  Validator validator;

 protected:
  // Guards the path; hosts read the value from their own threads while a load or a step
  // changes it.
  mutable YCriticalSection pathLock;

 private:
  std::shared_ptr<YPathParameter*> link = std::make_shared<YPathParameter*>(this);
};
