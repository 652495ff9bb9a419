// Menu items and the source that owns them.
#include "gui/controls/ypopupmenu.h"

#include <algorithm>

#include "io/yxmlescaper.h"

namespace {

YString Concat(const char* a, const YString& b, const char* c) {
  YString out = YString::ConstructFromAscii(a);
  out.Append(b);
  out.Append(YString::ConstructFromAscii(c));
  return out;
}

}  // namespace

YMenuItem::YMenuItem(const YString& text, const YString& description, int32_t iconIndex,
                     int64_t itemValue)
    : value(itemValue), icon(iconIndex) {
  // The caption is escaped, so "<" and "&" show literally; the description is markup.
  YString markup = Concat("<b>", EscapeXmlText(text), "</b>");
  if (!description.IsEmpty()) markup.Append(Concat("<p><alpha value=128>", description, ""));
  caption.Edit().SetRichTextMarkup(markup);
}

YMenuItem::YMenuItem(const YString& text, int32_t iconIndex, int64_t itemValue, bool bold)
    : value(itemValue), icon(iconIndex) {
  if (bold) {
    caption.Edit().SetRichTextMarkup(Concat("<b>", EscapeXmlText(text), "</b>"));
  } else {
    caption.Edit().SetText(text);
  }
}

YMenuItem::YMenuItem(const YCaptionHandle& shared, int64_t itemValue) : value(itemValue) {
  caption = shared;
}

YMenuItem::~YMenuItem() {
  if (ownsSubmenu != 0) delete submenu;
}

void YMenuItem::SetSubmenu(YPopupMenu* menu, bool owned) {
  if (menu == submenu) {
    ownsSubmenu = owned ? 1 : 0;
    return;
  }
  if (ownsSubmenu != 0) delete submenu;
  submenu = menu;
  ownsSubmenu = owned ? 1 : 0;
}

YMenuItemSource::~YMenuItemSource() {
  for (YMenuItem* item : items) delete item;
}

int32_t YMenuItemSource::IndexOf(YListItem* item) {
  for (int32_t i = 0; i < items.GetCount(); ++i) {
    if (static_cast<YListItem*>(items[i]) == item) return i;
  }
  return -1;
}

bool YMenuItemSource::MoveItem(int32_t from, int32_t to) {
  MoveArrayEntry(items, from, to);
  return true;
}

int32_t ShowMenuEntriesOrNone(YControl* control, const YArray<YMenuEntry>& entries) {
  YWindowControl* requester =
      control != nullptr ? dynamic_cast<YWindowControl*>(control->window) : nullptr;
  YPopupMenu menu(requester, YString());
  if (control != nullptr && control->window != nullptr) menu.SetStyleFrom(control->window);
  for (const YMenuEntry& entry : entries) {
    if (entry.command < 0) {
      menu.AddSeparator();
      continue;
    }
    // The entry's command is the item's value.
    menu.AddItem(new YMenuItem(entry.caption, entry.tooltip, entry.icon, entry.command));
  }
  if (menu.ShowMenuModal() != YPopupMenu::kChosen) return -1;
  return static_cast<int32_t>(menu.chosenValue);
}

int32_t ShowMenuEntries(YControl* control, const YArray<YMenuEntry>& entries) {
  return std::max(ShowMenuEntriesOrNone(control, entries), 0);
}
