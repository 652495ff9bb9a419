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

// Besides the entities of the table, TAB and CR are written as the numeric references &#9;
// and &#13; (the line reading drops CR, and the reader collapses raw TAB), and every decimal
// (&#NN;) or hexadecimal (&#xHH;) reference is decoded: so Unescape(Escape(text)) is the
// text, also through an XML document.
class YXmlEscaper {
 public:
  YXmlEscaper();
  ~YXmlEscaper();
  YXmlEscaper(const YXmlEscaper&) = delete;
  YXmlEscaper& operator=(const YXmlEscaper&) = delete;

  // Drops an old lookup and builds a new one from the entity table; an escaper that
  // escapes many texts (the XML writer) builds it once.
  void BuildLookup();
  // The text with every character that has a reference replaced by it; every other unit,
  // also above 255, is copied. With or without a lookup the result is the same.
  YString Escape(const YString& text) const;
  // The references of the table (names without regard to case and accents) and numeric
  // references turned into their characters; anything else after an '&' stays, and the
  // search goes on behind every character put in, so "&amp;lt;" gives "&lt;".
  YString Unescape(const YString& text) const;

  // The number of entities.
  int32_t count;
  const YXmlEntity* entities;
  // Null until BuildLookup.
  std::unique_ptr<YXmlEscapeLookup> lookup;
};

// Escape through one process-wide escaper without a lookup, made on first use.
YString EscapeXmlText(const YString& text);
