#pragma once
// The process's one FreeType library. FreeType's library object is not safe for faces
// opened or closed on two threads at once, so those calls hold FreeTypeLock.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

FT_Library GetFreeTypeLibrary();
std::mutex& FreeTypeLock();
