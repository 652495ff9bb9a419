// Exact searches, insertion and the alphanumeric word split of texts, the count of shared
// words that the parameter-name fallback ranks rows by, and the word-wise abbreviation of
// names for short host fields.
#include <algorithm>

#include "core/yarray.h"
#include "core/ystring.h"

namespace {

bool IsAsciiLetter(char16_t u) { return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'); }
bool IsAsciiDigit(char16_t u) { return u >= u'0' && u <= u'9'; }
bool IsWordUnit(char16_t u) { return IsAsciiLetter(u) || IsAsciiDigit(u); }

bool MatchesAt(const YString& text, int32_t at, const YString& needle) {
  const int32_t n = needle.GetLength();
  for (int32_t k = 0; k < n; ++k) {
    if (text.GetAt(at + k) != needle.GetAt(k)) return false;
  }
  return true;
}

}  // namespace

int32_t YString::Find(const YString& text, int32_t start) const {
  const int32_t n = text.GetLength();
  if (start < 0) start = 0;
  if (start > length_) return -1;
  if (n == 0) return start;
  for (int32_t i = start; i + n <= length_; ++i) {
    if (MatchesAt(*this, i, text)) return i;
  }
  return -1;
}

int32_t YString::FindLast(const YString& text, int32_t start) const {
  const int32_t n = text.GetLength();
  if (start > length_ - n) start = length_ - n;
  if (start < 0) return -1;
  if (n == 0) return start;
  for (int32_t i = start; i >= 0; --i) {
    if (MatchesAt(*this, i, text)) return i;
  }
  return -1;
}

void YString::Insert(int32_t index, const YString& text) {
  if (index < 0) index = 0;
  if (index > length_) index = length_;
  ReplaceRange(index, 0, text);
}

void YString::SplitAlphanumericWords(YStringArray& out, bool joinNumbers) const {
  const int32_t n = length_;
  int32_t i = 0;
  while (i < n) {
    while (i < n && !IsWordUnit(GetAt(i))) ++i;
    if (i >= n) break;
    const int32_t begin = i;
    while (i < n && IsWordUnit(GetAt(i))) ++i;
    YString word = Mid(begin, i - begin);
    while (joinNumbers) {
      int32_t j = i;
      while (j < n && !IsWordUnit(GetAt(j))) ++j;
      int32_t k = j;
      while (k < n && IsAsciiDigit(GetAt(k))) ++k;
      // Digits that run on into letters begin a word of their own ("2nd").
      if (k == j || (k < n && IsAsciiLetter(GetAt(k)))) break;
      word.Append(YString(" "));
      word.Append(Mid(j, k - j));
      i = k;
    }
    out.Add(word);
  }
}

int32_t YStringArray::CountCommonWords(const YStringArray& other) const {
  int32_t common = 0;
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t j = 0; j < other.count; ++j) {
      if (data[i] == other.data[j]) {
        ++common;
        break;
      }
    }
  }
  return common;
}

YString YString::Abbreviate(const YString& text, int32_t maximalLength) {
  const int32_t n = maximalLength < 0 ? 0 : maximalLength;
  if (text.GetLength() <= n) return text;
  YStringArray words;
  text.SplitWords(words, YString());
  int64_t sum = 0;
  int32_t longest = 0;
  for (int32_t i = 0; i < words.count; ++i) {
    YString& word = words[i];
    const int32_t length = word.GetLength();
    if (length > 0 && word.GetAt(0) >= u'a' && word.GetAt(0) <= u'z') {
      const char16_t upper = static_cast<char16_t>(word.GetAt(0) - u'a' + u'A');
      word.ReplaceRange(0, 1, YString(&upper, 1));
    }
    sum += length;
    if (length > longest) longest = length;
  }
  if (words.count == 0) return YString();
  if (sum <= n) return words.Join();
  int32_t w = longest;
  bool fits = false;
  while (w > 1) {
    --w;
    int64_t cut = 0;
    for (int32_t i = 0; i < words.count; ++i) cut += std::min(w, words[i].GetLength());
    if (cut <= n) {
      fits = true;
      break;
    }
  }
  if (!fits) w = 1;
  for (int32_t i = 0; i < words.count; ++i) {
    if (words[i].GetLength() > w) words[i] = words[i].Mid(0, w);
  }
  YString joined = words.Join();
  // Even one unit per word can be too long: then the initials are cut to the field.
  if (joined.GetLength() > n) joined = joined.Mid(0, n);
  return joined;
}
