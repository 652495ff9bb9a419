#pragma once
// The control types a style tells apart (the control's type field) and the visual state
// bits a control paints in.
#include <cstdint>

inline constexpr int32_t kStyleControlTypeCount = 25;
// Element names of the types in style definitions, by type number.
inline constexpr const char* kStyleControlTypeNames[kStyleControlTypeCount] = {
    "empty",       "nobackground", "window",   "panel",       "control",  "display",
    "editor",      "static",       "button",   "captionbutton", "checkbox", "tracker",
    "vtracker",    "rotator",      "knob",     "hscrollbar",  "vscrollbar", "edit",
    "switcher",    "value",        "selector", "progressbar", "tabset",   "menu",
    "menubar"};

using YVisualState = uint8_t;
inline constexpr YVisualState kStateEnabled = 1;
inline constexpr YVisualState kStateFocused = 2;
inline constexpr YVisualState kStateHighlighted = 4;
inline constexpr YVisualState kStateClicked = 8;
