#pragma once
// Merging one presets tree into a folder of another (restores and imports), the automatic
// categories of incoming folders, and random preset names.
#include <cstdint>

#include "core/ystring.h"

class YXmlItem;

enum PresetMergeMode : int32_t { KeepExisting = 0, ReplaceExisting = 1, AddAll = 2 };

// Merges source's presets and folders into destination; the number of presets added or
// replaced anywhere below it. An exchange index of 0 or more is written into each of them.
// The source must not lie inside the destination.
int32_t MergePresetTree(YXmlItem& destination, YXmlItem& source, int32_t exchangeIndex,
                        PresetMergeMode mode, bool categories);
// The category of a folder name by the keyword table, or the name itself.
YString GetAutomaticCategory(const YString& folderName);
// A word of list 1, a space and a word of list 2, in lower case with a capital first letter.
YString MakeRandomPresetName();
