#pragma once
// The file kinds by which the file selector's icons and dialogs tell files apart, each a
// list with one filter, built when the library is loaded and destroyed when it is unloaded:
//   audio  "Audio files"  wav, rf64, yaf, aif, aiff, mp3, flac
//   image  "Image files"  png, jpg, jpeg, tga, yimg
//   text   "Text files"   txt, rtf, doc, pdf
// Extensions compare without regard to case and accents ("WAV" is "wav").
#include "core/ystring.h"
#include "io/yfilefilters.h"

const YFileFilters& GetAudioFileFilters();
const YFileFilters& GetImageFileFilters();
const YFileFilters& GetTextFileFilters();

enum class YFileKind { kAudio, kImage, kText, kOther };

// The kind of a file by its name: the first of the audio, image and text lists that
// accepts it, else kOther (also for a name without an extension).
YFileKind GetFileKind(const YString& name);
