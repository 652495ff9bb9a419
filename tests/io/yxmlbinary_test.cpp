/*
 * Tests the binary (YBX) form of YXmlItem trees in both directions, and the loader that also
 * accepts compressed, base64 and XML text input. Small helpers turn literals, trees and hex into
 * byte vectors, so that a test can compare written bytes exactly or feed damaged ones through a
 * memory stream. Reading is checked twice where it matters: through a stream, and through a block
 * of exactly the input's size. The text reader and writer and the DisableYBX flag are shared
 * global state, so tests change them through scope objects that put them back on exit.
 */
#include "io/yxmlbinary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/ybase64.h"
#include "core/ydatarange.h"
#include "core/yexception.h"
#include "file_test_util.h"
#include "io/ycompressedstream.h"
#include "io/ystream.h"
#include "reference_script.h"
#include "text_util.h"

namespace {

using testutil::S;
using testutil::U;
using Bytes = std::vector<uint8_t>;
using namespace std::string_literals;

Bytes Magic() { return Bytes(kYbxMagic, kYbxMagic + 4); }

// The magic followed by a command sequence given as text (a "\0" inside the literal
// needs the explicit length).
Bytes Ybx(const std::string& commands) {
  Bytes out = Magic();
  out.insert(out.end(), commands.begin(), commands.end());
  return out;
}

// Copies the value in the byte order of the machine. The expected bytes written by hand elsewhere
// are little-endian (128 is 0x80, 0x00), so the two agree on a little-endian host.
template <typename T>
void Append(Bytes& out, T value) {
  uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  out.insert(out.end(), raw, raw + sizeof(T));
}

// Takes the whole buffer whatever the stream position is, and copies it, so the result may outlive
// the stream.
Bytes Contents(YMemoryStream& stream) {
  return Bytes(stream.GetData(), stream.GetData() + stream.GetSize());
}

Bytes Write(const YXmlItem& item, bool compress) {
  YMemoryStream out;
  YXmlItem::WriteBinary(item, out, compress);
  return Contents(out);
}

// Rewinds after writing because the readers start at the current position. Returns its argument so
// that it can be used inside a call; the stream must be declared by the caller and outlive that
// call.
YMemoryStream& Fill(YMemoryStream& stream, const Bytes& bytes) {
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.Seek(0, 0);
  return stream;
}

Bytes FromString(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string Base64Of(const Bytes& bytes) {
  YMemoryStream in;
  in.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  return S(BufferToText(in, true, false));
}

std::string Base64Of(const std::string& text) { return Base64Of(FromString(text)); }

std::string Hex(const Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The loop needs two characters per step, so a single line end after the digits is dropped:
// "78da\n" has 5 characters, gives 0x78 and 0xDA, and stops at i = 4. A pair that is not hex makes
// std::stoi throw.
Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Parses bytes held in a block of exactly their size, so that the sanitizer sees any read
// past the end.
void ParseExact(YXmlItem& item, const Bytes& bytes) {
  // ParseBinary gets the bytes behind the magic, so the first four are cut off without being
  // looked at. Input shorter than the magic becomes an empty range.
  const size_t n = bytes.size() < 4 ? 0 : bytes.size() - 4;
  std::unique_ptr<uint8_t[]> block(new uint8_t[n == 0 ? 1 : n]);
  if (n > 0) std::memcpy(block.get(), bytes.data() + 4, n);
  YXmlItem::ParseBinary(item, YDataRange(block.get(), static_cast<int64_t>(n)), 0);
}

// Only YException is turned into text; another exception type leaves the helper and fails the
// test. When nothing is thrown, the code is left as the caller set it and the returned text
// matches none of the expected messages.
std::string MessageOf(const std::function<void()>& body, int32_t* code = nullptr) {
  try {
    body();
  } catch (const YException& e) {
    if (code != nullptr) *code = e.code;
    return S(e.message);
  }
  return "(no exception)";
}

// The value is held as 64 bits on purpose: the writer picks the stored width from the number, not
// from the type.
YVariant Int64(int64_t v) {
  YVariant x;
  x.SetInt64(v);
  return x;
}

YVariant Text(const YString& v) {
  YVariant x;
  x.SetText(v);
  return x;
}

// The text reader and writer are registered by their own parts; these stand-ins make the
// dispatch visible and are removed again by the scope.
struct TextHooks {
  // Both old functions are saved in the initializers, before the body replaces them. A null
  // function is a valid setting: it makes Load or the writer report that XML text is not
  // available. Leaving out the writer therefore also switches writing off for the scope.
  explicit TextHooks(YXmlTextReaderFunction reader, YXmlTextWriterFunction writer = nullptr)
      : oldReader(GetXmlTextReader()), oldWriter(GetXmlTextWriter()) {
    SetXmlTextReader(reader);
    SetXmlTextWriter(writer);
  }
  // Runs on an early return from a failed ASSERT and on an exception too, so later tests find the
  // functions that were registered before.
  ~TextHooks() {
    SetXmlTextReader(oldReader);
    SetXmlTextWriter(oldWriter);
  }
  YXmlTextReaderFunction oldReader;
  YXmlTextWriterFunction oldWriter;
};

// Takes "<name>" as a root of that name; anything else is no XML.
void FakeXmlReader(YXmlItem& item, YStream& stream) {
  // Clearing comes first, so a failed parse leaves an empty item, which the loader tests check
  // for.
  item.Clear();
  std::string text;
  char c;
  while (stream.Read(&c, 1) == 1) text += c;
  // Three characters is the shortest form that has a name: "<>" is refused, "<a>" gives "a".
  if (text.size() < 3 || text.front() != '<' || text.back() != '>') {
    ThrowYException("Error parsing a XML file.");
  }
  item.name = U(text.substr(1, text.size() - 2));
}

// Writes its two flags into the output so that tests can see what was passed on: root "r" with
// both flags false gives "<?xml r -i?>". The result starts with '<' and ends with '>', so
// FakeXmlReader can take it back.
void FakeXmlWriter(const YXmlItem& item, YStream& stream, bool compress, bool compact) {
  stream.WriteString(U("<?xml " + S(item.name) + (compress ? " z" : " -") + (compact ? "c" : "i") +
                       "?>"));
}

// The destructor sets false rather than an earlier value, so these scopes may follow one another
// but must not be nested.
struct DisableYbxScope {
  DisableYbxScope() { DisableYBX = true; }
  ~DisableYbxScope() { DisableYBX = false; }
};

// ---- byte-exact writing ----

TEST(YXmlBinary, WritesTheDocumentedBytes) {
  // The smallest tree: 'X' with a zero-terminated name opens the root, and '~' ends both the root
  // and the data. The root gets no '/' of its own.
  YXmlItem root;
  root.name = "a";
  EXPECT_EQ(Write(root, false), Ybx("Xa\0~"s));

  // The definition of the product's resource library: 70 bytes, size in two bytes.
  YXmlItem library;
  library.name = "resources";
  YXmlItem* resource = library.AppendSubItem("resources")->AppendSubItem("resource");
  resource->SetAttribute(YHashedName(YString("id")), Text("ystyle"));
  resource->SetAttribute(YHashedName(YString("offset")), Int64(0));
  resource->SetAttribute(YHashedName(YString("size")), Int64(31489));
  // The literal is split after "\0" where a digit follows, since "\01" would be read as one octal
  // escape. 31489 is 0x7B01, stored as 01 7b behind '2'. The two '/' close the inner elements and
  // '~' closes the root.
  const Bytes expected = Ybx(
      "Xresources\0Xresources\0Xresource\0Aid\0systyle\0Aoffset\0" "1\0Asize\0" "2\x01\x7b//~"s);
  const Bytes written = Write(library, false);
  ASSERT_EQ(written.size(), 70u);
  EXPECT_EQ(written, expected);

  YXmlItem back;
  YMemoryStream in;
  YXmlItem::ReadBinary(back, Fill(in, written));
  // The sizes were set as 64-bit numbers and come back as 16-bit ones, so Compare has to go by
  // value and not by the stored type.
  EXPECT_EQ(back.Compare(library), 0);
  const YVariant& size = back.subItems.first->subItems.first->GetRequiredAttribute("size");
  EXPECT_EQ(size.type, kVariantInt16);
  EXPECT_EQ(size.ToInt(), 31489);
}

TEST(YXmlBinary, ValuesTakeTheNarrowestForm) {
  struct Case {
    YVariant value;
    Bytes bytes;  // behind "Xa\0V"; empty: no "V" command at all
  };
  auto number = [](int64_t v) { return Int64(v); };
  YVariant zeroFloat;
  zeroFloat.SetFloat(0.0f);
  YVariant small16;
  small16.SetInt16(5);
  Bytes big32{'4'};
  Append<int32_t>(big32, 70000);
  Bytes big64{'8'};
  Append<int64_t>(big64, int64_t{1} << 40);
  // The number cases sit at the edges of the signed ranges: 127 still fits one byte, while 128 and
  // -129 need two. Text goes out as 's' with a closing zero while its units fit one byte each,
  // otherwise as 'u' with a 32-bit count of UTF-8 bytes: the euro sign counts 3. Empty text writes
  // no value at all, but a zero float does.
  const Case cases[] = {
      {number(127), {'1', 0x7F}},
      {number(128), {'2', 0x80, 0x00}},
      {number(-129), {'2', 0x7F, 0xFF}},
      {number(70000), big32},
      {number(int64_t{1} << 40), big64},
      {small16, {'1', 5}},
      {Text(U("\u00fc")), {'s', 0xFC, 0x00}},
      {Text(U("\u20ac")), {'u', 3, 0, 0, 0, 0xE2, 0x82, 0xAC}},
      {Text(YString()), {}},
      {zeroFloat, {'f', 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    YXmlItem root;
    root.name = "a";
    root.value = c.value;
    Bytes expected = Ybx("Xa\0"s);
    if (!c.bytes.empty()) {
      expected.push_back('V');
      expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    }
    expected.push_back('~');
    EXPECT_EQ(Write(root, false), expected) << S(c.value.ToString());
  }
}

TEST(YXmlBinary, CompressedFormIsZlibOfThePlainForm) {
  YXmlItem root;
  root.name = "state";
  root.AppendSubItem("child")->value = Text("hello hello hello");
  const Bytes plain = Write(root, false);
  const Bytes packed = Write(root, true);
  ASSERT_GE(packed.size(), 2u);
  EXPECT_EQ(packed[0], 0x78);
  EXPECT_EQ(packed[1], 0xDA);  // level 9
  // The reference script unpacks the data outside the code under test, so a fault shared by the
  // writer and reader here cannot hide.
  const std::string out = testutil::RunReference("zlib_decompress.py", {Hex(packed)});
  // The plain form includes the magic, so equality also shows that the magic lies inside the
  // compressed data and not in front of it.
  EXPECT_EQ(FromHex(out), plain);

  const YString text = YXmlItem::SaveToText(root);
  ASSERT_GT(text.GetLength(), 1);
  EXPECT_EQ(text.GetAt(0), u'$');
  YXmlItem back;
  YMemoryStream in;
  Fill(in, FromString(S(text)));
  YXmlItem::Load(back, in);
  EXPECT_EQ(back.Compare(root), 0);
}

// ---- reading ----

TEST(YXmlBinary, ReadsAttributesAsStored) {
  YXmlItem item;
  YMemoryStream in;
  // "\x05" and "Ak" are separate literals because 'A' is a hex digit and would join the escape.
  // The space in "my name" is dropped from the attribute name, and the item is then found as
  // "myname".
  YXmlItem::ReadBinary(item, Fill(in, Ybx("Xa\0Amy name\0" "1\x05" "Ak\0" "1\x01" "Ak\0" "1\x02~"s)));
  // An ASSERT, because the lines below follow the node pointers and need all three nodes.
  ASSERT_EQ(item.attributes.count, 3);
  EXPECT_EQ(S(YString(item.attributes.first->key.name)), "myname");
  EXPECT_TRUE(item.HasAttribute("myname"));
  // A repeated name is a second node, not a replacement.
  EXPECT_EQ(item.attributes.first->next->value.ToInt(), 1);
  EXPECT_EQ(item.attributes.last->value.ToInt(), 2);
}

TEST(YXmlBinary, DamagedInputsAreRejected) {
  struct Case {
    Bytes bytes;
    const char* message;
  };
  // The type of the count sets its width in the data: the cases pass 32 bits for 'u', 'b' and 'z',
  // and 64 bits for 'B' and 'Z'.
  auto with = [](std::string head, auto count, std::string tail = "") {
    Bytes out = Ybx(head);
    Append(out, count);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  };
  // The length is given because the constructor would otherwise stop at the zero and keep just
  // "Xa".
  const std::string v("Xa\0V", 4);
  // Each kind of damage has its own message. The counts at the end are negative or far beyond the
  // few bytes left, up to INT64_MAX and INT64_MIN, and must be refused just like a value that is
  // cut short.
  const Case cases[] = {
      {{}, "Not an YBX file."},
      {FromString("\0YBY"s), "Not an YBX file."},
      {Magic(), "Unexpected end of YBX data."},
      {Ybx("Xa\0/"s), "Incorrect YBX ending."},
      {Ybx("Xa\0Xb\0~"s), "Unexpected YBX end."},
      {Ybx("Xa\0Q"s), "Incorrect YBX command identifier."},
      {Ybx(v + "?"), "Unknown variant type."},
      {Ybx("Aa\0" "1\0Xa\0~"s), "YBX data does not start with an element."},
      {Ybx("~"), "YBX data does not start with an element."},
      {Ybx("X"), "Invalid buffer GetStringLength call."},
      {Ybx("Xabc"), "Not a terminated string for GetStringLength."},
      {Ybx("Xa\0Ak\0"s), "Data range not available."},
      {Ybx(v + "4\x01\x02"), "Data range not available."},
      {Ybx(v + "sabc"), "Data range not available."},
      {with(v + "u", int32_t{-1}, "abc~"), "Data range not available."},
      {with(v + "u", int32_t{0x7FFFFFFF}, "abc~"), "Data range not available."},
      {with(v + "b", int32_t{-5}, "~"), "Data range not available."},
      {with(v + "z", int32_t{1000}, "~"), "Data range not available."},
      {with(v + "B", INT64_MAX, "~"), "Data range not available."},
      {with(v + "Z", INT64_MIN, "~"), "Data range not available."},
  };
  for (const Case& c : cases) {
    YXmlItem item;
    // Gives the item old content, so the zero counts below prove that a failed read clears it,
    // even when the magic is already wrong.
    item.SetAttribute(YHashedName(YString("old")), Int64(1));
    YMemoryStream in;
    EXPECT_EQ(MessageOf([&] { YXmlItem::ReadBinary(item, Fill(in, c.bytes)); }), c.message)
        << Hex(c.bytes);
    EXPECT_EQ(item.attributes.count, 0);
    EXPECT_EQ(item.subItems.count, 0);
    // ParseExact drops the magic unseen, so it cannot produce this error.
    if (std::string(c.message) != "Not an YBX file.") {
      EXPECT_EQ(MessageOf([&] { ParseExact(item, c.bytes); }), c.message) << Hex(c.bytes);
    }
  }
}

// A small tree with every command and the counted and fixed value forms.
YXmlItem& SmallTree(YXmlItem& root) {
  root.name = "r";
  // 70000 does not fit 16 bits, so this takes the four-byte form '4'.
  root.SetAttribute(YHashedName(YString("n")), Int64(70000));
  YXmlItem* child = root.AppendSubItem("c");
  // The euro sign does not fit one byte, which forces the counted 'u' form with 4 bytes of UTF-8.
  // The "x" further down takes the zero-terminated form instead.
  child->value = Text(U("\u20ac1"));
  YVariant d;
  d.SetDouble(0.25);
  child->SetAttribute(YHashedName(YString("d")), d);
  const uint8_t raw[] = {1, 2, 3};
  root.AppendSubItem("b")->SetBinaryValue(raw, 3, false);
  root.AppendSubItem("t")->value = Text("x");
  return root;
}

TEST(YXmlBinary, TruncatedAndFlippedDataNeverReadsPastItsEnd) {
  YXmlItem root;
  const Bytes plain = Write(SmallTree(root), false);
  const Bytes packed = Write(root, true);
  // Without a text reader, Load has no XML parser to hand the damaged bytes to.
  TextHooks noText(nullptr);
  // Stops one short of the full size, so at least the closing '~' is missing and each cut must be
  // an error.
  for (size_t n = 0; n < plain.size(); ++n) {
    const Bytes cut(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(n));
    YXmlItem item;
    if (n >= 4) {
      EXPECT_THROW(ParseExact(item, cut), YException) << n;
    }
    YMemoryStream in;
    EXPECT_THROW(YXmlItem::Load(item, Fill(in, cut)), YException) << n;
    // ParseExact may have filled the same item before, so these checks show that a failed Load
    // leaves nothing of either call behind.
    EXPECT_TRUE(item.name.IsEmpty());
    EXPECT_EQ(item.subItems.count, 0);
  }
  // The zlib format ends with a checksum, so losing just the last byte must fail although the
  // packed content itself is complete.
  for (size_t n = 0; n < packed.size(); ++n) {
    const Bytes cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(n));
    YXmlItem item;
    YMemoryStream in;
    EXPECT_THROW(YXmlItem::Load(item, Fill(in, cut)), YException) << n;
  }
  // A flipped bit either still reads (as another tree) or is rejected, never more.
  for (const Bytes* form : {&plain, &packed}) {
    // There is no expectation on the result here: the test fails through an exception other than
    // YException, a crash or a sanitizer report.
    for (size_t i = 0; i < form->size(); ++i) {
      for (int bit = 0; bit < 8; ++bit) {
        Bytes damaged = *form;
        damaged[i] ^= static_cast<uint8_t>(1 << bit);
        YXmlItem item;
        // The packed form has no magic to cut off, so it goes through Load alone.
        if (form == &plain) {
          try {
            ParseExact(item, damaged);
          } catch (const YException&) {
          }
        }
        YMemoryStream in;
        try {
          YXmlItem::Load(item, Fill(in, damaged));
        } catch (const YException&) {
        }
      }
    }
  }
}

// The root is not counted in levels: Nested(2) is "Xr\0Xc\0Xc\0//~" behind the magic.
Bytes Nested(int levels) {
  Bytes out = Ybx("Xr\0"s);
  for (int i = 0; i < levels; ++i) out.insert(out.end(), {'X', 'c', 0});
  out.insert(out.end(), static_cast<size_t>(levels), '/');
  out.push_back('~');
  return out;
}

TEST(YXmlBinary, NestingDepthIsLimited) {
  YXmlItem item;
  YMemoryStream in;
  YXmlItem::ReadBinary(item, Fill(in, Nested(kMaxXmlDepth)));
  // What the reader accepts, the writer writes back unchanged.
  EXPECT_EQ(Write(item, false), Nested(kMaxXmlDepth));

  YMemoryStream deeper;
  EXPECT_EQ(MessageOf([&] { YXmlItem::ReadBinary(item, Fill(deeper, Nested(kMaxXmlDepth + 1))); }),
            "XML tree is nested too deeply.");
  YMemoryStream loaded;
  // If Load went on to XML text after the depth error, the missing reader would give a different
  // message.
  TextHooks noText(nullptr);
  EXPECT_EQ(MessageOf([&] { YXmlItem::Load(item, Fill(loaded, Nested(kMaxXmlDepth + 1))); }),
            "XML tree is nested too deeply.");

  YXmlItem built;
  built.name = "r";
  YXmlItem* at = &built;
  // The loop runs kMaxXmlDepth + 1 times and steps into each new child, so the chain is one level
  // deeper than the writer accepts.
  for (int i = 0; i <= kMaxXmlDepth; ++i) at = at->AppendSubItem("c");
  EXPECT_EQ(MessageOf([&] { Write(built, true); }), "XML tree is nested too deeply.");
}

TEST(YXmlBinary, CompressedDataHasASizeCap) {
  YMemoryStream packed;
  {
    YZlibStream zlib;
    zlib.Open(&packed, true, 11);  // level 1: the bytes are zeros
    // Opens a text value that is never closed, so whatever follows belongs to that value.
    const Bytes head = Ybx("Xa\0Vs"s);
    zlib.Write(head.data(), static_cast<int64_t>(head.size()));
    // A block of 1 MiB filled with 'x'. The bytes must not be zero, since a zero would end the 's'
    // text.
    const Bytes zeros(1 << 20, 'x');
    // Writes one block more than the cap holds in whole MiB, so the total is over it however the
    // shift rounds: a cap of 64 MiB would give 65 blocks. The data goes through the compressor in
    // pieces, so only the packed bytes pile up in memory.
    for (int64_t i = 0; i <= (kMaxYbxUnpackedSize >> 20); ++i) {
      zlib.Write(zeros.data(), static_cast<int64_t>(zeros.size()));
    }
    // The compressed data has to be finished before it is read; otherwise Load could fail on a cut
    // stream instead of the cap.
    zlib.FinishDeflate();
    zlib.Close();
  }
  packed.Seek(0, 0);
  YXmlItem item;
  TextHooks noText(nullptr);
  EXPECT_EQ(MessageOf([&] { YXmlItem::Load(item, packed); }), "Packed data is too large.");
}

// ---- round trips ----

YVariant RandomValue(std::mt19937& random) {
  YVariant v;
  // Nine outcomes for seven labels: text has two of them and the default takes 7 and 8, so text
  // and buffers come up twice as often as each other kind.
  switch (random() % 9) {
    case 0:
      v.SetInt8(static_cast<int8_t>(random()));
      break;
    case 1:
      // The random shift spreads the numbers over all magnitudes, so that each stored width is
      // reached; unshifted values would nearly all need eight bytes.
      v.SetInt64(static_cast<int64_t>((uint64_t{random()} << 32) | random()) >> (random() % 64));
      break;
    case 2:
      v.SetInt32(static_cast<int32_t>(random()) >> (random() % 32));
      break;
    case 3:
      v.SetFloat(static_cast<float>(random()) / 7.0f);
      break;
    case 4:
      v.SetDouble(static_cast<double>(random()) / 3.0);
      break;
    case 5:
    case 6: {
      std::u16string units;
      const int n = static_cast<int>(random() % 12);
      for (int i = 0; i < n; ++i) {
        const uint32_t kind = random() % 4;
        // The ranges avoid units that could not round trip: kind 0 starts at 1, as a zero would
        // end the text, and kind 1 ends at 0xD0FF, below the surrogates at 0xD800. The other two
        // kinds give lower-case letters.
        units.push_back(static_cast<char16_t>(kind == 0 ? 1 + random() % 255
                                              : kind == 1 ? 0x100 + random() % 0xD000
                                                          : 'a' + random() % 26));
      }
      v.SetText(YString(units.data(), static_cast<int32_t>(units.size())));
      break;
    }
    default: {
      Bytes raw(random() % 40);
      for (uint8_t& b : raw) b = static_cast<uint8_t>(random());
      v.SetBuffer(raw.data(), static_cast<int64_t>(raw.size()), random() % 2 == 0);
      break;
    }
  }
  return v;
}

void RandomBranch(YXmlItem& item, std::mt19937& random, int depth) {
  const int attributes = static_cast<int>(random() % 4);
  for (int i = 0; i < attributes; ++i) {
    item.SetAttribute(YHashedName(U("k" + std::to_string(i))), RandomValue(random));
  }
  if (random() % 2 == 0) item.value = RandomValue(random);
  // Items at depth 4 get no children, which limits a tree to 1 + 3 + 9 + 27 + 81 = 121 items. With
  // five names to draw from, siblings may share a name.
  const int children = depth < 4 ? static_cast<int>(random() % 4) : 0;
  for (int i = 0; i < children; ++i) {
    RandomBranch(*item.AppendSubItem(U("n" + std::to_string(random() % 5))), random,
                 depth + 1);
  }
}

TEST(YXmlBinary, RandomTreesRoundTripThroughEveryForm) {
  // The fixed seed lets a failure be repeated; the round number in the messages tells which tree
  // it was.
  std::mt19937 random(20261219);
  testutil::TempFolder folder;
  for (int round = 0; round < 40; ++round) {
    YXmlItem tree;
    tree.name = "root";
    RandomBranch(tree, random, 0);
    for (bool compress : {false, true}) {
      YXmlItem back;
      YMemoryStream in;
      YXmlItem::Load(back, Fill(in, Write(tree, compress)));
      EXPECT_EQ(back.Compare(tree), 0) << round << compress;
    }
    YXmlItem fromText;
    YMemoryStream text;
    // Adds a line end as a text file would have, which must not disturb the decoding.
    Fill(text, FromString(S(YXmlItem::SaveToText(tree)) + "\r\n"));
    YXmlItem::Load(fromText, text);
    EXPECT_EQ(fromText.Compare(tree), 0) << round;

    const YString path = U(folder / "tree.ybx");
    // The same path is used in each round, so a save also has to replace the file of the round
    // before, with the compressed and plain forms taking turns.
    YXmlItem::SaveToFile(tree, path, round % 2 == 0);
    YXmlItem fromFile;
    YXmlItem::LoadFromFile(fromFile, path);
    EXPECT_EQ(fromFile.Compare(tree), 0) << round;
  }
}

TEST(YXmlBinary, LoadsFormsWrittenByPython) {
  YXmlItem root;
  const Bytes plain = Write(SmallTree(root), false);
  const std::string out = testutil::RunReference("xml_binary_forms.py", {Hex(plain)});
  std::istringstream lines(out);
  // The script answers in three lines. The first is hex and has to be decoded, while the other two
  // are text forms that are loaded just as they stand.
  std::string compressed, text, plainText;
  std::getline(lines, compressed);
  std::getline(lines, text);
  std::getline(lines, plainText);
  for (const Bytes& form : {FromHex(compressed), FromString(text), FromString(plainText)}) {
    YXmlItem back;
    YMemoryStream in;
    YXmlItem::Load(back, Fill(in, form));
    EXPECT_EQ(back.Compare(root), 0) << S(YString::FromInteger(static_cast<int64_t>(form.size())));
  }
}

// ---- the loader ----

TEST(YXmlBinary, LoadTriesEveryFormFromTheStartPosition) {
  TextHooks hooks(FakeXmlReader);
  YXmlItem root;
  SmallTree(root);
  // Loads from behind a prefix into an item with old content. Each attempt that fails has to go
  // back to where Load began; going back to 0 would read "junk" instead.
  auto load = [](const Bytes& bytes, const std::string& prefix = "") {
    YMemoryStream in;
    const Bytes head = FromString(prefix);
    in.Write(head.data(), static_cast<int64_t>(head.size()));
    in.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    in.Seek(static_cast<int64_t>(head.size()), 0);
    auto item = std::make_unique<YXmlItem>();
    item->name = "stale";
    item->SetAttribute(YHashedName(YString("stale")), Int64(1));
    YXmlItem::Load(*item, in);
    return item;
  };
  EXPECT_EQ(load(Write(root, true), "junk")->Compare(root), 0);
  EXPECT_EQ(load(Write(root, false), "junk")->Compare(root), 0);
  auto xml = load(FromString("<settings>"), "junk");
  EXPECT_EQ(S(xml->name), "settings");
  EXPECT_EQ(xml->attributes.count, 0);
  // Only the first line belongs to the base64 form. The "<rest>" behind it must not reach the text
  // reader, or the name would differ.
  EXPECT_EQ(S(load(FromString("$" + Base64Of("<from64>") + "\n<rest>"))->name), "from64");
  EXPECT_EQ(load(FromString("$" + Base64Of(Write(root, false))))->Compare(root), 0);
}

TEST(YXmlBinary, InputThatNoFormReadsIsAnError) {
  struct Case {
    std::string input;
    YXmlTextReaderFunction reader;
    const char* message;
    int32_t code;
  };
  // Builds well-formed compressed data whose content is bad: the root is closed by '/' instead of
  // '~'.
  const std::string packedEnding = [] {
    YMemoryStream packed;
    YZlibStream zlib;
    zlib.Open(&packed, true, 100);
    const Bytes bad = Ybx("Xa\0/"s);
    zlib.Write(bad.data(), static_cast<int64_t>(bad.size()));
    zlib.FinishDeflate();
    zlib.Close();
    const Bytes bytes = Contents(packed);
    return std::string(bytes.begin(), bytes.end());
  }();
  // The expected message shows how far Load got. "hello" matches no other form and ends with the
  // text reader's error, while an empty stream and a lone '$' fail earlier, with the stream error
  // code, even though a reader is set.
  const Case cases[] = {
      {"hello", FakeXmlReader, "Error parsing a XML file.", 0},
      {"<a>", nullptr, "XML text cannot be read in this build.", 0},
      {"", FakeXmlReader, "Could not read the required data from stream.", kErrorStreamData},
      {"$", FakeXmlReader, "Could not load a line from stream.", kErrorStreamData},
      {"$" + Base64Of("hello"), FakeXmlReader, "Error parsing a XML file.", 0},
      {"$", nullptr, "Could not load a line from stream.", kErrorStreamData},
      // Binary data names its own fault, also inside the compressed form.
      {"\0YBXXa\0/"s, FakeXmlReader, "Incorrect YBX ending.", 0},
      {packedEnding, FakeXmlReader, "Incorrect YBX ending.", 0},
  };
  for (const Case& c : cases) {
    TextHooks hooks(c.reader);
    YXmlItem item;
    item.name = "stale";
    YMemoryStream in;
    // Starts at -1 because 0 is a real expected code, and an untouched value must not pass for it.
    int32_t code = -1;
    EXPECT_EQ(MessageOf([&] { YXmlItem::Load(item, Fill(in, FromString(c.input))); }, &code),
              c.message)
        << c.input;
    EXPECT_EQ(code, c.code) << c.input;
    EXPECT_TRUE(item.name.IsEmpty());
  }
}

TEST(YXmlBinary, DisableYbxWritesXmlText) {
  testutil::TempFolder folder;
  YXmlItem root;
  root.name = "r";
  {
    // With the flag set, even the binary writer needs the text writer, so a null one makes it
    // fail.
    TextHooks hooks(FakeXmlReader, nullptr);
    DisableYbxScope disabled;
    EXPECT_EQ(MessageOf([&] { Write(root, false); }), "XML text cannot be written in this build.");
  }
  TextHooks hooks(FakeXmlReader, FakeXmlWriter);
  DisableYbxScope disabled;
  // WriteBinary now passes its compress flag on to the text writer and asks for the form that is
  // not compact, hence the 'i' in both results.
  EXPECT_EQ(Write(root, false), FromString("<?xml r -i?>"));
  EXPECT_EQ(Write(root, true), FromString("<?xml r zi?>"));
  const std::string path = folder / "settings.xml";
  YXmlItem::SaveToFile(root, U(path), false);
  std::ifstream file(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "<?xml r -i?>");
  YXmlItem back;
  YXmlItem::LoadFromFile(back, U(path));
  // FakeXmlReader strips only the outer '<' and '>', so the question marks stay in the name.
  EXPECT_EQ(S(back.name), "?xml r -i?");
  EXPECT_EQ(S(YXmlItem::SaveToText(root)), "$" + Base64Of("<?xml r zi?>"));
}

TEST(YXmlBinary, AFailedSaveKeepsTheOldFile) {
  testutil::TempFolder folder;
  const std::string path = folder / "keep.ybx";
  YXmlItem good;
  good.name = "good";
  YXmlItem::SaveToFile(good, U(path), true);
  YXmlItem deep;
  deep.name = "deep";
  YXmlItem* at = &deep;
  // One level too many, so the save fails while the file of the good tree is already in place.
  for (int i = 0; i <= kMaxXmlDepth; ++i) at = at->AppendSubItem("c");
  EXPECT_THROW(YXmlItem::SaveToFile(deep, U(path), true), YException);
  YXmlItem back;
  YXmlItem::LoadFromFile(back, U(path));
  EXPECT_EQ(S(back.name), "good");
}

TEST(YXmlBinary, BufferedWriterPassesLargeBlocksThrough) {
  YMemoryStream out;
  {
    YBufferedWriter writer(out, 8);
    writer.Write("abc", 3);
    // Three bytes fit the buffer of 8, so nothing has reached the stream yet.
    EXPECT_EQ(out.GetSize(), 0);
    writer.Write("0123456789", 10);  // flushes "abc", then goes straight through
    EXPECT_EQ(out.GetSize(), 13);
    // These two bytes stay in the buffer until the writer is destroyed at the end of the block, so
    // the contents are compared after it. The stream must outlive the writer.
    writer.Write("xy", 2);
  }
  EXPECT_EQ(Contents(out), FromString("abc0123456789xy"));
}

}  // namespace

// Load reaches the real text reader: every stored form of one tree loads back equal.
TEST(YXmlLoadForms, EveryFormOfATreeLoadsBack) {
  // No TextHooks here: forms 2 and 3 need the registered reader and writer, so this also depends
  // on the earlier scopes having restored them.
  YXmlItem tree;
  tree.name = YString("settings");
  YXmlItem* child = tree.AppendSubItem(YString("gain"));
  YVariant half;
  half.SetText(YString("0.5"));
  child->SetAttribute(YHashedName("value"), half);
  // An element with neither attributes nor a value must also survive in each form.
  tree.AppendSubItem(YString("empty"));
  for (int form = 0; form < 4; ++form) {
    YMemoryStream stream;
    if (form == 0) YXmlItem::WriteBinary(tree, stream, false);
    if (form == 1) YXmlItem::WriteBinary(tree, stream, true);
    if (form == 2) YXmlItem::WriteXml(tree, stream, false, false);
    if (form == 3) YXmlItem::WriteXml(tree, stream, true, true);
    stream.Seek(0, 0);
    YXmlItem loaded;
    YXmlItem::Load(loaded, stream);
    EXPECT_EQ(loaded.Compare(tree), 0) << "form " << form;
  }
}
