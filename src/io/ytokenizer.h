#pragma once
// Cuts text that arrives line by line through a text channel into words, one-unit symbols
// and delimited runs. The XML text reader keeps one per document.
#include <cstdint>

#include "core/ystring.h"
#include "io/ycodec.h"

// A plain record that its user fills: the source, the classes, an empty line, position 0 and
// ended false. The end of a line separates, whatever the classes say; 8-bit lines read as
// Latin-1 units. Position and line only move forward, and ended stays set once set.
struct YTextTokenizer {
  // The classes of units 0 to 255; units of 256 and above are word characters, and so is any
  // unit whose class byte holds another value.
  static constexpr uint8_t kWordCharacter = 0;
  static constexpr uint8_t kSeparator = 1;
  static constexpr uint8_t kSymbol = 2;

  // Supplies the lines; null reads only the current line.
  YTextChannel* source = nullptr;
  uint8_t classes[256] = {};
  // The current line without its line end.
  YString line;
  // The index of the next unit of the line.
  int32_t position = 0;
  // Set when the source had no further line.
  bool ended = false;

  // The classes of the XML text reader: units 0 to 32 separate, ! " / < = > are symbols.
  void SetXmlClasses();

  // The next word; a symbol as a one-unit text, left for NextSymbol; empty at the end. A
  // separator that ended the word is consumed, a symbol stays.
  YString NextToken();
  // The next symbol, consumed, after skipping separators; 0 (nothing consumed) before a word
  // character and at the end.
  char16_t NextSymbol();
  // The words up to the delimiter, which is consumed. Whitespace (units up to 32 and line
  // ends) between, before and after them becomes one space each run. The end of the source
  // ends the text without an error.
  YString ReadUntil(char16_t delimiter);
  // The text up to the delimiter, which is consumed and not included: collapsed as ReadUntil
  // does (except that a line end alone gives no space), or raw with its lines joined
  // without a separator. Throws "Invalid file contents. No ending delimiter found." (code
  // 256) when the source ends first.
  YString ReadToDelimiter(char16_t delimiter, bool collapse);
  // The words, joined by single spaces, up to the first word that contains the delimiter
  // text (ASCII case ignored); the units of that word before the delimiter come last, those
  // after it stay for later reading. Throws as ReadToDelimiter.
  YString ReadToText(const YString& delimiter);

  // The class of a unit by the table.
  uint8_t ClassOf(char16_t unit) const { return unit < 256 ? classes[unit] : kWordCharacter; }

 private:
  // Reads lines until the position stands on a unit; false (and ended set) when the source
  // has none left.
  bool EnsureLine();
  // Reads the next line into line and sets the position to 0; false (and ended set) when
  // there is no source or no line left.
  bool ReadNextLine();
  // Skips separators, reading further lines; false at the end of the source.
  bool SkipSeparators();
  // Shared by ReadUntil and the collapsing ReadToDelimiter; false when the source ended
  // before the delimiter.
  bool Collapse(char16_t delimiter, bool lineEndIsWhitespace, YString& result);
  [[noreturn]] void ThrowMissingDelimiter();
};
