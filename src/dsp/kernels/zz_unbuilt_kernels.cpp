// Stand-ins for the baseline builds that are not written yet, so that everything links: each
// names itself on standard error and aborts. A family that adds its builds deletes its lines
// here. This file goes away once every family is built.
#include <cstdio>
#include <cstdlib>

#include "dsp/kernels/ykernels.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

[[noreturn]] void NotBuilt(const char* name) {
  std::fprintf(stderr, "kernel %s is not built\n", name);
  std::abort();
}

}  // namespace

namespace ykernels::baseline {

// clang-format off
// clang-format on

}  // namespace ykernels::baseline
