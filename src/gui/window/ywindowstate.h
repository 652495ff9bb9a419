#pragma once
// The place of a window in its state item: where it was, how large it was (in style units,
// so that it reopens alike on a screen of another scale) and whether it was maximized; and
// the window's state file "Window_{name}.winstate" in the module's per-user data folder,
// whose root item "ControlState" is the window's state item.
#include <cstdint>

#include "core/ystring.h"

class YControl;
class YModule;
class YWindowControl;
class YXmlItem;

namespace ywindowstate {

// "x,y": two plain integers.
YString FormatPair(int32_t first, int32_t second);
// Reads "x,y" or "x;y"; a missing number reads as 0. False when the text holds neither form.
bool ParsePair(const YString& text, int32_t& first, int32_t& second);

// Writes the window's position (savePosition) and its displayed size divided by its scale,
// rounded to nearest even, with "maximized" 1 while the window system reports it
// maximized (saveSize). True when anything was written.
bool SaveWindowPlace(YWindowControl* window, YXmlItem& state, bool savePosition, bool saveSize);

// Applies a state item to the window: maximizes it when "maximized" is set and the window
// may be maximized; otherwise, with a "WindowPos", places it at the saved rectangle (the
// saved size times the scale, or the current size), moved into the work area of the
// monitor nearest the saved position and no larger than that work area. True when the
// window's place was restored. A size that is not positive counts as missing.
bool LoadWindowPlace(YWindowControl* window, const YXmlItem& state, bool canMaximize);

// What a control keeps besides a window's place: "collapsed" for a collapsable control and,
// with saveSubControlState, the on/off state of the caption buttons that keep it (attributes
// named by the buttons) and one sub-item per named child with enableSaveState, holding the
// child's own sub-state. A child that wrote nothing leaves no sub-item. True when anything
// was written.
bool SaveSubState(YControl* control, YXmlItem& state);
// Applies what SaveSubState wrote: a missing "collapsed" expands a collapsable control; a
// missing button attribute or child sub-item leaves that state as it is.
void LoadSubState(YControl* control, const YXmlItem& state);

// The path of "Window_{name}.winstate" for the module.
YString GetStateFilePath(const YModule& module, const YString& windowName);
// Writes the window's place and sub-state into its state file (compressed binary, or XML text while
// DisableYBX is on): 0 on success, 1 when it failed.
int32_t SaveControlState(const YModule& module, YWindowControl* window, const YString& name,
                         bool savePosition, bool saveSize);
// Reads the state file and applies it (sub-state first, then the place): 0 when applied, 1 when the file is missing or
// unreadable (the window keeps its place).
int32_t LoadControlState(const YModule& module, YWindowControl* window, const YString& name,
                         bool canMaximize);

}  // namespace ywindowstate
