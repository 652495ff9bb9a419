/*
 * Checks the stream base class, the memory stream and the helper functions that work on streams.
 * Two small streams isolate the base's defaults: ReadOnlyStream offers only reading, position and
 * size, and RecordingStream only writing, so a default that needs more would throw. The
 * line-reading cases share one table type, run once against the base's byte-by-byte version and
 * once against the memory stream's own, because their results differ in places. Expected
 * exceptions are caught as a message and a code, and later checks make sure that a failed call
 * changed nothing.
 */
#include "io/ystream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "exception_util.h"
#include "text_util.h"

using testutil::S;
using testutil::U;

namespace {

YString Latin1(const std::string& bytes) {
  std::u16string units(bytes.begin(), bytes.end());
  // Where char is signed, the copy above turns 0xE9 into 0xFFE9. Going through unsigned char gives
  // 0x00E9, the Latin-1 character.
  for (size_t i = 0; i < bytes.size(); ++i) units[i] = static_cast<unsigned char>(bytes[i]);
  return YString(units.data(), static_cast<int32_t>(units.size()));
}

// Writing leaves the position at the end, so the stream is rewound for the reads that follow.
void Fill(YMemoryStream& stream, const std::string& bytes) {
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.Seek(0, 0);
}

// Takes the whole block whatever the position is, and doesn't move it.
std::string Contents(YMemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.GetData()),
                     static_cast<size_t>(stream.GetSize()));
}

// Runs body and returns the YException it throws (message "" and code -1 when none).
using testutil::Catch;
using testutil::Thrown;

// A stream with nothing but the three operations that the base's defaults build on: it reads
// its bytes one call at a time and never seeks on its own.
class ReadOnlyStream : public YStream {
 public:
  explicit ReadOnlyStream(std::string bytes) : bytes_(std::move(bytes)) {}
  int64_t Read(void* buffer, int64_t count) override {
    ++reads;
    const int64_t left = static_cast<int64_t>(bytes_.size()) - position_;
    // Cuts the request to what is left: with 3004 bytes and the position at 3000, a request for
    // 100 gives 4. At the end the result is 0, not an error.
    const int64_t n = count < left ? count : left;
    if (n <= 0) return 0;
    std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
  }
  int64_t GetPosition() override { return position_; }
  int64_t GetSize() override { return static_cast<int64_t>(bytes_.size()); }
  int reads = 0;

 private:
  std::string bytes_;
  int64_t position_ = 0;
};

// Records the size of every Write and keeps the bytes.
class RecordingStream : public YStream {
 public:
  // Reading and seeking stay with the base class, so a test that wrote through this stream looks
  // at blocks and data directly.
  void Write(const void* bytes, int64_t count) override {
    blocks.push_back(count);
    data.append(static_cast<const char*>(bytes), static_cast<size_t>(count));
  }
  std::vector<int64_t> blocks;
  std::string data;
};

// ---- the base defaults ----

TEST(YStreamTest, UnsupportedServicesThrowTheirNotImplementedTexts) {
  YStream bare;
  char byte = 0;
  // Pairs the words expected in the message with a call that needs that service, so one loop can
  // check them all.
  const struct {
    const char* service;
    std::function<void()> call;
  } cases[] = {
      {"return substream", [&] { bare.ReturnSubstream(); }},
      {"write to stream", [&] { bare.Write(&byte, 1); }},
      {"read from stream", [&] { bare.Read(&byte, 1); }},
      {"get stream position", [&] { bare.GetPosition(); }},
      {"flush stream", [&] { bare.Flush(); }},
      {"end of stream test", [&] { bare.IsEnd(); }},
      {"truncate stream", [&] { bare.Truncate(); }},
      {"stream size detection", [&] { bare.GetSize(); }},
  };
  for (const auto& c : cases) {
    const Thrown t = Catch(c.call);
    EXPECT_EQ(t.message, std::string("Service \"") + c.service + "\" is not implemented.");
    EXPECT_EQ(t.code, kErrorNotImplemented);
  }
  EXPECT_TRUE(bare.IsValid());
  // Writing nothing still needs no Write.
  bare.WriteZeros(0);
  bare.WriteZeros(-3);
}

TEST(YStreamTest, WriteZerosWritesBlocksOfAtMost1024) {
  RecordingStream stream;
  stream.WriteZeros(2500);
  // 2500 is 2 * 1024 + 452, so the last block is a short one.
  EXPECT_EQ(stream.blocks, (std::vector<int64_t>{1024, 1024, 452}));
  EXPECT_EQ(stream.data, std::string(2500, '\0'));
}

TEST(YStreamTest, WriteStringSendsNarrowBytesOrUtf8AndWriteLineAddsCrLf) {
  RecordingStream stream;
  stream.WriteString("caf\xE9");  // a borrowed 8-bit text goes out as its bytes
  stream.WriteString(U("é€𝄞"));
  stream.WriteLine(U("x"));
  stream.WriteString(YString());
  // The two forms of é stand side by side: the narrow text gives the single byte E9, the wide one
  // the two bytes C3 A9. The empty text adds nothing.
  EXPECT_EQ(stream.data, "caf\xE9" "é€𝄞" "x\r\n");
}

TEST(YStreamTest, DefaultSeekSkipsForwardByReadingAndRefusesBackward) {
  // 3004 bytes in all, with "tail" starting at 3000. Each seek up to there goes forward, as the
  // default can only move by reading.
  ReadOnlyStream stream(std::string(3000, 'x') + "tail");
  EXPECT_EQ(stream.Seek(2500, 0), 2500);
  EXPECT_EQ(stream.GetPosition(), 2500);
  stream.Seek(100, 1);
  EXPECT_EQ(stream.GetPosition(), 2600);
  // Counts from the end: 3004 - 4 is 3000, which still lies ahead of 2600.
  stream.Seek(-4, 2);
  EXPECT_EQ(stream.GetPosition(), 3000);
  char tail[5] = {};
  EXPECT_EQ(stream.Read(tail, 4), 4);
  EXPECT_STREQ(tail, "tail");

  // A skip past the end stops where the data ends, without an error.
  stream.Seek(50, 1);
  EXPECT_EQ(stream.GetPosition(), 3004);

  // From position 3004 the targets are 10, 3003 and 2999, so each would have to go back.
  for (auto [offset, origin] : {std::pair{10, 0}, std::pair{-1, 1}, std::pair{-5, 2}}) {
    const Thrown t = Catch([&] { stream.Seek(offset, origin); });
    EXPECT_EQ(t.message, "Service \"backward seek in a stream\" is not implemented.");
    EXPECT_EQ(t.code, kErrorNotImplemented);
  }
  const Thrown bad = Catch([&] { stream.Seek(0, 3); });
  EXPECT_EQ(bad.message, "Invalid seek origin.");
  EXPECT_EQ(bad.code, kErrorInvalidArgument);
  // Neither the refused seeks nor the bad origin moved the position.
  EXPECT_EQ(stream.GetPosition(), 3004);
}

// A result of 0 means a line was read, up to its end or the end of the data, 1 that the buffer was
// full first, and 2 that nothing was left. The capacity includes the closing NUL, so 4 leaves room
// for three characters.
struct LineCase {
  const char* name;
  std::string bytes;
  int64_t capacity;
  std::vector<std::pair<std::string, int>> lines;  // text and result, call after call
};

TEST(YStreamTest, DefaultReadLineReadsByteByByte) {
  // "cd" gives 0 although no line end follows, because it has text. "\r\r" gives 2, since carriage
  // returns are dropped and don't count as text. With a capacity of 1 only the NUL fits, so the
  // call reports a full buffer each time and makes no progress.
  const LineCase cases[] = {
      {"crlf lines", "ab\r\ncd", 256, {{"ab", 0}, {"cd", 0}, {"", 2}}},
      {"nul ends a line", std::string("ab\0cd", 5), 256, {{"ab", 0}, {"cd", 0}, {"", 2}}},
      {"only cr counts as nothing", "\r\r", 256, {{"", 2}}},
      {"buffer fills", "abcdef", 4, {{"abc", 1}, {"def", 1}, {"", 2}}},
      {"one unit of room", "ab", 1, {{"", 1}, {"", 1}}},
      {"empty line", "\nx", 256, {{"", 0}, {"x", 0}, {"", 2}}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReadOnlyStream stream(c.bytes);
    for (const auto& [text, result] : c.lines) {
      // The '#' filling contains no NUL, so the text compared below ends where ReadLine put its
      // own.
      std::vector<char> buffer(static_cast<size_t>(c.capacity), '#');
      EXPECT_EQ(stream.ReadLine(buffer.data(), c.capacity), result);
      EXPECT_EQ(std::string(buffer.data()), text);
    }
  }
  ReadOnlyStream stream("abc");
  char untouched = '#';
  // With no room at all, not even the closing NUL is written.
  EXPECT_EQ(stream.ReadLine(&untouched, 0), 0);
  EXPECT_EQ(untouched, '#');
  EXPECT_EQ(Catch([&] { stream.ReadLine(&untouched, -1); }).message,
            "Trying to read a string of negative size.");
}

// ---- memory stream ----

TEST(YMemoryStreamTest, GrowsToTheNeededSizeFirstThenByPowersOfTwo) {
  YMemoryStream stream;
  EXPECT_EQ(stream.GetCapacity(), 0);
  stream.Write("0123456789", 10);
  EXPECT_EQ(stream.GetCapacity(), 10);
  stream.Write("a", 1);
  // The first write into an empty stream takes exactly what it needs, 10. The next needs 11, more
  // than the capacity, and gets the next power of two, 16.
  EXPECT_EQ(stream.GetCapacity(), 16);
  EXPECT_EQ(stream.GetSize(), 11);

  YMemoryStream five;
  five.Write("abcde", 5);
  EXPECT_EQ(five.GetCapacity(), 5);

  // Overwriting inside the data does not grow; writing past it grows by the larger need.
  stream.Seek(2, 0);
  stream.Write("XY", 2);
  EXPECT_EQ(stream.GetCapacity(), 16);
  EXPECT_EQ(stream.GetSize(), 11);
  EXPECT_EQ(stream.GetPosition(), 4);
  stream.Seek(0, 2);
  stream.Write(std::string(30, 'z').data(), 30);
  // 11 bytes and 30 more need 41, so doubling 16 once wouldn't be enough and the capacity goes to
  // 64.
  EXPECT_EQ(stream.GetCapacity(), 64);
  EXPECT_EQ(stream.GetSize(), 41);
  EXPECT_EQ(Contents(stream), "01XY456789a" + std::string(30, 'z'));

  YMemoryStream tiny;
  tiny.Write("a", 1);
  tiny.Write("b", 1);
  // A need of 2 is a power of two itself and is used as it is, while the 3 bytes after the next
  // write take 4.
  EXPECT_EQ(tiny.GetCapacity(), 2);
  tiny.Write("c", 1);
  EXPECT_EQ(tiny.GetCapacity(), 4);
}

TEST(YMemoryStreamTest, ReadSeekAndNegativeCounts) {
  YMemoryStream stream;
  Fill(stream, "abcdefgh");
  char buffer[16] = {};
  EXPECT_EQ(stream.Read(buffer, 3), 3);
  EXPECT_FALSE(stream.IsEnd());
  // Only 5 of the 100 bytes asked for are left. A short read is no error, and a read at the end
  // returns 0.
  EXPECT_EQ(stream.Read(buffer + 3, 100), 5);
  EXPECT_STREQ(buffer, "abcdefgh");
  EXPECT_TRUE(stream.IsEnd());
  EXPECT_EQ(stream.Read(buffer, 4), 0);

  // Unlike the base's default, this Seek goes both ways and holds the target between 0 and the
  // size, 8: 5 past the end gives 8, and -9 from position 3 gives 0. INT64_MAX from position 3
  // doesn't fit in 64 bits, so the sum must not wrap to a negative number, which would end at 0
  // and not at 8.
  const struct {
    int64_t offset;
    int origin;
    int64_t from;
    int64_t expected;
  } seeks[] = {
      {-5, 0, 4, 0}, {5, 2, 4, 8}, {3, 0, 0, 3}, {-2, 2, 0, 6}, {2, 1, 3, 5}, {-9, 1, 3, 0},
      {INT64_MAX, 1, 3, 8}, {INT64_MIN, 2, 3, 0},
  };
  for (const auto& s : seeks) {
    // Sets the start position first, which matters to the rows with origin 1.
    stream.Seek(s.from, 0);
    EXPECT_EQ(stream.Seek(s.offset, s.origin), s.expected) << s.offset << " " << s.origin;
    EXPECT_EQ(stream.GetPosition(), s.expected);
  }

  stream.Seek(2, 0);
  for (int origin : {3, -1}) {
    const Thrown t = Catch([&] { stream.Seek(0, origin); });
    EXPECT_EQ(t.message, "Invalid seek origin.");
    EXPECT_EQ(t.code, kErrorInvalidArgument);
  }
  const Thrown w = Catch([&] { stream.Write("x", -1); });
  EXPECT_EQ(w.message, "Trying to write a block of negative size.");
  EXPECT_EQ(w.code, kErrorGeneral);
  const Thrown r = Catch([&] { stream.Read(buffer, -1); });
  EXPECT_EQ(r.message, "Trying to read a block of negative size.");
  EXPECT_EQ(r.code, kErrorGeneral);
  const Thrown l = Catch([&] { stream.ReadLine(buffer, -1); });
  EXPECT_EQ(l.message, "Trying to read a string of negative size.");
  EXPECT_EQ(l.code, kErrorGeneral);
  // A failed call leaves the stream as it was.
  EXPECT_EQ(stream.GetPosition(), 2);
  EXPECT_EQ(Contents(stream), "abcdefgh");
  // A count of zero never touches the pointer, so null is accepted.
  stream.Write(nullptr, 0);
  EXPECT_EQ(stream.GetSize(), 8);
}

TEST(YMemoryStreamTest, ReadLineResults) {
  // Three results differ from the base's version. "def" at the end of the data gives 0 although it
  // fills the buffer, a NUL byte is stored and doesn't end the line, and a lone carriage return
  // counts as an empty line. When the buffer fills just before a line end, the next call finds
  // only that line end and returns an empty line.
  const LineCase cases[] = {
      {"crlf", "ab\r\ncd", 256, {{"ab", 0}, {"cd", 0}, {"", 2}}},
      {"buffer fills", "abcdef", 4, {{"abc", 1}, {"def", 0}, {"", 2}}},
      {"full before a line end", "abc\ndef", 4, {{"abc", 1}, {"", 0}, {"def", 0}, {"", 2}}},
      {"nul is stored", std::string("a\0b\n", 4), 256, {{"a", 0}, {"", 2}}},
      {"one unit of room", "ab", 1, {{"", 1}, {"", 1}}},
      {"only cr", "\r", 256, {{"", 0}, {"", 2}}},
      {"empty", "", 256, {{"", 2}}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    YMemoryStream stream;
    Fill(stream, c.bytes);
    for (const auto& [text, result] : c.lines) {
      std::vector<char> buffer(static_cast<size_t>(c.capacity), '#');
      EXPECT_EQ(stream.ReadLine(buffer.data(), c.capacity), result);
      EXPECT_EQ(std::string(buffer.data()), text);
    }
  }

  // The NUL byte is stored: the rest of the line is in the buffer behind it, and the position
  // is past the line end.
  YMemoryStream stream;
  Fill(stream, std::string("a\0b\nc", 5));
  char buffer[8];
  // Four bytes are used up, "a", NUL, "b" and the line feed, but only three are stored in front of
  // the closing NUL.
  EXPECT_EQ(stream.ReadLine(buffer, 8), 0);
  EXPECT_EQ(std::string(buffer, 3), std::string("a\0b", 3));
  EXPECT_EQ(stream.GetPosition(), 4);
  // With a full buffer the position is just past the last byte stored.
  stream.Seek(0, 0);
  // A capacity of 3 takes "a" and the NUL byte, then the closing NUL.
  EXPECT_EQ(stream.ReadLine(buffer, 3), 1);
  EXPECT_EQ(stream.GetPosition(), 2);
  char untouched = '#';
  EXPECT_EQ(stream.ReadLine(&untouched, 0), 0);
  EXPECT_EQ(untouched, '#');
}

TEST(YMemoryStreamTest, AttachBorrowsAndGrowingCopiesIntoAnOwnedBlock) {
  char bytes[] = "hello";
  YMemoryStream stream;
  stream.Write("old", 3);
  // Attaching drops the three bytes written before and starts at position 0 with the borrowed
  // block, whose capacity is just its size.
  stream.Attach(bytes, 5);
  EXPECT_TRUE(stream.IsBorrowed());
  EXPECT_EQ(stream.GetData(), reinterpret_cast<uint8_t*>(bytes));
  EXPECT_EQ(stream.GetSize(), 5);
  EXPECT_EQ(stream.GetCapacity(), 5);
  EXPECT_EQ(stream.GetPosition(), 0);

  // Inside the borrowed block a write goes to the borrowed bytes.
  stream.Write("J", 1);
  EXPECT_STREQ(bytes, "Jello");
  // Growing moves the bytes into a block of the stream's own; the borrowed ones stay.
  stream.Seek(0, 2);
  // 5 borrowed bytes and 2 new ones need 7, more than the 5 there are, so the stream takes a block
  // of 8 and copies the old bytes over.
  stream.Write("!!", 2);
  EXPECT_FALSE(stream.IsBorrowed());
  EXPECT_NE(stream.GetData(), reinterpret_cast<uint8_t*>(bytes));
  EXPECT_EQ(Contents(stream), "Jello!!");
  EXPECT_EQ(stream.GetCapacity(), 8);
  EXPECT_STREQ(bytes, "Jello");

  // Lets go of the block and sets size, capacity and position back to zero, so the stream can be
  // used again, as the next Attach shows.
  stream.ReleaseBlock();
  EXPECT_EQ(stream.GetData(), nullptr);
  EXPECT_EQ(stream.GetCapacity(), 0);
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_EQ(stream.GetPosition(), 0);
  EXPECT_FALSE(stream.IsBorrowed());

  stream.Attach(bytes, 5);
  stream.ReleaseBlock();  // dropped, never freed
  EXPECT_STREQ(bytes, "Jello");
}

TEST(YMemoryStreamTest, DetachBufferHandsOutExactlyTheSize) {
  YMemoryStream stream;
  stream.Write("0123456789", 10);
  stream.Write("a", 1);
  ASSERT_EQ(stream.GetCapacity(), 16);
  // The block passes to the caller, who has to clear it, and the stream is left empty. The size
  // given is that of the data, 11, not the capacity, 16.
  YMemoryBuffer owned = stream.DetachBuffer();
  EXPECT_EQ(owned.size, 11);
  EXPECT_FALSE(owned.borrowed);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(owned.data), 11), "0123456789a");
  owned.Clear();
  EXPECT_EQ(stream.GetData(), nullptr);
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_EQ(stream.GetCapacity(), 0);

  static const char literal[] = "borrowed";
  stream.Attach(literal, 8);
  YMemoryBuffer borrowed = stream.DetachBuffer();
  // The flag goes along with the buffer. Clear needs it, because this memory is a static array
  // that must not be freed.
  EXPECT_TRUE(borrowed.borrowed);
  EXPECT_EQ(borrowed.data, reinterpret_cast<const uint8_t*>(literal));
  EXPECT_EQ(borrowed.size, 8);
  borrowed.Clear();
  EXPECT_FALSE(stream.IsBorrowed());

  // The stream is a temporary that is gone after this statement, so the buffer can't depend on it.
  // Detaching from a stream that never had a block is allowed, and so is clearing the result.
  YMemoryBuffer empty = YMemoryStream().DetachBuffer();
  EXPECT_EQ(empty.size, 0);
  empty.Clear();
}

// ---- helpers on any stream ----

TEST(YStreamHelpersTest, ReadTextLineReadsLinesOfAnyLength) {
  // Longer than two chunks of 255 bytes, so the line has to be put together from three reads: 255,
  // 255 and 190 bytes.
  const std::string longLine(700, 'q');
  YMemoryStream stream;
  Fill(stream, "first\r\n\n" + longLine + "\nlast \xE9");
  YString line;
  const std::vector<std::string> expected = {"first", "", longLine, "last \xE9"};
  for (const std::string& text : expected) {
    EXPECT_TRUE(ReadTextLine(stream, line));
    EXPECT_EQ(line, Latin1(text));
  }
  // At the end of the data the old line is cleared, so the caller isn't left with the last text.
  EXPECT_FALSE(ReadTextLine(stream, line));
  EXPECT_TRUE(line.IsEmpty());

  // A line of exactly 255 bytes fills the chunk; the line end in the next chunk completes it.
  ReadOnlyStream byteStream(std::string(255, 'w') + "\n");
  EXPECT_TRUE(ReadTextLine(byteStream, line));
  EXPECT_EQ(line, Latin1(std::string(255, 'w')));
  // The line end in the second chunk closes the first line and doesn't count as an empty line of
  // its own.
  EXPECT_FALSE(ReadTextLine(byteStream, line));
}

TEST(YStreamHelpersTest, ReadAllTextKeepsTabAndLineFeedOnly) {
  YMemoryStream stream;
  Fill(stream, std::string("a\0b\r\n", 5));
  YString text("stale");
  // The old text is replaced, not added to, and the function returns the same object it was given.
  // NUL becomes a line feed and the carriage return is dropped.
  EXPECT_EQ(&ReadAllText(stream, text, false), &text);
  EXPECT_EQ(text, YString(u"a\nb\n"));

  // Rewinds, reads across 256-byte blocks, drops control units, widens Latin-1.
  std::string bytes;
  // Runs through all byte values twice and then up to 87, so each rule is met in more than one
  // block.
  for (int i = 0; i < 600; ++i) bytes += static_cast<char>(i % 256);
  std::u16string expected;
  for (int i = 0; i < 600; ++i) {
    const char16_t u = static_cast<char16_t>(i % 256);
    if (u == 0) expected += u'\n';
    else if (u == u'\t' || u == u'\n' || u >= 32) expected += u;
  }
  YMemoryStream big;
  big.Write(bytes.data(), 600);
  // The position is still at the end after the write. Passing true rewinds first, and without it
  // the text would be empty.
  ReadAllText(big, text, true);
  EXPECT_EQ(text, YString(expected.data(), static_cast<int32_t>(expected.size())));
}

TEST(YStreamHelpersTest, ReadAllHexGivesUpperCaseDigits) {
  YMemoryStream stream;
  stream.Write("\x00\xAB\x7F", 3);
  YString hex;
  // The first call rewinds and reads to the end. The second starts from there and finds nothing.
  EXPECT_EQ(ReadAllHex(stream, hex, true), YString("00AB7F"));
  EXPECT_TRUE(ReadAllHex(stream, hex, false).IsEmpty());

  // A stream that delivers short blocks is read to its end.
  ReadOnlyStream byteStream(std::string(300, '\x5a'));
  ReadAllHex(byteStream, hex, false);
  // Two digits for each of the 300 bytes, so the last two bytes are the digits from 596 on.
  EXPECT_EQ(hex.GetLength(), 600);
  EXPECT_EQ(hex.Mid(596, 4), YString("5A5A"));
}

TEST(YStreamHelpersTest, CopyStreamCopiesUpToTheCount) {
  std::string bytes(70000, '\0');
  // i * 7 alone repeats every 256 bytes. Adding i >> 9 shifts the pattern every 512 bytes, so
  // blocks copied in the wrong order or twice would show.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + (i >> 9));
  YMemoryStream source;
  Fill(source, bytes);

  YMemoryStream target;
  EXPECT_EQ(CopyStream(source, target, 0), 0);
  EXPECT_EQ(target.GetSize(), 0);
  EXPECT_EQ(source.GetPosition(), 0);

  // The count is an upper limit, so the largest value means "up to the end". The result is the
  // number of bytes really copied.
  EXPECT_EQ(CopyStream(source, target, INT64_MAX), 70000);
  EXPECT_EQ(Contents(target), bytes);

  source.Seek(0, 0);
  YMemoryStream prefix;
  // One byte more than 64 KiB, so the copy has to stop at a count that is no round block size.
  EXPECT_EQ(CopyStream(source, prefix, 65537), 65537);
  EXPECT_EQ(Contents(prefix), bytes.substr(0, 65537));
  // 4463 bytes are still left in the source, so the 0 comes from the negative count, which copies
  // nothing and doesn't throw.
  EXPECT_EQ(CopyStream(source, prefix, -1), 0);

  YMemoryStream empty;
  EXPECT_EQ(CopyStream(empty, prefix, INT64_MAX), 0);
}

TEST(YStreamHelpersTest, ThrowStreamReadError) {
  const Thrown t = Catch([] { ThrowStreamReadError(); });
  EXPECT_EQ(t.message, "Could not read the required data from stream.");
  EXPECT_EQ(t.code, kErrorStreamData);
}

}  // namespace
