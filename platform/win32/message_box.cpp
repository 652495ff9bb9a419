#include "win32/message_box.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "win32/utf8.h"

namespace platform {

namespace {

bool IsControl(char16_t unit) {
  return (unit < 0x20 && unit != u'\n' && unit != u'\t') || (unit >= 0x7F && unit <= 0x9F);
}

// A message may quote what a file held; its control characters are written as "\xNN", so
// that a damaged file cannot drive the terminal the text goes to.
void AppendUtf8(std::string& out, const char16_t* units) {
  if (units == nullptr) return;
  static const char kHex[] = "0123456789abcdef";
  int64_t length = 0;
  while (units[length] != 0) ++length;
  int64_t start = 0;
  for (int64_t end = 0; end <= length; ++end) {
    if (end < length && !IsControl(units[end])) continue;
    const char16_t* run = units + start;
    utf8::EncodeUnits(
        end - start, [run](int64_t i) { return run[i]; },
        [&out](uint8_t byte) { out += static_cast<char>(byte); }, false);
    if (end < length) {
      out += "\\x";
      out += kHex[(units[end] >> 4) & 15];
      out += kHex[units[end] & 15];
    }
    start = end + 1;
  }
}

int WriteToStandardError(const char16_t* text, const char16_t* caption, uint32_t type) {
  std::string line;
  if (caption != nullptr) {
    AppendUtf8(line, caption);
  } else {
    line = "Error";
  }
  line += ": ";
  AppendUtf8(line, text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  // The default button of each button set is its first one.
  switch (type & 0xF) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
      return IDYES;
    default:
      return IDOK;
  }
}

std::atomic<MessageBoxHook> g_hook{&WriteToStandardError};

}  // namespace

int MessageBox(void*, const char16_t* text, const char16_t* caption, uint32_t type) {
  return g_hook.load(std::memory_order_acquire)(text, caption, type);
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  return g_hook.exchange(hook != nullptr ? hook : &WriteToStandardError,
                         std::memory_order_acq_rel);
}

}  // namespace platform
