#pragma once
// Stand-ins for the Windows thread and semaphore calls the framework's threads and worker
// pool are written against: threads created suspended and resumed later, the seven thread
// priorities, an infinite wait for a thread's end, counting semaphores with a maximum,
// Sleep and the number of logical processors.
#include <cstdint>

namespace platform {

// ---- threads ----

// The entry of a new thread; its result is the thread's exit code.
using ThreadStartRoutine = int (*)(void* parameter);

// A system thread. Owned by its handle until CloseThreadHandle; the thread itself may live
// on after that.
struct THREAD;

// The Windows thread priorities the framework asks for.
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

// CreateThread with CREATE_SUSPENDED, the default stack size and no security attributes.
// Linux has no suspended threads: the new thread starts at once and waits on a start gate
// inside this layer until ResumeThread opens it, so start(parameter) runs only after that.
// Returns null when the system refuses a thread.
THREAD* CreateSuspendedThread(ThreadStartRoutine start, void* parameter);

// Opens the start gate. Resuming a thread that already runs changes nothing.
void ResumeThread(THREAD* thread);

// One of the seven priorities above, as a nice value of the thread (idle 19, lowest 10,
// below normal 5, normal 0, above normal -5, highest -10, time critical -15). Best effort:
// the system may refuse a change (a lower nice value needs a privilege), and that refusal is
// ignored, as is a change asked for after the thread has ended. False only for a null
// thread or a value that is not one of the seven.
bool SetThreadPriority(THREAD* thread, int priority);

// WaitForSingleObject(thread, INFINITE): returns once the thread has ended. False when the
// wait is impossible (a null thread, or the thread waiting for itself).
bool WaitForThread(THREAD* thread);

// CloseHandle of a thread. A running thread goes on running, detached. A thread that was
// never resumed is discarded: its start routine never runs, and the gate thread is gone
// when this returns (Windows would keep it suspended for the rest of the process).
void CloseThreadHandle(THREAD* thread);

// ---- semaphores ----

struct SEMAPHORE;

// CreateSemaphore(NULL, initial, maximum, NULL). Null for counts that make no semaphore
// (initial below 0 or above maximum, maximum below 1).
SEMAPHORE* CreateSemaphore(int32_t initial, int32_t maximum);

// WaitForSingleObject(semaphore, INFINITE or 0): true when the count was taken.
bool WaitForSemaphore(SEMAPHORE* semaphore, bool wait);

// ReleaseSemaphore(semaphore, count, NULL): false, with nothing released, when the count
// would pass the maximum or count is below 1.
bool ReleaseSemaphore(SEMAPHORE* semaphore, int32_t count);

// CloseHandle of a semaphore; nobody may be waiting on it.
void CloseSemaphore(SEMAPHORE* semaphore);

// ---- time and processors ----

// Sleep(milliseconds): gives up the processor for at least that long.
void Sleep(uint32_t milliseconds);

// Whether the calling thread is the one the process began with, whose end (a return from
// main) ends the process.
bool IsProcessMainThread();

// The number of logical processors of the machine; at least 1.
int32_t GetLogicalProcessorCount();

}  // namespace platform
