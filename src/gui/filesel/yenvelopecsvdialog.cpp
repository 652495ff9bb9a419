/*
 * Shows a modal file window for the envelope graph menu's CSV files and returns the chosen path,
 * or an empty string if the window is not confirmed. The menu reaches it through a function
 * pointer, which InstallEnvelopeCsvFileChooser has to set beforehand.
 */
#include "gui/filesel/yenvelopecsvdialog.h"

#include "gui/controls/ybound.h"
#include "gui/controls/ycheckbox.h"
#include "gui/controls/ystatic.h"
#include "gui/filesel/yfileselectionwindow.h"
#include "gui/graph/yenvelopegraphmenu.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/ycontrolwindow.h"

namespace {

// The options every CSV window opens with.
constexpr uint16_t kCsvWindowOptions = 62;
constexpr int32_t kCaptionFont = 24;

}  // namespace

YString ChooseEnvelopeCsvFile(YEnvelopeGraphMenu& menu, YEnvelopeCsvFileRequest& request) {
  YFileFilters filters;
  filters.Add(YString("CSV files"), request.extensions);
  YFileSelectionWindow window(&menu, YString("ImportCSV"), request.save, request.title, &filters, YString(),
                              kCsvWindowOptions);
  // The check box is bound to this variable. A save window has no box, so the value stays 1 and
  // request.replace comes back true.
  uint8_t replace = 1;
  if (!request.save) {
    YCaptionHandle caption(YString("Replace existing points"), YCaptionHandle::kValueFlags);
    caption.Edit().fontId = kCaptionFont;
    auto* box = new YCheckBox(window.customPanel, YString("Replace"), caption, YBoundBool::Bind(&replace));
    box->SetHelp(YString(
        "<name>Replace existing points</name> option makes the import replace the existing points. If you switch "
        "this off, the new points will be added to the current set of points."));
    (new YSideLayout(window.customPanel, YSideLayout::kTop))->AddControlDefault(box);
    // The choice starts checked every time, whatever the window's state file kept.
    window.customPanel->flags.saveSubControlState = 0;
  }
  // Any result other than 1 leaves request.replace as the caller set it, so the empty path is the
  // sign to stop.
  if (ycontrolwindow::ShowModal(&window) != 1) return YString();
  request.replace = replace != 0;
  return window.GetFullPath();
}

void InstallEnvelopeCsvFileChooser() { YEnvelopeGraphMenu::InstalledCsvFileChooser() = &ChooseEnvelopeCsvFile; }
