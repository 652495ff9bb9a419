#include "io/yxmlescaper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/ymemorybuffer.h"
#include "io/ycodec.h"
#include "io/ystream.h"
#include "io/ytokenizer.h"
#include "reference_script.h"
#include "text_util.h"

using testutil::S;
using testutil::U;

namespace {

YString Units(const std::u16string& units) {
  return YString(units.data(), static_cast<int32_t>(units.size()));
}

// The three ways of escaping must agree; the lookup's result is returned.
YString EscapeAllWays(const YString& text) {
  YXmlEscaper plain;
  YXmlEscaper fast;
  fast.BuildLookup();
  const YString a = plain.Escape(text);
  const YString b = fast.Escape(text);
  EXPECT_EQ(a, b) << "with and without the lookup";
  EXPECT_EQ(EscapeXmlText(text), b);
  return b;
}

TEST(YXmlEscaperTest, EntityTable) {
  const YXmlEntity* table = GetXmlEntities();
  const std::vector<std::pair<int32_t, std::string>> expected = {
      {38, "amp"}, {60, "lt"}, {62, "gt"}, {39, "apos"}, {34, "quot"}, {10, "#10"}};
  ASSERT_EQ(kXmlEntityCount, 6);
  for (int32_t i = 0; i < kXmlEntityCount; ++i) {
    EXPECT_EQ(table[i].character, expected[i].first);
    EXPECT_EQ(S(table[i].name), expected[i].second);
    EXPECT_TRUE(table[i].name.IsNarrow());
  }
  YXmlEscaper escaper;
  EXPECT_EQ(escaper.count, 6);
  EXPECT_EQ(escaper.entities, table);
  EXPECT_TRUE(escaper.lookup == nullptr);
}

TEST(YXmlEscaperTest, TableAndEscaperAreSharedAcrossThreads) {
  std::vector<const YXmlEntity*> seen(8, nullptr);
  std::vector<std::string> escaped(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      seen[i] = GetXmlEntities();
      escaped[i] = S(EscapeXmlText(U("a<b&\"c\"")));
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i], GetXmlEntities());
    EXPECT_EQ(escaped[i], "a&lt;b&amp;&quot;c&quot;");
  }
}

TEST(YXmlEscaperTest, BuildLookup) {
  YXmlEscaper escaper;
  escaper.BuildLookup();
  const YXmlEscapeLookup* first = escaper.lookup.get();
  ASSERT_NE(first, nullptr);
  const std::vector<std::pair<int, std::string>> references = {
      {38, "&amp;"}, {60, "&lt;"}, {62, "&gt;"}, {39, "&apos;"},
      {34, "&quot;"}, {10, "&#10;"}, {9, "&#9;"}, {13, "&#13;"}};
  int flagged = 0;
  for (int u = 0; u < 256; ++u) {
    if (!first->flags[u]) {
      EXPECT_TRUE(first->references[u].IsEmpty()) << u;
      continue;
    }
    ++flagged;
    bool known = false;
    for (const auto& [unit, reference] : references) {
      if (unit != u) continue;
      known = true;
      EXPECT_EQ(S(first->references[u]), reference);
    }
    EXPECT_TRUE(known) << u;
  }
  EXPECT_EQ(flagged, 8);
  // Rebuilding drops the old block (the sanitizer sees a leak otherwise).
  escaper.BuildLookup();
  EXPECT_EQ(S(escaper.Escape("<")), "&lt;");
}

TEST(YXmlEscaperTest, Escape) {
  struct Case {
    std::u16string text;
    std::string escaped;
  };
  const std::vector<Case> cases = {
      {u"", ""},
      {u"plain text", "plain text"},
      {u"&", "&amp;"},
      {u"<>", "&lt;&gt;"},
      {u"it's \"so\"", "it&apos;s &quot;so&quot;"},
      {u"a\nb", "a&#10;b"},
      {u"\t\r\n", "&#9;&#13;&#10;"},
      {u"&amp;", "&amp;amp;"},
      {u"&#10;", "&amp;#10;"},
      // Units above 255 and every other control unit are copied.
      {u"\u00E9\u0100\u0126\u2026\u20AC\U0001F600\uFFFF\u0001\u001F ", ""},
      // What the UTF-8 form would not give back: U+FEFF (dropped when read) and U+10FE01 to
      // U+10FEFF (written as the raw byte they carry). Their neighbours and halves are copied.
      {u"a\uFEFFb\U0010FE01\U0010FE3C\U0010FEFF", "a&#65279;b&#1113601;&#1113660;&#1113855;"},
      {u"\U0010FE00\U0010FF00\xDBFFx\xDE41\xDBFF", ""},
  };
  for (const Case& c : cases) {
    const YString text = Units(c.text);
    const std::string expected = c.escaped.empty() ? S(text) : c.escaped;
    EXPECT_EQ(S(EscapeAllWays(text)), expected) << S(text);
  }
  // A long text goes through the staging buffer many times over.
  std::u16string longText;
  std::string longEscaped;
  for (int i = 0; i < 5000; ++i) {
    longText += u"x&\u20AC";
    longEscaped += "x&amp;\xE2\x82\xAC";
  }
  EXPECT_EQ(S(EscapeAllWays(Units(longText))), longEscaped);
  // An 8-bit text escapes the same.
  EXPECT_EQ(S(EscapeAllWays("a<\xE9")), "a&lt;\xC3\xA9");
}

TEST(YXmlEscaperTest, Unescape) {
  struct Case {
    const char* text;
    std::u16string unescaped;
  };
  const std::vector<Case> cases = {
      {"&AMP;", u"&"},
      {"&lt;", u"<"},
      {"&#10;", u"\n"},
      {"&gt;&apos;&quot;", u">'\""},
      {"&LT;&Quot;", u"<\""},
      // Names compare without regard to accents too.
      {"&\xC3\xA1mp;", u"&"},
      // The search goes on after the character put in.
      {"&amp;lt;", u"&lt;"},
      {"&&lt;", u"&<"},
      // Names outside the table, a name without ';', a lone '&'.
      {"&copy;", u"&copy;"},
      {"&ampx", u"&ampx"},
      {"&amp", u"&amp"},
      {"&", u"&"},
      {"a & b", u"a & b"},
      {"&am;", u"&am;"},
      // Numeric references.
      {"&#9;&#13;", u"\t\r"},
      {"&#65;&#x41;&#x4a;&#x4A;", u"AAJJ"},
      {"&#010;", u"\n"},
      {"&#128512;&#x1F600;", u"\U0001F600\U0001F600"},
      {"&#x10FFFF;", u"\U0010FFFF"},
      {"&#0;", u"&#0;"},
      {"&#xD800;", u"&#xD800;"},
      {"&#x110000;", u"&#x110000;"},
      {"&#99999999999999999999;", u"&#99999999999999999999;"},
      {"&#;&#x;&#X41;&#65&#6 5;&#-1;", u"&#;&#x;&#X41;&#65&#6 5;&#-1;"},
      {"&#x&#65;", u"&#xA"},
  };
  YXmlEscaper escaper;
  for (const Case& c : cases) {
    EXPECT_EQ(escaper.Unescape(U(c.text)), Units(c.unescaped)) << c.text;
  }
  // 8-bit texts are read as Latin-1.
  EXPECT_EQ(escaper.Unescape("\xE9&lt;"), YString(u"\u00E9<"));
  EXPECT_EQ(escaper.Unescape("no references"), YString("no references"));
}

// A random text over the characters that matter to escaping.
std::u16string RandomText(std::mt19937& random, size_t length) {
  static const std::u16string alphabet =
      u"&<>'\"\n\t\r#;xX0123456789aAmMpPlLtTgGoOsSqQuU \u00E1\u00E9\u20AC\U0001F600";
  std::u16string out;
  for (size_t i = 0; i < length; ++i) {
    out += random() % 8 == 0 ? static_cast<char16_t>(random() % 0x10000)
                             : alphabet[random() % alphabet.size()];
  }
  return out;
}

TEST(YXmlEscaperTest, EscapeThenUnescapeIsTheIdentity) {
  std::mt19937 random(2125);
  YXmlEscaper escaper;
  for (int round = 0; round < 2000; ++round) {
    const YString text = Units(RandomText(random, random() % 80));
    const YString escaped = EscapeAllWays(text);
    ASSERT_EQ(escaper.Unescape(escaped), text) << S(text);
  }
  // Texts that look like references themselves.
  for (const char* text : {"&amp;", "&#10;", "&#x41;", "&lt;&gt;", "&&;;", "&#9;&#13;"}) {
    EXPECT_EQ(S(escaper.Unescape(EscapeAllWays(U(text)))), text);
  }
}

TEST(YXmlEscaperTest, UnescapeOfAnyTextNeverCrashes) {
  std::mt19937 random(17);
  YXmlEscaper escaper;
  for (int round = 0; round < 3000; ++round) {
    const YString text = Units(RandomText(random, random() % 40));
    const YString once = escaper.Unescape(text);
    // Decoding only ever shortens a text.
    EXPECT_LE(once.GetLength(), text.GetLength());
  }
}

// ---- through real XML ----

// Random values of characters that XML 1.0 can hold.
std::u16string RandomXmlValue(std::mt19937& random) {
  static const std::u16string alphabet =
      u"&<>'\"\n\t\r#;x09aZ  .=/!?-\u00E9\u00FF\u0100\u20AC\uD7FF\uE000\uFFFD";
  std::u16string out;
  for (size_t i = random() % 30; i > 0; --i) {
    if (random() % 10 == 0) {
      out += u"\U0001F600";
    } else {
      out += alphabet[random() % alphabet.size()];
    }
  }
  return out;
}

TEST(YXmlEscaperTest, EscapedValuesReadBackThroughXmllint) {
  std::mt19937 random(3);
  std::vector<YString> values = {"", "plain", U("a  b\t\tc\r\nd "), U("&amp; &#10; ]]> --")};
  while (values.size() < 24) values.push_back(Units(RandomXmlValue(random)));

  YXmlEscaper escaper;
  escaper.BuildLookup();
  std::string document = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>\n";
  for (const YString& value : values) {
    const std::string escaped = S(escaper.Escape(value));
    document += "<x a=\"" + escaped + "\">" + escaped + "</x>\n";
  }
  document += "</r>\n";

  const testutil::TempFile written(document);
  ASSERT_TRUE(written.ok);
  const std::string file = testutil::ShellQuote(written.path);

  bool ok = false;
  const std::string complaints = testutil::RunCommand("xmllint --noout " + file + " 2>&1", ok);
  EXPECT_TRUE(ok) << complaints;
  for (size_t i = 0; ok && i < values.size(); ++i) {
    for (const std::string& expression :
         {"string(//x[" + std::to_string(i + 1) + "]/@a)",
          "string(//x[" + std::to_string(i + 1) + "])"}) {
      bool ran = false;
      std::string read = testutil::RunCommand(
          "xmllint --xpath " + testutil::ShellQuote(expression) + " " + file, ran);
      // xmllint ends what it prints with a line feed.
      if (!read.empty() && read.back() == '\n') read.pop_back();
      EXPECT_TRUE(ran) << expression;
      EXPECT_EQ(read, S(values[i])) << expression;
    }
  }
}

TEST(YXmlEscaperTest, EscapedAttributeValuesReadBackThroughTheTokenizer) {
  // An attribute value is a raw run up to the closing quote, so it comes back unit for
  // unit, also with blank runs, tabs, line feeds and carriage returns.
  std::mt19937 random(8);
  YXmlEscaper escaper;
  escaper.BuildLookup();
  for (int round = 0; round < 200; ++round) {
    const YString value = Units(RandomXmlValue(random));
    const std::string document = "<x a=\"" + S(escaper.Escape(value)) + "\"/>\n";
    YMemoryStream stream;
    stream.Write(document.data(), static_cast<int64_t>(document.size()));
    stream.Seek(0, 0);
    YTextChannel channel;
    channel.Open(stream, YCodec::GetUtf8(), false);
    YTextTokenizer t;
    t.source = &channel;
    t.SetXmlClasses();
    ASSERT_EQ(t.NextSymbol(), u'<');
    ASSERT_EQ(S(t.NextToken()), "x");
    ASSERT_EQ(S(t.NextToken()), "a");
    ASSERT_EQ(t.NextSymbol(), u'=');
    ASSERT_EQ(t.NextSymbol(), u'"');
    ASSERT_EQ(escaper.Unescape(t.ReadToDelimiter('"', false)), value) << S(value);
    ASSERT_EQ(t.NextSymbol(), u'/');
    ASSERT_EQ(t.NextSymbol(), u'>');
  }
}

}  // namespace
