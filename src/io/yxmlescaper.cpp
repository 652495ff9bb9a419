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

constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr char16_t kReplacement = 0xFFFD;
inline bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
inline bool IsSurrogate(char16_t unit) { return IsHighSurrogate(unit) || IsLowSurrogate(unit); }

// U+10FE01 to U+10FEFF: the high unit of each, and the range of the low one.
constexpr char16_t kRawByteHigh = 0xDBFF;
constexpr char16_t kRawByteLowFirst = 0xDE01;
constexpr char16_t kRawByteLowLast = 0xDEFF;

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

// PutReference without a lookup: the table's character, then the numeric escapes.
bool PutTableReference(Stage& stage, const YXmlEscaper& escaper, char16_t unit) {
  for (int32_t i = 0; escaper.entities != nullptr && i < escaper.count; ++i) {
    if (escaper.entities[i].character != unit) continue;
    stage.Put(ReferenceOf(escaper.entities[i]));
    return true;
  }
  for (const NumericEscape& e : kNumericEscapes) {
    if (e.character != unit) continue;
    stage.Put(e.reference);
    return true;
  }
  return false;
}

// Puts the reference of a unit below 256; false (nothing put) when it has none.
inline bool PutReference(Stage& stage, const YXmlEscaper& escaper, char16_t unit) {
  if (escaper.lookup == nullptr) return PutTableReference(stage, escaper, unit);
  if (!escaper.lookup->flags[unit]) return false;
  stage.Put(escaper.lookup->references[unit]);
  return true;
}

void PutNumericReference(Stage& stage, uint32_t code) {
  char digits[8];
  int32_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + code % 10);
    code /= 10;
  } while (code != 0);
  stage.Put(u'&');
  stage.Put(u'#');
  while (n > 0) stage.Put(static_cast<char16_t>(digits[--n]));
  stage.Put(u';');
}

// The units at i that the UTF-8 form cannot carry back (1, or 2 for a pair), else 0.
int32_t UnstorableUnits(const YString& text, int32_t i) {
  const char16_t unit = text.GetAt(i);
  if (unit == kByteOrderMark) return 1;
  if (unit == kRawByteHigh && i + 1 < text.GetLength()) {
    const char16_t low = text.GetAt(i + 1);
    if (low >= kRawByteLowFirst && low <= kRawByteLowLast) return 2;
  }
  return 0;
}

// At a unit of 256 and above: when the UTF-8 form cannot carry the character that starts
// there (U+FEFF, U+10FE01 to U+10FEFF), puts its numeric reference; else copies the unit.
// Returns the units taken.
int32_t PutWideUnit(Stage& stage, const YString& text, int32_t i) {
  const char16_t unit = text.GetAt(i);
  const int32_t units = UnstorableUnits(text, i);
  if (units == 1) {
    PutNumericReference(stage, unit);
  } else if (units == 2) {
    PutNumericReference(stage, 0x10FC00u + (text.GetAt(i + 1) - 0xDC00u));
  } else {
    stage.Put(unit);
    return 1;
  }
  return units;
}

bool HasWideEscape(const YString& text) {
  const int32_t n = text.GetLength();
  for (int32_t i = 0; i < n; ++i) {
    const char16_t unit = text.GetAt(i);
    if (unit == kByteOrderMark || unit == kRawByteHigh) return true;
  }
  return false;
}

// The text with the characters that PutWideUnit escapes replaced by their references.
YString EscapeWideUnits(const YString& text) {
  if (!HasWideEscape(text)) return text;
  YString result;
  Stage stage(result);
  const int32_t n = text.GetLength();
  for (int32_t i = 0; i < n;) {
    if (text.GetAt(i) < 256) {
      stage.Put(text.GetAt(i++));
    } else {
      i += PutWideUnit(stage, text, i);
    }
  }
  stage.Flush();
  return result;
}

// Escape unit by unit; with `elementText`, EscapeElementText.
YString EscapeUnits(const YXmlEscaper& escaper, const YString& text, bool elementText) {
  const int32_t n = text.GetLength();
  YString result;
  Stage stage(result);
  for (int32_t i = 0; i < n;) {
    const char16_t unit = text.GetAt(i);
    if (unit >= 256) {
      i += PutWideUnit(stage, text, i);
      continue;
    }
    ++i;
    if (!elementText || unit > 32) {
      if (!PutReference(stage, escaper, unit)) stage.Put(unit);
    } else if (unit == 0 || (unit == u' ' && i > 1 && i < n && text.GetAt(i - 2) > 32)) {
      stage.Put(unit);
    } else if (!PutReference(stage, escaper, unit)) {
      PutNumericReference(stage, unit);
    }
  }
  stage.Flush();
  return result;
}

// True when the name follows at `at` (folded) and, unless `bare`, a ';' right after it.
bool NameMatches(const YString& text, int32_t at, const YString& name, bool bare) {
  const int32_t n = name.GetLength();
  if (n == 0 || at + n > text.GetLength()) return false;
  for (int32_t i = 0; i < n; ++i) {
    if (FoldUnit(text.GetAt(at + i)) != FoldUnit(name.GetAt(i))) return false;
  }
  return bare || (at + n < text.GetLength() && text.GetAt(at + n) == u';');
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
    return EscapeWideUnits(result);
  }
  return EscapeUnits(*this, text, false);
}

YString YXmlEscaper::EscapeElementText(const YString& text) const {
  return EscapeUnits(*this, text, true);
}

namespace {

// The decoding behind Unescape and UnescapeDocumentText; `bareNames` lets a name of the
// table stand without its ';'.
YString Decode(const YXmlEscaper& escaper, const YString& text, bool bareNames) {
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
    // A numeric reference first, so that "&#100;" is not "&#10" and "0;".
    uint32_t code = 0;
    if (const int32_t taken = ParseNumeric(text, i + 1, code); taken > 0) {
      PutCodePoint(stage, code);
      i += taken + 1;
      continue;
    }
    bool replaced = false;
    for (int32_t e = 0; escaper.entities != nullptr && e < escaper.count; ++e) {
      const YString& name = escaper.entities[e].name;
      if (!NameMatches(text, i + 1, name, bareNames)) continue;
      stage.Put(static_cast<char16_t>(escaper.entities[e].character));
      i += name.GetLength() + 1;
      if (i < n && text.GetAt(i) == u';') ++i;
      replaced = true;
      break;
    }
    if (replaced) continue;
    stage.Put(unit);
    ++i;
  }
  stage.Flush();
  return result;
}

}  // namespace

YString YXmlEscaper::Unescape(const YString& text) const { return Decode(*this, text, false); }

YString YXmlEscaper::UnescapeDocumentText(const YString& text) const {
  return Decode(*this, text, true);
}

YString StorableXmlName(const YString& name) {
  // 8-bit units are all below the ones in question.
  if (name.IsNarrow()) return name;
  const int32_t n = name.GetLength();
  int32_t i = 0;
  while (i < n && name.GetAt(i) != kByteOrderMark && !IsSurrogate(name.GetAt(i))) ++i;
  if (i == n) return name;
  YString result;
  Stage stage(result);
  for (int32_t k = 0; k < i; ++k) stage.Put(name.GetAt(k));
  while (i < n) {
    const char16_t unit = name.GetAt(i);
    if (const int32_t units = UnstorableUnits(name, i); units > 0) {
      stage.Put(kReplacement);
      i += units;
    } else if (IsHighSurrogate(unit) && i + 1 < n && IsLowSurrogate(name.GetAt(i + 1))) {
      stage.Put(unit);
      stage.Put(name.GetAt(i + 1));
      i += 2;
    } else {
      stage.Put(IsSurrogate(unit) ? kReplacement : unit);
      ++i;
    }
  }
  stage.Flush();
  return result;
}

YString EscapeXmlText(const YString& text) {
  // Made on first use, safely from several threads, and destroyed at process exit.
  static const YXmlEscaper escaper;
  return escaper.Escape(text);
}
