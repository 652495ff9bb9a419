#include "gui/controls/ycaptionlistitem.h"

#include "core/yfold.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/ycontrolpainter.h"
#include "gui/draw/ydrawer.h"

void YListItemData::Clear() {
  if (kind == kOwned && destroy != nullptr) destroy(pointer);
  kind = kNone;
  pointer = nullptr;
  destroy = nullptr;
}

void YListItemData::Borrow(void* borrowed) {
  Clear();
  kind = kBorrowed;
  pointer = borrowed;
}

YCaptionListItem::YCaptionListItem() {
  YCaption& made = caption.Edit();
  made.options |= 0x10;
  made.alignment = 1;
}

YCaptionListItem::YCaptionListItem(const YString& captionText) : YCaptionListItem() {
  caption.Edit().SetText(captionText);
}

int32_t YCaptionListItem::GetHeight(YControl* list, int32_t width, bool current) {
  if (width < 1) return YBasicListItem::GetHeight(list, width, current);
  YCaption* shown = caption.Get();
  if (shown == nullptr || list == nullptr) return 0;
  YControlPainter* painter = list->window != nullptr ? list->window->GetPainter() : nullptr;
  if (painter == nullptr) return 0;
  YDrawer* drawer = painter->CreateDrawer(list);
  const int32_t height = shown->GetHeightForWidth(caption, *drawer, width, nullptr);
  painter->ReleaseDrawer(list, drawer);
  return height;
}

int32_t YCaptionListItem::Compare(YCaptionListItem& other) {
  return CompareFoldedTexts(GetText(), other.GetText());
}

int32_t YCaptionListItem::CompareText(const YString& other) {
  return CompareFoldedTexts(GetText(), other);
}
