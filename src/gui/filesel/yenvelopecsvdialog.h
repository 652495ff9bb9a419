#pragma once
// The envelope menu's CSV items choose their file in the framework's file selection window
// "ImportCSV" (both directions share its remembered folder); an import also asks there
// whether the file's points replace the envelope's.
#include "core/ystring.h"

class YEnvelopeGraphMenu;
struct YEnvelopeCsvFileRequest;

// The chosen full path, or empty when the user cancelled; request.replace holds the
// import's Replace box.
YString ChooseEnvelopeCsvFile(YEnvelopeGraphMenu& menu, YEnvelopeCsvFileRequest& request);

// Makes the envelope menu's CSV items use ChooseEnvelopeCsvFile.
void InstallEnvelopeCsvFileChooser();
