/*
 * Checks YFormatScanner, which matches a text against a pattern with numbered placeholders while
 * it is being constructed and then hands out the captured pieces. GetCapture looks at a piece by
 * index, while the chained Read calls take the pieces in index order, so the order of the calls
 * matters. Both sides share the count: matching sets it, and a failed narrow integer read lowers
 * it and ends the reading. Errors in the pattern surface as a YException from the constructor,
 * which ErrorOf turns into a string.
 */
#include "core/yformatscanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "text_util.h"

using testutil::S;
using testutil::U;

namespace {

// Returns the message of the exception, or an empty string when construction succeeds. The checks
// in the handler also hold each pattern error to code 0 and an empty context.
std::string ErrorOf(const std::string& pattern, const std::string& text) {
  try {
    YFormatScanner scanner(U(pattern), U(text));
  } catch (const YException& e) {
    EXPECT_EQ(e.code, 0);
    EXPECT_TRUE(e.context.IsEmpty());
    return S(e.message);
  }
  return "";
}

}  // namespace

TEST(YFormatScanner, MatchesAndCaptures) {
  struct Case {
    // std::string carries its own length, which the cases with a NUL inside the pattern or text
    // depend on.
    std::string pattern;
    std::string text;
    // Counts the placeholders reached, even when their capture is empty. "{0},{1}" on "1, 2" gives
    // 2, because {1} is reached at the space and takes nothing. "{0} {1}" on "5" gives 1, because
    // the text ends before {1}.
    int32_t count;
    std::vector<std::string> captures;  // by placeholder index
  } cases[] = {
      {"{0},{1}", "12,34", 2, {"12", "34"}},
      {"1 : {0}", "1 : 2.5", 1, {"2.5"}},
      {"{0};{1}", "3;4;5", 2, {"3", "4;5"}},
      // The text has a space where the pattern has none: capture 1 is empty.
      {"{0},{1}", "1, 2", 2, {"1", ""}},
      {"{0} {1}", "5", 1, {"5"}},
      {"{0} {1}", "5 ", 1, {"5"}},
      {"{0}", "", 0, {""}},
      {"{1} {0}", "a b", 2, {"b", "a"}},
      // A last placeholder takes one word, as does one followed by whitespace.
      {"{0}", "a b", 1, {"a"}},
      {"{0}\n{1}", "1 \t\n 2", 2, {"1", "2"}},
      {"a  {0}", "a\t\t 9", 1, {"9"}},
      {"a {0}", "a9", 0, {""}},
      // Literals compare exactly, case kept.
      {"x{0}", "y5", 0, {""}},
      {"X{0}", "x5", 0, {""}},
      {"{{{0}}}", "{7}", 1, {"7"}},
      {"{{{0}", "x7", 0, {""}},
      {"a}b{0}", "ab3", 1, {"3"}},
      {"a}}b{0}", "a}b3", 1, {"3"}},
      {"a} {0}", "a  3", 1, {"3"}},
      {"5}", "5x", 0, {}},
      {"{0}-", "-5-", 1, {""}},
      {"{0}{1}", "ab", 1, {"ab", ""}},
      // Flags and their numbers are read and skipped.
      {"{0 12}/{1.3}/{2;+x}", "5/6/7", 3, {"5", "6", "7"}},
      {"{+0.2} dB", "3.14 dB", 1, {"3.14"}},
      {"{0}", std::string("ab\0cd", 5), 1, {"ab"}},
      {std::string("{0}\0{1}", 7), "1 2", 1, {"1", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern + " / " + c.text);
    YFormatScanner scanner(U(c.pattern), U(c.text));
    EXPECT_EQ(scanner.GetCount(), c.count);
    // Only the captures listed in a case are compared, so "5}" with its empty list checks the
    // count alone.
    for (size_t i = 0; i < c.captures.size(); ++i) {
      EXPECT_EQ(S(scanner.GetCapture(static_cast<int32_t>(i)).text), c.captures[i]) << i;
    }
  }
}

TEST(YFormatScanner, BorrowedPatternAndText) {
  YFormatScanner scanner("{0x};{1}", "7f;-3");
  EXPECT_EQ(scanner.GetCount(), 2);
  // The hexadecimal flag belongs to one placeholder: "7f" is read as 7 * 16 + 15 = 127, while "-3"
  // is read as decimal.
  EXPECT_EQ(scanner.GetCapture(0).flags, YFormatScanner::kHex);
  EXPECT_EQ(scanner.GetCapture(1).flags, 0);
  int32_t a = 0, b = 0;
  scanner.ReadInt(a).ReadInt(b);
  EXPECT_EQ(a, 127);
  EXPECT_EQ(b, -3);
}

TEST(YFormatScanner, IntegerReadsAndTheCount) {
  {
    YFormatScanner scanner("{0},{1}", "12,34");
    // The targets start at -1 so that a read that stores 0 can be told from one that leaves its
    // target alone.
    int32_t a = -1, b = -1;
    scanner.ReadInt(a).ReadInt(b);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 34);
    EXPECT_EQ(scanner.GetCount(), 2);
  }
  {
    // A failed read stores 0, lowers the count and stops every later read.
    YFormatScanner scanner("{0},{1},{2}", "1,x,3");
    int32_t a = -1, b = -1, c = -1;
    scanner.ReadInt(a).ReadInt(b).ReadInt(c);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(scanner.GetCount(), 1);
  }
  {
    YFormatScanner scanner("{0},{1}", "1, 2");
    int16_t a = -1, b = -1;
    scanner.ReadInt16(a).ReadInt16(b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    // Capture 1 was matched but is empty. It counts until the read finds no digit in it, which
    // takes the count from 2 to 1.
    EXPECT_EQ(scanner.GetCount(), 1);
  }
  {
    // The 64-bit read has no failure: 0 and on to the next capture.
    YFormatScanner scanner("{0},{1}", "x,7");
    int64_t a = -1, b = -1;
    scanner.ReadInt64(a).ReadInt64(b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(scanner.GetCount(), 2);
  }
  {
    // A lone '-' is a consumed unit, so the read succeeds with 0.
    YFormatScanner scanner("{0} {1}", "- 3");
    int8_t a = -1, b = -1;
    scanner.ReadInt8(a).ReadInt8(b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(scanner.GetCount(), 2);
  }
  {
    YFormatScanner scanner("{0}", "");
    // Nothing was captured, so no read has a piece to work on and the targets keep -5. This holds
    // for the 64-bit read too, which stores 0 only when there is a capture.
    int32_t a = -5;
    int64_t b = -5;
    double d = -5;
    scanner.ReadInt(a).ReadInt64(b).ReadDouble(d);
    EXPECT_EQ(a, -5);
    EXPECT_EQ(b, -5);
    EXPECT_EQ(d, -5);
    EXPECT_EQ(scanner.GetCount(), 0);
  }
  {
    // Reads follow the index order, not the order in the text.
    YFormatScanner scanner("{1} {0}", "a 7");
    int32_t first = -1;
    scanner.ReadInt(first);
    EXPECT_EQ(first, 7);
  }
}

TEST(YFormatScanner, IntegerGrammarPerWidth) {
  struct Case {
    const char* pattern;
    const char* text;
    // The narrow results are the low bits of the 64-bit value, with no range check: 70000 is
    // 0x11170, so 16 bits leave 0x1170 = 4464 and 8 bits leave 0x70 = 112. The 64-bit value itself
    // wraps, so 2^64 + 1 reads as 1.
    int64_t as64;
    int32_t as32;
    int16_t as16;
    int8_t as8;
    // A read succeeds when it consumes at least one unit. "0x1F" succeeds with 0, since the '0' is
    // taken and the 'x' ends the number, while "+5" fails at its first unit.
    bool read;  // whether the narrow reads succeed
  } cases[] = {
      {"{0}", "42abc", 42, 42, 42, 42, true},
      {"{0}", "-7", -7, -7, -7, -7, true},
      {"{0}", "+5", 0, 0, 0, 0, false},
      {"{0}", "300", 300, 300, 300, 44, true},
      {"{0}", "70000", 70000, 70000, 4464, 112, true},
      {"{0}", "4294967296", 4294967296, 0, 0, 0, true},
      {"{0}", "18446744073709551617", 1, 1, 1, 1, true},
      {"{0x}", "ff", 255, 255, 255, -1, true},
      {"{0x}", "-1F", -31, -31, -31, -31, true},
      {"{0x}", "0x1F", 0, 0, 0, 0, true},
      {"{0x}", "FFFFFFFFFFFFFFFF", -1, -1, -1, -1, true},
      {"{0x}", "g", 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
    int64_t v64 = 99;
    int32_t v32 = 99;
    int16_t v16 = 99;
    int8_t v8 = 99;
    // Each width needs a scanner of its own, because a read moves on to the next capture and may
    // lower the count.
    YFormatScanner s64(YString::ConstructFromAscii(c.pattern), YString::ConstructFromAscii(c.text));
    YFormatScanner s32(YString::ConstructFromAscii(c.pattern), YString::ConstructFromAscii(c.text));
    YFormatScanner s16(YString::ConstructFromAscii(c.pattern), YString::ConstructFromAscii(c.text));
    YFormatScanner s8(YString::ConstructFromAscii(c.pattern), YString::ConstructFromAscii(c.text));
    s64.ReadInt64(v64);
    s32.ReadInt(v32);
    s16.ReadInt16(v16);
    s8.ReadInt8(v8);
    EXPECT_EQ(v64, c.as64);
    EXPECT_EQ(v32, c.as32);
    EXPECT_EQ(v16, c.as16);
    EXPECT_EQ(v8, c.as8);
    EXPECT_EQ(s64.GetCount(), 1);
    EXPECT_EQ(s32.GetCount(), c.read ? 1 : 0);
    EXPECT_EQ(s16.GetCount(), c.read ? 1 : 0);
    EXPECT_EQ(s8.GetCount(), c.read ? 1 : 0);
  }
}

TEST(YFormatScanner, FloatingPointReads) {
  // The first number uses a comma as its decimal separator. 1.5 and -2.25 are exact in binary, so
  // they can be compared for equality.
  YFormatScanner scanner("{0};{1};{2}", "1,5;-2.25;abc");
  double a = 0, c = 9;
  float b = 0;
  scanner.ReadDouble(a).ReadFloat(b).ReadDouble(c);
  EXPECT_EQ(a, 1.5);
  EXPECT_EQ(b, -2.25f);
  EXPECT_EQ(c, 0.0);  // no number is 0, and the read still counts
  EXPECT_EQ(scanner.GetCount(), 3);
  double past = 7;
  scanner.ReadDouble(past);
  EXPECT_EQ(past, 7);

  // 1e300 is far above the largest float, about 3.4e38, so the narrowed result is infinite.
  YFormatScanner big("{0}", "1e300");
  float f = 0;
  big.ReadFloat(f);
  EXPECT_TRUE(std::isinf(f));
}

// One index named more often than there are captures: the count goes past 32 and the reads
// past the last capture find nothing.
TEST(YFormatScanner, MorePlaceholdersThanCaptures) {
  std::string pattern, text;
  // All forty placeholders name index 0, so each match replaces the one before and "39" remains.
  for (int i = 0; i < 40; ++i) {
    pattern += "{0} ";
    text += std::to_string(i) + " ";
  }
  YFormatScanner scanner(U(pattern), U(text));
  EXPECT_EQ(scanner.GetCount(), 40);
  EXPECT_EQ(S(scanner.GetCapture(0).text), "39");
  std::vector<int64_t> values(40, -1);
  for (int64_t& v : values) scanner.ReadInt64(v);
  // Capture 0 holds the last number. Captures 1 to 31 exist but are empty and read as 0, and from
  // the 33rd read on the targets keep their -1.
  EXPECT_EQ(values[0], 39);
  EXPECT_EQ(values[1], 0);
  EXPECT_EQ(values[31], 0);
  EXPECT_EQ(values[32], -1);
  EXPECT_EQ(values[39], -1);
}

TEST(YFormatScanner, PatternErrors) {
  const std::string unterminated = "Formatting string ends in an argument specification.";
  const std::string badIndex = "Invalid argument index in formatting string.";
  EXPECT_EQ(ErrorOf("{0", "5"), unterminated);
  // The text has to match "abc" and still have a unit left, or the scan would end before it
  // reached the brace.
  EXPECT_EQ(ErrorOf("abc{", "abcd"), unterminated);
  EXPECT_EQ(ErrorOf("{0 1", "5"), unterminated);
  // The explicit length keeps the '}' behind the NUL, yet the pattern still counts as ended at the
  // NUL.
  EXPECT_EQ(ErrorOf(std::string("{0\0}", 4), "5"), unterminated);
  EXPECT_EQ(ErrorOf("{32}", "5"), badIndex);
  EXPECT_EQ(ErrorOf("{-1}", "5"), badIndex);
  EXPECT_EQ(ErrorOf("{31}", "5"), "");
  // Matching happens as the pattern is read: a scan that ends first never meets the fault.
  EXPECT_EQ(ErrorOf("{0", ""), "");
  EXPECT_EQ(ErrorOf("a{0", "b"), "");
}
