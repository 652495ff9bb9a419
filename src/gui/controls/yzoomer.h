#pragma once
// The zoomer: a zoomable view over a range of numbers. It keeps the full range, the visible
// part of it (start and page) and a lock, shows them as a scroll bar with buttons to zoom
// in, zoom out, show everything and lock the zoom, and fires its change event when the view
// moved. An owner may take the zoom steps over (delegated zooming) and let the zoomer keep
// only the view's centre.
#include <cstdint>

#include "core/yevent.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controls/ybound.h"

class YButton;
class YScrollBar;
class YXmlItem;
struct YControlPositionArgs;

class YZoomer : public YControl {
 public:
  // Button flags.
  static constexpr uint8_t kZoomInButton = 0x01;
  static constexpr uint8_t kZoomOutButton = 0x02;
  static constexpr uint8_t kZoomDefaultButton = 0x04;
  static constexpr uint8_t kLockButton = 0x08;
  static constexpr uint8_t kAllButtons = 0x0F;
  // The scroll bar's units.
  static constexpr int32_t kBarRange = 1073741823;

  // Orientation 1 makes a horizontal zoomer, any other a vertical one.
  YZoomer(YControl* parent, const YString& name, int32_t orientation, double fullMinimum, double fullMaximum,
          uint8_t buttons, double minimalPage);

  void LoadDescription(const YXmlItem& element) override;
  bool SaveWindowState(YXmlItem& state) override;
  void LoadWindowState(const YXmlItem& state) override;
  void StoreHelpInfo(YXmlItem& helpPage) const;

  double GetStart() const { return start.Get(); }
  double GetPage() const { return page.Get(); }
  bool IsLocked() const { return lock.Get() != 0; }

  void SetView(double newFullMinimum, double newFullMaximum, double newStart, double newPage, bool notify);
  // Holds page and start inside the range, brings the scroll bar and the buttons up to date
  // and, with notify, fires the change event and repaints the follower.
  void Update(bool notify);
  void ZoomIn(bool notify, bool force);
  void ZoomOut(bool notify, bool force);
  // Zoom steps that keep the value x where it is in the view.
  void ZoomInAround(double x, bool notify, bool force);
  void ZoomOutAround(double x, bool notify, bool force);
  // Moves the bar by count small steps: a negative count toward the end of the range.
  void ScrollSteps(int32_t count);
  // Binds, sets or unbinds the lock; the lock button follows.
  void SetLock(const YBoundBool& request, bool notify);

  YScrollBar* scrollBar = nullptr;
  YButton* zoomInButton = nullptr;
  YButton* zoomOutButton = nullptr;
  YButton* zoomDefaultButton = nullptr;
  YButton* lockButton = nullptr;
  double fullMinimum = 0;
  double fullMaximum = 1;
  double minimalPage = 0;
  YBoundDouble start;
  YBoundDouble page;
  // Repainted after every notified change; not owned.
  YControl* follower = nullptr;
  YBoundBool lock;
  double zoomFactor = 0.8;
  bool delegatedZooming = false;
  // Fired instead of the zoom step when zooming is delegated; the handlers set the page.
  YEvent<YEventArgs> zoomInRequest;
  YEvent<YEventArgs> zoomOutRequest;

 private:
  void Build(int32_t orientation, uint8_t buttons);
  YButton* AddButton(const char* buttonName, const char* icon, bool horizontal);
  void ZoomStep(bool in, bool notify);
  void OnScroll(YEventArgs* args);
  void OnZoomInButton(YControlPositionArgs* args);
  void OnZoomOutButton(YControlPositionArgs* args);
  void OnZoomDefaultButton(YControlPositionArgs* args);
  void OnLockButton(YControlPositionArgs* args);
};
