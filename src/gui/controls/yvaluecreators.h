#pragma once
// The GUI description types of the value controls: "knob", "rotator", "valuebutton",
// "tracker", "vtracker", "switcher" and "zoomer". Each reads its value objects from the
// element's sub-items "value" and "maxvalue".
class YGuiTypeRegistry;

void RegisterValueControlCreators(YGuiTypeRegistry& registry);
