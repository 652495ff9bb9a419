#pragma once
// The GUI description types of the caption controls, buttons, check boxes, progress bars
// and edits: "static", "label", "panel", "button", "repeaterbutton", "checkbox",
// "progressbar", "edit" and "multilineedit".
class YGuiTypeRegistry;

void RegisterCaptionControlCreators(YGuiTypeRegistry& registry);
