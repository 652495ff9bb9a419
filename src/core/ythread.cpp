/*
 * Runs a callable or an overridden Run on one system thread, and gives threads a counted semaphore
 * and a spin wait to pause on. Create makes the thread suspended and Start lets it go; YThreadProc
 * then carries it through the started event, Run, OnFinished and the finished event. Close waits
 * for that chain to end before it drops the handle. The lock is taken again by nested calls, as
 * when Start calls Create.
 */
#include "core/ythread.h"

#include <new>

#include "core/yexception.h"
#include "win32/sync.h"

// ---------------------------------------------------------------------------------------
// YThread

namespace {

// Windows priorities of the levels 0 to 6.
constexpr int kWindowsPriorities[YThread::kPriorityLevelCount] = {
    platform::THREAD_PRIORITY_IDLE,         platform::THREAD_PRIORITY_LOWEST,
    platform::THREAD_PRIORITY_BELOW_NORMAL, platform::THREAD_PRIORITY_NORMAL,
    platform::THREAD_PRIORITY_ABOVE_NORMAL, platform::THREAD_PRIORITY_HIGHEST,
    platform::THREAD_PRIORITY_TIME_CRITICAL,
};

}  // namespace

YThread::~YThread() {
  YLock hold(&lock, true, true);
  if (handle != nullptr) RequestStop();
  Close();
}

int YThread::Run() { return callable(); }

void YThread::OnFinished() {}

void YThread::Create() {
  YLock hold(&lock, true, true);
  if (handle != nullptr) return;
  handle = platform::CreateSuspendedThread(&YThreadProc, this);
  if (handle == nullptr) ThrowYException("Could not create system thread.");
}

void YThread::Start() {
  YLock hold(&lock, true, true);
  result.store(kResultRunning);
  // Cleared before the resume, because YThreadProc returns 0 without calling Run when it finds the
  // counter above 0.
  stopCounter.store(0);
  Create();
  result.store(kResultRunning);
  platform::ResumeThread(handle);
  resumed = true;
}

void YThread::SetPriority(int32_t level) {
  // Checked before Create, so a bad level neither makes a thread nor indexes past the priority
  // table.
  if (level < 0 || level >= kPriorityLevelCount) ThrowYException("Could not set thread priority.");
  YLock hold(&lock, true, true);
  Create();
  if (!platform::SetThreadPriority(handle, kWindowsPriorities[level])) {
    ThrowYException("Could not set thread priority.");
  }
}

// The lock stays held during the wait, so code on the thread must not call methods that take it,
// such as HasThread; IsStopRequested and GetResult take none.
void YThread::Close() {
  YLock hold(&lock, true, true);
  if (handle == nullptr) return;
  // Also a thread whose result already says it has ended is waited for: it stores the
  // result before OnFinished and the finished event, which still use this object.
  if (resumed) platform::WaitForThread(handle);
  // Still running here means that Run stored no value: it threw, was skipped by an early stop, or
  // the thread was never resumed. A value that Run returned stays readable after the close.
  if (result.load() == kResultRunning) result.store(kResultNotRunning);
  stopCounter.store(0);
  platform::CloseThreadHandle(handle);
  handle = nullptr;
  resumed = false;
}

bool YThread::HasThread() {
  YLock hold(&lock, true, true);
  return handle != nullptr;
}

int YThreadProc(void* parameter) {
  YThread* thread = static_cast<YThread*>(parameter);
  if (thread == nullptr || thread->stopCounter.load() > 0) return 0;
  return GuardedCall("YThreadProc", -1, [thread]() -> int {
    YThreadEventArgs startedArgs{nullptr, thread};
    thread->started.ExecuteImmediately(&startedArgs);
    const int value = thread->Run();
    thread->result.store(value);
    thread->OnFinished();
    // Loaded once, so the null test and Post use the same queue even if SetFinishQueue changes it
    // meanwhile.
    if (YEventQueue* queue = thread->finishQueue.load()) {
      YThreadEventArgs finishedArgs{queue, thread};
      thread->finished.Post(queue, &finishedArgs);
    }
    return value;
  });
}

// ---------------------------------------------------------------------------------------
// Semaphores

YSemaphoreBase::YSemaphoreBase()
    : semaphore(platform::CreateSemaphore(0, kMaximumCount)) {
  if (semaphore == nullptr) throw std::bad_alloc();
}

YSemaphoreBase::~YSemaphoreBase() { platform::CloseSemaphore(semaphore); }

bool YSemaphoreBase::Lock(bool wait, bool, bool) {
  return platform::WaitForSemaphore(semaphore, wait);
}

void YSemaphoreBase::Unlock(bool) { platform::ReleaseSemaphore(semaphore, 1); }

bool YSemaphore::Lock(bool wait, bool exclusive, bool keepSpinning) {
  if (!wait) {
    int32_t seen = counter.load();
    while (seen > 0) {
      if (counter.compare_exchange_weak(seen, seen - 1)) return true;
    }
    return false;
  }
  // From 1 the counter drops to 0 and the caller goes on; from 0 it drops to -1 and the caller
  // sleeps.
  if (counter.fetch_sub(1) - 1 >= 0) return true;
  return YSemaphoreBase::Lock(true, exclusive, keepSpinning);
}

void YSemaphore::Unlock(bool exclusive) {
  // An old value of -1 means one sleeper, so one system count is released. If that thread has yet
  // to reach its wait, the count is kept for it.
  if (counter.fetch_add(1) < 0) YSemaphoreBase::Unlock(exclusive);
}

// ---------------------------------------------------------------------------------------

void SpinWaitWhileEqual(const std::atomic<int32_t>* watched, const int32_t* expected,
                        bool extraSpin) {
  auto differs = [&] { return watched->load(std::memory_order_acquire) != *expected; };
  for (int i = 0; i < 64; ++i) {
    if (differs()) return;
  }
  for (int i = 0; i < 256; ++i) {
    platform::YieldProcessor();
    if (differs()) return;
  }
  for (int i = 0; i < 256; ++i) {
    for (int k = 0; k < 4; ++k) platform::YieldProcessor();
    if (differs()) return;
  }
  // This path returns without another check, so the values may still be equal.
  if (!extraSpin) {
    platform::SwitchToThread();
    return;
  }
  for (int i = 0; i < 256; ++i) {
    for (int k = 0; k < 16; ++k) platform::YieldProcessor();
    if (differs()) return;
  }
}

int GetHardwareThreadCount() { return platform::GetLogicalProcessorCount(); }

bool IsProcessMainThread() { return platform::IsProcessMainThread(); }
