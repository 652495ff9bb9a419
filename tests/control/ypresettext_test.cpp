/*
 * Table tests of two text clean-up functions, naming the input of a failed case; Capitalize
 * returns its result, while StripHtml edits the text passed to it.
 */
#include "control/ypresettext.h"
#include "text_util.h"

#include <gtest/gtest.h>

namespace {
using testutil::T;
}  // namespace

TEST(YPresetText, Capitalize) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"HELLO WORLD", "Hello world"}, {"hello World", "Hello World"}, {"3D MODE", "3d mode"},
      {"   ", ""},                    {"  bass  ", "Bass"},           {"x", "X"},
  };
  for (const Case& c : cases) EXPECT_EQ(Capitalize(T(c.in)), T(c.out)) << c.in;
}

// A less-than sign that opens no tag stays, and one decoded from an entity is kept as text, not
// stripped as a tag.
TEST(YPresetText, StripHtml) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a <b>bold</b> word<BR>next", "a bold word\nnext"},
      {"Tom &amp; Jerry", "Tom & Jerry"},
      {"1 < 2 and more", "1 < 2 and more"},
      {"&lt;b&gt;kept", "<b>kept"},
      {"one&nbsp;two", "one two"},
      {"end>", "end"},
  };
  for (const Case& c : cases) {
    YString text = T(c.in);
    StripHtml(text);
    EXPECT_EQ(text, T(c.out)) << c.in;
  }
}
