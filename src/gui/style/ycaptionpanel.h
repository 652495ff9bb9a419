#pragma once
// The caption bar of a framed control as real controls: a panel over the caption strip that
// holds a stretching spacer (whose rectangle receives the caption text), one button for each
// caption button the program attached to the control, and the window buttons Collapse,
// Minimize, Maximize and Close. The textured style builds it and keeps it up to date; it is
// a child of its control and dies with it.
#include <cstdint>

#include "gui/controls/ybutton.h"
#include "gui/controls/ystatic.h"

struct YStyleCaption;
class YCaptionButton;
class YFont;

class YCaptionSpacer : public YPanel {
 public:
  YCaptionSpacer(YControl* parent, const YStyleCaption* record);
  // The frame's caption text (in the caption font) plus 8 pixels wide.
  YExtent GetMinimalSize() override;

  const YStyleCaption* captionRecord = nullptr;
  // The font the caption text is measured and painted in; set by the style.
  YFont* captionFont = nullptr;
  bool captionUpperCase = false;
};

class YCaptionPanel : public YPanel {
 public:
  YCaptionPanel(YControl* parent, const YStyleCaption* record);
  // The caption's content borders come on top of what the buttons need.
  void AddDecorationSize(YExtent& total) override;
  // A left double click runs the double-click action at once.
  int32_t ProcessEvent(YControlEvent& event) override;

  // The caption bar's control: the panel's parent.
  YControl* Owner() const { return parent; }
  // Places and fills the bar for the control's caption record (null hides it).
  void Update(const YStyleCaption* record);

  const YStyleCaption* captionRecord = nullptr;
  YCaptionSpacer* spacer = nullptr;
  YButton* closeButton = nullptr;
  YButton* minimizeButton = nullptr;
  YButton* maximizeButton = nullptr;
  YButton* helpButton = nullptr;
  YButton* collapseButton = nullptr;
  // Buttons placed during the last update.
  int32_t buttonCount = 0;

  void OnDoubleClick(YControlPositionArgs* args);
  void OnCollapse(YControlPositionArgs* args);
  void OnMinimize(YControlPositionArgs* args);
  void OnMaximize(YControlPositionArgs* args);
  using YPanel::OnClose;
  void OnClose(YControlPositionArgs* args);
  void OnCaptionButton(YControlPositionArgs* args);
  void OnDeveloperClick(YControlPositionArgs* args);

 private:
  // A window button takes an icon (icon 0 and up), a caption button its caption (icon -1).
  void SetButton(YButton*& slot, bool visible, const YString& buttonName, const YCaptionHandle& buttonCaption,
                 int32_t icon, void (YCaptionPanel::*click)(YControlPositionArgs*), bool gap,
                 const YCaptionButton* source);
  YLayout* layout = nullptr;
};

// The caption panel of a control, or null.
YCaptionPanel* FindCaptionPanel(const YControl* control);
// The caption button a caption-bar button was built from, or null.
YCaptionButton* CaptionButtonOf(const YControl* button);
// A caption-bar button was clicked: its checked state (the group's value when it is in a
// group, else its own switch) goes into the caption button it was built from, whose click
// event then runs at once with that button's owner as sender. Other controls do nothing.
void CheckCaptionClick(YControl* button);
