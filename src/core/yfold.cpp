/*
 * Compares and searches texts with accents, and where asked ASCII case, folded away, for bytes and
 * 16-bit units in any mix. The overloads for the width pairings forward to shared templates that
 * read through Unit and normalize through Fold, so both widths follow the same rules.
 * YStringSearch folds its pattern once when built, and Find folds the text as it scans.
 */
#include "core/yfold.h"

#include <climits>

#include <cstdlib>
#include <new>

namespace {
constexpr YAccentPair kAccentTable[] = {
#include "core/yaccent_table.inc"
};
constexpr int32_t kAccentCount = sizeof(kAccentTable) / sizeof(kAccentTable[0]);
static_assert(kAccentCount == 988, "the accent table has 988 pairs");

// One unit of either text width; bytes are Latin-1 and widen without sign.
inline char16_t Unit(char c) { return static_cast<unsigned char>(c); }
inline char16_t Unit(char16_t c) { return c; }

template <bool FoldCase>
inline char16_t Fold(char16_t unit) {
  // Accents go first, so that a base letter which is an ASCII capital is still lowered by the next
  // step.
  if (unit >= 0xC0) unit = FoldAccent(unit);
  if (FoldCase && unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + 32);
  return unit;
}

// The folded and accent-folded compares: one definition for every pairing of widths.
template <bool FoldCase, typename A, typename B>
int32_t CompareUnits(const A* a, const B* b, int32_t n) {
  for (; n > 0; --n, ++a, ++b) {
    const char16_t ua = Unit(*a);
    const char16_t fa = Fold<FoldCase>(ua);
    const char16_t fb = Fold<FoldCase>(Unit(*b));
    // The result is the distance of the folded units, not just a sign: "a" against "Ab" gives 0 -
    // 98 = -98.
    if (fa != fb) return static_cast<int32_t>(fa) - static_cast<int32_t>(fb);
    if (ua == 0) return 0;
  }
  return 0;
}

inline bool IsRunUnit(char16_t u) { return (u >= u'0' && u <= u'9') || u == u'+' || u == u'-'; }

// Reads a number run of at most n units. Every unit counts as its distance from '0', so
// '+' and '-' are digits of negative weight rather than signs; the sum wraps like a
// two's-complement 64-bit value.
template <typename T>
int32_t ReadRun(const T* text, int32_t n, int64_t& value) {
  uint64_t sum = 0;
  int32_t i = 0;
  while (i < n && IsRunUnit(Unit(text[i]))) {
    // "12" gives 12, but "1-2" gives (1 * 10 - 3) * 10 + 2 = 72, since '-' lies 3 below '0'. The
    // sum is unsigned because signed overflow would be undefined.
    sum = sum * 10u + static_cast<uint64_t>(static_cast<int64_t>(Unit(text[i])) - 48);
    ++i;
  }
  value = static_cast<int64_t>(sum);
  return i;
}

// Numbers are compared by value only where both texts start one: at the beginning, after a
// matched space or control unit, and right after a preceding number.
template <typename A, typename B>
int32_t CompareNaturalUnits(const A* a, const B* b, int32_t n) {
  while (n > 0) {
    if (IsRunUnit(Unit(*a)) && IsRunUnit(Unit(*b))) {
      int64_t va;
      int64_t vb;
      const int32_t ra = ReadRun(a, n, va);
      const int32_t rb = ReadRun(b, n, vb);
      // So "track 9" sorts before "track 10". "file9" sorts after "file10", as no space comes
      // before the digits and they are compared as plain units.
      if (va != vb) return va < vb ? -1 : 1;
      const char16_t na = Unit(a[ra]);
      const char16_t nb = Unit(b[rb]);
      // Equal values with nothing behind them are equal texts, whatever their leading zeros: "007"
      // matches "7". Otherwise the text that ends first is the smaller.
      if (na == 0) return nb == 0 ? 0 : -static_cast<int32_t>(nb);
      if (nb == 0) return 1;
      // One space or control unit behind the number is skipped in each text on its own, so "1 a"
      // and "1a" compare equal.
      const int32_t sa = ra + (na < 33 ? 1 : 0);
      const int32_t sb = rb + (nb < 33 ? 1 : 0);
      a += sa;
      b += sb;
      n -= sa < sb ? sa : sb;
      continue;
    }
    for (;;) {
      const char16_t ua = Unit(*a);
      const char16_t fa = Fold<true>(ua);
      const char16_t fb = Fold<true>(Unit(*b));
      if (fa != fb) return static_cast<int32_t>(fa) - static_cast<int32_t>(fb);
      if (ua == 0) return 0;
      ++a;
      ++b;
      if (--n <= 0) return 0;
      // Back to the outer loop after a matched space or control unit, the place where a number may
      // start.
      if (fa <= 32) break;
    }
  }
  return 0;
}

// The shift-table search, shifting by the folded unit just after the window (which may be
// the text's terminating NUL). A pattern byte matches only a text unit below 256.
template <bool CaseSensitive, typename T>
int32_t SearchUnits(const uint8_t* pattern, int64_t m, const int32_t* skip, const T* text,
                    int64_t length, int64_t start) {
  // Behind the pattern bytes lies one byte per position that is 1 where the pattern unit
  // was 256 or above: its low byte stands for no text unit.
  const uint8_t* never = pattern + m;
  if (start < 0) start = 0;
  // Tested before the empty pattern, which is therefore found at any start up to the text's length
  // and not beyond. A pattern longer than the text ends here too.
  if (length - m < start) return -1;
  if (m == 0) return static_cast<int32_t>(start);
  while (start <= length - m) {
    int64_t i = 0;
    while (i < m) {
      const char16_t t = Fold<!CaseSensitive>(Unit(text[start + i]));
      if (t >= 256 || t != pattern[i] || never[i] != 0) break;
      ++i;
    }
    if (i == m) return static_cast<int32_t>(start);
    // With pattern "abc" and text "xxabc", the unit after the first window is 'b', whose shift of
    // 2 lands on the match. A unit of 256 or above uses the entry of its low byte, which can only
    // shorten the shift, so no match is skipped.
    start += skip[Fold<!CaseSensitive>(Unit(text[start + m])) & 0xFF];
  }
  return -1;
}

}  // namespace

char16_t FoldAccent(char16_t unit) {
  if (unit < 0xC0) return unit;
  int32_t low = 0;
  int32_t high = kAccentCount - 1;
  // Halving relies on the table being sorted by ascending accented unit. A unit without an entry
  // comes back unchanged.
  while (low <= high) {
    const int32_t middle = (low + high) >> 1;
    const uint16_t key = kAccentTable[middle].accented;
    if (key == unit) return kAccentTable[middle].base;
    if (key < unit) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return unit;
}

const YAccentPair* GetAccentTable(int32_t& count) {
  count = kAccentCount;
  return kAccentTable;
}

int32_t CompareFolded(const char* a, const char* b, int32_t n) {
  return CompareUnits<true>(a, b, n);
}
int32_t CompareFolded(const char* a, const char16_t* b, int32_t n) {
  return CompareUnits<true>(a, b, n);
}
int32_t CompareFolded(const char16_t* a, const char* b, int32_t n) {
  return CompareUnits<true>(a, b, n);
}
int32_t CompareFolded(const char16_t* a, const char16_t* b, int32_t n) {
  return CompareUnits<true>(a, b, n);
}

int32_t CompareAccentFolded(const char* a, const char* b, int32_t n) {
  return CompareUnits<false>(a, b, n);
}
int32_t CompareAccentFolded(const char* a, const char16_t* b, int32_t n) {
  return CompareUnits<false>(a, b, n);
}
int32_t CompareAccentFolded(const char16_t* a, const char* b, int32_t n) {
  return CompareUnits<false>(a, b, n);
}
int32_t CompareAccentFolded(const char16_t* a, const char16_t* b, int32_t n) {
  return CompareUnits<false>(a, b, n);
}

int32_t CompareNatural(const char* a, const char* b, int32_t n) {
  return CompareNaturalUnits(a, b, n);
}
int32_t CompareNatural(const char* a, const char16_t* b, int32_t n) {
  return CompareNaturalUnits(a, b, n);
}
int32_t CompareNatural(const char16_t* a, const char* b, int32_t n) {
  return CompareNaturalUnits(a, b, n);
}
int32_t CompareNatural(const char16_t* a, const char16_t* b, int32_t n) {
  return CompareNaturalUnits(a, b, n);
}

namespace {
template <typename Compare>
int32_t CompareWhole(const YString& a, const YString& b, Compare compare) {
  // No real length is passed: the comparison runs until the units differ or a NUL is reached in
  // both texts.
  constexpr int32_t kWhole = INT32_MAX;
  if (a.IsNarrow()) {
    return b.IsNarrow() ? compare(a.GetNarrow(), b.GetNarrow(), kWhole)
                        : compare(a.GetNarrow(), b.GetWide(), kWhole);
  }
  return b.IsNarrow() ? compare(a.GetWide(), b.GetNarrow(), kWhole)
                      : compare(a.GetWide(), b.GetWide(), kWhole);
}
}  // namespace

int32_t CompareFoldedTexts(const YString& a, const YString& b) {
  return CompareWhole(a, b, [](auto x, auto y, int32_t n) { return CompareFolded(x, y, n); });
}

int32_t CompareAccentFoldedTexts(const YString& a, const YString& b) {
  return CompareWhole(a, b,
                      [](auto x, auto y, int32_t n) { return CompareAccentFolded(x, y, n); });
}

int32_t CompareTextsNatural(const YString& a, const YString& b) {
  return CompareWhole(a, b, [](auto x, auto y, int32_t n) { return CompareNatural(x, y, n); });
}

// ---- YStringSearch ----

YStringSearch::YStringSearch(const YString& pattern, bool caseSensitive)
    : caseSensitive_(caseSensitive), pattern_(nullptr), patternLength_(0) {
  const int32_t length = pattern.GetLength();
  if (length > 0) {
    // Two halves of equal size: the folded low bytes, then the marks for units that no byte can
    // stand for. An empty pattern allocates nothing and leaves the pointer null.
    pattern_ = static_cast<uint8_t*>(std::malloc(2 * static_cast<size_t>(length)));
    if (pattern_ == nullptr) throw std::bad_alloc();
  }
  for (int32_t i = 0; i < length; ++i) {
    // Accents are folded even for a case-sensitive search, matching what SearchUnits does to the
    // text.
    char16_t unit = FoldAccent(pattern.GetAt(i));
    if (!caseSensitive && unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + 32);
    pattern_[i] = static_cast<uint8_t>(unit & 0xFF);
    pattern_[length + i] = unit >= 256 ? 1 : 0;
  }
  patternLength_ = static_cast<uint64_t>(length);
  // A unit that is not in the pattern lets the window jump past it entirely, by length + 1.
  for (int32_t& entry : skip_) entry = length + 1;
  // Going left to right lets the last occurrence win, which gives the smallest shift: for "abab",
  // 'a' ends at 2 and 'b' at 1. A larger one could jump over a match.
  for (int32_t i = 0; i < length; ++i) skip_[pattern_[i]] = length - i;
}

YStringSearch::~YStringSearch() { std::free(pattern_); }

int32_t YStringSearch::Find(const YString& text, int32_t start) const {
  if (!text.IsNarrow()) return FindWide(text.GetWide(), text.GetLength(), start);
  const int64_t m = static_cast<int64_t>(patternLength_);
  return caseSensitive_
             ? SearchUnits<true>(pattern_, m, skip_, text.GetNarrow(), text.GetLength(), start)
             : SearchUnits<false>(pattern_, m, skip_, text.GetNarrow(), text.GetLength(), start);
}

int32_t YStringSearch::FindWide(const char16_t* text, int32_t length, int32_t start) const {
  const int64_t m = static_cast<int64_t>(patternLength_);
  return caseSensitive_ ? SearchUnits<true>(pattern_, m, skip_, text, length, start)
                        : SearchUnits<false>(pattern_, m, skip_, text, length, start);
}
