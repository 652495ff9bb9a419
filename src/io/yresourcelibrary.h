#pragma once
// Resource libraries: an item tree that describes the resources, followed by the block of
// their data. The stream form is int32 0, int32 definition size, int32 data size, the
// definition (any form YXmlItem::Load reads) and the data block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/ystring.h"
#include "io/ycompressedstream.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"

// One resource: its bytes lie in the data block of the library that owns the entry, so an
// entry lives no longer than that library's data.
class YResourceEntry {
 public:
  YResourceEntry() = default;
  YResourceEntry(const YResourceEntry&) = delete;
  YResourceEntry& operator=(const YResourceEntry&) = delete;
  ~YResourceEntry();

  // A readable stream over the resource's bytes from their start, decompressed when the
  // entry is compressed. The stream belongs to the entry; a second call restarts it.
  YStream* OpenStream();
  // The rewound memory stream of an uncompressed entry; a compressed one throws "Attempt to
  // attach compressed resource using memory-stream.".
  YMemoryStream* OpenRawStream();

  YString id;
  // Borrows the entry's bytes inside the data block.
  YMemoryStream memory;
  YZlibStream zlib;
  bool compressed = false;
  // The "resource" element of the definition.
  YXmlItem* item = nullptr;
};

// The library item is the definition's root.
class YResourceLibrary : public YXmlItem {
 public:
  // Keeps the data below this many bytes at a time while an unknown-length stream is read,
  // so that a hostile size costs no more memory than the stream really holds.
  static constexpr int64_t kReadBlock = 65536;

  YResourceLibrary() noexcept = default;
  YResourceLibrary(const YResourceLibrary&) = delete;
  YResourceLibrary& operator=(const YResourceLibrary&) = delete;
  ~YResourceLibrary();

  // Libraries are not item records: they come from the ordinary heap.
  static void* operator new(std::size_t size) { return ::operator new(size); }
  static void operator delete(void* block, std::size_t) noexcept { ::operator delete(block); }

  // Empties the library and reads its stream form from the stream's position. Throws
  // "Could not read the required data from stream." (code 256) when the header, the
  // definition or the data is short or a size is negative, and the errors of the definition
  // and the entries. After an error the library is empty.
  void Read(YStream& stream);

  // The same from a memory stream, borrowing the stream's bytes instead of copying them: the
  // definition and the data block stay valid while those bytes do. Sizes that reach past the
  // stream's end throw "Could not read the required data from stream." too.
  void ReadFromMemory(YMemoryStream& stream);

  // Writes the stream form: the definition as compressed binary (XML text while DisableYBX
  // is on), then the data block as it is.
  void Write(YStream& stream) const;

  // Creates the entries from the definition and the data block, after the ones there are.
  // Throws "Could not find required attribute ({0})." for a "resource" without "id", "size"
  // or "offset", and "Resource ({0}) does not lie within the library's data." for one whose
  // bytes would not.
  void BuildEntries();
  // Empties the entry array; unless onlyForget, each entry is destroyed; with freeArray
  // the array's storage is freed too.
  void ClearEntries(bool onlyForget, bool freeArray) noexcept;

  // The first entry whose id equals id without regard to case and accents, its memory
  // stream rewound; "Cannot find requested resource ({0})." when none.
  YResourceEntry* GetResource(const YString& id);
  bool HasResource(const YString& id);

  // Replaces the data block: borrowed bytes are kept by the caller, owned ones (from
  // std::malloc) are freed by the library. Entries are not touched.
  void SetData(uint8_t* bytes, int64_t size, bool borrowed) noexcept;
  // Frees the data block unless borrowed and empties it.
  void ReleaseData() noexcept;
  // Destroys the entries, empties the definition and releases the data block.
  void ClearLibrary() noexcept;

  // Opens the file for reading, reads the library from it and closes the file. Errors of
  // opening and reading reach the caller.
  static void LoadFromFile(YResourceLibrary& library, const YString& path);

  // What the build tools pack: the blocks become the library's resources, in order, after
  // the definition it has ("resources" lists each id with its size and offset, the bytes
  // form the data block), the stream form goes to packed, and every block is read back from
  // it and compared; "Resource ({0}) does not read back as packed." when one differs.
  using Block = std::pair<YString, std::string>;
  static void PackAndVerify(YResourceLibrary& library, const std::vector<Block>& blocks,
                            YMemoryStream& packed);

  YResourceEntry** entries = nullptr;
  int32_t entryCount = 0;
  int32_t entryCapacity = 0;

  struct DataBlock {
    uint8_t* bytes = nullptr;
    int64_t size = 0;
    bool borrowed = false;
  } data;
};
