// OMBRIVOX_KERNEL_LEVEL=<level> makes every kernel slot of this test program bind for that
// level (or for the processor's, when that is lower) before the first test runs, so the
// whole suite can be run once more on the baseline builds on a machine that has wider ones.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dsp/kernels/ykernels.h"

namespace {

class KernelLevelEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* const text = std::getenv("OMBRIVOX_KERNEL_LEVEL");
    if (text == nullptr || *text == '\0') return;
    int32_t level = -1;
    const char* const end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, level);
    if (error != std::errc() || stop != end || level < 0) {
      FAIL() << "OMBRIVOX_KERNEL_LEVEL must be a level from 0 to 9, not \"" << text << "\"";
    }
    ykernels::testing::ForceLevel(level);
  }
};

[[maybe_unused]] ::testing::Environment* const g_kernelLevel =
    ::testing::AddGlobalTestEnvironment(new KernelLevelEnvironment);

}  // namespace
