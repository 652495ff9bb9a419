/*
 * Turns a YString into 8-bit text in a host's buffer; a negative maxLength, an empty text or a
 * missing conversion still writes the terminating zero.
 */
#include "hosts/vst2/yvst2text.h"

#include <cstring>

#include "core/ymemorybuffer.h"

void WriteHostText(char* buffer, const YString& text, int32_t maxLength) {
  if (buffer == nullptr) return;
  if (maxLength < 0) maxLength = 0;
  YMemoryBuffer bytes = text.Mid(0, maxLength).ToAnsiBuffer(false);
  int64_t n = bytes.size < maxLength ? bytes.size : maxLength;
  if (n < 0 || bytes.data == nullptr) n = 0;
  if (n > 0) std::memcpy(buffer, bytes.data, static_cast<std::size_t>(n));
  buffer[n] = 0;
  bytes.Clear();
}
