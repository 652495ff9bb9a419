/*
 * Converts texts to bytes and back for ASCII, UTF-8, UTF-16 and the code pages, either whole
 * (Decode, Encode) or through a buffered channel. ReadLine takes bytes from the channel's buffer,
 * which Refill loads from the stream, and passes decoded units to a LineCollector that applies the
 * line rules; Write fills the buffer and sends it on when it is nearly full. The codecs are shared
 * static objects, so callers must not delete them. The name table and the pages' reverse tables
 * are built on first use under one lock and read without it.
 */
#include "io/ycodec.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "core/yexception.h"
#include "core/yfold.h"
#include "core/yformatter.h"
#include "core/yhashmap.h"
#include "win32/utf8.h"

namespace {

using platform::utf8::kReplacement;
// The UTF-8 line reader drops this code wherever it occurs, so a mark at the start of a file does
// not end up in the first line.
constexpr char16_t kByteOrderMark = 0xFEFF;
// Units collected before they are appended to the line, so a long line grows its text a
// block at a time rather than by single units.
constexpr int32_t kLineBlock = 64;

// ---- building texts and buffers ----

// Appends n units to a text; a text holds at most INT32_MAX units.
void AppendUnits(YString& out, const char16_t* units, int32_t n) {
  if (n <= 0) return;
  const int32_t old = out.GetLength();
  // Written as a subtraction because old + n could overflow int32_t before it was compared.
  if (old > INT32_MAX - n) throw std::bad_alloc();
  out.Reserve(old + n);
  std::memcpy(out.GetBuffer() + old, units, static_cast<size_t>(n) * 2);
  out.SetLength(old + n);
}

// Empties a text, keeping a block that only it uses for the next line.
void EmptyText(YString& text) {
  if (text.GetKind() == YTextKind::kInline ||
      (text.GetKind() == YTextKind::kHeap && text.GetReferences() == 1)) {
    // Shortening in place is allowed only here: a heap block with other references must keep its
    // content for its other holders, so such a text is replaced by a new empty one instead.
    text.SetLength(0);
  } else {
    text = YString();
  }
}

// A text of up to `bound` units written through `fill`, which returns how many it wrote.
template <typename Fill>
YString BuildText(int64_t bound, Fill&& fill) {
  YString text;
  if (bound <= 0) return text;
  if (bound > INT32_MAX) throw std::bad_alloc();
  text.Reserve(static_cast<int32_t>(bound));
  // The length is what fill reports, which may be less than the bound, as when several UTF-8 bytes
  // make one unit. The bound must therefore be a true upper limit, since fill writes without a
  // check of its own.
  text.SetLength(fill(text.GetBuffer()));
  return text;
}

YMemoryBuffer OwnedBuffer(int64_t bytes) {
  YMemoryBuffer buffer;
  // At least one byte is requested because malloc(0) may return null, which would look like a
  // failed allocation. The size field still holds the requested count, 0 included.
  buffer.data = static_cast<uint8_t*>(std::malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1));
  if (buffer.data == nullptr) throw std::bad_alloc();
  buffer.size = bytes;
  return buffer;
}

// The number of bytes before the first NUL (or all of them).
int64_t LengthBeforeNul(const uint8_t* bytes, int64_t size) {
  if (bytes == nullptr || size <= 0) return 0;
  const void* nul = std::memchr(bytes, 0, static_cast<size_t>(size));
  return nul == nullptr ? size : static_cast<const uint8_t*>(nul) - bytes;
}

// ---- channels ----

bool IsEndOfData(const YException& e) {
  // The end of the data is told from other stream errors by code and message together. A change to
  // the message text at the place that throws it must be made here too, or reaching the end would
  // surface as an error in every line reader.
  return e.code == kErrorStreamData && e.message == YString("No more data in source stream.");
}

// Reads into the buffer from `keep` on (the bytes before it stay); false at the end of the
// data. Only the end ends a line: any other error of the stream reaches the reader.
bool Refill(YTextChannel& channel, int32_t keep) {
  // Count and position are reset before anything can fail, so after a false return the channel
  // holds just the kept bytes and the consumed ones are not read again.
  channel.count = keep;
  channel.readPosition = 0;
  if (channel.target == nullptr || channel.buffer.data == nullptr) return false;
  const int64_t room = channel.buffer.size - keep;
  if (room <= 0) return false;
  int64_t n;
  try {
    n = channel.target->Read(channel.buffer.data + keep, room);
  } catch (const YException& e) {
    if (IsEndOfData(e)) return false;
    throw;
  }
  if (n <= 0) return false;
  // The count is capped at the room that was offered, so it cannot point past the end of the
  // buffer.
  channel.count = keep + static_cast<int32_t>(n < room ? n : room);
  return true;
}

// The decoded units of one line, appended to the text a block at a time.
class LineCollector {
 public:
  explicit LineCollector(YString& out) : out_(out) { EmptyText(out); }

  // Takes one unit by the line rules; true when it ended the line.
  bool Put(char16_t unit) {
    // A line feed or a NUL ends the line and is not stored; a carriage return is dropped wherever
    // it stands. "a\r\nb" thus reads as "a" and then "b", and "a\rb" as the single line "ab".
    if (unit == 0 || unit == 10) {
      Flush();
      return true;
    }
    if (unit == 13) return false;
    block_[n_++] = unit;
    if (n_ == kLineBlock) Flush();
    return false;
  }

  // The data ended: the line is whatever was collected.
  bool End() {
    Flush();
    // A last line without a line feed still counts, but an empty rest does not: "a\n" gives one
    // line and then false. Empty lines inside the data are reported as true by Put.
    return !out_.IsEmpty();
  }

 private:
  void Flush() {
    AppendUnits(out_, block_, n_);
    n_ = 0;
  }

  YString& out_;
  char16_t block_[kLineBlock];
  int32_t n_ = 0;
};

// Line reading for codecs with one unit per byte.
template <typename Map>
bool ReadByteLine(YTextChannel& channel, YString& out, Map map) {
  LineCollector line(out);
  for (;;) {
    // The position lives in the channel, so bytes left in the buffer after a line end are where
    // the next call starts.
    if (channel.readPosition >= channel.count && !Refill(channel, 0)) return line.End();
    if (line.Put(map(channel.buffer.data[channel.readPosition++]))) return true;
  }
}

// Stores one byte for writing; the buffer goes to the target when it holds capacity - 1
// bytes. A channel without room for a byte writes it straight through.
inline void PutByte(YTextChannel& channel, uint8_t byte) {
  const int64_t capacity = channel.buffer.size;
  // The check comes before the byte is stored. With a capacity of 4, three bytes are collected and
  // the fourth call sends them, then starts the buffer again with its own byte. A capacity of 1
  // still works, because the buffer is sent once it holds a byte.
  if (channel.count > 0 && channel.count >= capacity - 1) {
    channel.target->Write(channel.buffer.data, channel.count);
    channel.count = 0;
  }
  // Reached with a capacity of 0, when there is nothing to collect in.
  if (channel.count >= capacity) {
    channel.target->Write(&byte, 1);
    return;
  }
  channel.buffer.data[channel.count++] = byte;
}

// ---- the built-in codecs, the code pages and the name table ----

constinit YCodecAscii g_ascii;
// With constinit these objects are ready before any dynamic initialisation runs, so other static
// constructors can already ask for a codec.
constinit YCodecUtf8 g_utf8;
constinit YCodecUtf16 g_utf16;

constinit YCodePage g_pages[kCodePageCount] = {
#include "io/ycodepages.inc"
};

// Entry i wraps page i, so one index serves both arrays; keep the list in step with
// kCodePageCount.
constinit YCodecCodePage g_pageCodecs[kCodePageCount] = {
    YCodecCodePage(&g_pages[0]),  YCodecCodePage(&g_pages[1]),  YCodecCodePage(&g_pages[2]),
    YCodecCodePage(&g_pages[3]),  YCodecCodePage(&g_pages[4]),  YCodecCodePage(&g_pages[5]),
    YCodecCodePage(&g_pages[6]),  YCodecCodePage(&g_pages[7]),  YCodecCodePage(&g_pages[8]),
    YCodecCodePage(&g_pages[9]),  YCodecCodePage(&g_pages[10]), YCodecCodePage(&g_pages[11]),
    YCodecCodePage(&g_pages[12]), YCodecCodePage(&g_pages[13]), YCodecCodePage(&g_pages[14]),
    YCodecCodePage(&g_pages[15]), YCodecCodePage(&g_pages[16]), YCodecCodePage(&g_pages[17]),
    YCodecCodePage(&g_pages[18]), YCodecCodePage(&g_pages[19]), YCodecCodePage(&g_pages[20]),
    YCodecCodePage(&g_pages[21]), YCodecCodePage(&g_pages[22]), YCodecCodePage(&g_pages[23]),
    YCodecCodePage(&g_pages[24]), YCodecCodePage(&g_pages[25]), YCodecCodePage(&g_pages[26]),
    YCodecCodePage(&g_pages[27]),
};

// Guards the builds of the name table and of the reverse tables (rare, and never on a path
// that already holds it).
std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

// Encoding names to code-page codecs, keys compared without regard to case and accents.
class YCodecNameTable : public YStringPointerMapBase {
 public:
  YCodecNameTable() noexcept = default;
  void Insert(const YString& name, YCodec* codec) { InsertEntry(name, codec); }
  YCodec* Find(const YString& name) const { return static_cast<YCodec*>(FindEntry(name)); }
  void Clear() { ClearEntries(false, true, nullptr); }
};

constinit YCodecNameTable g_codecNames;
std::atomic<bool> g_codecNamesBuilt{false};

void BuildCodecNames() {
  const std::lock_guard<std::mutex> guard(TableLock());
  // Another thread may have built the table while this one waited for the lock. A relaxed load is
  // enough, since the lock already orders it after that build.
  if (g_codecNamesBuilt.load(std::memory_order_relaxed)) return;
  for (YCodecCodePage& codec : g_pageCodecs) {
    // Each page brings a list of names ended by a null pointer, and all of them lead to the same
    // codec.
    for (const char* const* name = codec.page->names; *name != nullptr; ++name) {
      YString key;
      key.SetLiteral(*name);
      g_codecNames.Insert(key, &codec);
    }
  }
  // Stored last and with release order: a thread that sees true in FindByName reads the table
  // without the lock and must find every entry in it.
  g_codecNamesBuilt.store(true, std::memory_order_release);
}

bool NameIs(const YString& name, const char* literal) {
  YString other;
  other.SetLiteral(literal);
  return CompareFoldedTexts(name, other) == 0;
}

// The index in a sorted bucket of a record with the unit, or -1.
int32_t SearchBucket(const YCodePageBucket& bucket, uint16_t unit) {
  // Relies on the unit order that InsertPosition keeps. In an empty bucket hi starts at -1, so the
  // loop is skipped and the result is -1.
  int32_t lo = 0;
  int32_t hi = bucket.count - 1;
  while (lo <= hi) {
    const int32_t probe = lo + (hi - lo) / 2;
    const uint16_t u = bucket[probe].unit;
    if (u == unit) return probe;
    if (u < unit) {
      lo = probe + 1;
    } else {
      hi = probe - 1;
    }
  }
  return -1;
}

// Where a unit goes in a bucket kept in unit order: in front of the first record not below
// it, found by bisection in a bucket of more than 7 records and by a scan otherwise.
int32_t InsertPosition(const YCodePageBucket& bucket, uint16_t unit) {
  // Among the units 10, 20, 30 a new 20 goes to index 1, in front of its equal, and a 40 goes to
  // index 3, the end. Both branches give the same position; they differ only in how they find it.
  const int32_t n = bucket.count;
  if (n > 7) {
    int32_t lo = 0;
    int32_t hi = n;
    while (lo < hi) {
      const int32_t probe = lo + (hi - lo) / 2;
      if (bucket[probe].unit < unit) {
        lo = probe + 1;
      } else {
        hi = probe;
      }
    }
    return lo;
  }
  int32_t i = 0;
  while (i < n && bucket[i].unit < unit) ++i;
  return i;
}

}  // namespace

// ---- YCodec ----

void YCodec::WriteLine(YTextChannel& channel, const YString& text) const {
  // The line end is a bare line feed on every platform, sent through the codec's own Write so that
  // it becomes two bytes in UTF-16.
  Write(channel, text);
  Write(channel, "\n");
}

YCodec* YCodec::FindByName(const YString& name) {
  // No name means ASCII. The built-in names are tried before the code pages, so a page listing one
  // of them would not be reached by it. An unknown name throws, so the result is never null.
  if (name.IsEmpty()) return &g_ascii;
  if (NameIs(name, "ascii") || NameIs(name, "us-ascii")) return &g_ascii;
  if (NameIs(name, "utf8") || NameIs(name, "utf-8")) return &g_utf8;
  if (NameIs(name, "utf16") || NameIs(name, "utf-16")) return &g_utf16;
  if (!g_codecNamesBuilt.load(std::memory_order_acquire)) BuildCodecNames();
  if (YCodec* codec = g_codecNames.Find(name)) return codec;
  throw YException(YString(), YFormatter("No codec found for encoding {0}.").Arg(name),
                   kErrorGeneral);
}

void YCodec::ReleaseTables() {
  {
    // This lock must be released before the loop below, because ReleaseReverse takes the same
    // non-recursive mutex. Lookups and encoding read the tables without the lock, so no other
    // thread may be using a codec meanwhile. Later use builds the tables again.
    const std::lock_guard<std::mutex> guard(TableLock());
    g_codecNames.Clear();
    g_codecNamesBuilt.store(false, std::memory_order_release);
  }
  for (YCodePage& page : g_pages) page.ReleaseReverse();
}

YCodec* YCodec::GetAscii() { return &g_ascii; }
YCodec* YCodec::GetUtf8() { return &g_utf8; }
YCodec* YCodec::GetUtf16() { return &g_utf16; }

YCodecCodePage* GetCodePageCodec(int32_t index) {
  return index >= 0 && index < kCodePageCount ? &g_pageCodecs[index] : nullptr;
}

// ---- ASCII ----

YString YCodecAscii::Decode(const void* data, int64_t size) const {
  const auto* bytes = static_cast<const uint8_t*>(data);
  const int64_t n = LengthBeforeNul(bytes, size);
  return BuildText(n, [&](char16_t* to) {
    // Bytes from 0x80 up are not rejected but become the unit of the same number: 0xE9 gives
    // U+00E9.
    for (int64_t i = 0; i < n; ++i) to[i] = bytes[i];
    return static_cast<int32_t>(n);
  });
}

YMemoryBuffer YCodecAscii::Encode(const YString& text, bool terminate) const {
  return YString::ToAnsiBytes(text, terminate);
}

bool YCodecAscii::ReadLine(YTextChannel& channel, YString& out) const {
  return ReadByteLine(channel, out, [](uint8_t byte) { return static_cast<char16_t>(byte); });
}

void YCodecAscii::Write(YTextChannel& channel, const YString& text) const {
  const int32_t length = text.GetLength();
  for (int32_t i = 0; i < length; ++i) {
    // Only the low byte is sent, so a unit above 0xFF loses its upper half: U+0141 goes out as
    // 0x41.
    PutByte(channel, static_cast<uint8_t>(text.GetAt(i) & 0xFF));
  }
}

// ---- UTF-8 ----

YString YCodecUtf8::Decode(const void* data, int64_t size) const {
  const auto* bytes = static_cast<const uint8_t*>(data);
  const int64_t n = LengthBeforeNul(bytes, size);
  // One unit per byte is enough room: a four-byte sequence gives two units, and shorter ones give
  // one.
  return BuildText(n, [&](char16_t* to) {
    return static_cast<int32_t>(platform::utf8::DecodeToUnits(bytes, n, to, true));
  });
}

YMemoryBuffer YCodecUtf8::Encode(const YString& text, bool terminate) const {
  return YString::ToUtf8(text, terminate);
}

bool YCodecUtf8::ReadLine(YTextChannel& channel, YString& out) const {
  using platform::utf8::Decoder;
  LineCollector line(out);
  // The decoder outlives a refill, so a sequence split between two buffer loads is completed
  // without keeping any bytes back.
  Decoder decoder;
  for (;;) {
    if (channel.readPosition >= channel.count && !Refill(channel, 0)) {
      // Data that stop in the middle of a sequence leave one replacement character at the end of
      // the line.
      if (decoder.Finish()) line.Put(kReplacement);
      return line.End();
    }
    uint32_t code;
    const Decoder::Step step = decoder.Feed(channel.buffer.data[channel.readPosition], code);
    // A byte that breaks off a sequence stays in the buffer and is fed again as a possible start.
    // In C3 41 the 41 interrupts what C3 began, yet is still read as "A".
    if (step != Decoder::kBroken) ++channel.readPosition;
    if (step == Decoder::kTaken || code == kByteOrderMark) continue;
    char16_t units[2];
    // A code above 0xFFFF becomes a surrogate pair: U+1F600 gives D83D and DE00. Neither half can
    // be a line end, so leaving the loop early loses no unit.
    const int32_t n = platform::utf8::PutUnits(code, units);
    for (int32_t i = 0; i < n; ++i) {
      if (line.Put(units[i])) return true;
    }
  }
}

void YCodecUtf8::Write(YTextChannel& channel, const YString& text) const {
  platform::utf8::EncodeUnits(
      text.GetLength(), [&text](int64_t i) { return text.GetAt(static_cast<int32_t>(i)); },
      [&channel](uint8_t byte) { PutByte(channel, byte); }, true);
}

// ---- UTF-16 ----

YString YCodecUtf16::Decode(const void* data, int64_t size) const {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // An odd last byte is not a whole unit and is ignored: 5 bytes are read as 2 units.
  const int64_t units = bytes == nullptr || size <= 0 ? 0 : size / 2;
  int64_t n = 0;
  while (n < units && (bytes[2 * n] | bytes[2 * n + 1]) != 0) ++n;
  // The scan above stops at a unit whose two bytes are both 0. A single zero byte is ordinary, as
  // in 41 00 for "A", which is why LengthBeforeNul cannot be used here.
  return BuildText(n, [&](char16_t* to) {
    for (int64_t i = 0; i < n; ++i) {
      to[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return static_cast<int32_t>(n);
  });
}

YMemoryBuffer YCodecUtf16::Encode(const YString& text, bool terminate) const {
  const int32_t length = text.GetLength();
  const int64_t units = static_cast<int64_t>(length) + (terminate ? 1 : 0);
  YMemoryBuffer buffer = OwnedBuffer(2 * units);
  for (int32_t i = 0; i < length; ++i) {
    const char16_t unit = text.GetAt(i);
    // The low byte goes first whatever the machine's own order: U+0141 is stored as 41 01.
    buffer.data[2 * i] = static_cast<uint8_t>(unit & 0xFF);
    buffer.data[2 * i + 1] = static_cast<uint8_t>(unit >> 8);
  }
  if (terminate) {
    buffer.data[2 * length] = 0;
    buffer.data[2 * length + 1] = 0;
  }
  return buffer;
}

void YCodecUtf16::ReadHeader(YStream& stream) const {
  uint8_t first = 0;
  uint8_t second = 0;
  // The mark is read straight from the stream, so the channel's buffer later begins with the first
  // byte of text.
  if (stream.Read(&first, 1) != 1) ThrowStreamReadError();
  if (stream.Read(&second, 1) != 1) ThrowStreamReadError();
  // Only the little-endian mark is accepted; FE FF throws as well, since ReadLine puts units
  // together low byte first.
  if (first != 0xFF || second != 0xFE) {
    ThrowYException("The text does not start with the UTF-16 byte-order mark.", kErrorGeneral);
  }
}

void YCodecUtf16::WriteHeader(YStream& stream) const {
  const uint8_t first = 0xFF;
  const uint8_t second = 0xFE;
  stream.Write(&first, 1);
  stream.Write(&second, 1);
}

bool YCodecUtf16::ReadLine(YTextChannel& channel, YString& out) const {
  LineCollector line(out);
  for (;;) {
    const int32_t left = channel.count - channel.readPosition;
    if (left < 2) {
      // A unit split by the refill keeps its first byte at the start of the buffer.
      const int32_t keep = left == 1 ? 1 : 0;
      if (keep == 1) channel.buffer.data[0] = channel.buffer.data[channel.readPosition];
      // With 5 bytes loaded and 4 consumed, the fifth moves to index 0 and the refill appends its
      // partner behind it. If the data end there, the single byte is dropped and the line is what
      // was collected before it.
      if (!Refill(channel, keep)) return line.End();
      continue;
    }
    const uint8_t* at = channel.buffer.data + channel.readPosition;
    channel.readPosition += 2;
    if (line.Put(static_cast<char16_t>(at[0] | (at[1] << 8)))) return true;
  }
}

void YCodecUtf16::Write(YTextChannel& channel, const YString& text) const {
  const int32_t length = text.GetLength();
  for (int32_t i = 0; i < length; ++i) {
    const char16_t unit = text.GetAt(i);
    const uint8_t pair[2] = {static_cast<uint8_t>(unit & 0xFF), static_cast<uint8_t>(unit >> 8)};
    const int64_t capacity = channel.buffer.size;
    // As in PutByte, the check comes before storing, but for a pair: with a capacity of 8, the
    // buffer is sent once it holds 6 bytes.
    if (channel.count > 0 && channel.count >= capacity - 2) {
      channel.target->Write(channel.buffer.data, channel.count);
      channel.count = 0;
    }
    // After the check above this is true only for a capacity below 2, where a pair can never be
    // collected.
    if (channel.count + 2 > capacity) {
      channel.target->Write(pair, 2);
      continue;
    }
    channel.buffer.data[channel.count++] = pair[0];
    channel.buffer.data[channel.count++] = pair[1];
  }
}

// ---- code pages ----

const YCodePageBucket* YCodePage::GetReverse() {
  // The usual path takes no lock: the acquire load pairs with the release store below, so a
  // non-null pointer leads to fully filled buckets.
  if (const YCodePageBucket* built = reverse.buckets.load(std::memory_order_acquire)) {
    return built;
  }
  const std::lock_guard<std::mutex> guard(TableLock());
  if (const YCodePageBucket* built = reverse.buckets.load(std::memory_order_relaxed)) {
    return built;
  }
  auto* buckets = new YCodePageBucket[YCodePageReverse::kBuckets];
  try {
    for (int32_t i = 0; i < 128; ++i) {
      const YCodePageEntry entry{upper[i], static_cast<uint8_t>(0x80 + i)};
      // The low bits of the unit choose the bucket, and EncodeUnit must use the same mask to find
      // it again. Only the upper 128 bytes are entered, because units below 0x80 are encoded
      // without the table.
      YCodePageBucket& bucket = buckets[entry.unit & reverse.mask];
      bucket.InsertAt(InsertPosition(bucket, entry.unit), entry);
    }
  } catch (...) {
    // The buckets are not published yet, so nothing else would free them if an insertion threw.
    // The page stays without a table and the next call tries again.
    delete[] buckets;
    throw;
  }
  reverse.count = 128;
  reverse.buckets.store(buckets, std::memory_order_release);
  return buckets;
}

void YCodePage::ReleaseReverse() {
  const std::lock_guard<std::mutex> guard(TableLock());
  // Pointers obtained from GetReverse are invalid from here on. Without a built table the exchange
  // gives null, which delete[] accepts.
  delete[] reverse.buckets.exchange(nullptr, std::memory_order_acq_rel);
  reverse.count = 0;
}

bool YCodePage::EncodeUnit(char16_t unit, uint8_t& byte) {
  // Units below 0x80 are their own byte in every page, so plain ASCII text never causes the
  // reverse table to be built.
  if (unit < 0x80) {
    byte = static_cast<uint8_t>(unit);
    return true;
  }
  const YCodePageBucket& bucket = GetReverse()[unit & reverse.mask];
  const int32_t i = SearchBucket(bucket, unit);
  // The page has no byte for this unit; byte is left unset, so callers must check the result
  // before using it.
  if (i < 0) return false;
  byte = bucket[i].byte;
  return true;
}

YString YCodecCodePage::GetName() const {
  YString name;
  // The first name in the page's list is the one reported; the others serve for lookup only, so
  // the order of the list matters.
  name.SetLiteral(page->names[0]);
  return name;
}

YString YCodecCodePage::Decode(const void* data, int64_t size) const {
  const auto* bytes = static_cast<const uint8_t*>(data);
  const int64_t n = LengthBeforeNul(bytes, size);
  return BuildText(n, [&](char16_t* to) {
    for (int64_t i = 0; i < n; ++i) to[i] = page->DecodeByte(bytes[i]);
    return static_cast<int32_t>(n);
  });
}

YMemoryBuffer YCodecCodePage::Encode(const YString& text, bool terminate) const {
  const int32_t length = text.GetLength();
  // Sized for the case that every unit has a byte, plus the terminator, so the loop needs no
  // bounds check.
  YMemoryBuffer buffer = OwnedBuffer(static_cast<int64_t>(length) + (terminate ? 1 : 0));
  int64_t n = 0;
  for (int32_t i = 0; i < length; ++i) {
    uint8_t byte;
    // Units the page cannot express are left out without a substitute, so three units of which one
    // is unknown give two bytes.
    if (page->EncodeUnit(text.GetAt(i), byte)) buffer.data[n++] = byte;
  }
  if (terminate) buffer.data[n++] = 0;
  // Brings the size down to the bytes written when units were left out, so callers do not take the
  // unused tail for data.
  if (n != buffer.size) buffer.Resize(n);
  return buffer;
}

bool YCodecCodePage::ReadLine(YTextChannel& channel, YString& out) const {
  const YCodePage& table = *page;
  return ReadByteLine(channel, out, [&table](uint8_t byte) { return table.DecodeByte(byte); });
}

void YCodecCodePage::Write(YTextChannel& channel, const YString& text) const {
  const int32_t length = text.GetLength();
  for (int32_t i = 0; i < length; ++i) {
    uint8_t byte;
    // Skips units the page lacks, just as Encode does, so both ways produce the same bytes for a
    // text.
    if (page->EncodeUnit(text.GetAt(i), byte)) PutByte(channel, byte);
  }
}

// ---- the text channel ----

void YTextChannel::Open(YStream& on, YCodec* with, bool forWriting) {
  // The header goes first, directly on the stream: if it throws, the channel's fields are still as
  // they were.
  if (forWriting) {
    with->WriteHeader(on);
  } else {
    with->ReadHeader(on);
  }
  // The channel keeps plain pointers to the stream and the codec, so both must outlive it or its
  // Close. Close drops these pointers without closing the stream.
  stream = &on;
  target = &on;
  codec = with;
  count = 0;
  readPosition = 0;
  buffer.Clear();
  buffer.Resize(kBufferSize);
}

void YTextChannel::Close() {
  // The channel is released even when the last write fails.
  struct Release {
    YTextChannel& channel;
    ~Release() {
      channel.count = 0;
      channel.readPosition = 0;
      channel.codec = nullptr;
      channel.stream = nullptr;
      channel.target = nullptr;
      channel.buffer.Clear();
    }
  } release{*this};
  if (count > 0 && target != nullptr) target->Write(buffer.data, count);
}

void WriteToChannel(const YString& text, YTextChannel& channel, bool withTerminator) {
  // The bytes belong to this function; the destructor frees them even when a write to the target
  // throws.
  struct Bytes {
    // The channel's codec is not consulted: a narrow text goes out as its ANSI bytes and any other
    // as UTF-8, whatever encoding the channel was opened with.
    YMemoryBuffer buffer;
    ~Bytes() { buffer.Free(); }
  } bytes{text.IsNarrow() ? text.ToAnsiBuffer(withTerminator)
                          : YString::ToUtf8(text, withTerminator)};
  const int64_t size = bytes.buffer.size;
  if (channel.count + size > channel.buffer.size) {
    // Bytes already waiting must leave before the new ones to keep their order. A text that does
    // not fit in the remaining room is then written directly, not split: with 10 bytes free, one
    // of 11 bytes takes this way.
    if (channel.count > 0) channel.target->Write(channel.buffer.data, channel.count);
    channel.count = 0;
    if (size > 0) channel.target->Write(bytes.buffer.data, size);
  } else if (size > 0) {
    std::memcpy(channel.buffer.data + channel.count, bytes.buffer.data, static_cast<size_t>(size));
    // A text that fits exactly leaves the buffer full; the next PutByte sees this and sends it
    // before storing.
    channel.count += static_cast<int32_t>(size);
  }
}
