#pragma once
// The favourite folders of the path parameters: the file "FavoriteDirectories.xml" in the
// user data folder, a root "FavoriteDirectories" with one "Dir" per favourite in list order,
// its "Path" (as the parameter stores it: relative to the base folder, or absolute when
// custom) and "Global" (the custom flag). A "Dir" without "Path" takes its text as the path;
// other elements of the file survive a rewrite. All path parameters share the one list.
#include <vector>

#include "core/ystring.h"

class YXmlItem;

namespace yfavouritedirs {

struct YFavouriteDirectory {
  YString path;
  bool global = false;
};

// The entry value of the add or delete command in the menu.
inline constexpr int64_t kCommandValue = 10000;

YString GetFile();

// Reads the file into root (named "FavoriteDirectories") and its favourites into list. A
// missing file is an empty list; a file that is there but does not read throws its
// YException, so that no rewrite can lose what it holds.
void Read(const YString& file, YXmlItem& root, std::vector<YFavouriteDirectory>& list);
// The index of the last favourite equal to path (case and accents aside), or -1.
int32_t FindCurrent(const std::vector<YFavouriteDirectory>& list, const YString& path);
// A favourite's menu caption: its path, "default" for the empty one.
YString Caption(const YFavouriteDirectory& favourite);
// Appends the favourite (current < 0) or rewrites the list without the current one, then
// saves root to the file. Throws the stream's YException.
void AddOrDelete(const YString& file, YXmlItem& root, const std::vector<YFavouriteDirectory>& list, int32_t current,
                 const YFavouriteDirectory& added);

}  // namespace yfavouritedirs
