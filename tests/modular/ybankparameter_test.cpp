/*
 * A bank number kept from zero is shown and typed counting from one, and a comma-separated text is
 * split into integers with zero for empty or unreadable fields.
 */
#include "modular/ybankparameter.h"
#include "text_util.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testutil::T;

TEST(BankParameter, ShowsBanksFromOneAndReadsTypedNumbersBack) {
  YBankParameter bank;
  bank.InitializeInt(nullptr, T("Bank"), T("~"), YString(), 0);
  bank.value.min = 0;
  bank.value.max = 3;
  for (int32_t v = 0; v <= 3; ++v) {
    bank.value.Set(v);
    EXPECT_TRUE(bank.GetValueText() == YString::FromInteger(v + 1));
    EXPECT_TRUE(bank.FormatValue(v / 3.0) == YString::FromInteger(v + 1));
    EXPECT_TRUE(bank.GetStepText(v) == YString::FromInteger(v + 1));
  }
  EXPECT_TRUE(bank.SetText(T("2")));
  EXPECT_EQ(bank.value.Get(), 1);
  EXPECT_TRUE(bank.SetText(T("0")));
  EXPECT_EQ(bank.value.Get(), 0);
  EXPECT_FALSE(bank.SetText(T("x")));
  // ParseValue answers on the 0 to 1 scale: typed 3 is value 2 of 0 to 3, hence 2/3, while 9 is
  // held at the maximum.
  EXPECT_DOUBLE_EQ(bank.ParseValue(T("3")), 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(bank.ParseValue(T("9")), 1.0);
}

TEST(SplitIntegers, ReadsEveryFieldAndFillsEmptyOnes) {
  struct Case {
    const char* text;
    std::vector<int32_t> expected;
  };
  // A trailing comma adds no field, so "5," gives one number and ",," gives two zeros.
  const Case cases[] = {
      {"1,,3", {1, 0, 3}}, {",5", {0, 5}}, {"5,", {5}}, {"3,-2,x", {3, -2, 0}},
      {"", {}},           {"12abc,7", {12, 7}}, {",,", {0, 0}},
  };
  for (const Case& c : cases) {
    YIntegerList list;
    SplitIntegers(T(c.text), u',', list, 0);
    std::vector<int32_t> got(list.begin(), list.end());
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

}  // namespace
