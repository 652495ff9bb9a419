#pragma once
// Byte data inside texts: the standard base64 scheme with '-' as the 64th character (so the
// text is safe in file names and XML attributes), written behind "$" where a reader must
// tell it from other text. The decoder also takes plain hexadecimal digits when allowed.
#include <array>
#include <cstdint>

#include "core/ystring.h"

class YStream;

// Values 0 to 63 in order; '=' fills the last group.
inline constexpr char Base64Alphabet[65] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-";

// Entries of Base64DecodeTable beyond the values 0 to 63.
enum : uint8_t { kBase64Skip = 64, kBase64End = 65, kBase64Invalid = 66 };

namespace ybase64 {
constexpr std::array<uint8_t, 256> BuildDecodeTable() {
  std::array<uint8_t, 256> table{};
  for (uint8_t& entry : table) entry = kBase64Invalid;
  for (int v = 0; v < 64; ++v) {
    table[static_cast<uint8_t>(Base64Alphabet[v])] = static_cast<uint8_t>(v);
  }
  table['\n'] = kBase64Skip;
  table['='] = kBase64End;
  return table;
}
}  // namespace ybase64

// One entry for each unit 0 to 255 (a value, skip, end or invalid); units above 255 are
// invalid.
inline constexpr std::array<uint8_t, 256> Base64DecodeTable = ybase64::BuildDecodeTable();

// Writes the characters of n bytes to out (4 * ((n + 2) / 3) of them, no NUL) and returns
// their number.
int32_t Base64Encode(const uint8_t* bytes, int32_t n, char* out);

// The base64 text of the bytes the stream delivers from its position (from its start with
// rewind), behind "$" with withDollar. YVariant's buffer texts are made by this.
YString BufferToText(YStream& stream, bool rewind, bool withDollar);

// Decodes the text into the stream and returns the number of bytes written. Base64 stops at
// the first unit outside the alphabet, keeping the complete groups before it, and never
// throws. With allowHex a text that does not start with '$' is read as pairs of hexadecimal
// digits, and a unit that is no digit throws "Invalid character to be converted to a
// number."; a leading '$' marks base64.
int32_t Base64Decode(YStream& out, const YString& text, bool allowHex);
