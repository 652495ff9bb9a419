/*
 * Reads and edits a list of favourite folders kept in an XML file. Nothing is cached between
 * calls: loading, adding and removing work on a fresh read, and the two edits write the whole item
 * tree back. Loading swallows a failed read, while the edits let the exception out before anything
 * is saved.
 */
#include "gui/controls/yfavouritepaths.h"

#include <climits>

#include "core/yarray.h"
#include "core/yexception.h"
#include "io/yfile.h"
#include "io/yxmlitem.h"

namespace yfavourites {

namespace {

YString Ascii(const char* text) { return YString::ConstructFromAscii(text); }

bool IsPathItem(const YXmlItem& item) { return item.name.CompareNoCase(0, Ascii("Path"), 0, INT_MAX) == 0; }

}  // namespace

YString GetFavouritesFile() { return YDataFolders::GetDataPath_File_User(Ascii("FavouritePaths.xml")); }

// Appends to whatever paths already holds and then sorts the whole array. When the read throws,
// paths stays exactly as it was.
void LoadFavouritePaths(const YString& file, YStringArray& paths) {
  YXmlItem favourites;
  const bool loaded = GuardedCall<bool>(
      "LoadFavouritePaths", false,
      [&] {
        YXmlItem::LoadFromFile(favourites, file);
        return true;
      },
      [](const YException&) { return false; });
  if (!loaded) return;
  for (const YXmlItem* child = favourites.subItems.first; child != nullptr; child = child->next) {
    if (IsPathItem(*child)) paths.Add(child->value.ToString());
  }
  paths.Sort();
}

YFavouriteChange AddFavouritePath(const YString& file, const YString& path, const YStringArray& shown) {
  // The check uses the caller's list and comes before any file access, so a folder already shown
  // costs no read and no write.
  for (int32_t i = 0; i < shown.GetCount(); ++i) {
    if (shown[i] == path) return YFavouriteChange::kAlreadyThere;
  }
  YXmlItem favourites;
  // Only a file that is not there yet starts a new list: anything else that fails to load
  // still holds the user's favourites.
  if (YFile::Exists(file)) {
    YXmlItem::LoadFromFile(favourites, file);
  } else {
    favourites.name = Ascii("FavouritePaths");
  }
  YXmlItem* added = favourites.AppendSubItem(Ascii("Path"));
  added->value.SetText(path);
  YXmlItem::SaveXmlToFile(favourites, file, false);
  return YFavouriteChange::kDone;
}

YFavouriteChange RemoveFavouritePath(const YString& file, const YString& path) {
  YXmlItem favourites;
  YXmlItem::LoadFromFile(favourites, file);
  for (YXmlItem* child = favourites.subItems.first; child != nullptr; child = child->next) {
    if (IsPathItem(*child) && child->value.ToString() == path) {
      // The loop must end here, because child has just been taken out of the list it walks. A
      // second entry with the same path stays in the file.
      YXmlItem::RemoveSubItem(favourites, child, false);
      YXmlItem::SaveXmlToFile(favourites, file, false);
      return YFavouriteChange::kDone;
    }
  }
  return YFavouriteChange::kNotThere;
}

}  // namespace yfavourites
