#pragma once
// Texts into a VST2 host's buffers: 8-bit, cut to a length, always terminated.
#include <cstdint>

#include "core/ystring.h"

// Writes at most maxLength characters of text as 8-bit text (characters above 255 become
// their base letter) and a terminating zero, so at most maxLength + 1 bytes.
void WriteHostText(char* buffer, const YString& text, int32_t maxLength);
