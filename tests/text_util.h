#pragma once
// Test helpers: texts from UTF-8 source literals and readable failure output.
#include <ostream>
#include <string>

#include "core/ystring.h"

namespace testutil {

// Decodes well-formed UTF-8 into a UTF-16 text (kind 1 or 2).
inline YString U(const std::string& utf8) {
  std::u16string units;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    char32_t cp;
    int extra;
    if (c < 0x80) { cp = c; extra = 0; }
    else if (c < 0xE0) { cp = c & 0x1F; extra = 1; }
    else if (c < 0xF0) { cp = c & 0x0F; extra = 2; }
    else { cp = c & 0x07; extra = 3; }
    ++i;
    for (int k = 0; k < extra && i < utf8.size(); ++k, ++i)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(cp));
    }
  }
  return YString(units.data(), static_cast<int32_t>(units.size()));
}

// A copy of an 8-bit text; a YString made from a literal borrows it instead.
inline YString T(const std::string& text) { return YString::ConstructFromAscii(text.c_str()); }

// The units of a text as UTF-8 (lone surrogates as U+FFFD), for messages and comparisons.
inline std::string S(const YString& text) {
  std::string out;
  auto put = [&out](char32_t cp) {
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) { out += static_cast<char>(0xC0 | (cp >> 6)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) { out += static_cast<char>(0xE0 | (cp >> 12)); out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
    else { out += static_cast<char>(0xF0 | (cp >> 18)); out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F)); out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
  };
  const int32_t n = text.GetLength();
  for (int32_t i = 0; i < n; ++i) {
    char16_t u = text.GetAt(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && text.GetAt(i + 1) >= 0xDC00 && text.GetAt(i + 1) <= 0xDFFF) {
      put(0x10000 + ((u - 0xD800) << 10) + (text.GetAt(i + 1) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      put(0xFFFD);
    } else {
      put(u);
    }
  }
  return out;
}

}  // namespace testutil

// gtest prints texts as quoted UTF-8.
inline void PrintTo(const YString& text, std::ostream* os) { *os << '"' << testutil::S(text) << '"'; }
