/*
 * Checks base64 text in both directions against fixed pairs, random data run through the system's
 * base64 command, malformed text and hexadecimal digits. Encode and Decode turn the raw buffer and
 * stream calls into plain strings and check on the way that the output ends where it should. Both
 * random generators start from fixed seeds, so a failing run repeats with the same input.
 */
#include "core/ybase64.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "core/yexception.h"
#include "io/ystream.h"
#include "reference_script.h"
#include "text_util.h"

using testutil::S;

namespace {

std::string Encode(const std::string& bytes) {
  // Four characters for each started group of three bytes, plus one guard: 4 bytes need 4 * (6 /
  // 3) + 1 = 9. The guard '#' is outside the alphabet, so a terminator or one character too many
  // would overwrite it visibly.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '#');
  const int32_t n = Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()),
                                 static_cast<int32_t>(bytes.size()), out.data());
  EXPECT_EQ(out.back(), '#') << "no NUL, nothing past the characters";
  return out.substr(0, static_cast<size_t>(n));
}

std::string Contents(YMemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.GetData()),
                     static_cast<size_t>(stream.GetSize()));
}

// Decodes into a fresh memory stream; the result must be the number of bytes written.
std::string Decode(const YString& text, bool allowHex) {
  YMemoryStream out;
  const int32_t n = Base64Decode(out, text, allowHex);
  EXPECT_EQ(n, out.GetSize());
  return Contents(out);
}

// The last three rows reach values 62 and 63, where this alphabet has '+' and '-'. The byte FF
// splits into 111111 and 11 padded to 110000, that is 63 and 48, hence "-w" and two fill
// characters.
TEST(Base64Test, EncodeGivesTheStandardFormWithDashAsTheLastCharacter) {
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      // RFC 4648, section 10
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"abc", "YWJj"},
      {"ab", "YWI="},
      {"a", "YQ=="},
      {"\xFF", "-w=="},
      {"\xFB\xFF", "+-8="},
      {"\xFB\xEF\xFF", "++--"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode(c.bytes), c.text);
    EXPECT_EQ(Decode(YString::ConstructFromAscii(c.text), false), c.bytes) << c.text;
  }
}

TEST(Base64Test, DecodeTableClassesEveryUnit) {
  for (int u = 0; u < 256; ++u) {
    // strchr also finds the terminating NUL when u is 0, so the next line excludes that case; unit
    // 0 must be classed as invalid, not as value 64.
    const char* at = std::strchr(Base64Alphabet, u);
    if (u != 0 && at != nullptr) {
      EXPECT_EQ(Base64DecodeTable[u], at - Base64Alphabet);
    } else if (u == '\n') {
      EXPECT_EQ(Base64DecodeTable[u], kBase64Skip);
    } else if (u == '=') {
      EXPECT_EQ(Base64DecodeTable[u], kBase64End);
    } else {
      EXPECT_EQ(Base64DecodeTable[u], kBase64Invalid) << u;
    }
  }
}

TEST(Base64Test, RandomDataMatchesCoreutils) {
  std::mt19937 random(20240611);
  const testutil::TempFile file;
  ASSERT_FALSE(file.path.empty());
  const char* const path = file.path.c_str();
  // The sizes cover every remainder modulo 3 and both sides of the 192-byte chunk. As 192 is a
  // multiple of 3, a full chunk becomes exactly 256 characters and the next one can follow without
  // fill.
  for (size_t size : {1u, 2u, 3u, 191u, 192u, 193u, 383u, 1000u, 65537u}) {
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    FILE* written = std::fopen(path, "wb");
    ASSERT_NE(written, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, size, written), size);
    std::fclose(written);
    bool ok = false;
    // The file is closed by now, so the command sees all the bytes. -w0 turns off line wrapping,
    // and tr swaps the standard last character for the dash used here.
    const std::string reference = testutil::RunCommand(
        "base64 -w0 " + testutil::ShellQuote(path) + " | tr '/' '-'", ok);
    ASSERT_TRUE(ok);
    SCOPED_TRACE(size);

    EXPECT_EQ(Encode(bytes), reference);
    YMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(size));
    // Chunks of 192 bytes put fill characters only at the very end.
    EXPECT_EQ(S(BufferToText(stream, true, true)), "$" + reference);
    // Nothing rewinds the stream between the write and these calls, yet each must give the entire
    // contents.
    EXPECT_EQ(S(BufferToText(stream, true, false)), reference);
    EXPECT_TRUE(BufferToText(stream, false, false).IsEmpty());

    EXPECT_EQ(Decode(YString::ConstructFromAscii(reference.c_str()), false), bytes);
    EXPECT_EQ(Decode(YString::ConstructFromAscii(("$" + reference).c_str()), true), bytes);
  }
}

TEST(Base64Test, BufferToTextOfAnEmptyStream) {
  YMemoryStream stream;
  EXPECT_EQ(BufferToText(stream, true, true), YString("$"));
  EXPECT_TRUE(BufferToText(stream, false, false).IsEmpty());
}

TEST(Base64Test, DecodeStopsAtTheFirstInvalidUnitKeepingCompleteGroups) {
  const struct {
    YString text;
    bool allowHex;
    std::string bytes;
  } cases[] = {
      {"YWJj", false, "abc"},
      {"YWI=", false, "ab"},
      {"YQ", false, "a"},  // no fill
      {"YWI", false, "ab"},
      {"Y", false, ""},  // one value gives nothing
      {"YW\nJj", false, "abc"},
      {"YWJj\r\nZGVm", false, "abc"},
      {"YWJj ZGVm", false, "abc"},
      {"YW/j", false, ""},
      {"YWJjZ/Vm", false, "abc"},
      {"YWI=garbage", false, "ab"},  // '=' ends the text
      {"YQ==YWJj", false, "a"},
      {"=", false, ""},
      {"\n\n", false, ""},
      {"$YWJj", false, ""},  // without allowHex '$' is an invalid first unit
      {"$YWJj", true, "abc"},
      {"$", true, ""},
      {"", true, ""},
      {"", false, ""},
      {"616263", true, "abc"},
      {"616", true, "a"},  // an odd last unit is ignored
      {"fFa0", true, "\xFF\xA0"},
  };
  // How the text ends decides what happens to an incomplete group. At '=' or the end of the text
  // its whole bytes are kept: "YWI" holds 18 bits and gives two bytes. At an invalid unit the
  // group is dropped: "YW/j" gives nothing, although "YW" alone would give "a".
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.text, c.allowHex), c.bytes) << S(c.text) << " " << c.allowHex;
  }
  // Units above 255 are invalid, never an index into the table.
  EXPECT_EQ(Decode(YString(u"YWJj\u0141ZGVm"), false), "abc");
  // The low bytes of U+0141 and U+FF59 are 'A' and 'Y', so a decoder that narrowed units to eight
  // bits would read on instead of stopping.
  EXPECT_EQ(Decode(YString(u"$YWJj\uFF59ZGVm"), true), "abc");
}

TEST(Base64Test, HexDigitsThrowAtTheFirstNonDigitAfterWritingTheEarlierPairs) {
  // U+0663 is a digit in Unicode and its low byte is 'c', a hexadecimal digit, but neither may
  // make it count as one. Both texts fail in the third pair, after "ab" has been written.
  for (const YString& text : {YString("6162x3"), YString(u"6162\u0663\u0663")}) {
    YMemoryStream out;
    try {
      Base64Decode(out, text, true);
      ADD_FAILURE() << "no exception for " << S(text);
    } catch (const YException& e) {
      EXPECT_EQ(e.message, YString("Invalid character to be converted to a number."));
      EXPECT_EQ(e.code, kErrorGeneral);
      EXPECT_TRUE(e.context.IsEmpty());
    }
    EXPECT_EQ(Contents(out), "ab");
  }
}

TEST(Base64Test, ArbitraryTextNeverBreaksTheDecoder) {
  std::mt19937 random(7);
  const char16_t pool[] = u"AZaz09+-=/$\n\r \u0100\uFFFF";
  for (int round = 0; round < 2000; ++round) {
    std::u16string units(random() % 40, u'A');
    for (char16_t& u : units) {
      // One unit in four is any 16-bit value, the others come from the pool; the - 1 leaves out
      // the literal's terminating NUL.
      u = random() % 4 == 0 ? static_cast<char16_t>(random())
                            : pool[random() % (sizeof(pool) / sizeof(pool[0]) - 1)];
    }
    const YString text(units.data(), static_cast<int32_t>(units.size()));
    YMemoryStream out;
    const int32_t n = Base64Decode(out, text, false);
    EXPECT_EQ(n, out.GetSize());
    // Four units carry at most three bytes; adding 3 before the division allows for a last,
    // incomplete group.
    EXPECT_LE(n, 3 * (text.GetLength() + 3) / 4);
  }
}

}  // namespace
