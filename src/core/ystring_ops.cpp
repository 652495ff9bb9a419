// Search, compare, editing, cleaning, case and number texts of YString.
//
// Every operation that changes a text calls MakeWritable first, also when no unit then
// changes, so that callers can rely on a text being in its own storage afterwards. The few
// exceptions return before touching anything (Delete of nothing, Replace on an empty text).
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/ycharfilter.h"
#include "core/yfold.h"
#include "core/ystring.h"

namespace {

inline char16_t UnitOf(char c) { return static_cast<unsigned char>(c); }
inline char16_t UnitOf(char16_t c) { return c; }

inline char16_t LowerAscii(char16_t u) {
  return (u >= u'A' && u <= u'Z') ? static_cast<char16_t>(u + 32) : u;
}
inline char16_t UpperAscii(char16_t u) {
  return (u >= u'a' && u <= u'z') ? static_cast<char16_t>(u - 32) : u;
}

inline bool IsBlank(char16_t u) { return u <= 32; }
inline bool IsBlankOrDigit(char16_t u) { return u <= 32 || (u >= u'0' && u <= u'9'); }
inline bool IsAsciiDigit(char16_t u) { return u >= u'0' && u <= u'9'; }

// Whether the n units at text match the already lowered needle, ASCII case ignored.
template <typename Unit>
bool MatchesLowered(const Unit* text, const char16_t* needle, int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    if (LowerAscii(UnitOf(text[k])) != needle[k]) return false;
  }
  return true;
}

template <typename Unit>
int32_t FindForward(const Unit* text, int32_t first, int32_t last, const char16_t* needle,
                    int32_t n) {
  for (int32_t i = first; i <= last; ++i) {
    if (MatchesLowered(text + i, needle, n)) return i;
  }
  return -1;
}

template <typename Unit>
int32_t FindBackward(const Unit* text, int32_t first, const char16_t* needle, int32_t n) {
  for (int32_t i = first; i >= 0; --i) {
    if (MatchesLowered(text + i, needle, n)) return i;
  }
  return -1;
}

// a and b hold aAvail and bAvail units before their NUL. Reading stops at a's end or at
// the first difference; the end of b shows as a positive result.
template <bool FoldCase, typename A, typename B>
int32_t CompareRuns(const A* a, int32_t aAvail, const B* b, int32_t bAvail, int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    char16_t ua = k < aAvail ? UnitOf(a[k]) : 0;
    char16_t ub = k < bAvail ? UnitOf(b[k]) : 0;
    if (FoldCase) {
      ua = FoldUnit(ua);
      ub = FoldUnit(ub);
    } else {
      ua = FoldAccent(ua);
      ub = FoldAccent(ub);
    }
    const int32_t d = static_cast<int32_t>(ua) - static_cast<int32_t>(ub);
    if (ua == 0 || d != 0) return d;
  }
  return 0;
}

// C locale isspace.
inline bool IsCSpace(char16_t u) { return u == u' ' || (u >= 9 && u <= 13); }

// Whether the units from i spell word (lower-case ASCII), ASCII case ignored.
bool MatchesWord(const YString& text, int32_t i, const char* word) {
  const int32_t length = text.GetLength();
  for (; *word != 0; ++word, ++i) {
    if (i >= length || LowerAscii(text.GetAt(i)) != static_cast<char16_t>(*word)) return false;
  }
  return true;
}

// Reads a number the way the C library's atof does in the "C" locale: white space, an
// optional sign, then "inf"/"infinity", "nan" or decimal digits with an optional '.' and
// an optional exponent. Stops at the first unit that does not fit; no number gives 0.
double ReadDecimal(const YString& text) {
  const int32_t length = text.GetLength();
  int32_t i = 0;
  while (i < length && IsCSpace(text.GetAt(i))) ++i;
  bool negative = false;
  if (i < length && (text.GetAt(i) == u'+' || text.GetAt(i) == u'-')) {
    negative = text.GetAt(i) == u'-';
    ++i;
  }
  const double sign = negative ? -1.0 : 1.0;
  if (MatchesWord(text, i, "inf")) return sign * std::numeric_limits<double>::infinity();
  if (MatchesWord(text, i, "nan")) {
    return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
  }

  // The accepted units are all ASCII: gather them as bytes for from_chars.
  std::string number;
  int32_t integerDigits = 0;
  int32_t firstNonZero = -1;  // among all mantissa digits
  int32_t mantissaDigits = 0;
  while (i < length && IsAsciiDigit(text.GetAt(i))) {
    const char16_t u = text.GetAt(i++);
    if (u != u'0' && firstNonZero < 0) firstNonZero = mantissaDigits;
    number += static_cast<char>(u);
    ++mantissaDigits;
    ++integerDigits;
  }
  if (i < length && text.GetAt(i) == u'.') {
    number += '.';
    ++i;
    while (i < length && IsAsciiDigit(text.GetAt(i))) {
      const char16_t u = text.GetAt(i++);
      if (u != u'0' && firstNonZero < 0) firstNonZero = mantissaDigits;
      number += static_cast<char>(u);
      ++mantissaDigits;
    }
  }
  if (mantissaDigits == 0) return 0.0;
  if (firstNonZero < 0) return sign * 0.0;

  // An exponent counts only with at least one digit ("1e+" reads as 1).
  int64_t exponent = 0;
  if (i + 1 < length && (text.GetAt(i) == u'e' || text.GetAt(i) == u'E')) {
    int32_t j = i + 1;
    bool exponentNegative = false;
    if (text.GetAt(j) == u'+' || text.GetAt(j) == u'-') {
      exponentNegative = text.GetAt(j) == u'-';
      ++j;
    }
    if (j < length && IsAsciiDigit(text.GetAt(j))) {
      number += 'e';
      if (exponentNegative) number += '-';
      while (j < length && IsAsciiDigit(text.GetAt(j))) {
        const char16_t u = text.GetAt(j++);
        number += static_cast<char>(u);
        if (exponent < 1000000000000LL) exponent = exponent * 10 + (u - u'0');
      }
      if (exponentNegative) exponent = -exponent;
    }
  }

  double value = 0.0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                      std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone; atof gives infinity on overflow and 0 on
    // underflow. The decimal exponent of the leading digit tells the two apart.
    const int64_t magnitude = static_cast<int64_t>(integerDigits) - firstNonZero + exponent;
    value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (result.ec != std::errc()) {
    value = 0.0;
  }
  return sign * value;
}

// Rounds to the nearest integer, ties to the even neighbour, whatever the FPU mode.
double RoundHalfEven(double x) {
  if (std::fabs(x - std::trunc(x)) == 0.5) return 2.0 * std::round(x / 2.0);
  return std::round(x);
}

}  // namespace

// ---- search and compare ----

int32_t YString::FindNoCase(YString text, int32_t start) const {
  text.ToLower();
  const int32_t n = text.length_;
  if (start < 0) start = 0;
  if (start > length_) return -1;
  // The empty text is found where the search starts.
  if (n == 0) return start;
  const int32_t last = length_ - n;
  const char16_t* needle = text.GetWide();
  if (kind_ == YTextKind::kBorrowed) return FindForward(narrow_, start, last, needle, n);
  return FindForward(GetWide(), start, last, needle, n);
}

int32_t YString::FindLastNoCase(YString text, int32_t start) const {
  text.ToLower();
  const int32_t n = text.length_;
  if (start > length_ - n) start = length_ - n;
  if (start < 0) return -1;
  if (n == 0) return start;
  const char16_t* needle = text.GetWide();
  if (kind_ == YTextKind::kBorrowed) return FindBackward(narrow_, start, needle, n);
  return FindBackward(GetWide(), start, needle, n);
}

namespace {

// An index outside a text reads as its end, so that a bad index never reads outside it.
template <bool FoldCase>
int32_t CompareTexts(const YString& a, int32_t index, const YString& b, int32_t otherIndex,
                     int32_t count) {
  if (count < 1) return 0;
  const bool aInside = index >= 0 && index <= a.GetLength();
  const bool bInside = otherIndex >= 0 && otherIndex <= b.GetLength();
  const int32_t aAvail = aInside ? a.GetLength() - index : 0;
  const int32_t bAvail = bInside ? b.GetLength() - otherIndex : 0;
  const int32_t aAt = aInside ? index : 0;
  const int32_t bAt = bInside ? otherIndex : 0;
  if (a.IsNarrow()) {
    const char* pa = a.GetNarrow() + aAt;
    if (b.IsNarrow()) return CompareRuns<FoldCase>(pa, aAvail, b.GetNarrow() + bAt, bAvail, count);
    return CompareRuns<FoldCase>(pa, aAvail, b.GetWide() + bAt, bAvail, count);
  }
  const char16_t* pa = a.GetWide() + aAt;
  if (b.IsNarrow()) return CompareRuns<FoldCase>(pa, aAvail, b.GetNarrow() + bAt, bAvail, count);
  return CompareRuns<FoldCase>(pa, aAvail, b.GetWide() + bAt, bAvail, count);
}

}  // namespace

int32_t YString::CompareNoCase(int32_t index, const YString& other, int32_t otherIndex,
                               int32_t count) const {
  return CompareTexts<true>(*this, index, other, otherIndex, count);
}

int32_t YString::CompareNoAccent(int32_t index, const YString& other, int32_t otherIndex,
                                 int32_t count) const {
  return CompareTexts<false>(*this, index, other, otherIndex, count);
}

// ---- substrings and editing ----

YString YString::Mid(int32_t start, int32_t count) const {
  if (start < 0) start = 0;
  int32_t n = length_ - start;
  if (count < n) n = count;
  if (n < 1) return YString();
  // The whole text: a copy, which shares a heap block instead of copying it.
  if (start == 0 && n == length_) return YString(*this);
  YString result;
  if (kind_ == YTextKind::kBorrowed) {
    result.CopyBytes(narrow_ + start, n);
  } else {
    result.CopyUnits(GetWide() + start, n);
  }
  return result;
}

void YString::Delete(int32_t index, int32_t count) {
  if (index < 0) return;
  if (count > length_ - index) count = length_ - index;
  if (count < 1) return;
  MakeWritable();
  char16_t* units = GetBuffer();
  std::memmove(units + index, units + index + count,
               static_cast<size_t>(length_ - index - count + 1) * 2);
  length_ -= count;
}

void YString::ReplaceRange(int32_t index, int32_t count, const YString& text) {
  // A negative index would write before the text: it counts as 0.
  if (index < 0) index = 0;
  // Replacing with the text itself inserts its old content.
  const YString kept = (&text == this) ? YString(text) : YString();
  const YString& from = (&text == this) ? kept : text;
  Delete(index, count);
  const int32_t n = from.length_;
  Reserve(length_ + n);
  const int32_t at = index < length_ ? index : length_;
  char16_t* units = GetBuffer();
  std::memmove(units + at + n, units + at, static_cast<size_t>(length_ - at + 1) * 2);
  if (from.kind_ == YTextKind::kBorrowed) {
    for (int32_t i = 0; i < n; ++i) units[at + i] = UnitOf(from.narrow_[i]);
  } else if (n > 0) {
    std::memcpy(units + at, from.GetWide(), static_cast<size_t>(n) * 2);
  }
  length_ += n;
}

int32_t YString::Replace(char16_t from, char16_t to) { return ReplaceUnits(from, to); }

// One body for every record that offers Replace (YString and YMediumString).
template <int S>
int32_t YTextRecord<S>::ReplaceUnits(char16_t from, char16_t to) {
  if (length_ == 0) return 0;
  ReserveRecord(length_);
  char16_t* units = GetBuffer();
  int32_t count = 0;
  for (int32_t i = 0; i < length_; ++i) {
    if (units[i] == from) {
      units[i] = to;
      ++count;
    }
  }
  return count;
}

template int32_t YTextRecord<60>::ReplaceUnits(char16_t, char16_t);
template int32_t YTextRecord<24>::ReplaceUnits(char16_t, char16_t);

// Unit 0 is an ordinary unit here: it matches NUL units inside the text, never its end.
int32_t YString::ReplaceChar(char16_t unit, const YString& text) {
  const YString kept = (&text == this) ? YString(text) : YString();
  const YString& with = (&text == this) ? kept : text;
  const YString searched(&unit, 1);
  int32_t position = 0;
  int32_t count = 0;
  for (;;) {
    const int32_t found = FindNoCase(searched, position);
    if (found < 0) break;
    ReplaceRange(found, 1, with);
    ++count;
    position = found + with.length_;
  }
  return count;
}

// ---- cleaning and case ----

namespace {

template <typename Trimmed>
void TrimFront(char16_t* units, int32_t& length, Trimmed trimmed) {
  int32_t i = 0;
  while (i < length && trimmed(units[i])) ++i;
  if (i == 0) return;
  std::memmove(units, units + i, static_cast<size_t>(length - i + 1) * 2);
  length -= i;
}

template <typename Trimmed>
int32_t KeptBack(const char16_t* units, int32_t length, Trimmed trimmed) {
  while (length > 0 && trimmed(units[length - 1])) --length;
  return length;
}

}  // namespace

void YString::TrimLeft() {
  MakeWritable();
  TrimFront(GetBuffer(), length_, IsBlank);
}

void YString::TrimRight() {
  MakeWritable();
  SetLength(KeptBack(GetBuffer(), length_, IsBlank));
}

void YString::TrimLeftDigits() {
  MakeWritable();
  TrimFront(GetBuffer(), length_, IsBlankOrDigit);
}

void YString::TrimRightDigits() {
  MakeWritable();
  SetLength(KeptBack(GetBuffer(), length_, IsBlankOrDigit));
}

namespace {

// One pass that moves every kept unit down to the next free index.
template <typename Keep>
int32_t KeepUnits(char16_t* units, int32_t length, Keep keep) {
  int32_t to = 0;
  for (int32_t i = 0; i < length; ++i) {
    const char16_t u = units[i];
    if (keep(u)) units[to++] = u;
  }
  return to;
}

}  // namespace

void YString::RemoveWhitespace() {
  MakeWritable();
  SetLength(KeepUnits(GetBuffer(), length_, [](char16_t u) { return u > 32; }));
}

void YString::RemoveControlCharacters() {
  MakeWritable();
  SetLength(KeepUnits(GetBuffer(), length_,
                      [](char16_t u) { return u == 0 || u == 9 || u == 10 || u > 31; }));
}

void YString::KeepAlphanumeric() {
  MakeWritable();
  SetLength(KeepUnits(GetBuffer(), length_, [](char16_t u) {
    return IsAsciiDigit(u) || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
  }));
}

void YString::Filter(const YCharacterFilter& filter) {
  MakeWritable();
  SetLength(KeepUnits(GetBuffer(), length_, [&filter](char16_t u) { return filter.Accepts(u); }));
}

void YString::ToLower() {
  MakeWritable();
  char16_t* units = GetBuffer();
  for (int32_t i = 0; i < length_; ++i) units[i] = LowerAscii(units[i]);
}

void YString::MakeUpper() {
  MakeWritable();
  char16_t* units = GetBuffer();
  for (int32_t i = 0; i < length_; ++i) units[i] = UpperAscii(units[i]);
}

void YString::RemoveAccents() {
  MakeWritable();
  char16_t* units = GetBuffer();
  for (int32_t i = 0; i < length_; ++i) units[i] = FoldAccent(units[i]);
}

// ---- number texts ----

YString YString::FromInteger(int64_t value, int8_t base, int8_t width, char16_t pad) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // A base that has no digits of its own is read as decimal.
  const uint64_t radix = (base >= 2 && base <= 16) ? static_cast<uint64_t>(base) : 10;
  // The magnitude as unsigned, so that the most negative value has one too.
  uint64_t magnitude = value < 0 ? uint64_t{0} - static_cast<uint64_t>(value)
                                 : static_cast<uint64_t>(value);
  // Room for the sign, 64 binary digits and the widest pad an int8 width asks for.
  char16_t buffer[1 + 64 + 128];
  const int32_t end = static_cast<int32_t>(sizeof(buffer) / sizeof(buffer[0]));
  int32_t at = end;
  do {
    buffer[--at] = static_cast<char16_t>(kDigits[magnitude % radix]);
    magnitude /= radix;
  } while (magnitude != 0);
  while (end - at < width) buffer[--at] = pad;
  if (value < 0) buffer[--at] = u'-';
  return YString(buffer + at, end - at);
}

YString YString::FromDouble(double value, int8_t decimals) {
  const int precision = decimals < 0 ? 0 : (decimals > 99 ? 99 : decimals);
  // Wide enough for the 309 integer digits of the largest double, a sign, the point and
  // 9 decimals, and for 99 significant digits with an exponent.
  char buffer[400];
  std::to_chars_result written{};
  if (precision == 0) {
    const double rounded = RoundHalfEven(value);
    if (std::fabs(rounded) < 9223372036854775808.0) {
      return FromInteger(static_cast<int64_t>(rounded), 10, 0, u' ');
    }
    // Beyond 64 bits the value is an integer already: its exact digits (or inf, nan).
    written = std::to_chars(buffer, buffer + sizeof(buffer), rounded, std::chars_format::fixed, 0);
  } else if (precision <= 9) {
    // So that a tiny negative value prints without a minus sign.
    if (std::fabs(value) < 1e-6) value = 0.0;
    written = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed,
                            precision);
  } else {
    written = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general,
                            precision);
  }
  if (written.ec != std::errc()) return YString();
  YString result;
  result.CopyBytes(buffer, static_cast<int32_t>(written.ptr - buffer));
  return result;
}

double YString::ToDouble() const {
  for (int32_t i = 0; i < length_; ++i) {
    if (GetAt(i) == u',') {
      YString copy(*this);
      copy.Replace(u',', u'.');
      return ReadDecimal(copy);
    }
  }
  return ReadDecimal(*this);
}
