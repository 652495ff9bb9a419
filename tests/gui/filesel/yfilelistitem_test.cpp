/*
 * Checks that a file list item returns its text and compares digit runs as numbers, so "take
 * 10.wav" comes after "take 2.wav" and before "take 11.wav".
 */
#include "gui/filesel/yfilelistitem.h"

#include <gtest/gtest.h>

TEST(YFileListItem, AnswersItsNameAndComparesNumbersByValue) {
  YFileListItem item(YString("take 10.wav"));
  EXPECT_EQ(item.GetText(), YString("take 10.wav"));
  const struct {
    const char* text;
    int sign;
  } cases[] = {{"take 10.wav", 0}, {"take 2.wav", 1}, {"take 11.wav", -1}, {"zz", -1}};
  for (const auto& c : cases) {
    const int32_t got = item.CompareText(YString::ConstructFromAscii(c.text));
    // Folds the result to -1, 0 or 1, because its sign matters and its size does not.
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.text;
  }
}
