#pragma once
// The product's actions behind its editor's command switches and its settings menu.
class YEditorCommandActions;

// The actions every product editor of the process uses, installed once.
YEditorCommandActions& ProductEditorActions();
void InstallProductEditorActions();
