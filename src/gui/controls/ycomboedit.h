#pragma once
// An edit with a button on its right that drops down a menu of predefined texts: choosing one
// puts its text into the edit, and any other text may still be typed. Up and Down open the
// menu too.
//
// The drop-down is a popup window: it is made when it first opens, so that a combo edit can
// be built (and described) where no window system runs yet.
#include <cstdint>
#include <memory>

#include "core/yarray.h"
#include "core/ystring.h"
#include "gui/controls/yedit.h"

class YButton;
class YPopupMenu;
class YXmlItem;

class YComboEdit : public YEdit {
 public:
  YComboEdit(YControl* parent, const YString& name, const YString& text);
  ~YComboEdit() override;

  // Replaces the predefined texts.
  void SetItems(const YStringArray& texts);
  const YStringArray& GetItems() const { return items; }
  // Shows the drop-down at the pointer, without a modal loop.
  void OpenDropDown();
  YPopupMenu* GetDropDown() const { return dropDown.get(); }
  YButton* GetMenuButton() const { return menuButton; }

  // The edit's attributes, then the texts of the "item" elements of its "items" element.
  void LoadDescription(const YXmlItem& element) override;
  void StoreHelpInfo(YXmlItem& help) const;
  int32_t ProcessEvent(YControlEvent& event) override;

 private:
  void FillDropDown();
  void OnMenuButton(YControlPositionArgs* args);
  void OnMenuClosed(YEventArgs* args);

  YStringArray items;
  std::unique_ptr<YPopupMenu> dropDown;
  YButton* menuButton = nullptr;
};

class YGuiTypeCreator;
YGuiTypeCreator* MakeComboEditCreator();
