/*
 * Builds the state byte, row height and caption a list asks of an item, and deletes, searches and
 * reorders the items of a pointer array. Heights are measured with a drawer from the painter of
 * the list's window, so they are 0 while the list has none.
 */
#include "gui/controls/ylistitem.h"

#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/ycontrolpainter.h"
#include "gui/draw/ydrawer.h"

YBasicListItem::YBasicListItem(const YString& text) { caption.Edit().SetText(text); }

void YBasicListItem::GetState(uint8_t& state) {
  // Only the low two bits of check go in: check 2 on a selectable, selected item with a check box
  // gives 2 + 4 + 8 + 32 = 46.
  state = static_cast<uint8_t>(check & kListItemCheckMask);
  if (selectable != 0) state |= kListItemSelectable;
  if (selected != 0) state |= kListItemSelected;
  if (reserved != 0) state |= kListItemReserved;
  if (hasCheckBox != 0) state |= kListItemHasCheckBox;
}

int32_t YBasicListItem::GetHeight(YControl* list, int32_t width, bool current) {
  static_cast<void>(width);
  static_cast<void>(current);
  YCaption* text = caption.Get();
  if (text == nullptr || list == nullptr) return 0;
  YControlPainter* painter = list->window != nullptr ? list->window->GetPainter() : nullptr;
  if (painter == nullptr) return 0;
  YDrawer* drawer = painter->CreateDrawer(list);
  const int32_t height = text->GetHeight(caption, *drawer);
  painter->ReleaseDrawer(list, drawer);
  return height;
}

YCaptionHandle YBasicListItem::GetCaption(YControl* list, uint8_t state) {
  static_cast<void>(list);
  static_cast<void>(state);
  return caption;
}

YString YBasicListItem::GetText() {
  YString text;
  YSharedCaption::GetText(caption, text);
  return text;
}

YPointerListSource::~YPointerListSource() {
  if (!owns) return;
  for (YListItem* item : items) delete item;
}

int32_t YPointerListSource::IndexOf(YListItem* item) {
  for (int32_t i = 0; i < items.GetCount(); ++i) {
    if (items[i] == item) return i;
  }
  return -1;
}

bool YPointerListSource::MoveItem(int32_t from, int32_t to) {
  // Indexes out of range are clamped: moving 0 to 9 in A, B, C gives B, C, A.
  MoveArrayEntry(items, from, to);
  return true;
}
