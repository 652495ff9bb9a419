/*
 * Tests the variant type through its life cycle, conversions, comparison, buffers and binary form,
 * and the string, channel and stream helpers these rely on. Small builders make a variant of a
 * chosen type, and Read, Binary and Thrown turn an operation's result into a plain string that can
 * be compared. Expected packed bytes come from a direct zlib call, and number texts are also read
 * back by a Python script. BinaryCases serves both the round trip and the truncation test, so a
 * form added there is checked in both. Some tests set the type code or the packed flag directly to
 * reach states that the setters don't produce.
 */
#include "core/yvariant.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/ydatarange.h"
#include "core/yexception.h"
#include "io/ycodec.h"
#include "io/ycompressedstream.h"
#include "io/ystream.h"
#include "reference_script.h"
#include "text_util.h"

namespace {

using testutil::S;
using testutil::U;

// Passed as a byte limit it means no limit, and passed as an offset it is one where adding
// anything overflows.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

YVariant Int64(int64_t v) {
  YVariant x;
  x.SetInt64(v);
  return x;
}
YVariant Int32(int32_t v) {
  YVariant x;
  x.SetInt32(v);
  return x;
}
YVariant Int16(int16_t v) {
  YVariant x;
  x.SetInt16(v);
  return x;
}
YVariant Int8(int8_t v) {
  YVariant x;
  x.SetInt8(v);
  return x;
}
YVariant Float(float v) {
  YVariant x;
  x.SetFloat(v);
  return x;
}
YVariant Double(double v) {
  YVariant x;
  x.SetDouble(v);
  return x;
}
YVariant Text(const YString& v) {
  YVariant x;
  x.SetText(v);
  return x;
}
// With pack set, the variant holds the zlib form of the bytes. An empty string gives a text
// variant, not a buffer, so tests that need an empty buffer set the type by hand and leave the
// pointer null.
YVariant Buffer(const std::string& bytes, bool pack) {
  YVariant x;
  x.SetBuffer(bytes.data(), static_cast<int64_t>(bytes.size()), pack);
  return x;
}
// A type code that names no value.
YVariant Other() {
  YVariant x;
  x.type = 9;
  return x;
}

std::string Contents(YMemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.GetData()),
                     static_cast<size_t>(stream.GetSize()));
}

// Gives the bytes as stored, so a packed variant yields its zlib stream; Read gives the unpacked
// contents. A null buffer counts as no bytes.
std::string BufferBytes(const YVariant& v) {
  if (v.buffer == nullptr) return "";
  return std::string(reinterpret_cast<const char*>(v.buffer->data),
                     static_cast<size_t>(v.buffer->size));
}

// The message of the YException the call throws, or "" when it returns.
template <typename Call>
std::string Thrown(Call call) {
  // Only YException is turned into text. Any other exception goes on to gtest, which reports it as
  // a failure of the test.
  try {
    call();
  } catch (const YException& e) {
    return S(e.message);
  }
  return "";
}

// ReadBuffer into a memory stream; the result must be the number of bytes written.
std::string Read(const YVariant& v, bool tryUnpack, bool allowHex = true, int64_t maxCount = kMax) {
  YMemoryStream out;
  const int64_t n = v.ReadBuffer(out, tryUnpack, allowHex, maxCount);
  EXPECT_EQ(n, out.GetSize());
  return Contents(out);
}

// Independent reference for the variant's own packing. compressBound gives the worst-case size, so
// compress2 has enough room; it then overwrites size with the real length, to which the string is
// cut.
std::string Zlib9(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                      reinterpret_cast<const Bytef*>(data.data()), data.size(), 9),
            Z_OK);
  out.resize(size);
  return out;
}

// The standard fixes the output sequence of mt19937, so a seed gives the same bytes on every
// platform. Such bytes hardly compress, so their packed form stays about as long as the data.
std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

// Counts what is written and keeps nothing.
class Sink : public YStream {
 public:
  // Lets the size cap test unpack the largest permitted value without also holding the output in
  // memory.
  void Write(const void*, int64_t count) override { written += count; }
  int64_t written = 0;
};

// The binary form through a channel whose buffer holds capacity bytes, with `pending` bytes
// already waiting in it.
std::string Binary(const std::vector<const YVariant*>& values, int64_t capacity = 1024,
                   const std::string& pending = "") {
  YMemoryStream stream;
  YTextChannel channel;
  channel.Open(stream, YCodec::GetAscii(), true);
  // The resize comes before the copy so that the waiting bytes land in the block the channel will
  // use. The capacity must be at least the size of pending, which the caller has to see to.
  channel.buffer.Resize(capacity);
  std::memcpy(channel.buffer.data, pending.data(), pending.size());
  channel.count = static_cast<int32_t>(pending.size());
  for (const YVariant* v : values) v->WriteBinary(channel);
  // Closing comes before the stream is read, because the last bytes may still be waiting in the
  // channel's buffer.
  channel.Close();
  return Contents(stream);
}
std::string Binary(const YVariant& v) { return Binary(std::vector<const YVariant*>{&v}); }

// Taking int lets a list hold values such as 0xFF, which would be a narrowing error in a list of
// char. Zero bytes are kept, unlike in a string built from a literal.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

// ---- life cycle ----

TEST(YVariantTest, EmptyVariantIsTheEmptyText) {
  YVariant v;
  EXPECT_EQ(v.type, kVariantText);
  EXPECT_TRUE(v.text.IsEmpty());
  EXPECT_EQ(v.buffer, nullptr);
  EXPECT_TRUE(v.IsEmpty());

  // A buffer type with a null pointer is a valid state and counts as empty.
  YVariant emptyBuffer;
  emptyBuffer.type = kVariantBuffer;
  const struct {
    YVariant v;
    bool empty;
  } cases[] = {
      {Int64(0), false}, {Int32(0), false},  {Int16(0), false},     {Int8(0), false},
      {Float(0), false}, {Double(0), false}, {Text("a"), false},    {Text(""), true},
      {emptyBuffer, true}, {Buffer("a", false), false}, {Buffer("", false), true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.IsEmpty(), c.empty) << c.v.type;
  // A count below 1 leaves the empty text.
  EXPECT_EQ(Buffer("", true).type, kVariantText);
}

TEST(YVariantTest, CopiesOwnTheirBufferAndRecordsGoBackToThePool) {
  static const char literal[] = "borrowed";
  YVariant borrowed;
  borrowed.type = kVariantBuffer;
  borrowed.buffer = YMemoryBuffer::TakeFromPool();
  // Attach takes a pointer to non-const, hence the cast; the literal must only be read. Its 8
  // bytes leave out the closing NUL.
  borrowed.buffer->Attach(const_cast<char*>(literal), 8);

  YVariant copy(borrowed);
  ASSERT_NE(copy.buffer, nullptr);
  EXPECT_NE(copy.buffer, borrowed.buffer);
  EXPECT_NE(copy.buffer->data, borrowed.buffer->data);
  EXPECT_FALSE(copy.buffer->borrowed);
  EXPECT_EQ(BufferBytes(copy), "borrowed");

  // The target starts with a long text so that the assignment has something to drop: afterwards
  // only the buffer may remain.
  YVariant assigned = Text(U("text that is longer than the inline room"));
  assigned = borrowed;
  EXPECT_EQ(assigned.type, kVariantBuffer);
  EXPECT_TRUE(assigned.text.IsEmpty());
  EXPECT_FALSE(assigned.buffer->borrowed);
  EXPECT_EQ(BufferBytes(assigned), "borrowed");

  // A number keeps the empty text; the buffer's record goes back to the pool and is the
  // next one handed out.
  YMemoryBuffer* record = assigned.buffer;
  // Assigning a number must let go of the buffer, so its record's address was kept beforehand to
  // recognise it below.
  assigned = Int32(7);
  EXPECT_EQ(assigned.buffer, nullptr);
  EXPECT_TRUE(assigned.text.IsEmpty());
  EXPECT_EQ(assigned.ToInt(), 7);
  // The pool hands out the record returned last. This holds only while nothing between the
  // assignment and this call takes or returns another one.
  YMemoryBuffer* next = YMemoryBuffer::TakeFromPool();
  EXPECT_EQ(next, record);
  // The record was taken by hand, so no variant will give it back.
  YMemoryBuffer::ReturnToPool(next);

  assigned = Text(U("ü"));
  EXPECT_EQ(S(assigned.ToString()), "ü");
  // Self-assignment must not drop the text before it has been copied.
  assigned = assigned;
  EXPECT_EQ(S(assigned.ToString()), "ü");

  // Clear releases the buffer and keeps the payload bytes.
  YVariant packed = Buffer("abc", true);
  packed.Clear();
  EXPECT_EQ(packed.type, kVariantText);
  EXPECT_EQ(packed.buffer, nullptr);
  // The packed flag lives in the payload that Clear leaves alone, so it has a meaning only while
  // the type is a buffer.
  EXPECT_TRUE(packed.IsPacked());
}

// ---- conversions ----

TEST(YVariantTest, IntegerConversionsFollowTheSourceType) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Floating values round to the nearest integer with ties to even, so 2.5 gives 2 and 3.5 gives
  // 4. Texts read leading digits and stop at the first other character; unlike the floating
  // reader, the integer reader accepts no leading space, so " 12" gives 0. Buffers and unknown
  // types give 0.
  const struct {
    YVariant v;
    // Not limited to 0 and 1. Int8 and text values give their low byte, so "256" is 0, "70000" is
    // 70000 - 273 × 256 = 112 and -1 is 255. The wider integers give 1 for any nonzero value, even
    // when the low 32 bits are zero. Floating values count as zero when tiny: 1e-11 gives 0,
    // -1e-10 gives 1.
    int toBool;
    // Keeps the low 16 bits: 70000 - 65536 = 4464. For large floating values these are the low
    // bits of the saturated 32-bit result, so 5e9 gives 2147483647 and from that -1, and -5e9
    // gives 0.
    int16_t toInt16;
    // Integers and texts keep their low 32 bits, so "4294967301", which is 2^32 + 5, gives 5.
    // Floating values saturate instead.
    int32_t toInt;
    int64_t toInt64;
  } cases[] = {
      {Int64(0x100000005LL), 1, 5, 5, 0x100000005LL},
      {Int64(0x100000000LL), 1, 0, 0, 0x100000000LL},
      {Int64(0), 0, 0, 0, 0},
      {Int32(70000), 1, 4464, 70000, 70000},
      {Int32(-1), 1, -1, -1, -1},
      {Int16(-7), 1, -7, -7, -7},
      {Int8(2), 2, 2, 2, 2},
      {Int8(-1), 255, -1, -1, -1},
      {Float(2.5f), 1, 2, 2, 2},
      {Float(3.5f), 1, 4, 4, 4},
      {Float(-2.5f), 1, -2, -2, -2},
      {Float(1e-11f), 0, 0, 0, 0},
      {Double(1e-11), 0, 0, 0, 0},
      {Double(-1e-10), 1, 0, 0, 0},
      {Double(0.6), 1, 1, 1, 1},
      {Double(70000.4), 1, 4464, 70000, 70000},
      // Beyond 32 bits: ToInt saturates, ToInt64 keeps the value.
      {Double(5e9), 1, -1, 2147483647, 5000000000LL},
      {Double(-5e9), 1, 0, -2147483647 - 1, -5000000000LL},
      {Double(1e300), 1, -1, 2147483647, kMax},
      {Double(nan), 0, 0, 0, 0},
      {Text("1"), 1, 1, 1, 1},
      {Text("-1"), 255, -1, -1, -1},
      {Text("0"), 0, 0, 0, 0},
      {Text("256"), 0, 256, 256, 256},
      {Text("abc"), 0, 0, 0, 0},
      {Text(""), 0, 0, 0, 0},
      {Text("true"), 0, 0, 0, 0},
      {Text("12abc"), 12, 12, 12, 12},
      {Text(" 12"), 0, 0, 0, 0},
      {Text("70000"), 112, 4464, 70000, 70000},
      {Text("4294967301"), 5, 5, 5, 4294967301LL},
      {Text(U("-9223372036854775808")), 0, 0, 0, std::numeric_limits<int64_t>::min()},
      {Buffer("\x05", false), 0, 0, 0, 0},
      {Other(), 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // One row is compared four times, so the trace names the value and its type for whichever
    // check fails.
    SCOPED_TRACE(S(c.v.ToString()) + " type " + std::to_string(c.v.type));
    EXPECT_EQ(c.v.ToBool(), c.toBool);
    EXPECT_EQ(c.v.ToInt16(), c.toInt16);
    EXPECT_EQ(c.v.ToInt(), c.toInt);
    EXPECT_EQ(c.v.ToInt64(), c.toInt64);
  }
}

TEST(YVariantTest, FloatingConversions) {
  // Halfway between the largest float and 2^128 lies about 3.40282357e38. 3.40282356e38 is below
  // it and narrows to the largest float, while 3.4028236e38 is above it and becomes infinity.
  // Texts may start with spaces and end in other characters, and one with no number gives 0.
  const struct {
    YVariant v;
    double toDouble;
    float toFloat;
  } cases[] = {
      {Int64(-(int64_t{1} << 40)), -1099511627776.0, -1099511627776.0f},
      {Int32(3), 3.0, 3.0f},
      {Int16(-7), -7.0, -7.0f},
      {Int8(-128), -128.0, -128.0f},
      {Float(0.1f), static_cast<double>(0.1f), 0.1f},
      {Double(0.1), 0.1, 0.1f},
      {Double(1e300), 1e300, std::numeric_limits<float>::infinity()},
      // Narrowing rounds to the nearest float up to halfway to 2^128.
      {Text("3.4028235e38"), 3.4028235e38, std::numeric_limits<float>::max()},
      {Text("-3.40282356e38"), -3.40282356e38, -std::numeric_limits<float>::max()},
      {Text("3.4028236e38"), 3.4028236e38, std::numeric_limits<float>::infinity()},
      {Text("1,5"), 1.5, 1.5f},
      {Text(U("1,5")), 1.5, 1.5f},
      {Text(U("  -2.5e3xyz")), -2500.0, -2500.0f},
      {Text("1e400"), std::numeric_limits<double>::infinity(),
       std::numeric_limits<float>::infinity()},
      {Text("abc"), 0.0, 0.0f},
      {Buffer("1", false), 0.0, 0.0f},
      {Other(), 0.0, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(S(c.v.ToString()));
    // Compared exactly, which also works for the infinities. A NaN row would fail here, since NaN
    // differs from itself.
    EXPECT_EQ(c.v.ToDouble(), c.toDouble);
    EXPECT_EQ(c.v.ToFloat(), c.toFloat);
  }
  // ',' reads as the decimal point also in a borrowed literal, which stays unchanged.
  YVariant literal = Text("1,5");
  EXPECT_TRUE(literal.text.IsNarrow());
  EXPECT_EQ(literal.ToDouble(), 1.5);
  EXPECT_EQ(S(literal.ToString()), "1,5");
}

TEST(YVariantTest, ToStringTexts) {
  YVariant emptyBuffer;
  emptyBuffer.type = kVariantBuffer;
  // Floating values print the fewest digits that read back as the same value, so a float 0.1 gives
  // "0.1" and not the longer digits of its double. The fixed notation covers 0.0001 up to 1e16,
  // and 1e-05 and 1e+17 take an exponent of at least two digits. A buffer gives '$' and the Base64
  // of its bytes.
  const struct {
    YVariant v;
    const char* text;
  } cases[] = {
      {Int16(-7), "-7"},
      {Int64(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {Int32(2147483647), "2147483647"},
      {Int8(-128), "-128"},
      {Double(0.5), "0.5"},
      {Double(1.0), "1"},
      {Double(-0.0), "-0"},
      {Double(1.0 / 3.0), "0.3333333333333333"},
      {Double(0.1), "0.1"},
      {Double(1e20), "1e+20"},
      {Double(100000.0), "100000"},
      {Double(192000.0), "192000"},
      {Double(1e16), "10000000000000000"},
      {Double(1e17), "1e+17"},
      {Double(0.0001), "0.0001"},
      {Double(0.00012345), "0.00012345"},
      {Double(1e-5), "1e-05"},
      {Double(-1.5e-300), "-1.5e-300"},
      {Double(std::numeric_limits<double>::infinity()), "inf"},
      {Double(-std::numeric_limits<double>::infinity()), "-inf"},
      {Float(0.5f), "0.5"},
      {Float(0.1f), "0.1"},
      {Float(0.0000001f), "1e-07"},
      {Float(16777216.0f), "16777216"},
      {Float(3.4028235e38f), "3.4028235e+38"},
      // The shortest float digits would read back as the neighbouring float through a
      // double (the only such pair among all floats, with its negative).
      {Float(std::bit_cast<float>(0x15AE43FDu)), "7.038530691851209e-26"},
      {Float(std::bit_cast<float>(0x95AE43FDu)), "-7.038530691851209e-26"},
      {Text("plain"), "plain"},
      {Buffer("abc", false), "$YWJj"},
      {emptyBuffer, "$"},
      {Other(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(S(c.v.ToString()), c.text);

  // Packed bytes are written packed.
  const YVariant packed = Buffer("abc", true);
  // The expected text is made from bytes packed by zlib itself, so the comparison covers the
  // variant's packing as well as its text form.
  YMemoryStream stream;
  const std::string zlib = Zlib9("abc");
  stream.Write(zlib.data(), static_cast<int64_t>(zlib.size()));
  EXPECT_EQ(S(packed.ToString()), S(YVariant::BufferToText(stream, true, true)));

  YString text;
  text.AssignVariantText(Double(0.25));
  EXPECT_EQ(S(text), "0.25");
  // Starts with a text so that the result also shows that the assignment replaces and doesn't
  // append.
  YShortString name("old");
  name.AssignVariantText(Int32(-12345));
  EXPECT_EQ(S(YString(name)), "-12345");
}

// Every double and float reads back from its text as the same value, by our reader and by
// Python's.
TEST(YVariantTest, FloatingTextsReadBackExactly) {
  // A fixed seed makes a failure repeatable.
  std::mt19937_64 random(20240611);
  std::string lines;
  int checked = 0;
  // The counter moves only when a value is accepted, so infinities and NaN are skipped and 4000
  // finite values are tested.
  while (checked < 4000) {
    const uint64_t bits = random();
    // Bit 0 of the counter alternates double and float, and bit 1 alternates raw bit patterns with
    // ordinary magnitudes, so the four combinations take equal shares.
    const bool single = (checked & 1) != 0;
    YVariant v;
    if (single) {
      const float f = std::bit_cast<float>(static_cast<uint32_t>(bits));
      if (!std::isfinite(f)) continue;
      v.SetFloat(f);
    } else {
      const double d = std::bit_cast<double>(bits);
      if (!std::isfinite(d)) continue;
      v.SetDouble(d);
    }
    // Also values of ordinary magnitude, where the fixed notation is used.
    if ((checked & 2) != 0) {
      // The top 53 bits become a fraction in [0, 1), scaled by a power of ten from 10^-6 to 10^17.
      // Raw bit patterns spread over the whole exponent range and would rarely fall there.
      const double d = std::ldexp(static_cast<double>(bits >> 11), -53) *
                       std::pow(10.0, static_cast<int>(bits % 24) - 6);
      if (single) {
        v.SetFloat(static_cast<float>(d));
      } else {
        v.SetDouble(d);
      }
    }
    const YString text = v.ToString();
    const YVariant back = Text(text);
    char hex[32];
    if (single) {
      // Comparing bits also tells -0 from 0, which == treats as equal.
      ASSERT_EQ(std::bit_cast<uint32_t>(back.ToFloat()), std::bit_cast<uint32_t>(v.payload.f))
          << S(text);
      // Python gets the expected bits in hex with a letter for the width, so the check there
      // doesn't depend on a second decimal text.
      std::snprintf(hex, sizeof(hex), "f %08x", std::bit_cast<uint32_t>(v.payload.f));
    } else {
      ASSERT_EQ(std::bit_cast<uint64_t>(back.ToDouble()), std::bit_cast<uint64_t>(v.payload.d))
          << S(text);
      std::snprintf(hex, sizeof(hex), "d %016llx",
                    static_cast<unsigned long long>(std::bit_cast<uint64_t>(v.payload.d)));
    }
    // Each line holds the text, the width letter and the bits, separated by single spaces; number
    // texts contain no spaces themselves.
    lines += S(text) + " " + hex + "\n";
    ++checked;
  }
  testutil::TempFile file(lines);
  ASSERT_TRUE(file.ok);
  const std::string out = testutil::RunReference("variant_number_texts.py", {file.path});
  EXPECT_EQ(out, "bad 0\n");
}

TEST(YVariantTest, Compare) {
  // Two numbers compare by value with a small tolerance: 1 and 1 + 1e-11 are equal, 1 + 1e-9 is
  // greater. Texts ignore accents but not case, with lower case after upper case. Buffers compare
  // byte by byte, and a buffer that is the start of another comes first. A number or buffer
  // against a text compares as text, so 0.5 is above "0,5" because '.' has the higher code. An
  // unknown type counts as 0 against a number.
  const struct {
    YVariant a;
    YVariant b;
    int sign;
  } cases[] = {
      {Int64(5), Double(5.0000000000001), 0},
      {Int64(5), Int64(6), -1},
      {Int8(-1), Int8(1), -1},
      {Int32(3), Int64(4), -1},
      {Int16(300), Int8(100), 1},
      {Double(1.0), Double(1.0 + 1e-11), 0},
      {Double(1.0), Double(1.0 + 1e-9), -1},
      {Float(1.0f), Float(1.5f), -1},
      {Float(2.0f), Double(2.0), 0},
      {Text(U("Ärger")), Text("Arger"), 0},
      {Text(U("Café")), Text("Cafe"), 0},
      {Text("cafe"), Text("Cafe"), 1},
      {Text("a"), Text("A"), 1},
      {Text("a"), Text("b"), -1},
      {Buffer(Bytes({1, 2}), false), Buffer(Bytes({1, 2, 0}), false), -1},
      {Buffer(Bytes({1, 3}), false), Buffer(Bytes({1, 2}), false), 1},
      {Buffer(Bytes({1, 2}), false), Buffer(Bytes({1, 2}), false), 0},
      {YVariant(), YVariant(), 0},
      {Int32(5), Text("5"), 0},
      {Double(0.5), Text("0.5"), 0},
      {Float(0.5f), Text("0.5"), 0},
      {Double(0.5), Text("0,5"), 1},
      {Buffer("abc", false), Text("$YWJj"), 0},
      {Int32(0), Text(""), 1},
      {Other(), Other(), 0},
      {Other(), Int32(0), 0},
      {Other(), Int32(1), -1},
  };
  // Only the sign of the result is checked, not its size.
  auto sign = [](int32_t x) { return x < 0 ? -1 : (x > 0 ? 1 : 0); };
  for (const auto& c : cases) {
    SCOPED_TRACE(S(c.a.ToString()) + " / " + S(c.b.ToString()));
    EXPECT_EQ(sign(c.a.Compare(c.b)), c.sign);
    // Swapping the two sides must flip the sign, or sorting by Compare would depend on the order
    // of the arguments.
    EXPECT_EQ(sign(c.b.Compare(c.a)), -c.sign);
  }
}

// ---- buffers ----

TEST(YVariantTest, BuffersRoundTripPackedAndUnpacked) {
  // The random part hardly compresses and the run of 'x' compresses strongly, so packed and
  // unpacked positions drift far apart.
  const std::string data = RandomBytes(200000, 7) + std::string(100000, 'x');
  const YVariant plain = Buffer(data, false);
  EXPECT_EQ(plain.type, kVariantBuffer);
  EXPECT_FALSE(plain.IsPacked());
  EXPECT_EQ(BufferBytes(plain), data);
  EXPECT_EQ(Read(plain, false), data);
  EXPECT_EQ(Read(plain, true, true, 5), data.substr(0, 5));
  // A negative limit reads nothing and is not an error.
  EXPECT_EQ(Read(plain, true, true, -1), "");

  // Packing is zlib's level 9 and reading unpacks in pieces, whatever tryUnpack says.
  const YVariant packed = Buffer(data, true);
  EXPECT_TRUE(packed.IsPacked());
  EXPECT_EQ(BufferBytes(packed), Zlib9(data));
  EXPECT_EQ(Read(packed, false), data);
  // The limit counts unpacked bytes. These two cut beyond a multiple of 64 KiB and exactly on one.
  EXPECT_EQ(Read(packed, true, false, 70000), data.substr(0, 70000));
  EXPECT_EQ(Read(packed, true, false, 65536), data.substr(0, 65536));

  // Through the text form: unpacked with tryUnpack, the packed bytes without.
  const YVariant asText = Text(packed.ToString());
  // The text form doesn't carry the packed flag. The caller's tryUnpack therefore decides whether
  // a zlib header in the decoded bytes is followed, whereas a buffer variant knows it from its
  // flag.
  EXPECT_EQ(Read(asText, true), data);
  EXPECT_EQ(Read(asText, false), Zlib9(data));
  EXPECT_EQ(Read(asText, true, true, 100), data.substr(0, 100));
  EXPECT_EQ(Read(Text(plain.ToString()), true), data);

  // A copy packs the same bytes into a record of its own.
  const YVariant copy(packed);
  EXPECT_EQ(copy.Compare(packed), 0);
  EXPECT_TRUE(copy.IsPacked());
}

TEST(YVariantTest, ReadBufferOfTexts) {
  // A text starting with '$' is decoded as Base64 and another text as pairs of hex digits, so
  // "616263" gives the bytes 0x61, 0x62, 0x63.
  EXPECT_EQ(Read(Text("$YWJj"), true), "abc");
  EXPECT_EQ(Read(Text("$YWJj"), false), "abc");
  // Without allowHex a text gives nothing, even in the '$' form. Buffer variants are read whatever
  // this flag says.
  EXPECT_EQ(Read(Text("$YWJj"), false, false), "");
  EXPECT_EQ(Read(Text("616263"), true), "abc");
  EXPECT_EQ(Read(Text("$YWJj"), false, true, 2), "ab");
  EXPECT_EQ(Read(YVariant(), true), "");
  EXPECT_EQ(Read(Buffer("", false), true), "");
  EXPECT_EQ(Read(Other(), true), "");
  EXPECT_EQ(Thrown([] { Read(Text("6162x3"), true); }),
            "Invalid character to be converted to a number.");
  for (const YVariant& number : {Int64(1), Int32(1), Int16(1), Int8(1), Float(1), Double(1)}) {
    // Calls ReadBuffer directly and not through Read, so that the stream can be checked after the
    // throw: nothing may have been written.
    YMemoryStream out;
    EXPECT_EQ(Thrown([&] { number.ReadBuffer(out, true, true, kMax); }), "Not a buffer variant.");
    EXPECT_EQ(out.GetSize(), 0);
  }
}

// Bytes without a zlib header are data; bytes with one are packed data, and a damaged body
// is an error.
TEST(YVariantTest, DamagedPackedDataThrows) {
  const std::string data = RandomBytes(5000, 3);
  const std::string zlib = Zlib9(data);
  // Four kinds of damage that leave the two header bytes whole: a changed byte in the middle, a
  // wrong last byte of the checksum, a lost end, and nothing but the header. With the header
  // whole, the data still counts as packed, so the damage has to surface as an error.
  std::string flipped = zlib;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
  std::string badCheck = zlib;
  badCheck.back() = static_cast<char>(badCheck.back() ^ 1);
  const std::string cut = zlib.substr(0, zlib.size() - 10);
  const std::string emptyBody = zlib.substr(0, 2);

  for (const std::string& damaged : {flipped, badCheck, cut, emptyBody}) {
    const YVariant text = Text(Buffer(damaged, false).ToString());
    EXPECT_NE(Thrown([&] { Read(text, true); }), "");
    // Without tryUnpack the bytes are not interpreted, so damaged data comes back as it is.
    EXPECT_EQ(Read(text, false), damaged);
    YVariant packed = Buffer(damaged, false);
    // Sets the packed flag by hand. Passing pack to Buffer would compress the damaged bytes again
    // and give a valid stream.
    packed.payload.bytes[0] = 1;
    EXPECT_NE(Thrown([&] { Read(packed, true); }), "");
  }
  EXPECT_EQ(Thrown([&] { Read(Text(Buffer(cut, false).ToString()), true); }),
            "Source compressed stream has invalid content.");

  // Not zlib data: a wrong method, a window beyond 32 KiB, bad check bits, a preset
  // dictionary, or too short for a header.
  const std::string notZlib[] = {Bytes({0x79, 0x9C, 1, 2}), Bytes({0x88, 0x98, 1, 2}),
                                 Bytes({0x78, 0x9D, 1, 2}), Bytes({0x78, 0xBB, 1, 2}),
                                 Bytes({0x78}), "abc"};
  // The two header bytes, high byte first, must be a multiple of 31: 0x789C is 30876 = 31 × 996,
  // so 0x789D fails. 0x78BB passes that test but asks for a preset dictionary. Such bytes come
  // back unchanged, and a limit still cuts them.
  for (const std::string& raw : notZlib) {
    EXPECT_EQ(Read(Text(Buffer(raw, false).ToString()), true), raw);
    EXPECT_EQ(Read(Text(Buffer(raw, false).ToString()), true, true, 1), raw.substr(0, 1));
  }
}

// Packed data of `size` zeros, packed quickly.
std::string PackedZeros(int64_t size) {
  YMemoryStream packed;
  YZlibStream zlib;
  zlib.Open(&packed, true, 11);
  const std::string block(65536, '\0');
  // The last block is cut to what is left. A size one above a multiple of 65536 ends with a block
  // of one byte.
  for (int64_t left = size; left > 0; left -= 65536) {
    zlib.Write(block.data(), std::min<int64_t>(left, 65536));
  }
  // Finishing writes the end of the compressed stream, so it comes before the contents are taken;
  // without it the data would count as cut off.
  zlib.FinishDeflate();
  zlib.Close();
  return Contents(packed);
}

TEST(YVariantTest, UnpackingStopsAtTheSizeCap) {
  // The limit is inclusive: exactly this size unpacks in full, and one byte more throws.
  const int64_t cap = YVariant::kMaxUnpackedSize;
  const std::string atCap = PackedZeros(cap);
  const std::string overCap = PackedZeros(cap + 1);

  // The data is already packed, so it is stored as it is and only the flag is set. Zeros keep the
  // packed form small although it unpacks to the full cap.
  YVariant packed = Buffer(atCap, false);
  packed.payload.bytes[0] = 1;
  Sink sink;
  EXPECT_EQ(packed.ReadBuffer(sink, true, true, kMax), cap);
  EXPECT_EQ(sink.written, cap);

  // The assignment replaces the payload too, so the flag has to be set again.
  packed = Buffer(overCap, false);
  packed.payload.bytes[0] = 1;
  // The sink's count isn't checked after this throw, so how much a flagged buffer writes before
  // failing is left open. For the text form below, nothing may be written.
  EXPECT_EQ(Thrown([&] { packed.ReadBuffer(sink, false, true, kMax); }),
            "Packed data is too large.");
  // A caller's smaller limit cuts the value as always.
  Sink cut;
  EXPECT_EQ(packed.ReadBuffer(cut, false, true, 1000), 1000);

  const YVariant text = Text(packed.ToString());
  Sink fromText;
  EXPECT_EQ(Thrown([&] { text.ReadBuffer(fromText, true, true, kMax); }),
            "Packed data is too large.");
  EXPECT_EQ(fromText.written, 0);
}

// ---- text building ----

TEST(YVariantTest, AppendText) {
  YVariant v = Int32(5);
  // Appending to a number doesn't extend its digits: the variant becomes an empty text first, so
  // the 5 is gone.
  v.AppendText("ab");
  EXPECT_EQ(v.type, kVariantText);
  EXPECT_EQ(S(v.ToString()), "ab");
  v.AppendText(U("€"));
  // A char argument is read one byte per character, so 0xE9 becomes é.
  v.AppendText("\xE9");  // a Latin-1 byte
  v.AppendText("");
  EXPECT_EQ(S(v.ToString()), "ab€é");
  const YString longer = U("a text long enough that a copy of it shares its heap block");
  v.AppendText(longer);
  EXPECT_EQ(S(v.ToString()), "ab€é" + S(longer));
  EXPECT_EQ(v.text.GetKind(), YTextKind::kHeap);

  // A shared heap block is copied before it is written.
  YString shared(v.text);
  // Source and target share one block here, so growing the target must leave the source readable
  // until it has been copied.
  v.AppendText(shared);
  EXPECT_EQ(S(v.ToString()), S(shared) + S(shared));
  // The 4 counts the units of "ab€é" before the long text; the shared copy must not have grown.
  EXPECT_EQ(shared.GetLength(), 4 + longer.GetLength());

  YVariant buffer = Buffer("xyz", false);
  buffer.AppendText("t");
  EXPECT_EQ(buffer.type, kVariantText);
  EXPECT_EQ(buffer.buffer, nullptr);
  EXPECT_EQ(S(buffer.ToString()), "t");
}

// ---- binary form ----

struct BinaryCase {
  YVariant v;
  // The exact bytes that WriteBinary must produce, starting with the type character.
  std::string bytes;
  // The type after reading back. It can be narrower than the one written, because integers take
  // the smallest width that holds the value: an Int64 of 100 comes back as an Int8.
  int32_t readType;
  bool readsBack = true;
};

std::vector<BinaryCase> BinaryCases() {
  YVariant emptyBuffer;
  emptyBuffer.type = kVariantBuffer;
  const std::string packedAbc = Zlib9("abc");
  // 'z' is followed by a 4-byte count, low byte first, and the zlib bytes. Only the lowest byte is
  // filled in, so the packed size must stay below 256.
  std::string z = "z" + Bytes({static_cast<int>(packedAbc.size()), 0, 0, 0}) + packedAbc;
  // The digit of an integer form is its width in bytes: 300 is 0x012C, written as '2', 0x2C, 0x01.
  // A text whose units all fit in a byte takes 's' (0x73), one byte per unit and a closing NUL.
  // Other texts take 'u' (0x75), a byte count and UTF-8, so "€" counts 3.
  return {
      {Int64(300), Bytes({'2', 0x2C, 0x01}), kVariantInt16},
      {Int64(100), Bytes({'1', 100}), kVariantInt8},
      {Int64(-129), Bytes({'2', 0x7F, 0xFF}), kVariantInt16},
      {Int8(-128), Bytes({'1', 0x80}), kVariantInt8},
      {Int16(127), Bytes({'1', 0x7F}), kVariantInt8},
      {Int32(-32769), Bytes({'4', 0xFF, 0x7F, 0xFF, 0xFF}), kVariantInt32},
      {Int64(-2147483648LL), Bytes({'4', 0, 0, 0, 0x80}), kVariantInt32},
      {Int64(2147483648LL), Bytes({'8', 0, 0, 0, 0x80, 0, 0, 0, 0}), kVariantInt64},
      {Float(1.5f), Bytes({'f', 0, 0, 0xC0, 0x3F}), kVariantFloat},
      {Double(1.0), Bytes({'d', 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}), kVariantDouble},
      {Text("ab"), Bytes({0x73, 0x61, 0x62, 0x00}), kVariantText},
      {Text(U("é")), Bytes({0x73, 0xE9, 0x00}), kVariantText},
      {Text(U("€")), Bytes({0x75, 3, 0, 0, 0, 0xE2, 0x82, 0xAC}), kVariantText},
      {Text(""), Bytes({0x73, 0x00}), kVariantText},
      // A NUL unit would end the 's' form early.
      {Text(YString(u"a\0b", 3)), Bytes({'u', 3, 0, 0, 0, 'a', 0, 'b'}), kVariantText, false},
      {Buffer("abc", false), Bytes({'b', 3, 0, 0, 0, 'a', 'b', 'c'}), kVariantBuffer},
      {emptyBuffer, Bytes({'b', 0, 0, 0, 0}), kVariantBuffer},
      {Buffer("abc", true), z, kVariantBuffer},
  };
}

TEST(YVariantTest, BinaryFormBytesAndReadBack) {
  std::vector<BinaryCase> cases = BinaryCases();
  std::vector<const YVariant*> all;
  std::string expected;
  for (const BinaryCase& c : cases) {
    EXPECT_EQ(Binary(c.v), c.bytes) << S(c.v.ToString());
    YVariant back;
    const YDataRange range(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
    // ReadBinary returns the offset behind the value. Starting from 0, that equals the size of the
    // form.
    EXPECT_EQ(back.ReadBinary(range, 0), static_cast<int64_t>(c.bytes.size()));
    EXPECT_EQ(back.type, c.readType);
    if (c.readsBack) {
      EXPECT_EQ(back.Compare(c.v), 0) << S(c.v.ToString());
    }
    if (c.readType == kVariantBuffer) {
      EXPECT_EQ(back.IsPacked(), c.v.IsPacked());
    }
    // The pointers stay valid because the vector of cases isn't changed after this loop begins.
    all.push_back(&c.v);
    expected += c.bytes;
  }
  // A text with a NUL unit keeps its units up to the NUL (the UTF-8 reader ends there),
  // while the value behind it is still read from the right place (below).
  for (const BinaryCase& c : cases) {
    if (c.readsBack) continue;
    YVariant back;
    back.ReadBinary(YDataRange(c.bytes.data(), static_cast<int64_t>(c.bytes.size())), 0);
    EXPECT_EQ(S(back.ToString()), "a");
  }

  // One channel for all of them gives the same bytes whatever the buffer's capacity and
  // however many bytes already wait in it.
  const std::string pending = "<pending>";
  // The capacities lie around the sizes of the fixed parts, such as 5 bytes for a tag with a
  // 4-byte count and 9 for a tag with 8 bytes, so values meet the end of the buffer at many
  // positions. The pending text is 9 bytes long and needs at least that capacity.
  for (int64_t capacity : {1, 2, 3, 4, 5, 8, 9, 10, 11, 13, 16, 64, 1024}) {
    EXPECT_EQ(Binary(all, capacity), expected) << capacity;
    if (capacity >= static_cast<int64_t>(pending.size())) {
      EXPECT_EQ(Binary(all, capacity, pending), pending + expected) << capacity;
    }
  }

  // Read back one after the other from the whole block.
  const YDataRange range(expected.data(), static_cast<int64_t>(expected.size()));
  int64_t offset = 0;
  for (const BinaryCase& c : cases) {
    YVariant back;
    // Each returned offset is the start of the next value. The text with a NUL must therefore
    // advance by its stored count and not by the units it kept, or the values after it would be
    // read from the wrong place.
    offset = back.ReadBinary(range, offset);
    EXPECT_EQ(back.type, c.readType);
    if (c.readsBack) {
      EXPECT_EQ(back.Compare(c.v), 0);
    }
  }
  EXPECT_EQ(offset, range.size);

  // Other type codes are written as '!', which does not read back.
  EXPECT_EQ(Binary(Other()), "!");
}

TEST(YVariantTest, WideBufferFormsRead) {
  // 'B' and 'Z' are the forms of 'b' and 'z' with an 8-byte count. The plain one takes 1 + 8 + 3 =
  // 12 bytes.
  const std::string wide = "B" + Bytes({3, 0, 0, 0, 0, 0, 0, 0}) + "abc";
  const std::string packedAbc = Zlib9("abc");
  const std::string widePacked =
      "Z" + Bytes({static_cast<int>(packedAbc.size()), 0, 0, 0, 0, 0, 0, 0}) + packedAbc;
  YVariant a;
  EXPECT_EQ(a.ReadBinary(YDataRange(wide.data(), 12), 0), 12);
  EXPECT_EQ(a.type, kVariantBuffer);
  EXPECT_FALSE(a.IsPacked());
  EXPECT_EQ(BufferBytes(a), "abc");
  YVariant b;
  EXPECT_EQ(b.ReadBinary(YDataRange(widePacked.data(), static_cast<int64_t>(widePacked.size())), 0),
            static_cast<int64_t>(widePacked.size()));
  EXPECT_TRUE(b.IsPacked());
  EXPECT_EQ(Read(b, false), "abc");
  // The range may hold more around the value.
  const std::string framed = "xx" + wide + "yy";
  YVariant c;
  // The result is a position in the range and not a length: 2 bytes of frame and 12 of value give
  // 14.
  EXPECT_EQ(c.ReadBinary(YDataRange(framed.data(), static_cast<int64_t>(framed.size())), 2), 14);
  EXPECT_EQ(BufferBytes(c), "abc");
}

// Truncated and damaged forms throw and never read past their block (the block is an
// allocation of exactly its size, so the sanitizer sees any read beyond it).
TEST(YVariantTest, TruncatedOrDamagedBinaryFormsThrow) {
  const std::string range = "Data range not available.";
  const std::string unknown = "Unknown variant type.";
  struct Case {
    std::string bytes;
    int64_t offset;
    std::string message;
  };
  // Besides short data, the rows hold counts that are negative when read as signed, and counts
  // near the maximum, where adding them to the position would overflow. An offset may also be
  // negative, just at the end, or the largest int64_t. All of these must fail with the range
  // message, before any byte is taken as content.
  std::vector<Case> cases = {
      {"x", 0, unknown},
      {"!", 0, unknown},
      {Bytes({0}), 0, unknown},
      {"", 0, range},
      {"1a", 2, range},
      {"1a", -1, range},
      {"1a", kMax, range},
      {"s", 0, range},
      {"sab", 0, range},
      {"b" + Bytes({4, 0, 0, 0}) + "abc", 0, range},
      {"b" + Bytes({0xFF, 0xFF, 0xFF, 0xFF}) + "abc", 0, range},
      {"b" + Bytes({0xFF, 0xFF, 0xFF, 0x7F}) + "abc", 0, range},
      {"u" + Bytes({0xF0, 0xFF, 0xFF, 0x7F}) + "abc", 0, range},
      {"u" + Bytes({0xFF, 0xFF, 0xFF, 0xFF}) + "abc", 0, range},
      {"B" + Bytes({0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}) + "abc", 0, range},
      {"Z" + Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}) + "abc", 0, range},
      {"B" + Bytes({0, 0, 0, 0, 0, 0, 0, 0x80}) + "abc", 0, range},
  };
  // Every proper prefix of every valid form.
  for (const BinaryCase& c : BinaryCases()) {
    // Starts at one byte because the empty block has its own row above. The whole form is left
    // out, since it is valid.
    for (size_t n = 1; n < c.bytes.size(); ++n) cases.push_back({c.bytes.substr(0, n), 0, range});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes) + " at " + std::to_string(c.offset));
    const std::vector<uint8_t> block(c.bytes.begin(), c.bytes.end());
    // An empty block is passed as a null pointer with size 0.
    const YDataRange view(block.empty() ? nullptr : block.data(), static_cast<int64_t>(block.size()));
    YVariant v;
    EXPECT_EQ(Thrown([&] { v.ReadBinary(view, c.offset); }), c.message);
    // The partly read value still releases cleanly.
    EXPECT_EQ(v.buffer, nullptr);
  }
}

// ---- the text helpers ----

TEST(YVariantTest, MediumTextHelpersFollowTheTextRules) {
  // No texts are listed, since both string classes must simply agree. The rows include the
  // smallest int64_t, which has no positive counterpart, and a base of 1, in which no number can
  // be written the usual way.
  const struct {
    int64_t value;
    int8_t base;
    int8_t width;
    char16_t pad;
  } integers[] = {
      {0, 10, 0, u' '},  {-42, 10, 6, u'0'}, {255, 16, 4, u'0'},
      {std::numeric_limits<int64_t>::min(), 2, 0, u' '}, {7, 1, 40, u'*'},
  };
  for (const auto& c : integers) {
    EXPECT_EQ(S(YString(YMediumString::FromInteger(c.value, c.base, c.width, c.pad))),
              S(YString::FromInteger(c.value, c.base, c.width, c.pad)));
  }
  for (double value : {0.5, -1e-7, 1.0 / 3.0, 1e300, -2.5}) {
    // 99 decimals is far beyond what a double holds, and both classes must treat such a request
    // alike.
    for (int8_t decimals : {0, 2, 6, 12, 99}) {
      EXPECT_EQ(S(YString(YMediumString::FromDouble(value, decimals))),
                S(YString::FromDouble(value, decimals)));
    }
  }
  for (const char* text : {"1,5", "  -3.25e2", "abc", "", "1e400", "0,000,1"}) {
    const YString wide = U(text);
    EXPECT_EQ(YMediumString(wide).ToDouble(), wide.ToDouble()) << text;
    // The same text once more as narrow characters, whose reading must match the wide one.
    EXPECT_EQ(YMediumString(YString::ConstructFromAscii(text)).ToDouble(), wide.ToDouble());
  }

  // Replace makes the text its own also when nothing changes, as YString's does.
  YMediumString long1(U("a,b,c and enough units for a heap block"));
  YMediumString share(long1);
  // Copying shares the block. Replace then has to give the changed text a block of its own, which
  // is why the copy keeps its commas and the count falls back to 1.
  EXPECT_EQ(long1.GetReferences(), 2);
  EXPECT_EQ(long1.Replace(u',', u'.'), 2);
  EXPECT_EQ(S(YString(long1)), "a.b.c and enough units for a heap block");
  EXPECT_EQ(S(YString(share)), "a,b,c and enough units for a heap block");
  EXPECT_EQ(long1.GetReferences(), 1);
  YMediumString literal("x,y");
  EXPECT_EQ(literal.Replace(u'q', u'r'), 0);
  // Even without a match the narrow literal has become wide text of its own.
  EXPECT_FALSE(literal.IsNarrow());
  YMediumString empty;
  EXPECT_EQ(empty.Replace(u'a', u'b'), 0);

  YMediumString reserved("abc");
  reserved.Reserve(100);
  EXPECT_EQ(reserved.GetKind(), YTextKind::kHeap);
  // Two bytes for each of the 100 requested units, and 10 more.
  EXPECT_GE(reserved.GetBlockCapacity(), 2 * 100 + 10);
  EXPECT_EQ(S(YString(reserved)), "abc");
  // A smaller request must not cut the text.
  reserved.Reserve(2);
  EXPECT_EQ(S(YString(reserved)), "abc");
}

TEST(YVariantTest, ChannelTextWriters) {
  YMemoryStream stream;
  YTextChannel channel;
  channel.Open(stream, YCodec::GetAscii(), true);
  // Units beyond 255 give the low byte of their base letter.
  U("aé\u0100").WriteAnsiToChannel(channel, true);
  // The flag decides whether a NUL follows. The call above passes true and gets one after 'A';
  // here false lets the next value follow "lit" directly.
  YString("lit").WriteAnsiToChannel(channel, false);
  // The count is in UTF-8 bytes and not in units: "€x" has 3 + 1 = 4. The empty text below still
  // writes its count, as four zero bytes.
  YMediumString(U("€x")).WriteCountedUtf8(channel);
  YMediumString().WriteCountedUtf8(channel);
  channel.Close();
  EXPECT_EQ(Contents(stream), Bytes({'a', 0xE9, 'A', 0, 'l', 'i', 't', 4, 0, 0, 0, 0xE2, 0x82,
                                     0xAC, 'x', 0, 0, 0, 0}));

  YMediumString decoded;
  const std::string utf8 = "\xE2\x82\xAC\xC3\xA9z";
  // Six bytes become three units: three bytes for "€", two for "é" and one for "z". A count of 0
  // empties the text even though it held something.
  decoded.AssignUtf8(utf8.data(), static_cast<int64_t>(utf8.size()));
  EXPECT_EQ(S(YString(decoded)), "€éz");
  decoded.AssignUtf8(utf8.data(), 0);
  EXPECT_TRUE(decoded.IsEmpty());
}

TEST(YVariantTest, MemoryStreamReadsABufferInPlace) {
  static const char bytes[] = "in place";
  YMemoryBuffer buffer;
  buffer.Attach(const_cast<char*>(bytes), 8);
  YMemoryStream stream;
  // The stream works on the buffer's own memory without a copy, as the equal pointers show, so the
  // buffer has to outlive it. Here it is declared first and is therefore destroyed last.
  stream.AttachBuffer(buffer);
  EXPECT_EQ(stream.GetData(), buffer.data);
  EXPECT_TRUE(stream.IsBorrowed());
  EXPECT_EQ(Contents(stream), "in place");
}

}  // namespace
