#pragma once
// The audio-thread mark, and the assertion build's watch over a marked thread.
//
// The host's audio thread must never wait for a lock, allocate or call the host: one slow
// block is an audible drop-out. The processing entries of the adapters mark their thread for
// the length of the call. In the assertion build (OMBRIVOX_ASSERTS) every lock the audio path
// can reach reports a request that would wait, and the test hosts report the host callbacks
// they receive; both are counted only while the calling thread is marked. The test suite's
// allocator hook asks IsAudioThread to count the allocations. Release builds keep the mark
// (undo and a few guards ask for it) and compile the reports away.
#include <atomic>
#include <cstdint>
#include <mutex>

// Marks the calling thread as the audio thread for the scope's life. Scopes nest.
class YAudioThreadScope {
 public:
  YAudioThreadScope();
  ~YAudioThreadScope();
  YAudioThreadScope(const YAudioThreadScope&) = delete;
  YAudioThreadScope& operator=(const YAudioThreadScope&) = delete;

  // Inline: every nested module's block asks, under its root's mark.
  static bool IsAudioThread() { return depth > 0; }

 private:
  friend class YAudioThreadPause;
  // Constant-initialised, so that a read from another file needs no thread-local wrapper call.
  static constinit thread_local int32_t depth;
};

// Lifts the mark for a scope on a marked thread: for work that the processing entry hands to
// a thread that may wait by design (an offline render, which has no deadline, waiting for the
// event drive before its block).
class YAudioThreadPause {
 public:
  YAudioThreadPause();
  ~YAudioThreadPause();
  YAudioThreadPause(const YAudioThreadPause&) = delete;
  YAudioThreadPause& operator=(const YAudioThreadPause&) = delete;

 private:
  int32_t depth;
};

namespace yrealtime {

// What the watch has counted since the last reset, over all threads; the texts name the
// latest offender (static texts).
struct YRealtimeCounts {
  int64_t waits = 0;
  int64_t hostCalls = 0;
  const char* lastWait = nullptr;
  const char* lastHostCall = nullptr;
};

YRealtimeCounts GetCounts();
void ResetCounts();

#if defined(OMBRIVOX_ASSERTS)
constexpr bool kWatching = true;
// Counts a request that waits (what names the lock) when the calling thread is marked.
void ReportWait(const char* what);
// Counts a call into the host when the calling thread is marked.
void ReportHostCall(const char* what);
#else
constexpr bool kWatching = false;
inline void ReportWait(const char*) {}
inline void ReportHostCall(const char*) {}
#endif

}  // namespace yrealtime

// A std::mutex that reports a wait on the audio thread. For the small locks of shared
// objects that the audio path reaches (links, expressions): the audio side only tries them.
class YWatchedMutex {
 public:
  void lock() {
    yrealtime::ReportWait("mutex");
    mutex.lock();
  }
  bool try_lock() { return mutex.try_lock(); }
  void unlock() { mutex.unlock(); }

 private:
  std::mutex mutex;
};
