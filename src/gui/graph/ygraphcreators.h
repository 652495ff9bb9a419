#pragma once
// The GUI description types of the graph controls: "grapheditor", an envelope editor on an
// envelope of its own that starts as the straight line from 0 to 1.
class YGuiTypeRegistry;

void RegisterGraphControlCreators(YGuiTypeRegistry& registry);
