/*
 * Tidies preset texts in two independent ways: it evens out the capitals of a name, and it reduces
 * marked-up text to plain text. Letter case is changed for ASCII letters only, so other characters
 * pass through as they are.
 */
#include "control/ypresettext.h"

#include "io/yxmlescaper.h"

namespace {

bool IsLower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int32_t FindUnit(const YString& text, char16_t unit, int32_t start) {
  for (int32_t i = start; i < text.GetLength(); ++i) {
    if (text.GetAt(i) == unit) return i;
  }
  return -1;
}

void ReplaceAllNoCase(YString& text, const YString& what, const YString& with) {
  // The search resumes behind the inserted text, so a replacement that contained the searched text
  // could not loop forever.
  for (int32_t at = text.FindNoCase(what, 0); at >= 0; at = text.FindNoCase(what, at + with.GetLength())) {
    text.ReplaceRange(at, what.GetLength(), with);
  }
}

}  // namespace

YString Capitalize(const YString& source) {
  YString text = source;
  text.TrimLeft();
  text.TrimRight();
  if (text.IsEmpty()) return text;
  const int32_t n = text.GetLength();
  YString out;
  for (int32_t i = 0; i < n; ++i) {
    char16_t c = text.GetAt(i);
    if (i == 0 && IsLower(c)) c = static_cast<char16_t>(c - 32);
    out.Append(YString(&c, 1));
  }
  // The first letter or digit after the initial decides: "my PAD" becomes "My PAD" and is kept,
  // while "GUITAR" becomes "Guitar" and "A1 PAD" becomes "A1 pad".
  for (int32_t i = 1; i < n; ++i) {
    const char16_t c = out.GetAt(i);
    if (IsLower(c)) return out;
    if (IsUpper(c) || IsDigit(c)) break;
  }
  YString lowered;
  for (int32_t i = 0; i < n; ++i) {
    char16_t c = out.GetAt(i);
    if (i > 0 && IsUpper(c)) c = static_cast<char16_t>(c + 32);
    lowered.Append(YString(&c, 1));
  }
  return lowered;
}

void StripHtml(YString& text) {
  const YString lineFeed("\n");
  // Line breaks go first, since the tag loop below would delete them without a trace.
  for (const char* tag : {"<br />", "<br/>", "<br>"}) ReplaceAllNoCase(text, YString::ConstructFromAscii(tag), lineFeed);
  while (true) {
    const int32_t open = FindUnit(text, u'<', 0);
    if (open < 0) break;
    const int32_t close = FindUnit(text, u'>', open + 1);
    // A '<' that is never closed stays in the text, and the loop must end here or it would find it
    // again.
    if (close < 0) break;
    text.Delete(open, close - open + 1);
  }
  for (int32_t at = FindUnit(text, u'>', 0); at >= 0; at = FindUnit(text, u'>', at)) text.Delete(at, 1);
  static const YXmlEscaper escaper;
  // Decoding follows the tag removal, so that an escaped "&lt;b&gt;" survives as visible text and
  // is not deleted as a tag.
  text = escaper.Unescape(text);
  const YString space(" ");
  // This name is not one of XML's predefined entities, so it gets its own replacement.
  const YString nbsp("&nbsp;");
  for (int32_t at = text.FindNoCase(nbsp, 0); at >= 0; at = text.FindNoCase(nbsp, at + 1)) {
    text.ReplaceRange(at, nbsp.GetLength(), space);
  }
}
