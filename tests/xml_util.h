#pragma once
// Test helpers for looking at the items that Store operations write.
#include <string>
#include <vector>

#include "io/yxmlitem.h"
#include "text_util.h"

namespace testutil {

// The attribute keys of an item, in the order they were written.
inline std::vector<std::string> AttributeNames(const YXmlItem& item) {
  std::vector<std::string> names;
  for (const YXmlAttribute* a = item.attributes.first; a != nullptr; a = a->next) {
    names.push_back(S(YString(a->key.name)));
  }
  return names;
}

}  // namespace testutil
