/*
 * Exercises a read-only file stream that offers its contents both through Read and Seek and as one
 * block through GetView. Open sets the path, size and contents and puts the position at 0; Close
 * returns everything to the state of a new stream. Reads are compared with the bytes written and
 * with what dd takes from the same file. Failures are caught as a message and a code, which the
 * tests compare with exact values. The last test changes the file on disk while the stream is
 * open.
 */
#include "io/ymappedfilestream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "exception_util.h"
#include "io/file_test_util.h"
#include "text_util.h"

using testutil::S;
using testutil::U;

namespace {

namespace fs = std::filesystem;

using testutil::Catch;
using testutil::Thrown;

using testutil::TempFolder;
using testutil::WriteFile;

// Returns what one Read delivers: the buffer starts at count bytes and is cut to the number
// returned, so a read near the end gives a shorter string and one at the end an empty string.
std::string ReadBytes(YStream& stream, int64_t count) {
  std::string bytes(static_cast<size_t>(count), '\0');
  bytes.resize(static_cast<size_t>(stream.Read(bytes.data(), count)));
  return bytes;
}

// A repeatable generator whose unsigned arithmetic wraps at 32 bits. Bits 16 to 23 are used
// because the low bits of such a sequence repeat after a few steps.
std::string MakeBytes(size_t n, unsigned seed) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(seed >> 16);
  }
  return bytes;
}

// count bytes from offset, as dd reads them from the file.
std::string ReadWithDd(const std::string& path, int64_t offset, int64_t count, bool& ok) {
  // The two iflag values make skip and count mean bytes; otherwise dd would count them in blocks
  // of 65536.
  const std::string command =
      "dd if='" + path + "' bs=65536 iflag=skip_bytes,count_bytes skip=" + std::to_string(offset) +
      " count=" + std::to_string(count) + " status=none";
  FILE* pipe = popen(command.c_str(), "r");
  ok = pipe != nullptr;
  if (!ok) return {};
  std::string out;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // The output counts only if dd also ended with status 0, so a failed command cannot pass as a
  // short read.
  ok = pclose(pipe) == 0;
  return out;
}

// Each placeholder is three characters long and must be present in the pattern. The reason comes
// from strerror, so the expected text follows the system's own wording.
std::string MappingFailure(const char* pattern, const std::string& path, int error) {
  std::string text = pattern;
  text.replace(text.find("{0}"), 3, path);
  text.replace(text.find("{1}"), 3, std::strerror(error));
  return text;
}

// A closed stream acts as an empty one: reading returns 0 and does not throw.
TEST(YMappedFileStreamTest, ANewStreamIsClosed) {
  YMappedFileStream stream;
  EXPECT_FALSE(stream.IsValid());
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_EQ(stream.GetPosition(), 0);
  EXPECT_TRUE(stream.IsEnd());
  EXPECT_EQ(stream.GetView(), nullptr);
  char byte;
  EXPECT_EQ(stream.Read(&byte, 1), 0);
}

TEST(YMappedFileStreamTest, OpeningFailuresNameThePathAndTheSystemsReason) {
  TempFolder folder;
  WriteFile(folder / "empty.bin", "");
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
  const struct {
    std::string path;
    const char* pattern;
    int error;
  } cases[] = {
      {folder / "missing.bin", "Could not open file {0} for mapping. Error: {1}", ENOENT},
      {folder / "no/folder//x.bin", "Could not open file {0} for mapping. Error: {1}", ENOENT},
      {folder.Path(), "Could not open file {0} for mapping. Error: {1}", EISDIR},
      // A file of zero bytes cannot be mapped.
      {folder / "empty.bin", "Could not create file mapping for {0}. Error: {1}", EINVAL},
      // Nor can a pipe; opening one does not wait for a writer.
      {folder / "pipe", "Could not create file mapping for {0}. Error: {1}", ENODEV},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    YMappedFileStream stream;
    const Thrown thrown = Catch([&] { stream.Open(U(c.path)); });
    EXPECT_EQ(thrown.message, MappingFailure(c.pattern, c.path, c.error));
    EXPECT_EQ(thrown.code, 0);
    EXPECT_FALSE(stream.IsValid());
    // The path stays readable after a failed Open, spelled as it was given, even with a double
    // slash. Only Close clears it.
    EXPECT_EQ(S(stream.GetPath()), c.path);
    stream.Close();
    EXPECT_TRUE(stream.GetPath().IsEmpty());
  }
  // A NUL unit inside the path names no file.
  const std::u16string withNul = u"a\0b";
  YMappedFileStream stream;
  const Thrown thrown = Catch([&] { stream.Open(YString(withNul.data(), 3)); });
  EXPECT_NE(thrown.message.find(std::strerror(EINVAL)), std::string::npos) << thrown.message;
}

TEST(YMappedFileStreamTest, ReadsSeeksAndRefusesToWrite) {
  TempFolder folder;
  const std::string path = folder / "ten.bin";
  WriteFile(path, "0123456789");
  YMappedFileStream stream;
  stream.Open(U(path));
  EXPECT_TRUE(stream.IsValid());
  EXPECT_EQ(S(stream.GetPath()), path);
  EXPECT_EQ(stream.GetSize(), 10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetView()), 10), "0123456789");
  EXPECT_EQ(ReadBytes(stream, 4), "0123");
  // Origin 2 counts from the end, so -2 in ten bytes is position 8. The read of 4 that follows
  // gets the two bytes left.
  EXPECT_EQ(stream.Seek(-2, 2), 8);
  EXPECT_EQ(ReadBytes(stream, 4), "89");
  EXPECT_TRUE(stream.IsEnd());
  EXPECT_EQ(ReadBytes(stream, 4), "");
  // Targets outside the file are moved to the nearest end and are not errors: 100 becomes 10, and
  // 100 back from there becomes 0.
  EXPECT_EQ(stream.Seek(100, 0), 10);
  EXPECT_EQ(stream.Seek(-100, 1), 0);
  EXPECT_EQ(stream.Seek(3, 1), 3);
  // From position 3 this sum does not fit in 64 bits. The result must still stop at the end, just
  // as INT64_MIN from the end must stop at 0.
  EXPECT_EQ(stream.Seek(INT64_MAX, 1), 10);
  EXPECT_EQ(stream.Seek(INT64_MIN, 2), 0);
  EXPECT_EQ(ReadBytes(stream, 0), "");

  Thrown thrown = Catch([&] { stream.Seek(0, 3); });
  EXPECT_EQ(thrown.message, "Invalid seek origin.");
  EXPECT_EQ(thrown.code, 2);
  char byte;
  thrown = Catch([&] { stream.Read(&byte, -1); });
  EXPECT_EQ(thrown.message, "Trying to read a block of negative size.");
  EXPECT_EQ(thrown.code, 0);
  // WriteLine and WriteZeros must fail with the same message as Write, so no path into the file is
  // left open by the helpers.
  const struct {
    std::function<void()> operation;
    const char* message;
  } refused[] = {
      {[&] { stream.Write("x", 1); }, "Service \"write to stream\" is not implemented."},
      {[&] { stream.WriteLine("x"); }, "Service \"write to stream\" is not implemented."},
      {[&] { stream.WriteZeros(3); }, "Service \"write to stream\" is not implemented."},
      {[&] { stream.Flush(); }, "Service \"flush stream\" is not implemented."},
      {[&] { stream.Truncate(); }, "Service \"truncate stream\" is not implemented."},
  };
  for (const auto& r : refused) {
    thrown = Catch(r.operation);
    EXPECT_EQ(thrown.message, r.message);
    EXPECT_EQ(thrown.code, 1);
  }

  // The default line reader works over it.
  WriteFile(folder / "lines.txt", "ab\r\ncd");
  // Opening while another file is open replaces it and sets the position back to 0, with no Close
  // needed between.
  stream.Open(U(folder / "lines.txt"));
  EXPECT_EQ(stream.GetPosition(), 0);
  char line[16];
  EXPECT_EQ(stream.ReadLine(line, 16), kLineComplete);
  EXPECT_STREQ(line, "ab");
  // The last line has no line ending but still counts as complete; the end is reported only by the
  // next call, when nothing is left.
  EXPECT_EQ(stream.ReadLine(line, 16), kLineComplete);
  EXPECT_STREQ(line, "cd");
  EXPECT_EQ(stream.ReadLine(line, 16), kLineEndOfStream);

  stream.Close();
  EXPECT_FALSE(stream.IsValid());
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_EQ(stream.GetPosition(), 0);
  EXPECT_TRUE(stream.GetPath().IsEmpty());
  EXPECT_EQ(stream.Read(&byte, 1), 0);
}

TEST(YMappedFileStreamTest, ReadsEqualWhatDdReadsFromTheFile) {
  TempFolder folder;
  const std::string path = folder / "large.bin";
  const std::string bytes = MakeBytes(300007, 5);
  WriteFile(path, bytes);
  YMappedFileStream stream;
  stream.Open(U(path));
  ASSERT_EQ(stream.GetSize(), 300007);
  EXPECT_EQ(std::memcmp(stream.GetView(), bytes.data(), bytes.size()), 0);
  // The slices meet page edges and the end of the file. 4095+4098 starts on the last byte of one
  // 4096-byte page and ends on the first byte of the third, 299000+5000 finds only 1007 bytes, and
  // 300006+10 finds one.
  const struct {
    int64_t offset;
    int64_t count;
  } slices[] = {{0, 1}, {0, 65536}, {4095, 4098}, {123456, 100000}, {299000, 5000}, {300006, 10}};
  for (const auto& s : slices) {
    SCOPED_TRACE(std::to_string(s.offset) + "+" + std::to_string(s.count));
    bool ok = false;
    const std::string expected = ReadWithDd(path, s.offset, s.count, ok);
    ASSERT_TRUE(ok);
    stream.Seek(s.offset, 0);
    // Comparing to a bool keeps a failure from printing up to 100000 raw bytes.
    EXPECT_EQ(ReadBytes(stream, s.count) == expected, true);
  }
}

TEST(YMappedFileStreamTest, AFileChangedAfterOpeningKeepsItsBytesInTheStream) {
  TempFolder folder;
  const std::string path = folder / "shrinking.bin";
  const std::string bytes = MakeBytes(64 * 1024 + 17, 6);
  WriteFile(path, bytes);
  YMappedFileStream stream;
  stream.Open(U(path));
  // Another process shortens the file, then empties and rewrites it: a mapped view would
  // fault on the lost pages, this one still reads the bytes from the time of opening.
  ASSERT_EQ(truncate(path.c_str(), 100), 0);
  EXPECT_EQ(stream.GetSize(), static_cast<int64_t>(bytes.size()));
  // Position 65536 lies far beyond the 100 bytes left on disk, yet the 17 bytes from there to the
  // original end must still come back.
  stream.Seek(-17, 2);
  EXPECT_EQ(ReadBytes(stream, 100), bytes.substr(bytes.size() - 17));
  ASSERT_EQ(truncate(path.c_str(), 0), 0);
  WriteFile(path, "other");
  stream.Seek(0, 0);
  EXPECT_EQ(ReadBytes(stream, static_cast<int64_t>(bytes.size())) == bytes, true);
  // Removing the file does not matter either; opening it again sees what is there now.
  stream.Open(U(path));
  EXPECT_EQ(ReadBytes(stream, 100), "other");
  ASSERT_EQ(unlink(path.c_str()), 0);
  // The seek back matters: the read before it had reached the end of the five bytes.
  stream.Seek(1, 0);
  EXPECT_EQ(ReadBytes(stream, 100), "ther");
}

}  // namespace
