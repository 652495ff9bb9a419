#pragma once
// The place of a window in its state item: where it was, how large it was (in style units,
// so that it reopens alike on a screen of another scale) and whether it was maximized. The
// rest of the state and the state file are the control's own (YControl::SaveWindowState).
#include <cstdint>

#include "core/ystring.h"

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

}  // namespace ywindowstate
