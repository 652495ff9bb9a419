#include "win32/system_error.h"

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// The message catalogue's texts are in the locale's encoding, which is UTF-8 on every
// system this runs on; a byte that does not fit a well-formed sequence becomes U+FFFD.
int32_t DecodeUtf8(const char* text, char16_t* out, int32_t capacity) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  int32_t n = 0;
  std::size_t i = 0;
  while (bytes[i] != 0 && n < capacity) {
    const unsigned char lead = bytes[i];
    int extra = 0;
    char32_t cp = lead;
    char32_t least = 0;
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
    } else if (lead >= 0x80) {
      cp = 0xFFFD;
    }
    ++i;
    int k = 0;
    for (; k < extra && (bytes[i] & 0xC0) == 0x80; ++k, ++i) cp = (cp << 6) | (bytes[i] & 0x3F);
    if (k < extra || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp >= 0x10000) {
      if (n + 2 > capacity) break;
      cp -= 0x10000;
      out[n++] = static_cast<char16_t>(0xD800 + (cp >> 10));
      out[n++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out[n++] = static_cast<char16_t>(cp);
    }
  }
  return n;
}

}  // namespace

int GetLastSystemError() { return errno; }

void SetLastSystemError(int code) { errno = code; }

int32_t FormatSystemError(int code, char16_t* out, int32_t capacity) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
  // glibc invents "Unknown error N" for codes it has no message for; FormatMessage fails
  // for those instead, and so does this.
  if (strerrorname_np(code) == nullptr) return -1;
#endif
  char buffer[256];
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
  const char* text = strerror_r(code, buffer, sizeof buffer);
#else
  const char* text = strerror_r(code, buffer, sizeof buffer) == 0 ? buffer : nullptr;
#endif
  if (text == nullptr || text[0] == 0) return -1;
  return DecodeUtf8(text, out, capacity);
}

}  // namespace platform
