#pragma once
// The one UTF-8 <-> UTF-16 conversion, in place of MultiByteToWideChar and
// WideCharToMultiByte with CP_UTF8. It sits in the platform layer so that the platform's own
// texts (error messages, the message box's fallback on standard error) and the framework's
// codecs, system names and texts all convert the same way.
//
// Decoding takes one byte at a time, so a sequence may be split across buffer refills. Only
// well-formed sequences produce their code point: the second byte's range excludes overlong
// forms (E0, F0), surrogates (ED) and code points beyond U+10FFFF (F4), as Unicode's table of
// well-formed byte sequences does; every maximal ill-formed part stands for one U+FFFD, or is
// given to the caller byte by byte (system names keep such bytes, see kRawByteBase).
#include <cstdint>

namespace platform::utf8 {

constexpr char16_t kReplacement = 0xFFFD;
// U+10FE01 to U+10FEFF stand for a byte of a system name that is not part of well-formed
// UTF-8 (the byte is the low 8 bits); encoding with raw bytes gives the byte back as it was.
constexpr uint32_t kRawByteBase = 0x10FE00;

inline bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
inline bool IsRawByte(uint32_t code) { return code > kRawByteBase && code <= kRawByteBase + 0xFF; }

class Decoder {
 public:
  enum Step {
    kTaken,    // the byte was used and nothing is ready
    kEmitted,  // the byte completed a code point (code)
    kStray,    // the byte was used; alone it is ill-formed (code is U+FFFD)
    kBroken,   // the byte does not continue the pending sequence, which stands as U+FFFD
               // (code); the byte must be fed again
  };

  Step Feed(uint8_t byte, uint32_t& code) {
    if (pending_ > 0) {
      if (byte < low_ || byte > high_) {
        pending_ = 0;
        code = kReplacement;
        return kBroken;
      }
      code_ = (code_ << 6) | (byte & 0x3Fu);
      low_ = 0x80;
      high_ = 0xBF;
      if (--pending_ > 0) return kTaken;
      code = code_;
      return kEmitted;
    }
    if (byte < 0x80) {
      code = byte;
      return kEmitted;
    }
    low_ = 0x80;
    high_ = 0xBF;
    if (byte >= 0xC2 && byte <= 0xDF) {
      Start(byte & 0x1Fu, 1);
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      if (byte == 0xE0) low_ = 0xA0;
      if (byte == 0xED) high_ = 0x9F;
      Start(byte & 0x0Fu, 2);
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      if (byte == 0xF0) low_ = 0x90;
      if (byte == 0xF4) high_ = 0x8F;
      Start(byte & 0x07u, 3);
    } else {
      // A stray continuation byte, or a byte that never starts a well-formed sequence.
      code = kReplacement;
      return kStray;
    }
    return kTaken;
  }

  // True when no sequence is pending: the next byte fed starts one.
  bool IsIdle() const { return pending_ == 0; }

  // At the end of the data: true when a sequence was cut off (it stands as U+FFFD).
  bool Finish() {
    const bool cut = pending_ > 0;
    pending_ = 0;
    return cut;
  }

 private:
  void Start(uint32_t bits, int32_t continuations) {
    code_ = bits;
    pending_ = continuations;
  }

  uint32_t code_ = 0;
  int32_t pending_ = 0;
  uint8_t low_ = 0x80;
  uint8_t high_ = 0xBF;
};

// Writes a code point as one unit or a surrogate pair; returns the units written (1 or 2).
inline int32_t PutUnits(uint32_t code, char16_t* to) {
  if (code >= 0x10000) {
    const uint32_t v = code - 0x10000;
    to[0] = static_cast<char16_t>(0xD800 + (v >> 10));
    to[1] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    return 2;
  }
  to[0] = static_cast<char16_t>(code);
  return 1;
}

// Decodes n bytes into at most n units (a unit per byte at most; a pair takes four bytes),
// every ill-formed part as U+FFFD; a byte-order mark is dropped when asked. Returns the units
// written.
inline int64_t DecodeToUnits(const uint8_t* bytes, int64_t n, char16_t* to,
                             bool dropByteOrderMark) {
  Decoder decoder;
  int64_t written = 0;
  for (int64_t i = 0; i < n;) {
    uint32_t code;
    const Decoder::Step step = decoder.Feed(bytes[i], code);
    if (step != Decoder::kBroken) ++i;
    if (step == Decoder::kTaken || (dropByteOrderMark && code == 0xFEFF)) continue;
    written += PutUnits(code, to + written);
  }
  if (decoder.Finish()) to[written++] = kReplacement;
  return written;
}

// The UTF-8 bytes of `length` units, unit(i) giving each; put(byte) takes every byte. A lone
// surrogate becomes U+FFFD and the unit after it is kept. With rawBytes, a code point of
// U+10FE01 to U+10FEFF gives back the one byte it stands for.
template <typename Unit, typename Put>
void EncodeUnits(int64_t length, Unit&& unit, Put&& put, bool rawBytes) {
  for (int64_t i = 0; i < length; ++i) {
    uint32_t code = unit(i);
    if (IsHighSurrogate(code) && i + 1 < length && IsLowSurrogate(unit(i + 1))) {
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 1) - 0xDC00u);
      ++i;
    } else if (IsHighSurrogate(code) || IsLowSurrogate(code)) {
      code = kReplacement;
    }
    if (code < 0x80) {
      put(static_cast<uint8_t>(code));
    } else if (code < 0x800) {
      put(static_cast<uint8_t>(0xC0 | (code >> 6)));
      put(static_cast<uint8_t>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      put(static_cast<uint8_t>(0xE0 | (code >> 12)));
      put(static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F)));
      put(static_cast<uint8_t>(0x80 | (code & 0x3F)));
    } else if (rawBytes && IsRawByte(code)) {
      put(static_cast<uint8_t>(code & 0xFF));
    } else {
      put(static_cast<uint8_t>(0xF0 | (code >> 18)));
      put(static_cast<uint8_t>(0x80 | ((code >> 12) & 0x3F)));
      put(static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F)));
      put(static_cast<uint8_t>(0x80 | (code & 0x3F)));
    }
  }
}

}  // namespace platform::utf8
