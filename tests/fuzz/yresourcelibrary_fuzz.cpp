// libFuzzer target for the resource library's stream form (int32 0, definition size, data
// size, the definition in any form the item loader reads, the data block). The bytes are
// read twice, copied (Read) and in place (ReadFromMemory); both accept the same inputs and
// give the same entries, or throw a YException and leave the library empty. Every entry
// opens and reads (a compressed one may refuse its bytes with a YException). A library that
// was read writes a stream form that reads back as the same definition and entries.
//
// A longer run by hand, say ten minutes over a scratch copy of the seeds:
//
//   scripts/fuzz --build-only
//   mkdir -p /tmp/yresourcelibrary && cp tests/fuzz/corpus/yresourcelibrary/* /tmp/yresourcelibrary/
//   build/fuzz/tests/fuzz/yresourcelibrary_fuzz -max_total_time=600 -timeout=10 \
//       -rss_limit_mb=4096 /tmp/yresourcelibrary
#include <cstdint>
#include <vector>

#include "core/yexception.h"
#include "fuzz_util.h"
#include "io/yresourcelibrary.h"

namespace {

constexpr int64_t kCap = int64_t{1} << 20;

struct Entry {
  YString id;
  bool compressed;
  fuzz::Bytes stored;
  bool readable;
  fuzz::Bytes content;

  bool operator==(const Entry& other) const {
    return id == other.id && compressed == other.compressed && stored == other.stored &&
           readable == other.readable && content == other.content;
  }
};

std::vector<Entry> Entries(YResourceLibrary& library) {
  std::vector<Entry> entries;
  for (int32_t i = 0; i < library.entryCount; ++i) {
    YResourceEntry& entry = *library.entries[i];
    Entry e{entry.id, entry.compressed, fuzz::BytesOf(entry.memory), true, {}};
    try {
      e.content = fuzz::ReadAll(*entry.OpenStream(), kCap);
    } catch (const YException&) {
      fuzz::Check(entry.compressed, "an uncompressed entry always reads");
      e.readable = false;
    }
    // A second opening starts the entry again.
    if (e.readable) {
      fuzz::Check(fuzz::ReadAll(*entry.OpenStream(), kCap) == e.content, "reopening restarts");
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

bool IsEmpty(const YResourceLibrary& library) {
  return library.entryCount == 0 && library.subItems.count == 0 &&
         library.attributes.count == 0 && library.data.bytes == nullptr;
}

// Reads the library from the bytes, copied or in place; false when it refused them.
bool Read(YResourceLibrary& library, const uint8_t* data, size_t size, bool inPlace) {
  YMemoryStream stream;
  stream.Attach(data, static_cast<int64_t>(size));
  try {
    if (inPlace) {
      library.ReadFromMemory(stream);
    } else {
      library.Read(stream);
    }
  } catch (const YException&) {
    fuzz::Check(IsEmpty(library), "a refused stream leaves the library empty");
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  YResourceLibrary copied;
  const bool copiedOk = Read(copied, data, size, false);
  YResourceLibrary borrowed;
  const bool borrowedOk = Read(borrowed, data, size, true);
  fuzz::Check(copiedOk == borrowedOk, "reading in place accepts what reading a copy accepts");
  if (!copiedOk) return 0;

  const std::vector<Entry> entries = Entries(copied);
  fuzz::Check(Entries(borrowed) == entries, "both readings give the same entries");
  fuzz::Check(fuzz::TreeBytes(borrowed) == fuzz::TreeBytes(copied),
              "both readings give the same definition");

  YMemoryStream written;
  copied.Write(written);
  written.Seek(0, 0);
  YResourceLibrary again;
  again.Read(written);
  fuzz::Check(fuzz::TreeBytes(again) == fuzz::TreeBytes(copied), "the definition comes back");
  fuzz::Check(Entries(again) == entries, "the entries come back");
  return 0;
}
