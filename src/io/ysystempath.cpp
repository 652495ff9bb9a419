#include "io/ysystempath.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "core/yexception.h"
#include "core/yformatter.h"
#include "win32/utf8.h"

namespace ysystempath {

// A byte that is not part of a well-formed sequence comes in as the code point that stands
// for it, so that ToSystem gives the name back byte for byte; so does each byte of a
// well-formed sequence that spells a code point of that range itself.
YString FromSystem(const char* bytes, std::size_t count) {
  using platform::utf8::Decoder;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes);
  std::u16string units;
  units.reserve(count);
  auto put = [&units](uint32_t code) {
    char16_t pair[2];
    units.append(pair, static_cast<std::size_t>(platform::utf8::PutUnits(code, pair)));
  };
  auto putRaw = [&put, in](std::size_t from, std::size_t to) {
    for (; from < to; ++from) put(platform::utf8::kRawByteBase + in[from]);
  };
  Decoder decoder;
  std::size_t start = 0;
  for (std::size_t i = 0; i < count;) {
    if (decoder.IsIdle()) start = i;
    uint32_t code;
    switch (decoder.Feed(in[i], code)) {
      case Decoder::kTaken:
        ++i;
        break;
      case Decoder::kEmitted:
        ++i;
        if (platform::utf8::IsRawByte(code)) {
          putRaw(start, i);
        } else {
          put(code);
        }
        break;
      case Decoder::kStray:
        putRaw(i, i + 1);
        ++i;
        break;
      case Decoder::kBroken:
        // The byte that broke the sequence starts the next one.
        putRaw(start, i);
        break;
    }
  }
  if (decoder.Finish()) putRaw(start, count);
  return YString(units.data(), static_cast<int32_t>(units.size()));
}

YString FromSystem(const char* name) {
  if (name == nullptr) return YString();
  return FromSystem(name, std::strlen(name));
}

YMemoryBuffer ToSystem(const YString& path) { return YString::ToUtf8(path, true); }

void ThrowPathFailure(const YString& pattern, const YString& path, const YString& reason) {
  YFormatter format(pattern);
  format.Arg(path);
  YString message = format.GetText();
  if (!reason.IsEmpty()) {
    message.Append(YString(" "));
    message.Append(reason);
  }
  throw YException(YString(), message, kErrorGeneral);
}

}  // namespace ysystempath
