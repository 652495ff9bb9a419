/*
 * Tests the text side of the X selection on plain strings, without a display. An owner's target
 * names lead to one target, that target decides how bytes are decoded or encoded, and line ends
 * are normalised in a separate step. The functions are called directly, so the tests share no
 * state.
 */
#include "x11/selection_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::x11::ChooseSelectionTarget;
using platform::x11::DecodeSelectionText;
using platform::x11::EncodeSelectionText;
using platform::x11::NormalizeClipboardText;
using platform::x11::SelectionTarget;
using platform::x11::SelectionTargetName;

// The length comes from the string, not from a terminator, so a zero byte inside reaches the
// decoder.
std::u16string Decode(SelectionTarget target, const std::string& bytes) {
  return DecodeSelectionText(target, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(X11SelectionText, TheOwnersBestTextTargetIsAskedFor) {
  // UTF8_STRING wins although STRING is listed before it: the choice does not follow the owner's
  // order.
  EXPECT_EQ(ChooseSelectionTarget({"TARGETS", "STRING", "UTF8_STRING"}),
            SelectionTarget::kUtf8String);
  EXPECT_EQ(ChooseSelectionTarget({"TARGETS", "STRING"}), SelectionTarget::kString);
  EXPECT_EQ(ChooseSelectionTarget({"TARGETS", "image/png"}), SelectionTarget::kNone);
  EXPECT_STREQ(SelectionTargetName(SelectionTarget::kUtf8String), "UTF8_STRING");
}

TEST(X11SelectionText, BytesDecodeUpToTheFirstZeroAndBrokenUtf8BecomesReplacements) {
  // The explicit length 5 keeps the zero inside "ab\0cd". A lone lead byte C3 at the end becomes
  // one U+FFFD, and the four-byte sequence becomes a surrogate pair. For STRING the byte E9 is
  // itself U+00E9.
  const struct {
    SelectionTarget target;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {SelectionTarget::kUtf8String, "h\xC3\xA9llo", u"h\u00E9llo"},
      {SelectionTarget::kUtf8String, std::string("ab\0cd", 5), u"ab"},
      {SelectionTarget::kUtf8String, "a\xC3", u"a\uFFFD"},
      {SelectionTarget::kUtf8String, "\xF0\x9F\x8E\xB5", u"\U0001F3B5"},
      {SelectionTarget::kString, "h\xE9llo", u"h\u00E9llo"},
      {SelectionTarget::kNone, "abc", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.target, c.bytes), c.text) << c.bytes;
  // A null pointer gives empty text even with a length of 4.
  EXPECT_EQ(DecodeSelectionText(SelectionTarget::kUtf8String, nullptr, 4), u"");
}

TEST(X11SelectionText, TextEncodesForEachTargetAndLatinOneMarksWhatItCannotHold) {
  EXPECT_EQ(EncodeSelectionText(SelectionTarget::kUtf8String, u"h\u00E9llo \U0001F3B5"),
            "h\xC3\xA9llo \xF0\x9F\x8E\xB5");
  // One question mark per character, not per UTF-16 unit: the surrogate pair gives one and the
  // euro sign the other.
  EXPECT_EQ(EncodeSelectionText(SelectionTarget::kString, u"h\u00E9llo \U0001F3B5\u20AC"),
            "h\xE9llo ??");
  EXPECT_EQ(EncodeSelectionText(SelectionTarget::kNone, u"x"), "");
}

TEST(X11SelectionText, LineEndsBecomeLineFeedsAndOtherControlsGo) {
  // In "a\r\r\nb" the first CR is a line end alone and the second joins the LF, which makes two
  // line feeds. The literal is split after \x1F because the b would be read as another hex digit.
  const struct {
    std::u16string in;
    std::u16string out;
  } cases[] = {
      {u"a\r\nb", u"a\nb"},
      {u"a\rb\r", u"a\nb\n"},
      {u"a\r\r\nb", u"a\n\nb"},
      {u"\ta\x01\x1F"
       u"b\n",
       u"\tab\n"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeClipboardText(c.in), c.out);
}

}  // namespace
