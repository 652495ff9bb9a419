#pragma once
// The HTML manual of an editor: a walk over a window's control tree that writes, for each
// control with help, a section with its title, its picture cut out of the window's picture
// and its help converted to HTML, with the windows that controls open as sub-window blocks
// and every control type described once.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/yarray.h"
#include "core/ystring.h"
#include "gui/window/ymanualmode.h"

class YBitmap;
class YCaptionButton;
class YControl;
class YStream;
class YXmlItem;


struct YManualWriter {
  // True when the name was written before (letter case aside); otherwise it is recorded.
  bool MarkWindowWritten(const YString& name);
  // The finished description of a control type, or null.
  const YString* FindControlType(const YString& typeName) const;
  // Section texts as UTF-8, and lines ended by CR LF.
  void Write(const YString& text);
  void WriteLine(const YString& text);

  YStringArray writtenWindows;
  YStream* output = nullptr;
  // The picture of the window being walked; controls' pictures are cut out of it.
  YBitmap* windowPicture = nullptr;
  // The pages' "images" folder.
  YString imagesFolder;
  // Type name and description, in the order the walk met them.
  std::vector<std::pair<YString, YString>> controlTypes;
  int32_t walkDepth = 0;
  int32_t headingDepth = 1;
  bool subwindow = false;
};

// The help entry of a control: its help text as "info", and the type description that the
// controls which describe themselves add ("controlname", "control", "controlitem").
void StoreManualHelpInfo(const YControl& control, YXmlItem& item);
bool HasHelpInSubtree(const YControl& control);
// Positive size, and it and every ancestor visible.
bool IsShownOnScreen(const YControl& control);

// Exports the window whose root control is given: placement 0 as a plain section, above 0
// as a sub-window block, below 0 as a block only from inside a walk. The name "#" is always
// written; an empty name is the control's. Throws "Window has been unexpectedly closed."
// when the window is not on screen.
void WriteManualSubWindow(YControl* control, YManualWriter& writer, const YString& name, int32_t placement,
                          bool pageFlag);
void WriteManualControl(YControl* control, YManualWriter& writer, const YString& title, bool pageFlag);
// The attribute text of the control's img element (' src="images/F" width="W" '), its
// picture saved as F; empty without a window picture.
YString SaveManualPicture(YControl* control, YManualWriter& writer, const YString& prefix);
YString SaveCaptionButtonPicture(YControl* control, const YCaptionButton& button, YManualWriter& writer,
                                 const YString& prefix);

// Writes the manual page of the window into folder (created with its "images" folder): the
// page "<file>.html" around the walk's sections and the control types met. Throws the file
// system's YException. Returns the page's path.
YString ExportManualPage(YControl* window, const YString& folder, const YString& file);
// Installs ExportManualPage, into "Manual" in the user's data folder, as the caption bar's
// manual export, while a window system runs; the removal leaves none.
void InstallManualPageExport();
void RemoveManualPageExport();
