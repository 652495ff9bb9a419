/*
 * Converts clipboard text between UTF-16 and the byte forms that X clients exchange, without
 * touching the X connection. For a paste, ChooseSelectionTarget picks the form from the owner's
 * list and DecodeSelectionText reads the bytes that come back; EncodeSelectionText produces the
 * bytes for the other direction. NormalizeClipboardText is a separate step that the conversions do
 * not call, so the caller applies it where it is wanted.
 */
#include "x11/selection_text.h"

#include <algorithm>
#include <cstring>

#include "win32/utf8.h"

namespace platform::x11 {

const char* SelectionTargetName(SelectionTarget target) {
  switch (target) {
    case SelectionTarget::kUtf8String:
      return "UTF8_STRING";
    case SelectionTarget::kString:
      return "STRING";
    case SelectionTarget::kNone:
      break;
  }
  return "";
}

SelectionTarget ChooseSelectionTarget(const std::vector<std::string>& offered) {
  const auto has = [&offered](const char* name) {
    return std::find(offered.begin(), offered.end(), name) != offered.end();
  };
  if (has("UTF8_STRING")) return SelectionTarget::kUtf8String;
  if (has("STRING")) return SelectionTarget::kString;
  return SelectionTarget::kNone;
}

std::u16string DecodeSelectionText(SelectionTarget target, const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || target == SelectionTarget::kNone) return {};
  const void* zero = std::memchr(bytes, 0, size);
  const size_t length =
      zero != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes) : size;
  std::u16string text;
  if (target == SelectionTarget::kString) {
    // Latin-1 values equal the first 256 Unicode code points, so each byte widens to one unit
    // unchanged.
    text.assign(bytes, bytes + length);
    return text;
  }
  // At most one unit per byte, with one more for a sequence cut off at the end.
  text.resize(length + 1);
  const int64_t units =
      utf8::DecodeToUnits(bytes, static_cast<int64_t>(length), text.data(), false);
  // Cuts the oversized buffer down to the units the decoder reported.
  text.resize(static_cast<size_t>(units));
  return text;
}

std::string EncodeSelectionText(SelectionTarget target, const std::u16string& text) {
  std::string bytes;
  if (target == SelectionTarget::kString) {
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      const char16_t unit = text[i];
      const bool pair =
          utf8::IsHighSurrogate(unit) && i + 1 < text.size() && utf8::IsLowSurrogate(text[i + 1]);
      // A surrogate pair is one character and gives a single '?': D83D DE00 becomes one byte,
      // while 00E9 stays the byte E9. A lone surrogate also becomes '?'.
      if (pair) ++i;
      bytes.push_back(unit <= 0xFF && !pair ? static_cast<char>(unit) : '?');
    }
  } else if (target == SelectionTarget::kUtf8String) {
    utf8::EncodeUnits(
        static_cast<int64_t>(text.size()),
        [&text](int64_t i) { return static_cast<uint32_t>(text[static_cast<size_t>(i)]); },
        [&bytes](uint8_t byte) { bytes.push_back(static_cast<char>(byte)); }, false);
  }
  return bytes;
}

std::u16string NormalizeClipboardText(const std::u16string& text) {
  std::u16string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    // CR is rewritten before the control filter, which would otherwise drop it: "a\r\n\rb" becomes
    // "a\n\nb".
    if (unit == u'\r') {
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      unit = u'\n';
    }
    // The lower bound of 1 lets a zero unit through.
    if (unit >= 1 && unit <= 31 && unit != u'\t' && unit != u'\n') continue;
    result.push_back(unit);
  }
  return result;
}

}  // namespace platform::x11
