#pragma once
// The icons every style shows, compiled into the program: the 138 icons of the icon-name
// table in a small set (13 pixels) and then a large set (32 pixels), each entry an alpha mask
// in its "MASK" stream form compressed with zlib, drawn at build time by tools/makeimages.
// An icon without a drawing has no data.
#include <cstdint>

struct YBuiltinStyleIcon {
  const char* id;  // "small:" or "large:" and the icon's name
  const unsigned char* data;
  int32_t size;
};

// The small set, then the large set; the table ends with an entry whose id is null.
const YBuiltinStyleIcon* GetBuiltinStyleIcons();
