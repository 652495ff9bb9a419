// The differential suite of the wide kernel builds (see ywide_kernel_harness.h), and the
// binding of the wide builds through the table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "core/ysystem.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ywide_kernel_harness.h"
#include "ipp/fft.h"

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WideKernelTest);

namespace {

using ykernels::YKernelBuild;
namespace kt = ykernels::testing;

template <typename T>
T At(const widetest::Arena::Stored& block, size_t byte) {
  T value;
  std::memcpy(&value, block.data + byte, sizeof(T));
  return value;
}

// A float element as a double (the element type is float or double).
double FloatAt(const widetest::Arena::Stored& block, size_t byte) {
  return block.elementSize == sizeof(float) ? At<float>(block, byte) : At<double>(block, byte);
}

bool Within(double b, double w, const widetest::Tolerance& tolerance, double unit, int32_t n) {
  if (std::isnan(b) || std::isnan(w)) return std::isnan(b) && std::isnan(w);
  if (std::isinf(b) || std::isinf(w)) return b == w;
  const double units = tolerance.ulps + tolerance.drift * std::fmax(n, 0);
  return std::fabs(b - w) <=
         units * unit * std::fmax(tolerance.scale, std::fmax(std::fabs(b), std::fabs(w)));
}

// The first element where two blocks differ beyond the tolerance, or an empty text.
std::string Difference(const widetest::Arena::Stored& base, const widetest::Arena::Stored& wide,
                       const widetest::Tolerance& tolerance, int32_t n) {
  if (base.bytes != wide.bytes) return "block sizes differ";
  const bool bits = tolerance.exact || !base.isFloat;
  const bool single = base.elementSize == sizeof(float);
  const double unit = single ? 5.9604644775390625e-08 : 1.1102230246251565e-16;
  for (size_t i = 0; i < base.bytes; i += base.elementSize) {
    const bool same = bits ? std::memcmp(base.data + i, wide.data + i, base.elementSize) == 0
                           : Within(FloatAt(base, i), FloatAt(wide, i), tolerance, unit, n);
    if (same) continue;
    std::ostringstream text;
    text << "element " << i / base.elementSize << (bits ? " differs in its bits" : "");
    if (base.isFloat) {
      text.precision(single ? 9 : 17);
      text << ": baseline " << FloatAt(base, i) << ", wide " << FloatAt(wide, i);
    }
    return text.str();
  }
  return {};
}

bool SameResult(double base, double wide, const widetest::Tolerance& tolerance, int32_t n) {
  if (std::isnan(base) || std::isnan(wide)) return std::isnan(base) && std::isnan(wide);
  if (tolerance.exact || std::isinf(base) || std::isinf(wide)) return base == wide;
  // The results are doubles: the positions that follow a ramp, which both builds reach by
  // running sums over their tails (of different lengths), so a unit of double per element.
  const double units = tolerance.ulps + std::fmax(n, 0);
  const double allowed = units * 1.1102230246251565e-16 *
                         std::fmax(tolerance.scale, std::fmax(std::fabs(base), std::fabs(wide)));
  return std::fabs(base - wide) <= allowed;
}

// Every count, alignment and aliasing of the case, the wide build against the baseline build.
void CompareWithTheBaseline(const widetest::WideCase& c, YKernelBuild build) {
  std::vector<int32_t> counts(c.options.counts);
  if (counts.empty()) counts.assign(std::begin(widetest::kCounts), std::end(widetest::kCounts));
  uint32_t seed = 12345u + static_cast<uint32_t>(c.slot) * 7919u;
  for (const int32_t variant : c.options.variants) {
    for (const int32_t n : counts) {
      for (const bool misaligned : {false, true}) {
        for (const bool inPlace : {false, true}) {
          if (inPlace && !c.options.inPlace) continue;
          seed = seed * 1664525u + 1013904223u;
          const widetest::Call call{n, inPlace, variant};
          widetest::Arena base(seed, misaligned);
          widetest::Arena wide(seed, misaligned);
          const double baseResult = c.run(YKernelBuild::Baseline, base, call);
          const double wideResult = c.run(build, wide, call);
          SCOPED_TRACE(::testing::Message() << "count " << n << (misaligned ? ", misaligned" : "")
                                            << (inPlace ? ", in place" : "") << ", variant "
                                            << variant);
          EXPECT_TRUE(SameResult(baseResult, wideResult, c.tolerance, n))
              << "result: baseline " << baseResult << ", wide " << wideResult;
          ASSERT_EQ(base.blocks().size(), wide.blocks().size());
          for (size_t b = 0; b < base.blocks().size(); ++b) {
            const std::string difference =
                Difference(base.blocks()[b], wide.blocks()[b], c.tolerance, n);
            ASSERT_EQ(difference, "") << "block " << b;
          }
        }
      }
    }
  }
}

}  // namespace

TEST_P(WideKernelTest, MatchesTheBaselineBuild) {
  YWIDE_SKIP_BELOW_LEVEL(8);
  const widetest::WideCase& c = GetParam();
  ASSERT_TRUE(ykernels::HasOwnBuild(c.slot, YKernelBuild::Avx2)) << c.name << " is not listed";
  CompareWithTheBaseline(c, YKernelBuild::Avx2);
}

TEST_P(WideKernelTest, Avx512MatchesTheBaselineBuild) {
  YWIDE_SKIP_BELOW_LEVEL(9);
  const widetest::WideCase& c = GetParam();
  if (!ykernels::HasOwnBuild(c.slot, YKernelBuild::Avx512)) {
    GTEST_SKIP() << c.name << " has no AVX-512 build: level 9 runs its "
                 << (ykernels::HasOwnBuild(c.slot, YKernelBuild::Avx2) ? "AVX2" : "baseline") << " build";
  }
  CompareWithTheBaseline(c, YKernelBuild::Avx512);
}

namespace {

// Forcing a level makes the next call through a slot bind the build of that level; a slot
// with an AVX2 build of its own binds it at level 8.
TEST(WideKernelBindingTest, AForcedLevelRebindsEverySlot) {
  const int32_t before = kt::BindingLevel();
  const int32_t processor = GetProcessorLevel();
  for (const int32_t level : {2, 8}) {
    const int32_t used = kt::ForceLevel(level);
    EXPECT_EQ(used, std::min(level, processor));
    EXPECT_EQ(kt::BindingLevel(), used);
    // The platform FFT's passes follow the table's level.
    EXPECT_EQ(platform::FftLanesLevel(), used >= 8 ? 8 : platform::kFftBaselineLevel);
    for (int32_t s = 0; s < ykernels::kSlotCount; ++s) {
      EXPECT_EQ(kt::HeldBuild(s), std::nullopt) << kt::SlotName(s);
    }
    uint8_t data[5] = {1, 2, 3, 4, 5};
    uint8_t key = 7;
    YVectorKernels::ScrambleBytes(data, 5, &key);
    EXPECT_EQ(kt::HeldBuild(ykernels::slot::ScrambleBytes),
              ykernels::ResolveBuild(ykernels::slot::ScrambleBytes, used));
  }
  // A level above the processor's is capped at the processor's.
  EXPECT_EQ(kt::ForceLevel(9), std::min(9, processor));
  kt::ForceLevel(before < processor ? before : -1);
  EXPECT_EQ(kt::BindingLevel(), before);
}

TEST(WideKernelBindingTest, EachWideLevelBindsTheListedBuildOfItsWidth) {
  const struct {
    int32_t level;
    YKernelBuild build;
  } levels[] = {{8, YKernelBuild::Avx2}, {9, YKernelBuild::Avx512}};
  for (const auto& l : levels) {
    for (int32_t s = 0; s < ykernels::kSlotCount; ++s) {
      if (!ykernels::HasOwnBuild(s, l.build)) continue;
      SCOPED_TRACE(::testing::Message() << kt::SlotName(s) << " at level " << l.level);
      kt::BindAtLevel(s, l.level);
      EXPECT_EQ(kt::HeldBuild(s), (ykernels::YKernelChoice{l.build, s}));
      kt::Unbind(s);
    }
  }
}

}  // namespace
