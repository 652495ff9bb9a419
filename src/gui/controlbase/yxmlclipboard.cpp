#include "gui/controlbase/yxmlclipboard.h"

#include "core/yexception.h"
#include "core/ymemorybuffer.h"
#include "gui/window/ywindowsystem.h"
#include "io/ystream.h"

namespace {

YWindowSystem& ClipboardSystem() {
  YWindowSystem* system = GetWindowSystem();
  if (system == nullptr) ThrowYException(YString("Error opening system clipboard."));
  return *system;
}

}  // namespace

void CopyXmlToClipboard(const YXmlItem& item, bool asCompressedText) {
  YWindowSystem& system = ClipboardSystem();
  if (asCompressedText) {
    system.SetClipboardText(YXmlItem::SaveToText(item));
    return;
  }
  YMemoryStream data;
  YXmlItem::WriteXml(item, data, false, false);
  YMediumString text;
  text.AssignUtf8(data.GetData(), data.GetSize());
  system.SetClipboardText(YString(text));
}

void PasteXmlFromClipboard(YXmlItem& item) {
  item.Clear();
  item.name = YString();
  const YString text = ClipboardSystem().GetClipboardText();
  if (text.IsEmpty()) return;
  YMemoryBuffer bytes = YString::ToUtf8(text, false);
  YMemoryStream data;
  data.Attach(bytes.data, bytes.size);
  try {
    YXmlItem::Load(item, data);
  } catch (...) {
    bytes.Free();
    throw;
  }
  bytes.Free();
}
