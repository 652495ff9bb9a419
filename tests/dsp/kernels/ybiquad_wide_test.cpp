// The wide builds of the biquad and IIR filter family against their baseline builds (harness:
// ywide_kernel_harness.h), and the behaviours the wide builds reach by paths of their own:
// the block-matrix groups of a section and a pair, and the cascades' units side by side.
// The wide builds sum the recurrences in other orders and fuse them, so outputs and states
// agree up to rounding amplified by the filters' gains (relative 1e-9 in double, a few float
// units in float); the coefficient kernels are exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "dsp/kernels/ywide_kernel_harness.h"
#include "dsp/ybiquad.h"

namespace {

using widetest::Arena;
using widetest::Call;
using widetest::Exact;
using widetest::Fill;
using widetest::Ulps;

// Designs by variant: a peak, the oversampler's stiff low-pass, a high-pass, a resonant
// band-pass and an unstable section that runs into the limit.
void Design(YBiquad& f, int32_t variant) {
  switch (variant % 5) {
    case 0:
      f.Setup(YBiquadType::Peak, 6, 1000, 48000, 1.5);
      break;
    case 1:
      f.Setup(YBiquadType::LowPass, 0, 20000, 384000, 2.5);
      break;
    case 2:
      f.Setup(YBiquadType::HighPass, 0, 100, 48000, 0.7);
      break;
    case 3:
      f.Setup(YBiquadType::BandPass, 0, 3000, 44100, 12);
      break;
    default:
      f.b0 = 0.5;
      f.b1 = 0.25;
      f.b2 = 0.0;
      f.fa1 = 2.2;
      f.fa2 = -1.0;
      f.dirty = 1;
      break;
  }
}

// The states of n sections, from the arena as doubles. A float kernel keeps its states in
// doubles as well but is compared at float precision, so its states are compared as floats:
// they start from the arena's seeded doubles and are copied into a float block after the
// call (Keep).
template <typename T>
struct States {
  States(Arena& m, int32_t n) : count(n), values(m.Doubles(4 * n, Fill::Noise, -0.5, 0.5)) {
    if constexpr (sizeof(T) == sizeof(float)) {
      local.assign(values, values + 4 * n);
      kept = m.Floats(4 * n, Fill::Zero);
    }
  }
  YBiquadState* get() {
    double* const p = sizeof(T) == sizeof(float) ? local.data() : values;
    return reinterpret_cast<YBiquadState*>(p);
  }
  void Keep() {
    for (size_t i = 0; i < local.size(); ++i) kept[i] = static_cast<float>(local[i]);
  }
  int32_t count;
  double* values;
  std::vector<double> local;
  float* kept = nullptr;
};

// The designs that stay within the limit on noise within -1 to 1. Where the limit is met
// the builds differ by design (this one feeds every limited output back, the baseline's
// two-sample steps the unlimited first one); the limit has tests of its own below.
const std::vector<int32_t> kDesigns = {0, 1, 2, 3};

// A cascade by variant: the stage count, whether the chain may pair, and the designs. The
// oversampler's ten Butterworth sections at 384 kHz, and mixed designs of 1 to 21 stages
// (one or two units run unit by unit, more side by side, more than sixteen in two groups).
struct Chain {
  int32_t stages;
  bool pairing;
  bool butterworth;
};
constexpr Chain kChains[] = {
    {10, false, true}, {10, true, true}, {1, false, false}, {1, true, false}, {2, false, false},
    {2, true, false},  {3, false, false}, {3, true, false},  {4, true, false},  {5, true, false},
    {7, false, false}, {9, true, false},  {17, false, false}, {21, true, false}, {0, false, false},
    {4, false, false}, {6, false, false}, {8, false, false},
};
std::vector<int32_t> ChainVariants() {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kChains)); ++i) v.push_back(i);
  return v;
}

struct Sections {
  explicit Sections(const Chain& chain) : count(chain.stages), filters(new YBiquad[21]) {
    for (int32_t k = 0; k < count; ++k) {
      if (chain.butterworth) {
        filters[k].Setup(YBiquadType::LowPass, 0, 20000, 384000, ButterworthQTable[9].q[k]);
      } else {
        Design(filters[k], k % 4);
      }
    }
    filters[0].pairing = chain.pairing ? 1 : 0;
    for (int32_t k = 0; k < 21; ++k) pointers[k] = &filters[k];
  }
  int32_t count;
  std::unique_ptr<YBiquad[]> filters;
  YBiquad* pointers[21];
};

template <typename T, typename Kernel>
void RunChain(Kernel kernel, Arena& m, const Call& c) {
  const Chain& chain = kChains[c.variant];
  Sections sections(chain);
  States<T> s(m, 21);
  YBiquadState* const states = s.get();
  YBiquadState* statePointers[21];
  for (int32_t k = 0; k < 21; ++k) statePointers[k] = states + k;
  T* const out = m.Block<T>(c.n);
  const T* const in = c.inPlace ? out : m.Block<T>(c.n);
  if constexpr (requires { kernel(sections.pointers, statePointers, 0, in, out, 0, false); }) {
    kernel(sections.pointers, statePointers, sections.count, in, out, c.n, true);
  } else {
    kernel(sections.filters.get(), states, sections.count, in, out, c.n, true);
  }
  s.Keep();
}

// The cascade of a stereo pair: the second channel's states and samples from the arena
// apart from the first's.
template <typename Kernel>
void RunPairChain(Kernel kernel, Arena& m, const Call& c) {
  const Chain& chain = kChains[c.variant];
  Sections sections(chain);
  States<float> s(m, 21), paired(m, 21);
  YBiquadState* statePointers[21];
  YBiquadState* pairedPointers[21];
  for (int32_t k = 0; k < 21; ++k) {
    statePointers[k] = s.get() + k;
    pairedPointers[k] = paired.get() + k;
  }
  float* const out = m.Block<float>(c.n);
  const float* const in = c.inPlace ? out : m.Block<float>(c.n);
  float* const pairedOut = m.Block<float>(c.n);
  const float* const pairedIn = c.inPlace ? pairedOut : m.Block<float>(c.n);
  kernel(sections.pointers, statePointers, pairedPointers, sections.count, in, out, pairedIn, pairedOut, c.n, true);
  s.Keep();
  paired.Keep();
}

// The counts of the harness, and a few more that cross the cascades' chunks of 256.
const std::vector<int32_t> kChainCounts = {0, 1, 3, 7, 8, 9, 15, 16, 17, 31, 33, 64, 300, 1023, 4096};

const widetest::WideCase kCases[] = {
    YWIDE_CASE(ProcessBiquad, Ulps(8, 1), ({.inPlace = true, .variants = kDesigns}),
               [](auto kernel, Arena& m, const Call& c) {
                 YBiquad f;
                 Design(f, c.variant);
                 States<float> s(m, 1);
                 float* const out = m.Floats(c.n);
                 const float* const in = c.inPlace ? out : m.Floats(c.n);
                 kernel(&f, s.get(), in, out, c.n);
                 s.Keep();
               }),
    YWIDE_CASE(ProcessBiquadDouble, Ulps(4e7, 1), ({.inPlace = true, .variants = kDesigns}),
               [](auto kernel, Arena& m, const Call& c) {
                 YBiquad f;
                 Design(f, c.variant);
                 double* const out = m.Doubles(c.n);
                 const double* const in = c.inPlace ? out : m.Doubles(c.n);
                 kernel(&f, States<double>(m, 1).get(), in, out, c.n);
               }),
    YWIDE_CASE(ProcessBiquadStage, Ulps(4e7, 1), ({.variants = kDesigns}),
               [](auto kernel, Arena& m, const Call& c) {
                 YBiquad f;
                 Design(f, c.variant);
                 kernel(&f, States<double>(m, 1).get(), m.Doubles(c.n), m.Doubles(c.n), c.n);
               }),
    YWIDE_CASE(OnePoleSmooth, Ulps(8, 1), ({.inPlace = true, .variants = {0, 1, 2, 3}}),
               [](auto kernel, Arena& m, const Call& c) {
                 constexpr double kCoefficients[] = {0.99, 0.0, 0.5};
                 const double a = kCoefficients[c.variant % 3];
                 float* const out = m.Floats(c.n);
                 // Variant 3: NaN and infinities, which restart the smoother from 0.
                 const float* const in = c.inPlace ? out : m.Floats(c.n, c.variant == 3 ? Fill::Specials : Fill::Noise);
                 return kernel(out, in, c.n, 1.0 - a, a, m.Scalar(-1.0, 1.0));
               }),
    // The merged stiff low-pass (variant 1) is ill-conditioned: its direct form loses about
    // seven digits.
    YWIDE_CASE(ProcessBiquadPair, Ulps(1e9, 1), ({.variants = {0, 1, 2, 3}}),
               [](auto kernel, Arena& m, const Call& c) {
                 YBiquad p, q;
                 Design(p, c.variant);
                 Design(q, c.variant + 1);
                 YBiquadCombined* const section = p.GetCombined(&q, nullptr, nullptr);
                 double* const buffer = m.Doubles(c.n);
                 kernel(section, reinterpret_cast<YBiquadPairState*>(m.Doubles(8, Fill::Noise, -0.5, 0.5)),
                        buffer, c.n);
               }),
    YWIDE_CASE(CombineBiquads, Exact(), ({.variants = {0, 1, 2, 3}, .counts = {1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 YBiquad p, q;
                 Design(p, c.variant);
                 Design(q, c.variant + 1);
                 YBiquadCombined section;
                 kernel(&section, &p, &q);
                 double* const out = m.Doubles(9, Fill::Zero);
                 const double k[9] = {section.b0,  section.b1,  section.b2,  section.b3, section.b4,
                                      section.fa1, section.fa2, section.fa3, section.fa4};
                 for (int32_t i = 0; i < 9; ++i) out[i] = k[i];
                 return section.changed;
               }),
    YWIDE_CASE(ComputeBiquadMatrix, Exact(), ({.variants = {0, 1, 2, 3, 4}, .counts = {1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 YBiquad f;
                 Design(f, c.variant);
                 kernel(&f);
                 double* const out = m.Doubles(YBiquad::kMatrixDoubles, Fill::Zero);
                 for (int32_t i = 0; i < YBiquad::kMatrixDoubles; ++i) out[i] = f.matrix[i];
                 return f.dirty;
               }),
    YWIDE_CASE(ComputeCombinedMatrix, Exact(), ({.variants = {0, 1, 2, 3}, .counts = {1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 YBiquad p, q;
                 Design(p, c.variant);
                 Design(q, c.variant + 2);
                 YBiquadCombined section;
                 ykernels::baseline::CombineBiquads(&section, &p, &q);
                 kernel(&section);
                 double* const out = m.Doubles(YBiquadCombined::kMatrixDoubles, Fill::Zero);
                 for (int32_t i = 0; i < YBiquadCombined::kMatrixDoubles; ++i) out[i] = section.matrix[i];
                 return section.changed;
               }),
    YWIDE_CASE(ProcessBiquadCascade, Ulps(16, 1),
               ({.inPlace = true, .variants = ChainVariants(), .counts = kChainCounts}),
               [](auto kernel, Arena& m, const Call& c) { RunChain<float>(kernel, m, c); }),
    YWIDE_CASE(ProcessBiquadCascadeIndirect, Ulps(16, 1),
               ({.inPlace = true, .variants = ChainVariants(), .counts = kChainCounts}),
               [](auto kernel, Arena& m, const Call& c) { RunChain<float>(kernel, m, c); }),
    YWIDE_CASE(ProcessBiquadCascadeIndirectPair, Ulps(16, 1),
               ({.inPlace = true, .variants = ChainVariants(), .counts = kChainCounts}),
               [](auto kernel, Arena& m, const Call& c) { RunPairChain(kernel, m, c); }),
    YWIDE_CASE(ProcessBiquadCascadeDouble, Ulps(4e7, 1),
               ({.inPlace = true, .variants = ChainVariants(), .counts = kChainCounts}),
               [](auto kernel, Arena& m, const Call& c) { RunChain<double>(kernel, m, c); }),
    YWIDE_CASE(ProcessBiquadCascadeIndirectDouble, Ulps(4e7, 1),
               ({.inPlace = true, .variants = ChainVariants(), .counts = kChainCounts}),
               [](auto kernel, Arena& m, const Call& c) { RunChain<double>(kernel, m, c); }),
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Biquad, WideKernelTest, ::testing::ValuesIn(kCases), widetest::CaseName);

namespace {

// The plain recurrence with every output limited and fed back, sample by sample.
std::vector<double> LimitedReference(const YBiquad& f, const std::vector<double>& in) {
  std::vector<double> out(in.size());
  double y1 = 0, y2 = 0, x1 = 0, x2 = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    double y = f.b0 * in[i] + f.fa1 * y1 + f.b1 * x1 + f.fa2 * y2 + f.b2 * x2;
    y = std::fmax(std::fmin(y, 100000.0), -100000.0);
    out[i] = y;
    x2 = x1;
    x1 = in[i];
    y2 = y1;
    y1 = y;
  }
  return out;
}

// The section and cascade kernels of one wide build, and the processor level they need.
struct LimitBuild {
  const char* name;
  int32_t level;
  ykernels::ProcessBiquadDoubleFn* section;
  ykernels::ProcessBiquadCascadeFn* cascade;
  ykernels::ProcessBiquadCascadeDoubleFn* cascadeDouble;
};

const LimitBuild kLimitBuilds[] = {
    {"Avx2", 8, ykernels::avx2::ProcessBiquadDouble, ykernels::avx2::ProcessBiquadCascade,
     ykernels::avx2::ProcessBiquadCascadeDouble},
    {"Avx512", 9, ykernels::avx512::ProcessBiquadDouble, ykernels::avx512::ProcessBiquadCascade,
     ykernels::avx512::ProcessBiquadCascadeDouble},
};

void PrintTo(const LimitBuild& build, std::ostream* os) { *os << build.name; }

class WideBiquadLimitTest : public ::testing::TestWithParam<LimitBuild> {
 protected:
  void SetUp() override { YWIDE_SKIP_BELOW_LEVEL(GetParam().level); }
};

// An unstable section runs into the limit and stays there, alone (four-sample groups) and in
// the middle of cascades (units side by side, merged or not): every output and state finite
// and within +-100000, and the lone section's held value the one the plain limited
// recurrence holds.
TEST_P(WideBiquadLimitTest, AnUnstableSectionHoldsAtTheLimitOnEveryPath) {
  const LimitBuild& build = GetParam();
  std::vector<double> in(1023);
  for (size_t i = 0; i < in.size(); ++i) in[i] = std::sin(0.01 * static_cast<double>(i)) * 0.5;
  YBiquad unstable;
  Design(unstable, 4);
  const std::vector<double> reference = LimitedReference(unstable, in);
  {
    YBiquadState s{};
    std::vector<double> out(in.size());
    build.section(&unstable, &s, in.data(), out.data(), 1023);
    for (size_t i = 100; i < out.size(); ++i) ASSERT_EQ(out[i], reference[i]) << i;
    EXPECT_LE(std::fabs(s.y1), 100000.0);
  }
  for (const bool pairing : {false, true}) {
    for (const int32_t stages : {3, 10}) {
      SCOPED_TRACE(::testing::Message() << stages << " stages" << (pairing ? ", paired" : ""));
      std::unique_ptr<YBiquad[]> filters(new YBiquad[stages]);
      for (int32_t k = 0; k < stages; ++k) Design(filters[k], k == 1 ? 4 : k % 4);
      filters[0].pairing = pairing ? 1 : 0;
      std::vector<YBiquadState> states(static_cast<size_t>(stages));
      std::vector<double> out(in.size());
      build.cascadeDouble(filters.get(), states.data(), stages, in.data(), out.data(), 1023, true);
      for (const double y : out) ASSERT_TRUE(std::fabs(y) <= 100000.0) << y;
      for (const YBiquadState& s : states) {
        for (const double v : {s.y1, s.x1, s.y2, s.x2}) ASSERT_TRUE(std::fabs(v) <= 100000.0) << v;
      }
    }
  }
}

// Any split of a block into calls gives the block's outputs and states, whichever paths the
// pieces take (the per-sample start, groups, units side by side).
TEST_P(WideBiquadLimitTest, SplitCallsGiveTheWholeBlock) {
  const LimitBuild& build = GetParam();
  for (const Chain& chain : {kChains[1], kChains[0], kChains[11], kChains[2]}) {
    Sections whole(chain), split(chain);
    std::vector<YBiquadState> a(21), b(21);
    std::vector<float> in(1000), one(1000), pieces(1000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(std::sin(0.37 * static_cast<double>(i)));
    build.cascade(whole.filters.get(), a.data(), chain.stages, in.data(), one.data(), 1000, true);
    int32_t done = 0;
    for (const int32_t length : {3, 8, 1, 17, 256, 5, 300, 410}) {
      build.cascade(split.filters.get(), b.data(), chain.stages, in.data() + done, pieces.data() + done, length,
                    true);
      done += length;
    }
    ASSERT_EQ(done, 1000);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(one[i], pieces[i], 2e-6 * (1 + std::fabs(one[i]))) << i;
    for (int32_t k = 0; k < chain.stages; ++k) EXPECT_NEAR(a[k].y1, b[k].y1, 1e-6 * (1 + std::fabs(a[k].y1)));
  }
}

// Single sections side by side give a block's bits, outputs and states, however the block is
// split into calls, in double and in float: each unit's state at a call's end is rebuilt from
// its last outputs, so nothing that the steps around the call's start and end leave in the
// lanes of units not at work may reach it. Calls shorter than the last unit's delay overlap
// both; an unstable section (first or in the middle) runs into the limit, the first one also
// in the steps after a call's end.
TEST_P(WideBiquadLimitTest, SectionsSideBySideGiveTheBlocksBitsOverSplitCalls) {
  const LimitBuild& build = GetParam();
  constexpr int32_t kLength = 1200;
  const int32_t lengths[] = {1, 2, 5, 3, 17, 256, 300, 8, 400, 208};
  const auto check = [&](auto kernel, auto sample, int32_t stages, int32_t unstable) {
    using T = decltype(sample);
    std::vector<T> in(kLength);
    for (int32_t i = 0; i < kLength; ++i) in[static_cast<size_t>(i)] = static_cast<T>(0.8 * std::sin(0.37 * i));
    YBiquad filters[2][16];
    YBiquadState states[2][16] = {};
    std::vector<T> out[2] = {std::vector<T>(kLength), std::vector<T>(kLength)};
    for (int32_t w = 0; w < 2; ++w) {
      for (int32_t k = 0; k < stages; ++k) {
        Design(filters[w][k], k == unstable ? 4 : k % 4);
        states[w][k].y1 = 0.01 * (k + 1);
      }
    }
    kernel(filters[0], states[0], stages, in.data(), out[0].data(), kLength, false);
    int32_t done = 0;
    for (const int32_t length : lengths) {
      kernel(filters[1], states[1], stages, in.data() + done, out[1].data() + done, length, false);
      done += length;
    }
    ASSERT_EQ(done, kLength);
    ASSERT_EQ(std::memcmp(out[0].data(), out[1].data(), kLength * sizeof(T)), 0);
    ASSERT_EQ(std::memcmp(states[0], states[1], sizeof(states[0])), 0);
  };
  for (int32_t stages = 3; stages <= 16; ++stages) {
    for (const int32_t unstable : {-1, 0, stages / 2}) {
      SCOPED_TRACE(::testing::Message() << stages << " stages, unstable " << unstable);
      check(build.cascadeDouble, 0.0, stages, unstable);
      check(build.cascade, 0.0f, stages, unstable);
    }
  }
}

// Merged pairs side by side that meet the limit (spikes, a NaN, an infinity) restart from
// silence at the sample the baseline's do, and across calls keep the histories the baseline
// keeps: a call ends two samples after the NaN and after the infinity, so the histories it
// leaves hold samples from before a restart (which must be 0).
TEST_P(WideBiquadLimitTest, MergedPairsRestartAsTheBaselineDoes) {
  const LimitBuild& build = GetParam();
  std::vector<double> in(700);
  for (size_t i = 0; i < in.size(); ++i) in[i] = 0.5 * std::sin(0.37 * static_cast<double>(i));
  in[100] = 1e7;
  in[101] = -1e7;
  in[300] = std::numeric_limits<double>::quiet_NaN();
  in[500] = std::numeric_limits<double>::infinity();
  in[697] = 5e6;
  for (const int32_t stages : {5, 9, 10}) {
    SCOPED_TRACE(::testing::Message() << stages << " stages");
    std::vector<double> out[2];
    std::vector<YBiquadState> states[2];
    for (int32_t b = 0; b < 2; ++b) {
      Sections sections({stages, true, true});
      states[b].assign(static_cast<size_t>(stages), YBiquadState{});
      out[b].assign(in.size(), 0.0);
      const auto cascade = b == 0 ? ykernels::baseline::ProcessBiquadCascadeDouble : build.cascadeDouble;
      int32_t done = 0;
      for (const int32_t length : {37, 265, 200, 198}) {
        cascade(sections.filters.get(), states[b].data(), stages, in.data() + done, out[b].data() + done, length,
                true);
        done += length;
      }
    }
    for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[0][i], out[1][i], 1e-9 * (1 + std::fabs(out[0][i]))) << i;
    for (int32_t k = 0; k < stages; ++k) {
      const YBiquadState& a = states[0][k];
      const YBiquadState& c = states[1][k];
      for (const auto& [u, v] : {std::pair{a.x1, c.x1}, {a.x2, c.x2}, {a.y1, c.y1}, {a.y2, c.y2}}) {
        EXPECT_NEAR(u, v, 1e-9 * (1 + std::fabs(u))) << k;
      }
    }
  }
}

// The oversampler's five merged pairs with an unstable last pair: the four before it run side
// by side and the last one in groups beside them, so its outputs meet the limit there alone
// (and at a call's last samples, one by one). It restarts from silence where the baseline's
// does, over calls that end inside and outside groups.
TEST_P(WideBiquadLimitTest, ALastPairAtTheLimitRestartsAsTheBaselineDoes) {
  const LimitBuild& build = GetParam();
  std::vector<double> in(1500);
  for (size_t i = 0; i < in.size(); ++i) in[i] = 0.5 * std::sin(0.05 * static_cast<double>(i));
  std::vector<double> out[2];
  std::vector<YBiquadState> states[2];
  for (int32_t b = 0; b < 2; ++b) {
    Sections sections({10, true, true});
    Design(sections.filters[8], 4);
    states[b].assign(10, YBiquadState{});
    out[b].assign(in.size(), 0.0);
    const auto cascade = b == 0 ? ykernels::baseline::ProcessBiquadCascadeDouble : build.cascadeDouble;
    int32_t done = 0;
    for (const int32_t length : {37, 265, 200, 198, 3, 797}) {
      cascade(sections.filters.get(), states[b].data(), 10, in.data() + done, out[b].data() + done, length, true);
      done += length;
    }
  }
  int32_t limited = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    ASSERT_NEAR(out[0][i], out[1][i], 1e-9 * (1 + std::fabs(out[0][i]))) << i;
    limited += std::fabs(out[1][i]) == 100000.0 ? 1 : 0;
  }
  EXPECT_GT(limited, 10);
  for (int32_t k = 0; k < 10; ++k) {
    const YBiquadState& a = states[0][k];
    const YBiquadState& c = states[1][k];
    for (const auto& [u, v] : {std::pair{a.x1, c.x1}, {a.x2, c.x2}, {a.y1, c.y1}, {a.y2, c.y2}}) {
      EXPECT_NEAR(u, v, 1e-9 * (1 + std::fabs(u))) << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, WideBiquadLimitTest, ::testing::ValuesIn(kLimitBuilds),
                         [](const ::testing::TestParamInfo<LimitBuild>& testInfo) { return std::string(testInfo.param.name); });

// A build's cascade of a stereo pair against its own cascade of one channel, run on each.
struct PairBuild {
  const char* name;
  int32_t level;
  ykernels::ProcessBiquadCascadeIndirectPairFn* pair;
  ykernels::ProcessBiquadCascadeIndirectFn* single;
};

const PairBuild kPairBuilds[] = {
    {"Baseline", 0, ykernels::baseline::ProcessBiquadCascadeIndirectPair,
     ykernels::baseline::ProcessBiquadCascadeIndirect},
    {"Avx2", 8, ykernels::avx2::ProcessBiquadCascadeIndirectPair, ykernels::avx2::ProcessBiquadCascadeIndirect},
    {"Avx512", 9, ykernels::avx512::ProcessBiquadCascadeIndirectPair,
     ykernels::avx512::ProcessBiquadCascadeIndirect},
};

void PrintTo(const PairBuild& build, std::ostream* os) { *os << build.name; }

class BiquadPairTest : public ::testing::TestWithParam<PairBuild> {
 protected:
  void SetUp() override {
    if (GetParam().level > 0) YWIDE_SKIP_BELOW_LEVEL(GetParam().level);
  }
};

// Each channel of the pair gets the same bits, outputs and states, as the build's cascade of
// one channel gives it, over calls of every length, in place or not, whether the cascade runs
// both channels side by side (four, six or eight sections), in one loop of groups (one or two)
// or one after the other: with an unstable section that holds both channels at the limit, the
// first from its first samples and the second, ninety times quieter, later, a stretch of
// negative zeros in the second channel, and the second channel's states apart from the
// first's.
TEST_P(BiquadPairTest, EachChannelGetsTheBitsOfItsOwnCascade) {
  const PairBuild& build = GetParam();
  constexpr int32_t kLength = 1300;
  const int32_t lengths[] = {1, 3, 8, 17, 256, 300, 5, 2, 400, 308};
  for (const int32_t stages : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
    for (const bool inPlace : {false, true}) {
      for (const bool unstable : {false, true}) {
        SCOPED_TRACE(::testing::Message() << stages << " stages" << (inPlace ? ", in place" : "")
                                          << (unstable ? ", one at the limit" : ""));
        YBiquad filters[9];
        YBiquad* pointers[9];
        for (int32_t k = 0; k < 9; ++k) {
          Design(filters[k], unstable && k == 1 ? 4 : (k + 1) % 4);
          pointers[k] = &filters[k];
        }
        YBiquadState states[2][2][9] = {};  // [way][channel][stage]: 0 the pair, 1 one by one
        YBiquadState* statePointers[2][2][9];
        for (int32_t w = 0; w < 2; ++w) {
          for (int32_t ch = 0; ch < 2; ++ch) {
            for (int32_t k = 0; k < 9; ++k) {
              states[w][ch][k].y1 = 0.01 * (k + 1) * (ch + 1);
              statePointers[w][ch][k] = &states[w][ch][k];
            }
          }
        }
        std::vector<float> in[2], out[2][2];
        for (int32_t ch = 0; ch < 2; ++ch) {
          in[ch].resize(kLength);
          for (int32_t i = 0; i < kLength; ++i) {
            const double x = std::sin((ch == 0 ? 0.37 : 0.011) * i) * (ch == 0 ? 0.9 : 0.01);
            // The second channel falls silent, in negative zeros, for a while.
            in[ch][i] = ch == 1 && i >= 500 && i < 900 ? -0.0f : static_cast<float>(x);
          }
          for (int32_t w = 0; w < 2; ++w) out[w][ch] = inPlace ? in[ch] : std::vector<float>(kLength, 7.0f);
        }
        int32_t done = 0;
        for (const int32_t length : lengths) {
          const float* source[2][2];
          for (int32_t w = 0; w < 2; ++w) {
            for (int32_t ch = 0; ch < 2; ++ch) source[w][ch] = (inPlace ? out[w][ch].data() : in[ch].data()) + done;
          }
          build.pair(pointers, statePointers[0][0], statePointers[0][1], stages, source[0][0], out[0][0].data() + done,
                     source[0][1], out[0][1].data() + done, length, false);
          for (int32_t ch = 0; ch < 2; ++ch) {
            build.single(pointers, statePointers[1][ch], stages, source[1][ch], out[1][ch].data() + done, length, false);
          }
          done += length;
        }
        ASSERT_EQ(done, kLength);
        for (int32_t ch = 0; ch < 2; ++ch) {
          ASSERT_EQ(std::memcmp(out[0][ch].data(), out[1][ch].data(), kLength * sizeof(float)), 0) << "channel " << ch;
          ASSERT_EQ(std::memcmp(states[0][ch], states[1][ch], sizeof(states[0][ch])), 0) << "channel " << ch;
        }
        if (unstable && stages >= 2) {
          for (int32_t ch = 0; ch < 2; ++ch) EXPECT_EQ(std::fabs(states[0][ch][1].y1), 100000.0) << ch;
        }
      }
    }
  }
}

// The same over every call length from 1 to 48 and around a block of 256, one after another:
// the first and last steps of the side-by-side cascades of a pair run in ways of their own,
// and so do the first and last groups of a pair's two sections (the second a group behind the
// first), and the length decides where the ones between stop and how many steps the last ones
// are, with and without a section at the limit, in place and not.
TEST_P(BiquadPairTest, EveryCallLengthGivesEachChannelTheBitsOfItsOwnCascade) {
  const PairBuild& build = GetParam();
  std::vector<int32_t> lengths;
  for (int32_t length = 1; length <= 48; ++length) lengths.push_back(length);
  for (int32_t length = 250; length <= 262; ++length) lengths.push_back(length);
  int32_t total = 0;
  for (const int32_t length : lengths) total += length;
  for (const int32_t stages : {2, 4, 6, 8}) {
    for (const bool inPlace : {false, true}) {
      for (const bool unstable : {false, true}) {
        SCOPED_TRACE(::testing::Message() << stages << " stages" << (inPlace ? ", in place" : "")
                                          << (unstable ? ", one at the limit" : ""));
        YBiquad filters[8];
        YBiquad* pointers[8];
        for (int32_t k = 0; k < 8; ++k) {
          Design(filters[k], unstable && k == stages - 2 ? 4 : (3 * k + 1) % 4);
          pointers[k] = &filters[k];
        }
        YBiquadState states[2][2][8] = {};  // [way][channel][stage]: 0 the pair, 1 one by one
        YBiquadState* statePointers[2][2][8];
        for (int32_t w = 0; w < 2; ++w) {
          for (int32_t ch = 0; ch < 2; ++ch) {
            for (int32_t k = 0; k < 8; ++k) {
              states[w][ch][k].x1 = 0.02 * (k + 1) * (ch + 1);
              statePointers[w][ch][k] = &states[w][ch][k];
            }
          }
        }
        std::vector<float> in[2], out[2][2];
        for (int32_t ch = 0; ch < 2; ++ch) {
          in[ch].resize(static_cast<size_t>(total));
          for (int32_t i = 0; i < total; ++i) {
            in[ch][static_cast<size_t>(i)] = static_cast<float>(std::sin((ch == 0 ? 0.21 : 0.053) * i) * (ch == 0 ? 0.7 : 0.02));
          }
          for (int32_t w = 0; w < 2; ++w) out[w][ch] = inPlace ? in[ch] : std::vector<float>(static_cast<size_t>(total), 7.0f);
        }
        int32_t done = 0;
        for (const int32_t length : lengths) {
          const float* source[2][2];
          for (int32_t w = 0; w < 2; ++w) {
            for (int32_t ch = 0; ch < 2; ++ch) source[w][ch] = (inPlace ? out[w][ch].data() : in[ch].data()) + done;
          }
          build.pair(pointers, statePointers[0][0], statePointers[0][1], stages, source[0][0], out[0][0].data() + done,
                     source[0][1], out[0][1].data() + done, length, false);
          for (int32_t ch = 0; ch < 2; ++ch) {
            build.single(pointers, statePointers[1][ch], stages, source[1][ch], out[1][ch].data() + done, length, false);
          }
          done += length;
          for (int32_t ch = 0; ch < 2; ++ch) {
            ASSERT_EQ(std::memcmp(out[0][ch].data(), out[1][ch].data(), static_cast<size_t>(done) * sizeof(float)), 0)
                << "channel " << ch << " after a call of " << length;
            ASSERT_EQ(std::memcmp(states[0][ch], states[1][ch], sizeof(states[0][ch])), 0)
                << "channel " << ch << " after a call of " << length;
          }
        }
        if (unstable) {
          for (int32_t ch = 0; ch < 2; ++ch) EXPECT_EQ(std::fabs(states[0][ch][stages - 2].y1), 100000.0) << ch;
        }
      }
    }
  }
}

// One section as the wide builds run it, in plain scalar arithmetic: calls cut into chunks of
// 256 samples; a chunk of at least eight samples in four-sample groups through the block
// matrix (the group's feed-forward sums w, their sums through the matrix's rows, then the two
// outputs before the group, each product fused where the builds fuse it), a group with an
// output beyond the limit (or NaN) redone sample by sample by the plain recurrence, and the
// samples after the last group by the plain recurrence too.
struct GroupModel {
  const YBiquad* f;
  double x1, x2, y1, y2;

  double Plain(double x) {
    double y = f->b0 * x + f->fa1 * y1 + f->b1 * x1 + f->fa2 * y2 + f->b2 * x2;
    if (!(std::fabs(y) <= 100000.0)) y = std::isnan(y) ? 100000.0 : std::fmax(std::fmin(y, 100000.0), -100000.0);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }

  void Group(double* v) {
    const double* const m = f->matrix;  // rows y[n-2], y[n-1], w[n] .. w[n+3]
    const double x[6] = {x2, x1, v[0], v[1], v[2], v[3]};
    double w[4], y[4];
    for (int32_t k = 0; k < 4; ++k) w[k] = std::fma(f->b2, x[k], std::fma(f->b1, x[k + 1], f->b0 * x[k + 2]));
    bool within = true;
    for (int32_t k = 0; k < 4; ++k) {
      double rest = m[8 + k] * w[0];
      for (int32_t j = 1; j < 4; ++j) rest = std::fma(m[8 + 4 * j + k], w[j], rest);
      y[k] = std::fma(m[k], y2, rest) + m[4 + k] * y1;
      within = within && std::fabs(y[k]) <= 100000.0;
    }
    if (!within) {
      for (int32_t k = 0; k < 4; ++k) v[k] = Plain(v[k]);
      return;
    }
    x2 = v[2];
    x1 = v[3];
    y2 = y[2];
    y1 = y[3];
    for (int32_t k = 0; k < 4; ++k) v[k] = y[k];
  }
};

// A call of a cascade of sections on one channel through the model, each section's output
// reaching the next unrounded.
void RunGroupModel(GroupModel* sections, int32_t count, const float* in, float* out, int32_t n) {
  for (int32_t done = 0; done < n; done += 256) {
    const int32_t chunk = std::min(n - done, 256);
    std::vector<double> v(in + done, in + done + chunk);
    const int32_t blocked = chunk >= 8 ? chunk & ~3 : 0;
    for (int32_t u = 0; u < count; ++u) {
      for (int32_t i = 0; i < blocked; i += 4) sections[u].Group(v.data() + i);
      for (int32_t i = blocked; i < chunk; ++i) v[static_cast<size_t>(i)] = sections[u].Plain(v[static_cast<size_t>(i)]);
    }
    for (int32_t i = 0; i < chunk; ++i) out[done + i] = static_cast<float>(v[static_cast<size_t>(i)]);
  }
}

// Calls of a build's pair cascade of `stages` sections, one of each length, on the channels'
// blocks in (in place: on out, which starts as a copy of in), each after `expect(ch, from,
// length)` has written the expected outputs of the call's samples into expected; after each
// call the outputs so far and every stage's state (`sameState(ch, k)`) are the expected ones.
template <typename Expect, typename SameState>
void CheckPairCalls(const PairBuild& build, YBiquad* const* pointers, YBiquadState* const* first,
                    YBiquadState* const* second, int32_t stages, const std::vector<int32_t>& lengths, bool inPlace,
                    const std::vector<float>* in, std::vector<float>* out, std::vector<float>* expected, Expect expect,
                    SameState sameState) {
  int32_t done = 0;
  for (const int32_t length : lengths) {
    const float* source[2];
    for (int32_t ch = 0; ch < 2; ++ch) {
      source[ch] = (inPlace ? out[ch].data() : in[ch].data()) + done;
      expect(ch, done, length);
    }
    build.pair(pointers, first, second, stages, source[0], out[0].data() + done, source[1], out[1].data() + done,
               length, false);
    done += length;
    for (int32_t ch = 0; ch < 2; ++ch) {
      ASSERT_EQ(std::memcmp(out[ch].data(), expected[ch].data(), static_cast<size_t>(done) * sizeof(float)), 0)
          << "channel " << ch << " after a call of " << length;
      for (int32_t k = 0; k < stages; ++k) {
        ASSERT_TRUE(sameState(ch, k)) << "channel " << ch << ", stage " << k << " after a call of " << length;
      }
    }
  }
}

// A stereo pair's one or two sections a channel (the band-pass filters' and the amplifier's
// input cascades) give both channels the model's bits, outputs and states, over a table of
// call lengths (short, at the group and chunk edges, several chunks), in place and not, from
// histories that no float holds, with a section that runs into the limit in the middle of a
// run and a stretch of negative zeros in the second channel.
TEST_P(BiquadPairTest, OneOrTwoSectionsFollowTheGroupArithmetic) {
  const PairBuild& build = GetParam();
  if (build.level == 0) GTEST_SKIP() << "the baseline build runs the plain recurrence";
  const std::vector<int32_t> lengths = {8, 9, 12, 3, 255, 256, 257, 600, 7, 16, 513, 40};
  int32_t total = 0;
  for (const int32_t length : lengths) total += length;
  for (const int32_t stages : {1, 2}) {
    for (const bool inPlace : {false, true}) {
      for (const bool unstable : {false, true}) {
        SCOPED_TRACE(::testing::Message() << stages << " stages" << (inPlace ? ", in place" : "")
                                          << (unstable ? ", one at the limit" : ""));
        YBiquad filters[2];
        YBiquad* pointers[2];
        for (int32_t k = 0; k < 2; ++k) {
          Design(filters[k], unstable && k == stages - 1 ? 4 : 2 * k);
          ykernels::baseline::ComputeBiquadMatrix(&filters[k]);
          pointers[k] = &filters[k];
        }
        YBiquadState states[2][2] = {};  // [channel][stage]
        YBiquadState* statePointers[2][2];
        GroupModel models[2][2];
        for (int32_t ch = 0; ch < 2; ++ch) {
          for (int32_t k = 0; k < 2; ++k) {
            states[ch][k] = {0.1 * (k + 1) + ch, -0.3 / (k + 3), 0.7 / (ch + 3), 0.01 * (k + 1)};
            statePointers[ch][k] = &states[ch][k];
            const YBiquadState& s = states[ch][k];
            models[ch][k] = {&filters[k], s.x1, s.x2, s.y1, s.y2};
          }
        }
        std::vector<float> in[2], out[2], expected[2];
        for (int32_t ch = 0; ch < 2; ++ch) {
          in[ch].resize(static_cast<size_t>(total));
          for (int32_t i = 0; i < total; ++i) {
            // The unstable section is quiet at first, so that it meets the limit well into a run.
            const double x = std::sin((ch == 0 ? 0.29 : 0.047) * i) * (ch == 0 ? 0.8 : 0.03) * (i < 300 ? 1e-12 : 1.0);
            in[ch][static_cast<size_t>(i)] = ch == 1 && i >= 700 && i < 1100 ? -0.0f : static_cast<float>(x);
          }
          out[ch] = inPlace ? in[ch] : std::vector<float>(static_cast<size_t>(total), 7.0f);
          expected[ch].resize(static_cast<size_t>(total));
        }
        ASSERT_NO_FATAL_FAILURE(CheckPairCalls(
            build, pointers, statePointers[0], statePointers[1], stages, lengths, inPlace, in, out, expected,
            [&](int32_t ch, int32_t from, int32_t length) {
              RunGroupModel(models[ch], stages, in[ch].data() + from, expected[ch].data() + from, length);
            },
            [&](int32_t ch, int32_t k) {
              const YBiquadState& s = states[ch][k];
              const GroupModel& m = models[ch][k];
              return s.x1 == m.x1 && s.x2 == m.x2 && s.y1 == m.y1 && s.y2 == m.y2;
            }));
        if (unstable) {
          for (int32_t ch = 0; ch < 2; ++ch) EXPECT_EQ(std::fabs(states[ch][stages - 1].y1), 100000.0) << ch;
        }
      }
    }
  }
}

// One section as the cascades side by side run it, sample by sample: the terms oldest first,
// each product fused into the sum after it (b2 x2, b1 x1, fa2 y2, b0 x, fa1 y1), and the output
// held to +-100000 (a NaN at +100000) before it goes on.
struct LaneModel {
  const YBiquad* f;
  YBiquadState s;

  double Step(double x) {
    double y = std::fma(f->fa1, s.y1, std::fma(f->b0, x, std::fma(f->fa2, s.y2, std::fma(f->b1, s.x1, f->b2 * s.x2))));
    y = std::isnan(y) ? 100000.0 : std::fmax(std::fmin(y, 100000.0), -100000.0);
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
  }
};

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

// A stereo pair's four, six or eight sections a channel (the cascades side by side, whose steps
// hold every output to the limit without testing it) give both channels the plain recurrence's
// bits, outputs and states, over a table of call lengths (shorter than the units' delays, at
// the edges of the steps' turns, blocks of 256 and longer), in place and not, from histories no
// float holds: with a section that runs into the limit (the first channel's from its first
// samples, the second's deep in a call), a NaN sample, and negative zeros.
TEST_P(BiquadPairTest, FourToEightSectionsFollowThePlainRecurrence) {
  const PairBuild& build = GetParam();
  if (build.level == 0) GTEST_SKIP() << "the baseline build sums the recurrence in its own order";
  const std::vector<int32_t> lengths = {1, 7, 14, 15, 16, 17, 23, 256, 300, 3, 257, 33, 600, 18, 2};
  int32_t total = 0;
  for (const int32_t length : lengths) total += length;
  for (const int32_t stages : {4, 6, 8}) {
    for (const bool inPlace : {false, true}) {
      for (const bool unstable : {false, true}) {
        SCOPED_TRACE(::testing::Message() << stages << " stages" << (inPlace ? ", in place" : "")
                                          << (unstable ? ", one at the limit" : ""));
        YBiquad filters[8];
        YBiquad* pointers[8];
        for (int32_t k = 0; k < stages; ++k) {
          Design(filters[k], unstable && k == stages / 2 ? 4 : k % 4);
          pointers[k] = &filters[k];
        }
        YBiquadState states[2][8] = {};  // [channel][stage]
        YBiquadState* statePointers[2][8];
        LaneModel models[2][8];
        for (int32_t ch = 0; ch < 2; ++ch) {
          for (int32_t k = 0; k < stages; ++k) {
            // The second channel's sections up to the unstable one start from silence, and stay
            // there until its input arrives.
            if (!(unstable && ch == 1 && k <= stages / 2)) {
              states[ch][k] = {0.1 * (k + 1) + ch, -0.3 / (k + 3), 0.7 / (ch + 3), 0.01 * (k + 1)};
            }
            statePointers[ch][k] = &states[ch][k];
            models[ch][k] = {&filters[k], states[ch][k]};
          }
        }
        std::vector<float> in[2], out[2], expected[2];
        for (int32_t ch = 0; ch < 2; ++ch) {
          in[ch].resize(static_cast<size_t>(total));
          for (int32_t i = 0; i < total; ++i) {
            const double x = std::sin((ch == 0 ? 0.31 : 0.043) * i) * (ch == 0 ? 0.8 : 0.02);
            float sample = static_cast<float>(x);
            if (ch == 1) sample = i < 700 ? 0.0f : i < 900 ? -0.0f : sample;
            if (ch == 0 && i == 420) sample = std::numeric_limits<float>::quiet_NaN();
            in[ch][static_cast<size_t>(i)] = sample;
          }
          out[ch] = inPlace ? in[ch] : std::vector<float>(static_cast<size_t>(total), 7.0f);
          expected[ch].resize(static_cast<size_t>(total));
        }
        ASSERT_NO_FATAL_FAILURE(CheckPairCalls(
            build, pointers, statePointers[0], statePointers[1], stages, lengths, inPlace, in, out, expected,
            [&](int32_t ch, int32_t from, int32_t length) {
              for (int32_t i = from; i < from + length; ++i) {
                double v = in[ch][static_cast<size_t>(i)];
                for (int32_t k = 0; k < stages; ++k) v = models[ch][k].Step(v);
                expected[ch][static_cast<size_t>(i)] = static_cast<float>(v);
              }
            },
            [&](int32_t ch, int32_t k) {
              const YBiquadState& s = states[ch][k];
              const YBiquadState& m = models[ch][k].s;
              return SameBits(s.x1, m.x1) && SameBits(s.x2, m.x2) && SameBits(s.y1, m.y1) && SameBits(s.y2, m.y2);
            }));
        if (unstable) {
          for (int32_t ch = 0; ch < 2; ++ch) EXPECT_EQ(std::fabs(states[ch][stages / 2].y1), 100000.0) << ch;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, BiquadPairTest, ::testing::ValuesIn(kPairBuilds),
                         [](const ::testing::TestParamInfo<PairBuild>& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
