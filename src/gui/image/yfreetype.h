#pragma once
// The process's one FreeType library. FreeType's library object is not safe for faces
// opened or closed on two threads at once, so those calls hold FreeTypeLock.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

// Started on first use (or by YFont::InitLibrary); throws when FreeType cannot start.
FT_Library GetFreeTypeLibrary();
// Ends FreeType; every face must be closed before.
void EndFreeTypeLibrary();
std::mutex& FreeTypeLock();
