#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/ysystem.h"
#include "core/yexception.h"
#include "io/file_test_util.h"
#include "io/yfile.h"
#include "io/ystream.h"
#include "reference_script.h"
#include "text_util.h"
#include "win32/file_operations.h"

namespace {

using testutil::S;
using testutil::ShellQuote;
using testutil::U;

void MakeFile(const std::string& path, const std::string& content = "x") {
  std::ofstream(path, std::ios::binary) << content;
}

using testutil::ReadFile;

void MakeFolder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0777), 0) << path; }

void MakeLink(const std::string& target, const std::string& path) {
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool IsLinkTo(const std::string& path, const std::string& target) {
  char buffer[4096];
  const ssize_t n = readlink(path.c_str(), buffer, sizeof(buffer));
  return n >= 0 && std::string(buffer, static_cast<size_t>(n)) == target;
}

std::string Shell(const std::string& command, bool* okOut = nullptr) {
  bool ok = false;
  std::string output = testutil::RunCommand(command, ok);
  if (okOut != nullptr) {
    *okOut = ok;
  } else {
    EXPECT_TRUE(ok) << command;
  }
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

// The message of the YException that body throws (code and context checked).
template <typename Body>
std::string ThrownMessage(Body body) {
  try {
    body();
  } catch (const YException& e) {
    EXPECT_EQ(e.code, 0);
    EXPECT_TRUE(e.context.IsEmpty());
    return S(e.message);
  }
  ADD_FAILURE() << "nothing was thrown";
  return std::string();
}

int OpenDescriptors() {
  int count = 0;
  if (DIR* folder = opendir("/proc/self/fd")) {
    while (readdir(folder) != nullptr) ++count;
    closedir(folder);
  }
  return count;
}

class FileOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp.Path().empty());
    root = temp / "tree";
    MakeFolder(root);
  }
  std::string At(const std::string& relative) const { return root + "/" + relative; }

  testutil::TempFolder temp;
  std::string root;
};

TEST(HiddenEntryTest, DotNamesAreHiddenBelowTheDriveLevel) {
  struct Case {
    const char* folder;
    const char* name;
    bool hidden;
  };
  const Case cases[] = {
      {"", "x", false},         {"", ".x", false},       {"C", "x", false},
      {"C", ".x", false},       {"C:/d", ".git", true},  {"/d", "", true},
      {"/d", "..x", true},      {"/d", "x", false},      {"/d", "x.", false},
      {"/", ".hidden", true},   {"/", "home", false},    {"relative/d", ".cache", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(YFile::IsHiddenEntry(U(c.folder), U(c.name)), c.hidden)
        << "'" << c.folder << "' '" << c.name << "'";
  }
}

TEST_F(FileOpsTest, FileSizeEqualsStat) {
  MakeFile(At("empty"), "");
  MakeFile(At("some"), std::string(70000, 'q'));
  // A sparse file beyond 4 GB takes no room on the disk.
  const int fd = open(At("huge").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, (int64_t{5} << 30) + 3), 0);
  close(fd);
  MakeLink("some", At("link"));
  for (const char* name : {"empty", "some", "huge", "link"}) {
    const std::string size = Shell("stat -L -c %s " + ShellQuote(At(name)));
    EXPECT_EQ(std::to_string(YFile::GetFileSize(U(At(name)))), size) << name;
  }
  EXPECT_EQ(YFile::GetFileSize(U(At("missing"))), -1);
  EXPECT_EQ(YFile::GetFileSize(U(root)), -1);
}

// The calendar fields of seconds since 1970, by Python's own conversion.
std::vector<std::vector<int>> Calendar(const std::vector<std::string>& seconds) {
  const std::string out = testutil::RunReference("utc_calendar.py", seconds);
  std::vector<std::vector<int>> result;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::vector<int> values(6);
    for (int& v : values) fields >> v;
    result.push_back(values);
  }
  return result;
}

std::vector<int> Fields(const YDateTime& t) {
  EXPECT_EQ(t.microseconds, 0);
  return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

TEST_F(FileOpsTest, FileTimesEqualStatInUtc) {
  MakeFile(At("dated"), "content");
  MakeFolder(At("folder"));
  // A pipe must not make the open wait for a writer.
  ASSERT_EQ(mkfifo(At("pipe").c_str(), 0644), 0);
  // Access 1999-12-31 23:59:59, modification 2001-02-03 04:05:06.789, both UTC.
  const struct timespec times[2] = {{946684799, 0}, {981173106, 789000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, At("dated").c_str(), times, 0), 0);
  MakeLink("dated", At("link"));

  for (const char* name : {"dated", "folder", "pipe", "link"}) {
    SCOPED_TRACE(name);
    std::istringstream fields(Shell("stat -L -c '%W %Y %X %Z' " + ShellQuote(At(name))));
    std::string birth, modified, accessed, changed;
    fields >> birth >> modified >> accessed >> changed;
    // No birth time on this file system: the status change stands in for it.
    if (birth == "0" || birth == "-") birth = changed;
    const std::vector<std::vector<int>> expected = Calendar({birth, modified, accessed});
    ASSERT_EQ(expected.size(), 3u);
    YDateTime created, written, read;
    EXPECT_TRUE(YFile::GetFileTimes(U(At(name)), &created, &written, &read));
    EXPECT_EQ(Fields(created), expected[0]);
    EXPECT_EQ(Fields(written), expected[1]);
    EXPECT_EQ(Fields(read), expected[2]);
  }
  YDateTime written;
  YFile::GetFileTimes(U(At("dated")), nullptr, &written, nullptr);
  EXPECT_EQ(Fields(written), (std::vector<int>{2001, 2, 3, 4, 5, 6}));
}

TEST_F(FileOpsTest, FileTimesOfAMissingFileThrowAndNoDescriptorIsLeftOpen) {
  MakeFile(At("file"));
  const int before = OpenDescriptors();
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(YFile::GetFileTimes(U(At("file")), nullptr, nullptr, nullptr));
    EXPECT_THROW(YFile::GetFileTimes(U(At("missing")), nullptr, nullptr, nullptr), YException);
  }
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(ThrownMessage([&] {
              YDateTime t;
              YFile::GetFileTimes(U(At("missing")), &t, &t, &t);
            }),
            "Cannot retrieve file time of  \"" + At("missing") + "\". No such file or directory");
}

TEST_F(FileOpsTest, CalendarConversionRefusesWhatWindowsCannotHold) {
  platform::SystemTime calendar;
  EXPECT_TRUE(platform::FileTimeToSystemTime({-11644473600, 0}, calendar));
  EXPECT_EQ(calendar.year, 1601);
  EXPECT_EQ(calendar.month, 1);
  EXPECT_EQ(calendar.day, 1);
  EXPECT_FALSE(platform::FileTimeToSystemTime({-11644473601, 0}, calendar));
  EXPECT_TRUE(platform::FileTimeToSystemTime({910692730085, 0}, calendar));
  EXPECT_EQ(calendar.year, 30828);
  EXPECT_FALSE(platform::FileTimeToSystemTime({910692730086, 0}, calendar));
  EXPECT_TRUE(platform::FileTimeToSystemTime({0, 999999999}, calendar));
  EXPECT_EQ(calendar.milliseconds, 999);
}

TEST_F(FileOpsTest, DeleteRemovesFilesAndLinksOnly) {
  MakeFile(At("readonly"));
  chmod(At("readonly").c_str(), 0444);
  YFile::Delete(U(At("readonly")));
  EXPECT_FALSE(Exists(At("readonly")));

  MakeFile(At("target"), "kept");
  MakeLink("target", At("link"));
  YFile::Delete(U(At("link")));
  EXPECT_FALSE(Exists(At("link")));
  EXPECT_EQ(ReadFile(At("target")), "kept");

  EXPECT_EQ(ThrownMessage([&] { YFile::Delete(U(At("missing"))); }),
            "Could not delete file \"" + At("missing") + "\". No such file or directory");
  MakeFolder(At("folder"));
  EXPECT_EQ(ThrownMessage([&] { YFile::Delete(U(At("folder"))); }),
            "Could not delete file \"" + At("folder") + "\". Is a directory");
  EXPECT_TRUE(Exists(At("folder")));
}

TEST_F(FileOpsTest, RenameCarriesOutEveryChangeOfTheText) {
  struct Case {
    const char* from;
    const char* to;
  };
  // Case alone, accents alone, another folder, and a folder.
  const Case cases[] = {
      {"a.txt", "A.txt"},
      {"resume.txt", "résumé.txt"},
      {"Ärger", "Arger"},
      {"moved", "sub/moved"},
  };
  MakeFolder(At("sub"));
  for (const Case& c : cases) {
    MakeFile(At(c.from), c.from);
    YFile::Rename(U(At(c.from)), U(At(c.to)));
    EXPECT_FALSE(Exists(At(c.from))) << c.from;
    EXPECT_EQ(ReadFile(At(c.to)), c.from);
  }
  MakeFolder(At("folder"));
  MakeFile(At("folder/inside"), "in");
  YFile::Rename(U(At("folder")), U(At("Folder")));
  EXPECT_EQ(ReadFile(At("Folder/inside")), "in");

  // The same text twice does nothing, and is no error even for a missing file.
  MakeFile(At("same"), "same");
  YFile::Rename(U(At("same")), U(At("same")));
  EXPECT_EQ(ReadFile(At("same")), "same");
  YFile::Rename(U(At("missing")), U(At("missing")));
}

TEST_F(FileOpsTest, RenameNeverReplacesAnExistingTarget) {
  MakeFile(At("from"), "new");
  MakeFile(At("to"), "old");
  MakeFolder(At("emptyFolder"));
  EXPECT_EQ(ThrownMessage([&] { YFile::Rename(U(At("from")), U(At("to"))); }),
            "Could not rename file \"" + At("from") + "\" to \"" + At("to") + "\". File exists");
  EXPECT_EQ(ReadFile(At("from")), "new");
  EXPECT_EQ(ReadFile(At("to")), "old");
  // Not over an empty folder either, nor a hard link of the same file.
  EXPECT_THROW(YFile::Rename(U(At("emptyFolder")), U(At("to"))), YException);
  ASSERT_EQ(link(At("to").c_str(), At("second").c_str()), 0);
  EXPECT_THROW(YFile::Rename(U(At("to")), U(At("second"))), YException);
  EXPECT_TRUE(Exists(At("to")) && Exists(At("second")) && Exists(At("emptyFolder")));

  EXPECT_EQ(ThrownMessage([&] { YFile::Rename(U(At("missing")), U(At("x"))); }),
            "Could not rename file \"" + At("missing") + "\" to \"" + At("x") +
                "\". No such file or directory");
}

TEST_F(FileOpsTest, MoveAcrossFileSystemsCopiesThenRemoves) {
  const std::string content(150000, 'm');
  MakeFile(At("file"), content);
  chmod(At("file").c_str(), 0640);
  const struct timespec times[2] = {{946684799, 0}, {981173106, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, At("file").c_str(), times, 0), 0);
  ASSERT_TRUE(platform::MoveAcrossFileSystems(At("file").c_str(), At("moved").c_str()));
  EXPECT_FALSE(Exists(At("file")));
  struct stat info;
  ASSERT_EQ(stat(At("moved").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(info.st_mtim.tv_sec, 981173106);
  EXPECT_EQ(info.st_atim.tv_sec, 946684799);
  EXPECT_EQ(ReadFile(At("moved")), content);

  MakeLink("../somewhere", At("link"));
  ASSERT_TRUE(platform::MoveAcrossFileSystems(At("link").c_str(), At("movedLink").c_str()));
  EXPECT_TRUE(IsLinkTo(At("movedLink"), "../somewhere"));
  EXPECT_FALSE(Exists(At("link")));

  MakeFile(At("other"), "other");
  errno = 0;
  EXPECT_FALSE(platform::MoveAcrossFileSystems(At("other").c_str(), At("moved").c_str()));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadFile(At("moved")), content);
  EXPECT_EQ(ReadFile(At("other")), "other");

  MakeFolder(At("folder"));
  EXPECT_FALSE(platform::MoveAcrossFileSystems(At("folder").c_str(), At("folder2").c_str()));
  EXPECT_EQ(errno, EXDEV);
  EXPECT_TRUE(Exists(At("folder")));
  EXPECT_FALSE(Exists(At("folder2")));
}

TEST_F(FileOpsTest, RemoveDirectoryTakesEmptyFoldersOnly) {
  MakeFolder(At("empty"));
  YFile::RemoveDirectory(U(At("empty")));
  EXPECT_FALSE(Exists(At("empty")));
  MakeFolder(At("full"));
  MakeFile(At("full/x"));
  EXPECT_EQ(ThrownMessage([&] { YFile::RemoveDirectory(U(At("full"))); }),
            "Could not remove directory \"" + At("full") + "\". Directory not empty");
  EXPECT_THROW(YFile::RemoveDirectory(U(At("missing"))), YException);
}

struct Visit {
  std::string path;
  bool isFolder;
};
std::vector<Visit> visits;
void Record(const YString& path, int64_t value, bool isFolder) {
  EXPECT_EQ(value, 0x123456789A);
  visits.push_back({S(path), isFolder});
}

int throwAfter = 0;
void RecordThenThrow(const YString& path, int64_t value, bool isFolder) {
  Record(path, value, isFolder);
  if (static_cast<int>(visits.size()) == throwAfter) ThrowYException(YString("stop here"));
}

// A tree with links out of it and back up, to walk, delete and copy.
void BuildTree(const std::string& root, const std::string& outside) {
  MakeFolder(outside);
  MakeFile(outside + "/precious.txt", "precious");
  MakeFolder(outside + "/inner");
  MakeFile(outside + "/inner/deep.txt", "deep");
  MakeFile(root + "/a.txt", "a");
  MakeFile(root + "/.hidden", "h");
  MakeFolder(root + "/sub");
  MakeFile(root + "/sub/b.bin", std::string(200000, '\x7f'));
  MakeFolder(root + "/sub/deeper");
  MakeFile(root + "/sub/deeper/c", "c");
  MakeFolder(root + "/empty");
  MakeFile(root + "/Préset 10 ü.txt", "accents");
  MakeLink(outside, root + "/outsideFolder");
  MakeLink(outside + "/precious.txt", root + "/outsideFile");
  MakeLink("..", root + "/sub/up");
  MakeLink(".", root + "/self");
  MakeLink("gone", root + "/dangling");
  chmod((root + "/a.txt").c_str(), 0444);
}

TEST_F(FileOpsTest, TreeWalkReportsEverythingOnceAndFoldersAfterTheirContents) {
  BuildTree(root, temp / "outside");
  visits.clear();
  YFile::ForEachInTree(U(root), Record, 0x123456789A, false);

  // The same entries as find, which does not follow links either.
  std::set<std::string> walked;
  for (const Visit& v : visits) walked.insert(v.path);
  EXPECT_EQ(walked.size(), visits.size());
  bool ok = false;
  const std::string found = testutil::RunCommand("find -P " + ShellQuote(root), ok);
  std::set<std::string> expected;
  std::istringstream lines(found);
  for (std::string line; std::getline(lines, line);) expected.insert(line);
  EXPECT_EQ(walked, expected);

  // Folders (links are none) come after all their contents; the root last.
  ASSERT_FALSE(visits.empty());
  EXPECT_EQ(visits.back().path, root);
  for (size_t i = 0; i < visits.size(); ++i) {
    struct stat info;
    const bool realFolder = lstat(visits[i].path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    EXPECT_EQ(visits[i].isFolder, realFolder) << visits[i].path;
    for (size_t j = i + 1; j < visits.size(); ++j) {
      EXPECT_NE(visits[j].path.rfind(visits[i].path + "/", 0), 0u)
          << visits[j].path << " after " << visits[i].path;
    }
  }

  visits.clear();
  YFile::ForEachInTree(U(root), Record, 0x123456789A, true);
  EXPECT_EQ(visits.size(), expected.size() - 1);
  for (const Visit& v : visits) EXPECT_NE(v.path, root);
}

TEST_F(FileOpsTest, TreeWalkReportsAFileALinkOrNothingAsOneEntry) {
  MakeFile(At("file"));
  MakeFolder(At("folder"));
  MakeFile(At("folder/inside"));
  MakeLink("folder", At("folderLink"));
  for (const std::string& path : {At("file"), At("folderLink"), At("missing"), std::string()}) {
    visits.clear();
    YFile::ForEachInTree(U(path), Record, 0x123456789A, true);
    ASSERT_EQ(visits.size(), 1u) << path;
    EXPECT_EQ(visits[0].path, path);
    EXPECT_FALSE(visits[0].isFolder);
  }
}

TEST_F(FileOpsTest, TreeWalkStopsAtTheFirstException) {
  for (const char* name : {"1", "2", "3", "4"}) MakeFile(At(name));
  visits.clear();
  throwAfter = 2;
  EXPECT_THROW(YFile::ForEachInTree(U(root), RecordThenThrow, 0x123456789A, false), YException);
  EXPECT_EQ(visits.size(), 2u);
}

TEST_F(FileOpsTest, DeleteRecursiveRemovesTheTreeButNothingBehindItsLinks) {
  const std::string outside = temp / "outside";
  BuildTree(root, outside);
  const std::string before = Shell("find -P " + ShellQuote(outside) + " -printf '%P %s\\n' | sort");
  YFile::DeleteRecursive(U(root));
  EXPECT_FALSE(Exists(root));
  EXPECT_EQ(Shell("find -P " + ShellQuote(outside) + " -printf '%P %s\\n' | sort"), before);
  EXPECT_EQ(ReadFile(outside + "/precious.txt"), "precious");

  MakeFile(temp / "single", "s");
  YFile::DeleteRecursive(U(temp / "single"));
  EXPECT_FALSE(Exists(temp / "single"));

  // A link as the root is removed itself.
  MakeLink(outside, temp / "rootLink");
  YFile::DeleteRecursive(U(temp / "rootLink"));
  EXPECT_FALSE(Exists(temp / "rootLink"));
  EXPECT_EQ(ReadFile(outside + "/inner/deep.txt"), "deep");
}

TEST_F(FileOpsTest, DeleteRecursiveDeletesFilesBeforeTheirFolders) {
  MakeFolder(At("a"));
  MakeFolder(At("a/b"));
  MakeFile(At("a/b/f"));
  MakeFile(At("a/g"));
  visits.clear();
  // The order the walk reports is the order of deletion.
  YFile::ForEachInTree(U(At("a")), Record, 0x123456789A, false);
  std::vector<std::string> order;
  for (const Visit& v : visits) order.push_back(v.path);
  const auto position = [&order](const std::string& p) {
    return std::find(order.begin(), order.end(), p) - order.begin();
  };
  EXPECT_LT(position(At("a/b/f")), position(At("a/b")));
  EXPECT_LT(position(At("a/b")), position(At("a")));
  EXPECT_LT(position(At("a/g")), position(At("a")));
  EXPECT_EQ(order.back(), At("a"));
  YFile::DeleteRecursive(U(At("a")));
  EXPECT_FALSE(Exists(At("a")));
}

TEST_F(FileOpsTest, CopyFileMovesEveryByteAndReplacesTheTarget) {
  for (const size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537},
                            size_t{200001}}) {
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 131 + 7) % 256);
    MakeFile(At("source"), content);
    MakeFile(At("target"), "an old and longer content that must go entirely");
    YFile::CopyFile(U(At("source")), U(At("target")));
    bool same = false;
    Shell("cmp " + ShellQuote(At("source")) + " " + ShellQuote(At("target")), &same);
    EXPECT_TRUE(same) << size;
  }
  EXPECT_THROW(YFile::CopyFile(U(At("missing")), U(At("copy"))), YException);
  EXPECT_FALSE(Exists(At("copy")));
}

TEST_F(FileOpsTest, CopyRecursiveGivesAnEqualTreeWithLinksAsLinks) {
  const std::string outside = temp / "outside";
  BuildTree(root, outside);
  const std::string copy = temp / "new/parents/copy";
  YFile::CopyRecursive(U(root), U(copy));
  bool same = false;
  const std::string differences =
      Shell("diff -r --no-dereference " + ShellQuote(root) + " " + ShellQuote(copy) + " 2>&1",
            &same);
  EXPECT_TRUE(same) << differences;
  EXPECT_TRUE(IsLinkTo(copy + "/outsideFolder", outside));
  EXPECT_TRUE(IsLinkTo(copy + "/sub/up", ".."));
  EXPECT_TRUE(IsLinkTo(copy + "/dangling", "gone"));
  // Nothing was added to the folder behind the link.
  EXPECT_EQ(Shell("find -P " + ShellQuote(outside) + " | wc -l"), "4");

  // An empty folder gives an empty folder; a file a file; a link a link.
  YFile::CopyRecursive(U(root + "/empty"), U(temp / "emptyCopy"));
  EXPECT_EQ(Shell("find " + ShellQuote(temp / "emptyCopy")), temp / "emptyCopy");
  YFile::CopyRecursive(U(root + "/sub/deeper/c"), U(temp / "fileCopy"));
  EXPECT_EQ(ReadFile(temp / "fileCopy"), "c");
  YFile::CopyRecursive(U(root + "/outsideFolder"), U(temp / "linkCopy"));
  EXPECT_TRUE(IsLinkTo(temp / "linkCopy", outside));
  MakeFile(temp / "occupied", "replaced by the link");
  YFile::CopyRecursive(U(root + "/outsideFolder"), U(temp / "occupied"));
  EXPECT_TRUE(IsLinkTo(temp / "occupied", outside));

  // Copying again over the first copy replaces files and links in place.
  MakeFile(root + "/sub/deeper/c", "changed");
  YFile::CopyRecursive(U(root), U(copy));
  Shell("diff -r --no-dereference " + ShellQuote(root) + " " + ShellQuote(copy), &same);
  EXPECT_TRUE(same);
  EXPECT_EQ(ReadFile(copy + "/sub/deeper/c"), "changed");
}

TEST_F(FileOpsTest, CopyRecursiveRefusesATargetInsideItsSource) {
  MakeFile(At("a"));
  MakeFolder(At("sub"));
  MakeLink(root, temp / "intoSource");
  const std::string targets[] = {root, At("sub/copy"), At("new/deeper"), temp / "intoSource/x",
                                 At("sub/../copy")};
  for (const std::string& target : targets) {
    EXPECT_EQ(ThrownMessage([&] { YFile::CopyRecursive(U(root), U(target)); }),
              "Could not copy folder \"" + root + "\" into \"" + target +
                  "\", which lies inside it.");
  }
  EXPECT_EQ(Shell("find " + ShellQuote(root) + " | wc -l"), "3");

  // A sibling whose name only begins like the source is not inside it.
  YFile::CopyRecursive(U(root), U(root + "2"));
  EXPECT_TRUE(Exists(root + "2/a"));

  // A link already in the target that leads back into the source stops the copy there.
  MakeFolder(temp / "target");
  MakeLink(root, temp / "target/sub");
  EXPECT_THROW(YFile::CopyRecursive(U(root), U(temp / "target")), YException);
  EXPECT_EQ(Shell("find " + ShellQuote(root) + " | wc -l"), "3");
}

TEST_F(FileOpsTest, CopyRecursiveLeavesOutPipesInsteadOfWaitingOnThem) {
  MakeFile(At("data"), "d");
  ASSERT_EQ(mkfifo(At("pipe").c_str(), 0644), 0);
  YFile::CopyRecursive(U(root), U(temp / "copy"));
  EXPECT_EQ(ReadFile(temp / "copy/data"), "d");
  EXPECT_FALSE(Exists(temp / "copy/pipe"));
}

TEST(ReadLineOrThrowTest, ReturnsLinesThenThrowsAtTheEnd) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"\n", {""}},
      {"one\r\ntwo\n", {"one", "two"}},
      {"last without end", {"last without end"}},
      {std::string(5000, 'L') + "\nx", {std::string(5000, 'L'), "x"}},
  };
  for (const Case& c : cases) {
    YMemoryStream stream;
    stream.Write(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
    stream.Seek(0, 0);
    for (const std::string& line : c.lines) EXPECT_EQ(S(ReadLineOrThrow(stream)), line);
    try {
      ReadLineOrThrow(stream);
      ADD_FAILURE() << "no end for " << c.bytes.substr(0, 20);
    } catch (const YException& e) {
      EXPECT_EQ(S(e.message), "Could not load a line from stream.");
      EXPECT_EQ(e.code, 256);
    }
  }
}

}  // namespace
