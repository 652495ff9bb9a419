#include "core/ythreadpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/yexception.h"
#include "text_util.h"
#include "thread_util.h"

namespace {

using testutil::S;

using testutil::ReportCapture;
using testutil::Signal;

// Ids in the order their tasks ran.
class RunLog {
 public:
  void Add(int id) {
    std::lock_guard<std::mutex> hold(mutex);
    ids.push_back(id);
  }
  std::vector<int> Get() {
    std::lock_guard<std::mutex> hold(mutex);
    return ids;
  }

 private:
  std::mutex mutex;
  std::vector<int> ids;
};

// A task whose run is a function of the task; it counts its runs.
class FunctionTask : public YThreadPoolTask {
 public:
  using Body = std::function<void(FunctionTask&, YThreadPool*)>;
  FunctionTask() = default;
  explicit FunctionTask(Body newBody) : body(std::move(newBody)) {}

  void Run(YThreadPool* pool, YThreadPoolWorker* worker) override {
    EXPECT_EQ(worker->GetCurrentTask(), this);
    EXPECT_EQ(worker->GetPool(), pool);
    EXPECT_EQ(GetState(), kRunning);
    ++runs;
    if (body) body(*this, pool);
  }

  Body body;
  std::atomic<int> runs{0};
};

// A task that holds its worker until released; it runs only the first time.
class BlockingTask : public YThreadPoolTask {
 public:
  void Run(YThreadPool*, YThreadPoolWorker*) override {
    if (++runs == 1) {
      entered.Raise();
      release.Wait();
    }
  }

  Signal entered;
  Signal release;
  std::atomic<int> runs{0};
};

// Waits for the pool to run everything up to priority 0: with one worker, a task queued
// at priority 0 runs after everything queued before it.
void Drain(YThreadPool& pool) {
  FunctionTask probe;
  ASSERT_TRUE(pool.Submit(&probe, 0, false));
  probe.WaitUntilIdle(false);
}

std::string MessageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const YException& e) {
    EXPECT_EQ(e.code, 0);
    EXPECT_TRUE(e.context.IsEmpty());
    return S(e.message);
  }
  return "no exception";
}

TEST(YThreadPoolTest, ThreadCount) {
  const int expected = std::max(GetHardwareThreadCount(), 8);
  YThreadPool pool;
  EXPECT_EQ(pool.GetThreadCount(), 0);
  EXPECT_EQ(pool.GetPriorityLevel(), 3);
  pool.SetThreadCount(-1);
  EXPECT_EQ(pool.GetThreadCount(), expected);

  // Asked again, the pool keeps the workers it has: a task that holds one stays undisturbed.
  BlockingTask holder;
  pool.Submit(&holder, 4, false);
  holder.entered.Wait();
  pool.SetThreadCount(expected);
  EXPECT_EQ(holder.GetState(), YThreadPoolTask::kRunning);
  holder.release.Raise();
  holder.WaitUntilIdle(false);

  pool.SetThreadCount(2);
  EXPECT_EQ(pool.GetThreadCount(), 2);
  FunctionTask task;
  pool.Submit(&task, 2, false);
  task.WaitUntilIdle(true);
  EXPECT_EQ(task.runs.load(), 1);

  pool.SetPriorityLevel(1);
  EXPECT_EQ(pool.GetPriorityLevel(), 1);
  EXPECT_EQ(MessageOf([&] { pool.SetPriorityLevel(7); }), "Could not set thread priority.");
  pool.SetPriorityLevel(3);

  pool.SetThreadCount(0);
  EXPECT_EQ(pool.GetThreadCount(), 0);

  // Several users making sure of the workers at once get one set of them.
  std::vector<std::thread> users;
  for (int i = 0; i < 4; ++i) users.emplace_back([&] { pool.SetThreadCount(-1); });
  for (std::thread& user : users) user.join();
  EXPECT_EQ(pool.GetThreadCount(), expected);
}

TEST(YThreadPoolTest, HighestPriorityFirstInSubmissionOrder) {
  YThreadPool pool;
  pool.SetThreadCount(1);
  BlockingTask blocker;
  ASSERT_TRUE(pool.Submit(&blocker, 0, false));
  blocker.entered.Wait();

  RunLog log;
  const std::vector<std::pair<int, int>> submissions = {
      {0, 0}, {1, 4}, {2, 2}, {3, 4}, {4, 0}, {5, 3}, {6, 1}, {7, 2}, {8, 3}, {9, 1}, {10, 4}};
  std::vector<std::unique_ptr<FunctionTask>> tasks;
  for (const auto& [id, priority] : submissions) {
    tasks.push_back(std::make_unique<FunctionTask>(
        [&log, id = id](FunctionTask&, YThreadPool*) { log.Add(id); }));
    EXPECT_TRUE(pool.Submit(tasks.back().get(), priority, false));
    EXPECT_EQ(tasks.back()->GetState(), YThreadPoolTask::kQueued);
  }
  // Submitting a queued task again leaves it queued once.
  EXPECT_FALSE(pool.Submit(tasks[2].get(), 4, true));
  EXPECT_FALSE(pool.Submit(tasks[2].get(), 2, false));
  const int perPriority[] = {2, 2, 2, 2, 3};
  for (int priority = 0; priority < 5; ++priority) {
    EXPECT_EQ(pool.GetQueuedCount(priority), perPriority[priority]) << priority;
  }

  blocker.release.Raise();
  for (auto& task : tasks) task->WaitUntilIdle(false);
  EXPECT_EQ(log.Get(), (std::vector<int>{1, 3, 10, 5, 8, 2, 7, 6, 9, 0, 4}));
  for (auto& task : tasks) EXPECT_EQ(task->runs.load(), 1);
  for (int priority = 0; priority < 5; ++priority) EXPECT_EQ(pool.GetQueuedCount(priority), 0);
}

TEST(YThreadPoolTest, PrioritiesOutsideTheRangeTakeTheNearerEnd) {
  // Tasks outlive the pool, which unlinks them when it goes.
  FunctionTask low;
  FunctionTask high;
  YThreadPool pool;
  EXPECT_TRUE(pool.Submit(&low, -3, false));
  EXPECT_TRUE(pool.Submit(&high, 99, false));
  EXPECT_EQ(pool.GetQueuedCount(0), 1);
  EXPECT_EQ(pool.GetQueuedCount(4), 1);
  EXPECT_FALSE(pool.Submit(nullptr, 1, true));
  EXPECT_FALSE(pool.RemoveTask(nullptr, YThreadPool::kWaitForever));
}

TEST(YThreadPoolTest, RemovingQueuedAndIdleTasks) {
  YThreadPool pool;
  pool.SetThreadCount(1);
  BlockingTask blocker;
  pool.Submit(&blocker, 0, false);
  blocker.entered.Wait();

  FunctionTask first;
  FunctionTask removed;
  FunctionTask last;
  pool.Submit(&first, 4, false);
  pool.Submit(&removed, 4, false);
  pool.Submit(&last, 4, false);
  removed.SetNextTask(&last);
  EXPECT_TRUE(pool.RemoveTask(&removed, YThreadPool::kWaitForever));
  EXPECT_EQ(removed.GetState(), YThreadPoolTask::kIdle);
  EXPECT_TRUE(removed.IsCancelled());
  EXPECT_EQ(removed.GetNextTask(), nullptr);
  EXPECT_EQ(pool.GetQueuedCount(4), 2);
  // Idle now: nothing to remove.
  EXPECT_FALSE(pool.RemoveTask(&removed, YThreadPool::kWaitForever));

  blocker.release.Raise();
  Drain(pool);
  EXPECT_EQ(removed.runs.load(), 0);
  EXPECT_EQ(first.runs.load(), 1);
  EXPECT_EQ(last.runs.load(), 1);

  // A removed task submitted again runs again.
  EXPECT_TRUE(pool.Submit(&removed, 2, false));
  EXPECT_FALSE(removed.IsCancelled());
  removed.WaitUntilIdle(false);
  EXPECT_EQ(removed.runs.load(), 1);
}

TEST(YThreadPoolTest, SubmittingARunningTask) {
  struct Case {
    bool runAgain;
    bool result;
    int runs;
  } cases[] = {{true, true, 2}, {false, false, 1}};
  YThreadPool pool;
  pool.SetThreadCount(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.runAgain);
    BlockingTask task;
    pool.Submit(&task, 0, false);
    task.entered.Wait();
    EXPECT_EQ(pool.Submit(&task, 4, c.runAgain), c.result);
    // Asking twice is still one more run.
    EXPECT_EQ(pool.Submit(&task, 1, c.runAgain), c.result);
    if (c.runAgain) {
      EXPECT_EQ(task.GetNextTask(), &task);
      EXPECT_EQ(task.GetNextTaskPriority(), 2);
    }
    task.release.Raise();
    task.WaitUntilIdle(false);
    EXPECT_EQ(task.runs.load(), c.runs);
    EXPECT_EQ(task.GetNextTask(), nullptr);
  }
}

TEST(YThreadPoolTest, FollowUps) {
  YThreadPool pool;
  pool.SetThreadCount(1);
  RunLog log;
  FunctionTask second([&](FunctionTask&, YThreadPool*) { log.Add(2); });
  FunctionTask other;
  FunctionTask first([&](FunctionTask&, YThreadPool*) { log.Add(1); });

  first.SetNextTask(&second);
  EXPECT_EQ(first.GetNextTaskPriority(), 2);
  first.SetNextTask(&second);
  EXPECT_EQ(MessageOf([&] { first.SetNextTask(&other); }), "Next task already set.");
  EXPECT_EQ(first.GetNextTask(), &second);

  pool.Submit(&first, 0, false);
  first.WaitUntilIdle(false);
  // The follow-up was queued in the same step that made the first task idle.
  second.WaitUntilIdle(false);
  EXPECT_EQ(log.Get(), (std::vector<int>{1, 2}));
  EXPECT_EQ(first.GetNextTask(), nullptr);
  EXPECT_EQ(other.runs.load(), 0);

  // A running task with another follow-up cannot also be asked to run again.
  BlockingTask blocked;
  pool.Submit(&blocked, 0, false);
  blocked.entered.Wait();
  blocked.SetNextTask(&other);
  EXPECT_EQ(MessageOf([&] { pool.Submit(&blocked, 3, true); }), "Next task already set.");
  blocked.release.Raise();
  blocked.WaitUntilIdle(false);
  other.WaitUntilIdle(false);
  EXPECT_EQ(other.runs.load(), 1);
  EXPECT_EQ(blocked.runs.load(), 1);
}

TEST(YThreadPoolTest, ErrorsOfRunsAreCollected) {
  ReportCapture capture;
  YThreadPool pool;
  pool.SetThreadCount(1);
  FunctionTask task([](FunctionTask& self, YThreadPool*) {
    ThrowYException(self.runs.load() == 1 ? YString("a") : YString("b"));
  });
  pool.Submit(&task, 2, false);
  task.WaitUntilIdle(false);
  EXPECT_EQ(S(task.GetError()), "a");
  pool.Submit(&task, 2, false);
  task.WaitUntilIdle(false);
  EXPECT_EQ(S(task.GetError()), "a\nb");

  // Anything else is reported; the task's run still ends and the worker goes on.
  FunctionTask foreign([](FunctionTask&, YThreadPool*) { throw std::runtime_error("x"); });
  pool.Submit(&foreign, 2, false);
  foreign.WaitUntilIdle(false);
  EXPECT_TRUE(foreign.GetError().IsEmpty());
  Drain(pool);
  EXPECT_EQ(ReportCapture::Take(), std::vector<std::string>{"SYSTEM EXCEPTION! YThreadProc"});
}

// Keeps asking to run again and uses its own memory on every run.
class RepeatingTask : public YThreadPoolTask {
 public:
  void Run(YThreadPool* pool, YThreadPoolWorker*) override {
    for (int& value : values) ++value;
    if (++runs == 1) firstRun.Raise();
    pool->Submit(this, 2, true);
  }

  std::vector<int> values = std::vector<int>(32, 0);
  std::atomic<int> runs{0};
  Signal firstRun;
};

TEST(YThreadPoolTest, RemovedTaskThatAskedToRunAgainCanBeFreedAtOnce) {
  // One worker: a task queued again would run before the probe of Drain, on freed memory.
  {
    YThreadPool pool;
    pool.SetThreadCount(1);
    for (int i = 0; i < 100; ++i) {
      auto* task = new RepeatingTask;
      ASSERT_TRUE(pool.Submit(task, 2, false));
      task->firstRun.Wait();
      ASSERT_TRUE(pool.RemoveTask(task, YThreadPool::kWaitForever));
      ASSERT_EQ(task->GetState(), YThreadPoolTask::kIdle);
      delete task;
      Drain(pool);
    }
  }
  // Many workers, many tasks: whatever the pool kept of a freed task, its destructor would
  // touch while unlinking.
  {
    YThreadPool pool;
    pool.SetThreadCount(8);
    for (int round = 0; round < 20; ++round) {
      std::vector<RepeatingTask*> tasks;
      for (int i = 0; i < 8; ++i) {
        tasks.push_back(new RepeatingTask);
        pool.Submit(tasks.back(), i % 5, false);
      }
      for (RepeatingTask* task : tasks) {
        task->firstRun.Wait();
        ASSERT_TRUE(pool.RemoveTask(task, YThreadPool::kWaitForever));
        ASSERT_EQ(task->GetState(), YThreadPoolTask::kIdle);
        delete task;
      }
    }
  }
}

TEST(YThreadPoolTest, RemovingARunningTask) {
  YThreadPool pool;
  pool.SetThreadCount(1);
  struct Case {
    int32_t waitRounds;
    bool result;
  } cases[] = {{0, false}, {-5, false}, {1, false}, {3, false}, {YThreadPool::kWaitForever, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.waitRounds);
    FunctionTask followUp;
    Signal entered;
    Signal release;
    FunctionTask task([&](FunctionTask& self, YThreadPool* p) {
      entered.Raise();
      release.Wait();
      // Asks for more after the removal began; none of it happens.
      p->Submit(&self, 4, true);
    });
    task.SetNextTask(&followUp);
    pool.Submit(&task, 2, false);
    entered.Wait();
    bool result;
    if (c.result) {
      // The removal waits for the run, which is released once the removal has begun.
      std::thread remover([&] { result = pool.RemoveTask(&task, c.waitRounds); });
      while (!task.IsCancelled()) std::this_thread::yield();
      release.Raise();
      remover.join();
      EXPECT_EQ(task.GetState(), YThreadPoolTask::kIdle);
    } else {
      // Not waited for (or not long enough): the task still runs and must not be freed yet.
      result = pool.RemoveTask(&task, c.waitRounds);
      EXPECT_EQ(task.GetState(), YThreadPoolTask::kRunning);
      release.Raise();
      task.WaitUntilIdle(false);
    }
    EXPECT_EQ(result, c.result);
    Drain(pool);
    EXPECT_EQ(task.runs.load(), 1);
    EXPECT_EQ(followUp.runs.load(), 0);
  }
}

TEST(YThreadPoolTest, TaskRemovingItselfIsNotWaitedFor) {
  YThreadPool pool;
  pool.SetThreadCount(1);
  std::atomic<int> result{-1};
  FunctionTask task([&](FunctionTask& self, YThreadPool* p) {
    p->Submit(&self, 4, true);
    result = p->RemoveTask(&self, YThreadPool::kWaitForever) ? 1 : 0;
  });
  pool.Submit(&task, 2, false);
  task.WaitUntilIdle(false);
  Drain(pool);
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(task.runs.load(), 1);
}

TEST(YThreadPoolTest, WaitUntilIdle) {
  YThreadPool pool;
  pool.SetThreadCount(1);
  FunctionTask idle;
  idle.WaitUntilIdle(false);
  idle.WaitUntilIdle(true);

  for (bool extraSpin : {false, true}) {
    SCOPED_TRACE(extraSpin);
    std::atomic<bool> finished{false};
    Signal entered;
    Signal release;
    FunctionTask task([&](FunctionTask&, YThreadPool*) {
      entered.Raise();
      release.Wait();
      finished = true;
    });
    pool.Submit(&task, 2, false);
    bool seenFinished = false;
    std::thread waiter([&] {
      task.WaitUntilIdle(extraSpin);
      seenFinished = finished.load();
    });
    entered.Wait();
    release.Raise();
    waiter.join();
    EXPECT_TRUE(seenFinished);
  }
}

TEST(YThreadPoolTest, TasksThatAreNotReadyWait) {
  class GatedTask : public FunctionTask {
   public:
    using FunctionTask::FunctionTask;
    bool IsReady() override { return ready.load(); }
    std::atomic<bool> ready{false};
  };
  RunLog log;
  GatedTask gated([&](FunctionTask&, YThreadPool*) { log.Add(1); });
  FunctionTask plain([&](FunctionTask&, YThreadPool*) { log.Add(2); });
  // A wake-up that found only the task that was not ready is spent, so the last task may
  // stay queued until the pool, which goes first, unlinks it.
  FunctionTask wake;
  YThreadPool pool;
  pool.SetThreadCount(1);
  pool.Submit(&gated, 4, false);
  pool.Submit(&plain, 0, false);
  plain.WaitUntilIdle(false);
  EXPECT_EQ(gated.GetState(), YThreadPoolTask::kQueued);
  gated.ready = true;
  // Another submission wakes the worker, which now takes the ready task first.
  pool.Submit(&wake, 0, false);
  gated.WaitUntilIdle(false);
  EXPECT_EQ(log.Get(), (std::vector<int>{2, 1}));
}

TEST(YThreadPoolTest, StopAndDestructionLeaveTasksToTheirOwners) {
  FunctionTask a;
  FunctionTask b;
  FunctionTask c;
  {
    YThreadPool pool;
    // No workers yet: tasks wait in their queues.
    pool.Submit(&a, 1, false);
    pool.Submit(&b, 3, false);
    pool.SetThreadCount(1);
    a.WaitUntilIdle(false);
    b.WaitUntilIdle(false);
    EXPECT_EQ(a.runs.load() + b.runs.load(), 2);

    pool.Stop();
    EXPECT_EQ(pool.GetThreadCount(), 0);
    pool.Submit(&c, 2, false);
    EXPECT_EQ(c.GetState(), YThreadPoolTask::kQueued);
  }
  EXPECT_EQ(c.GetState(), YThreadPoolTask::kIdle);
  EXPECT_EQ(c.runs.load(), 0);
  YThreadPool other;
  other.SetThreadCount(1);
  other.Submit(&c, 2, false);
  c.WaitUntilIdle(false);
  EXPECT_EQ(c.runs.load(), 1);
}

// Several submitters, each with tasks of its own that they submit, ask to run again, chain,
// remove and replace (freeing the old task at once).
TEST(YThreadPoolTest, StressFromSeveralThreads) {
  class CountingTask : public YThreadPoolTask {
   public:
    void Run(YThreadPool* pool, YThreadPoolWorker*) override {
      ++runs;
      for (int& value : scratch) value += runs.load();
      if (repeat.load() > 0) {
        --repeat;
        pool->Submit(this, runs.load() % 5, true);
      }
    }
    std::atomic<int> runs{0};
    std::atomic<int> repeat{0};
    std::vector<int> scratch = std::vector<int>(16, 0);
  };

  YThreadPool pool;
  pool.SetThreadCount(8);
  constexpr int kSubmitters = 4;
  constexpr int kTasks = 16;
  constexpr int kSteps = 3000;
  std::atomic<long> totalRuns{0};
  std::vector<std::thread> submitters;
  for (int s = 0; s < kSubmitters; ++s) {
    submitters.emplace_back([&, s] {
      std::mt19937 random(1234 + s);
      std::vector<std::unique_ptr<CountingTask>> tasks;
      for (int i = 0; i < kTasks; ++i) tasks.push_back(std::make_unique<CountingTask>());
      for (int step = 0; step < kSteps; ++step) {
        auto& task = tasks[random() % kTasks];
        switch (random() % 8) {
          case 0: {
            pool.RemoveTask(task.get(), YThreadPool::kWaitForever);
            ASSERT_EQ(task->GetState(), YThreadPoolTask::kIdle);
            totalRuns += task->runs.load();
            task = std::make_unique<CountingTask>();
            break;
          }
          case 1:
            task->repeat = 3;
            pool.Submit(task.get(), static_cast<int32_t>(random() % 5), true);
            break;
          case 2:
            task->WaitUntilIdle(random() % 2 == 0);
            break;
          default:
            pool.Submit(task.get(), static_cast<int32_t>(random() % 5), random() % 2 == 0);
            break;
        }
      }
      for (auto& task : tasks) {
        task->repeat = 0;
        pool.RemoveTask(task.get(), YThreadPool::kWaitForever);
        ASSERT_EQ(task->GetState(), YThreadPoolTask::kIdle);
        totalRuns += task->runs.load();
      }
    });
  }
  for (std::thread& submitter : submitters) submitter.join();
  EXPECT_GT(totalRuns.load(), 0);
  for (int priority = 0; priority < 5; ++priority) EXPECT_EQ(pool.GetQueuedCount(priority), 0);
}

}  // namespace
