#include "io/yxmlbinary.h"

#include <cstring>
#include <exception>
#include <limits>
#include <memory>

#include "core/ybase64.h"
#include "core/ydatarange.h"
#include "core/yexception.h"
#include "io/ycompressedstream.h"
#include "io/yfilestream.h"
#include "io/ystream.h"

std::atomic<bool> DisableYBX{false};

namespace {

std::atomic<YXmlTextReaderFunction> g_textReader{&YXmlItem::ReadXmlAnyCompression};
std::atomic<YXmlTextWriterFunction> g_textWriter{&YXmlItem::WriteXml};

constexpr int64_t kCopyBlock = 65536;

void WriteXmlText(const YXmlItem& item, YStream& stream, bool compress, bool compact) {
  const YXmlTextWriterFunction writer = g_textWriter.load(std::memory_order_acquire);
  if (writer == nullptr) ThrowYException("XML text cannot be written in this build.");
  writer(item, stream, compress, compact);
}

void ReadXmlText(YXmlItem& item, YStream& stream) {
  const YXmlTextReaderFunction reader = g_textReader.load(std::memory_order_acquire);
  if (reader == nullptr) ThrowYException("XML text cannot be read in this build.");
  reader(item, stream);
}

// The position a fallback seeks back to; a stream that cannot tell starts at 0.
int64_t StartPosition(YStream& stream) {
  try {
    return stream.GetPosition();
  } catch (const YException&) {
    return 0;
  }
}

// Reads until count bytes are there or the stream has nothing more.
int64_t ReadFully(YStream& stream, void* buffer, int64_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t total = 0;
  while (total < count) {
    const int64_t n = stream.Read(out + total, count - total);
    if (n <= 0) break;
    total += n;
  }
  return total;
}

// A failed read leaves no part of a tree behind that a caller could take as loaded.
void Empty(YXmlItem& item) noexcept {
  item.Clear();
  item.name = YString();
}

// ReadBinary with a bound on the bytes after the magic (negative: none). sawMagic tells
// the caller that the data was binary, so that its error is the one worth reporting.
void ReadBinaryBounded(YXmlItem& item, YStream& stream, int64_t limit, bool& sawMagic) {
  item.Clear();
  uint8_t magic[4];
  if (ReadFully(stream, magic, 4) != 4 || std::memcmp(magic, kYbxMagic, 4) != 0) {
    ThrowYException("Not an YBX file.");
  }
  sawMagic = true;
  YMemoryStream data;
  std::unique_ptr<uint8_t[]> block(new uint8_t[kCopyBlock]);
  int64_t total = 0;
  for (;;) {
    const int64_t n = stream.Read(block.get(), kCopyBlock);
    if (n > 0) {
      total += n;
      if (limit >= 0 && total > limit) ThrowYException("Packed data is too large.");
      data.Write(block.get(), n);
    }
    if (n < kCopyBlock) break;
  }
  YXmlItem::ParseBinary(item, YDataRange(data.GetData(), data.GetSize()), 0);
}

// The compressed attempt, then the plain one. When only the compressed data held the
// magic, its error says more about the input than the plain attempt's "Not an YBX file.".
void ReadAnyBinary(YXmlItem& item, YStream& stream, bool& sawMagic) {
  const int64_t start = StartPosition(stream);
  bool compressedMagic = false;
  std::exception_ptr compressedError;
  try {
    YZlibStream zlib;
    zlib.Open(&stream, false, 0);
    ReadBinaryBounded(item, zlib, kMaxYbxUnpackedSize, compressedMagic);
    zlib.Close();
    sawMagic = true;
    return;
  } catch (const YException&) {
    compressedError = std::current_exception();
  }
  stream.Seek(start, 0);
  bool plainMagic = false;
  try {
    ReadBinaryBounded(item, stream, -1, plainMagic);
  } catch (const YException&) {
    sawMagic = compressedMagic || plainMagic;
    if (compressedMagic && !plainMagic) std::rethrow_exception(compressedError);
    throw;
  }
  sawMagic = true;
}

void WriteName(YTextChannel& channel, const YString& name) {
  name.WriteAnsiToChannel(channel, true);
}

// Steps 1 to 3 of an element, kept out of the recursion so that its frame stays small.
[[gnu::noinline]] void WriteItemHead(const YXmlItem& item, YTextChannel& channel) {
  static constexpr uint8_t kElement = 'X';
  static constexpr uint8_t kAttribute = 'A';
  static constexpr uint8_t kValue = 'V';
  auto put = [&channel](uint8_t byte) {
    // A single byte through the channel's own rules: the value writer shares the buffer.
    if (channel.count + 1 >= channel.buffer.size) {
      if (channel.count > 0) channel.target->Write(channel.buffer.data, channel.count);
      channel.count = 0;
    }
    channel.buffer.data[channel.count++] = byte;
  };
  put(kElement);
  WriteName(channel, item.name);
  for (const YXmlAttribute* node = item.attributes.first; node != nullptr; node = node->next) {
    put(kAttribute);
    WriteName(channel, YString(node->key.name));
    node->value.WriteBinary(channel);
  }
  if (!item.value.IsEmpty()) {
    put(kValue);
    item.value.WriteBinary(channel);
  }
}

void WritePlainBinary(const YXmlItem& item, YStream& stream) {
  YBufferedWriter writer(stream, YBufferedWriter::kDefaultSize);
  writer.Write(kYbxMagic, 4);
  YXmlItem::WriteBinaryItem(item, writer, 0);
  writer.Flush();
}

void CopyToFile(YMemoryStream& data, const YString& path) {
  YFileStream file(path, YFileStream::kOpenReadWrite | YFileStream::kOpenCreate);
  data.Seek(0, 0);
  std::unique_ptr<uint8_t[]> block(new uint8_t[kCopyBlock]);
  for (;;) {
    const int64_t n = data.Read(block.get(), kCopyBlock);
    if (n > 0) file.Write(block.get(), n);
    if (n < kCopyBlock) break;
  }
  file.Close();
}

}  // namespace

void SetXmlTextReader(YXmlTextReaderFunction reader) {
  g_textReader.store(reader, std::memory_order_release);
}

YXmlTextReaderFunction GetXmlTextReader() { return g_textReader.load(std::memory_order_acquire); }

void SetXmlTextWriter(YXmlTextWriterFunction writer) {
  g_textWriter.store(writer, std::memory_order_release);
}

YXmlTextWriterFunction GetXmlTextWriter() { return g_textWriter.load(std::memory_order_acquire); }

// ---- the buffered writer ----

YBufferedWriter::YBufferedWriter(YStream& stream, int32_t size) {
  channel_.Open(stream, YCodec::GetAscii(), true);
  if (size > 0 && size != channel_.buffer.size) {
    channel_.buffer.Clear();
    channel_.buffer.Resize(size);
  }
}

YBufferedWriter::~YBufferedWriter() {
  try {
    Flush();
  } catch (...) {
  }
}

void YBufferedWriter::Write(const void* bytes, int64_t count) {
  if (count <= 0) return;
  const int64_t capacity = channel_.buffer.size;
  if (count > capacity - channel_.count) {
    Flush();
    if (count >= capacity) {
      channel_.target->Write(bytes, count);
      return;
    }
  }
  std::memcpy(channel_.buffer.data + channel_.count, bytes, static_cast<size_t>(count));
  channel_.count += static_cast<int32_t>(count);
}

void YBufferedWriter::Flush() {
  if (channel_.count > 0 && channel_.target != nullptr) {
    const int32_t pending = channel_.count;
    // Nothing is written twice when the stream fails part of the way.
    channel_.count = 0;
    channel_.target->Write(channel_.buffer.data, pending);
  }
}

// ---- writing ----

void YXmlItem::WriteBinary(const YXmlItem& item, YStream& stream, bool compress) {
  if (DisableYBX.load(std::memory_order_relaxed)) {
    WriteXmlText(item, stream, compress, false);
    return;
  }
  if (!compress) {
    WritePlainBinary(item, stream);
    return;
  }
  YZlibStream zlib;
  zlib.Open(&stream, true, 100);
  WritePlainBinary(item, zlib);
  zlib.FinishDeflate();
  zlib.Close();
}

void YXmlItem::WriteBinaryItem(const YXmlItem& item, YBufferedWriter& writer, int32_t depth) {
  // The reader takes no deeper tree, so writing one would only make a file that cannot be
  // loaded; the limit also bounds this recursion.
  if (depth >= kMaxXmlDepth && item.subItems.first != nullptr) {
    ThrowYException("XML tree is nested too deeply.");
  }
  WriteItemHead(item, writer.GetChannel());
  for (const YXmlItem* child = item.subItems.first; child != nullptr; child = child->next) {
    WriteBinaryItem(*child, writer, depth + 1);
  }
  const uint8_t end = depth == 0 ? '~' : '/';
  writer.Write(&end, 1);
}

void YXmlItem::SaveToFile(const YXmlItem& item, const YString& path, bool compress) {
  if (DisableYBX.load(std::memory_order_relaxed)) {
    SaveXmlToFile(item, path, compress);
    return;
  }
  // The whole tree is written before the file is created, so that a failure leaves the
  // file that is there untouched.
  YMemoryStream data;
  WriteBinary(item, data, compress);
  CopyToFile(data, path);
}

void YXmlItem::SaveXmlToFile(const YXmlItem& item, const YString& path, bool compress) {
  YFileStream file(path, YFileStream::kOpenReadWrite | YFileStream::kOpenCreate);
  WriteXmlText(item, file, compress, false);
  file.Close();
}

YString YXmlItem::SaveToText(const YXmlItem& item) {
  YMemoryStream data;
  WriteBinary(item, data, true);
  return YVariant::BufferToText(data, true, true);
}

// ---- reading ----

void YXmlItem::ReadBinary(YXmlItem& item, YStream& stream) {
  bool sawMagic = false;
  ReadBinaryBounded(item, stream, -1, sawMagic);
}

void YXmlItem::ParseBinary(YXmlItem& item, const YDataRange& range, int64_t offset) {
  YXmlItem* current = nullptr;
  int32_t depth = 0;
  // Reads a name at offset and moves behind its zero byte.
  auto readName = [&range, &offset]() {
    const int64_t length = range.GetStringLength(offset);
    if (length > std::numeric_limits<int32_t>::max()) ThrowYException("Data range not available.");
    // GetStringLength found the zero byte inside the range, so the copy ends there.
    YString text = YString::ConstructFromAscii(reinterpret_cast<const char*>(range.data + offset));
    offset += length + 1;
    return text;
  };
  try {
    for (;;) {
      if (offset < 0 || offset >= range.size) ThrowYException("Unexpected end of YBX data.");
      const uint8_t command = range.data[offset++];
      if (current == nullptr && command != 'X') {
        ThrowYException("YBX data does not start with an element.");
      }
      switch (command) {
        case 'X': {
          YString name = readName();
          if (current == nullptr) {
            item.name = std::move(name);
            current = &item;
          } else {
            if (depth >= kMaxXmlDepth) ThrowYException("XML tree is nested too deeply.");
            current = current->AppendSubItem(name);
            ++depth;
          }
          break;
        }
        case 'A': {
          YString name = readName();
          bool hasSpace = false;
          for (int32_t i = 0; i < name.GetLength() && !hasSpace; ++i) hasSpace = name.GetAt(i) == u' ';
          if (hasSpace) name.RemoveWhitespace();
          YVariant value;
          offset = value.ReadBinary(range, offset);
          current->attributes.Append(YHashedName(name), value);
          break;
        }
        case 'V': {
          YVariant value;
          offset = value.ReadBinary(range, offset);
          current->value = value;
          break;
        }
        case '/':
          if (current->parent == nullptr || current == &item) {
            ThrowYException("Incorrect YBX ending.");
          }
          current = current->parent;
          --depth;
          break;
        case '~':
          if (current != &item) ThrowYException("Unexpected YBX end.");
          return;
        default:
          ThrowYException("Incorrect YBX command identifier.");
      }
    }
  } catch (...) {
    Empty(item);
    throw;
  }
}

void YXmlItem::ReadBinaryAnyCompression(YXmlItem& item, YStream& stream) {
  bool sawMagic = false;
  ReadAnyBinary(item, stream, sawMagic);
}

void YXmlItem::Load(YXmlItem& item, YStream& stream) {
  const int64_t start = StartPosition(stream);
  bool sawMagic = false;
  std::exception_ptr binaryError;
  try {
    ReadAnyBinary(item, stream, sawMagic);
    return;
  } catch (const YException&) {
    binaryError = std::current_exception();
  }
  stream.Seek(start, 0);
  std::exception_ptr textError;
  try {
    ReadXmlText(item, stream);
    return;
  } catch (const YException&) {
    textError = std::current_exception();
  }
  stream.Seek(start, 0);
  uint8_t first = 0;
  if (stream.Read(&first, 1) < 1) {
    Empty(item);
    ThrowStreamReadError();
  }
  if (first != '$') {
    // No form read the input: what an attempt left behind is no tree. The binary reader's
    // error names the fault when the input was binary data, else the text reader's does.
    Empty(item);
    std::rethrow_exception(sawMagic ? binaryError : textError);
  }
  YString line;
  if (!ReadTextLine(stream, line)) {
    Empty(item);
    ThrowYException("Could not load a line from stream.", kErrorStreamData);
  }
  YMemoryStream decoded;
  Base64Decode(decoded, line, false);
  decoded.Seek(0, 0);
  Load(item, decoded);
}

void YXmlItem::LoadFromFile(YXmlItem& item, const YString& path) {
  YFileStream file(path, YFileStream::kOpenRead);
  Load(item, file);
}
