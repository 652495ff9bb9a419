#pragma once
// Whether the style in effect for a control paints the parts that lists, menus and menu bars
// ask it for (rows, check marks, menu-bar entries, the submenu arrow). The style interface
// paints these parts but cannot say whether it has pictures for them: a style without them
// paints nothing, and the control then draws its own plain look with the drawer.
#include <cstdint>

class YAlphaMask;
class YControl;
class YStyle;

enum class YStyleItem : uint8_t {
  listRow,      // the selected and current row of a list (the menu's rows in a menu)
  checkIcon,    // the check mark of a list row
  menuBarEntry  // an entry of a menu bar
};

// The style instance for the control's window; null without a style.
YStyle* StyleInEffect(YControl* control);
// True when that style has the pictures of the part.
bool StylePaintsItem(YControl* control, YStyleItem item);
// The stock icon "right" of the style (the submenu arrow) in a visual state; null when the
// style has none or it is empty.
YAlphaMask* StyleSubmenuArrow(YControl* control, uint8_t visualState);
