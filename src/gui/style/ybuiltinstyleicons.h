#pragma once
// The icons and cursors every style shows, compiled into the program and drawn at build time
// by tools/makeimages: the 138 icons of the icon-name table in a small set (13 pixels) and
// then a large set (32 pixels), each an alpha mask in its "MASK" stream form, then the 16
// cursors, each its hotspot x and y (int32) followed by a TGA picture; every entry is
// compressed with zlib.
#include <cstdint>

struct YBuiltinStyleIcon {
  const char* id;  // "small:" or "large:" and the icon's name, or "cursor" and its number
  const unsigned char* data;
  int32_t size;
};

inline constexpr int32_t kBuiltinStyleIconCount = 138;
inline constexpr int32_t kBuiltinStyleCursorCount = 16;
inline constexpr int32_t kBuiltinStyleCursorsStart = 2 * kBuiltinStyleIconCount;

// The small set, the large set and the cursors; the table ends with an entry whose id is null.
const YBuiltinStyleIcon* GetBuiltinStyleIcons();
