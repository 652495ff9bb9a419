#pragma once
// The tab set: a strip of tab buttons, one per caption, of which one is selected. It shows
// no pages of its own; it keeps the selection, reports the user's changes through the change
// event and saves the selection with the window. Tabs that do not fit are either squeezed
// into the strip (fit-all) or reached by scrolling with the buttons at both ends, or through
// the tab menu of a right click.
#include <cstdint>
#include <vector>

#include "gui/controlbase/ycontrol.h"
#include "plugin/ycaption.h"

class YGuiTypeCreator;
class YPopupMenu;
class YRepeaterButton;
class YXmlItem;
struct YControlPositionArgs;

struct YTabItem {
  YCaptionHandle caption;
  // The caption's natural width as last measured; 0 before.
  int32_t length = 0;
};

class YTabSet : public YControl {
 public:
  static constexpr int32_t kMetricLeftSize = 12;
  static constexpr int32_t kMetricRightSize = 13;
  static constexpr int32_t kMetricOverlapSize = 14;

  YTabSet(YControl* parent, const YString& name, bool fitAllTabs);
  ~YTabSet() override;

  void LoadDescription(const YXmlItem& element) override;
  YTabItem* AddTab(const YCaptionHandle& tabCaption);
  int32_t GetTabCount() const { return static_cast<int32_t>(tabs.size()); }
  // Tab i in control coordinates; the client rectangle without tabs or room.
  YRect GetTabRect(int32_t i);
  // The first tab whose rectangle holds the point; -1 for none.
  int32_t TabAt(YPoint point);
  int32_t GetSelected() const;
  void ScrollIntoView(int32_t i);
  void ScrollLeft(YControlPositionArgs* args);
  void ScrollRight(YControlPositionArgs* args);
  void UpdateScrollButtons();
  // The only way the selection changes; notify posts the change event.
  void Select(int32_t index, bool notify);

  void Actualise() override;
  void UpdateGeometry() override;
  YExtent GetMinimalSize() override;
  uint8_t GetPlasticFlags() override;
  bool SaveWindowState(YXmlItem& state) override;
  void LoadWindowState(const YXmlItem& state) override;
  void Paint(YDrawer& drawer) override;
  virtual void PaintTab(YDrawer& drawer, int32_t index, YRect captionRect, uint8_t state);
  virtual void ShowTabMenu();
  int32_t ProcessEvent(YControlEvent& event) override;
  int32_t PreProcessEvent(YControl* target, YControlEvent& event) override;
  int32_t GetCursorAt(YPoint point, const YCursorImage*& description) override;
  void StoreHelpInfo(YXmlItem& page) const;

  std::vector<YTabItem*> tabs;
  int32_t selected = 0;
  int32_t hover = -1;
  int32_t scroll = 0;
  int32_t actualiseDepth = 0;
  int32_t pressed = -1;
  YRepeaterButton* leftButton = nullptr;
  YRepeaterButton* rightButton = nullptr;
  YPopupMenu* tabMenu = nullptr;
  bool fitAll = true;

 private:
  int32_t Metric(int32_t index) const;
  void PostChangeEvent();
  void OnTabMenuClosed(YEventArgs* args);
  void OnTabMenuDestroyed(YEventArgs* args);
  YRepeaterButton* AddScrollButton(const char* buttonName, const char* icon, int32_t side);
};

// The description creator of "tabset".
YGuiTypeCreator* MakeTabSetCreator();
