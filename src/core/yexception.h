#pragma once
// The one exception type of the system, and the guard that every method entered from
// outside (a host call, a thread, a task, a handler, a timer tick) runs its body in.
#include <atomic>
#include <cstdint>
#include <utility>

#include "core/ystring.h"

class YFormatter;

// Codes are category * 256 + detail.
enum YErrorCode : int32_t {
  kErrorGeneral = 0,
  kErrorNotImplemented = 1,
  kErrorInvalidArgument = 2,
  kErrorStreamData = 256,
  kErrorOpen = 257,
  kErrorNotInitialized = 258,
  kErrorGraphics = 768,
};

class YException {
 public:
  YException(const YString& newContext, const YString& newMessage, int32_t newCode)
      : context(newContext), message(newMessage), code(newCode) {}
  // The message is the formatter's result, kept after the formatter is gone.
  YException(const YString& newContext, const YFormatter& newMessage, int32_t newCode);
  YException(const YException&) = default;
  virtual ~YException();

  YString context;
  YString message;
  int32_t code;
};

// Throws a YException with the empty context; the message is usually a borrowed literal.
[[noreturn]] void ThrowYException(const YString& message, int32_t code = kErrorGeneral);

// "Service \"{name}\" is not implemented." with code 1.
[[noreturn]] void ThrowNotImplemented(const char* service);

// The report hook of the guard. By default it records nothing; a replacement (a test, a
// debug log) may be installed and must be callable from any thread at once.
using YSystemExceptionHook = void (*)(const YString& text);
void ReportSystemException(const YString& text);
// Installs a hook (null restores the default) and returns the previous one.
YSystemExceptionHook SetSystemExceptionHook(YSystemExceptionHook hook);

namespace yguard {
// Reports "SYSTEM EXCEPTION! <operation>"; never throws.
void ReportForeign(const char* operation) noexcept;
}  // namespace yguard

// Runs body. A YException is handed to onYException, whose result becomes the result; any
// other exception is reported under `operation` ("YEvent::ExecuteImmediately") and the
// neutral value is returned. Nothing escapes.
template <typename R, typename Body, typename OnYException>
R GuardedCall(const char* operation, R neutral, Body&& body, OnYException&& onYException) noexcept {
  try {
    try {
      return std::forward<Body>(body)();
    } catch (const YException& e) {
      return std::forward<OnYException>(onYException)(e);
    }
  } catch (...) {
    yguard::ReportForeign(operation);
  }
  return neutral;
}

// The same, with a YException ignored: the neutral value is returned.
template <typename R, typename Body>
R GuardedCall(const char* operation, R neutral, Body&& body) noexcept {
  return GuardedCall(operation, std::move(neutral), std::forward<Body>(body),
                     [&neutral](const YException&) { return neutral; });
}

// The form for methods without a result.
template <typename Body>
void GuardedRun(const char* operation, Body&& body) noexcept {
  try {
    try {
      std::forward<Body>(body)();
    } catch (const YException&) {
    }
  } catch (...) {
    yguard::ReportForeign(operation);
  }
}
