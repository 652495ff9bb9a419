#pragma once
// What the presets window's list shows for a folder: the folder's own presets, or with a
// search (or auto-open below the top) every preset below it, passed through the favourites
// switch and the search filter, with duplicate names repaired in the folder's own listing
// and optionally sorted by caption. The entries borrow their preset elements.
#include <cstdint>

#include "core/yarray.h"
#include "core/ystring.h"

class YCaptionListItem;
class YControl;
class YPresetable;
class YTextFilter;
class YXmlItem;

// The window's switches that decide the listing.
struct YPresetListView {
  // The presets carry names (favourites, search, repair and information need them).
  bool named = false;
  bool autoOpen = false;
  bool showFavouritesOnly = false;
  bool sortByName = false;
  // Asked for the entries' captions; null lists the "name" attribute.
  YPresetable* target = nullptr;
  // Its drawer measures the captions; null measures nothing.
  YControl* window = nullptr;
};

struct YPresetListing {
  // Names that were changed to make them unique; the tree must then be written back.
  int32_t repairs = 0;
  // The listed folder has sub-folders while the listing is recursive: rows cannot be
  // dragged to reorder then.
  bool hasSubfolders = false;
  int32_t columnWidth = 10;
};

// Whether the first preset found depth first carries "name"; false without presets.
bool HasNamedPresets(const YXmlItem& root);
// Every "Directory" element of the tree, at any depth.
int32_t CountPresetFolders(const YXmlItem& root);
// The next candidate of a name taken already: "" -> "X", a last letter A..Y goes up by one,
// anything else gets " A".
YString NextDuplicateName(const YString& name);

// Appends one entry per listed preset of folder (owned by entries' caller). isTopFolder
// says whether folder is the tree's top node; searchText is the search field's text
// (blanks are word separators, "|" separates alternatives).
YPresetListing ListFolderPresets(const YPresetListView& view, YXmlItem& folder, bool isTopFolder,
                                 const YString& searchText, YArray<YCaptionListItem*>& entries);
// One fill over the direct "preset" children of folder, or over every element below it
// with recursive; filter null lists without one. The number of repaired names.
int32_t FillPresetEntries(const YPresetListView& view, YXmlItem& folder, bool recursive,
                          const YTextFilter* filter, YArray<YCaptionListItem*>& entries,
                          int32_t& widest);
