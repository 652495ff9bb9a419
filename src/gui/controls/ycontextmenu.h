#pragma once
// Objects that offer a context menu of their own (display sources and the like): the object
// fills a popup menu opened for a requesting control and hears the choice once it closes.
#include <cstdint>
#include <memory>

#include "core/yevent.h"

class YControl;
class YPopupMenu;

class YContextMenuObject : public YEventReceiver {
 public:
  YContextMenuObject();
  ~YContextMenuObject() override;
  YContextMenuObject(const YContextMenuObject&) = delete;
  YContextMenuObject& operator=(const YContextMenuObject&) = delete;

  // Adds the object's rows to a new menu.
  virtual void FillContextMenu(YPopupMenu& menu) = 0;
  // The menu closed with its chosen value (-1 for none).
  virtual void OnContextMenuClosed(YPopupMenu& menu, int64_t chosenValue, YControl* requester) = 0;

  // The handler of the menu's close event.
  void OnMenuWindowClosed(YEventArgs* args);
  // Makes next the object's menu; the one it replaces is deleted once the events now
  // running are done (it may be the menu whose close is being handled).
  void ReplaceMenu(std::unique_ptr<YPopupMenu> next);

  // The menu opened last: an empty one stays until the next opening or the object's end.
  std::unique_ptr<YPopupMenu> contextMenu;
  YControl* requestingControl = nullptr;

 private:
  void OnReleaseClosedMenu(YEventArgs* args);

  // A replaced menu cannot be deleted inside its own close event: it waits here for the
  // release posted after it.
  std::unique_ptr<YPopupMenu> closedMenu_;
  YEvent<YEventArgs> releaseEvent_;
};

// Opens the object's context menu for the control: a new menu replaces the object's last
// one, the object fills it, and a menu with rows is shown without a modal loop at the
// pointer, its close reaching the object.
void OpenObjectContextMenu(YContextMenuObject& object, YControl* requester);
