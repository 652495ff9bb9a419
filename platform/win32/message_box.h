#pragma once
// Stand-in for MessageBoxW until the window system exists: every box goes through one
// replaceable hook. The default hook writes the caption and the text to standard error as
// UTF-8 and answers the box's default button; tests install a hook that records the text.
#include <cstdint>

namespace platform {

constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_ICONWARNING = 0x30;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Text and caption are NUL-terminated UTF-16; a null caption is the system's default
// ("Error"). The result is the button that closed the box.
using MessageBoxHook = int (*)(const char16_t* text, const char16_t* caption, uint32_t type);

// MessageBoxW(owner, text, caption, type): blocks until the box is closed.
int MessageBox(void* owner, const char16_t* text, const char16_t* caption, uint32_t type);

// Installs a hook (null restores the default) and returns the previous one.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

}  // namespace platform
