#pragma once
// One system thread as an object (created suspended, started on request, waited for when
// the object goes), the semaphore that lets idle workers sleep, the escalating spin wait,
// and the number of hardware threads.
#include <atomic>
#include <cstdint>
#include <functional>

#include "core/yevent.h"
#include "core/ylock.h"
#include "win32/thread.h"

class YThread;

// The argument record of a thread's started and finished events.
struct YThreadEventArgs {
  YEventQueue* queue;
  YThread* sender;
};

// The started and finished reports of a thread. Handlers are added before the thread starts
// and not while it runs: the started event is executed on the new thread, which reads the
// handler list without the event lock.
using YThreadEvent = YEvent<YThreadEventArgs>;

class YThread {
 public:
  // The result field while Run runs, and while no run is going on.
  static constexpr int32_t kResultRunning = INT32_MIN;
  static constexpr int32_t kResultNotRunning = INT32_MIN + 1;
  // Priority levels 0 (idle) to 6 (time critical); 3 is normal.
  static constexpr int32_t kPriorityLevelCount = 7;
  static constexpr int32_t kPriorityNormal = 3;

  YThread() = default;
  explicit YThread(std::function<int()> newCallable) : callable(std::move(newCallable)) {}
  YThread(const YThread&) = delete;
  YThread& operator=(const YThread&) = delete;

  // Asks the thread to stop and, when it was started, waits for it to end without a time
  // limit, then closes it. Run must therefore either watch the stop counter or end on its
  // own. A derived class whose Run uses its own members calls Close in its own destructor:
  // by the time this one runs, those members are gone.
  virtual ~YThread();

  // The work of the thread. The base calls the callable; an empty callable throws
  // std::bad_function_call.
  virtual int Run();
  // Called on the thread after Run has returned normally. The base does nothing.
  virtual void OnFinished();

  // Makes the system thread, suspended, unless there is one. Throws "Could not create
  // system thread." when the system gives none.
  void Create();
  // Creates the thread when needed and lets it run.
  void Start();
  // Gives the thread (created suspended now if there is none) priority level 0 to 6.
  // Throws "Could not set thread priority." for another level or when the system call
  // fails.
  void SetPriority(int32_t level);

  // Raises the stop counter.
  void RequestStop() { stopCounter.fetch_add(1); }
  // The destructor's work without its request to stop: when a thread exists, waits for it
  // if it was started, marks the result not running when it still says running, resets the
  // stop counter and closes the thread. A thread that was never started never runs.
  void Close();

  bool HasThread();
  int32_t GetResult() const { return result.load(); }
  int32_t GetStopCounter() const { return stopCounter.load(); }
  bool IsStopRequested() const { return stopCounter.load() > 0; }

  // Both are set before Start.
  void SetCallable(std::function<int()> function) { callable = std::move(function); }
  // Where the finished event is posted; null: it is not posted.
  void SetFinishQueue(YEventQueue* queue) { finishQueue.store(queue); }
  YEventQueue* GetFinishQueue() const { return finishQueue.load(); }

 private:
  friend int YThreadProc(void* parameter);

  // Declared in the reverse order of their destruction: the started event goes first, then
  // the finished event, the lock and the callable.
  std::function<int()> callable;
  YCriticalSection lock;

 public:
  // Posted to the finish queue with {queue, thread} after Run and OnFinished; its handlers
  // run when that queue is drained, on the draining thread. A thread whose finished event
  // may still wait in the queue is destroyed on that thread or while no drain runs, since
  // the event takes itself out of the queue as it goes.
  YThreadEvent finished;
  // Executed on the new thread with {null, thread} before Run.
  YThreadEvent started;

 private:
  platform::THREAD* handle = nullptr;
  // Whether the thread has been let run (its start gate opened); guarded by the lock.
  bool resumed = false;
  std::atomic<int32_t> result{kResultNotRunning};
  std::atomic<int32_t> stopCounter{0};
  std::atomic<YEventQueue*> finishQueue{nullptr};
};

// The entry of every system thread the framework makes; parameter is the YThread. Returns
// the thread's exit code: Run's result, 0 when there is no thread or it was asked to stop
// before it began, -1 when an exception ended it (a foreign one is reported first).
int YThreadProc(void* parameter);

// ---------------------------------------------------------------------------------------

// A lock over a system semaphore (initial count 0, maximum 65535): Lock waits for a count
// (or only tries, with wait false) and returns whether it got one; Unlock releases one.
// The mode and spinning flags have no effect.
class YSemaphoreBase : public YLockable {
 public:
  static constexpr int32_t kMaximumCount = 65535;

  YSemaphoreBase();
  // Virtual: YSemaphore derives from it, and either may be deleted through this type.
  virtual ~YSemaphoreBase();

  bool Lock(bool wait, bool exclusive, bool keepSpinning) override;
  void Unlock(bool exclusive) override;

 private:
  platform::SEMAPHORE* semaphore;
};

// The semaphore with a counter in front, so that the system object is touched only when a
// thread must sleep or be woken. A counter below 0 is the number of sleepers.
class YSemaphore final : public YSemaphoreBase {
 public:
  YSemaphore() = default;

  // Lowers the counter and sleeps on the system semaphore when it went below 0. With wait
  // false it takes a count only when the counter has one to spare, and otherwise leaves the
  // counter as it was: a count released for a sleeper stays that sleeper's.
  bool Lock(bool wait, bool exclusive, bool keepSpinning) override;
  // Raises the counter and wakes one sleeper when there was one.
  void Unlock(bool exclusive) override;

  int32_t GetCounter() const { return counter.load(); }

 private:
  std::atomic<int32_t> counter{0};
};

// Waits while the value at watched equals the value at expected and returns as soon as they
// differ; it gives up after 64 plain checks, 256 checks after one pause each, 256 after four
// pauses, and then either one yield of the processor (without extraSpin) or up to 256 more
// checks after sixteen pauses each. Callers check again and call it again.
void SpinWaitWhileEqual(const std::atomic<int32_t>* watched, const int32_t* expected,
                        bool extraSpin);

// The number of hardware threads (logical processors) of the machine; at least 1.
int GetHardwareThreadCount();
// Whether the calling thread is the process's first, whose end ends the process.
bool IsProcessMainThread();
