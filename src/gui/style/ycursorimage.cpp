/*
 * Unpacks a built-in cursor from its compressed entry: an 8-byte hotspot header followed by a TGA
 * picture. An index out of range or an entry without data changes nothing.
 */
#include "gui/style/ycursorimage.h"

#include "core/yexception.h"
#include "gui/style/ybuiltinstyleicons.h"
#include "io/ycompressedstream.h"
#include "io/ystream.h"

void YCursorImage::LoadBuiltin(int32_t index) {
  if (index < 0 || index >= kBuiltinStyleCursorCount) return;
  const YBuiltinStyleIcon& entry = GetBuiltinStyleIcons()[kBuiltinStyleCursorsStart + index];
  if (entry.data == nullptr) return;
  try {
    YMemoryStream memory;
    memory.Attach(entry.data, entry.size);
    YZlibStream inflater;
    inflater.Open(&memory, false, 0);
    int32_t hotspot[2] = {};
    if (inflater.Read(hotspot, 8) != 8) ThrowStreamReadError();
    // The picture is decoded into a local first, so the members below change only once the whole
    // stream has been read.
    auto picture = std::make_unique<YBitmap>();
    picture->ReadTga(inflater);
    tags.Clear();
    bitmap = std::move(picture);
    hotspotX = static_cast<int16_t>(hotspot[0]);
    hotspotY = static_cast<int16_t>(hotspot[1]);
    alphaThreshold = kAlphaThreshold;
    builtinIndex = index;
  } catch (const YException&) {
    bitmap.reset();
  }
}
