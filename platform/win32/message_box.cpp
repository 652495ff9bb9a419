#include "win32/message_box.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "win32/utf8.h"

namespace platform {

namespace {

void AppendUtf8(std::string& out, const char16_t* units) {
  if (units == nullptr) return;
  int64_t length = 0;
  while (units[length] != 0) ++length;
  utf8::EncodeUnits(
      length, [units](int64_t i) { return units[i]; },
      [&out](uint8_t byte) { out += static_cast<char>(byte); }, false);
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
