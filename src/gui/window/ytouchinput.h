#pragma once
// Touch contacts of one window turned into mouse-like control events. The native backend
// (XInput2 touch events on X11) converts each contact to window coordinates and hands it
// over here, so the slot, double-tap and two-finger logic is the same on every platform and
// tests drive it with injected contacts and an injected clock.
#include <cstdint>

#include "gui/controlbase/ycontrol.h"
#include "plugin/ycontrolevent.h"

class YWindowSystem;
class YWindowControl;
class YWindows;

struct YTouchContact {
  enum Phase : int32_t { kDown, kUpdate, kUp };
  Phase phase = kDown;
  int64_t pointerId = 0;
  // In window (client) coordinates.
  YPoint position;
  // False for a hover report of a pen or finger that does not touch yet.
  bool inContact = true;
  // 0 first button, 1 second, 2 third.
  int32_t button = 0;
};

// What a contact's processing needs from its surroundings; every member may be null.
struct YTouchSurroundings {
  YWindows* windows = nullptr;
  YWindowSystem* system = nullptr;
  YWindowControl* window = nullptr;
  // The backend's flag that lets controls move the mouse cursor; it is off while a contact
  // is handled, so a control's warp does not fight the finger.
  bool* cursorMovesAllowed = nullptr;
};

class YTouchInput {
 public:
  static constexpr int32_t kSlots = 15;

  YTouchInput();

  // Turns one contact into events for the control under it, starting the search at
  // windowControl; the handler's result, 0 when nothing took it.
  int32_t ProcessTouch(YControl* windowControl, const YTouchContact& contact, uint64_t now,
                       const YTouchSurroundings& surroundings);

  // The slot that holds the pointer id; with allocate, a free slot takes it and, when all
  // are in use, every slot is freed and slot 0 takes it. -1 when none.
  int32_t FindPointerSlot(int64_t pointerId, bool allocate);

  // Forgets a control that goes away, so no later contact reaches it.
  void ForgetControl(const YControl* control);

  int64_t GetSlotPointer(int32_t slot) const { return pointers[slot]; }
  // The control the slot's contact went down on; null when none.
  YControl* GetSlotTarget(int32_t slot) const { return targets[slot]; }
  int32_t GetContactCount() const;

 private:
  int32_t Down(YControl* windowControl, YControlEvent& event, int32_t slot, int64_t pointerId,
               int32_t button, bool single, uint64_t now);

  int64_t pointers[kSlots];
  YControl* targets[kSlots];
  YPoint lastTapPosition;
  uint64_t lastTapTime = 0;
  int64_t lastTapPointer = -1;
  bool secondTap = false;
};
