#pragma once
// An instance's own drain of what its blocks posted, run on its rendering thread (the event
// drive's offline blocks), beside the drains of every other instance.
//
// The process has one event queue, and the drain of it runs the handlers of every instance's
// posts with every instance's settings lock held: offline renders of several instances on
// their own threads met there before each block and ran one after the other. An instance's
// own drain instead keeps its audio thread's post queue from the global feed (Hold), takes
// what that queue kept, and runs the value changes and what their handlers post in turn on
// the rendering thread with that instance's lock alone: nothing of it enters the global queue.
#include <cstdint>

class YAudioPostQueue;
class YValueEvent;

namespace yownposts {

// Takes the value changes posted on the thread that installed it (PostChangeNow hands them
// here instead of to the global queue).
class Catcher {
 public:
  Catcher() = default;
  Catcher(const Catcher&) = delete;
  Catcher& operator=(const Catcher&) = delete;
  // A post of event's Changed; false leaves it to the global queue.
  virtual bool Take(YValueEvent* event, bool fromAudioThread) = 0;
  // event goes: what was taken of it is dropped.
  virtual void Forget(const YValueEvent* event) = 0;

 protected:
  ~Catcher() = default;
};

// The catcher of this thread for the scope's life; scopes nest.
class CatchScope {
 public:
  explicit CatchScope(Catcher* catcher);
  ~CatchScope();
  CatchScope(const CatchScope&) = delete;
  CatchScope& operator=(const CatchScope&) = delete;

 private:
  Catcher* outer;
};

// The catcher installed on this thread, or null.
Catcher* Current();

// What a drain of the queue would run of the post, run now: event's Changed handlers. True
// when a handler ran.
bool Deliver(YValueEvent* event, bool fromAudioThread);

// How many value changes this thread has posted to the global queue: a rendering thread that
// posted there itself (host changes kept while the locks were busy, applied before its block)
// knows that the global queue holds work of its own instance.
uint64_t GlobalPostsOnThisThread();

// Holds queue for its owner's drain: the global queue's feed and YAudioPostQueue::AnyPending
// pass it by until Release. Returns once a feed that was taking from it has ended.
void Hold(YAudioPostQueue* queue);
void Release(YAudioPostQueue* queue);

}  // namespace yownposts
