#include "gui/window/ytouchinput.h"

#include <cmath>

#include "core/yexception.h"
#include "gui/window/ywindows.h"
#include "gui/window/ywindowsystem.h"

namespace {

constexpr uint64_t kDoubleTapMs = 399;
constexpr uint64_t kTwoFingerTapMs = 199;
constexpr int32_t kNearUnits = 16;
constexpr int32_t kFarUnits = 150;

double Distance(YPoint a, YPoint b) {
  const double dx = static_cast<double>(a.x) - b.x;
  const double dy = static_cast<double>(a.y) - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Sets the cursor flag back on every way out of a contact's processing.
class CursorMovesOff {
 public:
  explicit CursorMovesOff(bool* allowed) : flag(allowed) {
    if (flag != nullptr) *flag = false;
  }
  ~CursorMovesOff() {
    if (flag != nullptr) *flag = true;
  }
  CursorMovesOff(const CursorMovesOff&) = delete;
  CursorMovesOff& operator=(const CursorMovesOff&) = delete;

 private:
  bool* flag;
};

}  // namespace

YTouchInput::YTouchInput() {
  for (int32_t i = 0; i < kSlots; ++i) {
    pointers[i] = -1;
    targets[i] = nullptr;
  }
}

int32_t YTouchInput::FindPointerSlot(int64_t pointerId, bool allocate) {
  for (int32_t i = 0; i < kSlots; ++i) {
    if (pointers[i] == pointerId) return i;
  }
  if (!allocate) return -1;
  for (int32_t i = 0; i < kSlots; ++i) {
    if (pointers[i] == -1) {
      pointers[i] = pointerId;
      return i;
    }
  }
  // More contacts than slots: the old ones are stale (their ups were lost), so start over.
  for (int32_t i = 0; i < kSlots; ++i) {
    pointers[i] = -1;
    targets[i] = nullptr;
  }
  pointers[0] = pointerId;
  return 0;
}

int32_t YTouchInput::GetContactCount() const {
  int32_t count = 0;
  for (int32_t i = 0; i < kSlots; ++i) count += pointers[i] != -1 ? 1 : 0;
  return count;
}

void YTouchInput::ForgetControl(const YControl* control) {
  for (int32_t i = 0; i < kSlots; ++i) {
    if (targets[i] == control) targets[i] = nullptr;
  }
}

int32_t YTouchInput::ProcessTouch(YControl* windowControl, const YTouchContact& contact,
                                  uint64_t now, const YTouchSurroundings& surroundings) {
  if (windowControl == nullptr) return 0;
  if (surroundings.windows != nullptr && surroundings.windows->IsMouseBlocked(now)) return 0;
  if (contact.phase != YTouchContact::kUp && !contact.inContact) return 0;

  const int32_t slot = FindPointerSlot(contact.pointerId, true);
  const bool single = GetContactCount() < 2;
  const int32_t button = contact.button >= 0 && contact.button <= 2 ? contact.button : 0;

  // The jump to a lone finger comes before controls lose the right to move the cursor.
  if (contact.phase == YTouchContact::kDown && GetContactCount() <= 1 &&
      surroundings.system != nullptr && surroundings.window != nullptr) {
    surroundings.system->SetCursorPos(surroundings.window, contact.position);
  }
  CursorMovesOff cursorOff(surroundings.cursorMovesAllowed);

  YControlEvent event;
  event.sender = windowControl;
  event.position = contact.position;
  event.modifiers = windowControl->GetModifierKeys();
  event.contact = slot + 1;

  const char* name = "Touch down";
  try {
    switch (contact.phase) {
      case YTouchContact::kDown:
        return Down(windowControl, event, slot, contact.pointerId, button, single, now);
      case YTouchContact::kUpdate: {
        name = "Touch move";
        if (targets[slot] == nullptr) return 0;
        event.type = YControlEvent::kMouseMove;
        return targets[slot]->HandleEvent(event, single);
      }
      case YTouchContact::kUp: {
        name = "Touch up";
        pointers[slot] = -1;
        YControl* target = targets[slot];
        // Cleared first, so a failing handler leaves no stale target for the slot's next user.
        targets[slot] = nullptr;
        if (target == nullptr) return 0;
        event.type = secondTap ? YControlEvent::kRightUp : YControlEvent::kLeftUp + button;
        return target->HandleEvent(event, single);
      }
    }
  } catch (const YException&) {
    return 0;
  } catch (...) {
    ReportSystemException(YString::ConstructFromAscii(name));
    return 0;
  }
  return 0;
}

int32_t YTouchInput::Down(YControl* windowControl, YControlEvent& event, int32_t slot,
                          int64_t pointerId, int32_t button, bool single, uint64_t now) {
  YControl* target = windowControl->FindControlAt(event.position, true);
  targets[slot] = target;
  secondTap = false;
  if (target == nullptr) return 0;

  const double nearPixels = windowControl->ScaleX(kNearUnits);
  const double farPixels = windowControl->ScaleX(kFarUnits);
  const uint64_t dt = now > lastTapTime ? now - lastTapTime : lastTapTime - now;
  const double distance = Distance(event.position, lastTapPosition);
  const bool previousDown = lastTapPointer != -1 && FindPointerSlot(lastTapPointer, false) != -1 &&
                            lastTapPointer != pointerId;

  if (lastTapTime != 0 && dt <= kDoubleTapMs && distance < nearPixels && !previousDown) {
    event.type = YControlEvent::kLeftDoubleClick + button;
    const int32_t result = target->HandleEvent(event, single);
    lastTapTime = 0;
    if (result != 0) return result;
    event.type = YControlEvent::kLeftDown + button;
    return target->HandleEvent(event, single);
  }
  if (lastTapTime != 0 && dt <= kTwoFingerTapMs && distance < farPixels && previousDown) {
    // The first finger's press becomes the right button's: release it where it went down.
    event.position = lastTapPosition;
    event.type = YControlEvent::kLeftUp;
    target->HandleEvent(event, false);
    targets[slot] = nullptr;
    secondTap = true;
    event.type = YControlEvent::kRightDown;
    target->HandleEvent(event, false);
    lastTapTime = 0;
    return 1;
  }
  lastTapPointer = pointerId;
  lastTapPosition = event.position;
  lastTapTime = now;
  event.type = YControlEvent::kLeftDown + button;
  return target->HandleEvent(event, single);
}
