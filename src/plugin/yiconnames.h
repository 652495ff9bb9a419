#pragma once
// The names of the standard icons that a style draws. Descriptions name icons by text (a
// caption's or a menu item's "icon", inline images of rich text, the "stdicon" values); the
// icon's number is its name's position in this table of 138, which is also the style's slot.
#include <cstdint>

#include "core/ykeywordtable.h"
#include "core/ystring.h"

constexpr int32_t kIconNameCount = 138;

// The table ("left" is 0, "close" 26, "stepsequencer" 137).
YKeywordTable<kIconNameCount>& GetIconNames();

// The number of the icon named so (case and accents ignored), or -1.
inline int32_t FindIconName(const YString& name) { return GetIconNames().Find(name); }
