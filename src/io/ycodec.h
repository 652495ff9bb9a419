#pragma once
// Text codecs: the conversion between texts (UTF-16 units) and the bytes of one text
// encoding, whole or line by line through a buffered text channel. Built in are ASCII
// (Latin-1 bytes), UTF-8, UTF-16 little-endian and 28 code pages of 8-bit encodings, all
// found by the encoding name that a document declares.
#include <atomic>
#include <cstdint>

#include "core/yarray.h"
#include "core/ymemorybuffer.h"
#include "core/ystring.h"
#include "io/ystream.h"

struct YTextChannel;

// A codec has no data of its own and is never deleted (every codec object lives as long as
// the library), so the interface has no virtual destructor.
class YCodec {
 public:
  // The codec's name, a borrowed literal.
  virtual YString GetName() const = 0;
  // The text of size bytes; decoding never fails.
  virtual YString Decode(const void* data, int64_t size) const = 0;
  // The bytes of the text in a block of their own; terminate appends one NUL (a NUL unit for
  // UTF-16). Encoding never fails: what the encoding cannot hold is left out.
  virtual YMemoryBuffer Encode(const YString& text, bool terminate) const = 0;
  // Reads and checks a byte-order mark at the stream's position (only UTF-16 has one).
  virtual void ReadHeader(YStream& stream) const = 0;
  virtual void WriteHeader(YStream& stream) const = 0;
  // Reads the next line into out (without its LF; CRs are dropped). True when a line was
  // read, also an empty one; false once the data has ended with nothing left. Errors of the
  // stream other than its end reach the caller.
  virtual bool ReadLine(YTextChannel& channel, YString& out) const = 0;
  // Appends the text's bytes to the channel's buffer, writing full buffers to its target.
  virtual void Write(YTextChannel& channel, const YString& text) const = 0;
  // Write of the text, then one line feed.
  virtual void WriteLine(YTextChannel& channel, const YString& text) const;

  // The codec of an encoding name, never null: the empty name gives ASCII; "ascii",
  // "us-ascii", "utf8", "utf-8", "utf16" and "utf-16" the built-in codecs; any other name
  // is one of a code page's names. Names compare without regard to case and accents.
  // Throws "No codec found for encoding {0}." (code 0) for an unknown name.
  static YCodec* FindByName(const YString& name);
  // Empties the name table and frees every code page's reverse table; both are built again
  // when next used. Run while no other thread uses the codecs.
  static void ReleaseTables();

  // The built-in codecs.
  static YCodec* GetAscii();
  static YCodec* GetUtf8();
  static YCodec* GetUtf16();

 protected:
  constexpr YCodec() = default;
  ~YCodec() = default;
  YCodec(const YCodec&) = delete;
  YCodec& operator=(const YCodec&) = delete;
};

// Bytes are Latin-1 units; encoding folds units beyond Latin-1 to their base letter
// (YString::ToAnsiBytes) while line writing keeps only their low 8 bits.
class YCodecAscii final : public YCodec {
 public:
  constexpr YCodecAscii() = default;
  YString GetName() const override { return "ascii"; }
  YString Decode(const void* data, int64_t size) const override;
  YMemoryBuffer Encode(const YString& text, bool terminate) const override;
  void ReadHeader(YStream&) const override {}
  void WriteHeader(YStream&) const override {}
  bool ReadLine(YTextChannel& channel, YString& out) const override;
  void Write(YTextChannel& channel, const YString& text) const override;
};

// UTF-8 without a byte-order mark; U+FEFF is dropped wherever it stands. Every ill-formed
// sequence (broken, cut off, overlong, a surrogate or beyond U+10FFFF) becomes U+FFFD, one
// for each maximal ill-formed part, and the byte that broke a sequence is read again.
class YCodecUtf8 final : public YCodec {
 public:
  constexpr YCodecUtf8() = default;
  YString GetName() const override { return "utf8"; }
  YString Decode(const void* data, int64_t size) const override;
  YMemoryBuffer Encode(const YString& text, bool terminate) const override;
  void ReadHeader(YStream&) const override {}
  void WriteHeader(YStream&) const override {}
  bool ReadLine(YTextChannel& channel, YString& out) const override;
  void Write(YTextChannel& channel, const YString& text) const override;
};

// UTF-16 little-endian: units are copied as they are, low byte first. Streams carry the
// byte-order mark FF FE.
class YCodecUtf16 final : public YCodec {
 public:
  constexpr YCodecUtf16() = default;
  YString GetName() const override { return "utf16"; }
  YString Decode(const void* data, int64_t size) const override;
  YMemoryBuffer Encode(const YString& text, bool terminate) const override;
  void ReadHeader(YStream& stream) const override;
  void WriteHeader(YStream& stream) const override;
  bool ReadLine(YTextChannel& channel, YString& out) const override;
  void Write(YTextChannel& channel, const YString& text) const override;
};

// ---- code pages ----

// One record of a reverse table: a unit and the byte that encodes it.
struct YCodePageEntry {
  uint16_t unit;
  uint8_t byte;
};

using YCodePageBucket = YArray<YCodePageEntry, 4>;

// Unit to byte for the 128 upper bytes of a page: 32 buckets chosen by unit AND mask, each in
// ascending unit order. Built once on the first encoding through the page; the bucket array
// is published only when complete, so a reader sees either none or all of it.
struct YCodePageReverse {
  static constexpr int32_t kBuckets = 32;
  std::atomic<YCodePageBucket*> buckets{nullptr};
  int32_t mask = kBuckets - 1;
  int32_t count = 0;

  constexpr YCodePageReverse() = default;
  YCodePageReverse(const YCodePageReverse&) = delete;
  YCodePageReverse& operator=(const YCodePageReverse&) = delete;
  // The library's unload frees what is still built.
  ~YCodePageReverse() { delete[] buckets.exchange(nullptr); }
};

struct YCodePage {
  static constexpr int32_t kMaxNames = 6;
  // The page's names, the canonical one first, then a null pointer.
  const char* names[kMaxNames + 1];
  // The unit of each byte 0x80 to 0xFF; U+FFFD where the page has no character.
  uint16_t upper[128];
  YCodePageReverse reverse;

  // The unit of a byte.
  char16_t DecodeByte(uint8_t byte) const { return byte < 0x80 ? byte : upper[byte - 0x80]; }
  // The byte of a unit; false when the page has none for it. Builds the reverse table on
  // first use.
  bool EncodeUnit(char16_t unit, uint8_t& byte);
  // The reverse table, built when it is not yet there.
  const YCodePageBucket* GetReverse();
  // Frees the reverse table; the next encoding builds it again.
  void ReleaseReverse();
};

class YCodecCodePage final : public YCodec {
 public:
  explicit constexpr YCodecCodePage(YCodePage* newPage) : page(newPage) {}
  YString GetName() const override;
  YString Decode(const void* data, int64_t size) const override;
  YMemoryBuffer Encode(const YString& text, bool terminate) const override;
  void ReadHeader(YStream&) const override {}
  void WriteHeader(YStream&) const override {}
  bool ReadLine(YTextChannel& channel, YString& out) const override;
  void Write(YTextChannel& channel, const YString& text) const override;

  YCodePage* page;
};

// The 28 code-page codecs, in the order of their table.
inline constexpr int32_t kCodePageCount = 28;
YCodecCodePage* GetCodePageCodec(int32_t index);

// ---- the text channel ----

// A stream seen through a byte buffer that a codec fills and empties. One reader or writer
// on one thread uses it.
struct YTextChannel {
  static constexpr int64_t kBufferSize = 1024;

  // The stream the channel was opened on.
  YStream* stream = nullptr;
  // The stream the buffer is written to or filled from.
  YStream* target = nullptr;
  // Its size is the buffer's capacity.
  YMemoryBuffer buffer;
  // Reading: the valid bytes in the buffer; writing: the bytes not yet written.
  int32_t count = 0;
  // The next byte of the buffer to decode.
  int32_t readPosition = 0;
  YCodec* codec = nullptr;

  YTextChannel() = default;
  YTextChannel(const YTextChannel&) = delete;
  YTextChannel& operator=(const YTextChannel&) = delete;
  // Releases the buffer without writing what is left in it (see Close).
  ~YTextChannel() { buffer.Clear(); }

  // Sets the channel up on a stream: the codec reads its byte-order mark from the stream
  // (or, for writing, writes it), the target becomes the stream, the counts 0, and the
  // buffer gets its 1024 bytes.
  void Open(YStream& on, YCodec* with, bool forWriting);
  // Finishes a channel used for writing: the pending bytes go to the target, then the codec
  // and streams become null and the buffer is released.
  void Close();
};

// Appends a whole text to a channel: an 8-bit literal as its bytes, any other text as UTF-8,
// each with one NUL when withTerminator. Bytes that do not fit behind the pending ones are
// written straight to the target after them.
void WriteToChannel(const YString& text, YTextChannel& channel, bool withTerminator);
