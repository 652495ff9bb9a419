#include "io/ytokenizer.h"

#include "core/yexception.h"

namespace {

// Whitespace of the delimited reads, whatever the classes say.
inline bool IsBlank(char16_t unit) { return unit <= 32; }

}  // namespace

void YTextTokenizer::SetXmlClasses() {
  for (int32_t i = 0; i < 256; ++i) classes[i] = i <= 32 ? kSeparator : kWordCharacter;
  for (const char c : {'!', '"', '/', '<', '=', '>'}) classes[static_cast<uint8_t>(c)] = kSymbol;
}

bool YTextTokenizer::ReadNextLine() {
  if (source == nullptr || source->codec == nullptr) {
    ended = true;
    return false;
  }
  const bool read = source->codec->ReadLine(*source, line);
  position = 0;
  if (!read) ended = true;
  return read;
}

bool YTextTokenizer::EnsureLine() {
  if (position < 0) position = 0;
  while (position >= line.GetLength()) {
    // Once ended, the source is not asked again.
    if (ended || !ReadNextLine()) {
      ended = true;
      return false;
    }
  }
  return true;
}

bool YTextTokenizer::SkipSeparators() {
  for (;;) {
    if (!EnsureLine()) return false;
    const int32_t length = line.GetLength();
    while (position < length && ClassOf(line.GetAt(position)) == kSeparator) ++position;
    if (position < length) return true;
  }
}

YString YTextTokenizer::NextToken() {
  if (!SkipSeparators()) return YString();
  const char16_t first = line.GetAt(position);
  if (ClassOf(first) == kSymbol) return YString(&first, 1);
  const int32_t length = line.GetLength();
  const int32_t start = position;
  while (position < length) {
    const uint8_t c = ClassOf(line.GetAt(position));
    if (c == kSeparator || c == kSymbol) break;
    ++position;
  }
  YString word = line.Mid(start, position - start);
  if (position < length && ClassOf(line.GetAt(position)) == kSeparator) ++position;
  return word;
}

char16_t YTextTokenizer::NextSymbol() {
  if (!SkipSeparators()) return 0;
  const char16_t unit = line.GetAt(position);
  if (ClassOf(unit) != kSymbol) return 0;
  ++position;
  return unit;
}

bool YTextTokenizer::Collapse(char16_t delimiter, bool lineEndIsWhitespace, YString& result) {
  // The line end that the caller's last read stopped at is not whitespace of this range.
  if (!EnsureLine()) return false;
  bool skipped = false;
  for (;;) {
    int32_t length = line.GetLength();
    for (;;) {
      while (position < length && IsBlank(line.GetAt(position))) {
        ++position;
        skipped = true;
      }
      if (position < length) break;
      if (lineEndIsWhitespace) skipped = true;
      if (!EnsureLine()) return false;
      length = line.GetLength();
    }
    if (line.GetAt(position) == delimiter) {
      ++position;
      if (skipped) result.Append(" ");
      return true;
    }
    if (skipped || !result.IsEmpty()) result.Append(" ");
    const int32_t start = position;
    while (position < length) {
      const char16_t unit = line.GetAt(position);
      if (IsBlank(unit) || unit == delimiter) break;
      ++position;
    }
    result.Append(line.Mid(start, position - start));
    if (position < length && line.GetAt(position) == delimiter) {
      ++position;
      return true;
    }
    skipped = false;
  }
}

YString YTextTokenizer::ReadUntil(char16_t delimiter) {
  YString result;
  Collapse(delimiter, true, result);
  return result;
}

void YTextTokenizer::ThrowMissingDelimiter() {
  ended = true;
  ThrowYException("Invalid file contents. No ending delimiter found.", kErrorStreamData);
}

YString YTextTokenizer::ReadToDelimiter(char16_t delimiter, bool collapse) {
  YString result;
  if (collapse) {
    if (!Collapse(delimiter, false, result)) ThrowMissingDelimiter();
    return result;
  }
  if (!EnsureLine()) ThrowMissingDelimiter();
  for (;;) {
    const int32_t length = line.GetLength();
    const int32_t start = position;
    while (position < length && line.GetAt(position) != delimiter) ++position;
    result.Append(line.Mid(start, position - start));
    if (position < length) {
      ++position;
      return result;
    }
    if (!EnsureLine()) ThrowMissingDelimiter();
  }
}

YString YTextTokenizer::ReadToText(const YString& delimiter) {
  YString result;
  for (;;) {
    if (!EnsureLine()) ThrowMissingDelimiter();
    const int32_t length = line.GetLength();
    while (position < length && IsBlank(line.GetAt(position))) ++position;
    if (position >= length) continue;
    const int32_t start = position;
    int32_t end = start;
    while (end < length && !IsBlank(line.GetAt(end))) ++end;
    const YString word = line.Mid(start, end - start);
    const int32_t found = word.FindNoCase(delimiter);
    if (found < 0) {
      if (!result.IsEmpty()) result.Append(" ");
      result.Append(word);
      position = end;
      continue;
    }
    position = start + found + delimiter.GetLength();
    if (found > 0) {
      if (!result.IsEmpty()) result.Append(" ");
      result.Append(word.Mid(0, found));
    }
    return result;
  }
}
