// OMBRIVOX_BENCH_KERNEL_LEVEL=<level> makes the kernel table bind for that level (never above
// the processor's) before any benchmark runs, so that a run can show what the builds of a
// lower level give on a processor whose own level has no builds of its own yet.
#include <cstdlib>

#include "dsp/kernels/ykernels.h"

namespace {

const int kForcedLevel = [] {
  const char* text = std::getenv("OMBRIVOX_BENCH_KERNEL_LEVEL");
  if (text == nullptr || *text == '\0') return -1;
  return static_cast<int>(ykernels::testing::ForceLevel(std::atoi(text)));
}();

}  // namespace
