// Menu items and the source that owns them.
#include "gui/controls/ypopupmenu.h"

#include <algorithm>

#include "core/yformatter.h"
#include "gui/window/yinformationwindow.h"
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
  // One table row: the icon cell (there, empty, also without an icon, so that the texts of
  // a menu line up) and the caption, escaped so that "<" and "&" show literally, with the
  // description under it as dimmed markup.
  const YString row = YFormatter(YString(
      "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX "
      "fillalpha=50 padding=3><center>{0}</center></td><td valign=center autosize=1><left>"
      "<b>{1}</b>{2}</td></tr>"))
                          .Arg(FormatMenuIconMarkup(iconIndex))
                          .Arg(EscapeXmlText(text))
                          .Arg(description.IsEmpty() ? YString() : Concat("<p><alpha value=128>", description, ""))
                          .GetText();
  YCaption& edited = caption.Edit();
  edited.SetRichTextMarkup(row);
  // The rows paint their markup; whoever reads a row's text (a combo box takes the chosen
  // row's) finds the caption itself.
  edited.text = text;
}

YMenuItem::YMenuItem(const YString& text, int32_t iconIndex, int64_t itemValue, bool bold)
    : value(itemValue), icon(iconIndex) {
  YCaption& edited = caption.Edit();
  edited.SetRichTextMarkup(FormatMenuItemMarkup(text, iconIndex, bold));
  edited.text = text;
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
    // The entry's command is the item's value; an entry with a description gets the rich
    // row with the dimmed line, one without the plain icon-and-text row.
    if (entry.tooltip.IsEmpty()) {
      menu.AddItem(new YMenuItem(entry.caption, entry.icon, entry.command, entry.marked));
    } else {
      menu.AddItem(new YMenuItem(entry.caption, entry.tooltip, entry.icon, entry.command));
    }
  }
  if (menu.ShowMenuModal() != YPopupMenu::kChosen) return -1;
  return static_cast<int32_t>(menu.chosenValue);
}

int32_t ShowMenuEntries(YControl* control, const YArray<YMenuEntry>& entries) {
  return std::max(ShowMenuEntriesOrNone(control, entries), 0);
}
