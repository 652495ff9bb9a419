#pragma once
// A resource library of pictures for the style tests: each picture is a PNG file made from
// a bitmap, and the library lists them by id as a style's resource file would.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gui/image/ybitmap.h"
#include "io/yresourcelibrary.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace styletest {

// (id, the bytes of its file)
using PictureList = std::vector<std::pair<std::string, std::string>>;

inline std::string PngBytes(const YBitmap& bitmap) {
  YMemoryStream png;
  bitmap.WritePng(png);
  return std::string(reinterpret_cast<const char*>(png.GetData()), static_cast<size_t>(png.GetSize()));
}

// The pictures one after the other in one block that the library owns, each a resource of
// its id.
inline void PackPictures(YResourceLibrary& library, const PictureList& pictures) {
  YXmlItem* list = library.GetOrAddSubItem(testutil::U("resources"));
  std::string block;
  for (const auto& [id, bytes] : pictures) {
    YXmlItem* item = list->AppendSubItem(testutil::U("resource"));
    item->SetAttribute("id", YVariant()).SetText(testutil::U(id));
    item->SetAttribute("offset", YVariant()).SetInt32(static_cast<int32_t>(block.size()));
    item->SetAttribute("size", YVariant()).SetInt32(static_cast<int32_t>(bytes.size()));
    block += bytes;
  }
  uint8_t* data = static_cast<uint8_t*>(std::malloc(block.size() + 1));
  std::memcpy(data, block.data(), block.size());
  library.SetData(data, static_cast<int64_t>(block.size()), false);
  library.BuildEntries();
}

}  // namespace styletest
