#pragma once
// Folding of single text units and the compares built on it. Without regard to case and
// accents means one rule everywhere: a unit from U+00C0 up folds to its base letter by the
// accent table, then 'A' to 'Z' fold to small letters. Texts are raw unit sequences of
// 8-bit (Latin-1, widened without sign) or 16-bit units, ended by a NUL unit.
#include <cstdint>

#include "core/ystring.h"

// The base unit of an accented unit, else the unit itself.
char16_t FoldAccent(char16_t unit);

// Accent folding, then ASCII case folding.
inline char16_t FoldUnit(char16_t unit) {
  if (unit >= 0xC0) unit = FoldAccent(unit);
  if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + 32);
  return unit;
}

// The accent table itself (for checks against the Unicode data).
struct YAccentPair {
  uint16_t accented;
  uint16_t base;
};
const YAccentPair* GetAccentTable(int32_t& count);

// At most n units compared after accent and ASCII case folding: <0, 0 or >0.
int32_t CompareFolded(const char* a, const char* b, int32_t n);
int32_t CompareFolded(const char* a, const char16_t* b, int32_t n);
int32_t CompareFolded(const char16_t* a, const char* b, int32_t n);
int32_t CompareFolded(const char16_t* a, const char16_t* b, int32_t n);

// The same with accent folding only.
int32_t CompareAccentFolded(const char* a, const char* b, int32_t n);
int32_t CompareAccentFolded(const char* a, const char16_t* b, int32_t n);
int32_t CompareAccentFolded(const char16_t* a, const char* b, int32_t n);
int32_t CompareAccentFolded(const char16_t* a, const char16_t* b, int32_t n);

// Like CompareFolded, with runs of digits ordered by their value ("File 9" < "File 10").
int32_t CompareNatural(const char* a, const char* b, int32_t n);
int32_t CompareNatural(const char* a, const char16_t* b, int32_t n);
int32_t CompareNatural(const char16_t* a, const char* b, int32_t n);
int32_t CompareNatural(const char16_t* a, const char16_t* b, int32_t n);

// The three compares over two whole texts, whatever their storage kinds.
int32_t CompareFoldedTexts(const YString& a, const YString& b);
int32_t CompareAccentFoldedTexts(const YString& a, const YString& b);
int32_t CompareTextsNatural(const YString& a, const YString& b);
// The same comparison under the name the file code uses.
inline int32_t CompareNaturalTexts(const YString& a, const YString& b) {
  return CompareTextsNatural(a, b);
}

// A prepared substring search that ignores accents and, unless caseSensitive, ASCII case.
class YStringSearch {
 public:
  YStringSearch(const YString& pattern, bool caseSensitive);
  ~YStringSearch();
  YStringSearch(const YStringSearch&) = delete;
  YStringSearch& operator=(const YStringSearch&) = delete;

  // Index of the first occurrence at or after start, or -1.
  int32_t Find(const YString& text, int32_t start) const;

 private:
  int32_t FindWide(const char16_t* text, int32_t length, int32_t start) const;

  bool caseSensitive_;
  uint8_t* pattern_;
  uint64_t patternLength_;
  int32_t skip_[256];
};
