#pragma once
// The entity references of the XML text format: the characters that XML text cannot hold
// are written as references and turned back into characters when read.
#include <cstdint>
#include <memory>

#include "core/ystring.h"

// One row of the entity table: a character and the name between '&' and ';'.
struct YXmlEntity {
  int32_t character;
  // A borrowed 8-bit literal.
  YString name;
};

inline constexpr int32_t kXmlEntityCount = 6;

// The entity table, in this order: amp, lt, gt, apos, quot and #10 (line feed). Filled once
// on first use, safely when several threads ask at once; only read afterwards.
const YXmlEntity* GetXmlEntities();

// The escaper's table of references by unit value.
struct YXmlEscapeLookup {
  // 1 where the unit value has a reference.
  uint8_t flags[256];
  YString references[256];
};

// Besides the entities of the table, the escaper writes as numeric references what would
// not come back from a document otherwise: TAB and CR (&#9; and &#13;: the line reading drops
// CR, and the reader collapses raw TAB), U+FEFF (the UTF-8 line reading drops it) and
// U+10FE01 to U+10FEFF (the UTF-8 writer gives them as the raw byte they carry, which could
// even be markup). Every decimal (&#NN;) or hexadecimal (&#xHH;) reference of a character
// is decoded: so Unescape(Escape(text)) is the text, also through an XML document.
class YXmlEscaper {
 public:
  YXmlEscaper();
  ~YXmlEscaper();
  YXmlEscaper(const YXmlEscaper&) = delete;
  YXmlEscaper& operator=(const YXmlEscaper&) = delete;

  // Drops an old lookup and builds a new one from the entity table; an escaper that
  // escapes many texts (the XML writer) builds it once.
  void BuildLookup();
  // The text with every character that has a reference replaced by it; every other unit
  // is copied. With or without a lookup the result is the same.
  YString Escape(const YString& text) const;
  // Escape for the text of an element, whose blank runs the reader collapses: every unit
  // of code 32 and below becomes a numeric reference, except a space that follows a unit
  // above 32 and is not the last unit (NUL, which no reference gives back, stays as it
  // is). So the text reads back unchanged (the reader trims the ends of element text
  // whatever is written there), and a raw space is always a place where a line may break.
  YString EscapeElementText(const YString& text) const;
  // The references of the table (names without regard to case and accents, each with its
  // ';') and numeric references turned into their characters; anything else after an '&'
  // stays, and the search goes on behind every character put in, so "&amp;lt;" gives "&lt;".
  YString Unescape(const YString& text) const;
  // Unescape for text read from an XML document, where an '&' that begins no reference is
  // an '&' of the text ("R&D", "&unknown;") and a name of the table counts also without its
  // ';' ("&amp" gives "&"); the unit after a name is taken only when it is the ';'.
  YString UnescapeDocumentText(const YString& text) const;

  // The number of entities.
  int32_t count;
  const YXmlEntity* entities;
  // Null until BuildLookup.
  std::unique_ptr<YXmlEscapeLookup> lookup;
};

// A name of an element or attribute as the UTF-8 text form gives it back. Names have no
// references, so U+FEFF (dropped when read), U+10FE01 to U+10FEFF (which the UTF-8 writer
// gives as the raw byte they carry, even '<' or a blank) and a lone surrogate become U+FFFD,
// as the UTF-8 writer marks a lone surrogate; any other name is returned as it is.
YString StorableXmlName(const YString& name);

// Escape through one process-wide escaper without a lookup, made on first use.
YString EscapeXmlText(const YString& text);
