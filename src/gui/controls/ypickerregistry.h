#pragma once
// The description creators of the tab set, the XY pad, the order control, the selector and
// the vector editor.
class YGuiTypeRegistry;

void RegisterPickerControlCreators(YGuiTypeRegistry& registry);
