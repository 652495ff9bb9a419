#include "win32/system_error.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "win32/utf8.h"

namespace platform {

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
  // The message catalogue's texts are in the locale's encoding, which is UTF-8 on every
  // system this runs on; an ill-formed part becomes U+FFFD. A UTF-8 text never takes more
  // units than bytes.
  const int64_t bytes = static_cast<int64_t>(std::strlen(text));
  std::u16string units(static_cast<std::size_t>(bytes), u'\0');
  const int64_t n =
      utf8::DecodeToUnits(reinterpret_cast<const uint8_t*>(text), bytes, units.data(), false);
  const int32_t kept = n < capacity ? static_cast<int32_t>(n) : (capacity > 0 ? capacity : 0);
  std::memcpy(out, units.data(), static_cast<std::size_t>(kept) * sizeof(char16_t));
  return kept;
}

}  // namespace platform
