/*
 * Checks YFormatter, which compiles a pattern into numbered slots in its constructor, fills them
 * through chained Arg calls and returns the result from GetText. Format and ErrorOf wrap these
 * steps so that the tests can be written as tables of patterns, arguments and results. The slots
 * are also inspected directly after compiling, and the last test compares the output with that of
 * a Python script.
 */
#include "core/yformatter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "core/yexception.h"
#include "reference_script.h"
#include "text_util.h"

using testutil::S;
using testutil::U;

namespace {

using Argument = std::variant<std::string, int64_t, uint64_t, double>;

std::string Format(const char* pattern, const std::vector<Argument>& args) {
  YFormatter f{YString::ConstructFromAscii(pattern)};
  // The n-th argument goes to index n wherever that placeholder stands, which is why "{1} then
  // {0}" with A and B gives "B then A". A variant holds one alternative at a time, so exactly one
  // of the four calls runs for each argument.
  for (const Argument& a : args) {
    if (auto* s = std::get_if<std::string>(&a)) f.Arg(U(*s));
    if (auto* i = std::get_if<int64_t>(&a)) f.ArgInt(*i);
    if (auto* u = std::get_if<uint64_t>(&a)) f.ArgUnsigned(*u);
    if (auto* d = std::get_if<double>(&a)) f.ArgDouble(*d);
  }
  return S(f.GetText());
}

std::string ErrorOf(const char* pattern) {
  try {
    YFormatter f{YString::ConstructFromAscii(pattern)};
  } catch (const YException& e) {
    EXPECT_EQ(e.code, 0);
    EXPECT_TRUE(e.context.IsEmpty());
    return S(e.message);
  }
  return "";
}

}  // namespace

TEST(YFormatter, PatternsAndFlags) {
  struct Case {
    const char* pattern;
    // The type of each literal selects the call that formats it: uint64_t{255} goes through
    // ArgUnsigned and int64_t{-255} through ArgInt.
    std::vector<Argument> args;
    // The width covers the digits and not the sign, so -7 in "{0 4}" becomes "-   7", five units
    // long. The plus flag adds nothing to a zero.
    const char* expected;
  } cases[] = {
      {"{0}", {std::string("x")}, "x"},
      {"{0x;02}{1x;02}{2x;02}{3x;02}", {uint64_t{255}, uint64_t{0}, uint64_t{16}, uint64_t{1}},
       "FF001001"},
      {"{+0.2} dB", {3.14159}, "+3.14 dB"},
      {"{+0.2} dB", {-1.0}, "-1.00 dB"},
      {"{+0.2} dB", {0.0}, "0.00 dB"},
      {"{0}", {0.5}, "0.5000"},
      {"{0+}", {int64_t{0}}, "0"},
      {"{0+}", {int64_t{5}}, "+5"},
      {"{0+}", {1e-11}, "0.0000"},
      {"{0 4}", {int64_t{-7}}, "-   7"},
      {"{0;04}", {int64_t{-5}}, "-0005"},
      {"{0;.2}", {2.0 / 3.0}, "0.67"},
      {"{0+.2}%", {12.345}, "+12.35%"},
      {"{0;+.02}", {1.5}, "+1.50"},
      {"{0.6},{1.6}", {1.0, -2.5}, "1.000000,-2.500000"},
      {"{0}.{1;03}", {int64_t{12}, int64_t{7}}, "12.007"},
      {"{0}{1} ({2+} cents)", {std::string("A"), int64_t{4}, int64_t{12}}, "A4 (+12 cents)"},
      {"Frequency : {0}\nGain : {1;02} dB", {std::string("1 kHz"), int64_t{3}},
       "Frequency : 1 kHz\nGain : 03 dB"},
      {"{0.12}", {1234.5678}, "1234.5678"},  // 12 significant digits, not decimals
      {"{1} then {0}", {std::string("A"), std::string("B")}, "B then A"},
      {"{1}{0}", {std::string("a"), std::string("b")}, "ba"},
      {"{0}{1}", {std::string("a"), std::string("b")}, "ab"},
      {"{0}-{0}", {std::string("x")}, "-x"},  // the last placeholder of an index wins
      {"{{0}}", {}, "{0}"},
      {"100%", {}, "100%"},
      {"a}}b", {}, "a}b"},
      {"a}b", {}, "ab"},
      {"end}", {}, "end"},
      {"Window_{0}.winstate", {std::string("Main")}, "Window_Main.winstate"},
      {"{0x}", {int64_t{-255}}, "-FF"},
      {"{0}", {uint64_t{18446744073709551615u}}, "18446744073709551615"},
      {"{0 99}", {int64_t{1}}, nullptr},  // 98 spaces and the digit: checked below
  };
  for (const Case& c : cases) {
    const std::string got = Format(c.pattern, c.args);
    // A null `expected` marks the wide case, whose result is built here: 98 spaces and one digit
    // make up the width of 99.
    if (c.expected == nullptr) {
      EXPECT_EQ(got, std::string(98, ' ') + "1") << c.pattern;
    } else {
      EXPECT_EQ(got, c.expected) << c.pattern;
    }
  }
}

// Reads the slots without supplying arguments, so these values come from compiling the pattern
// alone.
TEST(YFormatter, SlotsAfterCompiling) {
  YFormatter braces{YString("{{0}}")};
  EXPECT_EQ(braces.GetSlotCount(), 0);
  YFormatter wide{YString("{0 12}")};
  EXPECT_EQ(wide.GetSlot(0).width, 12);
  EXPECT_EQ(wide.GetSlot(0).fill, ' ');
  YFormatter wider{YString("{0 123}")};  // two units at most: the '3' is skipped
  EXPECT_EQ(wider.GetSlot(0).width, 12);
  // The plus may stand before the index, so the 0 here is the index and not a width. Fill and
  // width therefore keep the values '0' and 0.
  YFormatter zero{YString("{+0.2}")};
  EXPECT_EQ(zero.GetSlotCount(), 1);
  EXPECT_EQ(zero.GetSlot(0).fill, '0');
  EXPECT_EQ(zero.GetSlot(0).width, 0);
  EXPECT_EQ(zero.GetSlot(0).decimals, 2);
  EXPECT_EQ(zero.GetSlot(0).flags, YFormatter::kPlus);
  YFormatter many{YString("{31}")};
  // The slot count is the highest index plus one, not the number of placeholders: a lone {31}
  // gives 32.
  EXPECT_EQ(many.GetSlotCount(), 32);
}

TEST(YFormatter, ErrorsInPatterns) {
  for (const char* p : {"{0", "abc{", "{", "{0 12", "{+"}) {
    EXPECT_EQ(ErrorOf(p), "Formatting string ends in an argument specification.") << p;
  }
  // Indexes outside the 32 slots are rejected instead of writing past them.
  for (const char* p : {"{32}", "{99}", "{-5}", "{100}"}) {
    EXPECT_EQ(ErrorOf(p), "Invalid argument index in formatting string.") << p;
  }
  EXPECT_EQ(ErrorOf("{31}"), "");
}

TEST(YFormatter, ExtraArgumentsAreDropped) {
  EXPECT_EQ(Format("plain", {std::string("x"), int64_t{3}}), "plain");
  // Index 0 does not appear in the pattern, but its argument still uses up that position, so "y"
  // reaches {1}.
  EXPECT_EQ(Format("{1}", {std::string("never named"), std::string("y")}), "y");
}

TEST(YFormatter, ExceptionKeepsTheFormattedMessage) {
  // Declared outside the block so that the message is read after the formatter and its arguments
  // are destroyed. The exception must not depend on their lifetime.
  YException* e;
  {
    YFormatter f{YString("Error reading from file \"{0}\", error \"{1}\".")};
    f.Arg(YString("a.txt")).Arg(YString("Permission denied"));
    e = new YException(YString(), f, 256);
  }
  EXPECT_EQ(S(e->message), "Error reading from file \"a.txt\", error \"Permission denied\".");
  EXPECT_EQ(e->code, 256);
  delete e;
}

// Where the pattern language means the same as Python's format mini-language, both agree:
// zero or space fill of non-negative integers, upper-case hexadecimal, fixed decimals and an
// explicit plus for positive values.
TEST(YFormatter, AgreesWithPythonFormat) {
  struct Case {
    const char* ours;
    const char* python;
    Argument value;
  } cases[] = {
      {"{0;05}", "{:05d}", int64_t{42}},         {"{0 6}", "{:>6d}", int64_t{1234}},
      {"{0x;04}", "{:04X}", uint64_t{0xBEEF}},   {"{0x}", "{:X}", uint64_t{3054}},
      {"{0.3}", "{:.3f}", 2.0005},               {"{0.1}", "{:.1f}", -7.25},
      {"{+0.2}", "{:+.2f}", 3.14159},            {"{0+}", "{:+d}", int64_t{17}},
      {"{0.6}", "{:.6f}", 1234.5678901},         {"{0;02}", "{:02d}", int64_t{7}},
      {"{0x;08}", "{:08X}", uint64_t{0xFFFFFFFFu}}, {"{0}", "{:d}", int64_t{-123456789}},
      {"{0.9}", "{:.9f}", 0.1},                  {"{0.12}", "{:.12g}", 1.0 / 3.0},
      {"{0.15}", "{:.15g}", 6.02214076e23},
  };
  std::ostringstream input;
  // Seventeen significant digits carry a double through text unchanged, so Python formats the very
  // same value.
  input.precision(17);
  for (const Case& c : cases) {
    input << c.python << '\t';
    if (auto* d = std::get_if<double>(&c.value)) input << "d\t" << *d;
    if (auto* i = std::get_if<int64_t>(&c.value)) input << "i\t" << *i;
    // Unsigned values share the "i" tag with signed ones, as Python has a single integer type
    // without a size limit.
    if (auto* u = std::get_if<uint64_t>(&c.value)) input << "i\t" << *u;
    input << '\n';
  }
  // One run of the script handles all the cases, so its output must have one line for each case,
  // in the same order.
  const std::string expected = testutil::RunReference("format_fields.py", {}, input.str());
  std::istringstream lines(expected);
  for (const Case& c : cases) {
    std::string line;
    // Stops at the first missing line, since the cases after it would have nothing to be compared
    // with.
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(Format(c.ours, {c.value}), line) << c.ours << " vs " << c.python;
  }
}
