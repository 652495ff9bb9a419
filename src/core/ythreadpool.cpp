#include "core/ythreadpool.h"

#include <algorithm>
#include <memory>

#include "core/yexception.h"
#include "win32/thread.h"

namespace {

// The worker the calling thread is, so that a task that removes itself is not waited for
// by its own run.
thread_local YThreadPoolWorker* t_worker = nullptr;

int32_t ClampPriority(int32_t priority) {
  return std::clamp<int32_t>(priority, 0, YThreadPool::kPriorityCount - 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// YThreadPoolTask

YThreadPoolTask::~YThreadPoolTask() = default;

bool YThreadPoolTask::IsReady() { return true; }

void YThreadPoolTask::SetNextTask(YThreadPoolTask* nextTask) {
  const YThreadPoolTask* current = followUp.load();
  if (current == nextTask) return;
  if (current != nullptr) ThrowYException("Next task already set.");
  followUp.store(nextTask);
  followUpPriority.store(YThreadPool::kFollowUpPriority);
}

void YThreadPoolTask::WaitUntilIdle(bool extraSpin) {
  // Each spin waits for the state to leave the value last seen, so the wait escalates from
  // plain reads to pauses to a yield while the run goes on.
  int32_t seen = state.load();
  while (seen != kIdle) {
    SpinWaitWhileEqual(&state, &seen, extraSpin);
    seen = state.load();
  }
}

// ---------------------------------------------------------------------------------------
// YThreadPoolWorker

int YThreadPoolWorker::Run() { return pool->WorkerProc(this); }

// ---------------------------------------------------------------------------------------
// YThreadPool

YThreadPool::~YThreadPool() {
  Stop();
  UnlinkQueuedTasks();
}

void YThreadPool::UnlinkQueuedTasks() {
  YLock hold(&lock, true, true);
  for (Queue& queue : queues) {
    while (queue.first != nullptr) {
      YThreadPoolTask* task = queue.first;
      Unlink(task, queue);
      task->state.exchange(YThreadPoolTask::kIdle);
    }
  }
}

void YThreadPool::SetThreadCount(int32_t n) {
  YLock control(&workersLock, true, true);
  if (n < 0) n = std::max(GetHardwareThreadCount(), kMinimumDefaultThreads);
  if (n == GetThreadCount()) return;
  Stop();
  for (int32_t i = 0; i < n; ++i) {
    auto worker = std::make_unique<YThreadPoolWorker>(this);
    {
      YLock hold(&lock, true, true);
      workers.Add(worker.get());
    }
    // In the list before it starts, so that Stop finds it even when starting fails.
    worker.release()->Start();
  }
  // The list changes only under workersLock, which this call holds.
  const int32_t level = priorityLevel.load();
  for (YThreadPoolWorker* worker : workers) worker->SetPriority(level);
}

int32_t YThreadPool::GetThreadCount() {
  YLock hold(&lock, true, true);
  return workers.GetCount();
}

void YThreadPool::SetPriorityLevel(int32_t level) {
  if (level < 0 || level >= YThread::kPriorityLevelCount) {
    ThrowYException("Could not set thread priority.");
  }
  YLock control(&workersLock, true, true);
  priorityLevel.store(level);
  for (YThreadPoolWorker* worker : workers) worker->SetPriority(level);
}

void YThreadPool::Stop() {
  YLock control(&workersLock, true, true);
  const int32_t count = workers.GetCount();
  if (count == 0) return;
  for (YThreadPoolWorker* worker : workers) worker->RequestStop();
  // One wake-up per worker, so that every sleeping worker sees its stop request.
  for (int32_t i = 0; i < count; ++i) semaphore.Unlock(false);
  for (YThreadPoolWorker* worker : workers) worker->Close();
  YLock hold(&lock, true, true);
  workers.Clear(false, true);
}

bool YThreadPool::Submit(YThreadPoolTask* task, int32_t priority, bool runAgain) {
  if (task == nullptr) return false;
  bool queued = false;
  bool result;
  {
    YLock hold(&lock, true, true);
    result = SubmitLocked(task, ClampPriority(priority), runAgain, &queued);
  }
  if (queued) semaphore.Unlock(false);
  return result;
}

bool YThreadPool::SubmitLocked(YThreadPoolTask* task, int32_t priority, bool runAgain,
                               bool* queued) {
  switch (task->state.load()) {
    case YThreadPoolTask::kQueued:
      return false;
    case YThreadPoolTask::kRunning:
      if (!runAgain) return false;
      // The task becomes its own follow-up and is queued again when this run ends.
      task->SetNextTask(task);
      return true;
    default:
      task->cancel.exchange(0);
      task->state.exchange(YThreadPoolTask::kQueued);
      Append(task, priority);
      *queued = true;
      return true;
  }
}

bool YThreadPool::RemoveTask(YThreadPoolTask* task, int32_t waitRounds) {
  if (task == nullptr) return false;
  for (int32_t round = 0;; ++round) {
    {
      YLock hold(&lock, true, true);
      const int32_t state = task->state.load();
      Queue* queue = state == YThreadPoolTask::kQueued ? FindQueue(task) : nullptr;
      // Queued, but in another pool.
      if (state == YThreadPoolTask::kQueued && queue == nullptr) return false;
      // Every round, because another submitter may have queued the task again meanwhile.
      task->cancel.exchange(1);
      if (queue != nullptr) {
        Unlink(task, *queue);
        task->state.exchange(YThreadPoolTask::kIdle);
        task->followUp.store(nullptr);
        return true;
      }
      // Idle at once: there was nothing to remove. Idle later: the run has ended, and with
      // the follow-up gone and the cancel flag set it did not queue the task again.
      if (state == YThreadPoolTask::kIdle) return round > 0;
      // Running: no follow-up and no request to run again survives this call.
      task->followUp.store(nullptr);
      if (round == 0) {
        if (waitRounds <= 0) return false;
        // The task's own run would wait for itself.
        if (t_worker != nullptr && t_worker->pool == this && t_worker->currentTask == task) {
          return false;
        }
      }
    }
    if (round >= waitRounds) return false;
    platform::Sleep(1);
  }
}

int YThreadPool::WorkerProc(YThreadPoolWorker* worker) {
  t_worker = worker;
  while (!worker->IsStopRequested()) {
    try {
      if (!semaphore.Lock(true, false, false)) continue;
      if (worker->IsStopRequested()) break;
      if (YThreadPoolTask* task = TakeNextTask(worker)) RunTask(task, worker);
    } catch (const YException&) {
      // A failed follow-up submission; the worker goes on.
    }
  }
  t_worker = nullptr;
  return 1;
}

YThreadPoolTask* YThreadPool::TakeNextTask(YThreadPoolWorker* worker) {
  YLock hold(&lock, true, true);
  for (int32_t priority = kPriorityCount - 1; priority >= 0; --priority) {
    Queue& queue = queues[priority];
    for (YThreadPoolTask* task = queue.first; task != nullptr; task = task->next) {
      if (!task->IsReady()) continue;
      Unlink(task, queue);
      worker->currentTask = task;
      task->state.exchange(YThreadPoolTask::kRunning);
      return task;
    }
  }
  return nullptr;
}

void YThreadPool::RunTask(YThreadPoolTask* task, YThreadPoolWorker* worker) {
  if (task->cancel.load() == 0) {
    try {
      try {
        task->Run(this, worker);
      } catch (const YException& e) {
        if (!task->error.IsEmpty()) task->error.Append("\n");
        task->error.Append(e.message);
      }
    } catch (...) {
      // Reported as the thread would report it, but the worker lives on and the task's run
      // ends normally, so that nobody waits for it forever.
      yguard::ReportForeign("YThreadProc");
    }
  }

  bool queued = false;
  {
    YLock hold(&lock, true, true);
    worker->currentTask = nullptr;
    YThreadPoolTask* nextTask = task->followUp.exchange(nullptr);
    const int32_t priority = ClampPriority(task->followUpPriority.load());
    // A task removed during its run is not queued again, and neither is its follow-up.
    if (task->cancel.load() != 0) nextTask = nullptr;
    if (nextTask == task) {
      task->state.exchange(YThreadPoolTask::kQueued);
      Append(task, priority);
      queued = true;
    } else {
      // The follow-up is on its way before the task reads idle, so whoever waits for the
      // task and then for its follow-up never finds the follow-up idle still.
      if (nextTask != nullptr) {
        try {
          SubmitLocked(nextTask, priority, true, &queued);
        } catch (...) {
          task->state.exchange(YThreadPoolTask::kIdle);
          throw;
        }
      }
      // The last use of the task: once it reads idle, its owner may release it.
      task->state.exchange(YThreadPoolTask::kIdle);
    }
  }
  if (queued) semaphore.Unlock(false);
}

int32_t YThreadPool::GetQueuedCount(int32_t priority) {
  if (priority < 0 || priority >= kPriorityCount) return 0;
  YLock hold(&lock, true, true);
  return queues[priority].count;
}

void YThreadPool::Append(YThreadPoolTask* task, int32_t priority) {
  Queue& queue = queues[priority];
  task->previous = queue.last;
  task->next = nullptr;
  if (queue.last != nullptr) {
    queue.last->next = task;
  } else {
    queue.first = task;
  }
  queue.last = task;
  ++queue.count;
}

void YThreadPool::Unlink(YThreadPoolTask* task, Queue& queue) {
  if (task->previous != nullptr) {
    task->previous->next = task->next;
  } else {
    queue.first = task->next;
  }
  if (task->next != nullptr) {
    task->next->previous = task->previous;
  } else {
    queue.last = task->previous;
  }
  task->previous = nullptr;
  task->next = nullptr;
  --queue.count;
}

YThreadPool::Queue* YThreadPool::FindQueue(YThreadPoolTask* task) {
  for (Queue& queue : queues) {
    for (YThreadPoolTask* t = queue.first; t != nullptr; t = t->next) {
      if (t == task) return &queue;
    }
  }
  return nullptr;
}
