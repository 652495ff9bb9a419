#pragma once
// The information window: a modal window that shows a long plain or rich text in a
// scrollable viewer sized to fit the screen, with one or two buttons. And the small helpers
// settings panels and menus build on: the label-and-control row and the menu-row markup.
#include <cstdint>

#include "gui/controls/yscroller.h"
#include "gui/window/ywindowsystem.h"
#include "plugin/ycaption.h"

class YButton;
class YLabel;
class YStatic;

// A scroller whose content shows the caption in a static named "static". With fit, the text
// gets its natural size up to half the work area, a wide text a block of the work area's
// aspect ratio; what is taller scrolls.
class YInformationViewer : public YScroller {
 public:
  YInformationViewer(YControl* parent, const YString& name, YCaptionHandle caption, bool fit);

  YStatic* text = nullptr;

 private:
  void FitToScreen();
};

class YInformationWindow : public YWindowControl {
 public:
  // An empty title is "Information". With two buttons, an Ok/Cancel row with the two
  // captions, else a "Close" row with the first.
  YInformationWindow(YControl* owner, const YString& windowName, YCaptionHandle caption,
                     const YString& title, bool twoButtons, const YCaptionHandle& firstCaption,
                     const YCaptionHandle& secondCaption);

  YInformationViewer* viewer = nullptr;
  YButton* firstButton = nullptr;
  YButton* secondButton = nullptr;
};

// True when the window was closed with its first button.
bool ShowInformationWindow(YControl* owner, YCaptionHandle caption, const YString& title,
                           bool twoButtons, const YCaptionHandle& firstCaption = {},
                           const YCaptionHandle& secondCaption = {});

// Adds a label named after the control ("Gain" gets "GainLabel") and the control as one row
// of the panel's last layout (a new two-column grid when it has none): the label at its
// natural width, the control taking the rest and passing its enabled and visible states on
// to the label. Returns the label.
YLabel* AddControlWithLabel(YControl* panel, const YString& text, YControl* control);

// The image of a menu row's icon cell: the stock icon by its name, nothing for icon -1.
YString FormatMenuIconMarkup(int32_t icon);
// A menu row: an icon cell of the standard icon width (empty for icon -1) and the escaped
// text, bold when asked, left-aligned.
YString FormatMenuItemMarkup(const YString& text, int32_t icon, bool bold);
