#pragma once
// What a parameter whose value is a folder or file path offers the controls that show it:
// the path as it is stored, the base folder a relative path lies in, the custom switch (the
// path is absolute and may lie outside the base), a check of a path before it is taken, and
// the notice that the user changed it. The file and path parameters implement it; the GUI's
// path controls work on it alone.
#include "core/ystring.h"

class YPathModel {
 public:
  virtual ~YPathModel() = default;

  virtual YString GetPathText() const = 0;
  virtual void SetPathText(const YString& path) = 0;
  virtual YString GetBaseFolder() const = 0;
  virtual bool IsCustomPath() const = 0;
  virtual void SetCustomPath(bool custom) = 0;
  // Whether a path dropped or chosen may become the value.
  virtual bool AcceptsPath(const YString& path) const {
    static_cast<void>(path);
    return true;
  }
  // The user changed the path or the switch: the parameter tells its listeners.
  virtual void OnPathEdited() = 0;
};
