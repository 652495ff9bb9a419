/*
 * Finds the style instance that serves a control's window and answers from its loaded pictures.
 * Each query starts at StyleInEffect, so a null control or one without a style yields false or
 * null and the caller can draw its own look.
 */
#include "gui/controls/ystyleitems.h"

#include "gui/controlbase/ycontrol.h"
#include "gui/image/yalphamask.h"
#include "gui/style/ytexturedstyle.h"
#include "plugin/yiconnames.h"

YStyle* StyleInEffect(YControl* control) {
  YStyle* style = control != nullptr ? control->GetStyle() : nullptr;
  return style != nullptr ? style->GetStyleFor(control->window) : nullptr;
}

bool StylePaintsItem(YControl* control, YStyleItem item) {
  // Only a definition-driven style has these pictures; it has them once their records
  // were read.
  const auto* look = dynamic_cast<const YTexturedStyle*>(StyleInEffect(control));
  // The cast gives null for a missing style as well as for another kind of style, so both answer
  // false here.
  if (look == nullptr) return false;
  switch (item) {
    case YStyleItem::listRow: {
      const bool menu = control->controlType == kControlMenu;
      return (menu ? look->menuSelectedItem : look->listSelectedItem).states[0].loaded != 0;
    }
    case YStyleItem::checkIcon:
      return look->checkIcons[0].GetWidth() > 0 && look->checkIcons[1].GetWidth() > 0;
    case YStyleItem::menuBarEntry:
      return look->menubar.selecteditem.states[0].loaded != 0;
  }
  return false;
}

YAlphaMask* StyleSubmenuArrow(YControl* control, uint8_t visualState) {
  YStyle* style = StyleInEffect(control);
  if (style == nullptr) return nullptr;
  // Looked up once, on the first call that finds a style, and then kept; a negative result is kept
  // too.
  static const int32_t kRight = FindIconName(YString::ConstructFromAscii("right"));
  if (kRight < 0) return nullptr;
  YAlphaMask* icon = style->GetIcon(control, visualState, kRight);
  return icon != nullptr && icon->GetWidth() > 0 && icon->GetHeight() > 0 ? icon : nullptr;
}
