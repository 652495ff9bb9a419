// Opening documents, folders, web pages and mail with the desktop's programs.
#include <cstdint>
#include <string>

#include "core/yexception.h"
#include "core/yformatter.h"
#include "core/ymemorybuffer.h"
#include "core/ystring.h"
#include "core/ysystem.h"
#include "io/yfile.h"
#include "io/ysystempath.h"
#include "win32/shell_execute.h"

namespace {

// RFC 6068 wants the header value of a mailto address percent-encoded as UTF-8; only the
// unreserved characters of RFC 3986 are left as they are, which every mail program reads.
YString PercentEncode(const YString& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  YMemoryBuffer bytes = YString::ToUtf8(text, false);
  std::u16string encoded;
  encoded.reserve(static_cast<std::size_t>(bytes.size) * 3);
  for (int64_t i = 0; i < bytes.size; ++i) {
    const uint8_t b = bytes.data[i];
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                            (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' ||
                            b == '~';
    if (unreserved) {
      encoded.push_back(static_cast<char16_t>(b));
    } else {
      encoded.push_back(u'%');
      encoded.push_back(static_cast<char16_t>(kHex[b >> 4]));
      encoded.push_back(static_cast<char16_t>(kHex[b & 15]));
    }
  }
  bytes.Free();
  return YString(encoded.data(), static_cast<int32_t>(encoded.size()));
}

}  // namespace

int32_t YFile::Execute(const YString& path) {
  YString reason;
  bool failed;
  {
    const ysystempath::SystemName name(path);
    failed = platform::ShellOpen(name.Get()) != 0;
    if (failed) reason = GetSystemErrorText();
  }
  if (failed)
    ysystempath::ThrowPathFailure(YString("Could not execute file \"{0}\"."), path, reason);
  return 0;
}

void YFile::ExecuteWWW(const YString& address) {
  if (address.IsEmpty()) return;
  GuardedRun("YFile::ExecuteWWW", [&address] { Execute(address); });
}

void YFile::ExecuteMail(const YString& address, const YString& subject) {
  GuardedRun("YFile::ExecuteMail", [&address, &subject] {
    YString text("mailto:");
    text.Append(address);
    if (!subject.IsEmpty()) {
      text.Append(YString("?subject="));
      text.Append(PercentEncode(subject));
    }
    Execute(text);
  });
}

void YFile::OpenWithShell(const YString& text) { ExecuteWWW(text); }
