/*
 * Prints a failed assertion to standard error, flushed because abort need not flush streams, then
 * aborts.
 */
#include "core/yassert.h"

#include <cstdio>
#include <cstdlib>

namespace yassert {

void Fail(const char* condition, const char* file, int line) noexcept {
  std::fprintf(stderr, "%s:%d: YASSERT(%s) failed\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace yassert
