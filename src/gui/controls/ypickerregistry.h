#pragma once
// The description creators of the tab set and the selector.
class YGuiTypeRegistry;

void RegisterPickerControlCreators(YGuiTypeRegistry& registry);
