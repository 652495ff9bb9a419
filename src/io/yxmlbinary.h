#pragma once
// The binary item-tree form ("YBX") and the loader of every stored form of a YXmlItem tree.
// The embedded descriptor and modular state, the host state chunk, presets, settings files
// and resource-library definitions are trees stored this way (the operations themselves are
// static members of YXmlItem, declared in yxmlitem.h).
//
// Binary form: the magic 00 59 42 58, then one-byte commands with their operands: "X" name
// (start an element), "A" name value (attribute), "V" value, "/" (end an element) and "~"
// (end of the stream, at the root). Names are 8-bit texts ending in a zero byte; values are
// YVariant's binary form.
//
// XML text is read and written by the text reader and writer, which register themselves
// here, so that this part links without them.
#include <atomic>
#include <cstdint>

#include "io/ycodec.h"
#include "io/yxmlitem.h"

class YStream;

// The magic at the start of every binary form.
inline constexpr uint8_t kYbxMagic[4] = {0x00, 0x59, 0x42, 0x58};
// The binary reader goes at most kMaxXmlDepth levels of sub-items below the root, and a
// compressed binary form may unpack to at most this many bytes ("Packed data is too
// large."): a small chunk from a host or a preset file could otherwise expand without bound.
inline constexpr int64_t kMaxYbxUnpackedSize = YVariant::kMaxUnpackedSize;

// The process-wide switch of the GPU settings ("DisableYBX"): while on, the binary writers
// write XML text instead. Set only when the settings are loaded; read by every writer.
extern std::atomic<bool> DisableYBX;

// The reader of the XML text forms (compressed XML text, then plain XML text, each from
// the stream's position as it is when called): YXmlItem::ReadXmlAnyCompression unless a
// test puts another in place. Null makes the text forms fail with "XML text cannot be read
// in this build.".
using YXmlTextReaderFunction = void (*)(YXmlItem& item, YStream& stream);
void SetXmlTextReader(YXmlTextReaderFunction reader);
YXmlTextReaderFunction GetXmlTextReader();

// The writer of XML text (item, stream, compress, compact): YXmlItem::WriteXml unless a
// test puts another in place. Null makes writing XML text fail with "XML text cannot be
// written in this build.".
using YXmlTextWriterFunction = void (*)(const YXmlItem& item, YStream& stream, bool compress,
                                        bool compact);
void SetXmlTextWriter(YXmlTextWriterFunction writer);
YXmlTextWriterFunction GetXmlTextWriter();

// A write buffer in front of a stream. A write that does not fit behind the pending bytes
// sends them to the stream first; a block as large as the buffer then goes straight through.
// Destroying the writer writes out what is pending (an error there is dropped: call Flush
// to see it).
class YBufferedWriter {
 public:
  static constexpr int32_t kDefaultSize = 1024;

  explicit YBufferedWriter(YStream& stream, int32_t size = kDefaultSize);
  ~YBufferedWriter();
  YBufferedWriter(const YBufferedWriter&) = delete;
  YBufferedWriter& operator=(const YBufferedWriter&) = delete;

  void Write(const void* bytes, int64_t count);
  // Writes the pending bytes to the stream (the stream itself is not flushed).
  void Flush();

  // The channel that YVariant and YString write their binary forms into.
  YTextChannel& GetChannel() { return channel_; }

 private:
  YTextChannel channel_;
};
