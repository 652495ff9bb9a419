/*
 * Checks how texts are split into words, searched, edited and abbreviated. Two helpers turn word
 * lists into values that are easy to compare: one joins the words with '|', the other counts those
 * that two texts have in common. The remaining tests call the string methods directly, with tables
 * of input and expected result.
 */
#include <gtest/gtest.h>

#include "core/yarray.h"
#include "core/ystring.h"
#include "text_util.h"

namespace {

using testutil::T;

YString Joined(const char* text, bool join) {
  YStringArray words;
  T(text).SplitAlphanumericWords(words, join);
  return words.JoinWith(T("|"));
}

int32_t Common(const char* a, const char* b) {
  YStringArray x, y;
  T(a).SplitAlphanumericWords(x, false);
  T(b).SplitAlphanumericWords(y, false);
  return x.CountCommonWords(y);
}

}  // namespace

// With join set, a word made only of digits is attached to the word before it by one space,
// whatever separated them: "x (1) y" gives "x 1" and "y". "2nd" is not a pure number and stays
// apart.
TEST(YStringWords, SplitJoinsNumbersThatStartNoWord) {
  struct Case {
    const char* text;
    bool join;
    const char* joined;  // the words joined with '|'
  } cases[] = {
      {"Band 1 - Gain 2", true, "Band 1|Gain 2"},
      {"Delay 2nd", true, "Delay|2nd"},
      {"LFO 3 4", true, "LFO 3 4"},
      {"LFO 3 4", false, "LFO|3|4"},
      {"  a-b_c9 ", true, "a|b|c9"},
      {"", true, ""},
      {"x (1) y", true, "x 1|y"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Joined(c.text, c.join), T(c.joined)) << c.text;
  }
}

TEST(YStringWords, ExactSearchesInsertAndCommonWords) {
  const YString text = T("a - b - c");
  EXPECT_EQ(text.Find(T(" - ")), 1);
  EXPECT_EQ(text.Find(T(" - "), 2), 5);
  EXPECT_EQ(text.Find(T("B")), -1);
  EXPECT_EQ(text.FindLast(T(" - "), text.GetLength()), 5);
  // The match at 5 lies beyond the limit of 4, so the search falls back to the one at 1.
  EXPECT_EQ(text.FindLast(T(" - "), 4), 1);
  EXPECT_EQ(text.FindLast(T("zz"), 100), -1);
  YString edited = T("Gain");
  edited.Insert(0, T("Band "));
  // An index past the end appends.
  edited.Insert(100, T("!"));
  EXPECT_EQ(edited, T("Band Gain!"));
  // Every word of the first list counts, repeats included: "Mix" twice gives 2, although the
  // second text has it once.
  EXPECT_EQ(Common("Mix Mix Amount", "Dry Wet Mix"), 2);
  EXPECT_EQ(Common("mix", "Mix"), 0);
}

// Texts that are too long lose their separators, and each word is cut to the largest width w that
// fits, its first letter raised. "Filter Cutoff Frequency" at 6 gets w = 2, since w = 3 would need
// 9 units.
TEST(YStringWords, AbbreviateKeepsAPieceOfEveryWord) {
  struct Case {
    const char* text;
    int32_t length;
    const char* expected;
  };
  const Case cases[] = {
      {"output gain", 10, "OutputGain"},   // the words fit once the spaces go
      {"Master Bypass", 8, "MastBypa"},
      {"Output gain", 8, "OutpGain"},
      {"a b c d e", 3, "ABC"},             // one unit per word is still too long
      {"a b c d e", 9, "a b c d e"},       // exactly the length: unchanged, spaces and case
      {"Gain", 4, "Gain"},
      {"Gain", 2, "Ga"},
      {"   ", 1, ""},                      // no words at all
      {"x\ty\nz", 2, "XY"},                // every unit up to 32 separates
      {"Filter Cutoff Frequency", 6, "FiCuFr"},
      {"Band 12 Gain", 5, "B1G"},          // w = 1 gives 3 units, which fit
      {"Mix", 0, ""},
  };
  for (const Case& c : cases) {
    const YString text = T(c.text);
    EXPECT_EQ(YString::Abbreviate(text, c.length), T(c.expected)) << c.text << " to " << c.length;
    EXPECT_EQ(text, T(c.text));
  }
}
