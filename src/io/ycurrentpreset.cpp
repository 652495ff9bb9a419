#include "io/ycurrentpreset.h"

#include "core/yvariant.h"
#include "io/yarchive.h"
#include "io/yxmlitem.h"

void YCurrentPreset::Store(YArchive& archive) {
  YXmlItem* item = archive.item;
  if (item == nullptr) return;
  if (archive.IsStoring()) {
    if (!id.IsEmpty()) {
      YVariant value;
      value.SetText(id);
      item->SetAttribute(YHashedName("CurrentPresetID"), value);
    }
    return;
  }
  id = item->GetAttributeText(YHashedName("CurrentPresetID"), YString());
  if (item->HasAttribute(YHashedName("CurrentPresetName"))) {
    name = item->GetAttribute().ToString();
    return;
  }
  const int32_t tilde = id.FindLast(YString("~"), id.GetLength() - 1);
  name = tilde >= 0 ? id.Mid(tilde + 1, id.GetLength() - tilde - 1) : id;
}
