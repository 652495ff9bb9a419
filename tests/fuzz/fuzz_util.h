#pragma once
// Small helpers shared by the libFuzzer targets: a check that aborts with a message (a
// violated property is a fault like any crash), texts from raw bytes, and byte images of
// streams and item trees for exact comparisons.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/yexception.h"
#include "core/ystring.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"

namespace fuzz {

using Bytes = std::vector<uint8_t>;

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}

inline void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

// Each byte one unit (Latin-1), NULs included.
inline YString Latin1Text(const uint8_t* data, size_t size) {
  std::vector<char16_t> units(data, data + size);
  return YString(units.data(), static_cast<int32_t>(units.size()));
}

// Each pair of bytes one unit, low byte first; an odd last byte is dropped.
inline YString Utf16Text(const uint8_t* data, size_t size) {
  std::vector<char16_t> units(size / 2);
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  return YString(units.data(), static_cast<int32_t>(units.size()));
}

inline Bytes BytesOf(YMemoryStream& stream) {
  const uint8_t* data = stream.GetData();
  return data == nullptr ? Bytes() : Bytes(data, data + stream.GetSize());
}

// Reads until the stream says it has ended, nothing more comes or cap bytes are in; errors
// of the stream reach the caller.
inline Bytes ReadAll(YStream& stream, int64_t cap, int64_t chunk = 4096) {
  Bytes out;
  std::vector<uint8_t> block(static_cast<size_t>(chunk));
  while (static_cast<int64_t>(out.size()) < cap) {
    const int64_t n = stream.Read(block.data(), chunk);
    if (n <= 0) break;
    out.insert(out.end(), block.data(), block.data() + n);
  }
  return out;
}

// The uncompressed binary form of a tree: equal trees give equal bytes.
inline Bytes TreeBytes(const YXmlItem& item) {
  YMemoryStream stream;
  YXmlItem::WriteBinary(item, stream, false);
  return BytesOf(stream);
}

// Checks that two trees are equal; when they are not, both go to standard error as XML.
inline void CheckSameTree(const YXmlItem& a, const YXmlItem& b, const char* what) {
  if (TreeBytes(a) == TreeBytes(b)) return;
  for (const YXmlItem* item : {&a, &b}) {
    YMemoryStream text;
    YXmlItem::WriteXml(*item, text, false, false);
    std::fwrite(text.GetData(), 1, static_cast<size_t>(text.GetSize()), stderr);
    std::fputs("\n----\n", stderr);
  }
  Fail(what);
}

// A tree from the fuzzer's bytes in any stored form the loader takes; false when refused.
inline bool LoadTree(YXmlItem& item, const uint8_t* data, size_t size) {
  YMemoryStream stream;
  stream.Attach(data, static_cast<int64_t>(size));
  try {
    YXmlItem::Load(item, stream);
  } catch (const YException&) {
    return false;
  }
  return true;
}

}  // namespace fuzz
