#pragma once
// The tidying of preset names and information texts for the preset browser: names typed in
// capitals or in lower case, and rich information text turned into plain text.
#include "core/ystring.h"

// Trimmed, first unit in upper case; unless the first letter or digit after it is a lower-case
// letter (a name already in mixed case), every later ASCII capital becomes small.
YString Capitalize(const YString& text);
// Line breaks of the markup become line feeds, tags go, XML references are decoded and
// "&nbsp;" becomes a space.
void StripHtml(YString& text);
