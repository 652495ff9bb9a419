#pragma once
// What the sample readers share: their errors and the little- and big-endian field reads.
#include <cstdint>

#include "core/ystring.h"

class YStream;

namespace samplefiles {

// "Invalid file contents. " followed by the text, code 256: the error of every reader.
[[noreturn]] void ThrowContents(const char* text);
// The text as it stands, code 0.
[[noreturn]] void ThrowPlain(const char* text);
[[noreturn]] void ThrowPlain(const YString& text);

inline uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
inline uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The bytes that follow the stream's position, or 0 for a stream that cannot tell.
int64_t RemainingBytes(YStream& stream);

}  // namespace samplefiles
