#pragma once
// Files the creators of the scroll bar, the lists, the menus, the tree and the colour controls
// in the GUI type registry.
class YGuiTypeRegistry;

void RegisterListControls(YGuiTypeRegistry& registry);
