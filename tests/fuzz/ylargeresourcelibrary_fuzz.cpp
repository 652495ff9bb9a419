// libFuzzer target for reading large resource libraries (packed files, the definition, then
// the 28-byte trailer) from a seekable stream. Few mutated inputs would keep a valid digest,
// so the first byte chooses: with bit 7 set the rest is the whole library as stored; else
// its low five bits are the library flags, the next two bytes (little-endian) the size of
// the stored definition at the end of the rest, and the target appends the trailer that
// the writer would have written for them (the digest is over the unpacked definition).
//
// Read either takes the library or throws a YException. Every element with "filestart" and
// "filesize" opens, and reads or throws a YException. The files that read completely pack
// again (PackFiles, sequential, same flags) into a library that reads back as the same
// definition and the same file bytes.
//
// A longer run by hand, say ten minutes over a scratch copy of the seeds:
//
//   scripts/fuzz --build-only
//   mkdir -p /tmp/ylargeresourcelibrary && cp tests/fuzz/corpus/ylargeresourcelibrary/* \
//       /tmp/ylargeresourcelibrary/
//   build/fuzz/tests/fuzz/ylargeresourcelibrary_fuzz -max_total_time=600 -timeout=10 \
//       -rss_limit_mb=4096 /tmp/ylargeresourcelibrary
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/yexception.h"
#include "fuzz_util.h"
#include "io/yhashstream.h"
#include "io/ylargeresourcelibrary.h"

namespace {

using Library = YLargeResourceLibrary;

constexpr int64_t kCap = int64_t{1} << 20;
constexpr int64_t kUnpackCap = int64_t{4} << 20;

// The unpacked form of a stored definition, as far as it unpacks.
fuzz::Bytes Unpacked(const fuzz::Bytes& stored, int32_t flags) {
  if ((flags & Library::kCompressDefinition) == 0) return stored;
  YMemoryStream inner;
  inner.Attach(stored.data(), static_cast<int64_t>(stored.size()));
  try {
    if ((flags & Library::kBzip2) != 0) {
      YBzip2Stream bzip2;
      bzip2.Open(&inner, false, 0);
      return fuzz::ReadAll(bzip2, kUnpackCap, Library::kBlockSize);
    }
    YZlibStream zlib;
    zlib.Open(&inner, false, 0);
    zlib.SetScrambled((flags & Library::kScrambled) != 0);
    return fuzz::ReadAll(zlib, kUnpackCap, Library::kBlockSize);
  } catch (const YException&) {
    return stored;
  }
}

fuzz::Bytes WithTrailer(const uint8_t* body, size_t size, int32_t flags, size_t definitionSize) {
  fuzz::Bytes file(body, body + size);
  const fuzz::Bytes stored(body + size - definitionSize, body + size);
  const fuzz::Bytes unpacked = Unpacked(stored, flags);
  YMD5Stream md5;
  md5.Write(unpacked.data(), static_cast<int64_t>(unpacked.size()));
  md5.Finalize();
  YMemoryStream digest;
  md5.CopyDigest(digest);
  const fuzz::Bytes d = fuzz::BytesOf(digest);
  file.insert(file.end(), d.begin(), d.end());
  for (int i = 0; i < 8; ++i) file.push_back(static_cast<uint8_t>(uint64_t{definitionSize} >> (8 * i)));
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(static_cast<uint32_t>(flags) >> (8 * i)));
  return file;
}

void Walk(YXmlItem& item, std::vector<YXmlItem*>& out) {
  out.push_back(&item);
  for (YXmlItem* sub = item.subItems.first; sub != nullptr; sub = sub->next) Walk(*sub, out);
}

bool HasPlace(const YXmlItem& item) {
  return item.HasAttribute("filestart") && item.HasAttribute("filesize");
}

// The bytes of a packed file when it reads completely (all of "filesize"); false otherwise.
bool ReadFile(Library& library, const YXmlItem& element, fuzz::Bytes& out) {
  const int64_t size = element.GetRequiredAttribute("filesize").ToInt64();
  try {
    std::unique_ptr<YResourceFileStream> file(library.OpenFile(element));
    out = fuzz::ReadAll(*file, kCap + 1, 65536);
  } catch (const YException&) {
    return false;
  }
  return static_cast<int64_t>(out.size()) == size && size <= kCap;
}

// Hands out the recorded bytes of the elements that read completely.
class Opener : public YPackSourceOpener {
 public:
  explicit Opener(const std::map<const YXmlItem*, fuzz::Bytes>& files) : files_(files) {}
  YStream* OpenSource(const YString&, YXmlItem& element) override {
    const auto found = files_.find(&element);
    if (found == files_.end()) return nullptr;
    auto* stream = new YMemoryStream;
    stream->Attach(found->second.data(), static_cast<int64_t>(found->second.size()));
    return stream;
  }

 private:
  const std::map<const YXmlItem*, fuzz::Bytes>& files_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::Bytes file;
  if ((data[0] & 0x80) != 0) {
    file.assign(data + 1, data + size);
  } else {
    if (size < 3) return 0;
    const size_t body = size - 3;
    const size_t definition = std::min<size_t>(data[1] | (data[2] << 8), body);
    file = WithTrailer(data + 3, body, data[0] & 0x1F, definition);
  }

  YMemoryStream stream;
  stream.Attach(file.data(), static_cast<int64_t>(file.size()));
  Library library;
  try {
    library.Read(stream);
  } catch (const YException&) {
    return 0;
  }

  std::vector<YXmlItem*> items;
  Walk(library, items);
  std::map<const YXmlItem*, fuzz::Bytes> files;
  std::vector<size_t> indices;
  int64_t total = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!HasPlace(*items[i])) continue;
    fuzz::Bytes bytes;
    if (!ReadFile(library, *items[i], bytes) || total + static_cast<int64_t>(bytes.size()) > kCap) {
      continue;
    }
    total += static_cast<int64_t>(bytes.size());
    files[items[i]] = std::move(bytes);
    indices.push_back(i);
  }

  YMemoryStream repacked;
  Opener opener(files);
  Library::PackFiles(YString(), library, repacked, opener, library.flags | Library::kSequential);
  repacked.Seek(0, 0);
  Library again;
  again.Read(repacked);
  fuzz::Check(fuzz::TreeBytes(again) == fuzz::TreeBytes(library), "the definition comes back");
  std::vector<YXmlItem*> reread;
  Walk(again, reread);
  fuzz::Check(reread.size() == items.size(), "the same elements come back");
  for (size_t i : indices) {
    fuzz::Bytes bytes;
    fuzz::Check(ReadFile(again, *reread[i], bytes) && bytes == files[items[i]],
                "a repacked file reads back as it was");
  }
  return 0;
}
