#include <gtest/gtest.h>

#include <string>

#include "gui/window/ysystemfiledialog.h"
#include "io/yfilefilters.h"
#include "text_util.h"

using testutil::U;

namespace {

// The text with each zero unit written as "|".
std::string Shown(const YString& text) {
  std::string out;
  for (int32_t i = 0; i < text.GetLength(); ++i) {
    const char16_t unit = text.GetAt(i);
    out += unit == 0 ? '|' : static_cast<char>(unit);
  }
  return out;
}

TEST(SystemFileDialog, TheFilterTextPairsNamesWithSortedPatterns) {
  EXPECT_EQ(Shown(BuildFileDialogFilterText(nullptr)), "All files|*.*||");
  YFileFilters xml;
  xml.Add(U("XML files"), U("xml"));
  EXPECT_EQ(Shown(BuildFileDialogFilterText(&xml)), "XML files|*.xml||");
  YFileFilters pictures;
  pictures.Add(U("Pictures"), U("png;jpg"));
  pictures.Add(U("Any"), U(""));
  EXPECT_EQ(Shown(BuildFileDialogFilterText(&pictures)), "Pictures|*.jpg;*.png|Any|*.*||");
}

TEST(SystemFileDialog, ALongFilterListIsKeptWhole) {
  YFileFilters many;
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "Type " + std::to_string(i);
    const std::string extension = "e" + std::to_string(i);
    many.Add(U(name), U(extension));
    expected += name + "|*." + extension + "|";
  }
  const YString text = BuildFileDialogFilterText(&many);
  EXPECT_GT(text.GetLength(), 264);
  EXPECT_EQ(Shown(text), expected + "|");
}

}  // namespace
