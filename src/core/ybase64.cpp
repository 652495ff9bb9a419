/*
 * Turns the bytes of a stream into base64 text and back. BufferToText reads in chunks, encodes
 * each with Base64Encode and appends the characters. Base64Decode looks each unit up in a table
 * built from the same alphabet, gathers the bytes in one buffer and writes them to the stream in a
 * single call; its hexadecimal branch writes byte by byte instead.
 */
#include "core/ybase64.h"

#include <memory>
#include <new>

#include "core/ycharfilter.h"
#include "io/ystream.h"

static_assert(Base64DecodeTable['-'] == 63 && Base64DecodeTable['+'] == 62);
// A carriage return counts as invalid and ends decoding, while a line feed is skipped.
static_assert(Base64DecodeTable['/'] == kBase64Invalid && Base64DecodeTable['\r'] == kBase64Invalid);

namespace {

// The largest read that BufferToText encodes at once: a multiple of 3, so fill characters
// can only come at the very end.
constexpr int64_t kEncodeChunk = 192;

}  // namespace

int32_t Base64Encode(const uint8_t* bytes, int32_t n, char* out) {
  const char* const a = Base64Alphabet;
  char* to = out;
  int32_t i = 0;
  for (; n - i >= 3; i += 3) {
    const uint8_t b0 = bytes[i], b1 = bytes[i + 1], b2 = bytes[i + 2];
    *to++ = a[b0 >> 2];
    *to++ = a[((b0 << 4) & 0x3F) | (b1 >> 4)];
    *to++ = a[((b1 << 2) & 0x3F) | (b2 >> 6)];
    *to++ = a[b2 & 0x3F];
  }
  // A lone byte 0xFF gives the values 63 and 48, hence "-w==".
  if (n - i == 1) {
    const uint8_t b0 = bytes[i];
    *to++ = a[b0 >> 2];
    *to++ = a[(b0 << 4) & 0x30];
    *to++ = '=';
    *to++ = '=';
  } else if (n - i == 2) {
    const uint8_t b0 = bytes[i], b1 = bytes[i + 1];
    *to++ = a[b0 >> 2];
    *to++ = a[((b0 << 4) & 0x3F) | (b1 >> 4)];
    *to++ = a[(b1 & 0x0F) << 2];
    *to++ = '=';
  }
  return static_cast<int32_t>(to - out);
}

YString BufferToText(YStream& stream, bool rewind, bool withDollar) {
  if (rewind) stream.Seek(0, 0);
  YString text;
  if (withDollar) text = YString(u"$");
  uint8_t chunk[kEncodeChunk];
  char characters[4 * kEncodeChunk / 3];
  for (;;) {
    // Each read but the last must deliver a multiple of 3 bytes, or '=' would land inside the
    // text, where decoding ends.
    const int64_t n = stream.Read(chunk, kEncodeChunk);
    if (n <= 0) break;
    const int32_t count = Base64Encode(chunk, static_cast<int32_t>(n), characters);
    const int64_t old = text.GetLength();
    if (old + count > INT32_MAX) throw std::bad_alloc();
    text.Reserve(static_cast<int32_t>(old + count));
    char16_t* to = text.GetBuffer() + old;
    for (int32_t i = 0; i < count; ++i) to[i] = static_cast<unsigned char>(characters[i]);
    text.SetLength(static_cast<int32_t>(old + count));
  }
  return text;
}

int32_t Base64Decode(YStream& out, const YString& text, bool allowHex) {
  const int32_t length = text.GetLength();
  if (length == 0) return 0;

  if (allowHex && text.GetAt(0) != u'$') {
    // An odd last digit is ignored: "4A7" writes the byte 0x4A and returns 1.
    const int32_t pairs = length / 2;
    for (int32_t i = 0; i < pairs; ++i) {
      const uint8_t high = HexDigitValue(text.GetAt(2 * i));
      const uint8_t byte = static_cast<uint8_t>(high * 16 + HexDigitValue(text.GetAt(2 * i + 1)));
      // Bytes already written stay in the stream when a later digit throws.
      out.Write(&byte, 1);
    }
    return pairs;
  }

  // Three bytes for every four units, and room for a last group of two or three values.
  const int64_t room = 3 * ((static_cast<int64_t>(length) + 3) / 4);
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[static_cast<size_t>(room)]);
  int64_t written = 0;
  uint32_t accumulator = 0;
  int values = 0;
  bool finish = true;
  // With allowHex, unit 0 is known to be '$' here and is passed over; without it, a leading '$' is
  // invalid and nothing is decoded.
  for (int32_t i = allowHex ? 1 : 0; i < length; ++i) {
    const char16_t unit = text.GetAt(i);
    const uint8_t entry = unit < 256 ? Base64DecodeTable[unit] : uint8_t{kBase64Invalid};
    if (entry < 64) {
      accumulator = accumulator * 64 + entry;
      if (++values == 4) {
        bytes[written++] = static_cast<uint8_t>(accumulator >> 16);
        bytes[written++] = static_cast<uint8_t>(accumulator >> 8);
        bytes[written++] = static_cast<uint8_t>(accumulator);
        accumulator = 0;
        values = 0;
      }
    } else if (entry == kBase64Skip) {
      continue;
    } else if (entry == kBase64End) {
      // Leaves finish true, so a partial group still counts, just as when the text ends without
      // '='.
      break;
    } else {
      // A broken text keeps only its complete groups.
      finish = false;
      break;
    }
  }
  if (finish) {
    // Two values carry 12 bits, of which the upper 8 are the byte: 63 and 48 make 0xFF0, and the
    // shift by 4 gives 0xFF. A single value has only 6 bits and is dropped.
    if (values == 2) {
      bytes[written++] = static_cast<uint8_t>(accumulator >> 4);
    } else if (values == 3) {
      bytes[written++] = static_cast<uint8_t>(accumulator >> 10);
      bytes[written++] = static_cast<uint8_t>(accumulator >> 2);
    }
  }
  if (written > 0) out.Write(bytes.get(), written);
  return static_cast<int32_t>(written);
}
