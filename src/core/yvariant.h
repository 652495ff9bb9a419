#pragma once
// The tagged value of the framework: an integer of 64, 32, 16 or 8 bits, a float, a double, a
// text or a byte buffer. Every attribute and element value of the XML item tree is one, so
// settings, presets, styles and plug-in states are stored and loaded through its
// conversions. A value converts on demand: the text '0.5' reads as the double 0.5 and the
// double 0.5 reads as the text '0.5'. Byte buffers may be kept zlib-packed; as text they
// travel as "$" followed by base64.
#include <cstdint>

#include "core/ymemorybuffer.h"
#include "core/ystring.h"

class YStream;
struct YDataRange;
struct YTextChannel;

// The type codes of YVariant::type.
enum YVariantType : int32_t {
  kVariantInt64 = 0,
  kVariantInt32 = 1,
  kVariantInt16 = 2,
  kVariantInt8 = 3,
  kVariantFloat = 4,
  kVariantDouble = 5,
  kVariantText = 6,
  kVariantBuffer = 7,
};

class YVariant {
 public:
  // Unpacking stops with "Packed data is too large." beyond this many bytes: packed values
  // come from presets and host state chunks, and a small one can expand without bound.
  static constexpr int64_t kMaxUnpackedSize = int64_t{256} << 20;
  // Packed buffers are unpacked in pieces of this size.
  static constexpr int64_t kUnpackPiece = 65536;

  // The empty variant: the empty text.
  YVariant() noexcept : type(kVariantText), buffer(nullptr) { payload.i64 = 0; }
  // A buffer is copied into a new pool record that owns its bytes, also when other's bytes
  // are borrowed.
  YVariant(const YVariant& other);
  YVariant& operator=(const YVariant& other);
  ~YVariant();

  // Releases the buffer and makes the empty text; the payload keeps its bytes.
  void Clear();
  // An empty text or a buffer without bytes; never a number.
  bool IsEmpty() const;

  // Number setters: the buffer is released, the text is empty, and the payload holds the
  // value at its start with the other bytes 0.
  void SetInt64(int64_t value);
  void SetInt32(int32_t value);
  void SetInt16(int16_t value);
  void SetInt8(int8_t value);
  void SetFloat(float value);
  void SetDouble(double value);
  // Makes the variant a text variant holding a copy of value.
  void SetText(const YString& value);

  // ---- conversions (never fail: what is no number gives 0) ----
  uint8_t ToBool() const;
  int16_t ToInt16() const;
  int32_t ToInt() const;
  int64_t ToInt64() const;
  float ToFloat() const;
  double ToDouble() const;
  // Integers in decimal, floats and doubles in the shortest text that reads back as the
  // same value, a text as itself, a buffer as "$" and base64 of its stored bytes.
  YString ToString() const;

  // Negative, 0 or positive: numbers by value (floating point within 1e-10), texts with
  // accents ignored, buffers by size and then bytes; a text or buffer against another type
  // by the texts of both.
  int32_t Compare(const YVariant& other) const;

  // ---- buffers ----
  // Makes the variant a buffer holding a copy of the bytes, zlib-packed with pack. A count
  // below 1 leaves the empty text.
  void SetBuffer(const void* bytes, int64_t count, bool pack);
  // Writes at most maxCount bytes of the value to out and returns how many: a buffer's
  // bytes (unpacked when packed), or the bytes of a text decoded from "$" and base64 (or
  // hexadecimal digits with allowHex), unpacked with tryUnpack when they start with a zlib
  // header and passed on as they are otherwise. Numbers throw "Not a buffer variant.";
  // damaged packed data throws the zlib stream's error, and packed data that unpacks to
  // more than kMaxUnpackedSize bytes (when maxCount allows more) "Packed data is too large.".
  int64_t ReadBuffer(YStream& out, bool tryUnpack, bool allowHex, int64_t maxCount) const;
  // The base64 text of the bytes a stream delivers (see the base64 functions).
  static YString BufferToText(YStream& stream, bool rewind, bool withDollar);

  // A variant of another type becomes a text variant holding a copy of text; a text
  // variant gets text appended (8-bit units widened as Latin-1).
  void AppendText(const YString& text);

  // ---- binary form ----
  // Appends the binary form: one type letter, then the payload.
  void WriteBinary(YTextChannel& channel) const;
  // Reads the value whose letter is at offset and returns the offset behind it. Throws
  // "Unknown variant type." for a letter of no value and "Data range not available." for
  // a value that does not lie inside the range; the variant is then to be dropped.
  int64_t ReadBinary(const YDataRange& range, int64_t offset);

  // The packed flag of a buffer variant.
  bool IsPacked() const { return payload.bytes[0] != 0; }

  int32_t type;
  // Types 0 to 5: the number at the start; type 7: the first byte is the packed flag.
  union {
    int64_t i64;
    int32_t i32;
    int16_t i16;
    int8_t i8;
    float f;
    double d;
    uint8_t bytes[8];
  } payload;
  // Type 6: the text; otherwise the empty text.
  YMediumString text;
  // Type 7: a record of the buffer pool holding the bytes; otherwise null.
  YMemoryBuffer* buffer;

 private:
  void ReleaseBuffer() noexcept;
  void SetNumber(int32_t code, const void* value, int size);
};
