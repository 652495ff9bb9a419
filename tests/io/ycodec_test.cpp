/*
 * Checks the text codecs (ASCII, UTF-8, UTF-16 and the single-byte code pages) in both directions:
 * whole texts through Encode and Decode, and lines or pieces of text through a YTextChannel on a
 * stream. Expected values come from two Python reference scripts for the code pages and for UTF-8
 * decoding, and from written-out bytes or lines elsewhere. ChunkStream feeds a channel in small
 * reads and RecordingStream keeps its writes apart, so that refills and flushes show. Code page
 * cases are matched to codecs by index, so the order of Pages() has to be that of
 * GetCodePageCodec. Buffers that Encode returns go through Take, which frees them.
 */
#include "io/ycodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/yexception.h"
#include "reference_script.h"
#include "text_util.h"

using testutil::S;
using testutil::U;

namespace {

// Two lower-case digits a byte, so 0xE9 gives "e9". The loop variable is unsigned because a
// negative char would index before the start of digits.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Reads the digits in pairs, so "4100" gives the bytes 0x41 and 0x00. A single digit left at the
// end is dropped by the i + 1 bound.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

// The bytes of a buffer, which is then released.
std::string Take(YMemoryBuffer buffer) {
  std::string out(reinterpret_cast<const char*>(buffer.data), static_cast<size_t>(buffer.size));
  buffer.Free();
  return out;
}

// Goes by the length and not by a terminator, so NUL units and lone surrogates come through for
// comparison.
std::u16string Units(const YString& text) {
  std::u16string out;
  for (int32_t i = 0; i < text.GetLength(); ++i) out += text.GetAt(i);
  return out;
}

// The length is passed along with the pointer, so a document such as "x\0y" is handed over with
// all three units.
YString Text(const std::u16string& units) {
  return YString(units.data(), static_cast<int32_t>(units.size()));
}

// The units as 4-digit hex groups, for readable failures.
std::string UnitsHex(const std::u16string& units) {
  std::ostringstream out;
  out << std::hex;
  for (char16_t u : units) {
    // The width falls back to 0 after each number printed, so it is set for every unit. Without it
    // U+0041 would print as "41" and the groups could not be told apart.
    out.width(4);
    out.fill('0');
    out << static_cast<unsigned>(u);
  }
  return out.str();
}

// Hands over the size of the string, so a NUL inside the bytes is left for the codec to deal with.
YString Decode(const YCodec& codec, const std::string& bytes) {
  return codec.Decode(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// The defaults stand for "nothing was thrown". Code -1 keeps that apart from the errors with code
// 0 which the tests expect.
struct Thrown {
  std::string message;
  int32_t code = -1;
  bool emptyContext = false;
};
// Takes only a YException. Another exception type passes through to the test framework and fails
// the test there.
Thrown Catch(const std::function<void()>& body) {
  try {
    body();
  } catch (const YException& e) {
    return {S(e.message), e.code, e.context.IsEmpty()};
  }
  return {};
}

// Reads at most `chunk` bytes per call, so every refill boundary can be tried. After its
// bytes it either reports the end (Read gives 0) or throws the given error.
class ChunkStream : public YStream {
 public:
  ChunkStream(std::string bytes, int64_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
  // Keeps the pointer and not a copy, so the message has to outlive the stream; the callers pass
  // literals.
  void FailAtEnd(const char* message, int32_t code) {
    failMessage_ = message;
    failCode_ = code;
  }
  // Gives the smallest of what was asked for, what is left and the chunk. Five bytes with a chunk
  // of 2 arrive as 2, 2, 1, and the next call meets the end.
  int64_t Read(void* buffer, int64_t count) override {
    const int64_t left = static_cast<int64_t>(bytes_.size()) - position_;
    int64_t n = count < left ? count : left;
    if (n > chunk_) n = chunk_;
    if (n <= 0) {
      // The error comes only once all bytes have been handed out, and again on each later call,
      // since the position no longer moves.
      if (failMessage_ != nullptr) {
        ThrowYException(YString::ConstructFromAscii(failMessage_), failCode_);
      }
      return 0;
    }
    std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
  }

 private:
  std::string bytes_;
  int64_t chunk_;
  int64_t position_ = 0;
  const char* failMessage_ = nullptr;
  int32_t failCode_ = 0;
};

// Keeps every Write call apart.
class RecordingStream : public YStream {
 public:
  // Copies the bytes at once, because the channel fills the same buffer again after a flush.
  void Write(const void* bytes, int64_t count) override {
    writes.emplace_back(static_cast<const char*>(bytes), static_cast<size_t>(count));
  }
  std::string All() const {
    std::string out;
    for (const std::string& w : writes) out += w;
    return out;
  }
  std::vector<size_t> Sizes() const {
    std::vector<size_t> out;
    for (const std::string& w : writes) out.push_back(w.size());
    return out;
  }
  std::vector<std::string> writes;
};

// One result of ReadLine: what it returned and the text it left. The comparison lets whole vectors
// be checked at once, and the output operator below makes their failures readable.
struct Line {
  bool read;
  std::string text;  // UTF-8
  bool operator==(const Line& other) const { return read == other.read && text == other.text; }
};
std::ostream& operator<<(std::ostream& os, const Line& line) {
  return os << (line.read ? "true:" : "false:") << '"' << line.text << '"';
}

// A channel on the stream as its owner sets it up, the header left out.
void SetUpChannel(YTextChannel& channel, YStream& stream, YCodec& codec) {
  // Sets the fields directly instead of calling Open, so no byte-order mark is read or written.
  // That is why UTF-16 expectations made through this set-up start with the text itself.
  channel.target = &stream;
  channel.stream = &stream;
  channel.codec = &codec;
  channel.buffer.Resize(YTextChannel::kBufferSize);
}

// Every ReadLine result until the first false (that one included).
std::vector<Line> ReadLines(YCodec& codec, YStream& stream) {
  YTextChannel channel;
  SetUpChannel(channel, stream, codec);
  std::vector<Line> lines;
  // A leftover text to be overwritten: the final entry, the one with false, is expected to be
  // empty, which shows that ReadLine clears the line even when it finds none.
  YString line = "stale";
  // The bound turns a ReadLine that never reports the end into a failed comparison instead of an
  // endless loop.
  for (int guard = 0; guard < 100000; ++guard) {
    const bool read = codec.ReadLine(channel, line);
    lines.push_back({read, S(line)});
    if (!read) break;
  }
  return lines;
}

// The default chunk is far above the channel's buffer size, so without a chunk given only the
// channel's own requests limit a read.
std::vector<Line> ReadLines(YCodec& codec, const std::string& bytes, int64_t chunk = 1 << 20) {
  ChunkStream stream(bytes, chunk);
  return ReadLines(codec, stream);
}

// Everything written through a channel set up on a stream and then closed.
std::string WriteAll(YCodec& codec, const std::function<void(YTextChannel&)>& body) {
  RecordingStream stream;
  YTextChannel channel;
  SetUpChannel(channel, stream, codec);
  body(channel);
  // Brings out the bytes still in the buffer. Without it a short text would never reach the stream
  // and the result would be empty.
  channel.Close();
  return stream.All();
}

// The three built-in codecs first, then the code pages by index. The objects are shared and not
// owned by the caller.
std::vector<YCodec*> AllCodecs() {
  std::vector<YCodec*> codecs = {YCodec::GetAscii(), YCodec::GetUtf8(), YCodec::GetUtf16()};
  for (int32_t i = 0; i < kCodePageCount; ++i) codecs.push_back(GetCodePageCodec(i));
  return codecs;
}

// ---- code pages against Python's codecs ----

struct PageCase {
  // The name the codec reports itself, also used to label failures. FindByName has to find the
  // same codec under it and under each alias.
  const char* canonical;
  std::vector<const char*> aliases;
  // The codec name handed to the Python script as an argument.
  const char* python;
  std::map<int, char16_t> differences;  // byte -> our unit where we differ from Python
};

// Both ends count: Undefined(0x80, 0x9F) gives 32 entries, each saying that the byte decodes to
// U+FFFD.
std::map<int, char16_t> Undefined(int first, int last) {
  std::map<int, char16_t> out;
  for (int b = first; b <= last; ++b) out[b] = 0xFFFD;
  return out;
}

// The position of a row is the index of its codec, so a row added, removed or moved here has to
// match the codec table. ISO-8859-2 is 2 and ISO-8859-8 is 8, and the name tests use these
// numbers.
const std::vector<PageCase>& Pages() {
  static const std::vector<PageCase> pages = {
      {"KOI8-R", {}, "koi8_r", {}},
      {"KOI8-U", {"KOI8-RU"}, "koi8_u", {}},
      {"ISO-8859-2", {"latin2", "iso-ir-101"}, "iso8859_2", {}},
      {"ISO-8859-3", {"latin3", "iso-ir-109"}, "iso8859_3", {}},
      {"ISO-8859-4", {"latin4", "iso-ir-110"}, "iso8859_4", {}},
      {"ISO-8859-5", {"cyrillic", "iso-ir-144"}, "iso8859_5", {}},
      {"ISO-8859-6", {"ISO-8859-6-I", "ECMA-114", "ASMO-708", "arabic", "iso-ir-127"},
       "iso8859_6", {}},
      {"ISO-8859-7", {"ECMA-118", "greek", "iso-ir-126"}, "iso8859_7",
       {{0xA4, 0xFFFD}, {0xA5, 0xFFFD}, {0xAA, 0xFFFD}}},
      {"ISO-8859-8", {"ISO 8859-8-I", "iso-ir-138", "hebrew"}, "iso8859_8",
       {{0xAF, 0x203E}, {0xFD, 0xFFFD}, {0xFE, 0xFFFD}}},
      {"ISO-8859-9", {"iso-ir-148", "latin5"}, "iso8859_9", {}},
      {"ISO-8859-10", {"iso-ir-157", "latin6", "ISO-8859-10:1992"}, "iso8859_10", {}},
      {"ISO-8859-13", {}, "iso8859_13", {}},
      {"ISO-8859-14", {"iso-ir-199", "latin8", "iso-celtic"}, "iso8859_14", {}},
      {"ISO-8859-16", {"iso-ir-226", "latin10"}, "iso8859_16", {}},
      {"IBM850", {"CP850"}, "cp850", {}},
      {"IBM874", {"CP874"}, "cp874", {}},
      {"IBM866", {"CP866"}, "cp866", {}},
      {"windows-1250", {"CP1250"}, "cp1250", {}},
      {"windows-1251", {"CP1251"}, "cp1251", {}},
      {"windows-1252", {"CP1252", "ISO-8859-1"}, "cp1252", {}},
      {"windows-1253", {"CP1253"}, "cp1253", {}},
      {"windows-1254", {"CP1254"}, "cp1254", {}},
      {"windows-1255", {"CP1255"}, "cp1255", {}},
      {"windows-1256", {"CP1256"}, "cp1256", {}},
      {"windows-1257", {"CP1257"}, "cp1257", {}},
      {"windows-1258", {"CP1258"}, "cp1258", {}},
      {"Apple Roman", {}, "mac_roman", {}},
      {"roman8", {"hp-roman8"}, "hp_roman8", Undefined(0x80, 0x9F)},
  };
  return pages;
}

// Python's view of one code page: the unit of each upper byte and the byte of each unit
// beyond ASCII that it encodes.
struct PythonPage {
  // Entry i belongs to byte 0x80 + i; the lower half is ASCII and is not listed.
  std::u16string upper;
  std::map<char16_t, uint8_t> encoded;
};

std::vector<PythonPage> PythonPages() {
  std::vector<std::string> args;
  for (const PageCase& page : Pages()) args.push_back(page.python);
  const std::string out = testutil::RunReference("code_pages.py", args);
  std::vector<PythonPage> pages;
  std::istringstream lines(out);
  std::string decoded, encoded;
  // Two lines belong to each page, in the order of the arguments. If the script stops early the
  // list comes out short, which the caller's size check reports.
  while (std::getline(lines, decoded) && std::getline(lines, encoded)) {
    PythonPage page;
    for (size_t i = 0; i + 4 <= decoded.size(); i += 4) {
      page.upper += static_cast<char16_t>(std::stoi(decoded.substr(i, 4), nullptr, 16));
    }
    // Six digits a record, four for the unit and two for the byte: "20ac80" says that U+20AC
    // encodes to 0x80.
    for (size_t i = 0; i + 6 <= encoded.size(); i += 6) {
      page.encoded[static_cast<char16_t>(std::stoi(encoded.substr(i, 4), nullptr, 16))] =
          static_cast<uint8_t>(std::stoi(encoded.substr(i + 4, 2), nullptr, 16));
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

TEST(CodePages, DecodeAndEncodeEveryByteAsPythonDoes) {
  const std::vector<PythonPage> python = PythonPages();
  // The three tables are walked with one index below, so a difference in size ends the test before
  // anything is read out of range.
  ASSERT_EQ(python.size(), Pages().size());
  ASSERT_EQ(static_cast<size_t>(kCodePageCount), Pages().size());
  for (size_t p = 0; p < Pages().size(); ++p) {
    const PageCase& page = Pages()[p];
    SCOPED_TRACE(page.canonical);
    YCodecCodePage& codec = *GetCodePageCodec(static_cast<int32_t>(p));
    EXPECT_EQ(S(codec.GetName()), page.canonical);
    ASSERT_EQ(python[p].upper.size(), 128u);

    // Our expected table: Python's, with our differences.
    std::u16string upper = python[p].upper;
    std::map<char16_t, uint8_t> encoded = python[p].encoded;
    // Moves the expected tables from Python's view to ours. For ISO-8859-8 and byte 0xAF, Python's
    // unit at upper[0x2F] loses its encoding, U+203E gets 0xAF as its byte, and upper[0x2F]
    // becomes U+203E.
    for (const auto& [byte, unit] : page.differences) {
      const char16_t theirs = upper[byte - 0x80];
      // Keeps the list of differences exact: an entry on which Python agrees fails here instead of
      // staying unnoticed.
      ASSERT_NE(theirs, unit) << "byte " << byte << " is no difference";
      encoded.erase(theirs);
      // U+FFFD is not entered as an encodable unit, because several bytes may decode to it. The
      // scan of all units below judges it separately.
      if (unit != 0xFFFD) encoded[unit] = static_cast<uint8_t>(byte);
      upper[byte - 0x80] = unit;
    }

    // Decoding: byte by byte, and all 255 non-NUL bytes as one text.
    std::string all;
    std::u16string expectedAll;
    // Starts at 1 because a NUL byte ends the text and would decode to nothing.
    for (int b = 1; b < 256; ++b) {
      const char16_t expected = b < 0x80 ? static_cast<char16_t>(b) : upper[b - 0x80];
      const std::string one(1, static_cast<char>(b));
      EXPECT_EQ(UnitsHex(Units(Decode(codec, one))), UnitsHex(std::u16string(1, expected)))
          << "byte " << b;
      all += one;
      expectedAll += expected;
    }
    EXPECT_EQ(UnitsHex(Units(Decode(codec, all))), UnitsHex(expectedAll));

    // Encoding: every unit beyond ASCII gives Python's byte, or none; U+FFFD, which Python
    // does not encode, gives one of the undefined bytes when the page has any.
    std::set<uint8_t> undefined;
    // Collects the bytes that decode to U+FFFD. Whichever of them the page picks when it encodes
    // U+FFFD is accepted.
    for (int i = 0; i < 128; ++i) {
      if (upper[i] == 0xFFFD) undefined.insert(static_cast<uint8_t>(0x80 + i));
    }
    std::u16string defined;
    std::string definedBytes;
    for (uint32_t u = 0x80; u < 0x10000; ++u) {
      // Surrogates stand for no character by themselves and are left out of the comparison. The
      // emoji in the mixed text below covers them for Encode.
      if (u >= 0xD800 && u < 0xE000) continue;
      uint8_t byte = 0;
      const bool found = codec.page->EncodeUnit(static_cast<char16_t>(u), byte);
      if (u == 0xFFFD) {
        EXPECT_EQ(found, !undefined.empty());
        if (found) {
          EXPECT_TRUE(undefined.count(byte)) << "U+FFFD gives " << int(byte);
        }
        continue;
      }
      const auto it = encoded.find(static_cast<char16_t>(u));
      // An assertion and not an expectation, because the next step reads the found entry and would
      // otherwise follow the map's end.
      ASSERT_EQ(found, it != encoded.end()) << "U+" << std::hex << u;
      if (found) {
        EXPECT_EQ(byte, it->second) << "U+" << std::hex << u;
        defined += static_cast<char16_t>(u);
        definedBytes += static_cast<char>(byte);
      }
    }
    // Encode keeps ASCII, drops what the page lacks and terminates on request.
    const std::u16string mixed = u"a" + defined + u"\U0001F600z";
    // The expected ending is built with a length of 2 so that the terminating NUL is part of it; a
    // plain literal would lose it.
    EXPECT_EQ(Hex(Take(codec.Encode(Text(mixed), true))),
              Hex("a" + definedBytes + std::string("z\0", 2)));
  }
}

TEST(CodePages, ExamplesOfTheTables) {
  // Empty bytes mean that the page lacks the unit: U+20AC is dropped by ISO-8859-2. The name
  // ISO-8859-1 leads to the windows-1252 page, so there the same unit gives 0x80.
  const struct {
    const char* name;
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {"ISO-8859-2", u"\u20AC", ""},
      {"windows-1252", u"\u20AC", "\x80"},
      {"ISO-8859-1", u"\u20AC\u00E9", "\x80\xE9"},
      {"IBM874", u"\u20AC", "\x80"},
      {"Apple Roman", u"\u20AC\uF8FF", "\xDB\xF0"},
      {"ISO-8859-8", u"\u203E", "\xAF"},
      {"ISO-8859-7", u"\u20AC", ""},
      {"KOI8-R", u"\u041F\u0440\u0438\u0432\u0435\u0442", "\xF0\xD2\xC9\xD7\xC5\xD4"},
  };
  for (const auto& c : cases) {
    YCodec& codec = *YCodec::FindByName(YString::ConstructFromAscii(c.name));
    EXPECT_EQ(Hex(Take(codec.Encode(Text(c.text), false))), Hex(c.bytes)) << c.name;
    // The way through a channel has to give the same bytes as Encode, dropped units included.
    EXPECT_EQ(Hex(WriteAll(codec, [&](YTextChannel& ch) { codec.Write(ch, Text(c.text)); })),
              Hex(c.bytes))
        << c.name;
  }
  // An undefined byte decodes to U+FFFD; a NUL ends the text.
  EXPECT_EQ(Units(Decode(*YCodec::FindByName("windows-1252"), "\x81" "a\0b")), u"\uFFFDa");
  EXPECT_EQ(Units(Decode(*YCodec::FindByName("roman8"), "\x85\xFF")), u"\uFFFD\uFFFD");
}

TEST(CodePages, ReverseTablesAreBucketsInUnitOrderAndAreRebuiltAfterRelease) {
  for (int32_t p = 0; p < kCodePageCount; ++p) {
    YCodePage& page = *GetCodePageCodec(p)->page;
    SCOPED_TRACE(page.names[0]);
    uint8_t byte;
    // Called for its effect: the first lookup builds the reverse table that is inspected next.
    // Neither the result nor the byte matters here.
    page.EncodeUnit(0xFFFD, byte);
    const YCodePageBucket* buckets = page.reverse.buckets.load();
    ASSERT_NE(buckets, nullptr);
    EXPECT_EQ(page.reverse.mask, 31);
    // One record for each upper byte, the undefined ones included.
    EXPECT_EQ(page.reverse.count, 128);
    int32_t total = 0;
    // A multiset, so that a record entered twice is counted twice; a plain set would hide it.
    std::multiset<std::pair<uint16_t, uint8_t>> records;
    for (int b = 0; b < YCodePageReverse::kBuckets; ++b) {
      const YCodePageBucket& bucket = buckets[b];
      total += bucket.count;
      for (int32_t i = 0; i < bucket.count; ++i) {
        // The low five bits of the unit choose the bucket: U+0416 & 31 is 22.
        EXPECT_EQ(bucket[i].unit & 31, b);
        if (i > 0) {
          // Equal neighbours are allowed, since all undefined bytes of a page share U+FFFD and so
          // lie in one bucket.
          EXPECT_LE(bucket[i - 1].unit, bucket[i].unit);
        }
        records.insert({bucket[i].unit, bucket[i].byte});
      }
    }
    EXPECT_EQ(total, 128);
    for (int i = 0; i < 128; ++i) {
      // Each byte's record occurs exactly once. Together with the total of 128 this leaves no room
      // for stray records.
      EXPECT_EQ(records.count({page.upper[i], static_cast<uint8_t>(0x80 + i)}), 1u);
    }
  }
  YCodec::ReleaseTables();
  for (int32_t p = 0; p < kCodePageCount; ++p) {
    EXPECT_EQ(GetCodePageCodec(p)->page->reverse.buckets.load(), nullptr);
    EXPECT_EQ(GetCodePageCodec(p)->page->reverse.count, 0);
  }
  // Many threads meet the first build of a table at once; each sees all of it.
  YCodec& codec = *YCodec::FindByName("windows-1251");
  std::vector<std::thread> threads;
  // Has its full size before the first thread starts. Each thread writes only its own element, so
  // no lock is needed and nothing is moved while they run.
  std::vector<std::string> results(8);
  for (size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&codec, &results, t] {
      results[t] = Take(codec.Encode(u"\u0416\u0401\u0451\u2116\u20AC", false));
    });
  }
  // The results may be read only after every thread has ended.
  for (std::thread& t : threads) t.join();
  for (const std::string& r : results) EXPECT_EQ(Hex(r), Hex("\xC6\xA8\xB8\xB9\x88"));
}

// ---- FindByName ----

TEST(FindByName, BuiltInNamesFoldCaseAndAccents) {
  const struct {
    std::string name;  // UTF-8
    YCodec* codec;
  } cases[] = {
      {"", YCodec::GetAscii()},         {"ascii", YCodec::GetAscii()},
      {"US-ASCII", YCodec::GetAscii()}, {"utf8", YCodec::GetUtf8()},
      {"UTF-8", YCodec::GetUtf8()},     {"Ütf-8", YCodec::GetUtf8()},
      {"utf16", YCodec::GetUtf16()},    {"UTF-16", YCodec::GetUtf16()},
  };
  // Compares pointers: each name has to lead to the one shared codec object. An empty name means
  // ASCII, and "Ütf-8" loses its accent before the lookup.
  for (const auto& c : cases) EXPECT_EQ(YCodec::FindByName(U(c.name)), c.codec) << c.name;
}

TEST(FindByName, EveryNameOfEveryPageAndEveryCodecName) {
  for (size_t p = 0; p < Pages().size(); ++p) {
    YCodec* codec = GetCodePageCodec(static_cast<int32_t>(p));
    std::vector<const char*> names = Pages()[p].aliases;
    names.push_back(Pages()[p].canonical);
    for (const char* name : names) {
      EXPECT_EQ(YCodec::FindByName(YString::ConstructFromAscii(name)), codec) << name;
      // The table's keys ignore case, and accents too.
      YString upper = YString::ConstructFromAscii(name);
      // Changes the string in place, which is why a new one is made from each name.
      upper.MakeUpper();
      EXPECT_EQ(YCodec::FindByName(upper), codec) << name;
    }
  }
  // Case and accent are folded together here: "LÁTIN2" matches the alias latin2 of page 2.
  EXPECT_EQ(YCodec::FindByName(U("LÁTIN2")), GetCodePageCodec(2));
  EXPECT_EQ(S(YCodec::FindByName("Latin2")->GetName()), "ISO-8859-2");
  for (YCodec* codec : AllCodecs()) {
    EXPECT_EQ(YCodec::FindByName(codec->GetName()), codec) << S(codec->GetName());
  }
  // The table is built again after it was released.
  YCodec::ReleaseTables();
  EXPECT_EQ(YCodec::FindByName("hebrew"), GetCodePageCodec(8));
}

TEST(FindByName, UnknownNameThrows) {
  // "ISO-8859-" and "KOI8" are only the beginnings of known names, so a partial match must not
  // count. "latin1" is unknown although ISO-8859-1 is an alias of windows-1252.
  for (const char* name : {"latin1", "utf-32", "ISO-8859-", "KOI8"}) {
    const Thrown thrown = Catch([&] { YCodec::FindByName(YString::ConstructFromAscii(name)); });
    EXPECT_EQ(thrown.message, std::string("No codec found for encoding ") + name + ".");
    EXPECT_EQ(thrown.code, 0);
    EXPECT_TRUE(thrown.emptyContext);
  }
}

// ---- UTF-8 ----

// Python's decoding with replacement, U+FEFF dropped, of inputs without NUL bytes.
std::vector<std::u16string> PythonUtf8(const std::vector<std::string>& inputs) {
  std::vector<std::string> args;
  // Passed as hexadecimal text, so that ill-formed bytes reach the script unchanged.
  for (const std::string& in : inputs) args.push_back(Hex(in));
  const std::string out = testutil::RunReference("utf8_decode.py", args);
  std::vector<std::u16string> results;
  std::istringstream lines(out);
  std::string line;
  // One line for each input, an empty one where nothing was decoded, so results and inputs share
  // their index.
  while (std::getline(lines, line)) {
    std::u16string units;
    // Four digits are one UTF-16 unit. U+1F600 therefore arrives as two groups, d83d and de00.
    for (size_t i = 0; i + 4 <= line.size(); i += 4) {
      units += static_cast<char16_t>(std::stoi(line.substr(i, 4), nullptr, 16));
    }
    results.push_back(units);
  }
  return results;
}

// Byte strings without NUL, LF and CR: well-formed text, ill-formed sequences of every
// kind and random bytes, mixed.
std::vector<std::string> Utf8Inputs() {
  // Some literals are split before an A or B because a hexadecimal escape takes every hex digit
  // that follows: "\xBFA" would be read as one escape.
  std::vector<std::string> inputs = {
      "A",
      "\xC3\xA9t\xC3\xA9",
      "\xE2\x82\xAC",
      "\xF0\x9F\x98\x80",
      "\xF4\x8F\xBF\xBF",
      "\xEF\xBB\xBF" "A",
      "A\xEF\xBB\xBF" "B",
      "\xC3" "A",           // broken: the A is kept
      "\xE2\x82" "A",
      "\xF0\x9F\x98" "A",
      "\xC0\xAF",           // overlong
      "\xE0\x80\xAF",
      "\xE0\x9F\xBF",
      "\xF0\x8F\xBF\xBF",
      "\xED\xA0\x80",       // surrogate
      "\xED\xBF\xBF",
      "\xED\x9F\xBF",
      "\xF4\x90\x80\x80",   // beyond U+10FFFF
      "\xF5\x80\x80\x80",
      "\xF8\x88\x80\x80\x80",
      "\xFF\xFE",
      "\x80\xBF",
      "\xE2\x82",           // cut off by the end
      "\xF0\x9F",
      "\xC3",
  };
  // The seed is fixed and the standard defines this generator's sequence, so each run tests the
  // same strings and a failure can be repeated.
  std::mt19937 random(114);
  const std::vector<std::string> pieces = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                           "\xEF\xBB\xBF", "\xED\x9F\xBF", "\xF4\x8F\xBF\xBF"};
  for (int n = 0; n < 300; ++n) {
    std::string s;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) {
      if (random() % 2 == 0) {
        s += pieces[random() % pieces.size()];
      } else {
        uint8_t b;
        // Draws again on NUL, LF and CR. NUL would end the text, and the other two would change
        // the line structure when the same inputs are joined into one document. Every third string
        // takes its loose bytes only from 0x80 up, which makes broken sequences more frequent.
        do {
          b = static_cast<uint8_t>(n % 3 == 0 ? 0x80 + random() % 0x80 : random() % 256);
        } while (b == 0 || b == 10 || b == 13);
        s += static_cast<char>(b);
      }
    }
    inputs.push_back(s);
  }
  return inputs;
}

// Each input is decoded in one call, so a sequence cut off by the end of the data has to be
// replaced as well.
TEST(Utf8, DecodeEqualsPythonWithReplacement) {
  const std::vector<std::string> inputs = Utf8Inputs();
  const std::vector<std::u16string> expected = PythonUtf8(inputs);
  ASSERT_EQ(expected.size(), inputs.size());
  YCodec& codec = *YCodec::GetUtf8();
  for (size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_EQ(UnitsHex(Units(Decode(codec, inputs[i]))), UnitsHex(expected[i]))
        << Hex(inputs[i]);
  }
}

TEST(Utf8, LinesKeepTheDecoderStateAcrossRefills) {
  const std::vector<std::string> inputs = Utf8Inputs();
  const std::vector<std::u16string> expected = PythonUtf8(inputs);
  ASSERT_EQ(expected.size(), inputs.size());
  YCodec& codec = *YCodec::GetUtf8();
  // All inputs as lines of one document, read with refills of 1, 2, 3 and 1024 bytes.
  std::string document;
  // Here an unfinished sequence is followed by LF and not by the end of the data, yet it has to
  // give what Python gives for the input alone.
  for (const std::string& in : inputs) document += in + "\n";
  for (int64_t chunk : {1, 2, 3, 1024}) {
    const std::vector<Line> lines = ReadLines(codec, document, chunk);
    // One line for each input plus the final result with false: the last LF opens no further line.
    ASSERT_EQ(lines.size(), inputs.size() + 1) << chunk;
    for (size_t i = 0; i < inputs.size(); ++i) {
      EXPECT_EQ(lines[i], (Line{true, S(Text(expected[i]))})) << chunk << " " << Hex(inputs[i]);
    }
    EXPECT_EQ(lines.back(), (Line{false, ""}));
  }
  // A sequence across the buffer's 1024-byte boundary, read from one stream.
  for (int before : {1020, 1021, 1022, 1023}) {
    // The four counts slide the emoji over offset 1024. With 1020 it ends just before it; with
    // 1021, 1022 and 1023 it is split 3 + 1, 2 + 2 and 1 + 3 bytes.
    const std::string bytes = std::string(before, 'x') + "\xF0\x9F\x98\x80\xC3\xA9\n";
    YMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Back to the start, since writing left the position behind the last byte and a read would
    // find nothing there.
    stream.Seek(0, 0);
    const std::vector<Line> lines = ReadLines(codec, stream);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (Line{true, std::string(before, 'x') + "\xF0\x9F\x98\x80\xC3\xA9"}));
  }
}

TEST(Utf8, NulEndsTheTextAndBreaksASequence) {
  YCodec& codec = *YCodec::GetUtf8();
  EXPECT_EQ(Units(Decode(codec, std::string("A\0B", 3))), u"A");
  // The two bytes of the unfinished sequence become a single U+FFFD, and the B behind the NUL is
  // not decoded.
  EXPECT_EQ(Units(Decode(codec, std::string("\xE2\x82\0B", 4))), u"\uFFFD");
  // A null pointer gives an empty text whatever the size says, and so does a negative size with a
  // valid pointer.
  EXPECT_EQ(Units(codec.Decode(nullptr, 5)), u"");
  EXPECT_EQ(Units(codec.Decode("abc", -1)), u"");
  // In a line, a sequence broken by LF stands as U+FFFD and the LF still ends the line.
  EXPECT_EQ(ReadLines(codec, "\xE2\x82\nb"),
            (std::vector<Line>{{true, "\xEF\xBF\xBD"}, {true, "b"}, {false, ""}}));
  // In a channel NUL ends only the line, while in Decode it ends the whole text. The lone lead
  // byte at the end of the data still gives its U+FFFD.
  EXPECT_EQ(ReadLines(codec, std::string("a\0b\xC3", 4)),
            (std::vector<Line>{{true, "a"}, {true, "b\xEF\xBF\xBD"}, {false, ""}}));
}

TEST(Utf8, WriteAndEncodeGiveTheBytesOfToUtf8) {
  std::mt19937 random(1114);
  YCodec& codec = *YCodec::GetUtf8();
  std::vector<YString> texts = {YString("plain literal \xE9"), U("\xC3\xA9t\xC3\xA9"),
                                Text(u"\xD800" u"A"), Text(u"\xDC00"),
                                Text(u"\U0010FE41\U0001F600")};
  for (int n = 0; n < 100; ++n) {
    std::u16string units;
    const int length = static_cast<int>(random() % 300);
    for (int i = 0; i < length; ++i) {
      const uint32_t kind = random() % 4;
      // A quarter each of ASCII, units below U+0800, surrogates and arbitrary units. The
      // surrogates are drawn one at a time, so most strings that have them also have unpaired
      // ones.
      units += static_cast<char16_t>(kind == 0   ? random() % 0x80
                                     : kind == 1 ? random() % 0x800
                                     : kind == 2 ? 0xD800 + random() % 0x800
                                                 : random() % 0x10000);
    }
    texts.push_back(Text(units));
  }
  std::string expectedAll;
  for (const YString& text : texts) {
    // The expected bytes come from YString::ToUtf8, so what is tested is that the three ways to
    // UTF-8 agree, also on unpaired surrogates.
    const std::string expected = Take(YString::ToUtf8(text, false));
    EXPECT_EQ(Hex(Take(codec.Encode(text, false))), Hex(expected));
    EXPECT_EQ(Hex(Take(codec.Encode(text, true))), Hex(expected + std::string(1, '\0')));
    expectedAll += expected;
  }
  // Through one channel, so the texts cross many buffer flushes.
  const std::string all = WriteAll(codec, [&](YTextChannel& ch) {
    // Each text is encoded by itself. A high surrogate at the end of one must not pair with a low
    // one at the start of the next, because the expected bytes are joined from separate results.
    for (const YString& text : texts) codec.Write(ch, text);
  });
  EXPECT_EQ(Hex(all), Hex(expectedAll));
}

// ---- UTF-16 ----

TEST(Utf16, EncodeDecodeAndHeaders) {
  YCodec& codec = *YCodec::GetUtf16();
  // The low byte comes first: U+0444 gives 44 04, and the emoji's units D83D and DE00 give 3d d8
  // 00 de.
  EXPECT_EQ(Hex(Take(codec.Encode(Text(u"A\u0444\U0001F600"), false))), "41004404"
                                                                          "3dd800de");
  // The terminator is a whole unit, so two zero bytes follow the text.
  EXPECT_EQ(Hex(Take(codec.Encode("ab", true))), "610062000000");
  EXPECT_EQ(Hex(Take(codec.Encode(YString(), false))), "");
  EXPECT_EQ(Units(Decode(codec, FromHex("4100440441"))), u"A\u0444");  // odd byte ignored
  EXPECT_EQ(Units(Decode(codec, FromHex("410000004200"))), u"A");      // NUL unit ends
  EXPECT_EQ(Units(Decode(codec, FromHex("fffe4100"))), u"\uFEFFA");    // no mark looked for

  RecordingStream out;
  codec.WriteHeader(out);
  // The mark goes out as two writes of one byte each, which the sizes expected of a UTF-16 channel
  // further down also count.
  EXPECT_EQ(out.writes, (std::vector<std::string>{"\xFF", "\xFE"}));

  YMemoryStream good;
  good.Write("\xFF\xFE" "A", 3);
  good.Seek(0, 0);
  // Takes exactly the two bytes of the mark and leaves the position on the text.
  codec.ReadHeader(good);
  EXPECT_EQ(good.GetPosition(), 2);

  // Only half a mark: the stream reports its end after one byte, and that has to become an error
  // rather than a missing mark.
  ChunkStream shortStream("\xFF", 1);
  const Thrown shortRead = Catch([&] { codec.ReadHeader(shortStream); });
  EXPECT_EQ(shortRead.message, "Could not read the required data from stream.");
  EXPECT_EQ(shortRead.code, 256);

  // The mark with its bytes swapped, handed out one byte at a time, so ReadHeader has to collect
  // both before it can reject them.
  ChunkStream wrong("\xFE\xFF", 1);
  const Thrown rejected = Catch([&] { codec.ReadHeader(wrong); });
  EXPECT_FALSE(rejected.message.empty());
  EXPECT_EQ(rejected.code, 0);
  EXPECT_TRUE(rejected.emptyContext);

  // The ASCII and UTF-8 codecs neither read nor write a mark.
  YMemoryStream untouched;
  untouched.Write("\xEF\xBB\xBF", 3);
  untouched.Seek(0, 0);
  YCodec::GetUtf8()->ReadHeader(untouched);
  YCodec::GetAscii()->WriteHeader(untouched);
  // Three bytes that look like a UTF-8 mark stay unread, and the size shows that nothing was
  // added.
  EXPECT_EQ(untouched.GetPosition(), 0);
  EXPECT_EQ(untouched.GetSize(), 3);
}

TEST(Utf16, LinesKeepUnitsWholeAcrossRefills) {
  YCodec& codec = *YCodec::GetUtf16();
  EXPECT_EQ(ReadLines(codec, FromHex("44040a00")),
            (std::vector<Line>{{true, "\xD1\x84"}, {false, ""}}));
  std::u16string document;
  // The units run from U+0400 to U+04C7 and include U+0400, U+040A and U+040D, whose low bytes are
  // NUL, LF and CR. A reader that looked at single bytes would break the line there.
  for (int i = 0; i < 700; ++i) document += static_cast<char16_t>(0x0400 + i % 200);
  document += u"\r\n\U0001F600x\n\nend";
  const std::string bytes = Take(codec.Encode(Text(document), false));
  const std::string first = S(Text(document.substr(0, 700)));
  // The odd chunks cut units in half between reads. With the large one the 1400 bytes of the first
  // line still need a second fill of the buffer.
  for (int64_t chunk : {1, 3, 1023, 1 << 20}) {
    EXPECT_EQ(ReadLines(codec, bytes, chunk),
              (std::vector<Line>{{true, first},
                                 {true, "\xF0\x9F\x98\x80x"},
                                 {true, ""},
                                 {true, "end"},
                                 {false, ""}}))
        << chunk;
  }
  // A trailing odd byte is no unit.
  EXPECT_EQ(ReadLines(codec, FromHex("410042")),
            (std::vector<Line>{{true, "A"}, {false, ""}}));
  // Write: two bytes a unit, LF as a unit.
  EXPECT_EQ(Hex(WriteAll(codec, [&](YTextChannel& ch) { codec.WriteLine(ch, u"\u0444"); })),
            "44040a00");
}

// ---- ASCII ----

TEST(Ascii, Latin1BytesAndTheTwoEncodings) {
  YCodec& codec = *YCodec::GetAscii();
  EXPECT_EQ(Units(Decode(codec, "a\xE9\xFF")), u"a\u00E9\u00FF");
  EXPECT_EQ(Units(Decode(codec, std::string("ab\0c", 4))), u"ab");
  // Encode folds to the base letter, Write keeps the low 8 bits.
  EXPECT_EQ(Hex(Take(codec.Encode(Text(u"\u0101\u00E9"), true))), "61e900");
  // U+0101 shows the two ways apart: Encode gives 61, the letter a, while Write gives 01. U+00E9
  // fits in one byte and stays e9 in both.
  EXPECT_EQ(Hex(WriteAll(codec, [&](YTextChannel& ch) { codec.Write(ch, Text(u"\u0101\u00E9")); })),
            "01e9");
  EXPECT_EQ(ReadLines(codec, "\xE9t\xE9\n"),
            (std::vector<Line>{{true, "\xC3\xA9t\xC3\xA9"}, {false, ""}}));
}

// ---- line rules, for every codec ----

TEST(Lines, LineRulesHoldForEveryCodec) {
  // CR is dropped wherever it stands, so "a\rb\r\r\n" is the line "ab" and a lone "\r" is no line
  // at all. LF and NUL end a line, even an empty one. Text after the last of them still counts as
  // a line, but an empty rest does not.
  const struct {
    std::u16string document;
    std::vector<Line> lines;
  } cases[] = {
      {u"ab\r\ncd", {{true, "ab"}, {true, "cd"}, {false, ""}}},
      {u"a\n\nb\n", {{true, "a"}, {true, ""}, {true, "b"}, {false, ""}}},
      {u"", {{false, ""}}},
      {u"\r", {{false, ""}}},
      {u"a\rb\r\r\n", {{true, "ab"}, {false, ""}}},
      {std::u16string(u"x\0y", 3), {{true, "x"}, {true, "y"}, {false, ""}}},
      {u"\n", {{true, ""}, {false, ""}}},
  };
  for (YCodec* codec : AllCodecs()) {
    SCOPED_TRACE(S(codec->GetName()));
    for (const auto& c : cases) {
      const std::string bytes = Take(codec->Encode(Text(c.document), false));
      EXPECT_EQ(ReadLines(*codec, bytes), c.lines) << UnitsHex(c.document);
      // Once more with a refill before each byte, which must not change the lines.
      EXPECT_EQ(ReadLines(*codec, bytes, 1), c.lines) << UnitsHex(c.document);
    }
    // Long lines pass the 64-unit blocks and the 1024-byte buffer; CR and LF meet at the
    // buffer's end.
    for (int length : {63, 64, 65, 1022, 1023, 1024, 3000}) {
      // In the one-byte encodings a length of 1023 puts CR at offset 1023, the last byte of the
      // first fill, and LF at the start of the second. With 1022 both end the first fill.
      std::u16string document(static_cast<size_t>(length), u'q');
      document += u"\r\nnext";
      const std::string bytes = Take(codec->Encode(Text(document), false));
      const std::vector<Line> lines = ReadLines(*codec, bytes);
      ASSERT_EQ(lines.size(), 3u) << length;
      EXPECT_EQ(lines[0], (Line{true, std::string(static_cast<size_t>(length), 'q')}));
      EXPECT_EQ(lines[1], (Line{true, "next"}));
    }
  }
}

TEST(Lines, OnlyTheEndOfTheDataEndsALine) {
  for (YCodec* codec : {YCodec::GetAscii(), YCodec::GetUtf8(), YCodec::GetUtf16()}) {
    SCOPED_TRACE(S(codec->GetName()));
    const std::string bytes = Take(codec->Encode("ab\ncd", false));

    // A read error in the middle of the data reaches the caller.
    ChunkStream failing(bytes, 2);
    // The error comes after the last byte, when "cd" has been read but no LF has ended it.
    failing.FailAtEnd("Error reading from file \"x\", error \"I/O error\".", 256);
    YTextChannel channel;
    SetUpChannel(channel, failing, *codec);
    YString line;
    EXPECT_TRUE(codec->ReadLine(channel, line));
    EXPECT_EQ(S(line), "ab");
    // The unfinished "cd" must not be returned as a line: the caller gets the error with its
    // message and code unchanged.
    const Thrown thrown = Catch([&] { codec->ReadLine(channel, line); });
    EXPECT_EQ(thrown.message, "Error reading from file \"x\", error \"I/O error\".");
    EXPECT_EQ(thrown.code, 256);

    // A stream that reports its end as "No more data in source stream." just ends.
    ChunkStream ending(bytes, 2);
    // The code is 256 as in the error above, so only the message tells the end of the data from a
    // failure. Here "cd" counts as the last line.
    ending.FailAtEnd("No more data in source stream.", 256);
    EXPECT_EQ(ReadLines(*codec, ending),
              (std::vector<Line>{{true, "ab"}, {true, "cd"}, {false, ""}}));
  }
}

// ---- writing and the channel ----

TEST(Channel, WritesFullBuffersAndCloseWritesExactlyThePendingBytes) {
  YCodec& ascii = *YCodec::GetAscii();
  RecordingStream stream;
  YTextChannel channel;
  // The last argument chooses the direction: true opens for writing, which sends the codec's mark,
  // and false opens for reading, which takes it.
  channel.Open(stream, &ascii, true);
  EXPECT_EQ(channel.buffer.size, 1024);
  EXPECT_EQ(channel.target, &stream);
  EXPECT_EQ(channel.stream, &stream);
  EXPECT_EQ(channel.codec, &ascii);
  const std::string text(2500, 'w');
  ascii.Write(channel, YString::ConstructFromAscii(text.c_str()));
  // The buffer goes out whenever it holds capacity - 1 bytes.
  EXPECT_EQ(stream.Sizes(), (std::vector<size_t>{1023, 1023}));
  // What remains of the 2500 bytes after two flushes of 1023.
  EXPECT_EQ(channel.count, 454);
  channel.Close();
  EXPECT_EQ(stream.Sizes(), (std::vector<size_t>{1023, 1023, 454}));
  EXPECT_EQ(stream.All(), text);
  EXPECT_EQ(channel.count, 0);
  // Close also lets go of the stream, the codec and the buffer, so the channel has to be set up
  // again before further use.
  EXPECT_EQ(channel.codec, nullptr);
  EXPECT_EQ(channel.stream, nullptr);
  EXPECT_EQ(channel.target, nullptr);
  EXPECT_EQ(channel.buffer.data, nullptr);
  EXPECT_EQ(channel.buffer.size, 0);

  // UTF-16 keeps room for a whole unit; its mark goes to the stream first.
  RecordingStream wide;
  YTextChannel wideChannel;
  wideChannel.Open(wide, YCodec::GetUtf16(), true);
  YCodec::GetUtf16()->Write(wideChannel, YString::ConstructFromAscii(text.c_str()));
  wideChannel.Close();
  // Two single bytes for the mark, then the 5000 bytes of text. A flush comes at 1022 bytes, where
  // 1024 less one unit is reached: four times 1022 is 4088, and 912 remain for Close.
  EXPECT_EQ(wide.Sizes(), (std::vector<size_t>{1, 1, 1022, 1022, 1022, 1022, 912}));

  // Close writes exactly the 10 pending bytes, or nothing at all.
  RecordingStream ten;
  YTextChannel tenChannel;
  tenChannel.Open(ten, &ascii, true);
  ascii.Write(tenChannel, "0123456789");
  EXPECT_TRUE(ten.writes.empty());
  tenChannel.Close();
  EXPECT_EQ(ten.writes, (std::vector<std::string>{"0123456789"}));
  RecordingStream none;
  YTextChannel noneChannel;
  noneChannel.Open(none, &ascii, true);
  noneChannel.Close();
  // With nothing pending Close makes no Write call, not even one of zero bytes.
  EXPECT_TRUE(none.writes.empty());
}

TEST(Channel, WriteLineAndWriteToChannel) {
  for (YCodec* codec : AllCodecs()) {
    const std::string bytes = WriteAll(*codec, [&](YTextChannel& ch) {
      codec->WriteLine(ch, "ab");
      codec->WriteLine(ch, YString());
    });
    // An empty text still writes its LF, and each codec writes the LF in its own encoding: two
    // bytes in UTF-16, one elsewhere.
    EXPECT_EQ(Hex(bytes), Hex(Take(codec->Encode("ab\n\n", false)))) << S(codec->GetName());
  }

  YCodec& utf8 = *YCodec::GetUtf8();
  RecordingStream stream;
  YTextChannel channel;
  channel.Open(stream, &utf8, true);
  WriteToChannel("lit\xE9", channel, true);     // an 8-bit literal: its bytes
  WriteToChannel(U("\xC3\xA9"), channel, false);  // any other text: UTF-8
  EXPECT_TRUE(stream.writes.empty());
  // Four bytes of the literal, the NUL that true asks for, and two bytes for the second text,
  // which gets no NUL.
  EXPECT_EQ(channel.count, 7);
  EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(channel.buffer.data), 7)),
            Hex(std::string("lit\xE9\0\xC3\xA9", 7)));
  // A text that does not fit behind the pending bytes goes after them, straight through.
  const std::string big(1020, 'b');
  // 7 pending and 1020 new bytes make 1027, more than the 1024 the buffer holds. The pending ones
  // have to go out first or the order would be lost.
  WriteToChannel(YString::ConstructFromAscii(big.c_str()), channel, false);
  EXPECT_EQ(stream.writes, (std::vector<std::string>{std::string("lit\xE9\0\xC3\xA9", 7), big}));
  EXPECT_EQ(channel.count, 0);
  // One that fills the buffer exactly stays in it.
  const std::string exact(1024, 'e');
  WriteToChannel(YString::ConstructFromAscii(exact.c_str()), channel, false);
  // WriteToChannel may use the whole capacity, unlike the ASCII codec's Write, which flushes at
  // 1023. The stream has still seen only the two earlier writes.
  EXPECT_EQ(channel.count, 1024);
  EXPECT_EQ(stream.writes.size(), 2u);
  channel.Close();
  EXPECT_EQ(stream.writes.back(), exact);
}

TEST(Channel, OpenForReadingTakesTheMarkAndAReadingChannelIsReleasedWithoutClose) {
  YMemoryStream stream;
  // The mark, the letter a and LF, two bytes each. The literal is split because the a would
  // otherwise be read as part of the escape before it.
  stream.Write("\xFF\xFE" "a\0\n\0", 6);
  stream.Seek(0, 0);
  YTextChannel channel;
  // Opening for reading moves past the mark. Left in the data it would stand as U+FEFF before the
  // a, since the decoder does not look for one.
  channel.Open(stream, YCodec::FindByName("UTF-16"), false);
  YString line;
  EXPECT_TRUE(channel.codec->ReadLine(channel, line));
  EXPECT_EQ(S(line), "a");
  // Nothing follows the LF, so there is no second line and the text of the first is cleared. The
  // channel then goes out of scope while still open.
  EXPECT_FALSE(channel.codec->ReadLine(channel, line));
  EXPECT_TRUE(line.IsEmpty());
}

}  // namespace
