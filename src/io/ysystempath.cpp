#include "io/ysystempath.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace ysystempath {
namespace {

constexpr char32_t kRawByteBase = 0x10FE00;

// The length of the well-formed sequence at bytes[i] and its code point; 0 when the byte
// does not start one.
int DecodeOne(const unsigned char* bytes, std::size_t count, std::size_t i, char32_t& cp) {
  const unsigned char lead = bytes[i];
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  int extra;
  char32_t least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    cp = lead & 0x1F;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    cp = lead & 0x0F;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    cp = lead & 0x07;
    least = 0x10000;
  } else {
    return 0;
  }
  if (count - i - 1 < static_cast<std::size_t>(extra)) return 0;
  for (int k = 1; k <= extra; ++k) {
    const unsigned char next = bytes[i + k];
    if ((next & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  // A real character from the range that marks raw bytes would come back from ToUtf8 as one
  // byte; kept as its raw bytes it comes back whole.
  if (cp > kRawByteBase && cp <= kRawByteBase + 0xFF) return 0;
  return extra + 1;
}

}  // namespace

YString FromSystem(const char* bytes, std::size_t count) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes);
  std::u16string units;
  units.reserve(count);
  auto putPair = [&units](char32_t cp) {
    cp -= 0x10000;
    units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  };
  for (std::size_t i = 0; i < count;) {
    char32_t cp = 0;
    const int n = DecodeOne(in, count, i, cp);
    if (n == 0) {
      putPair(kRawByteBase + in[i]);
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      putPair(cp);
    } else {
      units.push_back(static_cast<char16_t>(cp));
    }
    i += static_cast<std::size_t>(n);
  }
  return YString(units.data(), static_cast<int32_t>(units.size()));
}

YString FromSystem(const char* name) {
  if (name == nullptr) return YString();
  return FromSystem(name, std::strlen(name));
}

YMemoryBuffer ToSystem(const YString& path) { return YString::ToUtf8(path, true); }

}  // namespace ysystempath
