#pragma once
// The file selector's nine built-in file-type icons, 32 by 32 pixels in the framework's image
// format, drawn at build time by tools/makeimages.
#include <cstdint>

struct YBuiltinIcon {
  const char* id;  // "home", "documents", "downloads", "desktop", "folder", "audio", "image",
                   // "text", "file"
  const unsigned char* data;
  int32_t size;
};

// The icons in that order; the table ends with an entry whose id is null.
const YBuiltinIcon* GetBuiltinFileIcons();
