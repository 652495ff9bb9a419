/*
 * Raises the system's own exceptions and passes reports of foreign ones to one process-wide hook,
 * which is swapped atomically so that reporting and installing may overlap.
 */
#include "core/yexception.h"

YException::~YException() = default;

void ThrowYException(const YString& message, int32_t code) {
  throw YException(YString(), message, code);
}

void ThrowNotImplemented(const char* service) {
  YString message("Service \"");
  message.Append(YString::ConstructFromAscii(service));
  message.Append("\" is not implemented.");
  throw YException(YString(), message, kErrorNotImplemented);
}

namespace {
void IgnoreSystemException(const YString&) {}
// Starts as the no-op and is never null, so ReportSystemException can call it untested.
std::atomic<YSystemExceptionHook> g_hook{&IgnoreSystemException};
}  // namespace

void ReportSystemException(const YString& text) { g_hook.load(std::memory_order_acquire)(text); }

YSystemExceptionHook SetSystemExceptionHook(YSystemExceptionHook hook) {
  // Null becomes the no-op here, which keeps that rule and gives callers a previous hook they can
  // hand back later.
  return g_hook.exchange(hook != nullptr ? hook : &IgnoreSystemException,
                         std::memory_order_acq_rel);
}

namespace yguard {
void ReportForeign(const char* operation) noexcept {
  try {
    YString text("SYSTEM EXCEPTION! ");
    text.Append(YString::ConstructFromAscii(operation));
    ReportSystemException(text);
  } catch (...) {
    // The guard throws nothing of its own, not even when the report cannot be built.
  }
}
}  // namespace yguard
