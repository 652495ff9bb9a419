/*
 * Checks the folding of single UTF-16 units and the two things built on it, the text compares and
 * YStringSearch. The accent table is first held against the output of a Python script, and
 * FoldAccent is then held against that table over the whole 16-bit range. Compare cases go through
 * CheckForms, which repeats them with 8-bit and 16-bit arguments and expects the same number from
 * each form. The search tests start with fixed cases and end with random ones, where a slow scan
 * written on FoldAccent and FoldUnit supplies the answer.
 */
#include "core/yfold.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reference_script.h"
#include "text_util.h"

using testutil::U;

namespace {

// ---- accent table ----

TEST(FoldAccent, TableMatchesTheUnicodeDataGeneration) {
  const std::string out =
      testutil::RunPythonFile(OMBRIVOX_SOURCE_DIR "/tools/gen_accent_table.py", {"--print"});
  std::vector<YAccentPair> expected;
  std::istringstream lines(out);
  std::string a, b;
  // Reads the output as pairs of hexadecimal words, accented unit first. Row order matters,
  // because the rows are later compared index by index with the built-in table.
  while (lines >> a >> b) {
    expected.push_back({static_cast<uint16_t>(std::stoul(a, nullptr, 16)),
                        static_cast<uint16_t>(std::stoul(b, nullptr, 16))});
  }
  int32_t count = 0;
  const YAccentPair* table = GetAccentTable(count);
  ASSERT_EQ(count, 988);
  // These size checks must be ASSERTs that come before the loop: it indexes both lists up to
  // count, so a shorter script output would otherwise be read past its end.
  ASSERT_EQ(expected.size(), 988u);
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_EQ(table[i].accented, expected[i].accented) << "row " << i;
    EXPECT_EQ(table[i].base, expected[i].base) << "row " << i;
  }
  EXPECT_EQ(table[0].accented, 0x00C0);
  EXPECT_EQ(table[0].base, 0x0041);
  EXPECT_EQ(table[count - 1].accented, 0xFB4E);
  EXPECT_EQ(table[count - 1].base, 0x05E4);
}

// Every unit folds to its base when it is a key and to itself otherwise; no base is a key,
// so folding is idempotent.
TEST(FoldAccent, EveryUnitFoldsByTheTable) {
  int32_t count = 0;
  const YAccentPair* table = GetAccentTable(count);
  std::map<uint32_t, uint32_t> bases;
  for (int32_t i = 0; i < count; ++i) bases[table[i].accented] = table[i].base;
  // The counter is wider than a unit on purpose. A uint16_t would wrap from 0xFFFF to 0, and the
  // loop would never end.
  for (uint32_t u = 0; u <= 0xFFFF; ++u) {
    const auto it = bases.find(u);
    const char16_t expected = static_cast<char16_t>(it == bases.end() ? u : it->second);
    const char16_t folded = FoldAccent(static_cast<char16_t>(u));
    // ASSERT ends the test at the first wrong unit, where EXPECT could report tens of thousands of
    // them.
    ASSERT_EQ(folded, expected) << std::hex << "unit " << u;
    ASSERT_EQ(FoldAccent(folded), folded) << std::hex << "unit " << u;
  }
}

// The bases here are written out by hand, so they hold whatever the table contains, whereas the
// test above takes its expected values from the table itself.
TEST(FoldAccent, TellingUnits) {
  const struct {
    char16_t unit;
    char16_t base;
  } cases[] = {
      {0x00C0, u'A'},   {0x00C7, u'C'},   {0x00FF, u'y'},   {0x0100, u'A'},
      {0x1EA0, u'A'},   {0x03AC, 0x03B1}, {0x1F80, 0x03B1}, {0x0439, 0x0438},
      {0x307C, 0x307B}, {0x0958, 0x0915}, {0x0F73, 0x0F71}, {0xFB2C, 0x05E9},
      {0x01FA, u'A'},  // A with ring and acute: the first unit of the full decomposition
      // No canonical two-unit decomposition: kept.
      {0x00C6, 0x00C6}, {0x00D0, 0x00D0}, {0x00D8, 0x00D8}, {0x00DE, 0x00DE},
      {0x00DF, 0x00DF}, {0x00E6, 0x00E6}, {0x00F0, 0x00F0}, {0x00F8, 0x00F8},
      {0x00FE, 0x00FE}, {0x212B, 0x212B}, {0x2126, 0x2126}, {0x1F71, 0x1F71},
      {0x0344, 0x0344}, {0x1B06, 0x1B06}, {0xAC00, 0xAC00}, {0xD800, 0xD800},
      {0xDC00, 0xDC00}, {0x00BF, 0x00BF}, {u'A', u'A'},
  };
  for (const auto& c : cases) {
    // The cast to int lets the message show the unit as a hexadecimal number.
    EXPECT_EQ(FoldAccent(c.unit), c.base) << std::hex << "unit " << int(c.unit);
  }
}

TEST(FoldUnit, AccentThenAsciiCaseOnly) {
  EXPECT_EQ(FoldUnit(u'A'), u'a');
  EXPECT_EQ(FoldUnit(u'z'), u'z');
  EXPECT_EQ(FoldUnit(0x00C9), u'e');      // É: accent, then case
  EXPECT_EQ(FoldUnit(0x00C6), 0x00C6);    // Æ keeps its case
  EXPECT_EQ(FoldUnit(0x0391), 0x0391);    // Greek capital alpha keeps its case
  EXPECT_EQ(FoldUnit(0x0410), 0x0410);    // Cyrillic capital A keeps its case
  // '@' (0x40) and '[' (0x5B) sit directly before 'A' and after 'Z', so they catch a case range
  // that is one unit too wide at either end.
  EXPECT_EQ(FoldUnit(u'@'), u'@');
  EXPECT_EQ(FoldUnit(u'['), u'[');
}

// ---- compares ----

enum class Family { kFolded, kAccent, kNatural };

// A and B are deduced separately, so this one helper reaches all four pairings of 8-bit and 16-bit
// text through overload resolution.
template <typename A, typename B>
int32_t Call(Family f, const A* a, const B* b, int32_t n) {
  switch (f) {
    case Family::kFolded:
      return CompareFolded(a, b, n);
    case Family::kAccent:
      return CompareAccentFolded(a, b, n);
    // kNatural lands here. Using default also gives the function a return value on each path.
    default:
      return CompareNatural(a, b, n);
  }
}

// The 8-bit form of a text whose units are all Latin-1.
bool Narrow(const std::u16string& text, std::string& out) {
  out.clear();
  for (char16_t u : text) {
    // On failure `out` keeps the units copied so far, so callers must look at the result before
    // using it.
    if (u > 0xFF) return false;
    // Where char is signed, units from 0x80 up become negative here. U+00E9 turns into -23, and
    // the compares have to read it back as 233.
    out += static_cast<char>(u);
  }
  return true;
}

// `expected` is the exact return value, not just its sign, and `n` is the largest number of units
// to compare. A change that keeps the ordering but returns other magnitudes fails these cases.
struct CompareCase {
  Family family;
  std::u16string a;
  std::u16string b;
  int32_t n;
  int32_t expected;
};

// With a limit this large, the terminating NUL ends the compare, not the count.
constexpr int32_t kAll = INT32_MAX;

// Each case runs through every width form that can hold both texts.
void CheckForms(const CompareCase& c) {
  std::string a8;
  std::string b8;
  const bool aNarrow = Narrow(c.a, a8);
  const bool bNarrow = Narrow(c.b, b8);
  const std::string what = testutil::S(YString(c.a.data(), static_cast<int32_t>(c.a.size()))) +
                           " | " +
                           testutil::S(YString(c.b.data(), static_cast<int32_t>(c.b.size()))) +
                           " n=" + std::to_string(c.n) + " family " +
                           std::to_string(static_cast<int>(c.family));
  // c_str() passes no length, so a NUL inside a text ends it: "ab\0x" equals "AB\0y" because the
  // units after the NUL are not reached. This form needs no condition, since 16-bit units can hold
  // both texts.
  EXPECT_EQ(Call(c.family, c.a.c_str(), c.b.c_str(), c.n), c.expected) << what << " (16/16)";
  if (aNarrow) {
    EXPECT_EQ(Call(c.family, a8.c_str(), c.b.c_str(), c.n), c.expected) << what << " (8/16)";
  }
  if (bNarrow) {
    EXPECT_EQ(Call(c.family, c.a.c_str(), b8.c_str(), c.n), c.expected) << what << " (16/8)";
  }
  if (aNarrow && bNarrow) {
    EXPECT_EQ(Call(c.family, a8.c_str(), b8.c_str(), c.n), c.expected) << what << " (8/8)";
  }
}

TEST(CompareFolded, Cases) {
  // The result is the difference of the first two folded units that differ, with the terminator
  // counting as 0. "ab" against "abc" gives 0 - 'c', and "Æ" against "æ" gives 0xC6 - 0xE6 = -32,
  // because neither has a base letter and only ASCII case is folded. A limit of zero or less
  // compares nothing and gives 0. Surrogates are compared as separate units.
  const CompareCase cases[] = {
      {Family::kFolded, u"Ärger", u"aRGER", kAll, 0},
      {Family::kFolded, u"Æ", u"æ", kAll, 0xC6 - 0xE6},
      {Family::kFolded, u"ß", u"ss", kAll, 0xDF - 's'},
      {Family::kFolded, u"café", u"CAFE", kAll, 0},
      {Family::kFolded, u"é", u"E", kAll, 0},  // a byte widens without sign
      {Family::kFolded, u"ÿ", u"Y", kAll, 0},
      {Family::kFolded, u"Ǻ", u"a", kAll, 0},
      {Family::kFolded, u"ά", u"α", kAll, 0},
      {Family::kFolded, u"Α", u"α", kAll, 0x391 - 0x3B1},
      {Family::kFolded, u"abc", u"abd", 2, 0},
      {Family::kFolded, u"abc", u"abd", 3, -1},
      {Family::kFolded, u"abc", u"xyz", 0, 0},
      {Family::kFolded, u"abc", u"xyz", -5, 0},
      {Family::kFolded, u"ab", u"abc", kAll, -'c'},
      {Family::kFolded, u"abc", u"ab", kAll, 'c'},
      {Family::kFolded, u"b", u"A", kAll, 1},
      {Family::kFolded, u"", u"", kAll, 0},
      {Family::kFolded, u"ÿ", u"", kAll, 'y'},
      {Family::kFolded, u"\uFFFF", u"", kAll, 65535},
      {Family::kFolded, u"", u"\uFFFF", kAll, -65535},
      {Family::kFolded, u"\xD83D\xDE00", u"\xD83D\xDE00", kAll, 0},
      {Family::kFolded, u"\xD83D\xDE00", u"\xD83D\xDE01", kAll, -1},
      {Family::kFolded, std::u16string(u"ab\0x", 4), std::u16string(u"AB\0y", 4), kAll, 0},
      {Family::kAccent, u"café", u"CAFE", kAll, 'c' - 'C'},
      {Family::kAccent, u"café", u"cafe", kAll, 0},
      {Family::kAccent, u"Ärger", u"ärger", kAll, 'A' - 'a'},
      {Family::kAccent, u"É", u"e", kAll, 'E' - 'e'},
      {Family::kAccent, u"ά", u"α", kAll, 0},
      {Family::kAccent, u"ab", u"abc", kAll, -'c'},
      {Family::kAccent, u"abc", u"abd", 2, 0},
  };
  for (const CompareCase& c : cases) CheckForms(c);
}

TEST(CompareNatural, Cases) {
  // A number at the start or after whitespace is compared by value and gives -1 or 1, while other
  // units give their difference, as in '2' - '1' for "a2" against "a10". A leading sign counts as
  // a digit of its code minus '0': '-' is 45 - 48 = -3, so "-5" is -3 * 10 + 5 = -25. Callers
  // should use only the sign of the result: "7" against "7 a" gives -32, but the reverse gives 1.
  const CompareCase cases[] = {
      {Family::kNatural, u"File 9", u"File 10", kAll, -1},
      {Family::kNatural, u"File 10", u"File 9", kAll, 1},
      // Digits that follow a letter are compared as units.
      {Family::kNatural, u"File9", u"File10", kAll, '9' - '1'},
      {Family::kNatural, u"a2", u"a10", kAll, '2' - '1'},
      {Family::kNatural, u"a 2", u"a 10", kAll, -1},
      {Family::kNatural, u"2", u"10", kAll, -1},
      {Family::kNatural, u"007", u"7", kAll, 0},
      {Family::kNatural, u"x 10 a", u"x 10 b", kAll, -1},
      {Family::kNatural, u"7", u"7 a", kAll, -' '},
      {Family::kNatural, u"7 a", u"7", kAll, 1},
      {Family::kNatural, u"5", u"5x", kAll, -'x'},
      {Family::kNatural, u"5x", u"5", kAll, 1},
      {Family::kNatural, u"-5", u"3", kAll, -1},  // '-5' is worth -25
      {Family::kNatural, u"+1", u"1", kAll, -1},  // '+1' is worth -49
      {Family::kNatural, u"FILE 10", u"file 10", kAll, 0},
      {Family::kNatural, u"Été 2", u"ete 10", kAll, -1},
      {Family::kNatural, u"10 b", u"10b", kAll, 0},
      {Family::kNatural, u"1\t2", u"1 2", kAll, 0},
      {Family::kNatural, u"a 1b", u"a 1c", kAll, -1},
      {Family::kNatural, u"12", u"13", 1, 0},
      {Family::kNatural, u"12", u"13", 2, -1},
      {Family::kNatural, u"abc", u"abd", 2, 0},
      {Family::kNatural, u"abc", u"xyz", 0, 0},
      {Family::kNatural, u"", u"", kAll, 0},
      {Family::kNatural, u"", u"a", kAll, -'a'},
      // The run's value wraps in 64 bits: 2^64 is worth 0, 2^63 is the smallest value.
      {Family::kNatural, u"18446744073709551616", u"0", kAll, 0},
      {Family::kNatural, u"9223372036854775808", u"0", kAll, -1},
  };
  for (const CompareCase& c : cases) CheckForms(c);
}

// ---- search ----

TEST(YStringSearch, FoldedCaseInsensitiveInBothWidths) {
  // The byte \xC9 is É in Latin-1, so the first pattern is the 8-bit spelling of the second.
  const YString patterns[] = {YString("CAF\xC9"), U("CAFÉ"), U("café")};
  const YString texts[] = {YString("un caf\xE9 noir"), U("un café noir"), U("UN CAFE NOIR")};
  for (const YString& p : patterns) {
    // One search object serves all the texts and starts, so Find must carry nothing over from one
    // call to the next.
    YStringSearch search(p, false);
    for (const YString& t : texts) {
      EXPECT_EQ(search.Find(t, 0), 3) << testutil::S(p) << " in " << testutil::S(t);
      EXPECT_EQ(search.Find(t, 3), 3);
      // The start is inclusive: the match at 3 is found from 3 and lost from 4.
      EXPECT_EQ(search.Find(t, 4), -1);
    }
  }
}

TEST(YStringSearch, CaseSensitiveStillFoldsAccents) {
  const YString texts[] = {YString("un caf\xE9 noir"), U("un café noir")};
  for (const YString& t : texts) {
    // 'C' stays apart from 'c' here even though é is folded to e. The last check of the loop finds
    // the same pattern once case is ignored.
    EXPECT_EQ(YStringSearch(YString("Cafe"), true).Find(t, 0), -1);
    EXPECT_EQ(YStringSearch(YString("CAF"), true).Find(t, 0), -1);
    EXPECT_EQ(YStringSearch(YString("cafe"), true).Find(t, 0), 3);
    EXPECT_EQ(YStringSearch(U("café"), true).Find(t, 0), 3);
    EXPECT_EQ(YStringSearch(YString("Cafe"), false).Find(t, 0), 3);
  }
}

TEST(YStringSearch, UnitsAbove255NeverMatch) {
  // The limit applies after folding. These letters stay above 255, so the pattern is not found
  // even in a text identical to it.
  YStringSearch cyrillic(U("дом"), false);
  EXPECT_EQ(cyrillic.Find(U("мой дом"), 0), -1);
  EXPECT_EQ(cyrillic.Find(U("дом"), 0), -1);
  // Nor does the low byte of a pattern unit above 255 stand for a Latin-1 unit:
  // 'д' is U+0434, whose low byte is '4'.
  YStringSearch de(U("д"), false);
  EXPECT_EQ(de.Find(YString("x4"), 0), -1);
  EXPECT_EQ(de.Find(U("x4"), 0), -1);
  // A unit above 255 with a Latin base letter does match through its base.
  YStringSearch macron(U("ā"), false);
  EXPECT_EQ(macron.Find(YString("xa"), 0), 1);
  EXPECT_EQ(macron.Find(U("xā"), 0), 1);
}

TEST(YStringSearch, StartAndBounds) {
  // An empty pattern matches at the start position itself, up to and including the end of the
  // text: start 3 in "abc" gives 3, and start 4 gives -1.
  YStringSearch empty(YString(""), false);
  EXPECT_EQ(empty.Find(YString("abc"), 0), 0);
  EXPECT_EQ(empty.Find(YString("abc"), 3), 3);
  EXPECT_EQ(empty.Find(U("abc"), 2), 2);
  EXPECT_EQ(empty.Find(YString("abc"), 4), -1);
  EXPECT_EQ(empty.Find(YString(""), 0), 0);

  YStringSearch ab(YString("ab"), true);
  EXPECT_EQ(ab.Find(YString("xab"), 1), 1);
  EXPECT_EQ(ab.Find(YString("xab"), 2), -1);
  EXPECT_EQ(ab.Find(YString("a"), 0), -1);
  EXPECT_EQ(ab.Find(YString(""), 0), -1);
  EXPECT_EQ(ab.Find(U("abcabc"), 1), 3);
  // From 4, a pattern of three units would need the text to reach 7, but it has only 6 units.
  EXPECT_EQ(YStringSearch(YString("abc"), true).Find(U("abcabc"), 4), -1);
  // A negative start searches from the beginning.
  EXPECT_EQ(ab.Find(YString("abx"), -5), 0);
  EXPECT_EQ(empty.Find(YString("abx"), -5), 0);
}

// The window may look at the text's NUL, and texts and patterns may hold NUL units.
TEST(YStringSearch, NulUnits) {
  const YString narrow("ab\0ab");
  // The array has six units with its terminator, so the length of 5 is passed explicitly to keep
  // the inner NUL and leave out the last one.
  const char16_t wideUnits[] = u"ab\0ab";
  const YString wide(wideUnits, 5);
  for (const YString* t : {&narrow, &wide}) {
    ASSERT_EQ(t->GetLength(), 5);
    EXPECT_EQ(YStringSearch(YString("ab"), true).Find(*t, 1), 3);
    EXPECT_EQ(YStringSearch(YString("b\0a"), true).Find(*t, 0), 1);
    // The final 'b' is at index 4 and the terminator follows at 5. The pattern would fit there
    // only if the terminator counted as text, so the answer must be -1.
    EXPECT_EQ(YStringSearch(YString("b\0"), true).Find(*t, 2), -1);
  }
}

// The shift table against a plain scan of every position, over a small alphabet that mixes
// case, accents and a unit above Latin-1.
TEST(YStringSearch, AgreesWithPlainScan) {
  const char16_t alphabet[] = {u'a', u'A', u'b', u'B', 0xE1, 0xC1, 0x0101, u' ', 0x0430};
  // The fixed seed yields the same sequence on each run, so a failing round can be repeated.
  std::mt19937 random(1234);
  auto pick = [&](int n) {
    std::u16string s;
    for (int i = 0; i < n; ++i) s += alphabet[random() % std::size(alphabet)];
    return s;
  };
  auto fold = [](char16_t u, bool caseSensitive) {
    return caseSensitive ? FoldAccent(u) : FoldUnit(u);
  };
  for (int round = 0; round < 3000; ++round) {
    const bool caseSensitive = round % 2 == 0;
    // Patterns have 1 to 3 units, texts 0 to 11 and starts run from 0 to 4. Patterns longer than
    // the text and starts beyond its end therefore both occur.
    const std::u16string p = pick(1 + static_cast<int>(random() % 3));
    const std::u16string t = pick(static_cast<int>(random() % 12));
    const int32_t start = static_cast<int32_t>(random() % 5);
    int32_t expected = -1;
    // The bound is written as a sum because the sizes are unsigned: t.size() - p.size() would wrap
    // to a huge value for a text shorter than the pattern.
    for (size_t at = start; expected < 0 && at + p.size() <= t.size(); ++at) {
      bool match = true;
      for (size_t i = 0; i < p.size() && match; ++i) {
        const char16_t tu = fold(t[at + i], caseSensitive);
        const char16_t pu = fold(p[i], caseSensitive);
        // Both folded units must be below 256. U+0101 folds to 'a' and can match, while U+0430
        // keeps its value and does not match even itself.
        match = tu < 256 && pu < 256 && tu == pu;
      }
      if (match) expected = static_cast<int32_t>(at);
    }
    const YString pattern(p.data(), static_cast<int32_t>(p.size()));
    const YString text(t.data(), static_cast<int32_t>(t.size()));
    YStringSearch search(pattern, caseSensitive);
    ASSERT_EQ(search.Find(text, start), expected)
        << testutil::S(pattern) << " in " << testutil::S(text) << " from " << start;
    std::string narrow;
    if (Narrow(t, narrow)) {
      // An 8-bit text must give the same answer; the literal form needs a NUL after it.
      YString literal;
      // The alphabet has no NUL, so c_str() delivers the whole text. `narrow` is declared before
      // `literal` and therefore outlives it.
      literal.SetLiteral(narrow.c_str());
      ASSERT_EQ(search.Find(literal, start), expected) << "8-bit text";
    }
  }
}

}  // namespace
