// The resource library: reading and writing its stream form, the entries and the lookup.
#include "io/yresourcelibrary.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/yexception.h"
#include "core/yfold.h"
#include "core/yformatter.h"
#include "core/yglobals.h"

namespace {

int32_t ReadInt32(YStream& stream) {
  uint8_t bytes[4];
  if (stream.Read(bytes, 4) < 4) ThrowStreamReadError();
  return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) |
                              static_cast<uint32_t>(bytes[1]) << 8 |
                              static_cast<uint32_t>(bytes[2]) << 16 |
                              static_cast<uint32_t>(bytes[3]) << 24);
}

void WriteInt32(YStream& stream, int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                            static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
  stream.Write(bytes, 4);
}

// Reads exactly count bytes into a block from std::malloc, grown as the bytes arrive so that
// a size beyond what the stream holds allocates no more than it does; a short read throws.
uint8_t* ReadExactly(YStream& stream, int64_t count) {
  uint8_t* block = nullptr;
  int64_t filled = 0;
  try {
    while (filled < count) {
      const int64_t step = std::min(count - filled, YResourceLibrary::kReadBlock);
      uint8_t* grown = static_cast<uint8_t*>(std::realloc(block, filled + step));
      if (grown == nullptr) throw std::bad_alloc();
      block = grown;
      const int64_t got = stream.Read(block + filled, step);
      if (got < step) ThrowStreamReadError();
      filled += step;
    }
  } catch (...) {
    std::free(block);
    throw;
  }
  return block;
}

bool IsNamed(const YXmlItem& item, const char* name) {
  return CompareFoldedTexts(item.name, YString::ConstructFromAscii(name)) == 0;
}

}  // namespace

// ---- YResourceEntry ----

YResourceEntry::~YResourceEntry() = default;

YStream* YResourceEntry::OpenStream() {
  if (!compressed) {
    memory.Seek(0, 0);
    return &memory;
  }
  // A decompressor that stopped half-way has nothing to finish, so closing cannot throw.
  zlib.Close();
  memory.Seek(0, 0);
  zlib.Open(&memory, false, 0);
  return &zlib;
}

YMemoryStream* YResourceEntry::OpenRawStream() {
  if (compressed) ThrowYException("Attempt to attach compressed resource using memory-stream.");
  memory.Seek(0, 0);
  return &memory;
}

// ---- YResourceLibrary ----

YResourceLibrary::~YResourceLibrary() {
  ClearEntries(false, true);
  ReleaseData();
}

void YResourceLibrary::SetData(uint8_t* bytes, int64_t size, bool borrowed) noexcept {
  ReleaseData();
  data.bytes = bytes;
  data.size = bytes == nullptr ? 0 : size;
  data.borrowed = borrowed;
}

void YResourceLibrary::ReleaseData() noexcept {
  if (!data.borrowed) std::free(data.bytes);
  data = DataBlock{};
}

void YResourceLibrary::ClearLibrary() noexcept {
  ClearEntries(false, true);
  Clear();
  ReleaseData();
}

void YResourceLibrary::ClearEntries(bool onlyForget, bool freeArray) noexcept {
  if (!onlyForget) {
    for (int32_t i = 0; i < entryCount; ++i) delete entries[i];
  }
  entryCount = 0;
  if (freeArray) {
    delete[] entries;
    entries = nullptr;
    entryCapacity = 0;
  }
}

void YResourceLibrary::Read(YStream& stream) {
  ClearLibrary();
  ReadInt32(stream);
  const int32_t definitionSize = ReadInt32(stream);
  const int32_t dataSize = ReadInt32(stream);
  if (definitionSize < 0 || dataSize < 0) ThrowStreamReadError();
  try {
    struct FreeOnExit {
      uint8_t* bytes;
      ~FreeOnExit() { std::free(bytes); }
    } block{ReadExactly(stream, definitionSize)};
    YMemoryStream definition;
    definition.Attach(block.bytes, definitionSize);
    YXmlItem::Load(*this, definition);
    SetData(ReadExactly(stream, dataSize), dataSize, false);
    BuildEntries();
  } catch (...) {
    // Half a library would name resources that are not there.
    ClearLibrary();
    throw;
  }
}

void YResourceLibrary::Write(YStream& stream) const {
  YMemoryStream definition;
  YXmlItem::WriteBinary(*this, definition, true);
  if (definition.GetSize() > INT32_MAX || data.size > INT32_MAX) {
    ThrowYException("The resource library is too large for its stream form.");
  }
  WriteInt32(stream, 0);
  WriteInt32(stream, static_cast<int32_t>(definition.GetSize()));
  WriteInt32(stream, static_cast<int32_t>(data.size));
  stream.Write(definition.GetData(), definition.GetSize());
  if (data.size > 0) stream.Write(data.bytes, data.size);
}

void YResourceLibrary::BuildEntries() {
  YXmlItem* resources = GetOrAddSubItem("resources");
  for (YXmlItem* item = resources->subItems.first; item != nullptr; item = item->next) {
    if (!IsNamed(*item, "resource")) continue;
    YResourceEntry* entry = new YResourceEntry;
    try {
      entry->item = item;
      entry->id = item->GetRequiredAttribute("id").ToString();
      entry->compressed = item->HasAttribute("compressed") && item->GetAttribute().ToInt() != 0;
      const int64_t size = item->GetRequiredAttribute("size").ToInt();
      const int64_t offset = item->GetRequiredAttribute("offset").ToInt();
      if (size < 0 || offset < 0 || offset > data.size || size > data.size - offset) {
        throw YException(YString(),
                         YFormatter("Resource ({0}) does not lie within the library's data.")
                             .Arg(entry->id),
                         kErrorGeneral);
      }
      entry->memory.Attach(size == 0 ? nullptr : data.bytes + offset, size);
      if (entryCount == entryCapacity) {
        const int32_t capacity = entryCapacity < 8 ? 8 : entryCapacity * 2;
        YResourceEntry** grown = new YResourceEntry*[capacity];
        if (entryCount > 0) std::memcpy(grown, entries, sizeof(YResourceEntry*) * entryCount);
        delete[] entries;
        entries = grown;
        entryCapacity = capacity;
      }
    } catch (...) {
      delete entry;
      throw;
    }
    entries[entryCount++] = entry;
  }
}

bool YResourceLibrary::HasResource(const YString& id) {
  for (int32_t i = 0; i < entryCount; ++i) {
    if (CompareFoldedTexts(entries[i]->id, id) == 0) return true;
  }
  return false;
}

YResourceEntry* YResourceLibrary::GetResource(const YString& id) {
  for (int32_t i = 0; i < entryCount; ++i) {
    YResourceEntry* entry = entries[i];
    if (CompareFoldedTexts(entry->id, id) == 0) {
      entry->memory.Seek(0, 0);
      return entry;
    }
  }
  throw YException(YString(), YFormatter("Cannot find requested resource ({0}).").Arg(id),
                   kErrorGeneral);
}

// ---- the access of the global state and the module ----

namespace {

void AccessClear(YResourceLibrary& library) { library.ClearLibrary(); }

bool AccessIsEmpty(const YResourceLibrary& library) {
  return library.subItems.count == 0 && library.attributes.count == 0;
}

void AccessLoadDefinition(YResourceLibrary& library, YStream& stream) {
  YXmlItem::Load(library, stream);
}

void AccessAttachData(YResourceLibrary& library, const uint8_t* bytes, int64_t size) {
  // Borrowed bytes are never written through.
  library.SetData(const_cast<uint8_t*>(bytes), size, true);
  library.BuildEntries();
}

}  // namespace

constinit const YResourceLibraryAccess g_realResourceLibraryAccess{
    &AccessClear, &AccessIsEmpty, &AccessLoadDefinition, &AccessAttachData,
    &YResourceLibrary::LoadFromFile};

void YResourceLibrary::PackAndVerify(YResourceLibrary& library, const std::vector<Block>& blocks,
                                     YMemoryStream& packed) {
  YXmlItem* list = library.AppendSubItem("resources");
  std::string data;
  for (const auto& [id, bytes] : blocks) {
    YXmlItem* resource = list->AppendSubItem("resource");
    YVariant idValue, size, offset;
    idValue.SetText(id);
    size.SetInt64(static_cast<int64_t>(bytes.size()));
    offset.SetInt64(static_cast<int64_t>(data.size()));
    resource->SetAttribute("id", idValue);
    resource->SetAttribute("size", size);
    resource->SetAttribute("offset", offset);
    data += bytes;
  }
  library.SetData(reinterpret_cast<uint8_t*>(data.data()), static_cast<int64_t>(data.size()), true);
  library.Write(packed);
  library.SetData(nullptr, 0, true);

  YMemoryStream reading;
  reading.Attach(packed.GetData(), packed.GetSize());
  YResourceLibrary reread;
  reread.ReadFromMemory(reading);
  for (const auto& [id, bytes] : blocks) {
    YMemoryStream* stream = reread.GetResource(id)->OpenRawStream();
    if (stream->GetSize() != static_cast<int64_t>(bytes.size()) ||
        std::memcmp(stream->GetData(), bytes.data(), bytes.size()) != 0) {
      throw YException(YString(), YFormatter("Resource ({0}) does not read back as packed.").Arg(id),
                       kErrorGeneral);
    }
  }
}
