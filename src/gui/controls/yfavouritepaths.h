#pragma once
// The favourite folders of the directory trees: the file "FavouritePaths.xml" in the user
// data folder, a root element "FavouritePaths" with one "Path" child per folder, whose text
// is the folder's full path. Any stored form of the XML items reads; only "Path" children
// count. Paths are equal only unit for unit, as the file system tells them apart.
#include "core/ystring.h"

class YStringArray;

namespace yfavourites {

// The favourites file of this user.
YString GetFavouritesFile();

// The folders of the file, sorted without regard to case and accents. A file that is
// missing or cannot be read gives none.
void LoadFavouritePaths(const YString& file, YStringArray& paths);

enum class YFavouriteChange { kDone, kAlreadyThere, kNotThere };

// Appends the folder unless shown (the list the menu was built from) holds it already.
// A file that exists but does not read is left as it is and its YException goes to the
// caller, so a damaged file never loses the favourites it still holds; a save that fails
// throws as well.
YFavouriteChange AddFavouritePath(const YString& file, const YString& path, const YStringArray& shown);
// Deletes the first entry of the folder. A file that does not read throws.
YFavouriteChange RemoveFavouritePath(const YString& file, const YString& path);

}  // namespace yfavourites
