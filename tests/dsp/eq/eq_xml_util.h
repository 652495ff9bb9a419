#pragma once
// Small XML fixtures for the EQ store tests: trees from XML text and readable attributes.
#include <string>
#include <vector>

#include "core/ystring.h"
#include "core/yvariant.h"
#include "io/yarchive.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace eqtest {

// item becomes the root element of the XML text.
inline void ParseXml(YXmlItem& item, const std::string& text) {
  const std::string full = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + text;
  YMemoryStream stream;
  stream.Write(full.data(), static_cast<int64_t>(full.size()));
  stream.Seek(0, 0);
  YXmlItem::ReadXml(item, stream);
}

inline YArchive Storing(YXmlItem& item) { return YArchive{YArchive::Storing, &item}; }
inline YArchive Loading(YXmlItem& item) { return YArchive{0, &item}; }

// Loads target (anything with a Store operation) from the XML text.
template <typename T>
void Load(T& target, const std::string& xml) {
  YXmlItem item;
  ParseXml(item, xml);
  YArchive archive = Loading(item);
  target.Store(archive);
}

// The attribute's text, or "-" when the item has none of that name.
inline std::string Attr(const YXmlItem& item, const char* key) {
  const YXmlKey k(YString::ConstructFromAscii(key));
  if (!item.HasAttribute(k)) return "-";
  return testutil::S(item.GetAttribute().ToString());
}

inline std::vector<std::string> AttributeNames(const YXmlItem& item) {
  std::vector<std::string> names;
  for (const YXmlAttribute* a = item.attributes.first; a != nullptr; a = a->next) {
    names.push_back(testutil::S(YString(a->key.name)));
  }
  return names;
}

inline std::vector<std::string> ChildNames(const YXmlItem& item) {
  std::vector<std::string> names;
  for (const YXmlItem* c = item.subItems.first; c != nullptr; c = c->next) {
    names.push_back(testutil::S(c->name));
  }
  return names;
}

inline YXmlItem& Child(YXmlItem& item, const char* name) {
  return item.GetRequiredSubItem(YString::ConstructFromAscii(name));
}

}  // namespace eqtest
