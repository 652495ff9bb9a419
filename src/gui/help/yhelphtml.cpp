/*
 * Rewrites help markup by plain text search, without parsing it. ConvertHelpMarkupToHtml replaces
 * the tags of a fixed table and ReplaceHelpIcons cuts out the icon tags. Both find their tags with
 * FindAsciiNoCase and rebuild the text around each hit.
 */
#include "gui/help/yhelphtml.h"

#include <cstring>

namespace {

struct Replacement {
  const char* tag;
  const char* html;
};

// The rows are applied one after the other to the whole text. No replacement is itself a tag of
// the table, so a later row does not rewrite what an earlier one put in; a new row has to keep to
// that.
constexpr Replacement kTable[] = {
    {"<name>", "<span class=\"name\">"},
    {"</name>", "</span>"},
    {"<shortcut>", "<span class=\"shortcut\">"},
    {"</shortcut>", "</span>"},
    {"<shortcutnop>", "<span class=\"shortcutnop\">"},
    {"</shortcutnop>", "</span>"},
    {"<control>", "<span class=\"control\">"},
    {"</control>", "</span>"},
    {"<value>", "<span class=\"value\">"},
    {"</value>", "</span>"},
    {"<range>", "<span class=\"range\">"},
    {"</range>", "</span>"},
    {"<reference>", "<span class=\"reference\">"},
    {"</reference>", "</span>"},
    {"<symbol>", "<span class=\"symbol\">"},
    {"</symbol>", "</span>"},
    {"<example>", "<span class=\"example\">"},
    {"</example>", "</span>"},
    {"<cred>", "<span class=\"cred\">"},
    {"</cred>", "</span>"},
    {"<cblue>", "<span class=\"cblue\">"},
    {"</cblue>", "</span>"},
    {"<cgreen>", "<span class=\"cgreen\">"},
    {"</cgreen>", "</span>"},
    {"<module>", "<span class=\"module\">"},
    {"</module>", "</span>"},
    {"<p>", "<br />"},
    {"</p>", ""},
    {"<l1>", "<h3>"},
    {"</l1>", "</h3>"},
    {"<l2>", "<h2>"},
    {"</l2>", "</h2>"},
    {"<l3>", "<h2>"},
    {"</l3>", "</h2>"},
    {"<header1>", "<h3>"},
    {"</header1>", "</h3>"},
    {"<header2>", "<h2>"},
    {"</header2>", "</h2>"},
};

char16_t FoldAscii(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit; }

}  // namespace

int32_t FindAsciiNoCase(const YString& text, const char* needle, int32_t start) {
  const int32_t length = static_cast<int32_t>(std::strlen(needle));
  // Negative when the needle is longer than the text; the loop then does not run and the result is
  // -1.
  const int32_t last = text.GetLength() - length;
  for (int32_t i = start < 0 ? 0 : start; i <= last; ++i) {
    int32_t k = 0;
    while (k < length && FoldAscii(text.GetAt(i + k)) == FoldAscii(static_cast<char16_t>(needle[k]))) ++k;
    if (k == length) return i;
  }
  return -1;
}

YString ConvertHelpMarkupToHtml(const YString& markup) {
  YString text = markup;
  for (const Replacement& row : kTable) {
    const int32_t tagLength = static_cast<int32_t>(std::strlen(row.tag));
    const YString html = YString::ConstructFromAscii(row.html);
    int32_t at = FindAsciiNoCase(text, row.tag, 0);
    while (at >= 0) {
      YString next = text.Mid(0, at);
      next.Append(html);
      next.Append(text.Mid(at + tagLength, text.GetLength() - at - tagLength));
      text = next;
      // The search goes on behind the inserted HTML. An empty replacement still makes progress,
      // because the tag itself is gone.
      at = FindAsciiNoCase(text, row.tag, at + html.GetLength());
    }
  }
  return text;
}

void ReplaceHelpIcons(YString& text) {
  int32_t at = FindAsciiNoCase(text, "<img icon", 0);
  while (at >= 0) {
    int32_t end = at;
    while (end < text.GetLength() && text.GetAt(end) != u'>') ++end;
    // Without a ">" the tag runs to the end of the text, so the search cannot find it again.
    const int32_t after = end < text.GetLength() ? end + 1 : end;
    YString rest = text.Mid(after, text.GetLength() - after);
    int32_t look = 0;
    while (look < rest.GetLength() && rest.GetAt(look) <= 32) ++look;
    // Only looks past the blanks, which stay in the text. An icon tag before " Opens the menu"
    // just disappears, while before " opens the menu" it becomes "This". At the end of the text
    // first is 0, so "This" is put in as well.
    const char16_t first = look < rest.GetLength() ? rest.GetAt(look) : 0;
    const bool keeps = (first >= u'A' && first <= u'Z') || (first >= u'0' && first <= u'9');
    YString next = text.Mid(0, at);
    if (!keeps) next.Append(YString::ConstructFromAscii("This"));
    next.Append(rest);
    text = next;
    at = FindAsciiNoCase(text, "<img icon", at);
  }
}
