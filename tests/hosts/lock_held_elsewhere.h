#pragma once
// Another thread holds one of a plug-in's locks exclusively, as a set-up or a load holds the
// processing lock, or a drain, an editor's control or a state save the settings lock: from
// the construction (once it holds it) to the end of the scope.
#include <future>
#include <thread>

#include "core/ylock.h"

namespace testhost {

class LockHeldElsewhere {
 public:
  explicit LockHeldElsewhere(YLockable* target)
      : thread([this, target] {
          YLock lock(target, true, true);
          held.set_value();
          release.get_future().wait();
        }) {
    held.get_future().wait();
  }
  ~LockHeldElsewhere() {
    release.set_value();
    thread.join();
  }
  LockHeldElsewhere(const LockHeldElsewhere&) = delete;
  LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

 private:
  std::promise<void> held;
  std::promise<void> release;
  std::thread thread;
};

}  // namespace testhost
