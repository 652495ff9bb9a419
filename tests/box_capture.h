#pragma once
// Keeps the message boxes the library shows while a capture lives instead of showing them:
// their texts in order, each answered with OK, for tests that check what a user is told.
#include <cstdint>
#include <string>
#include <vector>

#include "win32/message_box.h"

namespace testutil {

// The texts of the boxes shown since the current capture began.
inline std::vector<std::u16string>& Boxes() {
  static std::vector<std::u16string> boxes;
  return boxes;
}

inline int RecordBox(const char16_t* text, const char16_t*, uint32_t) {
  Boxes().push_back(text);
  return platform::IDOK;
}

struct BoxCapture {
  BoxCapture() : previous(platform::SetMessageBoxHook(&RecordBox)) { Boxes().clear(); }
  ~BoxCapture() { platform::SetMessageBoxHook(previous); }
  BoxCapture(const BoxCapture&) = delete;
  BoxCapture& operator=(const BoxCapture&) = delete;
  platform::MessageBoxHook previous;
};

}  // namespace testutil
