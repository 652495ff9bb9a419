// The standard icons' names and numbers.
#include "plugin/yiconnames.h"

#include <gtest/gtest.h>

namespace {

TEST(IconNames, EveryNameFindsItsOwnNumber) {
  struct Case {
    const char* name;
    int32_t number;
  };
  // Case is ignored, but the whole name has to match: a trailing space or one more letter gives
  // -1.
  const Case cases[] = {{"left", 0},     {"LEFT", 0},           {"Rotate-Left", 18},
                        {"close", 26},   {"stepsequencer", 137}, {"left ", -1},
                        {"", -1},        {"rotate-lefty", -1},   {"checkboxgrayed", 94}};
  for (const Case& c : cases) {
    EXPECT_EQ(FindIconName(YString::ConstructFromAscii(c.name)), c.number) << c.name;
  }
  // This also rules out two names that differ only in case, as one number would answer both.
  for (int32_t i = 0; i < kIconNameCount; ++i) {
    EXPECT_EQ(FindIconName(YString::ConstructFromAscii(GetIconNames().names[i])), i) << i;
  }
}

}  // namespace
