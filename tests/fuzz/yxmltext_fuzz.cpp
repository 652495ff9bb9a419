// libFuzzer target for the XML text form: whatever document the text reader accepts, the
// tree it gives is written, read and written again in both layouts, and the two writes must
// be the same bytes and the tree read back the same tree, unit for unit. A reader error on
// the written text, a difference, a crash, a sanitizer report, a leak or a hang is a fault.
//
// Some units the UTF-8 form cannot carry at all, and the writer puts U+FFFD in their place:
// a lone surrogate (which only a UTF-16 document gives), and in names, which have no
// references, also U+FEFF and U+10FE01 to U+10FEFF. The tree read back is compared with
// U+FFFD in those places.
//
// The target exists only in a clang build (see tests/fuzz/CMakeLists.txt); scripts/fuzz
// configures one in build/fuzz and runs the short CTest pass over the seeds in
// tests/fuzz/corpus/yxmltext (small documents written by hand; utf16.xml is the one in
// UTF-16). For a longer run by hand, say ten minutes over a scratch copy of the seeds:
//
//   scripts/fuzz --build-only
//   mkdir -p /tmp/yxmltext && cp tests/fuzz/corpus/yxmltext/* /tmp/yxmltext/
//   build/fuzz/tests/fuzz/yxmltext_fuzz -max_total_time=600 -timeout=10 -rss_limit_mb=4096 \
//       /tmp/yxmltext
//
// A crash leaves a crash-<hash> file in the working folder; running the target on that
// file alone replays it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/yexception.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"

namespace {

std::string Write(const YXmlItem& item, bool compact) {
  YMemoryStream stream;
  YXmlItem::WriteXml(item, stream, false, compact);
  return std::string(reinterpret_cast<const char*>(stream.GetData()),
                     static_cast<size_t>(stream.GetSize()));
}

[[noreturn]] void Fail(const char* what, const std::string& written) {
  std::fprintf(stderr, "%s; the first write was:\n%s\n", what, written.c_str());
  std::abort();
}

// The units of a text as the UTF-8 form stores it: a lone surrogate becomes U+FFFD, and in
// a name also U+FEFF and U+10FE01 to U+10FEFF (a pair DBFF DE01 to DBFF DEFF).
std::u16string Stored(const YString& text, bool name) {
  std::u16string units;
  const int32_t n = text.GetLength();
  for (int32_t i = 0; i < n; ++i) {
    const char16_t u = text.GetAt(i);
    const bool high = u >= 0xD800 && u <= 0xDBFF;
    const bool low = u >= 0xDC00 && u <= 0xDFFF;
    if (high && i + 1 < n && text.GetAt(i + 1) >= 0xDC00 && text.GetAt(i + 1) <= 0xDFFF) {
      const char16_t next = text.GetAt(++i);
      if (name && u == 0xDBFF && next >= 0xDE01 && next <= 0xDEFF) {
        units += u'\uFFFD';
      } else {
        units += u;
        units += next;
      }
    } else if (high || low || (name && u == 0xFEFF)) {
      units += u'\uFFFD';
    } else {
      units += u;
    }
  }
  return units;
}

std::u16string Units(const YString& text) {
  std::u16string units;
  for (int32_t i = 0; i < text.GetLength(); ++i) units += text.GetAt(i);
  return units;
}

// True when `back` is `first` as the text form stores it: names, attributes in order,
// values (type and text) and children, exactly. Walks without recursion.
bool SameTree(const YXmlItem& first, const YXmlItem& back) {
  const YXmlItem* a = &first;
  const YXmlItem* b = &back;
  for (;;) {
    if (Stored(a->name, true) != Units(b->name) || a->value.type != b->value.type ||
        Stored(a->value.ToString(), false) != Units(b->value.ToString()) ||
        a->attributes.count != b->attributes.count || a->subItems.count != b->subItems.count) {
      return false;
    }
    const YXmlAttribute* x = a->attributes.first;
    const YXmlAttribute* y = b->attributes.first;
    for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
      if (Stored(YString(x->key.name), true) != Units(YString(y->key.name)) ||
          Stored(x->value.ToString(), false) != Units(y->value.ToString())) {
        return false;
      }
    }
    if (x != nullptr || y != nullptr) return false;
    if (a->subItems.first != nullptr) {
      if (b->subItems.first == nullptr) return false;
      a = a->subItems.first;
      b = b->subItems.first;
      continue;
    }
    // Up to the next sibling, level by level.
    for (;;) {
      if (a == &first) return b == &back;
      if (a->next != nullptr) {
        if (b->next == nullptr) return false;
        a = a->next;
        b = b->next;
        break;
      }
      if (b->next != nullptr) return false;
      a = a->parent;
      b = b->parent;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  YMemoryStream stream;
  stream.Attach(data, static_cast<int64_t>(size));
  YXmlItem first;
  try {
    YXmlItem::ReadXml(first, stream);
  } catch (const YException&) {
    // Refused input has no round trip to keep.
    return 0;
  }
  for (const bool compact : {false, true}) {
    const std::string written = Write(first, compact);
    YMemoryStream again;
    again.Attach(reinterpret_cast<const uint8_t*>(written.data()), static_cast<int64_t>(written.size()));
    YXmlItem back;
    try {
      YXmlItem::ReadXml(back, again);
    } catch (const YException&) {
      Fail("the written text does not read back", written);
    }
    if (!SameTree(first, back)) Fail("the tree read back differs", written);
    if (Write(back, compact) != written) Fail("the second write differs", written);
  }
  return 0;
}
