#pragma once
// Text helpers of the value and modulator tests: an ASCII literal as a YString or as a text
// variant (an attribute value), and a YString as UTF-8 for readable comparisons.
#include <string>

#include "core/ystring.h"
#include "core/yvariant.h"

namespace modtext {

inline YString T(const char* text) { return YString::ConstructFromAscii(text); }

inline YVariant V(const char* text) {
  YVariant v;
  v.SetText(T(text));
  return v;
}

inline std::string S(const YString& text) {
  YMemoryBuffer bytes = YString::ToUtf8(text, false);
  std::string out(reinterpret_cast<const char*>(bytes.data), static_cast<size_t>(bytes.size));
  bytes.Free();
  return out;
}

}  // namespace modtext
