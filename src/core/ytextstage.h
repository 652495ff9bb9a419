#pragma once
#include <cstdint>
#include <cstring>
#include <new>

#include "core/ystring.h"

// Gathers units in a small buffer and appends it to the result whenever it is full, so the
// result is reserved (and its block grown) a few times instead of once per item.
class YTextStage {
 public:
  explicit YTextStage(YString& result) : result_(result) {}

  void Put(char16_t unit) {
    if (used_ == kUnits) Flush();
    buffer_[used_++] = unit;
  }

  void Put(const YString& text) {
    const int32_t n = text.GetLength();
    int32_t done = 0;
    while (done < n) {
      if (used_ == kUnits) Flush();
      int32_t take = kUnits - used_;
      if (take > n - done) take = n - done;
      if (text.IsNarrow()) {
        const char* from = text.GetNarrow() + done;
        for (int32_t i = 0; i < take; ++i) buffer_[used_ + i] = static_cast<unsigned char>(from[i]);
      } else {
        std::memcpy(buffer_ + used_, text.GetWide() + done,
                    static_cast<std::size_t>(take) * sizeof(char16_t));
      }
      used_ += take;
      done += take;
    }
  }

  void Flush() {
    if (used_ == 0) return;
    const int32_t old = result_.GetLength();
    if (int64_t{old} + used_ > INT32_MAX) throw std::bad_alloc();
    result_.Reserve(old + used_);
    std::memcpy(result_.GetBuffer() + old, buffer_,
                static_cast<std::size_t>(used_) * sizeof(char16_t));
    result_.SetLength(old + used_);
    used_ = 0;
  }

 private:
  static constexpr int32_t kUnits = 255;
  YString& result_;
  char16_t buffer_[kUnits];
  int32_t used_ = 0;
};
