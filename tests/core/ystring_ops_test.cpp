/*
 * Exercises searching, comparing, editing, cleaning and number conversion of YString, mostly with
 * tables of cases. Many tables run twice, on a borrowed Latin-1 literal from Lit and on a UTF-16
 * copy from Wide, and both must give the same result. The number tests use printf and strtod as
 * references, which follow the process-wide C locale, so those tests first assert that it is "C".
 * The last test switches that locale to one with a decimal comma and sets it back to "C" at its
 * end, since the other tests in the process share it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/ycharfilter.h"
#include "core/yintlimits.h"
#include "core/ystring.h"
#include "temp_files.h"
#include "text_util.h"

using testutil::S;
using testutil::U;

namespace {

// A UTF-16 copy of a plain ASCII or Latin-1 literal, so that both storage forms are tried.
YString Wide(const YString& text) {
  YString copy(text);
  // MakeWritable is what moves the units out of the literal; a plain copy of a borrowed text would
  // still be borrowed.
  copy.MakeWritable();
  return copy;
}

// Borrows a literal that a table holds as a pointer.
YString Lit(const char* text) {
  // The text only points at the characters, so they must outlive it. The string literals in the
  // tables do, as they last for the whole run.
  YString borrowed;
  borrowed.SetLiteral(text);
  return borrowed;
}

}  // namespace

// ---- search ----

TEST(YStringOps, FindNoCase) {
  struct Case {
    const char* text;
    const char* searched;
    int32_t start;
    int32_t expected;
  };
  // A negative start counts as 0, and a match must fit between the start and the end. The empty
  // text is found at the start itself, up to and including the length: in "abcd", start 4 gives 4
  // but start 5 gives -1.
  const Case cases[] = {
      {"abcd", "CD", 0, 2},   {"abcd", "CD", 3, -1},   {"abcd", "CD", 5, -1},
      {"abcd", "cd", -7, 2},  {"ABCD", "bc", 0, 1},    {"abcabc", "ABC", 1, 3},
      {"abcd", "abcde", 0, -1}, {"abcd", "", 0, 0},    {"abcd", "", 4, 4},
      {"abcd", "", 5, -1},    {"abcd", "", -2, 0},     {"", "a", 0, -1},
      {"a[b", "[B", 0, 1},  // '[' lies just past 'Z': it must not fold to '{'
  };
  for (const Case& c : cases) {
    const YString text = Lit(c.text);
    const YString searched = Lit(c.searched);
    SCOPED_TRACE(std::string(c.text) + " / " + c.searched + " from " + std::to_string(c.start));
    EXPECT_EQ(text.FindNoCase(searched, c.start), c.expected);
    EXPECT_EQ(Wide(text).FindNoCase(Wide(searched), c.start), c.expected);
    // Mixes the two storage forms, so that a Latin-1 text is searched for UTF-16 units.
    EXPECT_EQ(text.FindNoCase(Wide(searched), c.start), c.expected);
  }
  // Only ASCII letters change case: an accented capital is not its small letter.
  EXPECT_EQ(U("CAFÉ").FindNoCase(U("é"), 0), -1);
  // Here É meets the identical unit and only the f has to fold, which gives index 2.
  EXPECT_EQ(U("CAFÉ").FindNoCase(U("fÉ"), 0), 2);
}

TEST(YStringOps, FindLastNoCase) {
  struct Case {
    const char* text;
    const char* searched;
    int32_t start;
    int32_t expected;
  };
  // The start is the highest index at which a match may begin. "BC" occurs at 1 and 4 in "abcabc",
  // so start 4 finds 4 and start 3 falls back to 1. A start past the end is cut to the end, and a
  // negative one finds nothing, not even the empty text.
  const Case cases[] = {
      {"abcabc", "BC", 100, 4}, {"abcabc", "BC", 4, 4}, {"abcabc", "BC", 3, 1},
      {"abcabc", "BC", 0, -1},  {"abcabc", "ab", 0, 0}, {"abcabc", "ab", -1, -1},
      {"abc", "abcd", 10, -1},  {"abc", "", 10, 3},     {"abc", "", 1, 1},
      {"abc", "", -1, -1},
  };
  for (const Case& c : cases) {
    const YString text = Lit(c.text);
    SCOPED_TRACE(std::string(c.text) + " / " + c.searched + " from " + std::to_string(c.start));
    EXPECT_EQ(text.FindLastNoCase(Lit(c.searched), c.start), c.expected);
    EXPECT_EQ(Wide(text).FindLastNoCase(Lit(c.searched), c.start), c.expected);
  }
}

// ---- compare ----

TEST(YStringOps, CompareNoCaseAndNoAccent) {
  constexpr int32_t kAll = kWholeLength;
  // A borrowed Latin-1 literal against UTF-16 with the same letters.
  const YString literal("caf\xe9");
  // The next two comparisons cross the storage forms only while this literal is still stored as
  // narrow characters.
  EXPECT_TRUE(literal.IsNarrow());
  EXPECT_EQ(literal.CompareNoCase(0, U("café"), 0, kAll), 0);
  EXPECT_EQ(U("CAFÉ").CompareNoCase(0, literal, 0, kAll), 0);

  // CompareNoCase ignores accents as well as case, so É equals e. CompareNoAccent drops only the
  // accent, which leaves E (69) before e (101) and a negative result.
  EXPECT_EQ(U("Éclair").CompareNoCase(0, YString("eclair"), 0, kAll), 0);
  EXPECT_LT(U("Éclair").CompareNoAccent(0, YString("eclair"), 0, kAll), 0);
  EXPECT_EQ(U("éclair").CompareNoAccent(0, YString("eclair"), 0, kAll), 0);
  EXPECT_EQ(YString("eclair").CompareNoAccent(0, U("éclair"), 0, kAll), 0);

  struct Case {
    const char* a;
    int32_t index;
    const char* b;
    int32_t otherIndex;
    int32_t count;
    int sign;
  };
  // The count limits how many units are compared: 3 hides the difference between X and Y, and 0 or
  // less compares nothing and reports equality. With the whole length, a text that is a prefix of
  // the other sorts first. The row with "[" and "{" checks that folding stops at the letters.
  const Case cases[] = {
      {"abc", 0, "abcd", 0, kAll, -1}, {"abcd", 0, "abc", 0, kAll, 1},
      {"ABC", 0, "abc", 0, kAll, 0},   {"abcX", 0, "ABCY", 0, 3, 0},
      {"abcX", 0, "abcY", 0, 4, -1},   {"xxABC", 2, "zabc", 1, kAll, 0},
      {"abc", 0, "xyz", 0, 0, 0},      {"abc", 0, "xyz", 0, -5, 0},
      {"", 0, "", 0, kAll, 0},         {"[", 0, "{", 0, kAll, -1},
      // An index outside a text reads as its end.
      {"abc", 10, "", 0, kAll, 0},     {"abc", -1, "a", 0, kAll, -1},
      {"abc", 0, "abc", 9, kAll, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " @" + std::to_string(c.index) + " vs " + c.b + " @" +
                 std::to_string(c.otherIndex) + " count " + std::to_string(c.count));
    const YString a = Lit(c.a);
    const YString b = Lit(c.b);
    const int32_t r = a.CompareNoCase(c.index, b, c.otherIndex, c.count);
    // Reduces the result to -1, 0 or 1, because the comparison returns a difference of units and
    // not just a sign.
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
    const int32_t w = Wide(a).CompareNoCase(c.index, Wide(b), c.otherIndex, c.count);
    EXPECT_EQ((w > 0) - (w < 0), c.sign);
  }
  // The difference is that of the folded units.
  EXPECT_EQ(YString("a").CompareNoCase(0, YString("C"), 0, kAll), 'a' - 'c');
  EXPECT_EQ(YString("a").CompareNoAccent(0, YString("C"), 0, kAll), 'a' - 'C');
}

// ---- substrings and editing ----

TEST(YStringOps, Mid) {
  struct Case {
    int32_t start;
    int32_t count;
    const char* expected;
  };
  // A negative start moves to 0 without shortening the count, so (-3, 2) still gives two units.
  // The count is cut to what is left, and zero or less gives the empty text.
  const Case cases[] = {
      {-3, 2, "ab"}, {4, 10, "ef"}, {6, 1, ""},  {7, 1, ""},      {2, 0, ""},
      {2, -1, ""},   {1, 3, "bcd"}, {0, 6, "abcdef"}, {-1, 100, "abcdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ", " + std::to_string(c.count));
    EXPECT_EQ(S(YString("abcdef").Mid(c.start, c.count)), c.expected);
    EXPECT_EQ(S(Wide(YString("abcdef")).Mid(c.start, c.count)), c.expected);
  }
  // A slice of a literal is widened; the whole of it stays borrowed.
  EXPECT_EQ(YString("abcdef").Mid(1, 2).GetKind(), YTextKind::kInline);
  EXPECT_EQ(YString("abcdef").Mid(0, 6).GetKind(), YTextKind::kBorrowed);

  // The whole of a heap text shares its block; a slice gets its own storage.
  const YString long_text = U(std::string(100, 'x') + "y");
  ASSERT_EQ(long_text.GetKind(), YTextKind::kHeap);
  // Start and count are clamped to all 101 units before the choice between sharing and copying is
  // made, so this request counts as the whole text.
  const YString whole = long_text.Mid(-5, 1000);
  EXPECT_EQ(whole.GetWide(), long_text.GetWide());
  EXPECT_EQ(long_text.GetReferences(), 2);
  const YString tail = long_text.Mid(1, 100);
  EXPECT_EQ(tail.GetKind(), YTextKind::kHeap);
  EXPECT_NE(tail.GetWide(), long_text.GetWide());
  EXPECT_EQ(S(tail), std::string(99, 'x') + "y");
  // Pins the limit of the inline storage: the last 60 of 101 units need a heap block, while the
  // last 59 still fit.
  EXPECT_EQ(long_text.Mid(41, 60).GetKind(), YTextKind::kHeap);
  EXPECT_EQ(long_text.Mid(42, 59).GetKind(), YTextKind::kInline);
}

TEST(YStringOps, Delete) {
  struct Case {
    int32_t index;
    int32_t count;
    const char* expected;
  };
  // A negative index deletes nothing, unlike in Mid and ReplaceRange, where it counts as 0. A
  // count that reaches past the end is cut there, so (2, 100) leaves "ab".
  const Case cases[] = {
      {2, 100, "ab"}, {-1, 2, "abcdef"}, {0, 1, "bcdef"}, {2, 2, "abef"},
      {5, 1, "abcde"}, {6, 1, "abcdef"}, {9, 1, "abcdef"}, {1, 0, "abcdef"}, {1, -3, "abcdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + ", " + std::to_string(c.count));
    YString narrow("abcdef");
    narrow.Delete(c.index, c.count);
    EXPECT_EQ(S(narrow), c.expected);
    EXPECT_EQ(narrow.GetAt(narrow.GetLength()), 0) << "the NUL moves with the units";
  }
  // A shared block is copied before the units move.
  YString a = U(std::string(80, 'a') + "bc");
  const YString b = a;
  a.Delete(0, 80);
  EXPECT_EQ(S(a), "bc");
  EXPECT_EQ(S(b), std::string(80, 'a') + "bc");
}

TEST(YStringOps, ReplaceRange) {
  struct Case {
    int32_t index;
    int32_t count;
    const char* text;
    const char* expected;
  };
  // A count of 0 inserts, and an empty replacement deletes. An index past the end is moved to the
  // end, so (10, 3) appends the "x".
  const Case cases[] = {
      {1, 2, "XYZ", "aXYZdef"}, {0, 0, ">", ">abcdef"}, {6, 0, "gh", "abcdefgh"},
      {10, 3, "x", "abcdefx"},  {0, 100, "", ""},       {2, 1, "", "abdef"},
      {-2, 1, "_", "_bcdef"},  // a negative index counts as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + ", " + std::to_string(c.count) + ", " + c.text);
    YString s("abcdef");
    s.ReplaceRange(c.index, c.count, Lit(c.text));
    EXPECT_EQ(S(s), c.expected);
    YString w = Wide(YString("abcdef"));
    w.ReplaceRange(c.index, c.count, Wide(Lit(c.text)));
    EXPECT_EQ(S(w), c.expected);
  }
  // Growing past the inline room, and replacing with the text itself.
  YString s("0123456789");
  // Ten units plus 70 make 80, more than the inline storage holds, so the text has to move to a
  // heap block while its tail is shifted.
  s.ReplaceRange(5, 0, U(std::string(70, '-')));
  EXPECT_EQ(S(s), "01234" + std::string(70, '-') + "56789");
  YString self("abc");
  // The replacement is the text being changed, so its old units must still be readable during the
  // edit. The b gives way to "abc", which yields a + abc + c.
  self.ReplaceRange(1, 1, self);
  EXPECT_EQ(S(self), "aabcc");
}

TEST(YStringOps, ReplaceAndReplaceChar) {
  YString s("a.b.c");
  EXPECT_EQ(s.Replace(u'.', u','), 2);
  EXPECT_EQ(S(s), "a,b,c");
  YString exact("aAa");
  EXPECT_EQ(exact.Replace(u'a', u'o'), 2) << "Replace folds nothing";
  EXPECT_EQ(S(exact), "oAo");

  struct Case {
    const char* text;
    char16_t unit;
    const char* with;
    int32_t count;
    const char* expected;
  };
  // The searched unit matches in either case, and the result is the number of units replaced.
  // Inserted text is not searched again: "aaa" with "Xa" gives three replacements, although each
  // one brings in a new a.
  const Case cases[] = {
      {"banana", u'a', "aa", 3, "baanaanaa"}, {"BANANA", u'a', "aa", 3, "BaaNaaNaa"},
      {"Banana", u'A', "o", 3, "Bonono"},    {"banana", u'a', "", 3, "bnn"},
      {"banana", u'x', "y", 0, "banana"},    {"", u'a', "b", 0, ""},
      {"aaa", u'a', "Xa", 3, "XaXaXa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + static_cast<char>(c.unit) + " -> " + c.with);
    YString t = Lit(c.text);
    EXPECT_EQ(t.ReplaceChar(c.unit, Lit(c.with)), c.count);
    EXPECT_EQ(S(t), c.expected);
  }
  // Unit 0 matches NUL units inside the text.
  YString nul(u"a\0b\0", 4);
  EXPECT_EQ(nul.ReplaceChar(0, YString("-")), 2);
  EXPECT_EQ(S(nul), "a-b-");
  YString self("xax");
  // The replacement is the text itself, so it has to be read as it was before the change.
  EXPECT_EQ(self.ReplaceChar(u'a', self), 1);
  EXPECT_EQ(S(self), "xxaxx");
}

// Which operations leave a borrowed literal in writable storage.
TEST(YStringOps, ChangingOperationsMakeLiteralsWritable) {
  struct Case {
    const char* name;
    const char* text;
    std::function<void(YString&)> operation;
    bool writable;
  };
  // Each text is chosen so that the operation leaves its characters as they are. The flag then
  // shows only whether the operation moved the literal into storage of its own, which differs even
  // for empty texts: Replace leaves one borrowed, TrimRight does not.
  const Case cases[] = {
      {"Replace finding nothing", "abc", [](YString& s) { s.Replace(u'x', u'y'); }, true},
      {"Replace on the empty text", "", [](YString& s) { s.Replace(u'x', u'y'); }, false},
      {"Delete of nothing", "abc", [](YString& s) { s.Delete(-1, 2); }, false},
      {"Delete from the end", "abc", [](YString& s) { s.Delete(3, 1); }, false},
      {"ReplaceRange of nothing", "abc", [](YString& s) { s.ReplaceRange(1, 0, ""); }, true},
      {"ReplaceChar finding nothing", "abc", [](YString& s) { s.ReplaceChar(u'x', "y"); },
       false},
      {"ToLower without capitals", "abc", [](YString& s) { s.ToLower(); }, true},
      {"MakeUpper", "ABC", [](YString& s) { s.MakeUpper(); }, true},
      {"RemoveAccents", "abc", [](YString& s) { s.RemoveAccents(); }, true},
      {"TrimLeft", "abc", [](YString& s) { s.TrimLeft(); }, true},
      {"TrimRight", "", [](YString& s) { s.TrimRight(); }, true},
      {"TrimLeftDigits", "abc", [](YString& s) { s.TrimLeftDigits(); }, true},
      {"TrimRightDigits", "abc", [](YString& s) { s.TrimRightDigits(); }, true},
      {"RemoveWhitespace", "abc", [](YString& s) { s.RemoveWhitespace(); }, true},
      {"RemoveControlCharacters", "abc", [](YString& s) { s.RemoveControlCharacters(); }, true},
      {"KeepAlphanumeric", "abc", [](YString& s) { s.KeepAlphanumeric(); }, true},
      {"Filter", "abc", [](YString& s) { s.Filter(GetAnyCharacterFilter()); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    YString s = Lit(c.text);
    // The check after the operation means something only if the text really starts out borrowed.
    ASSERT_EQ(s.GetKind(), YTextKind::kBorrowed);
    c.operation(s);
    EXPECT_EQ(s.GetKind() != YTextKind::kBorrowed, c.writable);
    EXPECT_EQ(S(s), S(Lit(c.text)));
  }
}

// ---- cleaning and case ----

TEST(YStringOps, Trims) {
  struct Case {
    const char* name;
    // A pointer to a member function lets one table serve all four trims.
    void (YString::*trim)();
    const char* text;
    const char* expected;
  };
  // The plain trims remove units up to 32, so digits stay. The digit variants remove blanks and
  // digits in any mixture from their side: "12 34abc" becomes "abc", and "Track 12" loses its
  // space as well. Both stop at the first other unit, so "a1" keeps its digit on the left trim.
  const Case cases[] = {
      {"TrimLeft", &YString::TrimLeft, " \t\r\n ab c ", "ab c "},
      {"TrimLeft", &YString::TrimLeft, "   ", ""},
      {"TrimLeft", &YString::TrimLeft, "", ""},
      {"TrimLeft", &YString::TrimLeft, "\xa0x", "\xa0x"},  // no-break space is above 32
      {"TrimLeft", &YString::TrimLeft, "12 a", "12 a"},
      {"TrimRight", &YString::TrimRight, " ab c \n\x1f", " ab c"},
      {"TrimRight", &YString::TrimRight, "\t\t", ""},
      {"TrimLeftDigits", &YString::TrimLeftDigits, "12 34abc", "abc"},
      {"TrimLeftDigits", &YString::TrimLeftDigits, " 1 2 9 ", ""},
      {"TrimLeftDigits", &YString::TrimLeftDigits, "a1", "a1"},
      {"TrimRightDigits", &YString::TrimRightDigits, "Track 12", "Track"},
      {"TrimRightDigits", &YString::TrimRightDigits, "0 1 2 ", ""},
      {"TrimRightDigits", &YString::TrimRightDigits, "1a", "1a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " of '" + c.text + "'");
    YString narrow = Lit(c.text);
    (narrow.*c.trim)();
    EXPECT_EQ(narrow, Lit(c.expected));
    YString wide = Wide(Lit(c.text));
    (wide.*c.trim)();
    EXPECT_EQ(wide, Lit(c.expected));
  }
  // A NUL unit inside the text counts as a blank.
  YString nul(u"\0 x\0", 4);
  nul.TrimLeft();
  nul.TrimRight();
  EXPECT_EQ(S(nul), "x");
}

TEST(YStringOps, RemovingFilters) {
  // The blanks go wherever they stand, not just at the ends, while the control character 0x7F is
  // above 32 and stays.
  YString ws("\ta b\r\nc \x7f");
  ws.RemoveWhitespace();
  EXPECT_EQ(ws, YString("abc\x7f"));

  // Of a CR LF pair only the CR is removed, which leaves a plain line feed.
  YString crlf("a\r\nb");
  crlf.RemoveControlCharacters();
  EXPECT_EQ(crlf, YString("a\nb"));
  // Ten units go in and seven remain: 0x01, 0x1F and 0x1B are dropped, but the tab, 0x7F and the
  // NUL inside the text stay. The first literal is written in two pieces so that the a is not read
  // as part of the hex escape.
  YString controls(u"\x01" u"a\tb\x1f\x7f\x1b" u"c\0d", 10);
  controls.RemoveControlCharacters();
  EXPECT_EQ(controls, YString(u"a\tb\x7f" u"c\0d", 7));

  YString mixed = U("a-b_9 Z!é0");
  // Only ASCII letters and digits count here, so é is dropped like the punctuation.
  mixed.KeepAlphanumeric();
  EXPECT_EQ(S(mixed), "ab9Z0");

  // Filter asks once per unit, in order, and keeps what it accepts.
  struct Recording final : YCharacterFilter {
    // Mutable because Accepts is const and still has to note each unit it is asked about.
    mutable std::u16string asked;
    bool Accepts(char16_t u) const override {
      asked += u;
      return u != u'x';
    }
    uint8_t GetKeyboardGroups() const override { return 0; }
  } recording;
  YString filtered("xaxbcx");
  filtered.Filter(recording);
  EXPECT_EQ(S(filtered), "abc");
  EXPECT_EQ(recording.asked, u"xaxbcx");

  YString number("-1.5e3");
  // The filter judges each unit without regard to the number as a whole. Dropping the point and
  // the e from "-1.5e3" leaves "-153", not the value 1500.
  number.Filter(GetIntegerFilter());
  EXPECT_EQ(S(number), "-153");
}

TEST(YStringOps, CaseAndAccents) {
  // The signs in brackets border on the letters in ASCII: @ comes just before A and [ just after
  // Z. A range wrong by one would change them, and the accented capitals must stay as well.
  YString lower = U("ABC xyz [@]ÀÉ");
  lower.ToLower();
  EXPECT_EQ(S(lower), "abc xyz [@]ÀÉ");
  YString upper = U("abc XYZ {`}àé");
  upper.MakeUpper();
  EXPECT_EQ(S(upper), "ABC XYZ {`}àé");
  YString narrow("Caf\xe9");
  narrow.MakeUpper();
  EXPECT_EQ(S(narrow), "CAFé");

  YString accents = U("Éclair à la crème, Ångström");
  accents.RemoveAccents();
  EXPECT_EQ(S(accents), "Eclair a la creme, Angstrom");
  YString latin1("na\xefve");
  latin1.RemoveAccents();
  EXPECT_EQ(S(latin1), "naive");
}

// ---- number texts ----

TEST(YStringOps, FromInteger) {
  struct Case {
    int64_t value;
    int8_t base;
    int8_t width;
    char16_t pad;
    const char* expected;
  };
  // The width is a minimum number of digits that leaves out the sign, and the padding goes between
  // the two: -5 with width 4 gives "-0005". A longer number is not cut, and a negative width pads
  // nothing. INT64_MIN is tried in three bases because its magnitude is one more than int64_t can
  // hold, so plain negation would overflow.
  const Case cases[] = {
      {255, 16, 4, u'0', "00FF"},
      {-5, 10, 4, u'0', "-0005"},
      {-7, 10, 4, u' ', "-   7"},
      {0, 10, 0, u' ', "0"},
      {0, 16, 3, u'0', "000"},
      {12345, 10, 2, u'0', "12345"},
      {5, 2, 0, u' ', "101"},
      {-255, 16, -3, u'0', "-FF"},
      {INT64_MAX, 10, 0, u' ', "9223372036854775807"},
      {INT64_MIN, 10, 0, u' ', "-9223372036854775808"},
      {INT64_MIN, 16, 0, u' ', "-8000000000000000"},
      {-1, 2, 0, u' ', "-1"},
      {INT64_MIN, 2, 0, u' ', "-1000000000000000000000000000000000000000000000000000000000000000"},
      {42, 1, 0, u' ', "42"},  // a base without digits of its own reads as decimal
      {42, 17, 0, u' ', "42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(S(YString::FromInteger(c.value, c.base, c.width, c.pad)), c.expected);
  }
  // The widest pad an int8 width can ask for is laid out in full.
  EXPECT_EQ(S(YString::FromInteger(-3, 10, 127, u'0')), "-" + std::string(126, '0') + "3");
}

namespace {

// Shared by the printf comparison and the locale test. The list holds ties such as 0.125 and 2.5,
// which are exact in binary, values on both sides of 1e-6, and the ends of the double range. A NaN
// cannot be added, since it never equals itself and the check that reads the values back would
// fail.
const double kValues[] = {0.0,
                          -0.0,
                          1.0,
                          -1.0,
                          0.5,
                          1.5,
                          2.5,
                          -2.5,
                          0.125,
                          0.375,
                          3.14159,
                          -2.718281828459045,
                          1.0 / 3.0,
                          2.0 / 3.0,
                          0.1,
                          4.35,
                          0.045,
                          1e-7,
                          -1e-7,
                          9.99e-7,
                          -9.99e-7,
                          1e-6,
                          -1e-6,
                          -0.0004,
                          1e-5,
                          123456.789,
                          -98765.4321,
                          1e15,
                          1e16,
                          123456789012345678.0,
                          1e20,
                          1e21,
                          1e300,
                          1.7976931348623157e308,
                          -1.7976931348623157e308,
                          5e-324,
                          2.2250738585072014e-308,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};

// The format must take its precision through an asterisk, followed by one double, because both are
// passed on in that order.
std::string Printed(const char* format, int precision, double value) {
  // The longest text asked for is the largest double with 9 decimals: a sign, 309 digits, the
  // point and the decimals make 320 characters.
  char buffer[512];
  std::snprintf(buffer, sizeof(buffer), format, precision, value);
  return buffer;
}

}  // namespace

TEST(YStringOps, FromDoubleExamples) {
  struct Case {
    double value;
    int8_t decimals;
    const char* expected;
  };
  // With 0 decimals, ties go to the even integer: 2.5 gives 2 and 3.5 gives 4. From 1 to 9 the
  // number counts places after the point, and from 10 on it counts significant digits, so 12
  // prints 1234.5678 without trailing zeros. A tiny negative value loses its sign in the fixed
  // form, while -0.0 with 10 digits keeps it.
  const Case cases[] = {
      {3.14159, 2, "3.14"},
      {-0.0000001, 3, "0.000"},
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {-2.5, 0, "-2"},
      {-3.5, 0, "-4"},
      {0.5, 0, "0"},
      {-0.4, 0, "0"},
      {2.6, 0, "3"},
      {1234.5678, 12, "1234.5678"},
      {1e20, 10, "1e+20"},
      {1e-20, 10, "1e-20"},
      {0.0001, 10, "0.0001"},
      {-0.0, 10, "-0"},
      // Beyond the 32-bit range 0 decimals still give the nearest integer.
      {3e9, 0, "3000000000"},
      {-4294967296.5, 0, "-4294967296"},
      {1e20, 0, "100000000000000000000"},
      {-1e20, 0, "-100000000000000000000"},
      {-9223372036854775808.0, 0, "-9223372036854775808"},
      {std::numeric_limits<double>::infinity(), 0, "inf"},
      {-std::numeric_limits<double>::infinity(), 0, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), 0, "nan"},
      {std::numeric_limits<double>::quiet_NaN(), 4, "nan"},
      // Decimals outside 0 to 99 are clamped.
      {2.5, -1, "2"},
      {2.5, -128, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(S(YString::FromDouble(c.value, c.decimals)), c.expected);
  }
  // Both 127, the largest int8_t, and 100, the first value above the limit, must print like 99.
  EXPECT_EQ(S(YString::FromDouble(1.0 / 3.0, 127)), Printed("%.*g", 99, 1.0 / 3.0));
  EXPECT_EQ(S(YString::FromDouble(1.0 / 3.0, 100)), Printed("%.*g", 99, 1.0 / 3.0));
}

// The C library's printf in the "C" locale is the reference for decimals 1 to 17.
TEST(YStringOps, FromDoubleMatchesPrintf) {
  // A null name only queries the locale. The expected texts come from snprintf, which would write
  // another decimal point if a different locale were active.
  ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  for (const double value : kValues) {
    for (int decimals = 1; decimals <= 17; ++decimals) {
      std::string expected;
      if (decimals <= 9) {
        // Magnitudes below 1e-6 count as plain zero in the fixed form, which also removes the
        // sign: -9.99e-7 gives "0.000" with 3 decimals. The value -1e-6 is just outside that rule
        // and gives "-0.000".
        expected = Printed("%.*f", decimals, std::fabs(value) < 1e-6 ? 0.0 : value);
      } else {
        expected = Printed("%.*g", decimals, value);
      }
      EXPECT_EQ(S(YString::FromDouble(value, static_cast<int8_t>(decimals))), expected)
          << Printed("%.*g", 17, value) << " with " << decimals << " decimals";
    }
  }
  // 17 significant digits read back to the same double.
  for (const double value : kValues) {
    // This equality treats -0.0 and 0.0 as the same, so the sign of zero is not covered here.
    EXPECT_EQ(YString::FromDouble(value, 17).ToDouble(), value) << Printed("%.*g", 17, value);
  }
}

TEST(YStringOps, ToDoubleExamples) {
  struct Case {
    const char* text;
    double expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // A comma is read as a decimal point, and a second separator ends the number, so "1,234.5" gives
  // 1.234. An exponent without digits is ignored, and text that does not begin with a number gives
  // 0. The exponents of twenty digits check that a count too large for an integer still ends in
  // infinity or zero.
  const Case cases[] = {
      {"1,5", 1.5},       {" -2.5e3x", -2500.0}, {"abc", 0.0},       {"1,234.5", 1.234},
      {"", 0.0},          {"   ", 0.0},          {"+7", 7.0},        {"\t\n\v\f\r 42", 42.0},
      {"-", 0.0},         {"+-1", 0.0},          {"- 1", 0.0},       {".", 0.0},
      {".5", 0.5},        {"5.", 5.0},           {"-.25e1", -2.5},   {"1e", 1.0},
      {"1e+", 1.0},       {"1e-2", 0.01},        {"1E2", 100.0},     {"2e+3z", 2000.0},
      {"0x10", 0.0},      {"007", 7.0},          {"1.5.5", 1.5},     {"12abc", 12.0},
      {"1e400", inf},     {"-1e400", -inf},      {"1e-400", 0.0},    {"5e-324", 5e-324},
      {"inf", inf},       {"-Infinity", -inf},   {"INFx", inf},      {"1,5e2", 150.0},
      {"1e99999999999999999999", inf},           {"1e-99999999999999999999", 0.0},
      {"0e99999999999999999999", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Lit(c.text).ToDouble(), c.expected);
    EXPECT_EQ(Wide(Lit(c.text)).ToDouble(), c.expected);
  }
  // The sign bit is tested because -0.0 compares equal to 0.0, so EXPECT_EQ could not tell them
  // apart.
  EXPECT_TRUE(std::signbit(YString("-0").ToDouble()));
  EXPECT_TRUE(std::signbit(YString("-1e-400").ToDouble()));
  EXPECT_TRUE(std::isnan(YString("nan").ToDouble()));
  EXPECT_TRUE(std::isnan(YString(" -NaN(1)").ToDouble()));
  // A unit beyond ASCII ends the number; a Latin-1 no-break space is no white space.
  EXPECT_EQ(U("12€").ToDouble(), 12.0);
  EXPECT_EQ(U("\u00a012").ToDouble(), 0.0);
  EXPECT_EQ(U("\u20003").ToDouble(), 0.0);
  // After 500 zeros the digits are worth 123e-503, and the exponent 503 brings them back to 123.
  // Neither part fits a double alone, so digits and exponent must be combined before the value is
  // formed.
  const std::string many = "0." + std::string(500, '0') + "123e503";
  EXPECT_EQ(U(many).ToDouble(), 123.0);
}

// strtod in the "C" locale reads the same texts the same way (without ',' and hex forms).
TEST(YStringOps, ToDoubleMatchesStrtod) {
  ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  // Several texts lie at the edges of the double range: "1.8e308" overflows to infinity,
  // "2.4e-324" is less than half the smallest double and becomes 0, and "2.2250738585072011e-308"
  // lies just below the smallest normal number.
  const char* texts[] = {"3.14159",  "  -0.5",   "+.75e-2x", "123456789012345678901234567890",
                         "1e308",    "1.8e308",  "4.9e-324", "2.4e-324",
                         "1e-320",   "9e-310x",  "-7e",      "0.000001",
                         "6.02214076e23", "1.7976931348623157e308", "2.2250738585072011e-308",
                         "  \t+12.", "-infinityx", "1e+0009"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Lit(text).ToDouble(), std::strtod(text, nullptr));
    EXPECT_EQ(Wide(Lit(text)).ToDouble(), std::strtod(text, nullptr));
  }
}

namespace {

// Selects a C locale whose decimal point is ',' (built in a scratch folder when none is
// installed); returns its name, or an empty text.
std::string SelectCommaLocale(std::filesystem::path& scratch) {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    // Being installed is not enough: the locale must really use a comma, or the test would prove
    // nothing.
    if (std::setlocale(LC_ALL, name) != nullptr && *std::localeconv()->decimal_point == ',') {
      return name;
    }
  }
  // A candidate may have been selected and then turned down for its decimal point, so the "C"
  // locale is put back before going on.
  std::setlocale(LC_ALL, "C");
  if (access("/usr/bin/localedef", X_OK) != 0 ||
      !std::filesystem::exists("/usr/share/i18n/locales/de_DE")) {
    return {};
  }
  std::string folder = testutil::TempDirectory() + "/ombrivox-locale-XXXXXX";
  // The call replaces the six X characters in place, which is why it needs the writable characters
  // of the string.
  if (mkdtemp(folder.data()) == nullptr) return {};
  scratch = folder;
  const std::string command =
      "/usr/bin/localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
  // A result of -1 means only that no process could be started. If localedef itself fails, the
  // setlocale call below notices it.
  if (std::system(command.c_str()) == -1) return {};
  // The C library looks for locales in the folder that LOCPATH names, so this must be set before
  // the new locale is selected.
  setenv("LOCPATH", folder.c_str(), 1);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr &&
      *std::localeconv()->decimal_point == ',') {
    return "de_DE.UTF-8";
  }
  std::setlocale(LC_ALL, "C");
  return {};
}

}  // namespace

TEST(YStringOps, NumberTextsIgnoreTheCLocale) {
  const char* texts[] = {"3.25", "-1e-3", "1,5", "1,234.5", " 42.", "6.02e23"};
  // Both lists are filled before the locale changes, as they are the reference for the second
  // pass.
  std::vector<std::string> printed;
  std::vector<double> read;
  for (const double value : kValues) {
    for (int decimals = 0; decimals <= 17; ++decimals) {
      printed.push_back(S(YString::FromDouble(value, static_cast<int8_t>(decimals))));
    }
  }
  for (const char* text : texts) read.push_back(Lit(text).ToDouble());

  std::filesystem::path scratch;
  const std::string name = SelectCommaLocale(scratch);
  if (name.empty()) {
    // The name can be empty although a folder was made, so it is removed on this path too.
    if (!scratch.empty()) std::filesystem::remove_all(scratch);
    GTEST_SKIP() << "no C locale with ',' as decimal point could be selected or built";
  }
  // Confirms that the C library itself now prints a comma. Without that, the comparisons below
  // would pass even for code that follows the locale.
  ASSERT_EQ(Printed("%.*f", 1, 1.5), "1,5") << name << " is a comma locale";
  size_t k = 0;
  for (const double value : kValues) {
    for (int decimals = 0; decimals <= 17; ++decimals) {
      // The index k stays in step because both passes visit the values and decimals in the same
      // order.
      EXPECT_EQ(S(YString::FromDouble(value, static_cast<int8_t>(decimals))), printed[k++]);
    }
  }
  for (size_t i = 0; i < std::size(texts); ++i) {
    EXPECT_EQ(Lit(texts[i]).ToDouble(), read[i]) << texts[i];
  }
  // Other tests in this process assert the "C" locale, so it has to be back before this one ends.
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
  if (!scratch.empty()) std::filesystem::remove_all(scratch);
}
