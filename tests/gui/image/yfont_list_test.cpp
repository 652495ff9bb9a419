// The system font list over real font files (DejaVu and Open Sans copied into a temporary
// "Fonts" folder), its cache file, and the fontconfig folders it falls back to, checked
// against fc-list.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "core/yexception.h"
#include "gui/image/yfont.h"
#include "io/file_test_util.h"
#include "io/yfile.h"
#include "reference_script.h"
#include "temp_files.h"
#include "text_util.h"

namespace {

namespace fs = std::filesystem;
using testutil::S;
using testutil::U;

// Copies font files into a temporary data folder and checks which faces the list, the lookups and
// the cache file then report. The fixture empties the static list before and after a test, since
// YFont keeps it across tests. Most of the tests run Copy, then Rescan, then compare Listing with
// the expected text. The lookup test skips Rescan, and the last test copies nothing, so its list
// comes from the fontconfig folders.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/";
const char* const kOpenSans = "/usr/share/fonts/truetype/open-sans/";

class FontListTest : public ::testing::Test {
 protected:
  // The environment variable is already set here, because gtest constructs the members before
  // SetUp. The special folders are reset before the two paths are asked for, so that both lie
  // inside the temporary folder.
  void SetUp() override {
    ydatafolders::ResetSpecialFolders();
    YFont::DeleteSystemFonts();
    fonts_ = S(YFile::CombinePath(YFile::GetSpecialFolder(YFile::kGlobalDataFolder), "Fonts"));
    cache_ = S(YFile::CombinePath(YFile::GetSpecialFolder(YFile::kUserDataFolder),
                                  "SystemFonts11all.cache"));
  }
  void TearDown() override {
    YFont::DeleteSystemFonts();
    ydatafolders::ResetSpecialFolders();
  }
  // The folder in from must end with a slash, since the name is simply appended. Files go one
  // level below "Fonts", so finding them also shows that the scan enters subfolders. copy_file
  // throws if the target exists, so a test can copy a name once.
  void Copy(const std::string& from, const std::string& name) {
    fs::create_directories(fonts_ + "/sub");
    fs::copy_file(from + name, fonts_ + "/sub/" + name);
  }
  // Empties the list first, so that what a test sees comes from this scan. ReScanSystemFonts is
  // called directly, so the scanned flag is set by hand beforehand.
  void Rescan() {
    YFont::DeleteSystemFonts();
    YFont::systemFontsScanned = true;
    YFont::ReScanSystemFonts();
  }
  // "face|italic bold" of every entry, in the list's order.
  static std::string Listing() {
    std::string out;
    for (int32_t i = 0; i < YFont::GetSystemFonts().GetCount(); ++i) {
      const YFontFileEntry& e = *YFont::GetSystemFonts()[i];
      // The file name alone is printed, which keeps the expected texts independent of the
      // temporary path. A bold upright face gives "-b".
      out += S(e.face) + "|" + (e.italic ? "i" : "-") + (e.bold ? "b" : "-") + " " +
             fs::path(S(e.path)).filename().string() + "\n";
    }
    return out;
  }

  testutil::TempFolder temp_;
  // Must stay below temp_, whose path its initialiser uses.
  testutil::ScopedEnv data_{"OMBRIVOX_DATA_HOME", temp_ / "data"};
  std::string fonts_, cache_;
};

TEST_F(FontListTest, FaceNamesCarryStylesThatAreNotPlain) {
  for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-BoldOblique.ttf",
                           "DejaVuSans-ExtraLight.ttf"}) {
    Copy(kDejaVu, name);
  }
  for (const char* name : {"OpenSans-Regular.ttf", "OpenSans-Italic.ttf", "OpenSans-Semibold.ttf"}) {
    Copy(kOpenSans, name);
  }
  Rescan();
  // Regular, Bold and Italic vanish from the face name and show in the flags alone, while Book,
  // ExtraLight, Semibold and Bold Oblique stay in it. Semibold does not set the bold flag. The
  // order is by face name, not by the order of copying.
  EXPECT_EQ(Listing(),
            "DejaVu Sans|-b DejaVuSans-Bold.ttf\n"
            "DejaVu Sans Bold Oblique|ib DejaVuSans-BoldOblique.ttf\n"
            "DejaVu Sans Book|-- DejaVuSans.ttf\n"
            "DejaVu Sans ExtraLight|-- DejaVuSans-ExtraLight.ttf\n"
            "Open Sans|-- OpenSans-Regular.ttf\n"
            "Open Sans|i- OpenSans-Italic.ttf\n"
            "Open Sans Semibold|-- OpenSans-Semibold.ttf\n");
}

TEST_F(FontListTest, LookupsFoldCaseAndFallBackToOtherStylesOnlyWhenAsked) {
  Copy(kOpenSans, "OpenSans-Regular.ttf");
  Copy(kOpenSans, "OpenSans-Bold.ttf");
  YFontFileEntry found;
  // SetUp emptied the list and no Rescan follows, so this first lookup has to fill it. The flags
  // after the name are bold, italic and whether other styles are accepted.
  YFont::FindSystemFont("open SANS", true, false, false, found);
  EXPECT_EQ(fs::path(S(found.path)).filename(), "OpenSans-Bold.ttf");
  EXPECT_TRUE(found.bold);
  // There is no bold italic file here. With other styles accepted the answer is the regular file,
  // not the bold one that matches half of the request.
  YFont::FindSystemFont("Open Sans", true, true, true, found);
  EXPECT_EQ(fs::path(S(found.path)).filename(), "OpenSans-Regular.ttf");
  const auto error = [](const char* name, bool accept) {
    try {
      YFontFileEntry entry;
      YFont::FindSystemFont(U(name), true, true, accept, entry);
    } catch (const YException& e) {
      return S(e.message);
    }
    return std::string("(found)");
  };
  // A known face without the wanted style and an unknown face give different messages.
  EXPECT_EQ(error("Open Sans", false),
            "Font Open Sans was not found in the system with correct styles.");
  EXPECT_EQ(error("Roboto", true), "Font Roboto was not found in the system.");
  // "Open" begins "Open Sans" but does not match it: the whole name counts.
  EXPECT_EQ(error("Open", true), "Font Open was not found in the system.");
}

TEST_F(FontListTest, TheCacheFileSparesLaterScansOpeningKnownFiles) {
  Copy(kDejaVu, "DejaVuSans.ttf");
  Copy(kDejaVu, "DejaVuSerif.ttf");
  Rescan();
  ASSERT_TRUE(fs::exists(cache_));
  // A face name that only the cache knows shows that the second scan read the cache and
  // opened no font file, and an unchanged folder leaves the file as it is.
  std::string cache = testutil::ReadFile(cache_);
  const size_t at = cache.find("DejaVu Serif");
  ASSERT_NE(at, std::string::npos);
  // Both names are 12 characters long, so the edit shifts nothing else in the file.
  cache.replace(at, 12, "Cached Serif");
  testutil::WriteFile(cache_, cache);
  // Taken after the test's own write, so a rewrite by the next scan would show as a later time.
  const auto written = fs::last_write_time(cache_);
  Rescan();
  // The renamed entry now comes first, so the list is sorted by the name from the cache.
  EXPECT_EQ(Listing(), "Cached Serif Book|-- DejaVuSerif.ttf\nDejaVu Sans Book|-- DejaVuSans.ttf\n");
  EXPECT_EQ(fs::last_write_time(cache_), written);

  // A vanished file leaves the list but stays in the cache until a font is added.
  fs::remove(fonts_ + "/sub/DejaVuSerif.ttf");
  Rescan();
  EXPECT_EQ(Listing(), "DejaVu Sans Book|-- DejaVuSans.ttf\n");
  EXPECT_NE(testutil::ReadFile(cache_).find("Cached Serif"), std::string::npos);
  // This file is unknown to the cache, so the next scan writes the cache anew from the files
  // present and the stale entry goes.
  Copy(kDejaVu, "DejaVuSansMono.ttf");
  Rescan();
  EXPECT_EQ(testutil::ReadFile(cache_).find("Cached Serif"), std::string::npos);

  // A damaged cache means a full scan.
  testutil::WriteFile(cache_, "garbage");
  Rescan();
  EXPECT_EQ(Listing(),
            "DejaVu Sans Book|-- DejaVuSans.ttf\nDejaVu Sans Mono Book|-- DejaVuSansMono.ttf\n");
}

TEST_F(FontListTest, FilesThatAreNoFontsAreLeftOut) {
  Copy(kDejaVu, "DejaVuSans.ttf");
  // The extension gets this file looked at, but its contents are no font. It must be skipped
  // without an exception, which would otherwise leave Rescan and fail the test.
  testutil::WriteFile(fonts_ + "/broken.ttf", "not a font");
  testutil::WriteFile(fonts_ + "/notes.txt", "not listed");
  Rescan();
  EXPECT_EQ(Listing(), "DejaVu Sans Book|-- DejaVuSans.ttf\n");
}

TEST_F(FontListTest, WithoutOwnFontsTheListHoldsEveryFontconfigFontFile) {
  Rescan();
  bool ok = false;
  std::istringstream lines(testutil::RunCommand("fc-list : family file", ok));
  ASSERT_TRUE(ok);
  // Sets ignore order and repeats, so a path that fc-list prints on several lines counts once.
  std::set<std::string> expected, listed;
  std::string line;
  while (std::getline(lines, line)) {
    // "path: family[,other names]"
    const size_t colon = line.find(": ");
    const std::string path = line.substr(0, colon);
    // Other font formats known to fontconfig are skipped, as the comparison below expects the list
    // to hold just these two extensions.
    if (!path.ends_with(".ttf") && !path.ends_with(".otf")) continue;
    const std::string families = line.substr(colon + 2);
    expected.insert(path);
    for (int32_t i = 0; i < YFont::GetSystemFonts().GetCount(); ++i) {
      const YFontFileEntry& e = *YFont::GetSystemFonts()[i];
      // A path absent from the list passes this loop unnoticed; the set comparison at the end
      // catches it.
      if (S(e.path) != path) continue;
      // The face name begins with one of the names fontconfig gives the family.
      bool named = false;
      // A family line can hold several names, such as "DejaVu Sans,DejaVu Sans Light". One of them
      // being a prefix of the face name is enough.
      std::istringstream names(families);
      std::string family;
      while (std::getline(names, family, ',')) named = named || S(e.face).rfind(family, 0) == 0;
      EXPECT_TRUE(named) << path << ": " << S(e.face) << " against " << families;
    }
  }
  for (int32_t i = 0; i < YFont::GetSystemFonts().GetCount(); ++i) {
    listed.insert(S(YFont::GetSystemFonts()[i]->path));
  }
  EXPECT_EQ(listed, expected);
  // Keeps the test from passing on two empty sets.
  EXPECT_GT(expected.size(), 20u);
}

}  // namespace
