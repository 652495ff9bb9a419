#pragma once
// Asking the user for one file: the system's open and save dialog, and the audio file
// dialog of the sample editors, which loads the chosen file.
#include "core/ystring.h"

class YControl;
class YFileFilters;
class YSamples;

// The system dialog's platform side: the chosen full path, or an empty text when the user
// cancels or the dialog fails. With no filter list every file is offered.
using YSystemFileDialog = YString (*)(YControl* owner, bool save, const YString& title, const YFileFilters* filters);

// Installs the platform's dialog (null puts the default back) and gives the one it replaces.
// The default is the framework's file selection window over the whole computer, in save or
// open mode; each mode remembers its own folder.
YSystemFileDialog SetSystemFileDialog(YSystemFileDialog dialog);
YString ShowSystemFileDialog(YControl* owner, bool save, const YString& title, const YFileFilters* filters);

// Runs the file selection window "File_" + dialogId (default "LoadAudio", titled "Load audio
// file" when the title is empty) on the audio file types below rootPath, loads the chosen
// file into target and names target after it. False when cancelled, or after an error box
// when the file did not load; outPath, when given, receives the chosen path either way.
bool LoadAudioFileDialog(YControl* parent, YSamples& target, const YString& title, const YString& dialogId,
                         YString* outPath, const YString& rootPath);
