#pragma once
// Differential tests of the wide kernel builds: every wide build of a slot runs against the
// slot's baseline build on the same inputs, called directly (ykernels::baseline::<name>,
// ykernels::avx2::<name> and ykernels::avx512::<name>, not through the table), so the builds
// run side by side on one machine. A slot without an AVX-512 build of its own (level 9 runs
// its AVX2 or baseline build) is compared at the AVX2 width only.
//
// A family adds one table entry per slot,
//   YWIDE_CASE(Clamp, widetest::Exact(), ({.inPlace = true}),
//              [](auto kernel, widetest::Arena& a, const widetest::Call& c) {
//                float* out = a.Floats(c.n);
//                const float* x = c.inPlace ? out : a.Floats(c.n);
//                return kernel(out, x, c.n, -0.5f, 0.5f);
//              }),
// and instantiates the suite over its table:
//   INSTANTIATE_TEST_SUITE_P(Elementwise, WideKernelTest, ::testing::ValuesIn(kCases),
//                            widetest::CaseName);
// The body takes its blocks from the arena, which fills them from a seed (the same for both
// builds), and calls the kernel; for in-place runs the body passes an output as the input.
// Every block the arena handed out, inputs included, is compared after the call, and so is
// the kernel's result.
//
// Each run is made at every count of kCounts (or the case's own list), once with every block
// on a 64-byte boundary and once with each block starting at a different odd or even element
// offset, so that vector loads meet every alignment. Every block is its own heap allocation
// of exactly the elements it holds, so under AddressSanitizer any read or write past a
// block's end fails the test.
//
// The same sources also build the emulated test program (OMBRIVOX_EMULATED_AVX512), where
// ykernels::avx512 names the AVX-512 builds compiled against SIMDe's portable intrinsics, which
// run on any processor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "core/ysystem.h"
#include "dsp/kernels/ykernels.h"

namespace widetest {

// Why this program cannot run the builds of a width (level 8 the AVX2 builds, 9 the AVX-512
// ones), or an empty text when it can. Natively the processor must reach the level, and so
// must a level that OMBRIVOX_KERNEL_LEVEL forces, which stands for a processor of that level:
// the runs at a forced level show the skips of a processor without the width. The emulated
// AVX-512 builds run anywhere.
inline std::string WhyNotRunnable(int32_t level) {
  const std::string width = level > 8 ? "AVX-512" : "AVX2";
#if defined(OMBRIVOX_EMULATED_AVX512)
  if (level > 8) return {};
#endif
  const int32_t processor = GetProcessorLevel();
  if (processor < level) {
    return "this processor (level " + std::to_string(processor) + ") cannot run the " + width + " builds";
  }
  const int32_t forced = ykernels::testing::BindingLevel();
  if (forced < level) {
    return "OMBRIVOX_KERNEL_LEVEL=" + std::to_string(forced) + " stands for a processor that cannot run the " +
           width + " builds";
  }
  return {};
}

}  // namespace widetest

// Skips the test, with the reason, where the builds of the level cannot run.
#define YWIDE_SKIP_BELOW_LEVEL(level)                                                   \
  if (const std::string whyNot = ::widetest::WhyNotRunnable(level); !whyNot.empty()) \
  GTEST_SKIP() << whyNot

namespace widetest {

inline constexpr int32_t kCounts[] = {0, 1, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 48, 1023};

// What a wide build may differ by, per element: |wide - baseline| <= (ulps + drift * n) * u *
// max(|wide|, |baseline|, scale), u being the unit roundoff of the element type (2^-24 for
// float, 2^-53 for double) and n the call's count. scale is the size of the formula's terms
// where a fused multiply-add meets cancellation (the inputs are mostly within -1 to 1, so 1
// serves most formulas); drift covers ramps that the builds accumulate in different chains,
// whose rounding grows with the count. NaN must meet NaN, an infinity the same infinity.
// Exact means the same bits.
struct Tolerance {
  double ulps = 0;
  double scale = 0;
  bool exact = true;
  double drift = 0;
};

inline Tolerance Exact() { return {}; }
inline Tolerance Ulps(double ulps, double scale = 0) { return {ulps, scale, false, 0}; }
inline Tolerance Drift(double ulps, double scale, double drift) {
  return {ulps, scale, false, drift};
}

// How the arena fills a block.
enum class Fill {
  Noise,     // uniform in [lo, hi)
  Specials,  // Noise with NaN, infinities, signed zeros, denormals and large values among it
  Zero,
};

struct Call {
  int32_t n = 0;
  bool inPlace = false;
  int32_t variant = 0;
};

// The blocks of one run.
class Arena {
 public:
  Arena(uint32_t seed, bool misaligned) : seed_(seed), misaligned_(misaligned) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  template <typename T>
  T* Block(int64_t count, Fill fill = Fill::Noise, double lo = -1.0, double hi = 1.0) {
    if (count < 0) count = 0;
    // Offsets 1, 3, 2, 5, 7, 6 ... elements past a 64-byte boundary.
    static constexpr int64_t kOffsets[] = {1, 3, 2, 5, 7, 6, 4, 9};
    const int64_t offset = misaligned_ ? kOffsets[blocks_.size() % 8] : 0;
    Stored stored;
    stored.bytes = static_cast<size_t>(count) * sizeof(T);
    stored.elementSize = sizeof(T);
    stored.isFloat = std::is_floating_point_v<T>;
    const size_t total = static_cast<size_t>(offset + count) * sizeof(T);
    stored.memory.reset(static_cast<unsigned char*>(::operator new(total, std::align_val_t{64})));
    stored.data = stored.memory.get() + static_cast<size_t>(offset) * sizeof(T);
    T* const values = reinterpret_cast<T*>(stored.data);
    for (int64_t i = 0; i < count; ++i) values[i] = Value<T>(fill, lo, hi);
    blocks_.push_back(std::move(stored));
    return values;
  }

  float* Floats(int64_t count, Fill fill = Fill::Noise, double lo = -1.0, double hi = 1.0) {
    return Block<float>(count, fill, lo, hi);
  }
  double* Doubles(int64_t count, Fill fill = Fill::Noise, double lo = -1.0, double hi = 1.0) {
    return Block<double>(count, fill, lo, hi);
  }
  uint8_t* Bytes(int64_t count) { return Block<uint8_t>(count, Fill::Noise, 0.0, 256.0); }

  // A seeded value in [lo, hi), for scalar arguments that should vary with the seed.
  double Scalar(double lo, double hi) { return lo + (hi - lo) * Next(); }

  struct Stored {
    struct Free {
      void operator()(unsigned char* p) const { ::operator delete(p, std::align_val_t{64}); }
    };
    std::unique_ptr<unsigned char, Free> memory;
    unsigned char* data = nullptr;
    size_t bytes = 0;
    size_t elementSize = 0;
    bool isFloat = false;
  };
  const std::vector<Stored>& blocks() const { return blocks_; }

 private:
  double Next() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return static_cast<double>(seed_ >> 8) / 16777216.0;
  }

  template <typename T>
  T Value(Fill fill, double lo, double hi) {
    if (fill == Fill::Zero) return T{};
    const double u = Next();
    if constexpr (std::is_floating_point_v<T>) {
      if (fill == Fill::Specials && Next() < 0.125) {
        static const T kSpecials[] = {
            std::numeric_limits<T>::quiet_NaN(),  std::numeric_limits<T>::infinity(),
            -std::numeric_limits<T>::infinity(),  T(0),
            -T(0),                                std::numeric_limits<T>::denorm_min() * T(3),
            -std::numeric_limits<T>::denorm_min(), T(1e30),
            T(-3e29),                             T(1),
        };
        return kSpecials[static_cast<size_t>(u * 10.0) % 10];
      }
      return static_cast<T>(lo + (hi - lo) * u);
    } else {
      return static_cast<T>(static_cast<int64_t>(lo + (hi - lo) * u));
    }
  }

  uint32_t seed_;
  bool misaligned_;
  std::vector<Stored> blocks_;
};

// A kernel's result as a double (0 for kernels that return nothing).
template <typename Body, typename Kernel>
double Record(const Body& body, Kernel* kernel, Arena& arena, const Call& call) {
  using Result = decltype(body(kernel, arena, call));
  if constexpr (std::is_void_v<Result>) {
    body(kernel, arena, call);
    return 0.0;
  } else if constexpr (std::is_pointer_v<Result>) {
    // A kernel that returns a function: compared by whether it is null only, since the two
    // builds hand out their own functions.
    return body(kernel, arena, call) != nullptr ? 1.0 : 0.0;
  } else {
    return static_cast<double>(body(kernel, arena, call));
  }
}

struct Options {
  bool inPlace = false;                  // also run with the case's in-place aliasing
  std::vector<int32_t> variants = {0};   // handed to the body as Call::variant
  std::vector<int32_t> counts = {};      // instead of kCounts
};

struct WideCase {
  const char* name;
  int32_t slot;
  Tolerance tolerance;
  Options options;
  double (*run)(ykernels::YKernelBuild build, Arena& arena, const Call& call);
};

inline std::string CaseName(const ::testing::TestParamInfo<WideCase>& info) {
  return info.param.name;
}

inline void PrintTo(const WideCase& c, std::ostream* os) { *os << c.name; }

}  // namespace widetest

// The suite each family instantiates over its table (defined in ywide_kernels_test.cpp).
class WideKernelTest : public ::testing::TestWithParam<widetest::WideCase> {};

// One table entry: the slot's name, the tolerance, the options in parentheses (so that their
// commas stay inside one macro argument), and the body.
#define YWIDE_CASE(kernelName, tolerance, options, ...)                                        \
  ::widetest::WideCase {                                                                       \
    #kernelName, ::ykernels::slot::kernelName, tolerance, ::widetest::Options options,        \
        [](::ykernels::YKernelBuild build, ::widetest::Arena& arena,                          \
           const ::widetest::Call& call) -> double {                                          \
          const auto body = __VA_ARGS__;                                                      \
          if (build == ::ykernels::YKernelBuild::Avx2) {                                      \
            return ::widetest::Record(body, &::ykernels::avx2::kernelName, arena, call);      \
          }                                                                                   \
          if constexpr (::ykernels::kHasAvx512Build[::ykernels::slot::kernelName]) {          \
            if (build == ::ykernels::YKernelBuild::Avx512) {                                  \
              return ::widetest::Record(body, &::ykernels::avx512::kernelName, arena, call);  \
            }                                                                                 \
          }                                                                                   \
          return ::widetest::Record(body, &::ykernels::baseline::kernelName, arena, call);    \
        }                                                                                     \
  }
