/*
 * Exercises the YXmlItem reader and writer on in-memory documents, and compares items, error
 * messages and exact output bytes with expected values. The helpers at the top move bytes in and
 * out of a YMemoryStream, so a test can read, write and read again without files. Reader tests
 * come first, then writer tests, then round trips over pseudo-random trees with fixed seeds, which
 * repeat the same input on each run. Some round trips also write files into a temporary folder and
 * compare the tree with what xmllint and Python reference scripts make of them.
 */
#include "io/yxmltext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "file_test_util.h"
#include "io/ycompressedstream.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "reference_script.h"
#include "text_util.h"

namespace {

using testutil::S;
using testutil::U;

// Reads one document from a byte string. Whatever the item held before is replaced, and a
// YException from the reader passes through to the caller.
void ReadFromBytes(YXmlItem& item, const std::string& bytes) {
  YMemoryStream stream;
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Reading starts at the current stream position, which the write has left behind the last byte.
  stream.Seek(0, 0);
  YXmlItem::ReadXml(item, stream);
}

// Copies the whole buffer whatever the stream position is, so no seek is needed after writing, and
// the result outlives the stream.
std::string StreamBytes(YMemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.GetData()),
                     static_cast<size_t>(stream.GetSize()));
}

std::string WriteToBytes(const YXmlItem& item, bool compact, bool compress = false) {
  YMemoryStream stream;
  YXmlItem::WriteXml(item, stream, compress, compact);
  return StreamBytes(stream);
}

// Outcome of one read attempt. The initial code -1 differs from 0 and 256, the codes the tests
// expect, so a read that did not throw can't pass for either.
struct Failure {
  bool thrown = false;
  std::string message;
  int32_t code = -1;
};

// Reads into an item that already has a name, so the checks in the handler show that the reader
// clears old content when it fails. If nothing is thrown, the result keeps thrown == false and the
// caller decides whether that is wrong. An exception of another type is not caught and fails the
// test.
Failure ReadFailure(const std::string& bytes) {
  Failure f;
  YXmlItem item;
  item.name = "old";
  try {
    ReadFromBytes(item, bytes);
  } catch (const YException& e) {
    f.thrown = true;
    f.message = S(e.message);
    f.code = e.code;
    // Nothing half-built stays behind.
    EXPECT_TRUE(item.name.IsEmpty()) << bytes;
    EXPECT_EQ(item.subItems.first, nullptr) << bytes;
    EXPECT_EQ(item.attributes.first, nullptr) << bytes;
  }
  return f;
}

// Returns the text form of the first attribute with exactly this name. A missing name records a
// non-fatal failure and gives an empty string, so the rest of the test still runs.
std::string Attribute(const YXmlItem& item, const char* name) {
  for (const YXmlAttribute* n = item.attributes.first; n != nullptr; n = n->next) {
    if (S(YString(n->key.name)) == name) return S(n->value.ToString());
  }
  ADD_FAILURE() << "no attribute " << name;
  return {};
}

// Names of the direct children in sibling order; deeper items are not visited.
std::vector<std::string> ChildNames(const YXmlItem& item) {
  std::vector<std::string> names;
  for (const YXmlItem* c = item.subItems.first; c != nullptr; c = c->next) names.push_back(S(c->name));
  return names;
}

// ---- reader ----

TEST(XmlReader, AttributesTextAndChildren) {
  YXmlItem item;
  ReadFromBytes(item, "<a x=1 y='2'/>");
  EXPECT_EQ(S(item.name), "a");
  EXPECT_EQ(item.attributes.count, 2);
  EXPECT_EQ(Attribute(item, "x"), "1");
  // Only double quotes delimit a value. Single quotes belong to an unquoted value, so y='2' gives
  // three characters.
  EXPECT_EQ(Attribute(item, "y"), "'2'");

  // The two spaces, the line feed and the tab form one run of blanks, which becomes a single
  // space.
  ReadFromBytes(item, "<a>one  \n\ttwo</a>");
  EXPECT_EQ(S(item.value.ToString()), "one two");
  EXPECT_EQ(item.attributes.count, 0);

  // Text on both sides of a child is joined into the one value of the item with a space between,
  // so the child's place within the text is not kept.
  ReadFromBytes(item, "<a>x<b/>y</a>");
  EXPECT_EQ(S(item.value.ToString()), "x y");
  EXPECT_EQ(ChildNames(item), std::vector<std::string>{"b"});
  EXPECT_EQ(item.subItems.first->parent, &item);

  // A line feed given as a reference is still trimmed at the end of element text, while inside an
  // attribute value it stays.
  ReadFromBytes(item, "<a>&#10;x</a>");
  EXPECT_EQ(S(item.value.ToString()), "x");
  ReadFromBytes(item, "<a v=\"p&#10;q\"/>");
  EXPECT_EQ(Attribute(item, "v"), "p\nq");

  // Inside CDATA the tags and references stay literal, but the blank rule still holds: the ends
  // are trimmed and the three inner spaces become one.
  ReadFromBytes(item, "<a><![CDATA[ <b>   &amp; ]]></a>");
  EXPECT_EQ(S(item.value.ToString()), "<b> &amp;");
  // A bracket section that is not CDATA, a comment and a DOCTYPE all vanish. The comment runs up
  // to its "-->", not to the first '>', and the texts around it join with a space.
  ReadFromBytes(item, "<a><![other[ gone ]]>kept<!-- a <comment> -->too<!DOCTYPE x></a>");
  EXPECT_EQ(S(item.value.ToString()), "kept too");

  // Case and accents do not matter to end tags; the second root is never read.
  ReadFromBytes(item, "<A></a>");
  EXPECT_EQ(S(item.name), "A");
  ReadFromBytes(item, "<a/><b/>");
  EXPECT_EQ(S(item.name), "a");
  EXPECT_EQ(item.subItems.count, 0);
  ReadFromBytes(item, "<a/>this is never read <<");
  EXPECT_EQ(S(item.name), "a");

  // Entities: decoded once, so &amp;lt; stays a reference text; names fold.
  ReadFromBytes(item, "<a v=\"&amp;lt; &LT; &#9;&#x41;\">&quot;&apos;&gt;</a>");
  EXPECT_EQ(Attribute(item, "v"), "&lt; < \tA");
  EXPECT_EQ(S(item.value.ToString()), "\"'>");

  // Quoted values keep their spaces exactly; lines inside them join with nothing.
  ReadFromBytes(item, "<?xml version=\"1.0\"?>\n<a\n  v=\"  two  spaces \"\n w=\"ab\ncd\"  >\n</a>");
  EXPECT_EQ(Attribute(item, "v"), "  two  spaces ");
  EXPECT_EQ(Attribute(item, "w"), "abcd");
  EXPECT_TRUE(item.value.IsEmpty());

  // A stray "<" before a delimiter is dropped with it.
  ReadFromBytes(item, "<a>x << y</a>");
  EXPECT_EQ(S(item.value.ToString()), "x y");
}

TEST(XmlReader, ReadReplacesOldContent) {
  YXmlItem item;
  ReadFromBytes(item, "<a k=\"1\"><b/></a>");
  ReadFromBytes(item, "<c/>");
  EXPECT_EQ(S(item.name), "c");
  EXPECT_EQ(item.subItems.count, 0);
  EXPECT_EQ(item.attributes.count, 0);
  // An item that had a name before still learns that a document holds no element.
  Failure f = ReadFailure("<?xml version=\"1.0\"?>");
  EXPECT_EQ(f.message, "The XML does not contain any elements.");
}

TEST(XmlReader, EncodingDeclarationSwitchesCodec) {
  // The declaration and its line feed are written as single bytes, and the UTF-16 units start
  // right behind them. The reader therefore has to change its codec exactly at the end of that
  // line.
  std::string bytes = "<?xml version=\"1.0\" ENCODING=\"utf-16\"?>\n";
  // Low byte first, so U+20AC becomes AC 20. Wrapping the literal in a std::u16string keeps its
  // terminating zero unit out of the loop, which a range over the bare array would include.
  for (char16_t u : std::u16string(u"<a v=\"\u00e9\u20ac\">x</a>\n")) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  YXmlItem item;
  ReadFromBytes(item, bytes);
  EXPECT_EQ(S(item.name), "a");
  EXPECT_EQ(Attribute(item, "v"), "é€");
  EXPECT_EQ(S(item.value.ToString()), "x");

  Failure f = ReadFailure("<?xml encoding=\"no-such-thing\"?><a/>");
  EXPECT_TRUE(f.thrown);
  EXPECT_EQ(f.message, "No codec found for encoding no-such-thing.");
}

TEST(XmlReader, ErrorsCarryTheirMessages) {
  struct Case {
    std::string input;
    std::string message;
    int32_t code;
  };
  // Messages that start with "Invalid file contents." come with code 256, all others here with 0.
  // Text outside an element is quoted up to 32 characters: the 36 characters before the space are
  // cut after "012345", which is 26 letters and 6 digits.
  const std::vector<Case> cases = {
      {"", "Error parsing a XML file.", 0},
      {"   \n  ", "Error parsing a XML file.", 0},
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", "The XML does not contain any elements.", 0},
      {"<!-- only a comment -->", "The XML does not contain any elements.", 0},
      {"word", "Text outside of any element. 'word'", 0},
      {"abcdefghijklmnopqrstuvwxyz0123456789 <a/>",
       "Text outside of any element. 'abcdefghijklmnopqrstuvwxyz012345'", 0},
      {"<a></b>", "Invalid file contents. Invalid closing element name.", 256},
      {"<a><b></a></b>", "Invalid file contents. Invalid closing element name.", 256},
      {"<a></a x>", "Invalid file contents. Invalid closing element syntax. 'a'", 256},
      {"<a></>", "Invalid file contents. Invalid closing element syntax. '>'", 256},
      {"<a><", "Invalid file contents. No element name found. ' '", 256},
      {"<a ? x>", "Invalid file contents. Invalid special element sequence. ' '", 256},
      {"<a ?>", "Invalid file contents. Invalid special element sequence. '?'", 256},
      {"<a x y=1/>", "Invalid file contents. Invalid character found where attribute was expected. ' '",
       256},
      {"<a x/>", "Invalid file contents. Invalid character found where attribute was expected. '/'",
       256},
      {"<a x=1 !>", "Invalid file contents. Special character found where attribute was expected. '!'",
       256},
      {"<a /x>", "Invalid file contents. Invalid element finishing sequence. 'x'", 256},
      {"<a x=\"unended/>", "Invalid file contents. No ending delimiter found.", 256},
      {"<a x=>", "Invalid file contents. No attribute value found. 'x'", 256},
      {"<a><!-- never ended", "Invalid file contents. No ending delimiter found.", 256},
      {"<a><![CDATA[ never ended", "Invalid file contents. No ending delimiter found.", 256},
      {"<a><!DOCTYPE never ended", "Invalid file contents. No ending delimiter found.", 256},
      {"</a>", "Invalid file contents. Closing element without an open element. 'a'", 256},
      // Cut off: the open elements are no document.
      {"<a><b>", "Invalid file contents. Element is not closed. 'b'", 256},
      {"<a>text", "Invalid file contents. Element is not closed. 'a'", 256},
      {"<a", "Invalid file contents. No ending delimiter found.", 256},
      {"<a x=\"1\"", "Invalid file contents. No ending delimiter found.", 256},
      {"<a x=", "Invalid file contents. No ending delimiter found.", 256},
      {"<a x", "Invalid file contents. Invalid character found where attribute was expected. ' '", 256},
  };
  for (const Case& c : cases) {
    const Failure f = ReadFailure(c.input);
    EXPECT_TRUE(f.thrown) << c.input;
    EXPECT_EQ(f.message, c.message) << c.input;
    EXPECT_EQ(f.code, c.code) << c.input;
  }
}

// Hand-edited files say "R&D" and "Rock & Roll": an '&' that begins no reference is text.
TEST(XmlReader, AmpersandsThatBeginNoReferenceStay) {
  struct Case {
    std::string element;
    std::u16string value;
  };
  // "&#10" is accepted without its ';' but "&#65" is not, so "&#10x" gives a line feed and an x
  // while "&#65" stays text. The line feed after the space survives because it came from a
  // reference; a raw one would be merged into the blank run.
  const std::vector<Case> cases = {
      {"R&D", u"R&D"},
      {"Rock & Roll", u"Rock & Roll"},
      {"&", u"&"},
      {"&unknown;", u"&unknown;"},
      {"&AMP; &unknown; &lt", u"& &unknown; <"},
      // A name of the table counts without its ';', but the unit after it is not taken.
      {"&amp &ampx &LTb &gt;;", u"& &x <b >;"},
      {"&am; &l &#;", u"&am; &l &#;"},
      // Numeric references of no character stay; a complete one is never read as "&#10".
      {"&#0; &#xD800; &#x110000; &#65", u"&#0; &#xD800; &#x110000; &#65"},
      {"&#100; &#10x", u"d \nx"},
      // Earlier forms read as before.
      {"x&#9;&#13;&#10;y &#x41;&amp;lt;", u"x\t\r\ny A&lt;"},
  };
  for (const Case& c : cases) {
    YXmlItem item;
    ReadFromBytes(item, "<a>" + c.element + "</a>");
    EXPECT_EQ(item.value.ToString(), YString(c.value.data(), static_cast<int32_t>(c.value.size())))
        << c.element;
    // Attribute values follow the same rule, quoted or not.
    ReadFromBytes(item, "<a v=\"" + c.element + "\"/>");
    const YXmlAttribute* v = item.attributes.Find("v");
    // Ends the test here when the attribute is missing, since the next check dereferences the
    // pointer.
    ASSERT_NE(v, nullptr) << c.element;
    EXPECT_EQ(v->value.ToString(), YString(c.value.data(), static_cast<int32_t>(c.value.size())))
        << c.element;
  }
  YXmlItem item;
  // Unquoted values: the '/' ends the second one, so "&bogus;" is kept whole and the element still
  // closes.
  ReadFromBytes(item, "<a v=R&D w=&bogus;/>");
  EXPECT_EQ(Attribute(item, "v"), "R&D");
  EXPECT_EQ(Attribute(item, "w"), "&bogus;");

  // The writer escapes every '&', so what was read comes back as it was.
  ReadFromBytes(item, "<a v=\"R&D &lt\">&AMP; &unknown; &lt R&D</a>");
  for (bool compact : {false, true}) {
    const std::string text = WriteToBytes(item, compact);
    // The incomplete "&lt" was read as '<', so it is written back as the complete reference
    // "&lt;".
    EXPECT_NE(text.find("v=\"R&amp;D &lt;\""), std::string::npos) << text;
    EXPECT_NE(text.find("&amp; &amp;unknown; &lt; R&amp;D"), std::string::npos) << text;
    YXmlItem back;
    ReadFromBytes(back, text);
    EXPECT_EQ(back.Compare(item), 0) << text;
  }
}

// The loops include the bound, so there are levels + 1 elements and the innermost is levels steps
// below the root: Nested(1) gives "<e><e></e></e>".
std::string Nested(int levels) {
  std::string s;
  for (int i = 0; i <= levels; ++i) s += "<e>";
  for (int i = 0; i <= levels; ++i) s += "</e>";
  return s;
}

TEST(XmlReader, NestingIsLimited) {
  YXmlItem item;
  ReadFromBytes(item, Nested(kMaxXmlDepth));
  int32_t depth = 0;
  // Counts the steps down from the root, which itself is depth 0, so the deepest tree that is
  // accepted has kMaxXmlDepth + 1 elements in a chain.
  for (const YXmlItem* i = &item; i->subItems.first != nullptr; i = i->subItems.first) ++depth;
  EXPECT_EQ(depth, kMaxXmlDepth);

  const Failure f = ReadFailure(Nested(kMaxXmlDepth + 1));
  EXPECT_EQ(f.message, "XML tree is nested too deeply.");
  EXPECT_EQ(f.code, 0);
  // Far deeper input fails the same way without a deep stack.
  std::string deep;
  // None of these elements is closed, so getting the depth message shows that the limit is applied
  // while reading and not after the end of input, where an unclosed element would be reported.
  for (int i = 0; i < 100000; ++i) deep += "<e>";
  EXPECT_EQ(ReadFailure(deep).message, "XML tree is nested too deeply.");
}

const char* kSample =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<root a=\"1\" b=\"two words\">\n"
    "\t<child x=\"&lt;&amp;&gt;\">text &apos;here&apos;</child>\n"
    "\t<!-- note -->\n"
    "\t<empty/>\n"
    "\t<![CDATA[ raw ]]>\n"
    "</root>\n";

TEST(XmlReader, DamagedInputNeverCrashes) {
  const std::string sample = kSample;
  YXmlItem good;
  ReadFromBytes(good, sample);
  // The line breaks and tabs between the children add nothing to the root's value; only the
  // trimmed CDATA text is left.
  EXPECT_EQ(S(good.value.ToString()), "raw");
  EXPECT_EQ(ChildNames(good), (std::vector<std::string>{"child", "empty"}));
  // A long run of '<' yields no element and ends with the same message as empty input.
  EXPECT_EQ(ReadFailure(std::string(200000, '<')).message, "Error parsing a XML file.");
  // 7 is the length of "</root>". The longest prefix tried below is one byte shorter than this and
  // lacks only the final '>'.
  const size_t complete = sample.find("</root>") + 7;
  // Every prefix that stops before the root's end tag is an error.
  for (size_t n = 0; n < complete; ++n) {
    EXPECT_TRUE(ReadFailure(sample.substr(0, n)).thrown) << n;
  }
  // Random damage either fails cleanly or gives a tree.
  std::mt19937 random(7);
  // Each round starts from the intact sample and makes one to four edits: overwrite a byte with a
  // markup character, erase up to eight bytes, or insert an arbitrary byte.
  for (int round = 0; round < 3000; ++round) {
    std::string damaged = sample;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = random() % damaged.size();
      switch (random() % 3) {
        // The literal holds exactly 16 characters, so the index stays inside it and does not reach
        // the terminating zero.
        case 0: damaged[at] = "<>/!\"=?&;[]- \nax"[random() % 16]; break;
        // erase stops at the end of the string, so a count that runs past it is fine.
        case 1: damaged.erase(at, 1 + random() % 8); break;
        default: damaged.insert(at, 1, static_cast<char>(random() % 256)); break;
      }
      // An erase can remove everything, and the next edit would then compute random() % 0.
      if (damaged.empty()) damaged = "<";
    }
    YXmlItem item;
    try {
      ReadFromBytes(item, damaged);
      // A read that returns normally must have produced a root element, and that element must have
      // a name.
      EXPECT_FALSE(item.name.IsEmpty());
    } catch (const YException&) {
    }
  }
}

TEST(XmlReader, AnyCompression) {
  YXmlItem source;
  source.name = "r";
  source.AppendSubItem("c")->value.SetText("hello");
  for (bool compress : {true, false}) {
    YMemoryStream stream;
    // Two filler bytes ahead of the document: the reader has to start at the current position, 2,
    // and not at the start of the stream.
    stream.Write("xx", 2);
    YXmlItem::WriteXml(source, stream, compress, false);
    stream.Seek(2, 0);
    YXmlItem item;
    YXmlItem::ReadXmlAnyCompression(item, stream);
    EXPECT_EQ(item.Compare(source), 0) << compress;
  }
  YMemoryStream bad;
  bad.Write("<a>", 3);
  bad.Seek(0, 0);
  YXmlItem item;
  // "<a>" is neither a compressed stream nor a complete document, so no way of reading it
  // succeeds.
  EXPECT_THROW(YXmlItem::ReadXmlAnyCompression(item, bad), YException);
}

// ---- writer ----

TEST(XmlWriter, Layouts) {
  YXmlItem a;
  a.name = "a";
  // The variant's setters change an existing object, so a lambda called on the spot builds the
  // finished value inside the argument list. The same form is used further down.
  a.SetAttribute("x", [] { YVariant v; v.SetInt32(1); return v; }());
  EXPECT_EQ(WriteToBytes(a, false), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a x=\"1\"/>\n");
  EXPECT_EQ(WriteToBytes(a, true), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a x=\"1\"/>\n");

  YXmlItem r;
  r.name = "r";
  r.value.SetText("v");
  YXmlItem* b = r.AppendSubItem("b");
  b->AppendSubItem("c")->value.SetFloat(0.5f);
  r.AppendSubItem("d");
  // The indented layout puts each tag and each text on a line of its own, one tab per level, with
  // text one level deeper than its tag.
  EXPECT_EQ(WriteToBytes(r, false),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<r>\n\tv\n\t<b>\n\t\t<c>\n\t\t\t0.5\n\t\t</c>\n\t</b>\n\t<d/>\n</r>\n");
  // In the compact layout lines end here only after the root's children and the root itself; c,
  // which is deeper, gets no line break.
  EXPECT_EQ(WriteToBytes(r, true),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<r>v<b><c>0.5</c></b>\n<d/>\n</r>\n");
  YXmlItem back;
  ReadFromBytes(back, WriteToBytes(r, false));
  // The file does not record value types, so the float 0.5 comes back as the text "0.5".
  EXPECT_EQ(back.subItems.first->subItems.first->value.type, kVariantText);
  EXPECT_EQ(S(back.subItems.first->subItems.first->value.ToString()), "0.5");

  // The compressed form is the compact form through zlib.
  const std::string packed = WriteToBytes(r, false, true);
  YMemoryStream in;
  in.Write(packed.data(), static_cast<int64_t>(packed.size()));
  in.Seek(0, 0);
  YZlibStream unpack;
  unpack.Open(&in, false, 0);
  std::string plain;
  char buffer[256];
  // Read may return fewer bytes than asked for, so the loop goes on until it gives zero or a
  // negative count.
  for (int64_t n; (n = unpack.Read(buffer, sizeof buffer)) > 0;) plain.append(buffer, static_cast<size_t>(n));
  // The indented layout was requested for the packed bytes, yet the unpacked result equals the
  // compact one: compression overrides the layout choice.
  EXPECT_EQ(plain, WriteToBytes(r, true));

  // Only the compact layout refuses an empty name.
  YXmlItem unnamed;
  // The indented layout writes an empty name as it is, which turns the childless element into
  // "</>".
  EXPECT_EQ(WriteToBytes(unnamed, false), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n</>\n");
  YMemoryStream sink;
  try {
    YXmlItem::WriteXml(unnamed, sink, false, true);
    ADD_FAILURE() << "no error";
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "XML entity cannot have empty name.");
    EXPECT_EQ(e.code, 0);
  }
}

TEST(XmlWriter, IndentAndWrapping) {
  YXmlItem root;
  root.name = "r";
  YXmlItem* item = &root;
  // Builds a single chain of 40 items below the root, with the text on the deepest.
  for (int d = 1; d <= 40; ++d) item = item->AppendSubItem("n");
  std::string words;
  for (int i = 0; i < 15; ++i) words += (i ? " " : "") + std::string("abcdefghi");
  item->value.SetText(U(words));
  std::istringstream lines(WriteToBytes(root, false));
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  EXPECT_EQ(all[3], "\t\t<n>");
  // Depth 40 would need 40 tabs, but indentation stops growing at 32 for tags and 33 for text.
  EXPECT_EQ(all[41], std::string(32, '\t') + "<n>");
  // Each word with its space takes 10 characters, so spaces stand at 59, 69 and so on. The text
  // breaks at the first space at index 60 or later, which is 69; that space is dropped and the
  // next line starts at 70. The 15 words split into 7, 7 and 1.
  EXPECT_EQ(all[42], std::string(33, '\t') + words.substr(0, 69));
  EXPECT_EQ(all[43], std::string(33, '\t') + words.substr(70, 69));
  EXPECT_EQ(all[44], std::string(33, '\t') + words.substr(140));
  EXPECT_EQ(all[45], std::string(32, '\t') + "</n>");
  YXmlItem back;
  ReadFromBytes(back, WriteToBytes(root, false));
  // The line break and tabs at each wrap collapse to one space on reading, which restores the
  // space that the wrap replaced.
  EXPECT_EQ(back.Compare(root), 0);
}

TEST(XmlWriter, EscapingKeepsContent) {
  YXmlItem a;
  a.name = "a";
  a.SetAttribute("q", [] { YVariant v; v.SetText(U("say \"hi\" 'there'")); return v; }());
  a.value.SetText(U("line\nfeed & <tag>"));
  const std::string text = WriteToBytes(a, true);
  EXPECT_NE(text.find("q=\"say &quot;hi&quot; &apos;there&apos;\""), std::string::npos) << text;
  EXPECT_NE(text.find("line&#10;feed &amp; &lt;tag&gt;"), std::string::npos) << text;
  YXmlItem back;
  ReadFromBytes(back, text);
  EXPECT_EQ(Attribute(back, "q"), "say \"hi\" 'there'");
  EXPECT_EQ(S(back.value.ToString()), "line\nfeed & <tag>");

  // TAB and CR inside element text come back through their numeric references.
  a.value.SetText(U("tab\there cr\rhere"));
  for (bool compact : {false, true}) {
    const std::string written = WriteToBytes(a, compact);
    EXPECT_NE(written.find("tab&#9;here cr&#13;here"), std::string::npos) << written;
    ReadFromBytes(back, written);
    EXPECT_EQ(S(back.value.ToString()), "tab\there cr\rhere");
  }
}

// Builds a string from raw UTF-16 units, so a test can include a lone surrogate, which UTF-8 input
// could not express.
YString Units(const std::u16string& units) {
  return YString(units.data(), static_cast<int32_t>(units.size()));
}

// The reader collapses blank runs in element text and trims its ends, so the writer gives
// every blank that would not come back as a numeric reference.
TEST(XmlWriter, ElementTextReadsBackUnchanged) {
  struct Case {
    std::u16string value;
    std::string written;
    // What the reader gives back when it is not the value: the ends are trimmed whatever
    // is written there.
    std::u16string read;
  };
  // A space directly after another blank becomes a reference, while the first one stays plain:
  // three spaces give " &#32;&#32;". Tabs and other control units are written as references
  // wherever they stand, and a space after a tab counts as following a blank, so "a\t b" gives
  // "a&#9;&#32;b".
  const std::vector<Case> cases = {
      {u"one two", "one two", u""},
      {u"y  x", "y &#32;x", u""},
      {u"a   b", "a &#32;&#32;b", u""},
      {u"a \t b", "a &#9;&#32;b", u""},
      {u"a\t b", "a&#9;&#32;b", u""},
      {u"x\r\ny", "x&#13;&#10;y", u""},
      {u"a\u0011b \u0001\u001F\u000Bc", "a&#17;b &#1;&#31;&#11;c", u""},
      {u" lead", "&#32;lead", u"lead"},
      {u"trail \u0011", "trail &#17;", u"trail"},
      // U+FEFF would be dropped by the line reading, and the UTF-8 writer gives U+10FE01 to
      // U+10FEFF as the raw byte they carry ('<' and '>' here).
      {u"a\uFEFFb", "a&#65279;b", u""},
      {u"a\U0010FE3Cb/\U0010FE3E", "a&#1113660;b/&#1113662;", u""},
      {u"\U0010FE00\U0010FF00\U0001F600", "\xF4\x8F\xB8\x80\xF4\x8F\xBC\x80\xF0\x9F\x98\x80", u""},
  };
  for (const Case& c : cases) {
    YXmlItem a;
    a.name = "a";
    a.value.SetText(Units(c.value));
    const YString expected = Units(c.read.empty() ? c.value : c.read);
    for (bool compact : {true, false}) {
      const std::string first = WriteToBytes(a, compact);
      // Only the compact layout has the text directly between its tags; the indented one puts it
      // on a separate line.
      if (compact) {
        EXPECT_NE(first.find("<a>" + c.written + "</a>"), std::string::npos) << first;
      }
      YXmlItem back;
      ReadFromBytes(back, first);
      EXPECT_EQ(back.value.ToString(), expected) << c.written;
      // A value whose ends were trimmed can't reproduce the first output: "&#32;lead" reads as
      // "lead" and would be written without the reference.
      if (c.read.empty()) {
        EXPECT_EQ(WriteToBytes(back, compact), first);
      }
    }
  }
  // Attribute values keep blanks and control units as they are; only the units that the
  // UTF-8 form cannot carry back become references there.
  YXmlItem a;
  a.name = "a";
  // Two plain spaces and the raw unit 0x11 stay as they are in the quoted value, because blanks
  // are not collapsed there.
  a.SetAttribute("v", [] { YVariant v; v.SetText(Units(u"a  \u0011\uFEFF\U0010FE3C")); return v; }());
  const std::string text = WriteToBytes(a, true);
  EXPECT_NE(text.find("v=\"a  \x11&#65279;&#1113660;\""), std::string::npos) << text;
  YXmlItem back;
  ReadFromBytes(back, text);
  EXPECT_EQ(back.attributes.Find("v")->value.ToString(), Units(u"a  \u0011\uFEFF\U0010FE3C"));

  // The forms that were lost before: a reference among blanks and a control unit.
  ReadFromBytes(back, "<r>y &#32;x &#17;.</r>");
  EXPECT_EQ(back.value.ToString(), Units(u"y  x \u0011."));
  EXPECT_EQ(WriteToBytes(back, true),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>y &#32;x &#17;.</r>\n");
  // Files written before read as they always did.
  ReadFromBytes(back, "<r>\n\ty  x \t z\n</r>");
  EXPECT_EQ(back.value.ToString(), Units(u"y x z"));
}

// Names have no references: a unit that the UTF-8 form cannot carry back in them is written
// as U+FFFD, as a lone surrogate always is, never as the raw byte of U+10FE3C ('<').
TEST(XmlWriter, NamesThatUtf8CannotCarryAreMarked) {
  YXmlItem r;
  r.name = Units(u"r\U0010FE3Cb");
  r.SetAttribute(YHashedName(Units(u"k\U0010FE20\uFEFFv")), [] { YVariant v; v.SetText("1"); return v; }());
  r.AppendSubItem(Units(u"c\xDC00\U0001F600"))->value.SetText("x");
  for (bool compact : {true, false}) {
    const std::string first = WriteToBytes(r, compact);
    // EF BF BD is U+FFFD in UTF-8. The literals are split before "b" because it is a hex digit and
    // would otherwise be taken into the \xBD escape. U+10FE20 is two UTF-16 units but leaves one
    // mark, so the attribute name has two marks in total.
    EXPECT_NE(first.find("<r\xEF\xBF\xBD" "b k\xEF\xBF\xBD\xEF\xBF\xBDv=\"1\">"), std::string::npos)
        << first;
    EXPECT_NE(first.find("</r\xEF\xBF\xBD" "b>"), std::string::npos) << first;
    YXmlItem back;
    ReadFromBytes(back, first);
    EXPECT_EQ(back.name, Units(u"r\uFFFDb"));
    EXPECT_EQ(YString(back.attributes.first->key.name), Units(u"k\uFFFD\uFFFDv"));
    EXPECT_EQ(back.subItems.first->name, Units(u"c\uFFFD\U0001F600"));
    // Once the marks are in the name, writing it again changes nothing.
    EXPECT_EQ(WriteToBytes(back, compact), first);
  }
}

TEST(XmlWriter, WrappingNeverBreaksInsideABlankRun) {
  // 60 characters put the next space at index 60, the first place where a line may break. The
  // cases that need another unit in front of that space drop one x to keep it there.
  const std::string xs(60, 'x');
  struct Case {
    std::string value;
    std::vector<std::string> lines;
  };
  // On reading, a line break with its indentation counts as one space, so a break may replace
  // exactly one. In the first case the space at 60 becomes the break and the second one must
  // follow as "&#32;". Where the space at 60 comes after a tab it is a reference itself, so the
  // text stays on one line although it is longer than 60.
  const std::vector<Case> cases = {
      // The first space at 60 or later is followed by a second one.
      {xs + "  " + "yyy", {xs, "&#32;yyy"}},
      {xs + "   y", {xs, "&#32;&#32;y"}},
      // A space after an escaped unit above 32 is a place to break, after a blank it is not.
      {xs.substr(1) + "< b", {xs.substr(1) + "&lt;", "b"}},
      {xs.substr(1) + "\t b", {xs.substr(1) + "&#9;&#32;b"}},
      {xs + "\t\tz", {xs + "&#9;&#9;z"}},
  };
  for (const Case& c : cases) {
    YXmlItem r;
    r.name = "r";
    r.value.SetText(U(c.value));
    const std::string first = WriteToBytes(r, false);
    std::string expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>\n";
    for (const std::string& line : c.lines) expected += "\t" + line + "\n";
    expected += "</r>\n";
    EXPECT_EQ(first, expected);
    YXmlItem back;
    ReadFromBytes(back, first);
    EXPECT_EQ(S(back.value.ToString()), c.value);
    EXPECT_EQ(WriteToBytes(back, false), first);
  }
}

TEST(XmlWriter, VeryDeepTreesDoNotOverflow) {
  YXmlItem root;
  root.name = "r";
  YXmlItem* item = &root;
  // AppendSubItem returns the new child, so this makes one chain of 200000 levels, too deep for a
  // recursion with one stack frame per level to rely on.
  for (int d = 0; d < 200000; ++d) item = item->AppendSubItem("e");
  item->value.SetText("leaf");
  for (bool compact : {false, true}) {
    // The indented output stays manageable only because indentation is capped: at most 32 tabs per
    // tag gives about 13 million, while one tab per level would need about 40 billion.
    const std::string text = WriteToBytes(root, compact);
    EXPECT_NE(text.find("leaf"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 5), "</r>\n");
    // The reader refuses what it may not nest.
    EXPECT_EQ(ReadFailure(text).message, "XML tree is nested too deeply.");
  }
}

// ---- round trips ----

std::u16string RandomText(std::mt19937& random, bool forAttribute) {
  // The table mixes letters, markup characters, quotes, the space and non-ASCII units, so the
  // texts often look like tags or references without being any.
  static const std::u16string kUnits = u"abcxyz019 &<>\"'\u00e9\u20ac\u4e2d;#=/!?[]-";
  std::u16string text;
  // Most texts have up to 11 picks and about one in eight up to 149, which is long enough to be
  // wrapped. The emoji adds two units for one pick.
  const int length = static_cast<int>(random() % (random() % 8 == 0 ? 150 : 12));
  for (int i = 0; i < length; ++i) {
    const uint32_t pick = random() % 40;
    if (forAttribute && pick == 0) {
      text += u"\t\n\r"[random() % 3];
    } else if (pick == 1) {
      text += u"\U0001F600";
    } else {
      text += kUnits[random() % kUnits.size()];
    }
  }
  // Quoted attribute values keep their blanks, so they can be compared exactly as generated.
  if (forAttribute) return text;
  // Element text is whitespace-collapsed by the format: single spaces between words.
  std::u16string collapsed;
  // Drops leading spaces and the repeats in a run, so "  a  b " becomes "a b " here and "a b"
  // after the loop below.
  for (char16_t u : text) {
    if (u == u' ' && (collapsed.empty() || collapsed.back() == u' ')) continue;
    collapsed += u;
  }
  while (!collapsed.empty() && collapsed.back() == u' ') collapsed.pop_back();
  return collapsed;
}

// Starts with a letter and adds up to five characters, so that other parsers accept the name too:
// XML does not allow a digit, '-' or '.' at the start. The table has 39 characters: 26 letters, 10
// digits and 3 signs.
YString Name(std::mt19937& random) {
  std::string name(1, static_cast<char>('a' + random() % 26));
  const int extra = static_cast<int>(random() % 6);
  for (int i = 0; i < extra; ++i) name += "abcdefghijklmnopqrstuvwxyz0123456789_-."[random() % 39];
  return U(name);
}

void Fill(YXmlItem& item, std::mt19937& random, int depth) {
  const int attributes = static_cast<int>(random() % 4);
  for (int i = 0; i < attributes; ++i) {
    YVariant v;
    const std::u16string t = RandomText(random, true);
    v.SetText(YString(t.data(), static_cast<int32_t>(t.size())));
    // SetAttribute replaces a repeated name, so the names stay unique.
    item.SetAttribute(YHashedName(U("k" + S(Name(random)))), v);
  }
  if (random() % 2) {
    const std::u16string t = RandomText(random, false);
    item.value.SetText(YString(t.data(), static_cast<int32_t>(t.size())));
  }
  // Items at depth 6 get no children, which bounds the recursion: starting from 0, the tree has at
  // most seven levels.
  const int children = depth > 5 ? 0 : static_cast<int>(random() % 4);
  for (int i = 0; i < children; ++i) Fill(*item.AppendSubItem(Name(random)), random, depth + 1);
}

std::string Hex(const std::string& bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  // The unsigned type matters for bytes above 127: a negative char would give a negative index
  // into kDigits. The two bytes of 'é' become "c3a9".
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Turns a tree into lines, parent before children: "E" with depth and name, "A" for each attribute
// in list order, and "T" for the text, written even when it is empty. Values are in hex so that
// line breaks and blanks in them can't disturb the line format. The output is also compared with
// that of xml_dump.py, so both must change together.
void Dump(const YXmlItem& item, int depth, std::string& out) {
  out += "E " + std::to_string(depth) + " " + S(item.name) + "\n";
  for (const YXmlAttribute* n = item.attributes.first; n != nullptr; n = n->next) {
    out += "A " + S(YString(n->key.name)) + " " + Hex(S(n->value.ToString())) + "\n";
  }
  out += "T " + Hex(S(item.value.ToString())) + "\n";
  for (const YXmlItem* c = item.subItems.first; c != nullptr; c = c->next) Dump(*c, depth + 1, out);
}

TEST(XmlRoundTrip, RandomTreesReadBackAndPassOtherParsers) {
  testutil::TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  std::mt19937 random(12345);
  for (int round = 0; round < 40; ++round) {
    YXmlItem tree;
    tree.name = Name(random);
    Fill(tree, random, 0);
    std::string expected;
    Dump(tree, 0, expected);
    // Layout 0 is indented, 1 compact and 2 compressed; the last is read through the function that
    // accepts either form.
    for (int layout = 0; layout < 3; ++layout) {
      const std::string text = WriteToBytes(tree, layout == 1, layout == 2);
      YMemoryStream stream;
      stream.Write(text.data(), static_cast<int64_t>(text.size()));
      stream.Seek(0, 0);
      YXmlItem back;
      if (layout == 2) {
        YXmlItem::ReadXmlAnyCompression(back, stream);
      } else {
        YXmlItem::ReadXml(back, stream);
      }
      std::string got;
      Dump(back, 0, got);
      ASSERT_EQ(got, expected) << "round " << round << " layout " << layout << "\n" << text;
      // The outside parsers start a process per file, so only every fourth round goes to them, and
      // not the compressed bytes: 10 rounds with 2 layouts each give 20 files.
      if (layout == 2 || round % 4 != 0) continue;
      const std::string path = folder / ("t" + std::to_string(round) + "_" + std::to_string(layout) + ".xml");
      testutil::WriteFile(path, text);
      bool ok = false;
      // The redirection brings xmllint's error output into the returned string, so a failure shows
      // its message.
      const std::string lint =
          testutil::RunCommand("xmllint --noout " + testutil::ShellQuote(path) + " 2>&1", ok);
      EXPECT_TRUE(ok) << lint << text;
      EXPECT_EQ(testutil::RunReference("xml_dump.py", {path}), expected) << text;
    }
  }
}

// Element texts over the units that the reader's whitespace rule and the UTF-8 form touch.
std::u16string RandomElementText(std::mt19937& random, bool xml10) {
  // The space stands in the table three times, which makes runs of blanks more likely.
  static const std::u16string kAll =
      u"ab &;#<>  \t\r\n\u0001\u0011\u001F\u00A0\uFEFF\u20AC";
  // With xml10 the last six of the 19 units drop out of the draw, and the remaining 13 are
  // letters, markup signs, spaces, tab, CR and LF.
  const size_t choices = xml10 ? kAll.size() - 6 : kAll.size();
  std::u16string text;
  for (int i = static_cast<int>(random() % 90); i > 0; --i) {
    if (random() % 12 == 0) {
      // One of these two needs a numeric reference in the file, the other goes out as plain UTF-8.
      text += random() % 2 ? u"\U0010FE3C" : u"\U0001F600";
    } else {
      const char16_t unit = kAll[random() % choices];
      // The XML 1.0 subset leaves out the control units (the last six are always allowed).
      text += xml10 && unit > 0 && unit < 32 && unit != 9 && unit != 10 && unit != 13 ? u'x' : unit;
    }
  }
  // The reader trims the ends of element text, whatever is written there.
  while (!text.empty() && text.front() <= 32) text.erase(text.begin());
  while (!text.empty() && text.back() <= 32) text.pop_back();
  return text;
}

TEST(XmlRoundTrip, ElementTextSurvivesWriteReadWrite) {
  std::mt19937 random(2203);
  for (int round = 0; round < 200; ++round) {
    YXmlItem tree;
    tree.name = "r";
    std::vector<YXmlItem*> items = {&tree};
    for (int i = static_cast<int>(random() % 12); i > 0; --i) {
      // Each new item hangs below a random earlier one, so the shape varies from a flat list to a
      // chain. The collected pointers have to stay valid while more items are appended.
      items.push_back(items[random() % items.size()]->AppendSubItem(Name(random)));
    }
    for (YXmlItem* item : items) {
      const std::u16string t = RandomElementText(random, false);
      // Items whose text came out empty keep an unset value; the dump is the same for them after
      // reading.
      if (!t.empty()) item->value.SetText(Units(t));
    }
    std::string expected;
    Dump(tree, 0, expected);
    for (bool compact : {false, true}) {
      const std::string first = WriteToBytes(tree, compact);
      YXmlItem back;
      ReadFromBytes(back, first);
      std::string got;
      Dump(back, 0, got);
      ASSERT_EQ(got, expected) << first;
      // Writing what was read must give the same bytes, so saving a file again without changes
      // leaves it as it was.
      ASSERT_EQ(WriteToBytes(back, compact), first);
    }
  }
}

TEST(XmlRoundTrip, ElementTextWithBlankRunsReadsAlikeInPython) {
  testutil::TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  std::mt19937 random(32);
  YXmlItem tree;
  tree.name = "r";
  std::string expected;
  for (int i = 0; i < 60; ++i) {
    // The XML 1.0 subset is needed because a conforming parser rejects other control characters
    // even as numeric references.
    const std::u16string t = RandomElementText(random, true);
    tree.AppendSubItem("c")->value.SetText(Units(t));
    // One line per child in document order; an empty text still adds an empty line, which keeps
    // the lines aligned with the children.
    expected += Hex(S(Units(t))) + "\n";
  }
  const std::string path = folder / "blanks.xml";
  // The compact layout is required: the indented one would put line breaks and tabs around each
  // text, and other XML parsers keep those as content.
  testutil::WriteFile(path, WriteToBytes(tree, true));
  EXPECT_EQ(testutil::RunReference("xml_child_texts.py", {path}), expected);
}

}  // namespace
