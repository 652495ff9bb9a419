/*
 * Compares item names through CompareTextsNatural, so digits order by number.
 */
#include "gui/filesel/yfilelistitem.h"

#include "core/yfold.h"

int32_t YFileListItem::CompareText(const YString& text) { return CompareTextsNatural(name, text); }
