#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "win32/message_box.h"

namespace {

// What the default box writes to standard error, caught in a temporary file.
std::string ShownOnStandardError(const char16_t* text, const char16_t* caption) {
  std::fflush(stderr);
  FILE* capture = std::tmpfile();
  EXPECT_NE(capture, nullptr);
  const int saved = dup(fileno(stderr));
  dup2(fileno(capture), fileno(stderr));
  const int button = platform::MessageBox(nullptr, text, caption, platform::MB_OK);
  std::fflush(stderr);
  dup2(saved, fileno(stderr));
  close(saved);
  EXPECT_EQ(button, platform::IDOK);
  std::string shown;
  std::rewind(capture);
  for (int c = std::fgetc(capture); c != EOF; c = std::fgetc(capture)) shown += static_cast<char>(c);
  std::fclose(capture);
  return shown;
}

}  // namespace

// A message may quote bytes of a damaged file; none of them reaches the terminal as a control
// character, while line breaks, tabs and other text stay as they are.
TEST(MessageBoxDefault, WritesControlCharactersEscaped) {
  struct Case {
    const char16_t* text;
    const char* shown;
  };
  const Case cases[] = {
      {u"Plain text.\n\nSecond\tline.", "Error: Plain text.\n\nSecond\tline.\n"},
      {u"'\x1b[31mred\x07'", "Error: '\\x1b[31mred\\x07'\n"},
      {u"\x01\x7f\x9b and \u00e9\u20ac", "Error: \\x01\\x7f\\x9b and \xc3\xa9\xe2\x82\xac\n"},
      {u"", "Error: \n"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownOnStandardError(c.text, nullptr), c.shown);
  EXPECT_EQ(ShownOnStandardError(u"x", u"Cap\x1btion"), "Cap\\x1btion: x\n");
}
