#pragma once
// What the file and path selection windows share: their window ids and the text values of
// their stored state.
#include "core/ystring.h"
#include "core/yvariant.h"

namespace yfilesel {

inline YString PrefixedId(const char* prefix, const YString& name) {
  YString id = YString::ConstructFromAscii(prefix);
  id.Append(name);
  return id;
}

inline YVariant TextValue(const YString& text) {
  YVariant value;
  value.SetText(text);
  return value;
}

}  // namespace yfilesel
