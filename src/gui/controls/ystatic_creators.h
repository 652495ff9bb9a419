#pragma once
// The GUI description types of the caption controls, buttons, check boxes, progress bars
// and edits: "static", "label", "panel", "button", "repeaterbutton", "checkbox",
// "progressbar", "edit" and "multilineedit".
class YControl;
class YGuiTypeCreator;
class YGuiTypeRegistry;
class YString;
class YXmlItem;

// Builds a control of a description element under parent, its description read.
using YControlMaker = YControl* (*)(YControl* parent, const YString& name, const YXmlItem& element);
// The creator of typeName: the control from make, added to the parent's last layout when
// asked, then the element's children built inside it.
YGuiTypeCreator* MakeControlCreator(const char* typeName, YControlMaker make);

void RegisterCaptionControlCreators(YGuiTypeRegistry& registry);
