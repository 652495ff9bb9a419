/*
 * Checks how a YString turns into one byte per character, into UTF-16 and into UTF-8, against
 * fixed byte lists and, for UTF-8, also against a Python script. Each conversion hands back a
 * YMemoryBuffer that has to be freed: a test either inspects it and calls Free itself or passes it
 * to Take, which copies the bytes out first. Where the borrowed flag is set, the buffer points
 * into the text or literal it came from, so the source has to stay alive while the buffer is in
 * use.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/ymemorybuffer.h"
#include "core/ystring.h"
#include "reference_script.h"
#include "text_util.h"

using testutil::U;

namespace {

using Bytes = std::vector<uint8_t>;

// The bytes of a buffer; the buffer is released.
Bytes Take(YMemoryBuffer buffer) {
  Bytes bytes(buffer.data, buffer.data + buffer.size);
  buffer.Free();
  return bytes;
}

// Builds a text from raw UTF-16 units, so that a case can hold lone surrogates, which a valid
// UTF-8 literal cannot express.
YString Units(std::initializer_list<char16_t> units) {
  return YString(units.begin(), static_cast<int32_t>(units.size()));
}

std::string Hex(const Bytes& bytes) {
  std::string out;
  // Room for two hex digits and the NUL that snprintf appends.
  char two[3];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof(two), "%02x", b);
    out += two;
  }
  return out;
}

// ---- one byte per character ----

TEST(ToAnsi, UnitsBeyondLatin1TakeTheirBaseLetter) {
  // Units up to U+00FF keep their value, so Å stays C5 although it has a base letter. Above that
  // the base letter is taken if there is one, as with Č; otherwise the low byte remains, so €
  // (U+20AC) gives AC.
  const struct {
    YString text;
    Bytes expected;
  } cases[] = {
      {U("Čeština"), {'C', 'e', 's', 't', 'i', 'n', 'a'}},
      {U("Ångström"), {0xC5, 'n', 'g', 's', 't', 'r', 0xF6, 'm'}},
      {U("中"), {0x2D}},  // U+4E2D has no base letter: its low byte
      {U("é"), {0xE9}},
      {U("ā"), {'a'}},
      {U("€"), {0xAC}},
      {YString("caf\xE9"), {'c', 'a', 'f', 0xE9}},
      {YString(""), {}},
  };
  for (const auto& c : cases) {
    // The member and the static function must agree on every row. The terminated form adds one
    // zero byte, so even the empty text then yields one byte.
    EXPECT_EQ(Take(c.text.ToAnsiBuffer(false)), c.expected) << testutil::S(c.text);
    EXPECT_EQ(Take(YString::ToAnsiBytes(c.text, false)), c.expected) << testutil::S(c.text);
    Bytes terminated = c.expected;
    terminated.push_back(0);
    EXPECT_EQ(Take(c.text.ToAnsiBuffer(true)), terminated) << testutil::S(c.text);
    EXPECT_EQ(Take(YString::ToAnsiBytes(c.text, true)), terminated) << testutil::S(c.text);
  }
}

TEST(ToAnsi, LiteralIsLentByTheBufferAndCopiedByTheBytes) {
  static const char kLiteral[] = "caf\xE9";
  const YString literal(kLiteral);

  YMemoryBuffer lent = literal.ToAnsiBuffer(true);
  EXPECT_TRUE(lent.borrowed);
  EXPECT_EQ(lent.data, reinterpret_cast<const uint8_t*>(kLiteral));
  // Four characters plus the NUL that already ends the literal, which is why the terminated form
  // can be lent without a copy.
  EXPECT_EQ(lent.size, 5);
  lent.Free();

  YMemoryBuffer copied = YString::ToAnsiBytes(literal, false);
  EXPECT_FALSE(copied.borrowed);
  EXPECT_NE(copied.data, reinterpret_cast<const uint8_t*>(kLiteral));
  EXPECT_EQ(copied.size, 4);
  copied.Free();

  // A UTF-16 text always gets a block of its own, inline or in a heap block.
  const YString inlineText = U("inline");
  const YString heap = U(std::string(100, 'x'));
  ASSERT_EQ(heap.GetKind(), YTextKind::kHeap);
  for (const YString* text : {&inlineText, &heap}) {
    YMemoryBuffer own = text->ToAnsiBuffer(false);
    EXPECT_FALSE(own.borrowed);
    EXPECT_EQ(own.size, text->GetLength());
    own.Free();
  }
}

// ---- UTF-16 ----

TEST(CopyToWideBuffer, OwnedTextIsLent) {
  const YString inlineText = U("Ångström");
  const YString heap = U(std::string(100, 'y') + "é");
  ASSERT_EQ(inlineText.GetKind(), YTextKind::kInline);
  ASSERT_EQ(heap.GetKind(), YTextKind::kHeap);
  for (const YString* text : {&inlineText, &heap}) {
    for (bool terminate : {false, true}) {
      YMemoryBuffer lent = text->CopyToWideBuffer(terminate);
      EXPECT_TRUE(lent.borrowed);
      EXPECT_EQ(lent.data, reinterpret_cast<const uint8_t*>(text->GetWide()));
      // The size counts bytes, two per unit. "Ångström" has 8 units, so it gives 16 bytes, or 18
      // when the NUL behind the text is included.
      EXPECT_EQ(lent.size, 2 * (text->GetLength() + (terminate ? 1 : 0)));
      lent.Free();
    }
  }
}

TEST(CopyToWideBuffer, LiteralIsWidenedIntoItsOwnBlock) {
  static const char kLiteral[] = "caf\xE9";
  const YString literal(kLiteral);
  for (bool terminate : {false, true}) {
    YMemoryBuffer wide = literal.CopyToWideBuffer(terminate);
    EXPECT_FALSE(wide.borrowed);
    ASSERT_EQ(wide.size, terminate ? 10 : 8);
    std::u16string units(reinterpret_cast<const char16_t*>(wide.data), wide.size / 2);
    // The explicit length 5 keeps the trailing NUL unit, which a string built from the pointer
    // alone would drop.
    EXPECT_EQ(units, terminate ? std::u16string(u"caf\u00E9\0", 5) : u"caf\u00E9");
    wide.Free();
  }
  YMemoryBuffer none = YString().CopyToWideBuffer(false);
  EXPECT_EQ(none.size, 0);
  none.Free();
}

// ---- UTF-8 ----

TEST(ToUtf8, SurrogatesAndEdges) {
  const struct {
    YString text;
    Bytes expected;
  } cases[] = {
      {Units({0xD83D, 0xDE00, 0x0041}), {0xF0, 0x9F, 0x98, 0x80, 0x41}},
      {Units({0xDBFF, 0xDE41}), {0x41}},  // U+10FE41 gives back its raw byte
      {Units({0xDBFF, 0xDEFF}), {0xFF}},
      {Units({0xDBFF, 0xDE00}), {0xF4, 0x8F, 0xB8, 0x80}},  // U+10FE00 is a normal character
      {Units({0xDBFF, 0xDF00}), {0xF4, 0x8F, 0xBC, 0x80}},
      // A lone surrogate becomes U+FFFD and the unit after it is kept.
      {Units({0xD800, 0x0041}), {0xEF, 0xBF, 0xBD, 0x41}},
      {Units({0xDC00, 0x0041}), {0xEF, 0xBF, 0xBD, 0x41}},
      {Units({0x0041, 0xD800}), {0x41, 0xEF, 0xBF, 0xBD}},
      {Units({0xD800, 0xD800, 0xDC00}), {0xEF, 0xBF, 0xBD, 0xF0, 0x90, 0x80, 0x80}},
      {Units({0xDC00, 0xD800}), {0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}},
      {Units({0x0000, 0x007F, 0x0080}), {0x00, 0x7F, 0xC2, 0x80}},
      {Units({0x07FF, 0x0800, 0xFFFF}), {0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF}},
      {YString("caf\xE9"), {'c', 'a', 'f', 0xC3, 0xA9}},
      {YString(""), {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(Take(YString::ToUtf8(c.text, false))), Hex(c.expected)) << testutil::S(c.text);
    Bytes terminated = c.expected;
    terminated.push_back(0);
    EXPECT_EQ(Hex(Take(YString::ToUtf8(c.text, true))), Hex(terminated)) << testutil::S(c.text);
  }
}

// Valid texts, astral characters included, against Python's encoder.
TEST(ToUtf8, MatchesPythonOnValidText) {
  // The fixed seed draws the same texts on every run, so a failure can be repeated.
  std::mt19937 random(20240607);
  auto codePoint = [&]() -> char32_t {
    // Each UTF-8 length from one to four bytes gets an equal share. An even draw over all code
    // points would give mostly four-byte characters.
    switch (random() % 4) {
      case 0:
        return random() % 0x80;
      case 1:
        return 0x80 + random() % (0x800 - 0x80);
      case 2: {
        char32_t cp;
        do cp = 0x800 + random() % (0x10000 - 0x800);
        while (cp >= 0xD800 && cp <= 0xDFFF);
        return cp;
      }
      default: {
        char32_t cp;
        // Code points from U+10FE01 to U+10FEFF are drawn again: ToUtf8 turns them into one raw
        // byte, while a standard encoder writes four.
        do cp = 0x10000 + random() % (0x110000 - 0x10000);
        while (cp >= 0x10FE01 && cp <= 0x10FEFF);
        return cp;
      }
    }
  };
  std::vector<std::vector<char32_t>> texts = {
      {},
      {0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF},
      {0x10000, 0x1F600, 0x10FE00, 0x10FF00, 0x10FFFF},
  };
  for (int i = 0; i < 60; ++i) {
    std::vector<char32_t> cps(random() % 40);
    for (char32_t& cp : cps) cp = codePoint();
    texts.push_back(cps);
  }
  std::vector<std::string> args;
  for (const auto& cps : texts) {
    std::ostringstream arg;
    // Each text becomes one argument, with a comma after every code point. The empty text is an
    // empty argument and still expects an output line of its own.
    for (char32_t cp : cps) arg << std::hex << static_cast<uint32_t>(cp) << ',';
    args.push_back(arg.str());
  }
  const std::string out = testutil::RunReference("utf8_encode.py", args);
  std::istringstream lines(out);
  for (const auto& cps : texts) {
    std::string expected;
    ASSERT_TRUE(std::getline(lines, expected));
    std::u16string units;
    for (char32_t cp : cps) {
      if (cp >= 0x10000) {
        // Splits an astral code point into its surrogate pair: U+1F600 less 0x10000 is 0xF600,
        // whose upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
        units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        units += static_cast<char16_t>(cp);
      }
    }
    const YString text(units.data(), static_cast<int32_t>(units.size()));
    EXPECT_EQ(Hex(Take(YString::ToUtf8(text, false))), expected);
    EXPECT_EQ(Hex(Take(YString::ToUtf8(text, true))), expected + "00");
  }
}

}  // namespace
