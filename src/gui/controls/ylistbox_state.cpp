// The list box's description attributes, its "listbox" item list, its help page and the
// window state that finds the current, checked and selected items again by name.
#include <climits>

#include "gui/controls/ylistbox.h"
#include "gui/layout/yguityperegistry.h"
#include "gui/window/ywindowstate.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"

namespace {

// The description reader, the state writer and the state reader share this name. As a
// function-local static it is built on the first call, so it doesn't depend on the order in which
// other files' statics are set up.
const YString& ItemName() {
  static const YString name = YString::ConstructFromAscii("item");
  return name;
}

// The casts are needed because the bit operations promote to int. Other bits keep their value:
// options 5 with bit 2 turned on gives 7, and turning bit 4 off again gives 3.
void SetOption(uint8_t& options, uint8_t bit, bool on) {
  options = on ? static_cast<uint8_t>(options | bit) : static_cast<uint8_t>(options & ~bit);
}

// An absent attribute leaves the bit as it was, so defaults survive. GetAttribute takes no key and
// relies on the HasAttribute call just before it, so keep the two together.
void ReadFlag(const YXmlItem& element, const YHashedName& key, uint8_t& options, uint8_t bit) {
  if (element.HasAttribute(key)) SetOption(options, bit, element.GetAttribute().ToBool() != 0);
}

void WriteInt(YXmlItem& item, const YHashedName& key, int32_t value) {
  YVariant v;
  v.SetInt32(value);
  item.SetAttribute(key, v);
}

void WriteText(YXmlItem& item, const YHashedName& key, const YString& text) {
  YVariant v;
  v.SetText(text);
  item.SetAttribute(key, v);
}

class ListBoxCreator : public YGuiTypeCreator {
 public:
  ListBoxCreator() : YGuiTypeCreator(YString::ConstructFromAscii("listbox")) {}
  using YGuiTypeCreator::Create;
  void Create(YControl* parent, const YXmlItem& element, bool addToLayout) override {
    if (parent == nullptr) return;
    auto* list = new YListBox(parent, element.GetAttributeText("name", YString()));
    // The empty pointer source goes in before the description is read, so LoadDescriptionWithItems
    // finds it and fills it instead of making another.
    list->SetSource(new YPointerListSource(true), true);
    list->LoadDescriptionWithItems(element);
    YGuiTypeRegistry::JoinLayout(parent, list, element, addToLayout);
  }
};

}  // namespace

void YListBox::LoadDescription(const YXmlItem& element) {
  YScrollView::LoadDescription(element);
  ReadFlag(element, "multiselect", options, kMultiSelect);
  ReadFlag(element, "selectonmove", options, kSelectOnMove);
  ReadFlag(element, "itemmovable", options, kItemMovable);
  if (element.HasAttribute("columncount")) columnCount = element.GetAttribute().ToInt();
  if (element.HasAttribute("columnwidth")) columnWidth = element.GetAttribute().ToInt();
  ReadFlag(element, "computecolumncount", options, kComputeColumns);
  if (element.HasAttribute("selected")) SetCurrentItem(element.GetAttribute().ToInt(), false);
}

// Only attributes present in the element are applied; for the others the item keeps the state it
// already had.
void YListBox::ReadItemDescription(YListItem& item, const YXmlItem& element) {
  if (element.HasAttribute("check")) item.SetCheck(element.GetAttribute().ToInt());
  if (element.HasAttribute("hascheckbox")) item.SetHasCheckBox(element.GetAttribute().ToBool() != 0);
  if (element.HasAttribute("enabled")) item.SetSelectable(element.GetAttribute().ToBool() != 0);
  if (element.HasAttribute("selected")) item.SetSelected(element.GetAttribute().ToBool() != 0);
}

void YListBox::LoadDescriptionWithItems(const YXmlItem& element) {
  LoadDescription(element);
  options |= kOwnsSource;
  // The cast gives null both for a missing source and for one of another type, and either is
  // replaced by a new pointer source. An existing pointer source is kept, so new items are
  // appended to those already in it.
  auto* pointers = dynamic_cast<YPointerListSource*>(source);
  if (pointers == nullptr) {
    pointers = new YPointerListSource(true);
    SetSource(pointers, true);
  }
  for (const YXmlItem* child = element.subItems.first; child != nullptr; child = child->next) {
    if (child->name.CompareNoCase(0, ItemName(), 0, INT_MAX) != 0) continue;
    auto* item = new YDescriptionListItem();
    item->caption.Edit().ReadXml(*child);
    ReadItemDescription(*item, *child);
    pointers->Add(item);
  }
  // LoadDescription has already tried this index, but before the items were added. With an empty
  // source, "selected" 2 was outside the items and did nothing; now it can take effect.
  if (element.HasAttribute("selected")) SetCurrentItem(element.GetAttribute().ToInt(), false);
  // Only the lowest bit counts: 1 or 3 shows the check boxes, 2 or 0 hides them.
  if (element.HasAttribute("checkboxes"))
    SetOption(viewOptions, kItemChecks, (element.GetAttribute().ToInt() & 1) != 0);
  Refresh();
}

int32_t YListBox::FindItemByName(const YString& text) const {
  const int32_t count = GetCount();
  // The count test must come before the access to item 0. That first item answers for the whole
  // list: if it has no name, no search is made.
  if (text.IsEmpty() || count <= 0 || !source->GetItem(0)->HasName()) return -1;
  for (int32_t i = 0; i < count; ++i) {
    // With duplicate names, or names that differ only in case, the lowest index wins.
    if (source->GetItem(i)->GetName().CompareNoCase(0, text, 0, INT_MAX) == 0) return i;
  }
  return -1;
}

// The page reflects the options at the time of the call: the dragging line and the Ctrl and Shift
// lines appear only when those features are on.
void YListBox::StoreHelpInfo(YXmlItem& page) const {
  WriteText(page, "controlname",
            YString::ConstructFromAscii(IsMultiSelect() ? "Multi-selection listbox" : "Listbox"));
  auto line = [&page](const char* text) {
    YXmlItem* item = page.AppendSubItem(YString::ConstructFromAscii("controlitem"));
    item->value.SetText(YString::ConstructFromAscii(text));
  };
  line("<control>Left mouse button</control> selects an item. If you click on a check-box, the "
       "item will be checked/unchecked.");
  if ((options & kItemMovable) != 0) {
    line("<control>Left mouse button drag</control> changes the order of items by moving the "
         "selected item(s).");
  }
  line("<control>Mouse-wheel</control> scrolls the view.");
  line("<control>Arrow keys</control>, <control>Page Up</control> and <control> Page "
       "Down</control> move the selection.");
  line("<control>Space</control> checks or unchecks the selected item(s).");
  line("<control>Home</control> key selects the first item, <control>End</control> selects the "
       "last one.");
  if (IsMultiSelect()) {
    line("<control>Click with Ctrl</control> inverts the items selection state.");
    line("<control>Click with Shift</control> selects all items from the clicked one to the "
         "selected one.");
  }
}

// The result tells whether anything was written, by the base class or here. State is keyed by
// name, not index, so it still fits after items are reordered.
bool YListBox::SaveWindowState(YXmlItem& state) {
  bool wrote = YScrollView::SaveWindowState(state);
  const int32_t count = GetCount();
  if (count <= 0 || !source->GetItem(0)->HasName()) return wrote;
  if (YListItem* item = GetItem(*current)) {
    const YString itemName = item->GetName();
    if (!itemName.IsEmpty()) {
      WriteText(state, "selected", itemName);
      wrote = true;
    }
  }
  if (!ShowsChecks() && !IsMultiSelect()) return wrote;
  for (int32_t i = 0; i < count; ++i) {
    YListItem* item = source->GetItem(i);
    const YString itemName = item->GetName();
    // A check value counts only while check boxes are shown, and a selection only in multi-select
    // mode, so hidden state is not saved.
    const int32_t check = ShowsChecks() ? item->GetCheck() : 0;
    const bool selected = IsMultiSelect() && item->IsSelected();
    // Unchecked, unselected items get no entry. That loses nothing, since LoadWindowState clears
    // every item before it applies the entries.
    if (itemName.IsEmpty() || (check == 0 && !selected)) continue;
    YXmlItem* entry = state.AppendSubItem(ItemName());
    WriteText(*entry, "id", itemName);
    if (check != 0) WriteInt(*entry, "check", check);
    if (selected) WriteInt(*entry, "selected", 1);
    wrote = true;
  }
  return wrote;
}

void YListBox::LoadWindowState(const YXmlItem& state) {
  YScrollView::LoadWindowState(state);
  const int32_t count = GetCount();
  if (count <= 0 || !source->GetItem(0)->HasName()) return;
  // Checks and selection set by code stay unless the state holds this list's own entries.
  const bool hasEntries = state.HasAttribute("selected") || state.HasSubItem(ItemName());
  if (!hasEntries) return;
  for (int32_t i = 0; i < count; ++i) {
    source->GetItem(i)->SetCheck(0);
    source->GetItem(i)->SetSelected(false);
  }
  Invalidate();
  // The attribute is looked up again because GetAttribute below reads the one found last.
  if (state.HasAttribute("selected")) {
    const int32_t found = FindItemByName(state.GetAttribute().ToString());
    // The current item is restored before the entries, so for the items they name the entries have
    // the last word. A name that is no longer in the list leaves the current item alone.
    if (found >= 0) SetCurrentItem(found, true);
  }
  if (!ShowsChecks() && !IsMultiSelect()) return;
  for (const YXmlItem* entry = state.subItems.first; entry != nullptr; entry = entry->next) {
    if (entry->name.CompareNoCase(0, ItemName(), 0, INT_MAX) != 0) continue;
    const int32_t found = FindItemByName(entry->GetAttributeText("id", YString()));
    // An entry whose item has gone gives index -1, and the null test below then skips it.
    YListItem* item = GetItem(found);
    if (item == nullptr) continue;
    if (ShowsChecks() && item->HasCheckBox()) {
      // An entry saved only for its selection has no "check", so the default 0 leaves that item
      // unchecked.
      SetItemCheck(found, yxml::ReadInt(*entry, "check", 0), true);
    }
    if (IsMultiSelect()) {
      // Likewise, an entry with "check" 1 but no "selected" checks its item and deselects it.
      SetItemSelected(found, entry->HasAttribute("selected") && entry->GetAttribute().ToInt() != 0,
                      true);
    }
  }
}

YGuiTypeCreator* MakeListBoxCreator() { return new ListBoxCreator(); }
