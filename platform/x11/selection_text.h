#pragma once
// The text forms of the X11 clipboard: which target to ask an owner for, and the bytes of the
// UTF8_STRING and STRING (Latin-1) targets both ways. The owner window that serves
// SelectionRequest and the reader that converts the selection sit on these, so the byte
// conventions are checked without a server.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::x11 {

enum class SelectionTarget : int32_t { kNone, kUtf8String, kString };

// The target names as the X server interns them.
const char* SelectionTargetName(SelectionTarget target);

// The best text target among those an owner offers in its TARGETS list: UTF8_STRING, else
// STRING; kNone when it offers no text.
SelectionTarget ChooseSelectionTarget(const std::vector<std::string>& offered);

// The text of a selection's bytes, up to the first zero byte: UTF-8 with every ill-formed
// part as U+FFFD, or Latin-1 with one unit per byte.
std::u16string DecodeSelectionText(SelectionTarget target, const uint8_t* bytes, size_t size);

// The bytes that serve a request for the target; in Latin-1 a character beyond U+00FF
// becomes '?'. Empty for kNone.
std::string EncodeSelectionText(SelectionTarget target, const std::u16string& text);

// The clipboard's line convention: CR LF and a lone CR become LF, and the control units
// 1 to 31 other than TAB and LF are removed.
std::u16string NormalizeClipboardText(const std::u16string& text);

}  // namespace platform::x11
