/*
 * Checks number parsing from text, the value of a single hex digit and the filters that decide
 * which typed characters are accepted. The parse tests are tables run through one helper, which
 * compares both the number and the count of units consumed for a narrow and a wide form of the
 * same text. The filter tests compare the verdict for all 65536 UTF-16 units with a list of
 * accepted ones. The filters are shared objects reached by reference, so the tests only read them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/ycharfilter.h"
#include "core/yexception.h"
#include "core/ystring.h"
#include "text_util.h"

using testutil::U;

namespace {

template <typename T>
struct ParseCase {
  // The count includes a sign, even one that no digit follows: "-" gives 0 with one unit consumed,
  // while "x" gives 0 with none.
  const char* text;
  T value;
  int32_t consumed;
};

// Each case is read from a borrowed 8-bit text and from its UTF-16 copy.
template <typename T, bool Hex>
void CheckParse(const ParseCase<T>& c) {
  YString narrow;
  narrow.SetLiteral(c.text);
  const YString wide = U(c.text);
  const YString* forms[] = {&narrow, &wide};
  for (const YString* text : forms) {
    // Starting from 99 shows that the parser writes its result even when it consumes nothing; a
    // value left alone would fail the cases that expect 0.
    T value = static_cast<T>(99);
    const int32_t consumed =
        Hex ? YString::ParseHexInteger(*text, value) : YString::ParseInteger(*text, value);
    EXPECT_EQ(consumed, c.consumed) << '"' << c.text << '"' << (text == &wide ? " wide" : "");
    EXPECT_EQ(value, c.value) << '"' << c.text << '"' << (text == &wide ? " wide" : "");
  }
}

TEST(ParseInteger, Grammar) {
  // Digits beyond the range are still consumed, and the result wraps modulo 2^32: 4294967297 is
  // 2^32 + 1, so it gives 1 after ten units.
  const ParseCase<int32_t> cases[] = {
      {"42abc", 42, 2},
      {"-7", -7, 2},
      {"+5", 0, 0},
      {" 5", 0, 0},
      {"-", 0, 1},
      {"x", 0, 0},
      {"", 0, 0},
      {"--5", 0, 1},
      {"-0", 0, 2},
      {"007", 7, 3},
      {"12-3", 12, 2},
      {"1 2", 1, 1},
      {"2147483647", 2147483647, 10},
      {"-2147483648", std::numeric_limits<int32_t>::min(), 11},
      {"2147483648", std::numeric_limits<int32_t>::min(), 10},
      {"4294967296", 0, 10},
      {"4294967297", 1, 10},
  };
  for (const auto& c : cases) CheckParse<int32_t, false>(c);
}

TEST(ParseInteger, WrapsInTheWidthOfTheResult) {
  // 200 does not fit in int8_t and becomes 200 - 256 = -56. In the 64-bit case below,
  // 18446744073709551617 is 2^64 + 1 and leaves 1.
  CheckParse<int8_t, false>({"200", -56, 3});
  CheckParse<uint8_t, false>({"256", 0, 3});
  CheckParse<int16_t, false>({"65537", 1, 5});
  CheckParse<uint32_t, false>({"-1", 4294967295u, 2});
  CheckParse<int64_t, false>({"9223372036854775807", std::numeric_limits<int64_t>::max(), 19});
  CheckParse<int64_t, false>({"18446744073709551617", 1, 20});
  CheckParse<int64_t, false>({"-9223372036854775808", std::numeric_limits<int64_t>::min(), 20});
}

TEST(ParseInteger, OnlyAsciiDigitsCount) {
  for (const char* text : {"٣", "５", "²"}) {
    int32_t value = 5;
    EXPECT_EQ(YString::ParseInteger(U(text), value), 0) << text;
    EXPECT_EQ(value, 0);
  }
}

TEST(ParseInteger, FromAStartIndex) {
  int32_t value = 0;
  // The count is relative to the start index: "-12" is three units, although parsing ends at index
  // 5 of the text.
  EXPECT_EQ(YString::ParseInteger(YString("ab-12c"), value, 2), 3);
  EXPECT_EQ(value, -12);
  // A start index past the end behaves like empty text: nothing is consumed and the earlier -12 is
  // replaced by 0.
  EXPECT_EQ(YString::ParseInteger(YString("ab"), value, 5), 0);
  EXPECT_EQ(value, 0);
}

TEST(ParseHexInteger, Grammar) {
  // There is no prefix handling: "0x1F" reads the 0 and stops at the x.
  const ParseCase<int32_t> cases[] = {
      {"ff", 255, 2},
      {"FF", 255, 2},
      {"-10", -16, 3},
      {"0x1F", 0, 1},
      {"1F", 31, 2},
      {"Ab9z", 0xAB9, 3},
      {"g", 0, 0},
      {"+f", 0, 0},
      {" f", 0, 0},
      {"-", 0, 1},
      {"7fffffff", 0x7FFFFFFF, 8},
      {"ffffffff", -1, 8},
      {"100000000", 0, 9},
  };
  for (const auto& c : cases) CheckParse<int32_t, true>(c);
  CheckParse<uint8_t, true>({"1ff", 255, 3});
  CheckParse<uint64_t, true>({"FFFFFFFFFFFFFFFF", std::numeric_limits<uint64_t>::max(), 16});
}

TEST(HexDigitValue, DigitsAndLetters) {
  const std::string digits = "0123456789";
  for (size_t i = 0; i < digits.size(); ++i) EXPECT_EQ(HexDigitValue(digits[i]), i);
  const std::string upper = "ABCDEF";
  const std::string lower = "abcdef";
  for (size_t i = 0; i < upper.size(); ++i) {
    EXPECT_EQ(HexDigitValue(upper[i]), 10 + i);
    EXPECT_EQ(HexDigitValue(lower[i]), 10 + i);
  }
}

TEST(HexDigitValue, ThrowsForEveryOtherUnit) {
  // Most of these border an accepted range, such as '/' and ':' around the decimal digits, so a
  // bound that is off by one shows up.
  for (char16_t unit : {u'g', u' ', u'G', u'/', u':', u'@', u'`', u'\0', u'x', u'\uFF10'}) {
    try {
      HexDigitValue(unit);
      ADD_FAILURE() << "no exception for unit " << int(unit);
    } catch (const YException& e) {
      EXPECT_EQ(testutil::S(e.message), "Invalid character to be converted to a number.");
      EXPECT_TRUE(e.context.IsEmpty());
      EXPECT_EQ(e.code, 0);
    }
  }
}

// ---- character filters ----

TEST(CharacterFilters, AcceptExactlyTheirUnits) {
  const struct {
    const YCharacterFilter& filter;
    const char16_t* accepted;  // every unit outside it is rejected; null: every unit
    uint8_t groups;
  } cases[] = {
      {GetAnyCharacterFilter(), nullptr, 23},
      {GetAlphanumericFilter(),
       u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 3},
      {GetIntegerFilter(), u"-0123456789", 2},
      {GetDecimalFilter(), u",-.0123456789", 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.filter.GetKeyboardGroups(), c.groups);
    // The empty string only stands in for the null list; the expectation below tests for null
    // first and never searches it.
    const std::u16string accepted = c.accepted ? c.accepted : u"";
    // The counter is wider than a unit, because a char16_t would wrap from 0xFFFF to 0 and the
    // loop would not end.
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
      const bool expected =
          c.accepted == nullptr || accepted.find(static_cast<char16_t>(u)) != std::u16string::npos;
      ASSERT_EQ(c.filter.Accepts(static_cast<char16_t>(u)), expected)
          << "mask " << int(c.groups) << " unit " << u;
    }
  }
}

TEST(CharacterFilters, TypedInput) {
  const YCharacterFilter& decimal = GetDecimalFilter();
  // A filter judges one unit at a time, so "1,5-0.25" passes although it is not a number as a
  // whole.
  for (char16_t u : std::u16string(u"1,5-0.25")) EXPECT_TRUE(decimal.Accepts(u));
  for (char16_t u : std::u16string(u"e+ E")) EXPECT_FALSE(decimal.Accepts(u));
  EXPECT_FALSE(GetIntegerFilter().Accepts(u'.'));
  EXPECT_FALSE(GetIntegerFilter().Accepts(u'+'));
  for (char16_t u : std::u16string(u"_é É ")) EXPECT_FALSE(GetAlphanumericFilter().Accepts(u));
  EXPECT_TRUE(GetAnyCharacterFilter().Accepts(u'+'));
  EXPECT_TRUE(GetAnyCharacterFilter().Accepts(u' '));
}

TEST(CharacterFilters, OneSharedObjectEach) {
  const YCharacterFilter* filters[] = {&GetAnyCharacterFilter(), &GetAlphanumericFilter(),
                                       &GetIntegerFilter(), &GetDecimalFilter()};
  // A second call has to return the same address.
  EXPECT_EQ(filters[0], &GetAnyCharacterFilter());
  EXPECT_EQ(filters[1], &GetAlphanumericFilter());
  EXPECT_EQ(filters[2], &GetIntegerFilter());
  EXPECT_EQ(filters[3], &GetDecimalFilter());
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) EXPECT_NE(filters[i], filters[j]);
  }
}

}  // namespace
