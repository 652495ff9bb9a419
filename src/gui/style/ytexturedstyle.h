#pragma once
// The style whose look comes from a definition tree: the records of every kind of control
// and the table by control type that geometry and painting look up.
#include <cstdint>

#include "gui/image/yalphamask.h"
#include "gui/style/ybasestyle.h"
#include "gui/style/ystylerecords.h"

// What geometry and painting take from the style for one control type.
struct YStyleTypeEntry {
  int32_t borderx = 0;
  int32_t bordery = 0;
  int32_t contentoffsetx = 0;
  int32_t contentoffsety = 0;
  uint8_t invertclicked = 0;
  // The element painted as the control's background; null for none.
  const YStyleElement* element = nullptr;
};

class YTexturedStyle : public YBaseStyle {
 public:
  // Reads the whole definition: the settings on the root, metrics, fonts and colours, then
  // every element into its record, then the table by control type. defaultScale is the
  // window system's. An error ends the reading and reaches the caller.
  void LoadDefinition(double defaultScale);

  // Loads an alpha mask of the library by id, scaled to the style; a missing or broken
  // resource gives an empty mask.
  void LoadMaskResource(YAlphaMask& mask, const YString& id, bool rescale);

  YStyleFrame window, panel, control, display, editor, edit, menu;
  const YStyleFrame* displayRecord = &control;
  const YStyleFrame* editorRecord = &control;
  YStyleElement value, selector;
  const YStyleElement* valueElement = nullptr;
  const YStyleElement* selectorElement = nullptr;
  YStyleButton button, captionbutton;
  YStyleCheckBox radiobutton, checkbox;
  YStyleTracker tracker, vtracker, progressbar;
  // Knobs and rotators; variants 1 to 3 are in controls, in displays and in editors.
  YStyleKnob knobs[4], rotators[4];
  const YStyleKnob* knobRecords[4] = {};
  const YStyleKnob* rotatorRecords[4] = {};
  YStyleScrollBar hscrollbar, vscrollbar;
  YStyleList tabset, menubar;
  YAlphaMask checkIcons[3];  // on, off, grayed
  uint8_t checkIconAlpha = 255;
  YStyleElement listSelector, listSelectedItem, menuSelector, menuSelectedItem;
  int32_t treeInvertLineColor = 0;
  int32_t treeParentCrossOffset = 3;
  YStyleElement splitterVertical, splitterHorizontal;
  YStyleTypeEntry types[kStyleControlTypeCount];
};
