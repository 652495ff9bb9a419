/*
 * Checks YFile's path functions and the conversion between system bytes and YString under POSIX
 * rules. Rules that depend on text alone sit in one table, and Apply picks the YFile function that
 * a row names. Rules that depend on the system are tried on real folders, files and links in a
 * temporary folder, with the current directory switched for one scope at a time. Names that are
 * not valid UTF-8 are compared as raw bytes, because a comparison as text could hide a changed
 * byte.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/file_test_util.h"
#include "io/yfile.h"
#include "io/ysystempath.h"
#include "text_util.h"

namespace {

using testutil::FromSystemBytes;
using testutil::S;
using testutil::SystemBytes;
using testutil::U;

// A failing row prints this value as a number counted from 0, so "op 1" is kCombine and "op 8" is
// kRelative.
enum class Op {
  kAbsolute,
  kCombine,
  kDirectory,
  kFileName,
  kExtension,
  kNameWithoutExtension,
  kChangeExtension,
  kChangeFileName,
  kRelative,
};

// The operations with a single argument carry "" in b, which Apply converts and then ignores. For
// kRelative, a is the target path and b is the folder to start from.
struct PathCase {
  Op op;
  const char* a;
  const char* b;
  const char* expected;
};

YString Apply(const PathCase& c) {
  const YString a = U(c.a);
  const YString b = U(c.b);
  // Each case returns, so the empty text after the switch is reached only by a value outside the
  // enumeration.
  switch (c.op) {
    case Op::kAbsolute: return YFile::GetAbsolutePath(a);
    case Op::kCombine: return YFile::CombinePath(a, b);
    case Op::kDirectory: return YFile::GetDirectory(a);
    case Op::kFileName: return YFile::GetFileName(a);
    case Op::kExtension: return YFile::GetExtension(a);
    case Op::kNameWithoutExtension: return YFile::GetNameWithoutExtension(a);
    case Op::kChangeExtension: return YFile::ChangeExtension(a, b);
    case Op::kChangeFileName: return YFile::ChangeFileName(a, b);
    case Op::kRelative: return YFile::GetRelativePath(a, b);
  }
  return YString();
}

// The path rules under the POSIX mapping: '/' is the only separator, absolute means a
// leading '/', the root stays "/", and paths compare exactly.
const PathCase kPathCases[] = {
    {Op::kAbsolute, "", "", ""},
    {Op::kAbsolute, "/", "", "/"},
    {Op::kAbsolute, "//", "", "/"},
    {Op::kAbsolute, "/dir/", "", "/dir"},
    {Op::kAbsolute, "/dir//", "", "/dir/"},
    {Op::kAbsolute, "/a/./b/../c", "", "/a/./b/../c"},
    {Op::kAbsolute, "/a\\b\\", "", "/a\\b\\"},
    {Op::kAbsolute, "//server/share", "", "//server/share"},

    {Op::kCombine, "/dir", "/file", "/dir/file"},
    {Op::kCombine, "/dir/", "file", "/dir/file"},
    {Op::kCombine, "/", "x", "/x"},
    {Op::kCombine, "/", "/x", "/x"},
    {Op::kCombine, "", "x", "x"},
    {Op::kCombine, "x", "", "x"},
    {Op::kCombine, "x", "/", "x"},
    {Op::kCombine, "", "/", "/"},
    {Op::kCombine, "/a/b", "../../z", "/z"},
    {Op::kCombine, "/a", "..", "/"},
    {Op::kCombine, "/a", "../../x", "/../x"},
    {Op::kCombine, "foo", "../bar", "bar"},
    {Op::kCombine, "..", "..", "../.."},
    {Op::kCombine, "../", "../x", "../../x"},
    {Op::kCombine, "a/..", "../x", "a/../../x"},
    {Op::kCombine, "/a/b", "..c", "/a/b/..c"},
    {Op::kCombine, "a\\", "b", "a\\/b"},
    {Op::kCombine, "\\", "x", "\\/x"},

    {Op::kDirectory, "/a/b", "", "/a"},
    {Op::kDirectory, "/a/", "", "/a"},
    {Op::kDirectory, "/x", "", "/"},
    {Op::kDirectory, "/", "", ""},
    {Op::kDirectory, "file.txt", "", ""},
    {Op::kDirectory, "a\\b", "", ""},
    {Op::kDirectory, "rel/file", "", "rel"},

    {Op::kFileName, "/a/", "", ""},
    {Op::kFileName, "/a/b.txt", "", "b.txt"},
    {Op::kFileName, "name", "", "name"},
    {Op::kFileName, "/", "", ""},
    {Op::kFileName, "/d/a\\b", "", "a\\b"},

    {Op::kExtension, "archive.tar.gz", "", "gz"},
    {Op::kExtension, ".hidden", "", "hidden"},
    {Op::kExtension, "name.", "", ""},
    {Op::kExtension, "/a.b/file", "", ""},
    {Op::kExtension, "/d/Über.TXT", "", "TXT"},

    {Op::kNameWithoutExtension, ".hidden", "", ""},
    {Op::kNameWithoutExtension, "/d/archive.tar.gz", "", "archive.tar"},
    {Op::kNameWithoutExtension, "/a.b/file", "", "file"},
    {Op::kNameWithoutExtension, "noext", "", "noext"},

    {Op::kChangeExtension, "/a.b/file", "txt", "/a.b/file.txt"},
    {Op::kChangeExtension, "/x/lib.dll", "yrf", "/x/lib.yrf"},
    {Op::kChangeExtension, "name.txt", "", "name."},
    {Op::kChangeExtension, "/x/.hidden", "cfg", "/x/.cfg"},
    {Op::kChangeExtension, "noext", "a", "noext.a"},
    {Op::kChangeExtension, "/x/", "a", "/x/.a"},
    {Op::kChangeExtension, "", "a", ".a"},

    {Op::kChangeFileName, "/x/a.txt", "b.txt", "/x/b.txt"},
    {Op::kChangeFileName, "a.txt", "b.txt", "b.txt"},
    {Op::kChangeFileName, "/a.txt", "b", "/b"},

    {Op::kRelative, "/a/b/c.txt", "/a/d", "../b/c.txt"},
    {Op::kRelative, "/a/b", "/a/b", ""},
    {Op::kRelative, "/a/b/", "/a/b", ""},
    {Op::kRelative, "/a/b/c", "/a", "b/c"},
    {Op::kRelative, "/a", "/a/b/c", "../.."},
    {Op::kRelative, "/home/x", "/usr/y", "../../home/x"},
    {Op::kRelative, "/a/b", "", "/a/b"},
    {Op::kRelative, "rel/x", "/rel", "rel/x"},
    // Exact comparison: another case or accent is another folder.
    {Op::kRelative, "/Data/x", "/data", "../Data/x"},
    {Op::kRelative, "/é/x", "/e", "../é/x"},
    {Op::kRelative, "/A", "/a", "../A"},
};

// GetAbsolutePath drops one trailing '/' and resolves nothing: "/dir//" becomes "/dir/", and
// "/a/./b/../c" stays. CombinePath resolves a leading ".." of b against a: "/a" with "../../x"
// loses "a" to the first "..", the second finds only the root and stays, which gives "/../x". A
// ".." that a already ends in is not resolved, so "a/.." with "../x" gives "a/../../x".
// GetRelativePath for "/a/b/c.txt" from "/a/d" shares "/a", climbs once out of "d" and gives
// "../b/c.txt".
TEST(YFilePath, RulesTable) {
  for (const PathCase& c : kPathCases) {
    EXPECT_EQ(S(Apply(c)), c.expected)
        << "op " << static_cast<int>(c.op) << " on '" << c.a << "', '" << c.b << "'";
  }
}

TEST(YFilePath, RelativePathsAreJoinedToTheCurrentDirectory) {
  testutil::TempFolder temp;
  ASSERT_FALSE(temp.Path().empty());
  const std::string folder = temp / "Über dir";
  // A folder name that is not UTF-8 must still come back as the same bytes.
  const std::string raw = temp / "raw\xff\xfe";
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(mkdir(raw.c_str(), 0777), 0);

  {
    testutil::ScopedCurrentDirectory cd(folder);
    // The expected prefix is asked from the system, not taken from folder, because the temporary
    // path may run through a symbolic link that the system's answer has resolved.
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(SystemBytes(YFile::GetAbsolutePath(U("sub/file.txt"))), cwd + "/sub/file.txt");
    // Joining is plain text work: ".." and "." stay in the result, and only the trailing '/' of
    // "sub/" goes.
    EXPECT_EQ(SystemBytes(YFile::GetAbsolutePath(U("../x"))), cwd + "/../x");
    EXPECT_EQ(SystemBytes(YFile::GetAbsolutePath(U("sub/"))), cwd + "/sub");
    EXPECT_EQ(SystemBytes(YFile::GetAbsolutePath(U("."))), cwd + "/.");
  }
  {
    testutil::ScopedCurrentDirectory cd(raw);
    const std::string cwd = std::filesystem::current_path().string();
    // The comparison is on bytes, since the current directory holds 0xFF and 0xFE, which occur in
    // no UTF-8 text.
    EXPECT_EQ(SystemBytes(YFile::GetAbsolutePath(U("f"))), cwd + "/f");
  }
  {
    // The root is the one current directory that already ends in '/', so joining must not add a
    // second one: "x" gives "/x", not "//x".
    testutil::ScopedCurrentDirectory cd("/");
    EXPECT_EQ(S(YFile::GetAbsolutePath(U("x"))), "/x");
    EXPECT_EQ(S(YFile::GetAbsolutePath(U("x/"))), "/x");
  }
}

TEST(YFilePath, RelativePathStaysWhenTheCurrentDirectoryIsGone) {
  testutil::TempFolder temp;
  const std::string gone = temp / "gone";
  ASSERT_EQ(mkdir(gone.c_str(), 0777), 0);
  // The process has to enter the folder before it is removed. From then on the system can't name
  // the current directory, so GetAbsolutePath has nothing to put in front and returns the relative
  // path, still without its trailing '/'.
  testutil::ScopedCurrentDirectory cd(gone);
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  EXPECT_EQ(S(YFile::GetAbsolutePath(U("a/b/"))), "a/b");
}

TEST(YFilePath, ExistenceOfEntries) {
  testutil::TempFolder temp;
  const std::string file = temp / "file.txt";
  const std::string folder = temp / "folder";
  const std::string raw = temp / "\xff\xfe.bin";
  // The unnamed stream closes at the end of the statement, so the file is on disk before anything
  // looks for it.
  std::ofstream(file) << "x";
  std::ofstream(raw) << "x";
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(symlink(folder.c_str(), (temp / "folder-link").c_str()), 0);
  ASSERT_EQ(symlink(file.c_str(), (temp / "file-link").c_str()), 0);
  // symlink takes the target first and doesn't check that it exists, which is how a dangling link
  // can be made.
  ASSERT_EQ(symlink((temp / "missing").c_str(), (temp / "dangling").c_str()), 0);

  struct Case {
    std::string path;
    bool exists;
    bool directory;
  };
  // The empty path counts as an existing folder. Links to existing entries take the kind of their
  // target, and a path below a plain file doesn't exist.
  const Case cases[] = {
      {"", true, true},
      {"/", true, true},
      {temp.Path(), true, true},
      {file, true, false},
      {folder, true, true},
      {folder + "/", true, true},
      {raw, true, false},
      {temp / "folder-link", true, true},
      {temp / "file-link", true, false},
      // A link whose target is gone is still an entry of its folder.
      {temp / "dangling", true, false},
      {temp / "missing", false, false},
      {file + "/sub", false, false},
  };
  for (const Case& c : cases) {
    const YString path = FromSystemBytes(c.path);
    EXPECT_EQ(YFile::Exists(path), c.exists) << c.path;
    EXPECT_EQ(YFile::IsDirectory(path), c.directory) << c.path;
    EXPECT_EQ(YFile::DirectoryExists(path), c.directory) << c.path;
  }
}

TEST(YSystemPath, NamesSurviveTheTripThroughTexts) {
  // A hex escape takes in as many hex digits as follow it, so the space after an escape also ends
  // it: without the space in the second but one way, "\x9E" and "clef" would run together into one
  // escape.
  const std::string names[] = {
      "plain",
      "Über naïve €",
      "\xF0\x9D\x84\x9E clef",      // four-byte sequence
      "raw \xff\xfe bytes",         // not UTF-8 at all
      "\xC0\xAF overlong",          // an overlong '/'
      "\xED\xA0\x80 surrogate",     // an encoded surrogate
      "cut \xE2\x82",               // a sequence cut short at the end
      "\xE2\x82 cut inside",        // and in the middle
      "\xF4\x8F\xBA\x80 marker",    // a real character from the range that marks raw bytes
      "\xF4\x90\x80\x80 too high",  // beyond U+10FFFF
  };
  // Only the round trip is checked here, so the loop says nothing about which units the damaged
  // bytes turn into.
  for (const std::string& name : names) {
    EXPECT_EQ(SystemBytes(FromSystemBytes(name)), name);
  }
  // Two bytes make U+00E9, one unit. Four bytes make U+1D11E, which needs a pair: less 0x10000 it
  // is 0xD11E, its upper ten bits 0x34 give 0xD834 and its lower ten bits 0x11E give 0xDD1E. Hence
  // three units in all.
  const YString decoded = FromSystemBytes("\xC3\xA9\xF0\x9D\x84\x9E");
  ASSERT_EQ(decoded.GetLength(), 3);
  EXPECT_EQ(decoded.GetAt(0), u'\u00E9');
  EXPECT_EQ(decoded.GetAt(1), 0xD834);
  EXPECT_EQ(decoded.GetAt(2), 0xDD1E);
  EXPECT_EQ(S(ysystempath::FromSystem(nullptr)), "");
}

}  // namespace
