#pragma once
// The worker pool: tasks wait in five priority queues and run on a set of worker threads.
// A task's owner submits it, and removes it from the pool (or waits until it is idle)
// before it releases what the task uses.
#include <atomic>
#include <cstdint>

#include "core/yarray.h"
#include "core/ylock.h"
#include "core/ystring.h"
#include "core/ythread.h"

class YThreadPool;
class YThreadPoolWorker;

class YThreadPoolTask {
 public:
  enum State : int32_t { kIdle = 0, kQueued = 1, kRunning = 2 };

  YThreadPoolTask() = default;
  YThreadPoolTask(const YThreadPoolTask&) = delete;
  YThreadPoolTask& operator=(const YThreadPoolTask&) = delete;

  // The work; runs on a worker with the pool lock released.
  virtual void Run(YThreadPool* pool, YThreadPoolWorker* worker) = 0;
  // Whether a worker may take the task now. The base says yes.
  virtual bool IsReady();
  // A task is destroyed only while it is idle.
  virtual ~YThreadPoolTask();

  // Makes next the task submitted when this task's run ends, at priority 2. Nothing when
  // next is already the follow-up; throws "Next task already set." when another one is.
  void SetNextTask(YThreadPoolTask* next);
  // Returns once the task is idle. The wait spins, then pauses, then yields.
  void WaitUntilIdle(bool extraSpin);

  int32_t GetState() const { return state.load(); }
  bool IsCancelled() const { return cancel.load() != 0; }
  YThreadPoolTask* GetNextTask() const { return followUp.load(); }
  int32_t GetNextTaskPriority() const { return followUpPriority.load(); }
  // The messages of the YExceptions that Run threw, joined by line feeds. Read it while the
  // task is idle.
  const YString& GetError() const { return error; }

 private:
  friend class YThreadPool;

  // Links inside the task's queue; guarded by the pool lock.
  YThreadPoolTask* previous = nullptr;
  YThreadPoolTask* next = nullptr;
  // Written under the pool lock; read without it by workers and waiting owners.
  std::atomic<int32_t> cancel{0};
  std::atomic<int32_t> state{kIdle};
  // Set by the task's own run or under the pool lock, cleared under the pool lock; atomic
  // because a removal or a submission may meet the run setting it.
  std::atomic<YThreadPoolTask*> followUp{nullptr};
  std::atomic<int32_t> followUpPriority{0};
  YString error;
};

// A worker thread of a pool: its Run is the pool's WorkerProc.
class YThreadPoolWorker final : public YThread {
 public:
  // The pool stops and closes the thread before it deletes the worker.
  explicit YThreadPoolWorker(YThreadPool* newPool) : pool(newPool) {}

  int Run() override;

  YThreadPool* GetPool() const { return pool; }
  // The task this worker runs; null when idle. Guarded by the pool lock.
  YThreadPoolTask* GetCurrentTask() const { return currentTask; }

 private:
  friend class YThreadPool;

  YThreadPool* pool;
  YThreadPoolTask* currentTask = nullptr;
};

class YThreadPool {
 public:
  static constexpr int32_t kPriorityCount = 5;
  static constexpr int32_t kFollowUpPriority = 2;
  static constexpr int32_t kMinimumDefaultThreads = 8;
  // What every user of RemoveTask passes: wait for as long as the task runs.
  static constexpr int32_t kWaitForever = 0x7FFFFFFF;

  YThreadPool() = default;
  // Stops the workers and unlinks the tasks still queued (they become idle; they belong to
  // their users and are not deleted).
  ~YThreadPool();
  YThreadPool(const YThreadPool&) = delete;
  YThreadPool& operator=(const YThreadPool&) = delete;

  // n workers; n < 0 means the number of hardware threads, but at least 8. Nothing happens
  // when the pool already has that many; otherwise the workers are stopped and n new ones
  // started, each at the pool's priority level. Throws when a thread cannot be made or
  // given its priority. Like Stop, never called from a task's run: a worker cannot wait for
  // itself.
  void SetThreadCount(int32_t n);
  int32_t GetThreadCount();

  // The thread priority level (0 to 6) of every worker; 3 at construction. Setting it
  // gives it to the present workers too; another level throws "Could not set thread
  // priority.".
  int32_t GetPriorityLevel() const { return priorityLevel.load(); }
  void SetPriorityLevel(int32_t level);

  // Queues an idle task at priority 0 (lowest) to 4 (highest; values outside are taken as
  // the nearer end) and returns true. A queued task stays as it is: false. A running task
  // is queued again once its run ends when runAgain is set (true; it throws "Next task
  // already set." when the task has another follow-up), and is left alone otherwise
  // (false).
  bool Submit(YThreadPoolTask* task, int32_t priority, bool runAgain);

  // Takes the task out of the pool. A queued task is unlinked and becomes idle: true. A
  // running task loses its follow-up and any request to run again, and the call waits, up
  // to waitRounds rounds of 1 ms, until the run has ended: true once it is idle, false when
  // the rounds ran out, when waitRounds <= 0, or when the call comes from the task's own
  // run; in those cases the task may still be running and only WaitUntilIdle makes it safe
  // to release. An idle task: false. After any call no new run of the task begins until it
  // is submitted again.
  bool RemoveTask(YThreadPoolTask* task, int32_t waitRounds);

  // Stops and deletes every worker. Tasks stay queued.
  void Stop();
  // Takes every queued task out of its queue; each becomes idle. Running tasks are left
  // alone.
  void UnlinkQueuedTasks();

  // The worker side.
  int WorkerProc(YThreadPoolWorker* worker);
  YThreadPoolTask* TakeNextTask(YThreadPoolWorker* worker);
  void RunTask(YThreadPoolTask* task, YThreadPoolWorker* worker);

  // The number of tasks in queue[priority] (0 for another priority).
  int32_t GetQueuedCount(int32_t priority);

 private:
  struct Queue {
    YThreadPoolTask* first = nullptr;
    YThreadPoolTask* last = nullptr;
    int32_t count = 0;
  };

  // The steps of Submit under the lock; *queued tells whether the task went into a queue.
  bool SubmitLocked(YThreadPoolTask* task, int32_t priority, bool runAgain, bool* queued);
  void Append(YThreadPoolTask* task, int32_t priority);
  void Unlink(YThreadPoolTask* task, Queue& queue);
  // The queue that holds a queued task, or null.
  Queue* FindQueue(YThreadPoolTask* task);

  Queue queues[kPriorityCount];
  // Guards the queues, the task states and links, the follow-ups of tasks the pool runs,
  // the workers' current tasks and the worker list.
  YCriticalSection lock;
  YSemaphore semaphore;
  YOwnedPointerArray<YThreadPoolWorker> workers;
  // Serialises SetThreadCount, Stop and SetPriorityLevel, which wait for workers and so
  // cannot hold the pool lock; several pool users may ask for workers at once.
  YCriticalSection workersLock;
  std::atomic<int32_t> priorityLevel{YThread::kPriorityNormal};
};
