#include "win32/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace platform {

// Shared by the handle and the thread: each holds one reference, and the last to let go
// deletes it, so a detached thread can still report its end after the handle is closed.
struct THREAD {
  ThreadStartRoutine start = nullptr;
  void* parameter = nullptr;
  pthread_t thread{};

  // Guards the gate and the fields that tell where the thread is.
  std::mutex mutex;
  std::condition_variable changed;
  pid_t tid = 0;
  bool resumed = false;
  bool discarded = false;
  bool ended = false;

  // Serialises the one pthread_join or pthread_detach a thread may have.
  std::mutex joinMutex;
  bool joined = false;

  std::atomic<int> references{2};
};

namespace {

void Release(THREAD* thread) {
  if (thread->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete thread;
}

void* ThreadEntry(void* parameter) {
  THREAD* thread = static_cast<THREAD*>(parameter);
  bool run;
  {
    std::unique_lock<std::mutex> hold(thread->mutex);
    thread->tid = gettid();
    thread->changed.notify_all();
    thread->changed.wait(hold, [thread] { return thread->resumed || thread->discarded; });
    run = !thread->discarded;
  }
  if (run) thread->start(thread->parameter);
  {
    std::lock_guard<std::mutex> hold(thread->mutex);
    thread->ended = true;
  }
  Release(thread);
  return nullptr;
}

// Nice values for the Windows priorities; 99 marks a value that is not one of them.
int NiceValueOf(int priority) {
  switch (priority) {
    case THREAD_PRIORITY_IDLE: return 19;
    case THREAD_PRIORITY_LOWEST: return 10;
    case THREAD_PRIORITY_BELOW_NORMAL: return 5;
    case THREAD_PRIORITY_NORMAL: return 0;
    case THREAD_PRIORITY_ABOVE_NORMAL: return -5;
    case THREAD_PRIORITY_HIGHEST: return -10;
    case THREAD_PRIORITY_TIME_CRITICAL: return -15;
    default: return 99;
  }
}

}  // namespace

THREAD* CreateSuspendedThread(ThreadStartRoutine start, void* parameter) {
  if (start == nullptr) return nullptr;
  THREAD* thread = new (std::nothrow) THREAD;
  if (thread == nullptr) return nullptr;
  thread->start = start;
  thread->parameter = parameter;
  if (pthread_create(&thread->thread, nullptr, &ThreadEntry, thread) != 0) {
    delete thread;
    return nullptr;
  }
  // The thread id is known once the thread has reached its gate; priorities need it.
  std::unique_lock<std::mutex> hold(thread->mutex);
  thread->changed.wait(hold, [thread] { return thread->tid != 0; });
  return thread;
}

void ResumeThread(THREAD* thread) {
  if (thread == nullptr) return;
  std::lock_guard<std::mutex> hold(thread->mutex);
  if (thread->resumed) return;
  thread->resumed = true;
  thread->changed.notify_all();
}

bool SetThreadPriority(THREAD* thread, int priority) {
  const int nice = NiceValueOf(priority);
  if (thread == nullptr || nice == 99) return false;
  // Held across the call, so the thread cannot end and its id cannot pass to another
  // thread meanwhile.
  std::lock_guard<std::mutex> hold(thread->mutex);
  if (!thread->ended) setpriority(PRIO_PROCESS, static_cast<id_t>(thread->tid), nice);
  return true;
}

bool WaitForThread(THREAD* thread) {
  if (thread == nullptr || pthread_equal(thread->thread, pthread_self())) return false;
  std::lock_guard<std::mutex> hold(thread->joinMutex);
  if (!thread->joined) {
    if (pthread_join(thread->thread, nullptr) != 0) return false;
    thread->joined = true;
  }
  return true;
}

void CloseThreadHandle(THREAD* thread) {
  if (thread == nullptr) return;
  bool discard;
  {
    std::lock_guard<std::mutex> hold(thread->mutex);
    discard = !thread->resumed;
    if (discard) {
      thread->discarded = true;
      thread->changed.notify_all();
    }
  }
  {
    std::lock_guard<std::mutex> hold(thread->joinMutex);
    if (!thread->joined) {
      // A discarded thread leaves its gate at once, so joining it costs nothing and leaves
      // no thread behind; a running one is left to finish on its own.
      if (discard) {
        pthread_join(thread->thread, nullptr);
      } else {
        pthread_detach(thread->thread);
      }
      thread->joined = true;
    }
  }
  Release(thread);
}

// ---------------------------------------------------------------------------------------

struct SEMAPHORE {
  std::mutex mutex;
  std::condition_variable released;
  int32_t count = 0;
  int32_t maximum = 1;
};

SEMAPHORE* CreateSemaphore(int32_t initial, int32_t maximum) {
  if (maximum < 1 || initial < 0 || initial > maximum) return nullptr;
  SEMAPHORE* semaphore = new (std::nothrow) SEMAPHORE;
  if (semaphore == nullptr) return nullptr;
  semaphore->count = initial;
  semaphore->maximum = maximum;
  return semaphore;
}

bool WaitForSemaphore(SEMAPHORE* semaphore, bool wait) {
  if (semaphore == nullptr) return false;
  std::unique_lock<std::mutex> hold(semaphore->mutex);
  if (wait) {
    semaphore->released.wait(hold, [semaphore] { return semaphore->count > 0; });
  } else if (semaphore->count <= 0) {
    return false;
  }
  --semaphore->count;
  return true;
}

bool ReleaseSemaphore(SEMAPHORE* semaphore, int32_t count) {
  if (semaphore == nullptr || count < 1) return false;
  // Notified under the mutex, so the semaphore may be closed as soon as a woken waiter
  // has taken its count.
  std::lock_guard<std::mutex> hold(semaphore->mutex);
  if (count > semaphore->maximum - semaphore->count) return false;
  semaphore->count += count;
  if (count == 1) {
    semaphore->released.notify_one();
  } else {
    semaphore->released.notify_all();
  }
  return true;
}

void CloseSemaphore(SEMAPHORE* semaphore) { delete semaphore; }

// ---------------------------------------------------------------------------------------

void Sleep(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool IsProcessMainThread() { return gettid() == getpid(); }

int32_t GetLogicalProcessorCount() {
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : static_cast<int32_t>(count);
}

}  // namespace platform
