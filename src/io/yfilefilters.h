#pragma once
// File-type filters: lists of display names with the extensions each one stands for, as the
// file lists and the file selector take them.
#include <cstdint>

#include "core/yarray.h"
#include "core/ystring.h"

// One file type: its display name and its extensions (without the dot), sorted with the
// folded comparison so that they can be searched by bisection.
struct YFileFilter {
  // The extensions come as one text with ';' between them ("wav;aif;aiff"); empty fields
  // stay as empty extensions, and an empty text gives no extensions at all.
  YFileFilter(const YString& newName, const YString& newExtensions);

  YString name;
  YStringArray extensions;
};

class YFileFilters {
 public:
  YFileFilters() = default;
  // Deletes every filter and frees the list.
  virtual ~YFileFilters();
  YFileFilters(const YFileFilters&) = delete;
  YFileFilters& operator=(const YFileFilters&) = delete;

  // True when the extension of the name is one of a filter's extensions (without regard to
  // case and accents), or when a filter of the list has no extensions at all (it stands for
  // every file). False otherwise, also for an empty list.
  virtual bool Matches(const YString& name) const;

  // Appends a filter made of the display name and the extensions, given as one text with
  // ';' between them ("wav;aif;aiff"). An empty text gives a filter with no extensions.
  void Add(const YString& name, const YString& extensions);

  YOwnedPointerArray<YFileFilter> filters;
};
