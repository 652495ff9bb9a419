#pragma once
// Help texts as the HTML manual writes them: the help tags become HTML elements and span
// classes, and the rich-text icon tags leave a help body without breaking its sentence.
#include "core/ystring.h"

// Each help tag of the table ("<name>", "</p>", "<l2>" ...) found without regard to ASCII
// case is replaced; other tags, tags with attributes, text and entities pass unchanged.
YString ConvertHelpMarkupToHtml(const YString& markup);

// Takes every "<img icon...>" tag out of the text; where the tag stood for the subject of a
// sentence (no capital letter or digit follows) "This" takes its place. A tag that is never
// closed runs to the end of the text.
void ReplaceHelpIcons(YString& text);

// The index of needle in text from start on, ASCII letters compared without case; -1 when
// it is not there.
int32_t FindAsciiNoCase(const YString& text, const char* needle, int32_t start);
