#pragma once
// The small rules every skinned control of the product editor applies to the attributes of
// its description item; the plain attribute readers are in io/yattributes.h.
#include <cstdint>

#include "plugin/ygeometry.h"

class YString;
class YXmlItem;

namespace yskin {
// The nearest integer, halves to the even one.
int32_t Nearest(double value);
// The colour with its alpha replaced by the low 8 bits of alpha.
inline YColor WithAlpha(YColor colour, uint32_t alpha) {
  return (colour & 0x00FFFFFFu) | (static_cast<YColor>(alpha & 0xFF) << 24);
}
// A pair written "x,y" or "x;y"; what does not read stays 0.
YPoint ScanPoint(const YString& text);
}  // namespace yskin

// A pair written "x,y" or "x;y"; the default only when the item lacks the attribute, a
// present but unreadable value reads as 0.
YPoint ReadPointAttribute(const YXmlItem& item, const YString& key, YPoint fallback);
// 30, overridden by the parent's "disabledalpha", overridden by the item's own.
uint8_t ReadDisabledAlpha(const YXmlItem& item);
