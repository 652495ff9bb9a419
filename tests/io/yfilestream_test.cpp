#include "io/yfilestream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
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

using testutil::ReadFile;
using testutil::TempFolder;
using testutil::WriteFile;

std::string ReadBytes(YStream& stream, int64_t count) {
  std::string bytes(static_cast<size_t>(count), '\0');
  bytes.resize(static_cast<size_t>(stream.Read(bytes.data(), count)));
  return bytes;
}

void WriteBytes(YStream& stream, const std::string& bytes) {
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// The text the system gives for an error number, as the error messages carry it.
std::string SystemText(int error) { return std::strerror(error); }

std::string OpenFailure(const std::string& path, int error) {
  return "File \"" + path + "\" could not be opened. Make sure that it exists.\nError: \"" +
         SystemText(error) + "\".";
}

std::string CreateFailure(const std::string& path, int error) {
  return "File \"" + path +
         "\" could not be created. Make sure there is no write-protected file already "
         "existing.\nError: \"" +
         SystemText(error) + "\".";
}

std::string MakeBytes(size_t n, unsigned seed) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(seed >> 16);
  }
  return bytes;
}

// Runs body in a child process and returns its exit status (-1 when it did not exit).
int RunInChild(const std::function<int()>& body) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// ---- file stream --------------------------------------------------------------------------

TEST(YFileStreamTest, OpeningAMissingFileFailsAndLeavesTheStreamClosed) {
  TempFolder folder;
  const std::string path = folder / "missing.txt";
  YFileStream stream;
  const Thrown thrown = Catch([&] { stream.Open(U(path), YFileStream::kOpenRead); });
  EXPECT_EQ(thrown.code, 257);
  EXPECT_EQ(thrown.message, OpenFailure(path, ENOENT));
  EXPECT_FALSE(stream.IsValid());
  EXPECT_EQ(S(stream.GetPath()), path);

  // The constructor throws the same, and a missing folder is no different.
  const std::string deep = folder / "no/such/folder.txt";
  EXPECT_EQ(Catch([&] { YFileStream other(U(deep), 1); }).message, OpenFailure(deep, ENOENT));
  // Creating in a folder that does not exist names the create failure.
  EXPECT_EQ(Catch([&] { YFileStream other(U(deep), 6); }).message, CreateFailure(deep, ENOENT));
  // A folder is not a file, for reading as for creating.
  EXPECT_EQ(Catch([&] { YFileStream other(U(folder.Path()), 1); }).message,
            OpenFailure(folder.Path(), EISDIR));
  EXPECT_EQ(Catch([&] { YFileStream other(U(folder.Path()), 6); }).message,
            CreateFailure(folder.Path(), EISDIR));
  // A NUL inside a path would name a different file at the system.
  const std::u16string withNul = u"a\0b";
  const YString nulPath(withNul.data(), 3);
  EXPECT_EQ(Catch([&] { YFileStream other(nulPath, 6); }).code, 257);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{});
}

TEST(YFileStreamTest, OpeningWithoutAnyPathIsAnInternalError) {
  YFileStream stream;
  const Thrown thrown = Catch([&] { stream.Open(YString(), 1); });
  EXPECT_EQ(thrown.message, "Empty filename cannot be created. This is an internal error.");
  EXPECT_EQ(thrown.code, 0);
  EXPECT_FALSE(stream.IsValid());
}

TEST(YFileStreamTest, EveryOperationOnAClosedStreamThrowsNotInitialized) {
  YFileStream stream;
  char byte = 'x';
  const std::vector<std::function<void()>> operations = {
      [&] { stream.Read(&byte, 1); }, [&] { stream.Write(&byte, 1); }, [&] { stream.Seek(0, 0); },
      [&] { stream.GetPosition(); },  [&] { stream.Flush(); },         [&] { stream.IsEnd(); },
      [&] { stream.Truncate(); },     [&] { stream.GetSize(); },       [&] { stream.CheckOpen(); },
      [&] { stream.WriteLine("x"); },
  };
  for (size_t i = 0; i < operations.size(); ++i) {
    SCOPED_TRACE(i);
    const Thrown thrown = Catch(operations[i]);
    EXPECT_EQ(thrown.message, "File stream is not initialized.");
    EXPECT_EQ(thrown.code, 258);
  }
  EXPECT_FALSE(stream.IsValid());
  stream.Close();  // closing a closed stream does nothing
}

TEST(YFileStreamTest, ReadsSeeksAndReopensAnExistingFile) {
  TempFolder folder;
  const std::string path = folder / "data.bin";
  WriteFile(path, "0123456789");
  YFileStream stream;
  EXPECT_EQ(stream.Open(U(path), YFileStream::kOpenRead), 10);
  EXPECT_TRUE(stream.IsValid());
  EXPECT_EQ(stream.GetCachedSize(), 10);
  EXPECT_EQ(ReadBytes(stream, 4), "0123");
  EXPECT_EQ(stream.GetPosition(), 4);
  EXPECT_FALSE(stream.IsEnd());

  // Origins 0, 1 and 2; the result is the new position.
  EXPECT_EQ(stream.Seek(2, 1), 6);
  EXPECT_EQ(ReadBytes(stream, 2), "67");
  EXPECT_EQ(stream.Seek(-3, 2), 7);
  EXPECT_EQ(ReadBytes(stream, 100), "789");
  EXPECT_TRUE(stream.IsEnd());
  // At the end a read returns 0 without an error, again and again.
  EXPECT_EQ(ReadBytes(stream, 5), "");
  EXPECT_EQ(ReadBytes(stream, 5), "");
  EXPECT_EQ(stream.GetSize(), 10);
  EXPECT_EQ(stream.GetPosition(), 10);  // GetSize puts the position back
  EXPECT_EQ(stream.Seek(1, 0), 1);
  EXPECT_EQ(ReadBytes(stream, 1), "1");

  Thrown thrown = Catch([&] { stream.Seek(0, 3); });
  EXPECT_EQ(thrown.message, "Invalid seek origin.");
  EXPECT_EQ(thrown.code, 2);
  thrown = Catch([&] { stream.Seek(-1, 0); });
  EXPECT_EQ(thrown.message,
            "Error performing seek \"" + path + "\", error \"" + SystemText(EINVAL) + "\".");
  EXPECT_EQ(thrown.code, 256);
  // A file opened for reading cannot be written.
  thrown = Catch([&] { WriteBytes(stream, "x"); });
  EXPECT_EQ(thrown.message,
            "Error writing to file \"" + path + "\", error \"" + SystemText(EBADF) + "\".");
  EXPECT_EQ(thrown.code, 256);
  // Writing nothing touches nothing.
  stream.Write("x", 0);
  stream.Write("x", -5);

  // An empty path opens the stored one again, from its start.
  EXPECT_EQ(stream.Open(YString(), 1), 10);
  EXPECT_EQ(ReadBytes(stream, 3), "012");
  stream.Close();
  EXPECT_FALSE(stream.IsValid());
  EXPECT_EQ(S(stream.GetPath()), path);
  EXPECT_EQ(ReadFile(path), "0123456789");
}

TEST(YFileStreamTest, UpdatingChangesTheFileInPlaceAndSwitchesBetweenReadingAndWriting) {
  TempFolder folder;
  const std::string path = folder / "update.bin";
  WriteFile(path, "hello world");
  {
    YFileStream stream(U(path), YFileStream::kOpenReadWrite);
    EXPECT_EQ(stream.GetCachedSize(), 11);
    EXPECT_EQ(ReadBytes(stream, 2), "he");
    // A write right after a read, and a read right after a write, each at the position.
    WriteBytes(stream, "LL");
    EXPECT_EQ(ReadBytes(stream, 3), "o w");
    WriteBytes(stream, "O");
    EXPECT_EQ(ReadBytes(stream, 100), "rld");
    WriteBytes(stream, "!");
    EXPECT_EQ(stream.GetSize(), 12);
    stream.Flush();
    EXPECT_EQ(ReadFile(path), "heLLo wOrld!");
  }
  EXPECT_EQ(ReadFile(path), "heLLo wOrld!");
}

TEST(YFileStreamTest, CreatingGivesAnEmptyFileWhoseCachedSizeStaysZero) {
  TempFolder folder;
  const std::string path = folder / "created.bin";
  WriteFile(path, std::string(50, 'o'));
  YFileStream stream;
  EXPECT_EQ(stream.Open(U(path), 6), 0);
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_TRUE(stream.IsEnd());
  const std::string bytes = MakeBytes(100, 1);
  WriteBytes(stream, bytes);
  EXPECT_EQ(stream.GetPosition(), 100);
  EXPECT_TRUE(stream.IsEnd());  // compares with the size taken at opening
  EXPECT_EQ(stream.GetSize(), 100);
  // The written bytes read back through the same stream.
  EXPECT_EQ(stream.Seek(0, 0), 0);
  EXPECT_EQ(ReadBytes(stream, 100), bytes);
  EXPECT_EQ(stream.Seek(10, 0), 10);
  stream.Truncate();
  EXPECT_EQ(stream.GetSize(), 10);
  stream.Close();
  EXPECT_EQ(ReadFile(path), bytes.substr(0, 10));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"created.bin"});

  // Creating a file that did not exist; reopening it with the stored path reads it.
  const std::string fresh = folder / "fresh.txt";
  stream.Open(U(fresh), 6);
  stream.WriteLine("line");
  EXPECT_EQ(stream.Open(YString(), 1), 6);
  EXPECT_EQ(ReadBytes(stream, 10), "line\r\n");
}

TEST(YFileStreamTest, NamesReachTheSystemAsUtf8) {
  TempFolder folder;
  const std::string name = "Pr\xC3\xA9set \xE2\x99\xAA \xF0\x9F\x8E\xB9.txt";
  {
    YFileStream stream(U(folder / name), 6);
    WriteBytes(stream, "ok");
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{name});
  YFileStream stream(U(folder / name), 1);
  EXPECT_EQ(ReadBytes(stream, 5), "ok");
}

TEST(YFileStreamTest, SavingReplacesTheOldFileOnlyWhenTheNewOneIsComplete) {
  TempFolder folder;
  const std::string path = folder / "settings.xml";
  WriteFile(path, "old content");
  chmod(path.c_str(), 0640);
  {
    YFileStream stream(U(path), 6);
    WriteBytes(stream, "new content, longer than before");
    stream.Flush();
    // Until the stream is closed, readers still find the old file whole.
    EXPECT_EQ(ReadFile(path), "old content");
  }
  EXPECT_EQ(ReadFile(path), "new content, longer than before");
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"settings.xml"});

  // Saving through a symbolic link replaces the file it leads to and keeps the link.
  const std::string link = folder / "link.xml";
  ASSERT_EQ(symlink("settings.xml", link.c_str()), 0);
  {
    YFileStream stream(U(link), 6);
    WriteBytes(stream, "through the link");
  }
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(path), "through the link");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"link.xml", "settings.xml"}));

  // A device is written in place, never replaced by a plain file.
  {
    YFileStream stream("/dev/null", 6);
    WriteBytes(stream, "discarded");
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(YFileStreamTest, ASaveThatAnExceptionAbandonsLeavesTheOldFile) {
  TempFolder folder;
  const std::string path = folder / "preset.txt";
  WriteFile(path, "old preset");
  try {
    YFileStream stream(U(path), 6);
    WriteBytes(stream, "half of a new pres");
    ThrowYException("the writer gave up");
  } catch (const YException&) {
  }
  EXPECT_EQ(ReadFile(path), "old preset");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"preset.txt"});

  // Heap streams deleted while an exception unwinds count as abandoned too; one opened and
  // closed inside a destructor that runs during unwinding still commits.
  struct SavesOnDestruction {
    std::string target;
    ~SavesOnDestruction() {
      YFileStream stream(U(target), 6);
      WriteBytes(stream, "saved during unwinding");
    }
  };
  const std::string other = folder / "other.txt";
  try {
    SavesOnDestruction saver{other};
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(ReadFile(other), "saved during unwinding");
}

TEST(YFileStreamTest, AWriteProtectedFileIsNotReplaced) {
  TempFolder folder;
  const std::string path = folder / "locked.txt";
  WriteFile(path, "keep me");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  YFileStream stream;
  const Thrown thrown = Catch([&] { stream.Open(U(path), 6); });
  EXPECT_EQ(thrown.code, 257);
  EXPECT_EQ(thrown.message, CreateFailure(path, EACCES));
  EXPECT_FALSE(stream.IsValid());
  EXPECT_EQ(ReadFile(path), "keep me");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"locked.txt"});
  // Reading it is fine.
  stream.Open(YString(), 1);
  EXPECT_EQ(ReadBytes(stream, 20), "keep me");
}

// A file-size limit in a child process makes the system refuse writes beyond it, as a full
// disk would. The old file must come through whole either way.
TEST(YFileStreamTest, ASaveThatFailsHalfWayLeavesTheOldFileWhole) {
  const std::string old = MakeBytes(6000, 2);
  const struct {
    const char* name;
    size_t bytes;     // written in one call
    int writeThrows;  // 1 when Write itself must throw, 0 when only Close can tell
  } cases[] = {
      {"write beyond the limit at once", 100000, 1},
      {"buffered bytes fail at closing", 3000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder / "state.bin";
    WriteFile(path, old);
    const int status = RunInChild([&] {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{1024, 1024};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
      const std::string expected =
          "Error writing to file \"" + path + "\", error \"" + SystemText(EFBIG) + "\".";
      YFileStream stream(U(path), 6);
      const std::string bytes = MakeBytes(c.bytes, 3);
      const Thrown written = Catch([&] { WriteBytes(stream, bytes); });
      if (c.writeThrows) {
        if (written.message != expected || written.code != 256) return 91;
        // The caller was told; closing drops the new file quietly.
        if (Catch([&] { stream.Close(); }).code != -1) return 92;
      } else {
        if (written.code != -1) return 93;
        const Thrown closed = Catch([&] { stream.Close(); });
        if (closed.message != expected || closed.code != 256) return 94;
      }
      return stream.IsValid() ? 95 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"state.bin"});
  }

  // A stream destroyed after its write failed does not replace the file either.
  TempFolder folder;
  const std::string path = folder / "state.bin";
  WriteFile(path, old);
  const int status = RunInChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1024, 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
    auto* stream = new YFileStream(U(path), 6);
    const std::string bytes = MakeBytes(5000, 4);
    if (Catch([&] { WriteBytes(*stream, bytes); }).code != 256) return 91;
    delete stream;
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile(path), old);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"state.bin"});
}

TEST(YFileStreamTest, GetErrnoTextIsTheSystemTextOfTheCurrentError) {
  errno = ENOENT;
  EXPECT_EQ(S(GetErrnoText()), SystemText(ENOENT));
  errno = EACCES;
  EXPECT_EQ(S(GetErrnoText()), SystemText(EACCES));
}

// ---- console stream -----------------------------------------------------------------------

// Runs body in a child whose standard input reads `input` and whose standard output is
// captured; returns what it wrote, or "child failed".
std::string RunOnConsole(const std::string& input, const std::function<void()>& body) {
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return "no pipe";
  if (write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) return "";
  close(in[1]);
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]);
    close(out[0]);
    close(out[1]);
    body();
    std::fflush(stdout);
    _exit(0);
  }
  close(in[0]);
  close(out[1]);
  std::string captured;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0)
    captured.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return captured;
}

TEST(YConsoleStreamTest, WritesUtf8BytesAndLinesEndWithLf) {
  const std::string out = RunOnConsole("", [] {
    YConsoleStream console;
    console.WriteLine("x");
    console.WriteString(U("\xC3\xA9\xE2\x82\xAC"));
    console.WriteString("\xE9");  // an 8-bit text is Latin-1, widened before encoding
    console.Write("ab", 2);
    console.WriteLine(U("\xF0\x9F\x8E\xB9"));
    console.Flush();
  });
  EXPECT_EQ(out,
            "x\n\xC3\xA9\xE2\x82\xAC\xC3\xA9"
            "ab\xF0\x9F\x8E\xB9\n");
}

TEST(YConsoleStreamTest, ReadsLinesAndBytesFromStandardInput) {
  const std::string out = RunOnConsole("ab\r\ncd\nabcdefgh\nrest", [] {
    YConsoleStream console;
    char line[256];
    auto report = [&](int result) {
      console.WriteLine(YString::ConstructFromAscii(line));
      console.WriteLine(YString::FromInteger(result));
    };
    report(console.ReadLine(line, 256));
    report(console.ReadLine(line, 256));
    // A short buffer takes what fits and still reports a complete line.
    report(console.ReadLine(line, 4));
    char bytes[16] = {};
    const int64_t n = console.Read(bytes, 5);
    console.Write(bytes, n);
    console.WriteLine("|");
    report(console.ReadLine(line, 256));
    report(console.ReadLine(line, 256));
    // The input ends: ReadLine gives 2 with an empty text, Read gives 0.
    report(console.ReadLine(line, 256));
    console.WriteLine(YString::FromInteger(console.Read(bytes, 5)));
  });
  EXPECT_EQ(out, "ab\n0\ncd\n0\nabc\n0\ndefgh|\n\n0\nrest\n0\n\n2\n0\n");
}

TEST(YConsoleStreamTest, ClosingOrDestroyingLeavesTheStandardStreamsOpen) {
  const std::string out = RunOnConsole("", [] {
    {
      YConsoleStream console;
      console.WriteString("one ");
      console.Close();
      std::fputs(console.IsValid() ? "open " : "closed ", stdout);
    }
    {
      YConsoleStream console;
      console.WriteString("two ");
    }
    std::fputs("three", stdout);
  });
  EXPECT_EQ(out, "one closed two three");
}

// ---- size stream --------------------------------------------------------------------------

class CountedStream : public YMemoryStream {
 public:
  explicit CountedStream(int& destroyed) : destroyed_(destroyed) {}
  ~CountedStream() override { ++destroyed_; }
  void Flush() override { ++flushes; }
  int flushes = 0;

 private:
  int& destroyed_;
};

TEST(YSizeStreamTest, ReadsStopAtTheWindowsEnd) {
  YMemoryStream inner;
  WriteBytes(inner, "0123456789");
  inner.Seek(0, 0);
  YSizeStream window;
  EXPECT_FALSE(window.IsValid());
  window.Attach(&inner, 4, false, false);
  EXPECT_TRUE(window.IsValid());
  EXPECT_EQ(window.ReturnSubstream(), &inner);
  EXPECT_EQ(window.GetSize(), 4);
  EXPECT_FALSE(window.IsEnd());
  EXPECT_EQ(ReadBytes(window, 3), "012");
  EXPECT_EQ(window.GetPosition(), 3);
  EXPECT_EQ(ReadBytes(window, 10), "3");
  EXPECT_TRUE(window.IsEnd());
  EXPECT_EQ(ReadBytes(window, 10), "");
  EXPECT_EQ(inner.GetPosition(), 4);
  // A window that starts where the inner stream ends reads nothing, and counts nothing.
  inner.Seek(0, 2);
  window.Attach(&inner, 4, false, false);
  EXPECT_EQ(ReadBytes(window, 10), "");
  EXPECT_EQ(window.GetPosition(), 0);
  EXPECT_FALSE(window.IsEnd());
}

TEST(YSizeStreamTest, WritingPastTheWindowWritesWhatFitsThenThrows) {
  YMemoryStream inner;
  YSizeStream window;
  window.Attach(&inner, 4, false, false);
  const Thrown thrown = Catch([&] { WriteBytes(window, "abcdef"); });
  EXPECT_EQ(thrown.message, "The stream cannot be written, because its size is out of range.");
  EXPECT_EQ(thrown.code, 256);
  EXPECT_EQ(inner.GetSize(), 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(inner.GetData()), 4), "abcd");
  EXPECT_EQ(window.GetPosition(), 4);
  EXPECT_EQ(Catch([&] { WriteBytes(window, "g"); }).code, 256);
  window.Write("x", 0);  // nothing to write is never out of range
  EXPECT_EQ(inner.GetSize(), 4);
}

TEST(YSizeStreamTest, AWindowThatIsNotSeekableOnlyStaysWhereItIs) {
  YMemoryStream inner;
  WriteBytes(inner, "0123456789");
  inner.Seek(0, 0);
  YSizeStream window;
  window.Attach(&inner, 8, false, false);
  EXPECT_EQ(window.GetStart(), 0);
  EXPECT_EQ(ReadBytes(window, 3), "012");
  EXPECT_EQ(window.Seek(3, 0), 3);
  EXPECT_EQ(window.Seek(3, 1), 3);  // whatever the origin
  EXPECT_EQ(window.Seek(3, 7), 3);
  for (const auto& [offset, origin] :
       std::vector<std::pair<int64_t, int>>{{0, 0}, {0, 1}, {4, 0}}) {
    const Thrown thrown = Catch([&] { window.Seek(offset, origin); });
    EXPECT_EQ(thrown.message, "Seeking operation is forbidden for the size-stream.");
    EXPECT_EQ(thrown.code, 256);
  }
  EXPECT_EQ(window.GetPosition(), 3);
  EXPECT_EQ(inner.GetPosition(), 3);
}

TEST(YSizeStreamTest, ASeekableWindowMovesTheInnerStreamRelativeToItsStart) {
  YMemoryStream inner;
  WriteBytes(inner, "0123456789");
  inner.Seek(2, 0);
  YSizeStream window;
  window.Attach(&inner, 5, true, false);  // bytes 2 to 6
  EXPECT_EQ(window.GetStart(), 2);
  const struct {
    int64_t offset;
    int origin;
    int64_t count;
  } cases[] = {
      {1, 0, 1}, {2, 1, 3},  {-1, 2, 4},        {100, 1, 5},       {-100, 1, 0},
      {7, 0, 5}, {-3, 0, 0}, {INT64_MAX, 1, 5}, {INT64_MIN, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " from " + std::to_string(c.origin));
    EXPECT_EQ(window.Seek(c.offset, c.origin), c.count);
    EXPECT_EQ(window.GetPosition(), c.count);
    EXPECT_EQ(inner.GetPosition(), 2 + c.count);
  }
  window.Seek(3, 0);
  EXPECT_EQ(ReadBytes(window, 10), "56");
  EXPECT_TRUE(window.IsEnd());
  const Thrown thrown = Catch([&] { window.Seek(0, 3); });
  EXPECT_EQ(thrown.message, "Invalid seek origin.");
  EXPECT_EQ(thrown.code, 2);
  EXPECT_EQ(window.GetPosition(), 5);
}

TEST(YSizeStreamTest, DeletesOnlyAnInnerStreamItOwns) {
  int destroyed = 0;
  {
    YSizeStream window;
    auto* owned = new CountedStream(destroyed);
    window.Attach(owned, 4, false, true);
    window.Flush();
    EXPECT_EQ(owned->flushes, 1);
    // Attaching another stream lets the owned one go.
    CountedStream borrowed(destroyed);
    window.Attach(&borrowed, 4, false, false);
    EXPECT_EQ(destroyed, 1);
    window.Detach();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(window.IsValid());
    EXPECT_EQ(window.ReturnSubstream(), nullptr);
    // Without an inner stream nothing can be read or written, and nothing crashes.
    char byte;
    EXPECT_EQ(window.Read(&byte, 1), 0);
    EXPECT_EQ(Catch([&] { window.Write("x", 1); }).code, 256);
    window.Flush();
    window.Attach(new CountedStream(destroyed), 4, false, true);
  }
  EXPECT_EQ(destroyed, 3);  // the borrowed one at its scope's end, the owned one with the window
  YSizeStream window;
  EXPECT_EQ(Catch([&] { window.Truncate(); }).message,
            "Service \"truncate stream\" is not implemented.");
}

}  // namespace
