#pragma once
// Files the creators of the scroll bar, the lists and the menus in the GUI type registry.
class YGuiTypeRegistry;

void RegisterListControls(YGuiTypeRegistry& registry);
