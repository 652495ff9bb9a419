#include "core/yformatscanner.h"

#include <limits>

#include "core/yexception.h"

namespace {

inline bool IsWhitespace(char16_t unit) { return unit >= 1 && unit <= 32; }

// The unit at i, or NUL past the end, so that the end and a NUL read alike.
inline char16_t UnitAt(const YString& text, int32_t i) {
  return i < text.GetLength() ? text.GetAt(i) : char16_t{0};
}

// The width or decimals number after ' ', '0' or '.', as the formatter reads it: at most
// two units, an optional '-' then digits, only the digits consumed. The scanner has no use
// for the value.
void SkipFlagNumber(const YString& pattern, int32_t& i) {
  const int32_t end = i + 2;
  int32_t k = i;
  if (k < end && UnitAt(pattern, k) == u'-') ++k;
  bool digits = false;
  while (k < end) {
    const char16_t c = UnitAt(pattern, k);
    if (c < u'0' || c > u'9') break;
    ++k;
    digits = true;
  }
  if (digits) i = k;
}

[[noreturn]] void ThrowUnterminated() {
  ThrowYException("Formatting string ends in an argument specification.");
}

}  // namespace

YFormatScanner::YFormatScanner(const YString& pattern, const YString& text) : text_(text) {
  Scan(pattern);
}

void YFormatScanner::Scan(const YString& pattern) {
  const int32_t patternLength = pattern.GetLength();
  const int32_t textLength = text_.GetLength();
  int32_t p = 0;
  int32_t t = 0;
  for (;;) {
    const char16_t c = UnitAt(pattern, p);
    if (c == 0) break;
    const char16_t current = UnitAt(text_, t);
    if (current == 0) break;

    if (c == u'{') {
      if (UnitAt(pattern, p + 1) == u'{') {
        if (current != u'{') break;
        p += 2;
        ++t;
        continue;
      }
      // A placeholder: the index as the formatter reads it, then flags up to '}'.
      ++p;
      int32_t index = 0;
      p += YString::ParseInteger(pattern.Mid(p, 3), index);
      if (index < 0 || index >= kCaptures) {
        ThrowYException("Invalid argument index in formatting string.");
      }
      ++count_;
      Capture& capture = captures_[index];
      for (;;) {
        if (p >= patternLength) ThrowUnterminated();
        const char16_t flag = pattern.GetAt(p++);
        if (flag == u'}') break;
        if (flag == 0) ThrowUnterminated();
        if (flag == u'x') {
          capture.flags |= kHex;
        } else if (flag == u' ' || flag == u'0' || flag == u'.') {
          SkipFlagNumber(pattern, p);
        }
      }
      // A capture ends where the text shows the unit that follows the placeholder; a
      // placeholder followed by whitespace or by nothing takes one word.
      const char16_t stop = UnitAt(pattern, p);
      const bool toWhitespace = stop == 0 || IsWhitespace(stop);
      int32_t end = t;
      while (end < textLength) {
        const char16_t u = text_.GetAt(end);
        if (u == 0 || (toWhitespace ? IsWhitespace(u) : u == stop)) break;
        ++end;
      }
      capture.text = text_.Mid(t, end - t);
      t = end;
      continue;
    }

    // '}' stands for the unit after it, so "}}" matches one '}'.
    char16_t unit = c;
    int32_t next = p + 1;
    if (c == u'}') {
      if (p + 1 >= patternLength) break;
      unit = pattern.GetAt(p + 1);
      next = p + 2;
    }
    if (IsWhitespace(unit)) {
      // Any run of whitespace matches any other run of at least one unit.
      if (!IsWhitespace(current)) break;
      p = next;
      while (IsWhitespace(UnitAt(pattern, p))) ++p;
      while (IsWhitespace(UnitAt(text_, t))) ++t;
      continue;  // a text that ends inside its run ends the scan at the next step
    }
    if (unit != current) break;
    p = next;
    ++t;
  }
}

const YFormatScanner::Capture* YFormatScanner::NextCapture() const {
  // A pattern that names one index several times can count more placeholders than there
  // are captures; reads beyond the last capture find nothing.
  if (nextRead_ >= count_ || nextRead_ >= kCaptures) return nullptr;
  return &captures_[nextRead_];
}

template <typename T>
YFormatScanner& YFormatScanner::ReadInteger(T& out, bool lowerCountOnFailure) {
  const Capture* capture = NextCapture();
  if (capture == nullptr) return *this;
  T value = 0;
  const int32_t consumed = (capture->flags & kHex) ? YString::ParseHexInteger(capture->text, value)
                                                   : YString::ParseInteger(capture->text, value);
  out = value;
  if (consumed > 0 || !lowerCountOnFailure) {
    ++nextRead_;
  } else {
    // Every later read now does nothing, and the count reports the values read so far.
    count_ = nextRead_;
  }
  return *this;
}

YFormatScanner& YFormatScanner::ReadInt64(int64_t& out) { return ReadInteger(out, false); }
YFormatScanner& YFormatScanner::ReadInt(int32_t& out) { return ReadInteger(out, true); }
YFormatScanner& YFormatScanner::ReadInt16(int16_t& out) { return ReadInteger(out, true); }
YFormatScanner& YFormatScanner::ReadInt8(int8_t& out) { return ReadInteger(out, true); }

YFormatScanner& YFormatScanner::ReadDouble(double& out) {
  const Capture* capture = NextCapture();
  if (capture == nullptr) return *this;
  out = capture->text.ToDouble();
  ++nextRead_;
  return *this;
}

YFormatScanner& YFormatScanner::ReadFloat(float& out) {
  const Capture* capture = NextCapture();
  if (capture == nullptr) return *this;
  // IEEE narrowing: a value beyond float's range becomes an infinity.
  static_assert(std::numeric_limits<float>::is_iec559, "IEEE floats");
  out = static_cast<float>(capture->text.ToDouble());
  ++nextRead_;
  return *this;
}
