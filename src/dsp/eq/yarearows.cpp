#include "dsp/eq/yarearows.h"

#include <charconv>
#include <cmath>
#include <memory>

#include "core/ycolor.h"
#include "core/yfold.h"
#include "core/yvariant.h"
#include "io/yarchive.h"
#include "io/yarchivefields.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"

namespace {

const YXmlKey kKeyValue("value");
const YXmlKey kKeyColor("Color");
const YXmlKey kKeyEnabled("Enabled");
const YXmlKey kKeyRow("Row");
const YXmlKey kKeyHeight("Height");
const YXmlKey kKeyName("Name");
const YXmlKey kKeyRowHeight("RowHeight");
const YXmlKey kKeyFromTop("FromTop");
const YXmlKey kKeyInvertRows("InvertRows");
const YXmlKey kKeyMaximizeRows("MaximizeRows");
const YXmlKey kKeyAlpha("Alpha");
const YXmlKey kKeyBorderAlpha("BorderAlpha");

// The defaults a load falls back to and a store compares with. MaximizeRows is on in a new
// display but off in a stored one that does not mention it.
constexpr int32_t kDefaultRowHeight = 20;
constexpr double kDefaultAlpha = 0.5;
constexpr double kDefaultBorderAlpha = 1.0;

// A frequency edge in the stored form of its value object: the "value" attribute of the
// child, as text with 10 significant digits, left out at the default; a load clamps it into
// the edge range.
void StoreEdge(YArchive& archive, double& value) {
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    if (std::fabs(value - YAreaRow::kDefaultEdge) >= kArchiveDoubleTolerance) {
      char text[32];
      const auto result =
          std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 10);
      *result.ptr = '\0';
      SetTextAttribute(item, kKeyValue, text);
    }
    return;
  }
  value = yxml::ReadDouble(item, kKeyValue, YAreaRow::kDefaultEdge);
  // Also takes a NaN to the lower edge.
  if (!(value >= YAreaRow::kMinEdge)) value = YAreaRow::kMinEdge;
  if (value > YAreaRow::kMaxEdge) value = YAreaRow::kMaxEdge;
}

}  // namespace

YAreaRow::YAreaRow() : Name("Undefined") {}

YAreaRow::~YAreaRow() = default;

void YAreaRow::Store(YArchive& archive) {
  YXmlItem& item = *archive.item;
  // A load adds a missing child empty, which takes the edge back to its default.
  YArchive minArchive = archive.ForSubItem("Min");
  StoreEdge(minArchive, Min);
  YArchive maxArchive = archive.ForSubItem("Max");
  StoreEdge(maxArchive, Max);

  if (archive.IsStoring()) {
    SetTextAttribute(item, kKeyColor, ColorToHexText(Color));
    SetIntAttribute(item, kKeyEnabled, Flags);
    SetIntAttribute(item, kKeyRow, Row);
    SetIntAttribute(item, kKeyHeight, Height);
    SetTextAttribute(item, kKeyName, Name);
    return;
  }
  Color = HexTextToColor(item.GetAttributeText(kKeyColor, YString()));
  Flags = static_cast<uint8_t>(yxml::ReadInt(item, kKeyEnabled, 1));
  if (item.HasAttribute(kKeyRow)) Row = item.GetAttribute().ToInt();
  if (item.HasAttribute(kKeyHeight)) Height = item.GetAttribute().ToInt();
  if (item.HasAttribute(kKeyName)) Name = item.GetAttribute().ToString();
}

void YAreaRows::TransferAreaRows(YArchive& archive, const char* name, bool replace) {
  YXmlItem& item = *archive.item;
  const YString childName = YString::ConstructFromAscii(name);
  if (archive.IsStoring()) {
    for (YAreaRow* row : Items) {
      YArchive child = archive.ForChild(item.AppendSubItem(childName));
      row->Store(child);
    }
    return;
  }
  if (replace) Items.Clear();
  for (YXmlItem* sub = item.subItems.first; sub != nullptr; sub = sub->next) {
    if (CompareFoldedTexts(sub->name, childName) != 0) continue;
    auto row = std::make_unique<YAreaRow>();
    YArchive child = archive.ForChild(sub);
    row->Store(child);
    Items.Add(row.get());
    row.release();
  }
}

void YAreaRows::StoreAreas(YArchive& archive) {
  YLock lock(&Lock, true, true);
  TransferAreaRows(archive, "Item", true);
  StoreIntAttribute(archive, kKeyRowHeight, RowHeight, kDefaultRowHeight);
  StoreBoolAttribute(archive, kKeyFromTop, FromTop, false);
  StoreBoolAttribute(archive, kKeyInvertRows, InvertRows, false);
  StoreBoolAttribute(archive, kKeyMaximizeRows, MaximizeRows, false);
  StoreDoubleAttribute(archive, kKeyAlpha, Alpha, kDefaultAlpha);
  StoreDoubleAttribute(archive, kKeyBorderAlpha, BorderAlpha, kDefaultBorderAlpha);
}
