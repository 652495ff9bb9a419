/*
 * Checks that files, web addresses and mail addresses reach the desktop's xdg-open exactly as
 * given, and how a failed start shows up. The fixture puts a recording script of that name first
 * on PATH; a test calls YFile and then compares what the script wrote. The opener is a child
 * process that may still be running when the call returns, so records are read after waiting for
 * all children.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "io/file_test_util.h"
#include "io/yfile.h"
#include "reference_script.h"
#include "text_util.h"

namespace {

using testutil::FromSystemBytes;
using testutil::S;
using testutil::U;
namespace fs = std::filesystem;

int reports = 0;
void CountReport(const YString&) { ++reports; }

// Waits for every child of the test process: the openers started so far have then
// finished writing what they recorded.
void WaitForChildren() {
  // Without children waitpid returns -1 with ECHILD, which ends the loop; an interrupted wait is
  // repeated.
  while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
  }
}

// A stand-in for the desktop's opener, first on PATH: it writes its arguments, each ended
// by a NUL, into a file of its own named after its process id.
class ExecuteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp.Path().empty());
    fs::create_directories(bin);
    fs::create_directories(records);
    const std::string script = bin + "/xdg-open";
    // The record gets its final name by mv once it is complete, and $$ keeps openers from
    // overwriting one another. The doubled backslash leaves \000 for the shell's printf, which
    // writes the NUL.
    std::ofstream(script) << "#!/bin/sh\n"
                             "out='" << records << "'/$$\n"
                             "for a in \"$@\"; do printf '%s' \"$a\"; printf '\\000'; done"
                             " > \"$out.tmp\"\n"
                             "mv \"$out.tmp\" \"$out.rec\"\n";
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    // Reaps children left from before, since a later check relies on there being none.
    WaitForChildren();
    reports = 0;
    previousHook = SetSystemExceptionHook(CountReport);
  }
  void TearDown() override { SetSystemExceptionHook(previousHook); }

  // The argument lists of the openers that ran since the last call, which are removed.
  std::vector<std::vector<std::string>> TakeRecords() {
    WaitForChildren();
    std::vector<std::vector<std::string>> result;
    for (const fs::directory_entry& entry : fs::directory_iterator(records)) {
      std::ifstream in(entry.path(), std::ios::binary);
      // The extra parentheses keep this from being parsed as a function declaration.
      const std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
      std::vector<std::string> arguments;
      std::string::size_type start = 0;
      // Every argument ends in a NUL, so empty ones survive: the bytes "ab", NUL, NUL give {"ab",
      // ""}, and no bytes at all give an empty list.
      for (std::string::size_type end; (end = bytes.find('\0', start)) != std::string::npos;
           start = end + 1) {
        arguments.push_back(bytes.substr(start, end - start));
      }
      result.push_back(arguments);
      fs::remove(entry.path());
    }
    return result;
  }

  testutil::TempFolder temp;
  const std::string bin = temp / "bin";
  const std::string records = temp / "records";
  // The system folders stay on PATH because the script itself needs mv.
  testutil::ScopedEnv path{"PATH", bin + ":/usr/bin:/bin"};
  YSystemExceptionHook previousHook = nullptr;
};

TEST_F(ExecuteTest, TextReachesTheOpenerUnchangedAsOneArgument) {
  // These hold what a shell, a glob, an option parser or a text conversion would alter: quotes,
  // substitutions, separators, a wildcard, a leading dash, outer blanks, an empty string and
  // invalid UTF-8.
  const std::string texts[] = {
      "/home/ann/My Documents/manual.pdf",
      "it's \"quoted\"",
      "$HOME and $(touch pwned) and `touch pwned`",
      "a; touch pwned & | > x",
      "https://example.com/a/b?x=1&y=%20#top",
      "C:\\dir\\file.txt",
      " Über/naïve €.txt ",
      "*.txt",
      "-n",
      "",
      "raw \xff\xfe",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(YFile::Execute(FromSystemBytes(text)), 0) << text;
    const auto calls = TakeRecords();
    ASSERT_EQ(calls.size(), 1u) << text;
    EXPECT_EQ(calls[0], std::vector<std::string>{text});
  }
  // A shell expanding the substitution would have run touch with a relative name, leaving the file
  // in the current directory.
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(bin + "/pwned"));
}

TEST_F(ExecuteTest, ExecutableDocumentIsOpenedNotRun) {
  const std::string document = temp / "tool.sh";
  std::ofstream(document) << "#!/bin/sh\ntouch '" << temp.Path() << "/ran'\n";
  ASSERT_EQ(chmod(document.c_str(), 0755), 0);
  EXPECT_EQ(YFile::Execute(FromSystemBytes(document)), 0);
  EXPECT_EQ(TakeRecords(), (std::vector<std::vector<std::string>>{{document}}));
  EXPECT_FALSE(fs::exists(temp / "ran"));
}

TEST_F(ExecuteTest, WebAddressesAreOpenedUnchanged) {
  const std::string address = "https://example.com/plugins/Ombrivox/?lang=de&v=2";
  YFile::ExecuteWWW(U(address));
  EXPECT_EQ(TakeRecords(), (std::vector<std::vector<std::string>>{{address}}));
  YFile::OpenWithShell(U(address));
  EXPECT_EQ(TakeRecords(), (std::vector<std::vector<std::string>>{{address}}));

  // An empty address starts nothing at all.
  YFile::ExecuteWWW(YString());
  // Distinguishes "never started" from "not finished yet": a running child would give 0 and a
  // finished one its process id. It works because TakeRecords has already reaped the earlier
  // openers.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_EQ(reports, 0);
}

TEST_F(ExecuteTest, MailSubjectIsPercentEncoded) {
  const std::string address = "support@brisvane.example";
  // An empty subject leaves the bare address, without a query part.
  EXPECT_NO_FATAL_FAILURE(YFile::ExecuteMail(U(address), YString()));
  EXPECT_EQ(TakeRecords(), (std::vector<std::vector<std::string>>{{"mailto:" + address}}));

  // Python's quote with no safe characters leaves the same unreserved set alone.
  const std::string subjects[] = {"Ombrivox", "a/b c&d=e?f#g%h+i", "Grüße, €5 ~ 𝄞 _.-!*'()"};
  for (const std::string& subject : subjects) {
    const std::string expected = testutil::RunReference("mail_address.py", {address, subject});
    YFile::ExecuteMail(U(address), U(subject));
    EXPECT_EQ(TakeRecords(), (std::vector<std::vector<std::string>>{{expected}})) << subject;
  }
  EXPECT_EQ(reports, 0);
}

TEST_F(ExecuteTest, OpenerInheritsNoDescriptorOfTheHost) {
  const std::string script = bin + "/xdg-open";
  // Replaces the recording script with one that lists its own open descriptors, the entries of
  // /proc/$$/fd.
  std::ofstream(script) << "#!/bin/sh\n"
                           "cd /proc/$$/fd && echo * > '" << records << "/fds.tmp'\n"
                           "mv '" << records << "/fds.tmp' '" << records << "/fds.rec'\n";
  // A descriptor without close-on-exec, as a host's audio device or socket may be.
  const int host = dup2(STDERR_FILENO, 57);
  ASSERT_EQ(host, 57);
  YFile::Execute(U("/tmp"));
  close(host);
  WaitForChildren();
  std::ifstream in(records + "/fds.rec");
  std::vector<std::string> open{std::istream_iterator<std::string>(in),
                                std::istream_iterator<std::string>()};
  // An empty list would let the check for 57 pass without proving anything.
  ASSERT_FALSE(open.empty());
  for (const char* standard : {"0", "1", "2"}) {
    EXPECT_NE(std::find(open.begin(), open.end(), standard), open.end()) << standard;
  }
  EXPECT_EQ(std::find(open.begin(), open.end(), "57"), open.end());
}

TEST_F(ExecuteTest, MissingOpenerThrowsFromExecuteOnly) {
  // This folder was never created, so the search for xdg-open ends in ENOENT, whose text closes
  // the message below.
  path.Set(temp / "empty");
  try {
    YFile::Execute(U("/home/ann/a b.pdf"));
    ADD_FAILURE() << "no exception";
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message),
              "Could not execute file \"/home/ann/a b.pdf\". No such file or directory");
    EXPECT_EQ(e.code, 0);
    EXPECT_TRUE(e.context.IsEmpty());
  }
  // The other entry points swallow the same failure: they neither throw nor call the exception
  // hook.
  EXPECT_NO_THROW(YFile::ExecuteWWW(U("https://example.com/")));
  EXPECT_NO_THROW(YFile::ExecuteMail(U("a@b.example"), U("s")));
  EXPECT_NO_THROW(YFile::OpenWithShell(U("/tmp")));
  EXPECT_EQ(reports, 0);
}

}  // namespace
