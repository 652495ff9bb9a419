#pragma once
// YASSERT(condition): a precondition whose violation is the caller's bug (an index outside
// the elements, a text length beyond the room reserved for it). The test build checks it and
// aborts with the place that broke it (OMBRIVOX_ASSERTS, on with the sanitizers); the release
// build compiles the condition away unevaluated. Never for input the system must take: bad
// data gets its error or neutral value, and an index that a caller may pass out of range
// gets the answer defined for it.
#if defined(OMBRIVOX_ASSERTS)
#define YASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::yassert::Fail(#condition, __FILE__, __LINE__))
#else
#define YASSERT(condition) static_cast<void>(sizeof(static_cast<bool>(condition)))
#endif

namespace yassert {

// Writes "file:line: YASSERT(condition) failed" to standard error and aborts.
[[noreturn]] void Fail(const char* condition, const char* file, int line) noexcept;

}  // namespace yassert
