#include "gui/controls/ycontextmenu.h"

#include "gui/controls/ypopupmenu.h"
#include "gui/window/ycontrolwindow.h"

YContextMenuObject::YContextMenuObject() {
  releaseEvent_.AddHandler(this, &YContextMenuObject::OnReleaseClosedMenu);
}

YContextMenuObject::~YContextMenuObject() {
  // The menus go before the events that point back at this object.
  contextMenu.reset();
  closedMenu_.reset();
}

void YContextMenuObject::OnMenuWindowClosed(YEventArgs* args) {
  // The close of a menu a later opening replaced chooses nothing.
  if (contextMenu == nullptr || args == nullptr || args->sender != contextMenu.get()) return;
  YPopupMenu& menu = *contextMenu;
  OnContextMenuClosed(menu, menu.chosenValue, requestingControl);
  // A handler that opened the menu again has replaced it already.
  if (contextMenu.get() == &menu) ReplaceMenu(nullptr);
}

void YContextMenuObject::ReplaceMenu(std::unique_ptr<YPopupMenu> next) {
  if (contextMenu != nullptr) {
    closedMenu_ = std::move(contextMenu);
    YEventArgs release;
    release.sender = this;
    releaseEvent_.Post(&GlobalEventQueue, &release);
  }
  contextMenu = std::move(next);
}

void YContextMenuObject::OnReleaseClosedMenu(YEventArgs*) { closedMenu_.reset(); }

void OpenObjectContextMenu(YContextMenuObject& object, YControl* requester) {
  object.requestingControl = requester;
  YWindowControl* owner =
      requester != nullptr ? dynamic_cast<YWindowControl*>(requester->window) : nullptr;
  object.ReplaceMenu(std::make_unique<YPopupMenu>(owner, YString()));
  YPopupMenu& menu = *object.contextMenu;
  object.FillContextMenu(menu);
  if (menu.GetCount() == 0) return;
  menu.closeEvent.AddHandler(&object, &YContextMenuObject::OnMenuWindowClosed);
  if (requester != nullptr && requester->window != nullptr) menu.SetStyleFrom(requester->window);
  menu.ShowMenuModeless();
}
