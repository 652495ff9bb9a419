#include "io/yxmlescaper.h"

#include <cstring>
#include <new>

#include "core/yfold.h"

namespace {

// The whitespace that the table leaves raw but that would not come back from a document:
// the line reading drops CR, and the reader folds TAB into a space with every blank run.
struct NumericEscape {
  char16_t character;
  const char* reference;
};
constexpr NumericEscape kNumericEscapes[] = {{9, "&#9;"}, {13, "&#13;"}};

// Gathers output units and appends them to the result a block at a time.
class Stage {
 public:
  explicit Stage(YString& result) : result_(result) {}
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;
  ~Stage() = default;

  void Put(char16_t unit) {
    if (used_ == kUnits) Flush();
    buffer_[used_++] = unit;
  }
  void Put(const YString& text) {
    const int32_t n = text.GetLength();
    for (int32_t i = 0; i < n; ++i) Put(text.GetAt(i));
  }
  void Put(const char* text) {
    for (; *text != 0; ++text) Put(static_cast<char16_t>(static_cast<unsigned char>(*text)));
  }
  // Appends what is gathered; run once at the end.
  void Flush() {
    if (used_ == 0) return;
    if (int64_t{result_.GetLength()} + used_ > INT32_MAX) throw std::bad_alloc();
    result_.Append(YString(buffer_, used_));
    used_ = 0;
  }

 private:
  static constexpr int32_t kUnits = 1024;
  YString& result_;
  char16_t buffer_[kUnits];
  int32_t used_ = 0;
};

// The text with every `unit` replaced by the reference.
YString ReplaceUnit(const YString& text, char16_t unit, const YString& reference) {
  const int32_t n = text.GetLength();
  int32_t i = 0;
  while (i < n && text.GetAt(i) != unit) ++i;
  if (i == n) return text;
  YString result;
  Stage stage(result);
  for (int32_t k = 0; k < n; ++k) {
    const char16_t u = text.GetAt(k);
    if (u == unit) {
      stage.Put(reference);
    } else {
      stage.Put(u);
    }
  }
  stage.Flush();
  return result;
}

YString ReferenceOf(const YXmlEntity& entity) {
  YString reference = "&";
  reference.Append(entity.name);
  reference.Append(";");
  return reference;
}

// True when the name follows at `at` (folded) and a ';' right after it.
bool NameMatches(const YString& text, int32_t at, const YString& name) {
  const int32_t n = name.GetLength();
  if (n == 0 || at + n >= text.GetLength()) return false;
  for (int32_t i = 0; i < n; ++i) {
    if (FoldUnit(text.GetAt(at + i)) != FoldUnit(name.GetAt(i))) return false;
  }
  return text.GetAt(at + n) == u';';
}

int32_t DigitValue(char16_t unit, bool hex) {
  if (unit >= u'0' && unit <= u'9') return unit - u'0';
  if (hex && unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
  if (hex && unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
  return -1;
}

// A numeric reference "#NN;" or "#xHH;" at `at` (behind the '&'): its code point and the
// units it takes (';' included), or 0 when there is none or it names no character (NUL, a
// surrogate, beyond U+10FFFF).
int32_t ParseNumeric(const YString& text, int32_t at, uint32_t& code) {
  const int32_t n = text.GetLength();
  int32_t i = at;
  if (i >= n || text.GetAt(i) != u'#') return 0;
  ++i;
  const bool hex = i < n && text.GetAt(i) == u'x';
  if (hex) ++i;
  const int32_t digits = i;
  uint32_t value = 0;
  for (int32_t d; i < n && (d = DigitValue(text.GetAt(i), hex)) >= 0; ++i) {
    // Beyond the last code point the value only has to stay too large.
    if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
  }
  if (i == digits || i >= n || text.GetAt(i) != u';') return 0;
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  code = value;
  return i + 1 - at;
}

void PutCodePoint(Stage& stage, uint32_t code) {
  if (code < 0x10000) {
    stage.Put(static_cast<char16_t>(code));
    return;
  }
  code -= 0x10000;
  stage.Put(static_cast<char16_t>(0xD800 + (code >> 10)));
  stage.Put(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
}

}  // namespace

const YXmlEntity* GetXmlEntities() {
  // A function-local static: its initialisation runs once, and a second thread waits for it.
  static const YXmlEntity* const table = [] {
    static YXmlEntity rows[kXmlEntityCount];
    rows[0] = {38, "amp"};
    rows[1] = {60, "lt"};
    rows[2] = {62, "gt"};
    rows[3] = {39, "apos"};
    rows[4] = {34, "quot"};
    rows[5] = {10, "#10"};
    return rows;
  }();
  return table;
}

YXmlEscaper::YXmlEscaper() : count(kXmlEntityCount), entities(GetXmlEntities()) {}

YXmlEscaper::~YXmlEscaper() = default;

void YXmlEscaper::BuildLookup() {
  lookup.reset();
  auto built = std::make_unique<YXmlEscapeLookup>();
  std::memset(built->flags, 0, sizeof(built->flags));
  for (int32_t i = 0; entities != nullptr && i < count; ++i) {
    const int32_t c = entities[i].character;
    if (c < 0 || c > 255) continue;
    built->references[c] = ReferenceOf(entities[i]);
    built->flags[c] = 1;
  }
  for (const NumericEscape& e : kNumericEscapes) {
    if (built->flags[e.character]) continue;
    built->references[e.character] = YString::ConstructFromAscii(e.reference);
    built->flags[e.character] = 1;
  }
  lookup = std::move(built);
}

YString YXmlEscaper::Escape(const YString& text) const {
  if (lookup == nullptr) {
    // Entity by entity in table order: the ampersand comes first, so the ampersands of the
    // references put in later are not escaped again.
    YString result = text;
    for (int32_t i = 0; entities != nullptr && i < count; ++i) {
      const int32_t c = entities[i].character;
      if (c < 0 || c > 0xFFFF) continue;
      result = ReplaceUnit(result, static_cast<char16_t>(c), ReferenceOf(entities[i]));
    }
    for (const NumericEscape& e : kNumericEscapes) {
      result = ReplaceUnit(result, e.character, YString::ConstructFromAscii(e.reference));
    }
    return result;
  }
  const int32_t n = text.GetLength();
  YString result;
  Stage stage(result);
  for (int32_t i = 0; i < n; ++i) {
    const char16_t unit = text.GetAt(i);
    if (unit < 256 && lookup->flags[unit]) {
      stage.Put(lookup->references[unit]);
    } else {
      stage.Put(unit);
    }
  }
  stage.Flush();
  return result;
}

YString YXmlEscaper::Unescape(const YString& text) const {
  const int32_t n = text.GetLength();
  int32_t i = 0;
  while (i < n && text.GetAt(i) != u'&') ++i;
  if (i == n) return text;
  YString result;
  Stage stage(result);
  for (int32_t k = 0; k < i; ++k) stage.Put(text.GetAt(k));
  while (i < n) {
    const char16_t unit = text.GetAt(i);
    if (unit != u'&') {
      stage.Put(unit);
      ++i;
      continue;
    }
    bool replaced = false;
    for (int32_t e = 0; entities != nullptr && e < count; ++e) {
      if (!NameMatches(text, i + 1, entities[e].name)) continue;
      stage.Put(static_cast<char16_t>(entities[e].character));
      i += entities[e].name.GetLength() + 2;
      replaced = true;
      break;
    }
    if (replaced) continue;
    uint32_t code = 0;
    if (const int32_t taken = ParseNumeric(text, i + 1, code); taken > 0) {
      PutCodePoint(stage, code);
      i += taken + 1;
      continue;
    }
    stage.Put(unit);
    ++i;
  }
  stage.Flush();
  return result;
}

YString EscapeXmlText(const YString& text) {
  // Made on first use, safely from several threads, and destroyed at process exit.
  static const YXmlEscaper escaper;
  return escaper.Escape(text);
}
