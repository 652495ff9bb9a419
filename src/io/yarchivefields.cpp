/*
 * Moves single settings between fields and XML attributes, in the direction the archive gives.
 * Storing wraps the value in a YVariant and sets it on the item; loading goes through the yxml
 * readers with the same key and fallback, so a value left out at its default comes back as that
 * default. The Store functions need an archive with a non-null item; TransferIndexFlag accepts a
 * null one.
 */
#include "io/yarchivefields.h"

#include <cmath>

#include "core/ystring.h"
#include "core/yvariant.h"

void StoreDoubleAttribute(YArchive& archive, const YXmlKey& key, double& value,
                          double fallback) {
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    // With a fallback of 0.5, a value of 0.5 + 1e-12 is left out and loads as exactly 0.5.
    if (std::fabs(value - fallback) >= kArchiveDoubleTolerance) {
      SetDoubleAttribute(item, key, value);
    }
  } else {
    value = yxml::ReadDouble(item, key, fallback);
  }
}

void StoreBoolAttribute(YArchive& archive, const YXmlKey& key, bool& value, bool fallback) {
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    if (value != fallback) SetBoolAttribute(item, key, value);
  } else {
    value = yxml::ReadBool(item, key, fallback);
  }
}

void StoreIntAttribute(YArchive& archive, const YXmlKey& key, int32_t& value,
                       int32_t fallback) {
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    if (value != fallback) SetIntAttribute(item, key, value);
  } else {
    value = yxml::ReadInt(item, key, fallback);
  }
}

void SetDoubleAttribute(YXmlItem& item, const YXmlKey& key, double value) {
  YVariant v;
  v.SetDouble(value);
  item.SetAttribute(key, v);
}

void SetIntAttribute(YXmlItem& item, const YXmlKey& key, int32_t value) {
  YVariant v;
  v.SetInt32(value);
  item.SetAttribute(key, v);
}

void SetBoolAttribute(YXmlItem& item, const YXmlKey& key, bool value) {
  YVariant v;
  v.SetInt8(value ? 1 : 0);
  item.SetAttribute(key, v);
}

void SetTextAttribute(YXmlItem& item, const YXmlKey& key, const YString& text) {
  YVariant v;
  v.SetText(text);
  item.SetAttribute(key, v);
}

void SetTextAttribute(YXmlItem& item, const YXmlKey& key, const char* text) {
  SetTextAttribute(item, key, YString::ConstructFromAscii(text));
}

void YArchive::TransferIndexFlag() {
  if (IsStoring()) {
    if (item == nullptr) return;
    SetBoolAttribute(*item, "#", true);
    flags |= HashKeys;
    return;
  }
  // Loading must also clear a flag left from before: "#" = 3 sets HashKeys, while "#" = 2, a
  // missing "#" or a null item removes it.
  const bool marked = item != nullptr && (yxml::ReadInt(*item, "#", 0) & 1) != 0;
  flags = static_cast<uint8_t>(marked ? flags | HashKeys : flags & ~HashKeys);
}

YString NumberedName(const char* prefix, int32_t n) {
  YString name = YString::ConstructFromAscii(prefix);
  name.Append(YString::FromInteger(n));
  return name;
}

double GetNumberedEntry(const YXmlItem& item, const YString& name, double fallback) {
  static const YHashedName kValue("value");
  if (const YXmlItem* child = item.FindSubItem(name)) {
    // Called for its throw alone: GetAttributeText below would quietly turn a missing "value" into
    // the empty text.
    child->GetRequiredAttribute(kValue);
    return child->GetAttributeText(kValue, YString()).ToDouble();
  }
  const YHashedName key(name);
  return item.HasAttribute(key) ? item.GetAttributeText(key, YString()).ToDouble() : fallback;
}
