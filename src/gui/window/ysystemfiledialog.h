#pragma once
// The system's own open and save dialogs. The filter text is the form those dialogs take:
// pairs of a display name and a pattern list, each ended by a zero unit, and one more zero
// unit after the last pair.
#include "core/ystring.h"

class YFileFilters;

// "All files", "*.*" without filters. Each filter's patterns are "*." with each of its
// extensions, ";" between them; a filter without extensions stands for every file ("*.*"),
// so the pairs stay aligned. The text grows with the list: no filter list is cut short.
YString BuildFileDialogFilterText(const YFileFilters* filters);
