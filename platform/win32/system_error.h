#pragma once
// Stand-in for GetLastError and FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM): the calling
// thread's last error is errno here, and its text comes from strerror_r.
#include <cstdint>

namespace platform {

// The calling thread's last system error code.
int GetLastSystemError();
void SetLastSystemError(int code);

// Writes the system's text for an error code as UTF-16 into out (no terminator) and returns
// the number of units, at most capacity; -1 when the system has no text for the code.
int32_t FormatSystemError(int code, char16_t* out, int32_t capacity);

}  // namespace platform
