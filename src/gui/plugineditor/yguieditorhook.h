#pragma once
// The GUI toolkit's side of the plug-in core's editor hook (plugin/yeditorhook.h).
#include <cstdint>

#include "plugin/yeditorhook.h"

// Installs the toolkit's hook (once; later calls keep it). Every control's construction and
// every editor's creation call it first, so the core finds the hook wherever a control is.
void InstallGuiEditorHook();

// The parameter menu of the plug-in's row index at the control that sent the input event;
// false without a window system (yparametermenu.cpp).
bool ShowPluginParameterMenu(YAudioPlugin& plugin, int32_t index, void* senderControl);
