#pragma once
// The event drive kept from its drains for the length of a scope, as a drive that has not come
// round yet on a loaded machine: another thread holds the global queue's drain lock, which the
// drive takes first thing in each of its passes. Only for real-time blocks: an offline block
// drains before it runs and would wait for the lock. Ends before the plug-in closes (its
// teardown waits for the drain).
#include <mutex>

#include "core/yevent.h"
#include "core/ylock.h"
#include "hosts/lock_held_elsewhere.h"

namespace testhost {

class DriveHeld {
 public:
  DriveHeld() = default;
  DriveHeld(const DriveHeld&) = delete;
  DriveHeld& operator=(const DriveHeld&) = delete;

 private:
  // The drain lock as the framework's lockable, so that the holder of any lock holds it.
  class DrainLock final : public YLockable {
   public:
    bool Lock(bool wait, bool, bool) override {
      if (wait) {
        mutex.lock();
        return true;
      }
      return mutex.try_lock();
    }
    void Unlock(bool) override { mutex.unlock(); }

   private:
    std::recursive_mutex& mutex = GlobalEventQueue.DrainLock();
  };

  DrainLock drain;
  LockHeldElsewhere held{&drain};
};

}  // namespace testhost
