#include "core/ydatarange.h"

#include <cstring>

#include "core/yexception.h"
#include "core/ymemorybuffer.h"

YDataRange::YDataRange(const YMemoryBuffer& buffer) : data(buffer.data), size(buffer.size) {}

int64_t YDataRange::GetStringLength(int64_t offset) const {
  if (offset < 0 || offset >= size) ThrowYException("Invalid buffer GetStringLength call.");
  const auto* start = data + offset;
  const void* nul = std::memchr(start, 0, static_cast<size_t>(size - offset));
  if (nul == nullptr) ThrowYException("Not a terminated string for GetStringLength.");
  return static_cast<const uint8_t*>(nul) - start;
}

void YDataRange::Check(int64_t offset, int64_t count) const {
  // Written so that nothing can overflow: the counts come from outside data (binary XML in
  // host state chunks and preset files), and offset + count could wrap for a crafted count.
  if (offset < 0 || count < 0 || offset > size || count > size - offset) {
    ThrowYException("Data range not available.");
  }
}
