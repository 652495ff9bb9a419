/*
 * Checks how Split and SplitWords cut a text into a YStringArray, and how Join, JoinWith,
 * JoinWithDash and Assign combine or copy texts and lists. Small helpers turn lists and texts into
 * standard strings for comparison. Beyond the characters, several tests look at storage kinds and
 * reference counts, which tell a field that shares a block from one that has its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/yarray.h"
#include "core/ystring.h"
#include "text_util.h"

using testutil::S;
using testutil::U;

namespace {

std::vector<std::string> Texts(const YStringArray& a) {
  std::vector<std::string> out;
  for (const YString& s : a) out.push_back(S(s));
  return out;
}

// The length steers the storage: the tests below rely on 59 units staying inline and on 64 or more
// taking a counted heap block.
YString LongText(char16_t unit, int n) {
  std::u16string units(static_cast<size_t>(n), unit);
  return YString(units.data(), n);
}

// The units of a text, for exact comparisons that include NUL units.
std::u16string Units(const YString& text) {
  std::u16string out;
  for (int32_t i = 0; i < text.GetLength(); ++i) out.push_back(text.GetAt(i));
  return out;
}

// One text and the fields expected from it; "<f>" marks an empty field that received the fill
// text.
struct SplitCase {
  const char* text;
  std::vector<std::string> fields;
};

}  // namespace

TEST(YStringSplit, FieldsAtEverySeparator) {
  // A separator ends a field, and nothing is added for an empty rest behind the last one. So
  // "a,b," gives two fields, and "," gives one filled field rather than two.
  const SplitCase cases[] = {
      {"a,b", {"a", "b"}},
      {"a,b,", {"a", "b"}},
      {",a", {"<f>", "a"}},
      {"a,,b", {"a", "<f>", "b"}},
      {",", {"<f>"}},
      {",,", {"<f>", "<f>"}},
      {"a,b,,", {"a", "b", "<f>"}},
      {"", {}},
      {"abc", {"abc"}},
      {"a;b", {"a;b"}},
  };
  for (const SplitCase& c : cases) {
    // A borrowed literal and a UTF-16 text with the same units split alike, and the fields
    // are appended behind what out already holds.
    YString borrowed;
    borrowed.SetLiteral(c.text);
    for (const YString& source : {borrowed, U(c.text)}) {
      YStringArray out;
      out.Add("x");
      source.Split(u',', out, "<f>");
      std::vector<std::string> expected{"x"};
      expected.insert(expected.end(), c.fields.begin(), c.fields.end());
      EXPECT_EQ(Texts(out), expected) << c.text << " kind " << static_cast<uint32_t>(source.GetKind());
    }
  }
}

TEST(YStringSplit, FieldsAreTextsOfTheirOwn) {
  YStringArray out;
  // The source is a temporary that ends with this statement, while the field is read below. The
  // field cut from the Latin-1 literal is stored as UTF-16.
  YString("\xE9,b").Split(u',', out, "");
  ASSERT_EQ(out.count, 2);
  EXPECT_EQ(out[0].GetAt(0), u'\u00E9');
  EXPECT_EQ(out[0].GetKind(), YTextKind::kInline);

  YString mixed = LongText(u'a', 70);
  mixed.Append(U(",é€,"));
  mixed.Append(LongText(u'z', 59));
  out.Clear();
  mixed.Split(u',', out, "");
  ASSERT_EQ(out.count, 3);
  EXPECT_EQ(out[0].GetKind(), YTextKind::kHeap);
  // A count of 1 shows that the 70-unit field owns its block and does not hold on to the block of
  // the longer source.
  EXPECT_EQ(out[0].GetReferences(), 1);
  EXPECT_TRUE(out[0] == LongText(u'a', 70));
  EXPECT_EQ(S(out[1]), "é€");
  EXPECT_EQ(out[2].GetKind(), YTextKind::kInline);
  EXPECT_EQ(out[2].GetLength(), 59);

  // A text without separators is one field: a copy by the record copy rule.
  const YString whole = LongText(u'w', 90);
  out.Clear();
  whole.Split(u',', out, "");
  ASSERT_EQ(out.count, 1);
  // The two references are the source and the single field, which share one block.
  EXPECT_EQ(whole.GetReferences(), 2);
  out.Clear();
  YString("plain").Split(u',', out, "");
  EXPECT_EQ(out[0].GetKind(), YTextKind::kBorrowed);
}

TEST(YStringSplit, SplitWordsCutsAtEveryUnitUpTo32) {
  // Each blank separates on its own, so two spaces enclose an empty field. The literal with \x01
  // is written in two pieces because the letter b would otherwise be read as part of the hex
  // escape.
  const SplitCase cases[] = {
      {"a  b", {"a", "<f>", "b"}}, {" a", {"<f>", "a"}},  {"a ", {"a"}},
      {"a\tb\nc", {"a", "b", "c"}}, {"a\x01" "b", {"a", "b"}}, {"", {}},
      {"ab", {"ab"}},
  };
  for (const SplitCase& c : cases) {
    YStringArray out;
    U(c.text).SplitWords(out, "<f>");
    EXPECT_EQ(Texts(out), c.fields) << c.text;
  }
  YStringArray out;
  // The no-break space U+00A0 is above 32 and therefore stays inside its field.
  U("a\u00A0b c").SplitWords(out, "");
  EXPECT_EQ(Texts(out), (std::vector<std::string>{"a\u00A0b", "c"}));
}

TEST(YStringSplit, SourceAndFillMayBeItemsOfTheTarget) {
  YStringArray out;
  out.Add("fill");
  out.Add(U(",a,,b,,,c,,,,d"));
  // Source and fill are references into the very array that grows here, so Split must cope with
  // the items moving while it appends.
  for (int i = 0; i < 5; ++i) out[1].Split(u',', out, out[0]);
  // The ten commas make 11 fields, none of them dropped because the text ends in "d". Five rounds
  // add 55 items to the first two.
  ASSERT_EQ(out.count, 2 + 5 * 11);
  EXPECT_EQ(S(out[2]), "fill");
  EXPECT_EQ(S(out[3]), "a");
  EXPECT_EQ(S(out[out.count - 1]), "d");
}

TEST(YStringArrayJoin, JoinAndJoinWith) {
  struct Case {
    std::vector<std::string> items;
    std::string joined, joinedWith;
  };
  const Case cases[] = {
      {{}, "", ""},
      {{"a"}, "a", "a"},
      {{"a", "b", "c"}, "abc", "a, b, c"},
      {{"", ""}, "", ", "},
      {{"é", "€"}, "é€", "é, €"},
  };
  for (const Case& c : cases) {
    YStringArray a;
    for (const std::string& item : c.items) a.Add(U(item));
    EXPECT_EQ(S(a.Join()), c.joined);
    EXPECT_EQ(S(a.JoinWith(", ")), c.joinedWith);
  }
}

TEST(YStringArrayJoin, LongResultsTakeEveryUnit) {
  // Items of every kind, a NUL unit inside one, and totals well past the staging buffer.
  YStringArray a;
  std::u16string joined, joinedWith;
  const YString separator = LongText(u'-', 300);
  const std::u16string sep = Units(separator);
  for (int i = 0; i < 400; ++i) {
    YString item;
    switch (i % 4) {
      case 0: item = "xy\xE9"; break;
      case 1: item = LongText(static_cast<char16_t>(u'A' + i % 26), 70 + i); break;
      case 2: item = YString(u"n\0l", 3); break;
      // The item stays empty here, so that JoinWith has to write two separators in a row.
      default: break;
    }
    a.Add(item);
    if (i > 0) joinedWith += sep;
    joined += Units(item);
    joinedWith += Units(item);
  }
  EXPECT_TRUE(Units(a.Join()) == joined);
  EXPECT_TRUE(Units(a.JoinWith(separator)) == joinedWith);
  // The separators alone take 399 times 300, that is 119,700 units.
  EXPECT_EQ(a.JoinWith(separator).GetLength(), static_cast<int32_t>(joinedWith.size()));
}

TEST(YStringJoinWithDash, Examples) {
  struct Case {
    const char* a;
    const char* b;
    const char* result;
  };
  // The dash is left out only if the first text already ends in a dash and a space, as "a- " does;
  // "a -" still gets one. If either text is empty, the other is returned without a dash.
  const Case cases[] = {
      {"Delay - ", "Time", "Delay - Time"}, {"Delay", "Time", "Delay - Time"},
      {"", "Time", "Time"},                 {"Delay", "", "Delay"},
      {"", "", ""},                         {"-", "x", "- - x"},
      {" ", "x", "  - x"},                  {"a-", "b", "a- - b"},
      {"a- ", "b", "a- b"},                 {"a -", "b", "a - - b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(S(JoinWithDash(U(c.a), U(c.b))), c.result) << c.a << "|" << c.b;
    YString a, b;
    a.SetLiteral(c.a);
    b.SetLiteral(c.b);
    EXPECT_EQ(S(JoinWithDash(a, b)), c.result) << c.a << "|" << c.b;
  }
  const YString long_ = LongText(u'q', 80);
  // With nothing to append, the result shares the block of the first text, which makes two
  // references while the temporary lives.
  EXPECT_EQ(JoinWithDash(long_, "").GetReferences(), 2);
}

TEST(YStringArrayAssign, CopiesItemsAndFitsTheCapacity) {
  const YString oldText = LongText(u'o', 64);
  const YString newText = LongText(u'n', 64);
  struct Case {
    int32_t count, capacity;
  };
  // The capacity is fitted to the new count as the next power of two: 3 items give 4, 5 give 8 and
  // 9 give 16, while an empty list gives 0.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 4}, Case{5, 8}, Case{9, 16}}) {
    YStringArray other;
    for (int i = 0; i < c.count; ++i) other.Add(i % 2 == 0 ? newText : YString("s"));
    YStringArray target;
    for (int i = 0; i < 3; ++i) target.Add(oldText);
    target.Assign(other);
    EXPECT_EQ(target.count, c.count);
    EXPECT_EQ(target.capacity, c.capacity);
    if (c.count == 0) {
      EXPECT_EQ(target.data, nullptr);
    }
    EXPECT_EQ(Texts(target), Texts(other));
    // Back to one reference, so Assign has released the three items that the target held before.
    EXPECT_EQ(oldText.GetReferences(), 1);
    // The long text sits at the even indexes of both lists. With 5 items that is 3 in each, so 6
    // references plus the variable itself make 7.
    EXPECT_EQ(newText.GetReferences(), 1 + 2 * ((c.count + 1) / 2));
  }
  YStringArray self;
  self.Add(newText);
  self.Add("b");
  // Assigning a list to itself must not release its items before they have been read.
  self.Assign(self);
  EXPECT_EQ(Texts(self), (std::vector<std::string>{std::string(64, 'n'), "b"}));
}
