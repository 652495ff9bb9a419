// The favourites file, read back with an independent XML reader where its form matters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/yarray.h"
#include "core/yexception.h"
#include "gui/controls/yfavouritepaths.h"
#include "temp_files.h"
#include "text_util.h"

using testutil::S;
using testutil::U;
using namespace yfavourites;

namespace {

// Joins the loaded paths with '|' in list order, so sorting and duplicates show in one comparison.
// A missing or unparsable file gives "".
std::string Loaded(const std::string& file) {
  YStringArray paths;
  LoadFavouritePaths(U(file), paths);
  std::string out;
  for (int32_t i = 0; i < paths.GetCount(); ++i) out += (out.empty() ? "" : "|") + S(paths[i]);
  return out;
}

// The "Path" texts as Python's xml.etree reads them, in file order.
std::string ReadByPython(const std::string& file) {
  testutil::TempFile out;
  // Both paths reach the script as single-quoted shell arguments, so they must contain no single
  // quote themselves.
  const std::string command = "/usr/bin/python3 -c \"import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
                              "open(sys.argv[2], 'w').write(r.tag + ':' + '|'.join((p.text or '').strip() for p in r.findall('Path')))\" '" +
                              file + "' '" + out.path + "'";
  // A parse error ends Python with a non-zero status; "unreadable" can't equal an expected
  // "root:paths" text.
  if (std::system(command.c_str()) != 0) return "unreadable";
  return testutil::ReadFile(out.path);
}

TEST(FavouritePaths, AddingKeepsTheOthersAndAFolderShownAlreadyIsNotAddedTwice) {
  testutil::TempFolder folder;
  const std::string file = folder / "FavouritePaths.xml";
  EXPECT_EQ(Loaded(file), "");  // no file yet: no favourites
  YStringArray shown;
  EXPECT_EQ(AddFavouritePath(U(file), U("/b/Take 10"), shown), YFavouriteChange::kDone);
  EXPECT_EQ(AddFavouritePath(U(file), U("/a & <x>"), shown), YFavouriteChange::kDone);
  EXPECT_EQ(AddFavouritePath(U(file), U("/b/take 2"), shown), YFavouriteChange::kDone);
  // The file keeps the order of adding, and '&' and '<' come back intact from a foreign parser, so
  // they must be written escaped.
  EXPECT_EQ(ReadByPython(file), "FavouritePaths:/b/Take 10|/a & <x>|/b/take 2");
  // The menu shows them sorted, without regard to case.
  EXPECT_EQ(Loaded(file), "/a & <x>|/b/Take 10|/b/take 2");
  // Now the list passed in holds "/b/take 2", so the next add has to answer kAlreadyThere and
  // leave every byte of the file alone.
  LoadFavouritePaths(U(file), shown);
  const std::string before = testutil::ReadFile(file);
  EXPECT_EQ(AddFavouritePath(U(file), U("/b/take 2"), shown), YFavouriteChange::kAlreadyThere);
  EXPECT_EQ(testutil::ReadFile(file), before);
  // Folders that differ in case alone are two folders here.
  EXPECT_EQ(AddFavouritePath(U(file), U("/B/take 2"), shown), YFavouriteChange::kDone);
  EXPECT_EQ(ReadByPython(file), "FavouritePaths:/b/Take 10|/a & <x>|/b/take 2|/B/take 2");
}

TEST(FavouritePaths, RemovingTakesTheFirstEqualEntryOnly) {
  testutil::TempFolder folder;
  const std::string file = folder / "FavouritePaths.xml";
  // A root of another name is accepted. The repeated "/x" shows that loading doesn't merge equal
  // entries.
  testutil::WriteFile(file, "<Favs><Path>/x</Path><Other>/y</Other><Path>/y</Path><Path>/x</Path></Favs>");
  EXPECT_EQ(Loaded(file), "/x|/x|/y");  // only "Path" children count
  EXPECT_EQ(RemoveFavouritePath(U(file), U("/y")), YFavouriteChange::kDone);
  // Matching respects case, so "/X" leaves both "/x" entries in place.
  EXPECT_EQ(RemoveFavouritePath(U(file), U("/X")), YFavouriteChange::kNotThere);
  EXPECT_EQ(RemoveFavouritePath(U(file), U("/x")), YFavouriteChange::kDone);
  EXPECT_EQ(Loaded(file), "/x");
}

TEST(FavouritePaths, ADamagedFileIsKeptAndTheChangeRefused) {
  testutil::TempFolder folder;
  const std::string file = folder / "FavouritePaths.xml";
  // Cut off inside the second element. Loading turns this into an empty list without throwing, but
  // a change must throw before it writes: saving from that empty list would lose "/kept".
  const std::string damaged = "<FavouritePaths><Path>/kept</Path><Path>/also";
  testutil::WriteFile(file, damaged);
  EXPECT_EQ(Loaded(file), "");
  YStringArray shown;
  EXPECT_THROW(AddFavouritePath(U(file), U("/new"), shown), YException);
  EXPECT_THROW(RemoveFavouritePath(U(file), U("/kept")), YException);
  EXPECT_EQ(testutil::ReadFile(file), damaged);
}

}  // namespace
