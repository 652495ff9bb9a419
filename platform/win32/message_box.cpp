#include "win32/message_box.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace platform {

namespace {

void AppendUtf8(std::string& out, const char16_t* units) {
  if (units == nullptr) return;
  for (const char16_t* p = units; *p != 0; ++p) {
    uint32_t cp = *p;
    if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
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
