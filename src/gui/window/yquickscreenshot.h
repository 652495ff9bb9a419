#pragma once
// A window saved as a PNG picture with one click and no dialog: into the per-user
// "SCREENSHOTS" folder, in a sub-folder named after the product, under the next free number,
// so that a series can be taken in a row.
#include "core/ystring.h"

class YControl;

// The product name of the pictures: title with every "Yorvane " taken out (letters compared
// without regard to case).
YString QuickScreenshotProduct(const YString& title);

// The first free picture path of product in folder: "<product>00.png" to "<product>99.png",
// then "<product>100.png" on, so that no picture is ever replaced. YException "There is no
// free file name for a screenshot." when none is left.
YString NextQuickScreenshotPath(const YString& folder, const YString& product);

// The control's top window saved as the next picture of its GUI module's product; the path
// written, or empty when it failed, which an error box then said.
YString SaveQuickScreenshot(YControl* control);
