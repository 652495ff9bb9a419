/*
 * Keeps a per-thread nesting depth that marks audio threads, and process-wide records of the waits
 * and host calls reported from them. Scopes raise and lower the depth; in the assertion build a
 * report returns at once at depth zero, otherwise it may trace, then stores its text and raises
 * its count.
 */
#include "core/yrealtime.h"

#include <cstdio>
#include <cstdlib>

#if defined(OMBRIVOX_ASSERTS)
// The sanitizers' stack printer, when a sanitizer is linked in.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));
#endif

namespace {

std::atomic<int64_t> gWaits{0};
std::atomic<int64_t> gHostCalls{0};
std::atomic<const char*> gLastWait{nullptr};
std::atomic<const char*> gLastHostCall{nullptr};

}  // namespace

constinit thread_local int32_t YAudioThreadScope::depth = 0;

YAudioThreadScope::YAudioThreadScope() { ++depth; }
YAudioThreadScope::~YAudioThreadScope() { --depth; }

// Saves the whole depth instead of lowering it by one, so the mark lifts under nested scopes too:
// depth 2 reads 0 during the pause and 2 again after it.
YAudioThreadPause::YAudioThreadPause() : depth(YAudioThreadScope::depth) { YAudioThreadScope::depth = 0; }
YAudioThreadPause::~YAudioThreadPause() { YAudioThreadScope::depth = depth; }

namespace yrealtime {

YRealtimeCounts GetCounts() {
  YRealtimeCounts counts;
  counts.waits = gWaits.load(std::memory_order_acquire);
  counts.hostCalls = gHostCalls.load(std::memory_order_acquire);
  counts.lastWait = gLastWait.load(std::memory_order_acquire);
  counts.lastHostCall = gLastHostCall.load(std::memory_order_acquire);
  return counts;
}

void ResetCounts() {
  gWaits.store(0, std::memory_order_release);
  gHostCalls.store(0, std::memory_order_release);
  gLastWait.store(nullptr, std::memory_order_release);
  gLastHostCall.store(nullptr, std::memory_order_release);
}

#if defined(OMBRIVOX_ASSERTS)
namespace {

// With OMBRIVOX_REALTIME_TRACE set, each report prints where it came from: the way to find
// the offender behind a count.
void Trace(const char* kind, const char* what) {
  // Read once, at the first report from a marked thread; later changes have no effect.
  static const bool tracing = std::getenv("OMBRIVOX_REALTIME_TRACE") != nullptr;
  if (!tracing) return;
  std::fprintf(stderr, "audio thread: %s (%s)\n", kind, what);
  if (__sanitizer_print_stack_trace != nullptr) __sanitizer_print_stack_trace();
}

}  // namespace

void ReportWait(const char* what) {
  if (!YAudioThreadScope::IsAudioThread()) return;
  Trace("wait", what);
  // Text first, count second: GetCounts loads them the other way round, so a reader that sees this
  // count also sees this text or a later store.
  gLastWait.store(what, std::memory_order_release);
  gWaits.fetch_add(1, std::memory_order_acq_rel);
}

void ReportHostCall(const char* what) {
  if (!YAudioThreadScope::IsAudioThread()) return;
  Trace("host call", what);
  gLastHostCall.store(what, std::memory_order_release);
  gHostCalls.fetch_add(1, std::memory_order_acq_rel);
}
#endif

}  // namespace yrealtime
