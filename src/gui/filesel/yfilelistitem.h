#pragma once
// An item of a file list that carries a file's name as its text, found and ordered by that
// name the way people read numbered files ("take 2" before "take 10").
#include <cstdint>

#include "core/ystring.h"
#include "gui/controls/ylistitem.h"

class YFileListItem : public YBasicListItem {
 public:
  explicit YFileListItem(const YString& fileName) : YBasicListItem(fileName), name(fileName) {}

  YString GetText() override { return name; }
  // Below 0, 0 or above 0 as the name sorts before, with or after text, digits by number.
  virtual int32_t CompareText(const YString& text);

  YString name;
};
