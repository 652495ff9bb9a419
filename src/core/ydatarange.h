#pragma once
// A read-only view of a block of bytes with two reads that test their bounds. It owns
// nothing; the block outlives the view.
#include <cstdint>

struct YMemoryBuffer;

struct YDataRange {
  const uint8_t* data = nullptr;
  int64_t size = 0;

  YDataRange() = default;
  YDataRange(const void* bytes, int64_t n) : data(static_cast<const uint8_t*>(bytes)), size(n) {}
  explicit YDataRange(const YMemoryBuffer& buffer);

  // The length of the NUL-terminated 8-bit text that starts at offset. Throws "Invalid buffer
  // GetStringLength call." when offset lies outside the range and "Not a terminated string
  // for GetStringLength." when no NUL byte follows before the end.
  int64_t GetStringLength(int64_t offset) const;
  // Returns when the count bytes from offset lie inside the range, else throws "Data range
  // not available.".
  void Check(int64_t offset, int64_t count) const;
};
