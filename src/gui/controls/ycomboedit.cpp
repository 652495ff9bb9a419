/*
 * Adds a drop-down of predefined texts to an edit. The items array is the lasting list, and the
 * popup's rows are rebuilt from it by FillDropDown, either when the popup is first made or when
 * SetItems runs later. The button and the Up and Down keys both lead to OpenDropDown, which
 * returns without waiting for a choice. The choice arrives through the popup's close event in
 * OnMenuClosed, which writes the row's text into the edit.
 */
#include "gui/controls/ycomboedit.h"

#include <climits>

#include "gui/controls/ybutton.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/layout/yguityperegistry.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/ywindowsystem.h"
#include "io/yxmlitem.h"
#include "plugin/yiconnames.h"

namespace {

using E = YControlEvent;

class ComboEditCreator : public YGuiTypeCreator {
 public:
  ComboEditCreator() : YGuiTypeCreator(YString::ConstructFromAscii("comboedit")) {}
  using YGuiTypeCreator::Create;
  void Create(YControl* parent, const YXmlItem& element, bool addToLayout) override {
    if (parent == nullptr) return;
    auto* combo = new YComboEdit(parent, element.GetAttributeText("name", YString()), YString());
    combo->LoadDescription(element);
    YGuiTypeRegistry::JoinLayout(parent, combo, element, addToLayout);
  }
};

}  // namespace

YComboEdit::YComboEdit(YControl* parentControl, const YString& controlName, const YString& initial)
    : YEdit(parentControl, controlName, initial, true) {
  YCaptionHandle arrow;
  MakeIconCaption(arrow, FindIconName(YString::ConstructFromAscii("downtriangle")), 5);
  menuButton = new YButton(this, YString::ConstructFromAscii("Menu"), arrow);
  menuButton->flags.useParentHelp = 1;
  menuButton->clickEvent.AddHandler(this, &YComboEdit::OnMenuButton);
  auto* side = new YSideLayout(this, YSideLayout::kRight);
  side->AddControl(menuButton);
}

// Defined here because the header only declares YPopupMenu, and unique_ptr needs the complete type
// to delete it.
YComboEdit::~YComboEdit() = default;

void YComboEdit::SetItems(const YStringArray& texts) {
  items.Clear();
  for (const YString& entry : texts) items.Add(entry);
  // Before the first opening there is no popup to update; OpenDropDown fills it from items when it
  // makes it.
  if (dropDown != nullptr) FillDropDown();
}

// Needs an existing dropDown, which both callers ensure.
void YComboEdit::FillDropDown() {
  YMenuItemSource* source = dynamic_cast<YMenuItemSource*>(dropDown->GetList()->GetSource());
  if (source == nullptr) return;
  // The source holds plain pointers, so the rows are deleted before Clear drops the only list of
  // them.
  for (YMenuItem* item : source->items) delete item;
  source->items.Clear();
  // Text items carry the command value 0: a chosen one leaves a result that is not negative.
  for (const YString& entry : items) dropDown->AddItem(new YMenuItem(entry, -1, 0, false));
  dropDown->GetList()->Refresh();
}

void YComboEdit::OpenDropDown() {
  if (GetWindowSystem() == nullptr) return;
  if (dropDown == nullptr) {
    // The owner stays null when the edit has no parent or the parent's window is not a
    // YWindowControl.
    YWindowControl* owner = parent != nullptr ? dynamic_cast<YWindowControl*>(parent->window) : nullptr;
    dropDown = std::make_unique<YPopupMenu>(owner, YString::ConstructFromAscii("DropDown"));
    dropDown->closeEvent.AddHandler(this, &YComboEdit::OnMenuClosed);
    FillDropDown();
  }
  // Done at every opening, not just the first, so the popup picks up a style the window has taken
  // on since.
  if (window != nullptr) dropDown->SetStyleFrom(window);
  dropDown->ShowMenuModeless();
}

void YComboEdit::OnMenuButton(YControlPositionArgs* args) {
  static_cast<void>(args);
  OpenDropDown();
}

void YComboEdit::OnMenuClosed(YEventArgs* args) {
  static_cast<void>(args);
  // A negative value means the menu closed without a choice. All text rows share the value 0, so
  // the chosen one is told by chosenItem, not by its value.
  if (dropDown == nullptr || dropDown->chosenValue < 0 || dropDown->chosenItem == nullptr) return;
  SetText(dropDown->chosenItem->GetText());
}

void YComboEdit::LoadDescription(const YXmlItem& element) {
  YEdit::LoadDescription(element);
  const YXmlItem* list = element.FindSubItem(YString::ConstructFromAscii("items"));
  // Without an "items" element the present texts stay, while an empty element reaches SetItems
  // with no texts and clears them.
  if (list == nullptr) return;
  const YString itemName = YString::ConstructFromAscii("item");
  YStringArray texts;
  for (const YXmlItem* child = list->subItems.first; child != nullptr; child = child->next) {
    // Element names match in any letter case, and other elements are skipped. An item without a
    // "text" attribute still adds an empty row.
    if (child->name.CompareNoCase(0, itemName, 0, INT_MAX) != 0) continue;
    texts.Add(child->GetAttributeText("text", YString()));
  }
  SetItems(texts);
}

void YComboEdit::StoreHelpInfo(YXmlItem& page) const {
  YEdit::StoreHelpInfo(page);
  YVariant v;
  v.SetText(YString::ConstructFromAscii("Combo-edit"));
  page.SetAttribute("controlname", v);
  v.SetText(YString::ConstructFromAscii(
      "Combo-edit control is editable like a normal editor, however you can use button located "
      "on the right-hand side to show a menu containing the predefined values."));
  page.SetAttribute("control", v);
  YXmlItem* line = page.AppendSubItem(YString::ConstructFromAscii("controlitem"));
  line->value.SetText(YString::ConstructFromAscii(
      "<control>Up, Down or Space key</control> or a click on the button shows the menu."));
}

int32_t YComboEdit::ProcessEvent(YControlEvent& event) {
  if (event.key == E::kVkUp || event.key == E::kVkDown) {
    if (event.type == E::kKeyDown) {
      OpenDropDown();
      return 1;
    }
    // The release is consumed along with the press, so the edit never sees half of a keystroke
    // whose other half opened the menu.
    if (event.type == E::kKeyUp) return 1;
  }
  return YEdit::ProcessEvent(event);
}

YGuiTypeCreator* MakeComboEditCreator() { return new ComboEditCreator(); }
