#pragma once
// The formatter's inverse: a text is matched against a pattern of the same placeholder
// language ("{0},{1}", "1 : {0}", "{0x}"); the stretches of text that stand where the
// placeholders stand are captured, then read back one after another as numbers.
#include <cstdint>

#include "core/ystring.h"

class YFormatScanner {
 public:
  static constexpr int32_t kCaptures = 32;
  static constexpr uint8_t kHex = 1;

  struct Capture {
    YString text;       // the captured stretch of the scanned text
    uint8_t flags = 0;  // bit 0: the placeholder carried 'x', read as hexadecimal
  };

  // Scans at once. A text that stops matching is no error; GetCount tells how far the scan
  // got. Throws "Formatting string ends in an argument specification." when the scan
  // reaches a placeholder that the pattern never closes, and "Invalid argument index in
  // formatting string." for a reached placeholder whose index lies outside 0 to 31.
  YFormatScanner(const YString& pattern, const YString& text);
  ~YFormatScanner() = default;

  // Each read takes the next capture in index order and leaves `out` unchanged once the
  // reads have gone past the count. A capture without digits is a failed read for the
  // 32-, 16- and 8-bit forms: they store 0 and lower the count to the values read so far.
  // The 64-bit form stores 0 and goes on.
  YFormatScanner& ReadInt64(int64_t& out);
  YFormatScanner& ReadInt(int32_t& out);
  YFormatScanner& ReadInt16(int16_t& out);
  YFormatScanner& ReadInt8(int8_t& out);
  YFormatScanner& ReadDouble(double& out);
  YFormatScanner& ReadFloat(float& out);

  int32_t GetCount() const { return count_; }
  const Capture& GetCapture(int32_t index) const {
    YASSERT(index >= 0 && index < kCaptures);
    return captures_[index];
  }

 private:
  void Scan(const YString& pattern);
  // The capture that the next read takes, or null when the reads are past the count.
  const Capture* NextCapture() const;
  template <typename T>
  YFormatScanner& ReadInteger(T& out, bool lowerCountOnFailure);

  Capture captures_[kCaptures];
  YString text_;
  int32_t count_ = 0;
  int32_t nextRead_ = 0;
};
