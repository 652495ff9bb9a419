#pragma once
// File names between the framework's UTF-16 texts and the system's bytes. The system takes
// and returns UTF-8; a name that is not well-formed UTF-8 still has to survive the trip,
// because the user may have such files. Each byte that does not belong to a well-formed
// sequence becomes U+10FE00 plus the byte, which YString::ToUtf8 writes back as that byte.
#include <cstddef>

#include "core/ymemorybuffer.h"
#include "core/ystring.h"

namespace ysystempath {

// The text of a name that the system gave as bytes (no NUL needed).
YString FromSystem(const char* bytes, std::size_t count);
// The same for a NUL-terminated name; null gives the empty text.
YString FromSystem(const char* name);

// The NUL-terminated bytes of a name for a system call; the caller frees the buffer. The
// holder form below does that at the end of the scope.
YMemoryBuffer ToSystem(const YString& path);

// Throws the general error (code 0) whose message is pattern with path for {0}, followed by
// a space and reason when there is a reason (the system's text for the failure).
[[noreturn]] void ThrowPathFailure(const YString& pattern, const YString& path,
                                   const YString& reason);

class SystemName {
 public:
  explicit SystemName(const YString& path) : buffer(ToSystem(path)) {}
  ~SystemName() { buffer.Free(); }
  SystemName(const SystemName&) = delete;
  SystemName& operator=(const SystemName&) = delete;

  const char* Get() const { return reinterpret_cast<const char*>(buffer.data); }

 private:
  YMemoryBuffer buffer;
};

}  // namespace ysystempath
