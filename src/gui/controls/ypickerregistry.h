#pragma once
// The description creators of the tab set, the selector and the vector editor.
class YGuiTypeRegistry;

void RegisterPickerControlCreators(YGuiTypeRegistry& registry);
