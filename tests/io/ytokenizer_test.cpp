#include "io/ytokenizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "io/ycodec.h"
#include "io/ystream.h"
#include "text_util.h"

using testutil::S;
using testutil::U;

namespace {

// Hands out at most `chunk` bytes per read, so that refills fall anywhere.
class ChunkedStream : public YMemoryStream {
 public:
  explicit ChunkedStream(int64_t chunk) : chunk_(chunk) {}
  int64_t Read(void* buffer, int64_t count) override {
    return YMemoryStream::Read(buffer, count < chunk_ ? count : chunk_);
  }

 private:
  int64_t chunk_;
};

// A stream whose reads fail with an error that is not the end of the data.
class FailingStream : public YMemoryStream {
 public:
  int64_t Read(void*, int64_t) override { ThrowYException("disk on fire", kErrorGeneral); }
};

// A tokenizer with the XML reader's classes over a UTF-8 channel on the given bytes.
struct Reader {
  explicit Reader(const std::string& bytes, int64_t chunk = 1 << 30) : stream(chunk) {
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.Seek(0, 0);
    channel.Open(stream, YCodec::GetUtf8(), false);
    tokenizer.source = &channel;
    tokenizer.SetXmlClasses();
  }
  ChunkedStream stream;
  YTextChannel channel;
  YTextTokenizer tokenizer;
};

// One step of a script: the operation, its argument and the result it must give.
enum Op { kToken, kSymbol, kUntil, kRaw, kCollapse, kToText };
struct Step {
  Op op;
  std::string arg;     // the delimiter (one unit, or the text of kToText)
  std::string result;  // a text, or the symbol; "!throw" for the missing-delimiter error
};

std::string RunStep(YTextTokenizer& t, const Step& step) {
  const char16_t delimiter = step.arg.empty() ? 0 : static_cast<char16_t>(step.arg[0]);
  try {
    switch (step.op) {
      case kToken:
        return S(t.NextToken());
      case kSymbol: {
        const char16_t c = t.NextSymbol();
        return c == 0 ? std::string() : S(YString(&c, 1));
      }
      case kUntil:
        return S(t.ReadUntil(delimiter));
      case kRaw:
        return S(t.ReadToDelimiter(delimiter, false));
      case kCollapse:
        return S(t.ReadToDelimiter(delimiter, true));
      case kToText:
        return S(t.ReadToText(U(step.arg)));
    }
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "Invalid file contents. No ending delimiter found.");
    EXPECT_EQ(e.code, 256);
    EXPECT_TRUE(e.context.IsEmpty());
    EXPECT_TRUE(t.ended) << "ended is set before the error";
    return "!throw";
  }
  return "?";
}

struct ScriptCase {
  const char* input;
  std::vector<Step> steps;
  bool endedAfter;
};

TEST(YTextTokenizerTest, Scripts) {
  const std::vector<ScriptCase> cases = {
      // Markup: a symbol is shown by NextToken and taken by NextSymbol.
      {"<a b=\"",
       {{kToken, "", "<"}, {kSymbol, "", "<"}, {kToken, "", "a"}, {kToken, "", "b"},
        {kSymbol, "", "="}, {kSymbol, "", "\""}},
       false},
      {"<a b=\"", {{kSymbol, "", "<"}, {kToken, "", "a"}, {kToken, "", "b"}, {kSymbol, "", "="},
                   {kSymbol, "", "\""}, {kSymbol, "", ""}, {kToken, "", ""}}, true},
      // A word character is not consumed by NextSymbol.
      {"ab>", {{kSymbol, "", ""}, {kToken, "", "ab"}, {kSymbol, "", ">"}}, false},
      // Separators, empty lines and line ends are skipped; the end gives an empty token.
      {"  \n\n\t word\nnext\xC3\xA9", {{kToken, "", "word"}, {kToken, "", "next\xC3\xA9"},
                                       {kToken, "", ""}}, true},
      {"", {{kToken, "", ""}, {kSymbol, "", ""}, {kUntil, "<", ""}}, true},
      // A word ends at the end of its line.
      {"ab\ncd", {{kToken, "", "ab"}, {kToken, "", "cd"}}, false},

      // ReadUntil collapses every whitespace run into one space.
      {"  hello   world <rest", {{kUntil, "<", " hello world "}, {kToken, "", "rest"}}, false},
      {"hello\nworld<", {{kUntil, "<", "hello world"}}, false},
      {"hello\n<", {{kUntil, "<", "hello "}}, false},
      {"hello\n\n  \n<x", {{kUntil, "<", "hello "}, {kToken, "", "x"}}, false},
      {"<", {{kUntil, "<", ""}}, false},
      {"  <", {{kUntil, "<", " "}}, false},
      {"a<b<", {{kUntil, "<", "a"}, {kUntil, "<", "b"}}, false},
      // The end of the source ends it without an error.
      {"abc  def  ", {{kUntil, "<", "abc def"}, {kUntil, "<", ""}}, true},
      // The line end that the markup stopped at is not whitespace of the text after it.
      {"<a>\ntext<", {{kSymbol, "", "<"}, {kToken, "", "a"}, {kSymbol, "", ">"},
                      {kUntil, "<", "text"}}, false},
      {"<a> \ntext<", {{kSymbol, "", "<"}, {kToken, "", "a"}, {kSymbol, "", ">"},
                       {kUntil, "<", " text"}}, false},

      // Raw runs keep their units and join lines without a separator.
      {"ab\nc>d", {{kRaw, ">", "abc"}, {kToken, "", "d"}}, false},
      {" a  b \t\"rest", {{kRaw, "\"", " a  b \t"}, {kToken, "", "rest"}}, false},
      {">x", {{kRaw, ">", ""}, {kToken, "", "x"}}, false},
      {"abc", {{kRaw, ">", "!throw"}}, true},
      {"a\nb\n", {{kRaw, ">", "!throw"}}, true},
      // A source that has already ended holds no delimiter either.
      {"x", {{kToken, "", "x"}, {kRaw, ">", "!throw"}}, true},

      // Collapsed runs: a line end right after a word gives no space before the delimiter.
      {"word\n>", {{kCollapse, ">", "word"}}, false},
      {"word \n>", {{kCollapse, ">", "word "}}, false},
      {"a  b\n c>d", {{kCollapse, ">", "a b c"}, {kToken, "", "d"}}, false},
      {"a\nb>", {{kCollapse, ">", "a b"}}, false},
      {"  x>", {{kCollapse, ">", " x"}}, false},
      {"a b", {{kCollapse, ">", "!throw"}}, true},

      // ReadToText: the word holding the delimiter gives the units before it; the rest stays.
      {"first sec-->ond rest", {{kToText, "-->", "first sec"}, {kToken, "", "ond"},
                                {kToken, "", "rest"}}, false},
      {"one -->two", {{kToText, "-->", "one"}, {kToken, "", "two"}}, false},
      {"  a\n\n b\n-->", {{kToText, "-->", "a b"}, {kToken, "", ""}}, true},
      {"xxENDyy", {{kToText, "end", "xx"}, {kToken, "", "yy"}}, false},
      {"keep ]]]>", {{kToText, "]]>", "keep ]"}}, false},
      // A delimiter never spans whitespace.
      {"a -- >", {{kToText, "-->", "!throw"}}, true},
      {"", {{kToText, "-->", "!throw"}}, true},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.input);
    Reader r(c.input);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_EQ(RunStep(r.tokenizer, c.steps[i]), c.steps[i].result) << "step " << i;
    }
    EXPECT_EQ(r.tokenizer.ended, c.endedAfter);
  }
}

TEST(YTextTokenizerTest, ClassesComeFromTheTable) {
  YTextTokenizer t;
  t.SetXmlClasses();
  for (int u = 0; u <= 32; ++u) EXPECT_EQ(t.ClassOf(static_cast<char16_t>(u)), 1) << u;
  for (char c : std::string("!\"/<=>")) EXPECT_EQ(t.ClassOf(c), 2) << c;
  for (char c : std::string("?-[]&;'aZ0")) EXPECT_EQ(t.ClassOf(c), 0) << c;
  EXPECT_EQ(t.ClassOf(0x100), 0);
  EXPECT_EQ(t.ClassOf(0xFFFF), 0);

  // Other classes: ',' separates, '+' is a symbol, and the line end still separates.
  YTextTokenizer own;
  own.classes[static_cast<uint8_t>(',')] = YTextTokenizer::kSeparator;
  own.classes[static_cast<uint8_t>('+')] = YTextTokenizer::kSymbol;
  own.classes[0xE9] = YTextTokenizer::kSymbol;
  own.line = U("a b,,c+d\xC3\xA9" "e");
  EXPECT_EQ(S(own.NextToken()), "a b");
  EXPECT_EQ(S(own.NextToken()), "c");
  EXPECT_EQ(own.NextSymbol(), u'+');
  EXPECT_EQ(S(own.NextToken()), "d");
  EXPECT_EQ(own.NextSymbol(), 0xE9);
  EXPECT_EQ(S(own.NextToken()), "e");
  EXPECT_FALSE(own.ended);
  EXPECT_EQ(S(own.NextToken()), "");
  EXPECT_TRUE(own.ended);
}

TEST(YTextTokenizerTest, WithoutSourceOnlyTheLineIsRead) {
  // An 8-bit line reads as Latin-1 units.
  YTextTokenizer t;
  t.SetXmlClasses();
  t.line = "caf\xE9 <b>";
  EXPECT_EQ(t.NextToken(), YString(u"caf\u00E9"));
  EXPECT_EQ(t.NextSymbol(), u'<');
  EXPECT_EQ(S(t.NextToken()), "b");
  EXPECT_EQ(t.NextSymbol(), u'>');
  EXPECT_FALSE(t.ended);
  EXPECT_EQ(t.NextSymbol(), 0);
  EXPECT_TRUE(t.ended);
  // Ended stays set, and the source is not asked again.
  YTextTokenizer u;
  u.line = "x";
  u.position = 1;
  EXPECT_EQ(S(u.ReadUntil('<')), "");
  EXPECT_TRUE(u.ended);
  EXPECT_EQ(S(u.NextToken()), "");
  EXPECT_TRUE(u.ended);
}

TEST(YTextTokenizerTest, StreamErrorsReachTheCaller) {
  FailingStream stream;
  YTextChannel channel;
  channel.Open(stream, YCodec::GetUtf8(), false);
  YTextTokenizer t;
  t.source = &channel;
  t.SetXmlClasses();
  try {
    t.NextToken();
    FAIL() << "no error";
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "disk on fire");
  }
}

// The tokens of a whole text, split by the XML classes all at once: line ends are units
// up to 32 there, so they separate as the tokenizer's line ends do.
std::vector<std::u16string> ReferenceTokens(const std::u16string& text) {
  auto symbol = [](char16_t u) { return std::u16string(u"!\"/<=>").find(u) != std::u16string::npos; };
  std::vector<std::u16string> out;
  size_t i = 0;
  for (;;) {
    while (i < text.size() && text[i] <= 32) ++i;
    if (i == text.size()) return out;
    if (symbol(text[i])) {
      out.emplace_back(1, text[i++]);
      continue;
    }
    const size_t start = i;
    while (i < text.size() && text[i] > 32 && !symbol(text[i])) ++i;
    out.push_back(text.substr(start, i - start));
  }
}

std::u16string Units(const YString& text) {
  std::u16string out;
  for (int32_t i = 0; i < text.GetLength(); ++i) out += text.GetAt(i);
  return out;
}

// Random markup-like text with multi-byte characters, long words and long lines.
std::string RandomDocument(std::mt19937& random, size_t bytes) {
  static const std::vector<std::string> fragments = {
      "a", "bc", "word", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "<", ">", "=", "\"",
      "/", "!", " ", "  ", "\t", "\n", "\n\n", "x1234567890", "?", "-"};
  std::string out;
  while (out.size() < bytes) {
    out += fragments[random() % fragments.size()];
    if (random() % 50 == 0) out += std::string(300 + random() % 900, 'w');
  }
  return out;
}

TEST(YTextTokenizerTest, TokensDoNotDependOnTheRefills) {
  std::mt19937 random(125);
  std::vector<std::string> documents;
  // A three-byte character across the first refill, a word across the second.
  documents.push_back(std::string(1023, ' ') + "\xE2\x82\xAC" "tail " + std::string(1020, 'y') +
                      "z<q");
  for (int i = 0; i < 6; ++i) documents.push_back(RandomDocument(random, 3000 + random() % 4000));
  for (const std::string& document : documents) {
    const std::vector<std::u16string> expected = ReferenceTokens(Units(U(document)));
    for (int64_t chunk : {int64_t{1} << 30, int64_t{1}, int64_t{7}, int64_t{1000}}) {
      SCOPED_TRACE(chunk);
      Reader r(document, chunk);
      std::vector<std::u16string> tokens;
      for (int guard = 0; guard < 100000; ++guard) {
        const YString token = r.tokenizer.NextToken();
        if (token.IsEmpty()) break;
        tokens.push_back(Units(token));
        if (r.tokenizer.ClassOf(token.GetAt(0)) == YTextTokenizer::kSymbol) {
          ASSERT_EQ(r.tokenizer.NextSymbol(), token.GetAt(0));
        }
      }
      EXPECT_TRUE(r.tokenizer.ended);
      EXPECT_EQ(tokens, expected);
    }
  }
}

TEST(YTextTokenizerTest, DelimitedRunsAcrossTheRefills) {
  // A quoted value of 3000 bytes over three lines, its characters cut by the refills.
  std::string value;
  for (int i = 0; value.size() < 1000; ++i) value += (i % 3 == 0) ? "\xF0\x9F\x98\x80" : "a b";
  const std::string document = "x=\"" + value + "\n" + value + "\n" + value + "\" after";
  for (int64_t chunk : {int64_t{1} << 30, int64_t{5}}) {
    Reader r(document, chunk);
    EXPECT_EQ(S(r.tokenizer.NextToken()), "x");
    EXPECT_EQ(r.tokenizer.NextSymbol(), u'=');
    EXPECT_EQ(r.tokenizer.NextSymbol(), u'"');
    EXPECT_EQ(S(r.tokenizer.ReadToDelimiter('"', false)), value + value + value);
    EXPECT_EQ(S(r.tokenizer.NextToken()), "after");
  }
  // Text content and a comment of many lines, collapsed.
  std::string text;
  std::string collapsed;
  for (int i = 0; i < 400; ++i) {
    text += "  w" + std::to_string(i) + "\t\n";
    collapsed += " w" + std::to_string(i);
  }
  Reader r(text + "<!-- " + text + "-->end");
  EXPECT_EQ(S(r.tokenizer.ReadUntil('<')), collapsed + " ");
  EXPECT_EQ(r.tokenizer.NextSymbol(), u'!');
  EXPECT_EQ(S(r.tokenizer.ReadToText("-->")), "--" + collapsed);
  EXPECT_EQ(S(r.tokenizer.NextToken()), "end");
}

TEST(YTextTokenizerTest, BadInputNeverCrashes) {
  std::mt19937 random(2125);
  const std::u16string alphabet = u"ab <>=\"!/\t-]x\u00E9\u20AC\U0001F600\uFFFF";
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const size_t n = random() % 3000;
    for (size_t i = 0; i < n; ++i) {
      bytes += random() % 4 == 0 ? static_cast<char>(random() % 256)
                                 : static_cast<char>("ab <>=\"!/\n-]x"[random() % 13]);
    }
    Reader r(bytes, 1 + random() % 2000);
    YTextTokenizer& t = r.tokenizer;
    if (round % 3 == 0) {
      for (uint8_t& c : t.classes) c = static_cast<uint8_t>(random() % 4);
    }
    if (round % 5 == 0) {
      // No source, a line set by hand and a position out of range.
      t.source = nullptr;
      std::u16string line;
      for (size_t i = random() % 200; i > 0; --i) line += alphabet[random() % alphabet.size()];
      t.line = YString(line.data(), static_cast<int32_t>(line.size()));
      t.position = static_cast<int32_t>(random() % 300) - 50;
    }
    bool wasEnded = false;
    for (int step = 0; step < 200; ++step) {
      const char16_t delimiter = alphabet[random() % alphabet.size()];
      try {
        switch (random() % 6) {
          case 0: t.NextToken(); break;
          case 1: t.NextSymbol(); break;
          case 2: t.ReadUntil(delimiter); break;
          case 3: t.ReadToDelimiter(delimiter, random() % 2 == 0); break;
          case 4: t.ReadToText(YString(&delimiter, 1)); break;
          default: t.ReadToText(random() % 2 ? YString("-->") : YString()); break;
        }
      } catch (const YException& e) {
        EXPECT_EQ(e.code, 256);
      }
      ASSERT_GE(t.position, 0);
      if (!t.ended) {
        ASSERT_LE(t.position, t.line.GetLength());
      }
      ASSERT_TRUE(t.ended || !wasEnded) << "ended stays set";
      wasEnded = t.ended;
    }
  }
}

}  // namespace
