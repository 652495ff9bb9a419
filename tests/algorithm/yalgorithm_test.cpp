/*
 * Parses short definition texts with YAlgorithm::Parse and compares either the resulting tree or
 * the message of the exception that refuses the text. Trees are compared as the text of
 * testutil::Describe, refusals as the message testutil::Catch hands back. Parse returns a raw
 * pointer that the caller owns, so it goes straight into a unique_ptr or is deleted. No audio runs
 * here; parameter values are read from the fields of the parsed processors.
 */
#include "algorithm/yalgorithm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "algorithm/algorithm_test_util.h"
#include "exception_util.h"

namespace {

using testutil::Describe;

// An empty definition parses to a null root, which Describe turns into "null"; the unique_ptr
// frees the tree after it has been described.
std::string Tree(const YString& text, int32_t count = 1) {
  std::unique_ptr<YAlgorithmProcessor> root(YAlgorithm::Parse(text, count));
  return Describe(root.get());
}

// The comma goes before each item but the first, as in Describe's lists: "d" with n = 3 gives
// "d,d,d".
std::string Repeat(const std::string& item, int32_t n) {
  std::string text;
  for (int32_t i = 0; i < n; ++i) text += (i ? "," : "") + item;
  return text;
}

// A lone item is the root itself ("r" gives r), but a separator or multiplier wraps it in a serial
// ("r;" gives s[r]). With a multiplier of 0 the item vanishes while its bracketed children stay in
// a serial: "c;0c[d]" gives s[c,s[d]]. A surplus closing bracket ends the list, so the d of
// "s[c]]d" is dropped.
TEST(AlgorithmParse, DefinitionsGiveTheirTrees) {
  const struct {
    YString text;
    // Stands in for '#' as a multiplier: "#c" with 5 makes five combs, with -7 none.
    int32_t count;
    std::string tree;
  } cases[] = {
      {"", 1, "null"},
      {" \t\r\n ", 1, "null"},
      {"r", 1, "r"},
      {"r;", 1, "s[r]"},
      {";r;", 1, "s[r]"},
      {"R", 1, "r"},
      {"Reverb", 1, "r"},
      {"REVERB", 1, "r"},
      {"rd", 1, "rd"},
      {u"sérial", 1, "s[]"},
      {"com b", 1, "c"},
      {"2c", 1, "s[c,c]"},
      {"c;2c", 1, "s[c,c,c]"},
      {"2b[c]", 1, "s[b[c],b[c]]"},
      {"b[c;c]", 1, "b[c,c]"},
      {"[c;d]", 1, "s[c,d]"},
      {"s[c]d", 1, "s[s[c],d]"},
      {"c;0c[d]", 1, "s[c,s[d]]"},
      {"0c[d]", 1, "s[s[d]]"},
      {";0c;d", 1, "d"},
      {"2s[x;2xb[]]", 1, "s[s[x,xb,xb],s[x,xb,xb]]"},
      {"s[c]]d", 1, "s[s[c]]"},
      {"]c", 1, "s[c]"},
      {"c[", 1, "c"},
      {"#c", 5, "s[c,c,c,c,c]"},
      {"2s[#a]", 2, "s[s[a,a],s[a,a]]"},
      {"#c", -7, "s[]"},
      {"fdn4;fdn4d;xfdn4;xfdn4d", 1, "s[fdn4,fdn4d,xfdn4,xfdn4d]"},
      {"l;lc;v;a;cb;x;d", 1, "s[l,lc,v,a,cb,x,d]"},
      {"100d", 1, "s[" + Repeat("d", 100) + "]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Tree(c.text, c.count), c.tree) << testutil::S(c.text);
  }
}

// Covers grammar errors, unknown names, children under a kind that takes none, and the limits. The
// multiplier limit alone is not enough: in "100[100[100c]]" no count exceeds 100, yet the product
// is 1,000,000 combs, so the total has its own bound.
TEST(AlgorithmParse, MalformedTextsAreRefusedWithTheirMessage) {
  const struct {
    const char* text;
    int32_t count;
    const char* message;
  } cases[] = {
      {";2c", 1, "Incorrect algorithm - multiply without parent processor."},
      {";0c;2d", 1, "Incorrect algorithm - multiply without parent processor."},
      {"2;c", 1, "Incorrect algorithm definition at ';c'."},
      {"_c", 1, "Incorrect algorithm definition at '_c'."},
      {"c;(1)", 1, "Incorrect algorithm definition at '(1)'."},
      {"c(0.5;2)x)", 1, "Incorrect algorithm definition at ')'."},
      {"zz", 1, "Unknown processor 'zz'."},
      {"s[c;q9]", 1, "Unknown processor 'q9'."},
      {"101d", 1, "Count above 100 cannot be accepted."},
      {"#d", 101, "Count above 100 cannot be accepted."},
      // Runs of digits beyond any integer saturate instead of wrapping to a small count.
      {"4294967298c", 1, "Count above 100 cannot be accepted."},
      {"99999999999999999999999999c", 1, "Count above 100 cannot be accepted."},
      {"s[4294967297c]", 1, "Count above 100 cannot be accepted."},
      {"3", 1, "Unexpected end of the algorithm."},
      {"#", 1, "Unexpected end of the algorithm."},
      {"c;2", 1, "Unexpected end of the algorithm."},
      {"c[d]", 1, "Could not add 'd', parent doesn't accept subprocessors."},
      {"s[r[c]]", 1, "Could not add 'c', parent doesn't accept subprocessors."},
      {"c[[d]]", 1, "Could not add '', parent doesn't accept subprocessors."},
      {"100[100[100c]]", 1, "More than 100000 processors cannot be accepted."},
  };
  for (const auto& c : cases) {
    // The delete runs only when Parse returns, so a text accepted by mistake fails the comparison
    // without leaking its tree.
    const testutil::Thrown thrown = testutil::Catch(
        [&] { delete YAlgorithm::Parse(YString::ConstructFromAscii(c.text), c.count); });
    EXPECT_EQ(thrown.message, c.message) << c.text;
  }
}

// Depth 100 is the last accepted and 101 the first refused. Depth 100000 checks that the limit
// acts during the descent, since a check made after the recursion would come too late.
TEST(AlgorithmParse, NestingIsBoundedSoNoTextExhaustsTheStack) {
  // nested(2) gives "[[c]]".
  const auto nested = [](int32_t depth) {
    return std::string(depth, '[') + "c" + std::string(depth, ']');
  };
  std::unique_ptr<YAlgorithmProcessor> deepest(
      YAlgorithm::Parse(YString::ConstructFromAscii(nested(100).c_str()), 1));
  EXPECT_NE(deepest, nullptr);
  for (int32_t depth : {101, 100000}) {
    const testutil::Thrown thrown = testutil::Catch([&] {
      delete YAlgorithm::Parse(YString::ConstructFromAscii(nested(depth).c_str()), 1);
    });
    EXPECT_EQ(thrown.message, "Nesting deeper than 100 cannot be accepted.") << depth;
  }
}

TEST(AlgorithmParse, ParameterTextsReachTheirProcessors) {
  // Nested parentheses stay in the text; an unclosed one takes the rest of the definition.
  std::unique_ptr<YAlgorithmProcessor> root(YAlgorithm::Parse("s[c(0.5(1);20);c(0,25;30", 1));
  auto* serial = dynamic_cast<YAlgorithmSerial*>(root.get());
  ASSERT_NE(serial, nullptr);
  ASSERT_EQ(serial->GetChildCount(), 2);
  auto* first = dynamic_cast<YAlgorithmComb*>(serial->GetChild(0));
  auto* second = dynamic_cast<YAlgorithmComb*>(serial->GetChild(1));
  ASSERT_TRUE(first && second);
  EXPECT_FLOAT_EQ(first->Gain, 0.5f);
  EXPECT_TRUE(first->FixedDelay);
  // The text gives milliseconds and the field holds seconds: 20 becomes 0.02. In the second comb
  // "0,25" reads as 0.25, so the comma is a decimal mark and only the semicolon separates values.
  EXPECT_FLOAT_EQ(first->DelayTime, 0.02f);
  EXPECT_FLOAT_EQ(second->Gain, 0.25f);
  EXPECT_FLOAT_EQ(second->DelayTime, 0.03f);
  // Every copy of a multiplied item receives the same text; "c()" keeps the initial values.
  root.reset(YAlgorithm::Parse("s[2b(0.25);c()]", 1));
  // The reset destroyed the first tree, and serial, first and second pointed into it, so the
  // pointer has to be fetched again.
  serial = dynamic_cast<YAlgorithmSerial*>(root.get());
  ASSERT_EQ(serial->GetChildCount(), 3);
  EXPECT_FLOAT_EQ(dynamic_cast<YAlgorithmBypass*>(serial->GetChild(0))->Probability, 0.25f);
  EXPECT_FLOAT_EQ(dynamic_cast<YAlgorithmBypass*>(serial->GetChild(1))->Probability, 0.25f);
  EXPECT_FALSE(dynamic_cast<YAlgorithmComb*>(serial->GetChild(2))->ParametersGiven);
}

}  // namespace
