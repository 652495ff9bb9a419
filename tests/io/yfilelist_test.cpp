#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/yarray.h"
#include "core/yexception.h"
#include "core/yfold.h"
#include "core/yobject.h"
#include "io/file_test_util.h"
#include "io/yfile.h"
#include "io/yfilefilters.h"
#include "io/yfilelist.h"
#include "reference_script.h"
#include "text_util.h"

namespace {

using testutil::S;
using testutil::ShellQuote;
using testutil::U;

void MakeFile(const std::string& path, const std::string& content = "x") {
  std::ofstream(path, std::ios::binary) << content;
}

void MakeFolder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0777), 0) << path; }

void MakeLink(const std::string& target, const std::string& path) {
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
}

std::vector<std::string> Items(const YStringArray& list) {
  std::vector<std::string> items;
  for (const YString& item : list) items.push_back(S(item));
  return items;
}

std::set<std::string> ItemSet(const YStringArray& list) {
  const std::vector<std::string> items = Items(list);
  return std::set<std::string>(items.begin(), items.end());
}

// The lines that `find` prints, as a set.
std::set<std::string> Find(const std::string& arguments) {
  bool ok = false;
  const std::string output = testutil::RunCommand("find " + arguments, ok);
  EXPECT_TRUE(ok) << arguments;
  std::set<std::string> lines;
  std::istringstream stream(output);
  for (std::string line; std::getline(stream, line);) lines.insert(line);
  return lines;
}

struct FoundEntry {
  std::string name;
  bool isDirectory;
  bool nameIsPath;
  bool isSpecialFolder;
  bool isLink;
  bool operator<(const FoundEntry& o) const { return name < o.name; }
  bool operator==(const FoundEntry& o) const {
    return name == o.name && isDirectory == o.isDirectory && nameIsPath == o.nameIsPath &&
           isSpecialFolder == o.isSpecialFolder && isLink == o.isLink;
  }
};

void PrintTo(const FoundEntry& e, std::ostream* os) {
  *os << e.name << (e.isDirectory ? " dir" : "") << (e.nameIsPath ? " path" : "")
      << (e.isSpecialFolder ? " special" : "") << (e.isLink ? " link" : "");
}

// Every entry the finder returns, in its order, each from a fresh entry.
std::vector<FoundEntry> Drain(YFileFinder& finder) {
  std::vector<FoundEntry> found;
  for (;;) {
    YFileFinderEntry entry;
    if (!finder.Next(entry)) break;
    found.push_back({S(entry.name), entry.isDirectory, entry.nameIsPath, entry.isSpecialFolder,
                     entry.isLink});
    if (found.size() > 1000) break;
  }
  return found;
}

std::vector<FoundEntry> Sorted(std::vector<FoundEntry> entries) {
  std::sort(entries.begin(), entries.end());
  return entries;
}

class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp.Path().empty());
    root = temp / "tree";
    MakeFolder(root);
  }

  std::string At(const std::string& relative) const { return root + "/" + relative; }

  // A tree with nested folders, hidden and dotted names, and links of every kind: to a
  // folder inside, to a folder outside, to a file, dangling, and back up to the root.
  void BuildTree() {
    MakeFile(At("a.txt"));
    MakeFile(At("..x"));
    MakeFolder(At(".git"));
    MakeFile(At(".git/config"));
    MakeFolder(At("sub"));
    MakeFile(At("sub/b.txt"));
    MakeFolder(At("sub/deeper"));
    MakeFile(At("sub/deeper/c.wav"));
    MakeFolder(At("empty"));
    MakeFolder(temp / "outside");
    MakeFile(temp / "outside/secret.txt");
    MakeLink(temp / "outside", At("outsideLink"));
    MakeLink("sub", At("subLink"));
    MakeLink("a.txt", At("fileLink"));
    MakeLink("nowhere", At("dangling"));
    MakeLink("..", At("sub/up"));
    MakeLink(".", At("self"));
  }

  testutil::TempFolder temp;
  std::string root;
};

TEST_F(FileListTest, FinderListsEveryEntryButTheDotsWithItsKind) {
  BuildTree();
  YFileFinder finder(U(root), true, true, nullptr);
  const std::vector<FoundEntry> expected = Sorted({
      {"..x", false, false, false, false},
      {".git", true, false, false, false},
      {"a.txt", false, false, false, false},
      {"dangling", false, false, false, true},
      {"empty", true, false, false, false},
      {"fileLink", false, false, false, true},
      {"outsideLink", true, false, false, true},
      {"self", true, false, false, true},
      {"sub", true, false, false, false},
      {"subLink", true, false, false, true},
  });
  EXPECT_EQ(Sorted(Drain(finder)), expected);
  YFileFinderEntry entry;
  EXPECT_FALSE(finder.Next(entry));
  EXPECT_FALSE(finder.Next(entry));
}

TEST_F(FileListTest, FinderOnAnEmptyFolderEndsAtOnce) {
  YFileFinder finder(U(root), true, true, nullptr);
  YFileFinderEntry entry;
  EXPECT_FALSE(finder.Next(entry));
  EXPECT_FALSE(finder.Next(entry));
  EXPECT_TRUE(entry.name.IsEmpty());
}

TEST_F(FileListTest, FinderFiltersFilesButNeverFolders) {
  MakeFile(At("a.wav"));
  MakeFile(At("b.AIFF"));
  MakeFile(At("c.txt"));
  MakeFile(At("noextension"));
  MakeFolder(At("folder.txt"));
  YFileFilters filters;
  filters.Add(YString("Audio"), YString("wav;aiff"));

  struct Case {
    bool wantDirectories;
    bool wantFiles;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {true, true, {"a.wav", "b.AIFF", "folder.txt"}},
      {false, true, {"a.wav", "b.AIFF"}},
      {true, false, {"folder.txt"}},
      {false, false, {}},
  };
  for (const Case& c : cases) {
    YFileFinder finder(U(root), c.wantDirectories, c.wantFiles, &filters);
    std::vector<std::string> names;
    for (const FoundEntry& e : Drain(finder)) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names) << c.wantDirectories << c.wantFiles;
  }
}

TEST_F(FileListTest, FinderThrowsForAPathThatIsNoFolder) {
  MakeFile(At("file"));
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {At("missing"), "No such file or directory"},
      {At("file"), "Not a directory"},
  };
  for (const Case& c : cases) {
    try {
      YFileFinder finder(U(c.path), true, true, nullptr);
      ADD_FAILURE() << c.path;
    } catch (const YException& e) {
      EXPECT_EQ(S(e.message),
                "Could not access path \"" + c.path + "\" to get file list. " + c.reason);
      EXPECT_EQ(e.code, 0);
      EXPECT_TRUE(e.context.IsEmpty());
    }
  }
}

TEST_F(FileListTest, FinderOnAFolderThatCannotBeReadIsEmpty) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  MakeFolder(At("locked"));
  MakeFile(At("locked/inside"));
  chmod(At("locked").c_str(), 0);
  {
    YFileFinder finder(U(At("locked")), true, true, nullptr);
    EXPECT_TRUE(Drain(finder).empty());
  }
  chmod(At("locked").c_str(), 0755);
}

class DriveListTest : public FileListTest {
 protected:
  void SetUp() override {
    FileListTest::SetUp();
    MakeFolder(home);
    MakeFolder(temp / "config");
    std::ofstream(temp / "config/user-dirs.dirs")
        << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
        << "XDG_DOCUMENTS_DIR=\"" << temp / "docs" << "\"\n";
    ydatafolders::ResetSpecialFolders();
  }
  void TearDown() override { ydatafolders::ResetSpecialFolders(); }

  const std::string home = temp / "home";
  testutil::ScopedEnv homeVariable{"HOME", home};
  testutil::ScopedEnv configHome{"XDG_CONFIG_HOME", temp / "config"};
  testutil::ScopedEnv dataOverride{"OMBRIVOX_DATA_HOME", temp / "data"};
};

TEST_F(DriveListTest, EmptyPathGivesTheRootThenTheUsersMainFolders) {
  YFileFinder finder(YString(), true, true, nullptr);
  const std::vector<FoundEntry> expected = {
      {"/", true, false, false, false},
      {home, true, true, true, false},
      {home + "/Schreibtisch", true, true, true, false},
      {temp / "docs", true, true, true, false},
      {home + "/Downloads", true, true, true, false},
  };
  EXPECT_EQ(Drain(finder), expected);
  YFileFinderEntry entry;
  EXPECT_FALSE(finder.Next(entry));

  YFileFinder withoutFolders(YString(), false, true, nullptr);
  EXPECT_FALSE(withoutFolders.Next(entry));

  YStringArray drives;
  drives.Add(YString("kept"));
  YFile::GetDriveList(drives);
  EXPECT_EQ(Items(drives), (std::vector<std::string>{"kept", "/"}));
}

TEST_F(DriveListTest, FileItemTakesTheEntryAndShowsTheFileNameOfAPath) {
  YFileFinderEntry special;
  special.name = U(home + "/Schreibtisch");
  special.isDirectory = special.nameIsPath = special.isSpecialFolder = true;
  YFileItem item(special);
  EXPECT_EQ(S(item.name), home + "/Schreibtisch");
  EXPECT_EQ(S(item.caption), "Schreibtisch");
  EXPECT_TRUE(item.isDirectory && item.nameIsPath && item.isSpecialFolder);
  EXPECT_FALSE(item.isLink);
  EXPECT_EQ(item.attachmentKind, 0);
  EXPECT_EQ(item.attachment, nullptr);
  EXPECT_EQ(item.state, 0u);

  YFileFinderEntry plain;
  plain.name = U("notes/a.txt");
  YFileItem bare(plain);
  EXPECT_EQ(S(bare.caption), "notes/a.txt");
  EXPECT_FALSE(bare.isDirectory || bare.nameIsPath || bare.isSpecialFolder);
}

int deletedAttachments = 0;
struct Attachment : YObject {
  ~Attachment() override { ++deletedAttachments; }
};

TEST(FileItemTest, DeletesOnlyAnOwnedAttachment) {
  deletedAttachments = 0;
  Attachment kept;
  {
    YFileItem owning{YFileFinderEntry()};
    owning.attachmentKind = YFileItem::kOwnedAttachment;
    owning.attachment = new Attachment;
    YFileItem borrowing{YFileFinderEntry()};
    borrowing.attachmentKind = 1;
    borrowing.attachment = &kept;
  }
  EXPECT_EQ(deletedAttachments, 1);
}

TEST_F(FileListTest, RecursiveListingsEqualFindWithoutFollowingLinks) {
  BuildTree();
  const std::string dir = ShellQuote(root);
  struct Case {
    bool wantDirectories;
    bool wantFiles;
    const char* findTest;
  };
  const Case cases[] = {
      {true, true, ""},
      {false, true, "! -xtype d"},
      {true, false, "-xtype d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.findTest);
    // Relative to the listed folder.
    YStringArray relative;
    YFile::GetFileList(c.wantDirectories, c.wantFiles, U(root), U(root), true, relative,
                       nullptr, nullptr);
    EXPECT_EQ(ItemSet(relative),
              Find("-P " + dir + " -mindepth 1 " + c.findTest + " -printf '%P\\n'"));
    EXPECT_EQ(relative.GetCount(), static_cast<int32_t>(ItemSet(relative).size()));
    // Full paths.
    YStringArray full;
    YFile::GetFileList(c.wantDirectories, c.wantFiles, YString(), U(root), true, full, nullptr,
                       nullptr);
    EXPECT_EQ(ItemSet(full), Find("-P " + dir + " -mindepth 1 " + c.findTest));
  }
  // Not recursive: the entries of the folder itself.
  YStringArray top;
  YFile::GetFileList(true, true, U(root), U(root), false, top, nullptr, nullptr);
  EXPECT_EQ(ItemSet(top), Find("-P " + dir + " -mindepth 1 -maxdepth 1 -printf '%P\\n'"));
  // The folder outside, behind a link, was never entered.
  for (const YString& item : top) EXPECT_EQ(S(item).find("secret"), std::string::npos);
}

TEST_F(FileListTest, ListIsSortedNaturallyWithParentsBeforeContents) {
  for (const char* name : {"Preset 10.txt", "preset 9.txt", "Preset 2.txt", "b", "A.txt"}) {
    MakeFile(At(name));
  }
  MakeFolder(At("sub"));
  MakeFile(At("sub/b.txt"));
  MakeFolder(At("Sub 10"));
  MakeFolder(At("Sub 2"));
  YStringArray list;
  list.Add(YString("zz kept in front"));
  YFile::GetFileList(true, true, U(root), U(root), true, list, nullptr, nullptr);
  EXPECT_EQ(Items(list),
            (std::vector<std::string>{"A.txt", "b", "Preset 2.txt", "preset 9.txt",
                                      "Preset 10.txt", "sub", "Sub 2", "Sub 10", "sub/b.txt",
                                      "zz kept in front"}));
}

TEST_F(FileListTest, RootChangesHowEntriesAreWritten) {
  MakeFile(At("a.txt"));
  MakeFolder(At("sub"));
  MakeFile(At("sub/b.txt"));
  MakeLink("sub", At("subLink"));
  struct Case {
    std::string root;
    std::string path;
    bool recursive;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {root, root, true, {"a.txt", "sub", "sub/b.txt", "subLink"}},
      {root + "/", root + "/", false, {"a.txt", "sub", "subLink"}},
      // A link named as the path itself is listed through: it is the folder asked for.
      {At("subLink"), At("subLink"), true, {"b.txt"}},
      {root, At("sub"), true, {"sub/b.txt"}},
      {At("sub"), root, false, {"../a.txt", "../sub", "../subLink"}},
      {"", At("sub"), true, {At("sub/b.txt")}},
      // A file alone, written relative to the root.
      {root, At("sub/b.txt"), true, {"sub/b.txt"}},
      {"", At("a.txt"), false, {At("a.txt")}},
      // A missing path adds nothing and throws nothing.
      {root, At("missing"), true, {}},
      {"", At("missing/deeper"), true, {}},
  };
  for (const Case& c : cases) {
    YStringArray list;
    YFile::GetFileList(true, true, U(c.root), U(c.path), c.recursive, list, nullptr, nullptr);
    EXPECT_EQ(Items(list), c.expected) << c.root << " " << c.path;
  }
  // The relative path is made absolute from the current directory.
  testutil::ScopedCurrentDirectory here(root);
  YStringArray list;
  YFile::GetFileList(true, true, YString("sub"), YString("sub"), false, list, nullptr, nullptr);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"b.txt"}));
}

TEST_F(FileListTest, FileAloneNeedsWantFilesAndTheFilter) {
  MakeFile(At("a.txt"));
  YFileFilters audio;
  audio.Add(YString("Audio"), YString("wav"));
  YFileFilters text;
  text.Add(YString("Text"), YString("txt"));
  struct Case {
    bool wantFiles;
    const YFileFilters* filter;
    size_t count;
  };
  const Case cases[] = {{true, nullptr, 1}, {true, &text, 1}, {true, &audio, 0}, {false, nullptr, 0}};
  for (const Case& c : cases) {
    YStringArray list;
    YFile::GetFileList(true, c.wantFiles, U(root), U(At("a.txt")), false, list, c.filter,
                       nullptr);
    EXPECT_EQ(Items(list).size(), c.count);
  }
}

TEST_F(FileListTest, RecursiveWithoutFoldersEntersThemButListsFilesOnly) {
  MakeFolder(At("a"));
  MakeFolder(At("a/b"));
  MakeFile(At("a/b/deep.wav"));
  MakeFile(At("a/skip.txt"));
  MakeFile(At("top.WAV"));
  YFileFilters audio;
  audio.Add(YString("Audio"), YString("wav"));
  YStringArray list;
  YFile::GetFileList(false, true, U(root), U(root), true, list, &audio, nullptr);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a/b/deep.wav", "top.WAV"}));
}

struct RefuseNamed : YFolderTest {
  explicit RefuseNamed(std::string newRefused) : refused(std::move(newRefused)) {}
  bool MayList(const YString& folder) override {
    asked.push_back(S(folder));
    return S(folder) != refused;
  }
  std::string refused;
  std::vector<std::string> asked;
};

TEST_F(FileListTest, FolderTestKeepsAFolderOutWithEverythingBelow) {
  MakeFolder(At("keep"));
  MakeFile(At("keep/k.txt"));
  MakeFolder(At("refuse"));
  MakeFolder(At("refuse/inner"));
  MakeFile(At("refuse/inner/r.txt"));
  RefuseNamed test(At("refuse"));
  YStringArray list;
  YFile::GetFileList(true, true, U(root), U(root), true, list, nullptr, &test);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"keep", "keep/k.txt", "refuse"}));
  std::sort(test.asked.begin(), test.asked.end());
  EXPECT_EQ(test.asked, (std::vector<std::string>{root, At("keep"), At("refuse")}));

  RefuseNamed refuseRoot(root);
  YStringArray none;
  YFile::GetFileList(true, true, U(root), U(root), true, none, nullptr, &refuseRoot);
  EXPECT_TRUE(Items(none).empty());
}

// Throws from Matches for one name: a YException, or something else.
struct ThrowingFilter : YFileFilters {
  explicit ThrowingFilter(bool newForeign) : foreign(newForeign) {}
  bool Matches(const YString& name) const override {
    if (S(name) == "bad.txt") {
      if (foreign) throw 42;
      ThrowYException(YString("filter failed"));
    }
    return true;
  }
  bool foreign;
};

std::vector<std::string> reports;
void RecordReport(const YString& text) { reports.push_back(S(text)); }

TEST_F(FileListTest, FailureInsideAFolderEndsOnlyThatFolder) {
  MakeFolder(At("broken"));
  MakeFile(At("broken/bad.txt"));
  MakeFolder(At("fine"));
  MakeFile(At("fine/good.txt"));
  MakeFile(At("top.txt"));
  const YSystemExceptionHook previous = SetSystemExceptionHook(RecordReport);
  for (const bool foreign : {false, true}) {
    reports.clear();
    ThrowingFilter filter(foreign);
    YStringArray list;
    YFile::GetFileList(true, true, U(root), U(root), true, list, &filter, nullptr);
    const std::set<std::string> items = ItemSet(list);
    EXPECT_TRUE(items.count("fine/good.txt") && items.count("top.txt") && items.count("broken"));
    EXPECT_FALSE(items.count("broken/bad.txt"));
    EXPECT_EQ(reports, foreign ? std::vector<std::string>{"SYSTEM EXCEPTION! YFile::GetFileListRecursed"}
                               : std::vector<std::string>{});
  }
  SetSystemExceptionHook(previous);
}

// Removes a folder when it is asked about it, so that the listing finds it gone.
struct RemoveWhenAsked : YFolderTest {
  explicit RemoveWhenAsked(std::string newFolder) : folder(std::move(newFolder)) {}
  bool MayList(const YString& asked) override {
    if (S(asked) == folder) std::filesystem::remove_all(folder);
    return true;
  }
  std::string folder;
};

TEST_F(FileListTest, FolderThatVanishesContributesNothing) {
  MakeFolder(At("vanishing"));
  MakeFile(At("vanishing/v.txt"));
  MakeFolder(At("staying"));
  MakeFile(At("staying/s.txt"));
  RemoveWhenAsked test(At("vanishing"));
  YStringArray list;
  YFile::GetFileList(true, true, U(root), U(root), true, list, nullptr, &test);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"staying", "staying/s.txt", "vanishing"}));
}

TEST_F(FileListTest, UnreadableFolderContributesNothing) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  MakeFolder(At("locked"));
  MakeFile(At("locked/hidden.txt"));
  MakeFile(At("open.txt"));
  chmod(At("locked").c_str(), 0);
  YStringArray list;
  YFile::GetFileList(true, true, U(root), U(root), true, list, nullptr, nullptr);
  chmod(At("locked").c_str(), 0755);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"locked", "open.txt"}));
}

TEST(FileFiltersTest, MatchesByExtensionWithoutRegardToCaseAndAccents) {
  YFileFilters empty;
  EXPECT_FALSE(empty.Matches(YString("a.wav")));

  YFileFilters filters;
  filters.Add(YString("Audio"), YString("wav;aif;AIFF;mp3"));
  filters.Add(U("Présets"), YString("xpst"));
  ASSERT_EQ(filters.filters.GetCount(), 2);
  EXPECT_EQ(S(filters.filters[0]->name), "Audio");
  EXPECT_EQ(Items(filters.filters[0]->extensions),
            (std::vector<std::string>{"aif", "AIFF", "mp3", "wav"}));
  EXPECT_EQ(S(filters.filters[1]->name), "Présets");

  struct Case {
    const char* name;
    bool accepted;
  };
  const Case cases[] = {
      {"a.wav", true},     {"/x/y/B.WAV", true},   {"take.aiff", true}, {"c.mp3", true},
      {"d.xpst", true},    {"e.xpšt", true},       {"f.wave", false},   {"wav", false},
      {"g.txt", false},    {"h.", false},          {"dir.wav/file", false},
      {"two.mp3.txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(filters.Matches(U(c.name)), c.accepted) << c.name;

  // A filter without extensions stands for every file.
  filters.Add(YString("All files"), YString());
  EXPECT_TRUE(filters.filters[2]->extensions.IsEmpty());
  EXPECT_TRUE(filters.Matches(YString("g.txt")));
  EXPECT_TRUE(filters.Matches(YString("noextension")));

  // An empty text between separators is an empty extension: names without one.
  YFileFilters plain;
  plain.Add(YString("Plain"), YString(";;txt;"));
  EXPECT_TRUE(plain.Matches(YString("README")));
  EXPECT_TRUE(plain.Matches(YString("a.txt")));
  EXPECT_FALSE(plain.Matches(YString("a.wav")));
}

TEST(FileFiltersTest, AFilterSplitsAndSortsItsExtensionsAndFindSortedTextSearchesThem) {
  const YFileFilter filter(YString("Audio"), YString("wav;MP3;aif"));
  EXPECT_EQ(S(filter.name), "Audio");
  EXPECT_EQ(Items(filter.extensions), (std::vector<std::string>{"aif", "MP3", "wav"}));
  EXPECT_EQ(FindSortedText(0, 2, filter.extensions, YString("mp3")), 1);
  EXPECT_EQ(FindSortedText(0, 2, filter.extensions, YString("ogg")), -1);
  EXPECT_EQ(FindSortedText(1, 0, filter.extensions, YString("mp3")), -1) << "empty range";
  EXPECT_TRUE(YFileFilter(YString("All"), YString()).extensions.IsEmpty());

  YFileFilters list;
  list.Add(YString("Audio"), YString("MP3;wav"));
  EXPECT_TRUE(list.Matches(YString("track.WAV")));
  EXPECT_TRUE(list.Matches(YString("track.mp3")));
  EXPECT_FALSE(list.Matches(YString("track")));
}

TEST(FileFinderEntryTest, SetFindDataTakesTheDirectoryBitAndReturnsIt) {
  YFileFinderEntry entry;
  YFindData data;
  data.attributes = 0x10;
  EXPECT_TRUE(entry.SetFindData(data));
  EXPECT_TRUE(entry.isDirectory);
  data.attributes = 0x20;
  EXPECT_FALSE(entry.SetFindData(data));
  EXPECT_FALSE(entry.isDirectory);
}

TEST(FileFiltersTest, NaturalSortOfNamesIsStable) {
  YStringArray names;
  for (const char* n : {"file 10", "b", "FILE 2", "file 02", "a"}) names.Add(U(n));
  names.SortWith(CompareNaturalTexts);
  // 2 and 02 are the same number: their names compare equal and keep their order.
  EXPECT_EQ(Items(names), (std::vector<std::string>{"a", "b", "FILE 2", "file 02", "file 10"}));
}

}  // namespace
