// Reading a resource library in place from memory, as the embedded library is read. The
// definition and the data block are handed to the resource library's code through its
// registered access.
#include <cstdint>

#include "core/yexception.h"
#include "core/yglobals.h"
#include "io/yresourcelibrary.h"
#include "io/ystream.h"

void YResourceLibrary::ReadFromMemory(YMemoryStream& stream) {
  const YResourceLibraryAccess* access = GetResourceLibraryAccess();
  if (access == nullptr) ThrowNotImplemented("read resource library");

  access->clear(*this);
  int32_t header[3];
  for (int32_t& word : header) {
    uint8_t bytes[4];
    if (stream.Read(bytes, 4) < 4) ThrowStreamReadError();
    word = static_cast<int32_t>(
        static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
        static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
  }
  const int64_t definitionSize = header[1];
  const int64_t dataSize = header[2];
  // The parts are borrowed in place, so both must lie inside the stream's bytes.
  const int64_t left = stream.GetSize() - stream.GetPosition();
  if (definitionSize < 0 || dataSize < 0 || definitionSize > left ||
      dataSize > left - definitionSize) {
    ThrowStreamReadError();
  }

  try {
    YMemoryStream definition;
    definition.Attach(stream.GetData() + stream.GetPosition(), definitionSize);
    access->loadDefinition(*this, definition);
    stream.Seek(definitionSize, 1);
    access->attachData(*this, stream.GetData() + stream.GetPosition(), dataSize);
  } catch (...) {
    // Half a library would name resources that are not there.
    access->clear(*this);
    throw;
  }
}
