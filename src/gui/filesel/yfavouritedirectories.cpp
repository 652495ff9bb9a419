/*
 * Keeps the favourite folder list in step with an XML file: Read fills both the parsed root and a
 * plain list from it, FindCurrent picks an entry by path, and AddOrDelete changes the root and
 * writes it back. Pass AddOrDelete the same root and list that one Read filled, since the root
 * carries the file's other elements and current is an index into that list.
 */
#include "gui/filesel/yfavouritedirectories.h"

#include <climits>

#include "io/yfile.h"
#include "io/yxmlitem.h"

namespace yfavouritedirs {

namespace {

YString Ascii(const char* text) { return YString::ConstructFromAscii(text); }

void AppendDir(YXmlItem& root, const YFavouriteDirectory& favourite) {
  YXmlItem* dir = root.AppendSubItem(Ascii("Dir"));
  dir->SetAttribute("Path", YVariant()).SetText(favourite.path);
  dir->SetAttribute("Global", YVariant()).SetInt32(favourite.global ? 1 : 0);
}

}  // namespace

YString GetFile() { return YDataFolders::GetDataPath_File_User(Ascii("FavoriteDirectories.xml")); }

void Read(const YString& file, YXmlItem& root, std::vector<YFavouriteDirectory>& list) {
  list.clear();
  root.ClearSubItems();
  root.name = Ascii("FavoriteDirectories");
  if (!YFile::Exists(file)) return;
  YXmlItem::LoadFromFile(root, file);
  for (const YXmlItem* child = root.subItems.first; child != nullptr; child = child->next) {
    if (!(child->name == Ascii("Dir"))) continue;
    YFavouriteDirectory favourite;
    favourite.path =
        child->HasAttribute("Path") ? child->GetAttributeText("Path", YString()) : child->value.ToString();
    // A missing "Global" is false, as are "0" and "false".
    const YString global = child->GetAttributeText("Global", YString());
    favourite.global = !global.IsEmpty() && !(global == Ascii("0")) &&
                       global.CompareNoCase(0, Ascii("false"), 0, INT_MAX) != 0;
    list.push_back(favourite);
  }
}

int32_t FindCurrent(const std::vector<YFavouriteDirectory>& list, const YString& path) {
  int32_t current = -1;
  // The scan goes on after a match, so of several equal entries the last wins: for "A", "B", "a"
  // and the path "a" the result is 2.
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].path.CompareNoCase(0, path, 0, INT_MAX) == 0) current = static_cast<int32_t>(i);
  }
  return current;
}

YString Caption(const YFavouriteDirectory& favourite) {
  return favourite.path.IsEmpty() ? Ascii("default") : favourite.path;
}

void AddOrDelete(const YString& file, YXmlItem& root, const std::vector<YFavouriteDirectory>& list, int32_t current,
                 const YFavouriteDirectory& added) {
  if (current < 0) {
    AppendDir(root, added);
  } else {
    // Every "Dir" goes and the kept ones are appended again in list order, so deleting index 1 of
    // three writes entries 0 and 2.
    root.RemoveSubItems(Ascii("Dir"));
    for (size_t i = 0; i < list.size(); ++i) {
      if (static_cast<int32_t>(i) != current) AppendDir(root, list[i]);
    }
  }
  YXmlItem::SaveXmlToFile(root, file, false);
}

}  // namespace yfavouritedirs
