/*
 * Pins down which folder a special-folder slot yields on Linux and which data paths come into
 * being on disk when they are asked for. The fixture sets or clears the environment variables that
 * steer the lookup, and a test then changes some of them, reads slots back as raw bytes and
 * inspects the disk. Results are cached in one table filled at the first lookup, so a variable
 * must be set before that lookup or be followed by ResetSpecialFolders. A counting exception hook
 * lets tests prove that a tolerated failure was not reported either.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>

#include "core/yexception.h"
#include "io/file_test_util.h"
#include "io/yfile.h"
#include "reference_script.h"
#include "text_util.h"

namespace {

using testutil::FromSystemBytes;
using testutil::S;
using testutil::SystemBytes;
using testutil::U;
namespace fs = std::filesystem;

// Yields the slot as file-system bytes, so it compares exactly with paths built in std::string.
// Calling it is not free of effects: asking for kPrivateTempFolder creates that folder.
std::string Slot(int32_t index) { return SystemBytes(YFile::GetSpecialFolder(index)); }

// A missing path, or any other stat failure, counts as "not a folder". stat follows symbolic
// links, so a link to a folder counts as one.
bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int reports = 0;
void CountReport(const YString&) { ++reports; }

// Every variable the folders come from points into a temporary folder, so that no test
// reads or writes the real home. The table is filled again for each test.
class DataFoldersTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body, so no test runs without its temporary
  // home.
  void SetUp() override {
    ASSERT_FALSE(temp.Path().empty());
    // Just the home folder is made. The config and data folders start out missing, so a test can
    // tell whether a lookup created them.
    ASSERT_EQ(mkdir(home.c_str(), 0777), 0);
    // The environment members below were constructed before SetUp runs, so the next lookup fills
    // the table from their values.
    ydatafolders::ResetSpecialFolders();
    reports = 0;
    previousHook = SetSystemExceptionHook(CountReport);
  }
  void TearDown() override {
    SetSystemExceptionHook(previousHook);
    // Drops paths that lie under this test's temporary folder, which a later test in the same
    // process would otherwise be handed.
    ydatafolders::ResetSpecialFolders();
  }

  // The unnamed stream is closed at the end of its statement, so the file is complete before the
  // next lookup. A table that is already filled does not notice the file; the caller has to reset
  // it.
  void WriteUserDirs(const std::string& content) {
    fs::create_directories(config);
    std::ofstream(config + "/user-dirs.dirs") << content;
  }

  // Must stay the first member: the paths and variables below are initialized from it in
  // declaration order, and destruction in reverse order keeps it alive until they are gone.
  testutil::TempFolder temp;
  const std::string home = temp / "home";
  const std::string config = temp / "config";
  const std::string data = temp / "data";
  testutil::ScopedEnv homeVariable{"HOME", home};
  testutil::ScopedEnv configHome{"XDG_CONFIG_HOME", config};
  // By default XDG_DATA_HOME is unset and the override rules, so tests about the XDG rules have to
  // clear the override first.
  testutil::ScopedEnv dataHome{"XDG_DATA_HOME", std::nullopt};
  testutil::ScopedEnv dataOverride{"OMBRIVOX_DATA_HOME", data};
  testutil::ScopedEnv tempDir{"TMPDIR", std::nullopt};
  YSystemExceptionHook previousHook = nullptr;
};

TEST_F(DataFoldersTest, OverrideReplacesBothDataRoots) {
  // Both variables are set to show that the override wins. Its trailing '/' must not double:
  // "data/" has to give "data/Brisvane", not "data//Brisvane".
  dataHome.Set(temp / "xdg");
  dataOverride.Set(data + "/");
  const std::string brand = data + "/Brisvane";
  EXPECT_EQ(Slot(YFile::kUserDataFolder), brand);
  EXPECT_EQ(Slot(YFile::kGlobalDataFolder), brand);
  EXPECT_EQ(Slot(YFile::kSharedLibraryFolder), brand + "/LIB");
  EXPECT_EQ(Slot(YFile::kPrivateTempFolder), brand + "/!temp");
  EXPECT_TRUE(IsFolder(brand + "/!temp"));
  EXPECT_FALSE(fs::exists(temp / "xdg"));
  EXPECT_TRUE(fs::is_empty(home));
}

TEST_F(DataFoldersTest, UserDataFollowsXdgDataHomeThenHome) {
  dataOverride.Set(std::nullopt);
  dataHome.Set(temp / "xdg");
  EXPECT_EQ(Slot(YFile::kUserDataFolder), temp / "xdg/Brisvane");

  // A relative XDG_DATA_HOME is invalid and ignored, as an unset one.
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(std::nullopt), std::optional<std::string>("relative")}) {
    dataHome.Set(value);
    // The previous lookup filled the table, so without this the new value would go unread.
    ydatafolders::ResetSpecialFolders();
    EXPECT_EQ(Slot(YFile::kUserDataFolder), home + "/.local/share/Brisvane");
  }

  // The all-users folder is used where this process may write there, else the user's.
  const bool brandFolderThere = access("/var/lib/Brisvane", F_OK) == 0;
  // If the folder exists, its own permissions decide; if not, those of its parent, where it would
  // have to be made. For example, an ordinary user without the folder and without write access to
  // /var/lib gets the path under home, while root gets /var/lib/Brisvane.
  const bool writable = brandFolderThere ? access("/var/lib/Brisvane", W_OK | X_OK) == 0
                                         : access("/var/lib", W_OK | X_OK) == 0;
  const std::string global = writable ? "/var/lib/Brisvane" : home + "/.local/share/Brisvane";
  // The table still stems from the last loop pass, with a relative XDG_DATA_HOME, which is why the
  // fallback expected here is the one under home.
  EXPECT_EQ(Slot(YFile::kGlobalDataFolder), global);
  EXPECT_EQ(Slot(YFile::kSharedLibraryFolder), global + "/LIB");
  EXPECT_EQ(access("/var/lib/Brisvane", F_OK) == 0, brandFolderThere) << "looked up, not made";
}

TEST_F(DataFoldersTest, UserFoldersComeFromUserDirs) {
  // The entries cover one parsing rule after another: a comment line, a plain entry, escaped
  // quotes, an absolute path ending in '/', leading blanks, a relative path, and a key given
  // twice, where the last one wins. In the file the documents value reads "$HOME/My \"Docs\"", and
  // unescaping turns it into My "Docs".
  WriteUserDirs(
      "# written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
      "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n"
      "XDG_MUSIC_DIR=\"" + temp.Path() + "/srv/music/\"\n"
      "  XDG_PICTURES_DIR=\"$HOME/Bilder Über\"\n"
      "XDG_VIDEOS_DIR=\"relative/videos\"\n"
      "XDG_DOWNLOAD_DIR=\"$HOME/Old\"\n"
      "XDG_DOWNLOAD_DIR=\"$HOME/New\"\n");
  struct Case {
    int32_t slot;
    const char* key;  // for xdg-user-dir, when it must agree
    std::string expected;
  };
  const Case cases[] = {
      {YFile::kHomeFolder, nullptr, home},
      {YFile::kDesktopFolder, "DESKTOP", home + "/Schreibtisch"},
      {YFile::kDocumentsFolder, "DOCUMENTS", home + "/My \"Docs\""},
      {YFile::kPublicDocumentsFolder, nullptr, home + "/My \"Docs\""},
      {YFile::kMusicFolder, "MUSIC", temp.Path() + "/srv/music"},
      {YFile::kPicturesFolder, "PICTURES", home + "/Bilder Über"},
      // Not a valid entry: the usual name under the home folder instead.
      {YFile::kVideosFolder, nullptr, home + "/Videos"},
      {YFile::kDownloadsFolder, "DOWNLOAD", home + "/New"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Slot(c.slot), c.expected) << "slot " << c.slot;
    if (c.key == nullptr) continue;
    bool ok = false;
    // The tool inherits this process's environment, so it reads the same user-dirs file and gives
    // a second opinion beside the literal expectation.
    std::string reference =
        testutil::RunCommand(std::string("/usr/bin/xdg-user-dir ") + c.key, ok);
    ASSERT_TRUE(ok) << c.key;
    // The tool's line ends in a newline and may keep the '/' written in the file, which the slots
    // drop. Both are stripped so that "/srv/music/\n" compares as "/srv/music".
    while (!reference.empty() && (reference.back() == '\n' || reference.back() == '/')) {
      reference.pop_back();
    }
    EXPECT_EQ(Slot(c.slot), reference) << "xdg-user-dir " << c.key;
  }
}

TEST_F(DataFoldersTest, FixedAndFallbackFolders) {
  // HOME and TMPDIR both end in '/' here, and the slots must come back without it. No user-dirs
  // file exists, so the usual English names apply.
  homeVariable.Set(home + "/");
  tempDir.Set(temp / "scratch/");
  // The last two rows lie just outside the valid range, one below the first index and one past the
  // last; both must give an empty path.
  const struct {
    int32_t slot;
    std::string expected;
  } cases[] = {
      {YFile::kHomeFolder, home},
      {YFile::kDocumentsFolder, home + "/Documents"},
      {YFile::kPublicDocumentsFolder, home + "/Documents"},
      {YFile::kDesktopFolder, home + "/Desktop"},
      {YFile::kDownloadsFolder, home + "/Downloads"},
      {YFile::kMusicFolder, home + "/Music"},
      {YFile::kVideosFolder, home + "/Videos"},
      {YFile::kPicturesFolder, home + "/Pictures"},
      {YFile::kProgramFilesFolder, "/usr/lib"},
      {YFile::kCommonProgramFilesFolder, "/usr/lib"},
      {YFile::kFontsFolder, "/usr/share/fonts"},
      {YFile::kTempFolder, temp / "scratch"},
      // Folders that mean nothing here are empty.
      {YFile::kCommonStartMenuFolder, ""},
      {YFile::kStartMenuFolder, ""},
      {YFile::kCommonProgramsFolder, ""},
      {YFile::kProgramsFolder, ""},
      {YFile::kCommonDesktopFolder, ""},
      {YFile::kWindowsFolder, ""},
      {-1, ""},
      {YFile::kSpecialFolderCount, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Slot(c.slot), c.expected) << "slot " << c.slot;
  // Nothing but the looked-up table: no folder was made for any of them.
  EXPECT_TRUE(fs::is_empty(home));

  tempDir.Set("relative");
  ydatafolders::ResetSpecialFolders();
  EXPECT_EQ(Slot(YFile::kTempFolder), "/tmp");
}

TEST_F(DataFoldersTest, TableIsKeptUntilReset) {
  EXPECT_EQ(Slot(YFile::kDocumentsFolder), home + "/Documents");
  // Written after the table was filled, so the old answer must hold until the reset.
  WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Elsewhere\"\n");
  EXPECT_EQ(Slot(YFile::kDocumentsFolder), home + "/Documents");
  ydatafolders::ResetSpecialFolders();
  EXPECT_EQ(Slot(YFile::kDocumentsFolder), home + "/Elsewhere");
}

TEST_F(DataFoldersTest, PrivateTempFolderIsMadeOnEveryRequest) {
  const std::string folder = data + "/Brisvane/!temp";
  EXPECT_EQ(Slot(YFile::kPrivateTempFolder), folder);
  ASSERT_TRUE(IsFolder(folder));
  // rmdir succeeds on an empty folder alone, so this also shows that nothing was put inside. The
  // table is not reset before the next request, so the request itself has to bring the folder
  // back.
  ASSERT_EQ(rmdir(folder.c_str()), 0);
  EXPECT_EQ(Slot(YFile::kPrivateTempFolder), folder);
  EXPECT_TRUE(IsFolder(folder));
}

TEST_F(DataFoldersTest, DataPathsAreMadeButFilesAreNot) {
  const std::string brand = data + "/Brisvane";
  // An empty subfolder stands for the data folder itself.
  EXPECT_EQ(SystemBytes(YDataFolders::GetDataPath_User(YString())), brand);
  EXPECT_TRUE(IsFolder(brand));
  EXPECT_EQ(SystemBytes(YDataFolders::GetDataPath_User(U("Presets/Über"))),
            brand + "/Presets/Über");
  EXPECT_TRUE(IsFolder(brand + "/Presets/Über"));
  // A leading '/' neither makes the argument absolute nor doubles the separator.
  EXPECT_EQ(SystemBytes(YDataFolders::GetDataPath_Global(U("/Fonts"))), brand + "/Fonts");
  EXPECT_TRUE(IsFolder(brand + "/Fonts"));

  EXPECT_EQ(SystemBytes(YDataFolders::GetDataPath_File_User(U("Config.xml"))),
            brand + "/Config.xml");
  EXPECT_EQ(SystemBytes(YDataFolders::GetDataPath_File_Global(U("Global.xml"))),
            brand + "/Global.xml");
  // With two arguments the first is a folder below the data folder, which is made, and the second
  // a file name, which is merely appended.
  EXPECT_EQ(SystemBytes(YDataFolders::GetDataPath_File_User(U("Ombrivox"), U("Window.winstate"))),
            brand + "/Ombrivox/Window.winstate");
  EXPECT_EQ(SystemBytes(YDataFolders::GetDataPath_File_Global(U("Styles"), U("a.xml"))),
            brand + "/Styles/a.xml");
  EXPECT_TRUE(IsFolder(brand + "/Ombrivox"));
  EXPECT_TRUE(IsFolder(brand + "/Styles"));
  for (const char* file : {"/Config.xml", "/Global.xml", "/Ombrivox/Window.winstate",
                           "/Styles/a.xml"}) {
    EXPECT_FALSE(fs::exists(brand + file)) << file;
  }
  EXPECT_EQ(reports, 0);
}

TEST_F(DataFoldersTest, FolderThatCannotBeMadeIsStillReturned) {
  fs::create_directories(data);
  // A regular file under the folder's name makes creating it, or anything below it, fail. The
  // parent has to be made first, since a stream does not create folders.
  std::ofstream(data + "/Brisvane") << "a file in the way";
  YString path;
  EXPECT_NO_THROW(path = YDataFolders::GetDataPath_User(U("Presets")));
  EXPECT_EQ(SystemBytes(path), data + "/Brisvane/Presets");
  EXPECT_NO_THROW(path = YDataFolders::GetDataPath_Global(YString()));
  EXPECT_EQ(SystemBytes(path), data + "/Brisvane");
  EXPECT_EQ(reports, 0);
}

// Compares the whole message, and expects code 0 and no context. An exception of another type
// passes through and fails the test in gtest.
void ExpectThrows(const std::function<void()>& call, const char* message) {
  try {
    call();
    ADD_FAILURE() << "no exception, expected: " << message;
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), message);
    EXPECT_EQ(e.code, 0);
    EXPECT_TRUE(e.context.IsEmpty());
  }
}

TEST_F(DataFoldersTest, UnknownDataFolderFailsInsteadOfUsingTheCurrentDirectory) {
  const std::string work = temp / "work";
  ASSERT_EQ(mkdir(work.c_str(), 0777), 0);
  // Working in an empty folder exposes a path that was wrongly taken as relative: whatever it
  // created would land here and fail the last check.
  testutil::ScopedCurrentDirectory cd(work);
  dataOverride.Set(std::nullopt);
  configHome.Set(std::nullopt);
  // A HOME that is set but no absolute path says nothing about where the user lives.
  for (const char* unusable : {"", "relative/home"}) {
    homeVariable.Set(std::string(unusable));
    ydatafolders::ResetSpecialFolders();
    EXPECT_EQ(Slot(YFile::kUserDataFolder), "");
    EXPECT_EQ(Slot(YFile::kHomeFolder), "");
    EXPECT_EQ(Slot(YFile::kDocumentsFolder), "");
    ExpectThrows([] { YDataFolders::GetDataPath_User(U("Presets")); },
                 "The user data folder could not be determined.");
    ExpectThrows([] { YDataFolders::GetDataPath_File_User(U("Config.xml")); },
                 "The user data folder could not be determined.");
    // Unlike the slots above, which come back empty, this one throws from GetSpecialFolder itself,
    // because it has a folder to create.
    ExpectThrows([] { YFile::GetSpecialFolder(YFile::kPrivateTempFolder); },
                 "The private temporary folder could not be determined.");
    // Where this process may not write the all-users folder, that one is unknown as well.
    if (Slot(YFile::kGlobalDataFolder).empty()) {
      EXPECT_EQ(Slot(YFile::kSharedLibraryFolder), "");
      ExpectThrows([] { YDataFolders::GetDataPath_Global(U("Fonts")); },
                   "The global data folder could not be determined.");
      ExpectThrows([] { YDataFolders::GetDataPath_File_Global(U("a.xml")); },
                   "The global data folder could not be determined.");
    }
  }
  EXPECT_TRUE(fs::is_empty(work));
}

TEST_F(DataFoldersTest, CreatePathMakesEveryMissingFolder) {
  // The byte \xff is not valid UTF-8, so this also checks that path bytes survive the conversion.
  // A hex digit right after the escape would be read as part of it; here '/' ends it.
  const std::string deep = temp / "a/b \xff/Ü/c";
  YFile::CreatePath(FromSystemBytes(deep));
  EXPECT_TRUE(IsFolder(deep));
  // Existing folders, the root, the empty path and a trailing '/' are fine.
  YFile::CreatePath(FromSystemBytes(deep));
  YFile::CreatePath(U("/"));
  YFile::CreatePath(YString());
  YFile::CreatePath(FromSystemBytes(temp / "t/"));
  EXPECT_TRUE(IsFolder(temp / "t"));

  // A relative path is made in the current directory.
  testutil::ScopedCurrentDirectory cd(temp.Path());
  YFile::CreatePath(U("rel/x"));
  EXPECT_TRUE(IsFolder(temp / "rel/x"));
}

TEST_F(DataFoldersTest, CreatePathFailureNamesThePathAndTheReason) {
  const std::string file = temp / "file";
  std::ofstream(file) << "x";
  struct Case {
    std::string path;
    int error;
  };
  // The message must name the full path asked for, not the component that failed: in the first
  // case "file" is in the way, yet "file/sub/deeper" is reported. The 300-byte name exceeds the
  // 255 bytes that Linux file systems commonly allow.
  const Case cases[] = {
      {file + "/sub/deeper", EEXIST},                         // a file where a folder goes
      {file, EEXIST},                                         // the path itself is a file
      {temp / (std::string(300, 'n') + "/x"), ENAMETOOLONG},  // the system refuses the name
  };
  for (const Case& c : cases) {
    const std::string expected =
        "Could not create path \"" + c.path + "\". " + std::strerror(c.error);
    ExpectThrows([&c] { YFile::CreatePath(FromSystemBytes(c.path)); }, expected.c_str());
  }
}

}  // namespace
