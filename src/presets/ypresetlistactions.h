#pragma once
// Changes the presets window's list makes to the manager's presets tree: moving a dragged
// preset, dropping one on a folder, the favourite mark and the permanent name sort. The
// moves work on the dragged element itself, never on its row number, because the list may
// show its rows sorted, filtered or without some presets; and they refuse elements that do
// not belong to the tree they are asked to change (a drag from another manager's window).
#include <cstdint>

class YXmlItem;

// Moves parent's sub-item at from to to: it is unlinked first, then put before the sub-item
// then at to (at the front for to <= 0, at the end beyond the last).
void MoveSubItem(YXmlItem& parent, int32_t from, int32_t to);
// Orders parent's sub-items by element name, stably: the folders go before the presets.
void SortSubItemsByElementName(YXmlItem& parent);
// Whether item lies in the tree below root (root itself included).
bool IsInPresetTree(const YXmlItem& root, const YXmlItem* item);

// The list's row drag inside folder: dragged takes the place of dropTarget, the preset that
// was shown on the row it was dropped on (null: past the last row, so the end). True when
// the tree changed; false for a dragged element that is not a preset of folder.
bool MoveDraggedPreset(YXmlItem& folder, YXmlItem* dragged, YXmlItem* dropTarget);
// The list's row drag as the list shows it afterwards: dragged goes right after previous, the
// preset now shown on the row above it, or before every other preset of folder when it was
// dropped on the first row (previous null). The folder's sub-folders stay where they are.
// True when the tree changed; false for a dragged element that is not a preset of folder.
bool PlacePresetAfter(YXmlItem& folder, YXmlItem* dragged, YXmlItem* previous);
// Orders folder's sub-items by their "name" (folders by their "Name", the key ignores case)
// in folded order, stably: the list's permanent sort.
void SortSubItemsByPresetName(YXmlItem& folder);
// A preset dropped on a folder of the tree rooted at root goes to the end of that folder.
// False (nothing changed) unless both lie in that tree and preset is a "preset".
bool DropPresetOnFolder(YXmlItem& root, YXmlItem* preset, YXmlItem* folder);
// Sets "Favourite" (8-bit 1) when absent, removes it when present.
void ToggleFavourite(YXmlItem& preset);
