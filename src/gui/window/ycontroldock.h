#pragma once
// Floating a control out of its parent into a window of its own and docking it back where
// it came from. The layouts that held a control are not here yet: a control goes back to
// its parent, as its client control when it was one.
#include <cstdint>

#include "core/ystring.h"
#include "plugin/ygeometry.h"

class YControl;
class YWindowControl;

class YControlDock {
 public:
  // Floats control into a window owned by owner's window, titled title (or the control's
  // caption when title is empty). A failure leaves the control where it got to.
  void Undock(YWindowControl* control, YWindowControl* owner, const YString& title);
  // Puts the floating control back into its parent; nothing when none floats.
  void Redock();

  YWindowControl* GetControl() const { return control; }
  bool HasRect() const { return hasRect; }
  YRect GetRect() const { return rect; }

 private:
  YWindowControl* control = nullptr;
  YControl* parent = nullptr;
  bool wasClient = false;
  bool wasVisible = false;
  int32_t controlType = 0;
  int32_t captionType = 0;
  bool hasRect = false;
  YRect rect;
};
