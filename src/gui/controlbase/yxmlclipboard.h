#pragma once
// Item trees on the window system's clipboard, as Unicode text: the compact "$" line of the
// compressed binary form, or the readable indented XML with its declaration.
#include "io/yxmlitem.h"

class YControl;

// Throws "Error opening system clipboard." when no window system runs.
void CopyXmlToClipboard(const YXmlItem& item, bool asCompressedText);
// Empties item; an empty clipboard leaves it empty, any other text is read in every form
// YXmlItem::Load accepts (its errors reach the caller).
void PasteXmlFromClipboard(YXmlItem& item);
