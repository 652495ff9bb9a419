#pragma once
// The creators of the product editor's analysis displays: "analyzer" builds a spectrum
// analyzer shown in a plain graph editor, "tuner" a tuner display with its own engines. The
// engines go into the plug-in's analysis table at the element's "source" (1 to 16), which
// feeds them from the audio thread; the control they show in is the editor's.
#include "gui/description/yproducteditor.h"

class YXmlItem;

YControl* BuildAnalyzerElement(CustomPluginEditor& editor, YXmlItem& element,
                               CustomPluginEditor::ElementBuild& build);
YControl* BuildTunerElement(CustomPluginEditor& editor, YXmlItem& element,
                            CustomPluginEditor::ElementBuild& build);
// Registers both with the editor's builder (SetEditorElementBuilder), which places what
// they make like its other controls.
void InstallAnalysisElementBuilders();
