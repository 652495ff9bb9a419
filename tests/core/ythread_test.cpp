/*
 * Exercises YThread from creation through its started event, its run and its finished event to its
 * end, along with the semaphores, the bounded spin wait and the hardware thread count.
 * LoggingThread records the steps of a run, and ThreadWatcher records what the events deliver and
 * on which thread, adding to the same log when it is given one. The started event is called on the
 * new thread, while the finished event is posted to a YEventQueue and reaches its handler when a
 * test drains that queue. Some tests call YThreadProc directly, which puts the whole sequence on
 * the test's own thread and needs no waiting.
 */
#include "core/ythread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/yexception.h"
#include "text_util.h"
#include "thread_util.h"

namespace {

using testutil::S;

using testutil::ReportCapture;
using testutil::Signal;

// A thread that logs the steps of its run.
class LoggingThread : public YThread {
 public:
  explicit LoggingThread(int newValue) : value(newValue) {}
  // Run and OnFinished use this class's members, so the thread ends before they go.
  ~LoggingThread() override { Close(); }

  // A negative value makes the run fail after "run" has been logged, so the log shows that the run
  // was entered even when no result comes of it.
  int Run() override {
    Log("run");
    if (value < 0) ThrowYException("Run failed.");
    return value;
  }
  void OnFinished() override { Log("finished hook"); }

  // Called from the running thread and, through ThreadWatcher, from the thread that drains the
  // queue, hence the lock.
  void Log(const std::string& step) {
    std::lock_guard<std::mutex> hold(mutex);
    steps.push_back(step);
  }
  // Returns a copy made under the lock, so a caller can compare it while the thread may still be
  // logging.
  std::vector<std::string> Steps() {
    std::lock_guard<std::mutex> hold(mutex);
    return steps;
  }

 private:
  int value;
  std::mutex mutex;
  std::vector<std::string> steps;
};

// Receives a thread's events. The started handler runs on the thread and the finished one on
// the draining thread; tests read the fields once the thread has ended.
class ThreadWatcher : public YEventReceiver {
 public:
  void Connect(YThread& thread) {
    thread.started.AddHandler(this, &ThreadWatcher::OnStarted);
    thread.finished.AddHandler(this, &ThreadWatcher::OnFinished);
  }

  // The signal is raised last: a test that wakes on it finds the copied arguments, the thread id
  // and the count already written.
  void OnStarted(YThreadEventArgs* args) {
    started = *args;
    startedOn = std::this_thread::get_id();
    ++startedCount;
    if (log != nullptr) log->Log("started event");
    if (startedSignal != nullptr) startedSignal->Raise();
  }
  // Reads the result at the moment of delivery, which shows that the result is already set when a
  // finished handler runs.
  void OnFinished(YThreadEventArgs* args) {
    finished = *args;
    finishedOn = std::this_thread::get_id();
    ++finishedCount;
    if (log != nullptr) {
      log->Log("finished event");
      finishedResult = log->GetResult();
    }
  }
  // The two throwing handlers differ in what the event does with them: a YException is dropped
  // silently, any other exception is reported. In both cases the handlers added later are still
  // called.
  void ThrowYExceptionHandler(YThreadEventArgs*) { ThrowYException("ignored"); }
  void ThrowForeignHandler(YThreadEventArgs*) { throw std::logic_error("reported"); }

  // Both pointers are optional and not owned; a test sets them before it starts the thread,
  // because the started handler reads them there.
  LoggingThread* log = nullptr;
  Signal* startedSignal = nullptr;
  YThreadEventArgs started{nullptr, nullptr};
  YThreadEventArgs finished{nullptr, nullptr};
  std::thread::id startedOn;
  std::thread::id finishedOn;
  int startedCount = 0;
  int finishedCount = 0;
  int32_t finishedResult = 0;
};

// The two reserved results are neighbours at the bottom of the int32 range: running is 0x80000000
// and not running is 0x80000001, which is INT_MIN + 1.
TEST(YThreadTest, NewThreadHasNothing) {
  YThread thread;
  EXPECT_FALSE(thread.HasThread());
  EXPECT_EQ(thread.GetResult(), YThread::kResultNotRunning);
  EXPECT_EQ(thread.GetResult(), static_cast<int32_t>(0x80000001u));
  EXPECT_EQ(YThread::kResultRunning, static_cast<int32_t>(0x80000000u));
  EXPECT_EQ(thread.GetStopCounter(), 0);
  EXPECT_EQ(thread.GetFinishQueue(), nullptr);
}

TEST(YThreadTest, RunsOnlyOnceStarted) {
  std::atomic<int> runs{0};
  Signal ran;
  {
    YThread thread([&] {
      ++runs;
      ran.Raise();
      return 7;
    });
    thread.Create();
    EXPECT_TRUE(thread.HasThread());
    thread.SetPriority(YThread::kPriorityNormal);
    // Create makes the thread but leaves it suspended, so the result still says not running and
    // the callable has not been entered.
    EXPECT_EQ(thread.GetResult(), YThread::kResultNotRunning);
    EXPECT_EQ(runs.load(), 0);
    thread.Start();
    // Without this wait the scope could end, and the thread with it, before the callable was seen
    // to run.
    ran.Wait();
    // A second start finds the thread made and lets nothing run twice.
    thread.Start();
  }
  EXPECT_EQ(runs.load(), 1);

  // Created (by Create or by SetPriority) but never started: destroying it ends the
  // suspended thread without a run.
  {
    YThread created([&] { return ++runs; });
    created.Create();
    YThread prioritised([&] { return ++runs; });
    // Setting a priority needs a thread to set it on, so it makes a suspended one just as Create
    // does.
    prioritised.SetPriority(1);
    EXPECT_TRUE(prioritised.HasThread());
  }
  EXPECT_EQ(runs.load(), 1);
}

// Checks the order of the steps in two stages: what has happened once the thread has ended, and
// what is added when the queue is drained.
TEST(YThreadTest, ReportsStartedBeforeRunAndFinishedAfterIt) {
  YEventQueue queue;
  ThreadWatcher watcher;
  LoggingThread thread(42);
  watcher.log = &thread;
  // The started record must come with its queue word cleared.
  watcher.started = {&queue, nullptr};
  watcher.Connect(thread);
  thread.SetFinishQueue(&queue);
  thread.Start();
  thread.Close();

  // Posted, not delivered: the thread has ended and its finished event waits in the queue.
  EXPECT_EQ(thread.Steps(), (std::vector<std::string>{"started event", "run", "finished hook"}));
  EXPECT_EQ(watcher.finishedCount, 0);
  EXPECT_EQ(queue.GetCount(), 1);
  EXPECT_EQ(thread.finished.GetPendingCount(), 1);
  // Draining here makes this thread the one that runs the finished handler, which is why
  // finishedOn is compared with the current thread below.
  queue.ExecutePendingEvents();

  EXPECT_EQ(thread.Steps(), (std::vector<std::string>{"started event", "run", "finished hook",
                                                       "finished event"}));
  EXPECT_EQ(watcher.startedCount, 1);
  EXPECT_EQ(watcher.started.queue, nullptr);
  EXPECT_EQ(watcher.started.sender, &thread);
  EXPECT_NE(watcher.startedOn, std::this_thread::get_id());
  EXPECT_EQ(watcher.finishedCount, 1);
  EXPECT_EQ(watcher.finished.queue, &queue);
  EXPECT_EQ(watcher.finished.sender, &thread);
  EXPECT_EQ(watcher.finishedOn, std::this_thread::get_id());
  EXPECT_EQ(watcher.finishedResult, 42);
  EXPECT_EQ(thread.GetResult(), 42);
  EXPECT_EQ(queue.GetCount(), 0);
}

// With no finish queue the event is dropped: it is neither left pending nor called directly on the
// ending thread.
TEST(YThreadTest, FinishedIsNotPostedWithoutAQueue) {
  ThreadWatcher watcher;
  {
    LoggingThread thread(1);
    watcher.Connect(thread);
    thread.Start();
    thread.Close();
    EXPECT_EQ(watcher.startedCount, 1);
    EXPECT_EQ(thread.finished.GetPendingCount(), 0);
    EXPECT_EQ(thread.finished.GetQueue(), nullptr);
  }
  EXPECT_EQ(watcher.finishedCount, 0);
}

// The queue and the watcher outlive the thread here, so a posted event left behind would refer to
// a destroyed sender. The queue's count going from 1 to 0 and the watcher's empty connection list
// show that both ends are released.
TEST(YThreadTest, DestroyingAThreadTakesItsFinishedEventOutOfTheQueue) {
  YEventQueue queue;
  ThreadWatcher watcher;
  {
    LoggingThread thread(3);
    watcher.Connect(thread);
    thread.SetFinishQueue(&queue);
    thread.Start();
    thread.Close();
    EXPECT_EQ(queue.GetCount(), 1);
  }
  EXPECT_EQ(queue.GetCount(), 0);
  EXPECT_TRUE(watcher.GetConnections().IsEmpty());
  queue.ExecutePendingEvents();
  EXPECT_EQ(watcher.finishedCount, 0);
}

TEST(YThreadTest, DestructorWaitsForRunToReturn) {
  // A run that never looks at the stop counter.
  std::atomic<bool> done{false};
  Signal entered;
  Signal release;
  auto thread = std::make_unique<YThread>([&] {
    entered.Raise();
    release.Wait();
    // Long enough that a destructor that did not wait would be gone first.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    done = true;
    return 0;
  });
  thread->Start();
  entered.Wait();
  EXPECT_EQ(thread->GetResult(), YThread::kResultRunning);
  // Must come before the reset: this run ignores the stop counter, so the destructor would
  // otherwise wait for it forever.
  release.Raise();
  thread.reset();
  EXPECT_TRUE(done.load());

  // A run that watches the stop counter ends when the destructor raises it.
  std::atomic<bool> stopped{false};
  Signal watching;
  // The callable needs the thread's address, which exists only after construction, so it is filled
  // in before Start. It is a separate raw pointer because unique_ptr::reset clears its own pointer
  // before it deletes the thread, while the run is still polling.
  YThread* self = nullptr;
  auto watcher = std::make_unique<YThread>([&] {
    watching.Raise();
    while (!self->IsStopRequested()) std::this_thread::yield();
    stopped = true;
    return 5;
  });
  self = watcher.get();
  watcher->Start();
  // Makes sure that the run has been entered before the destructor asks it to stop; a thread
  // stopped before it began would never set the flag.
  watching.Wait();
  watcher.reset();
  EXPECT_TRUE(stopped.load());
}

// Covers each way a run can end. A returned value becomes both the exit code and the result and
// posts the finished event; an exception gives -1, the not-running result and no finished event.
TEST(YThreadTest, ThreadProcOutcomes) {
  ReportCapture capture;
  // The second case returns the very value that means not running, yet it still posts its finished
  // event, so the result alone does not tell a failed run from a finished one. Calling an empty
  // std::function throws std::bad_function_call, so the last case is reported like any other
  // foreign exception.
  struct Case {
    const char* name;
    std::function<int()> callable;
    int exitCode;
    int32_t result;
    bool finished;
    std::vector<std::string> reports;
  } cases[] = {
      {"normal", [] { return 9; }, 9, 9, true, {}},
      {"returns the not-running value", [] { return INT_MIN + 1; }, INT_MIN + 1, INT_MIN + 1, true, {}},
      {"YException", []() -> int { ThrowYException("a"); }, -1, YThread::kResultNotRunning, false, {}},
      {"foreign exception", []() -> int { throw std::runtime_error("x"); }, -1,
       YThread::kResultNotRunning, false, {"SYSTEM EXCEPTION! YThreadProc"}},
      {"empty callable", nullptr, -1, YThread::kResultNotRunning, false,
       {"SYSTEM EXCEPTION! YThreadProc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    YEventQueue queue;
    ThreadWatcher watcher;
    YThread thread(c.callable);
    watcher.Connect(thread);
    thread.SetFinishQueue(&queue);
    EXPECT_EQ(YThreadProc(&thread), c.exitCode);
    EXPECT_EQ(thread.GetResult(), c.result);
    EXPECT_EQ(watcher.startedCount, 1);
    EXPECT_EQ(queue.GetCount(), c.finished ? 1 : 0);
    queue.ExecutePendingEvents();
    EXPECT_EQ(watcher.finishedCount, c.finished ? 1 : 0);
    // Take also empties the capture: the last two cases each expect exactly one report, which
    // would fail if earlier ones stayed.
    EXPECT_EQ(ReportCapture::Take(), c.reports);
  }

  // No thread, or a thread asked to stop before it began: nothing runs and nothing is told.
  EXPECT_EQ(YThreadProc(nullptr), 0);
  int runs = 0;
  YEventQueue queue;
  ThreadWatcher watcher;
  YThread stopped([&] { return ++runs; });
  watcher.Connect(stopped);
  stopped.SetFinishQueue(&queue);
  // Raises the stop counter before the procedure is entered, which is checked ahead of the started
  // event, so not even that handler is called.
  stopped.RequestStop();
  EXPECT_EQ(YThreadProc(&stopped), 0);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(watcher.startedCount, 0);
  EXPECT_EQ(queue.GetCount(), 0);
}

TEST(YThreadTest, ThrowingStartedHandlersDoNotStopTheRun) {
  ReportCapture capture;
  int runs = 0;
  YEventQueue queue;
  ThreadWatcher watcher;
  YThread thread([&] { return ++runs; });
  // The throwing handlers are added before the watcher's own, so its count proves that the event
  // went on past both of them.
  thread.started.AddHandler(&watcher, &ThreadWatcher::ThrowYExceptionHandler);
  thread.started.AddHandler(&watcher, &ThreadWatcher::ThrowForeignHandler);
  watcher.Connect(thread);
  thread.SetFinishQueue(&queue);
  EXPECT_EQ(YThreadProc(&thread), 1);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(thread.GetResult(), 1);
  // The handler after the throwing ones still ran, and the run went on to its finished event.
  EXPECT_EQ(watcher.startedCount, 1);
  EXPECT_EQ(watcher.started.sender, &thread);
  queue.ExecutePendingEvents();
  EXPECT_EQ(watcher.finishedCount, 1);
  // Only the foreign exception is reported, by the event's guard and not by the thread's.
  EXPECT_EQ(ReportCapture::Take(),
            std::vector<std::string>{"SYSTEM EXCEPTION! YEvent::ExecuteImmediately"});
}

TEST(YThreadTest, CloseAfterAFailedRunMarksTheThreadNotRunning) {
  Signal entered;
  ThreadWatcher watcher;
  watcher.startedSignal = &entered;
  LoggingThread thread(-1);
  watcher.Connect(thread);
  thread.Start();
  // The signal comes from the started handler, so the thread is known to be under way before Close
  // is called.
  entered.Wait();
  thread.Close();
  // The watcher has no log here, so its started event leaves no entry, and the hook is missing
  // because the run threw. Close then leaves the object as if new, with no thread and a stop
  // counter of 0.
  EXPECT_EQ(thread.Steps(), std::vector<std::string>{"run"});
  EXPECT_EQ(thread.GetResult(), YThread::kResultNotRunning);
  EXPECT_FALSE(thread.HasThread());
  EXPECT_EQ(thread.GetStopCounter(), 0);
}

TEST(YThreadTest, PriorityLevels) {
  for (int32_t level = 0; level < YThread::kPriorityLevelCount; ++level) {
    SCOPED_TRACE(level);
    Signal ran;
    YThread thread([&] {
      ran.Raise();
      return 0;
    });
    EXPECT_NO_THROW(thread.SetPriority(level));
    thread.Start();
    ran.Wait();
    // Also once the thread runs or has ended.
    EXPECT_NO_THROW(thread.SetPriority(level));
  }
  // The values just outside the range and the extremes of int are refused. The check comes before
  // a thread is made, so a refused level leaves none behind.
  for (int32_t level : {-1, 7, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(level);
    YThread thread([] { return 0; });
    try {
      thread.SetPriority(level);
      ADD_FAILURE() << "no exception";
    } catch (const YException& e) {
      EXPECT_EQ(S(e.message), "Could not set thread priority.");
      EXPECT_EQ(e.code, 0);
      EXPECT_TRUE(e.context.IsEmpty());
    }
    EXPECT_FALSE(thread.HasThread());
  }
}

// With false as its first argument Lock only tries and returns at once; with true it waits. The
// counter goes 0, 2, 0 here, and the failed tries leave it unchanged.
TEST(YSemaphoreTest, CounterTakesAndGives) {
  YSemaphore semaphore;
  EXPECT_FALSE(semaphore.Lock(false, true, false));
  EXPECT_EQ(semaphore.GetCounter(), 0);
  semaphore.Unlock(true);
  semaphore.Unlock(true);
  EXPECT_EQ(semaphore.GetCounter(), 2);
  EXPECT_TRUE(semaphore.Lock(false, true, false));
  // A waiting lock returns without sleeping here because one count is left to take.
  EXPECT_TRUE(semaphore.Lock(true, true, false));
  EXPECT_EQ(semaphore.GetCounter(), 0);
  EXPECT_FALSE(semaphore.Lock(false, true, false));
}

// Each sleeper lowers the counter by one, so four of them bring it to -4, and four unlocks bring
// it back to 0. The loop below waits for -4 so that all of them are counted before the try and the
// unlocks.
TEST(YSemaphoreTest, WakesEverySleeper) {
  YSemaphore semaphore;
  constexpr int kSleepers = 4;
  std::atomic<int> woken{0};
  std::vector<std::thread> sleepers;
  for (int i = 0; i < kSleepers; ++i) {
    sleepers.emplace_back([&] {
      if (semaphore.Lock(true, true, false)) ++woken;
    });
  }
  while (semaphore.GetCounter() != -kSleepers) std::this_thread::yield();
  // A try while others sleep takes nothing of theirs.
  EXPECT_FALSE(semaphore.Lock(false, true, false));
  EXPECT_EQ(semaphore.GetCounter(), -kSleepers);
  for (int i = 0; i < kSleepers; ++i) semaphore.Unlock(true);
  for (std::thread& t : sleepers) t.join();
  EXPECT_EQ(woken.load(), kSleepers);
  EXPECT_EQ(semaphore.GetCounter(), 0);
}

TEST(YSemaphoreTest, BaseWaitsOnTheSystemSemaphore) {
  YSemaphoreBase semaphore;
  EXPECT_FALSE(semaphore.Lock(false, true, false));
  semaphore.Unlock(true);
  EXPECT_TRUE(semaphore.Lock(false, true, false));
  EXPECT_FALSE(semaphore.Lock(false, true, false));
  // Either order of the waiter's lock and the unlock works, since an unlock that comes first is
  // kept for the next lock. The final try shows that the waiter used it up.
  std::thread waiter([&] { EXPECT_TRUE(semaphore.Lock(true, true, false)); });
  semaphore.Unlock(true);
  waiter.join();
  EXPECT_FALSE(semaphore.Lock(false, true, false));
}

// A return does not mean that the value has changed, because the wait is bounded. A caller
// therefore has to compare again and loop, as the second half does; if the change comes first,
// that loop is never entered.
TEST(SpinWaitTest, ReturnsWhenValuesDifferOrAfterItsRounds) {
  std::atomic<int32_t> watched{3};
  const int32_t different = 4;
  const int32_t same = 3;
  for (bool extraSpin : {false, true}) {
    SpinWaitWhileEqual(&watched, &different, extraSpin);
    // Equal all along: the wait gives up after its rounds.
    SpinWaitWhileEqual(&watched, &same, extraSpin);
  }

  // Another thread changes the value; callers call again until they see the change.
  std::thread changer([&] { watched.store(5); });
  while (watched.load() == same) SpinWaitWhileEqual(&watched, &same, true);
  changer.join();
  EXPECT_EQ(watched.load(), 5);
}

// The standard lets hardware_concurrency return 0 when the number is unknown; the count is then
// taken as 1, so it can be used as a number of threads without a check for zero.
TEST(HardwareThreadsTest, CountsLogicalProcessors) {
  const unsigned reported = std::thread::hardware_concurrency();
  EXPECT_EQ(GetHardwareThreadCount(), reported == 0 ? 1 : static_cast<int>(reported));
  EXPECT_GE(GetHardwareThreadCount(), 1);
}

}  // namespace
