// The wide builds of the level followers' paired ballistics against the baseline build
// (harness: ywide_kernel_harness.h). Their e^x and ln x come from their own approximations
// where the baseline calls the runtime's, so the levels may differ in the last bits, within a
// bound that grows with the steps the one-pole recurrence carries such a difference through.
// The amplitudes mix loud noise, quiet stretches and near silence, so that attacks and releases
// alternate at nearly every sample and long runs of each come too. The level matcher's gains
// and the followers' mean powers, amplitudes and the amplitudes' logarithms are the baseline's
// to the bit.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dsp/kernels/ywide_kernel_harness.h"

namespace {

using widetest::Arena;
using widetest::Call;
using widetest::Fill;

// The updates of the chains' releases: each sets its chain's release coefficient from a
// sequence of its own and records the level it was handed (chain 0's from seen[0] on, chain 1's
// from seen[perChain] on, since the baseline runs one chain's steps after the other's), and the
// steps to the next update differ from chain to chain and call to call.
struct Updates {
  double* seen = nullptr;
  int32_t perChain = 0;
  int32_t calls[2] = {};
};

void RecordingUpdate(void* context, int32_t* due, double* chains) {
  Updates& u = *static_cast<Updates*>(context);
  for (int32_t chain = 0; chain < 2; ++chain) {
    if (due[chain] != 0) continue;
    const int32_t call = u.calls[chain]++;
    if (call < u.perChain) u.seen[chain * u.perChain + call] = chains[chain];
    chains[6 + chain] =
        std::exp(-1.0 / (chain == 0 ? 500.0 + 300.0 * (call % 3) : 40.0 + 9.0 * call));
    due[chain] = chain == 0 ? 16 : 1 + call % 7;
  }
}

// Variant 0 starts both chains without their logarithms (each first release takes that of the
// level), variant 1 with them; variant 2 follows near silence, where the choice between attack
// and release is taken from the levels themselves. Variants 0 and 1 update the releases (from
// the first step on for one chain in variant 0), variant 2 never.
//
// The bound: one unit of ln x's last place at a level's logarithm L is |L| units of the level,
// and each attack takes the logarithm anew, so the difference starts at tens of units within a
// few steps (near silence, with |L| near 30, at hundreds) rather than growing from nothing.
// Over twenty thousand seeds per count the worst was 448 units (near silence, 256 steps) and
// 288 within 17 steps. A step worked out wrong (a release coefficient taken one step late, say)
// moves a level by some parts in a thousand, far outside.
const widetest::WideCase kCases[] = {
    YWIDE_CASE(LevelFollowerPair, widetest::Drift(512, 0, 2), ({.variants = {0, 1, 2}}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* a = m.Block<float>(c.n, Fill::Noise, 0.0, 1.0);
                 float* b = m.Block<float>(c.n, Fill::Noise, 0.0, 0.2);
                 float* logA = m.Block<float>(c.n, Fill::Zero);
                 float* logB = m.Block<float>(c.n, Fill::Zero);
                 for (int32_t i = 0; i < c.n; ++i) {
                   const float quiet = c.variant == 2 ? 1e-6f : (i / 40) % 3 == 2 ? 0.01f : 1.0f;
                   a[i] *= quiet;
                   b[i] *= (i / 25) % 2 == 0 ? 1.0f : quiet;
                   logA[i] = std::log(a[i] + 1e-15f);
                   logB[i] = std::log(b[i] + 1e-15f);
                 }
                 double* chains = m.Block<double>(10, Fill::Zero);
                 chains[0] = 0.3;
                 chains[1] = c.variant == 2 ? 0.0 : 0.02;
                 chains[2] = c.variant == 1 ? std::log(0.3 + 1e-15) : __builtin_nan("");
                 chains[3] = c.variant == 1 ? std::log(0.02 + 1e-15) : __builtin_nan("");
                 chains[4] = std::exp(-1.0 / 96.0);
                 chains[5] = std::exp(-1.0 / 960.0);
                 chains[6] = std::exp(-1.0 / 960.0);
                 chains[7] = std::exp(-1.0 / 48.0);
                 // The peaks: one gathered from nothing, one from a level above the first ones.
                 chains[8] = -__builtin_huge_val();
                 chains[9] = c.variant == 1 ? 0.125 : 0.0;
                 int32_t* due = m.Block<int32_t>(2, Fill::Zero);
                 due[0] = c.variant == 0 ? 1 : c.variant == 1 ? 16 : INT32_MAX;
                 due[1] = c.variant == 0 ? INT32_MAX : c.variant == 1 ? 5 : INT32_MAX;
                 Updates updates;
                 updates.perChain = c.n;
                 updates.seen = m.Block<double>(2 * updates.perChain, Fill::Zero);
                 kernel(a, b, logA, logB, chains, due, c.n, c.variant == 2 ? nullptr : RecordingUpdate,
                        c.variant == 2 ? nullptr : &updates);
               }),
    // The same steps from the chains' powers, whose amplitudes and logarithms the kernel forms
    // itself: powers with NaN, infinities and negative values among them, and updates that end runs inside the groups of
    // four. (The groups that go through the runtime's logarithm are ExpectFormedAsByTheirPass'
    // below: their logarithms of copies below the normal floats send releases so far down that
    // the approximations' drift from the baseline outgrows the bound.) The specials' large
    // powers take levels up to about 1e17, and a level's error is its logarithm's times its
    // size: their steps drift from the baseline's by up to about 130 units of the last place,
    // which the plain pair's bound above, met by its one set of draws, would not cover for every
    // seed. Any step worked out wrong still lies orders of magnitude outside this one.
    YWIDE_CASE(LevelFollowerPowerPair, widetest::Drift(512, 1, 2), ({}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* a = m.Block<float>(c.n, Fill::Specials, 0.0, 1.0);
                 float* b = m.Block<float>(c.n, Fill::Specials, 0.0, 1.0);
                 float* logA = m.Block<float>(c.n, Fill::Zero);
                 float* logB = m.Block<float>(c.n, Fill::Zero);
                 for (int32_t i = 0; i < c.n; ++i) {
                   if ((i / 40) % 3 == 2) a[i] *= 1e-4f;
                 }
                 double* chains = m.Block<double>(10, Fill::Zero);
                 chains[0] = 0.3;
                 chains[1] = 0.02;
                 chains[2] = __builtin_nan("");
                 chains[3] = std::log(0.02 + 1e-15);
                 chains[4] = std::exp(-1.0 / 96.0);
                 chains[5] = std::exp(-1.0 / 960.0);
                 chains[6] = std::exp(-1.0 / 960.0);
                 chains[7] = std::exp(-1.0 / 48.0);
                 chains[8] = -__builtin_huge_val();
                 chains[9] = 0.0;
                 int32_t* due = m.Block<int32_t>(2, Fill::Zero);
                 due[0] = 3;
                 due[1] = 2;
                 Updates updates;
                 updates.perChain = c.n;
                 updates.seen = m.Block<double>(2 * updates.perChain, Fill::Zero);
                 kernel(a, b, logA, logB, chains, due, c.n, 1e-15f, RecordingUpdate, &updates);
               }),
    // The gains of the three modes (variant modulo 3), applied to a stereo pair (variants 0 to
    // 2) or only formed (3 to 5), from levels far below the floor to far above the range, NaN
    // and infinities among them.
    YWIDE_CASE(LevelMatchGains, widetest::Exact(), ({.variants = {0, 1, 2, 3, 4, 5}}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* gains = m.Block<float>(c.n, Fill::Specials, 0.0, 2.0);
                 float* processed = m.Block<float>(c.n, Fill::Specials, 0.0, 2.0);
                 for (int32_t i = 0; i < c.n; ++i) {
                   if (i % 5 == 1) gains[i] *= 1e-11f;
                   if (i % 7 == 2) processed[i] *= 1e-6f;
                 }
                 const bool stereo = c.variant < 3;
                 float* left = stereo ? m.Block<float>(c.n, Fill::Noise, -1.0, 1.0) : nullptr;
                 float* right = stereo ? m.Block<float>(c.n, Fill::Noise, -1.0, 1.0) : nullptr;
                 kernel(gains, processed, left, right, c.n, c.variant % 3, 0.0625, 16.0, 0.75);
               }),
    // Mean powers of a pair with specials among both channels, loud enough for some squares to
    // overflow.
    YWIDE_CASE(MeanSquarePair, widetest::Exact(), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* out = m.Block<float>(c.n, Fill::Specials, -1e20, 1e20);
                 const float* a = c.inPlace ? out : m.Block<float>(c.n, Fill::Specials, -1e20, 1e20);
                 const float* b = m.Block<float>(c.n, Fill::Specials, -2.0, 2.0);
                 kernel(out, a, b, c.n, 0.5f);
               }),
    // Amplitudes of powers with specials among them (negative zero, infinities, NaN), with and
    // without their offset copies (variant 1).
    YWIDE_CASE(PowerAmplitudes, widetest::Exact(), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* x = m.Block<float>(c.n, Fill::Specials, -0.25, 4.0);
                 float* offsets = c.variant == 1 ? m.Block<float>(c.n, Fill::Zero) : nullptr;
                 kernel(x, offsets, c.n, 1e-15f);
               }),
    // The same amplitudes with the logarithms of their offset copies, whose groups of four the
    // lanes take or hand to the runtime's logarithm as LogFloats does: with the followers'
    // offset (variant 0) every copy is a positive normal float; with none (variant 1) the
    // zeros' copies are not, and their groups go through the runtime's logarithm.
    YWIDE_CASE(PowerAmplitudeLogs, widetest::Exact(), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* x = m.Block<float>(c.n, Fill::Specials, -0.25, 4.0);
                 float* logs = m.Block<float>(c.n, Fill::Zero);
                 if (c.variant == 1) {
                   for (int32_t i = 0; i < c.n; i += 37) x[i] = 0.0f;
                 }
                 kernel(x, logs, c.n, c.variant == 0 ? 1e-15f : 0.0f);
               }),
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(LevelFollower, WideKernelTest, ::testing::ValuesIn(kCases),
                         widetest::CaseName);

namespace {

using PairKernel = void (*)(float*, float*, const float*, const float*, double*, int32_t*,
                           int32_t, YLevelFollowerUpdate, void*);

// A block followed in one call and the same block in runs of the given lengths (the chains
// and their updates carry on from run to run) give the same levels, logarithms, peaks and
// updates to the bit: the steps a wide build takes in groups are the steps it takes one at a
// time, whichever steps the updates fall after. The lengths end groups at every offset and
// leave remainders of every size.
void ExpectRunsAsOneCall(PairKernel kernel) {
  constexpr int32_t kCount = 67;
  std::vector<float> a(kCount), b(kCount), logA(kCount), logB(kCount);
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (int32_t i = 0; i < kCount; ++i) {
    a[i] = next() * ((i / 9) % 3 == 2 ? 0.01f : 1.0f);
    b[i] = next() * ((i / 7) % 2 == 0 ? 0.2f : 1e-6f);
    logA[i] = std::log(a[i] + 1e-15f);
    logB[i] = std::log(b[i] + 1e-15f);
  }
  const double start[10] = {0.3, 0.02, __builtin_nan(""), __builtin_nan(""),
                            std::exp(-1.0 / 96.0), std::exp(-1.0 / 960.0),
                            std::exp(-1.0 / 960.0), std::exp(-1.0 / 48.0),
                            -__builtin_huge_val(), 0.0};
  std::vector<float> wholeA = a, wholeB = b;
  double whole[10];
  std::memcpy(whole, start, sizeof(whole));
  std::vector<double> wholeSeen(2 * kCount);
  Updates wholeUpdates;
  wholeUpdates.seen = wholeSeen.data();
  wholeUpdates.perChain = kCount;
  int32_t wholeDue[2] = {3, 10};
  kernel(wholeA.data(), wholeB.data(), logA.data(), logB.data(), whole, wholeDue, kCount,
         RecordingUpdate, &wholeUpdates);
  const std::vector<int32_t> runLengths[] = {{1}, {2}, {3}, {5}, {4, 1}, {7, 4, 6}, {13}};
  for (const std::vector<int32_t>& lengths : runLengths) {
    std::vector<float> partA = a, partB = b;
    double chains[10];
    std::memcpy(chains, start, sizeof(chains));
    std::vector<double> seen(2 * kCount);
    Updates updates;
    updates.seen = seen.data();
    updates.perChain = kCount;
    int32_t due[2] = {3, 10};
    for (int32_t i = 0, k = 0; i < kCount; ++k) {
      const int32_t run = std::min(lengths[k % lengths.size()], kCount - i);
      kernel(partA.data() + i, partB.data() + i, logA.data() + i, logB.data() + i, chains, due,
             run, RecordingUpdate, &updates);
      i += run;
    }
    SCOPED_TRACE(testing::Message() << "first run " << lengths[0]);
    EXPECT_EQ(std::memcmp(partA.data(), wholeA.data(), sizeof(float) * kCount), 0);
    EXPECT_EQ(std::memcmp(partB.data(), wholeB.data(), sizeof(float) * kCount), 0);
    EXPECT_EQ(std::memcmp(chains, whole, sizeof(chains)), 0);
    EXPECT_EQ(std::memcmp(updates.calls, wholeUpdates.calls, sizeof(updates.calls)), 0);
    EXPECT_EQ(std::memcmp(seen.data(), wholeSeen.data(), sizeof(double) * seen.size()), 0);
    EXPECT_EQ(std::memcmp(due, wholeDue, sizeof(due)), 0);
  }
}

// The wide builds' levels are the sound of the modes that follow levels, so a change to the
// way their steps are computed must keep every bit, which the comparison with the baseline
// (within a drift) cannot tell: the levels, the chains and the levels each update was handed
// (doubles, where the floats of the levels would hide a difference in the last bits of a
// step) of a fixed block, as a hash of their bits, against the one of the build that first
// had these approximations. The block's inputs and coefficients come from no runtime
// function, so the hash is the same wherever the kernels' own operations are.
struct PinnedUpdates {
  int32_t calls[2] = {};
  std::vector<double> seen;
};

void PinnedUpdate(void* context, int32_t* due, double* chains) {
  PinnedUpdates& u = *static_cast<PinnedUpdates*>(context);
  static const double kReleases[2][3] = {{0x1.ff7ddp-1, 0x1.ffbp-1, 0x1.fe5p-1},
                                         {0x1.f4p-1, 0x1.fcp-1, 0x1.ea8p-1}};
  for (int32_t chain = 0; chain < 2; ++chain) {
    if (due[chain] != 0) continue;
    const int32_t call = u.calls[chain]++;
    u.seen.push_back(chains[chain]);
    chains[6 + chain] = kReleases[chain][call % 3];
    due[chain] = chain == 0 ? 16 : 1 + call % 7;
  }
}

uint64_t PinnedHash(PairKernel kernel) {
  constexpr int32_t kCount = 1001;
  std::vector<float> a(kCount), b(kCount), logA(kCount), logB(kCount);
  uint32_t seed = 2024;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (int32_t i = 0; i < kCount; ++i) {
    const float u = next();
    const float v = next();
    a[i] = u * u * ((i / 60) % 3 == 2 ? 0x1p-10f : 1.0f);
    b[i] = v * ((i / 45) % 2 == 0 ? 0.25f : 0x1p-18f);
    // ln 2 times the binary exponent: enough of a logarithm for a release to fall towards.
    logA[i] = static_cast<float>(std::ilogb(a[i] + 1e-15f)) * 0.693147182f;
    logB[i] = static_cast<float>(std::ilogb(b[i] + 1e-15f)) * 0.693147182f;
  }
  double chains[10] = {0.3,         0.0,        __builtin_nan(""),     __builtin_nan(""),
                       0x1.fd5p-1,  0x1.ffcp-1, 0x1.ffbp-1,            0x1.f5p-1,
                       -__builtin_huge_val(),   0.0};
  int32_t due[2] = {5, 3};
  PinnedUpdates updates;
  kernel(a.data(), b.data(), logA.data(), logB.data(), chains, due, kCount, PinnedUpdate,
         &updates);
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&](const void* p, size_t bytes) {
    const unsigned char* c = static_cast<const unsigned char*>(p);
    for (size_t k = 0; k < bytes; ++k) hash = (hash ^ c[k]) * 1099511628211ull;
  };
  mix(a.data(), sizeof(float) * kCount);
  mix(b.data(), sizeof(float) * kCount);
  mix(chains, sizeof(chains));
  mix(due, sizeof(due));
  mix(updates.seen.data(), sizeof(double) * updates.seen.size());
  return hash;
}

constexpr uint64_t kPinnedHash = 0xbca7095e6611b40cull;

TEST(LevelFollowerPairAvx2, KeepsItsBits) {
  YWIDE_SKIP_BELOW_LEVEL(8);
  EXPECT_EQ(PinnedHash(&ykernels::avx2::LevelFollowerPair), kPinnedHash);
}

TEST(LevelFollowerPairAvx512, KeepsItsBits) {
  YWIDE_SKIP_BELOW_LEVEL(9);
  EXPECT_EQ(PinnedHash(&ykernels::avx512::LevelFollowerPair), kPinnedHash);
}

TEST(LevelFollowerPairAvx2, RunsAsOneCall) {
  YWIDE_SKIP_BELOW_LEVEL(8);
  ExpectRunsAsOneCall(&ykernels::avx2::LevelFollowerPair);
}

TEST(LevelFollowerPairAvx512, RunsAsOneCall) {
  YWIDE_SKIP_BELOW_LEVEL(9);
  ExpectRunsAsOneCall(&ykernels::avx512::LevelFollowerPair);
}

using PowerPairKernel = void (*)(float*, float*, float*, float*, double*, int32_t*, int32_t,
                                 float, YLevelFollowerUpdate, void*);
using PowerLogsKernel = void (*)(float*, float*, int32_t, float);

// The steps that form their amplitudes and logarithms from the powers as they go give what the
// build's own pass over the powers and its steps give, to the bit (the modes' sound depends on
// it, where the baseline comparison allows a drift): the amplitudes, the logarithms, the
// levels, the chains and the updates, for blocks whose length leaves every remainder, updates
// that end runs at every offset within a group of four, and groups that the lanes take or hand
// to the runtime's logarithm (the zeros' copies with an offset below the normal floats, and
// NaN, infinities and negative values among the powers).
void ExpectFormedAsByTheirPass(PowerPairKernel formed, PairKernel steps, PowerLogsKernel pass) {
  struct Case {
    int32_t count;
    float offset;
    int32_t due[2];
    int32_t zeroEvery;  // 0 for none
    bool oddValues;  // NaN, infinities and negative values among a's powers
  };
  const Case kFormedCases[] = {
      {256, 1e-15f, {16, 16}, 0, false}, {256, 1e-15f, {3, 10}, 0, false},
      {255, 1e-15f, {1, 7}, 0, true},    {254, 1e-40f, {5, 2}, 11, false},
      {253, 1e-40f, {9, INT32_MAX}, 3, true}, {3, 1e-15f, {2, 1}, 0, false},
      {6, 1e-40f, {INT32_MAX, INT32_MAX}, 2, false}, {1, 1e-15f, {1, 1}, 0, false},
      // Offsets at the ends of the normal floats and beyond them: the largest keeps every
      // copy normal even beside the largest amplitude; zero and infinity do not.
      {64, 1.17549435e-38f, {5, 7}, 3, true}, {64, 3.40282347e+38f, {5, 7}, 0, true},
      {40, 0.0f, {7, 2}, 5, false}, {40, __builtin_inff(), {3, 3}, 0, true},
  };
  for (const Case& c : kFormedCases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count << ", offset " << c.offset
                                    << ", due " << c.due[0] << " " << c.due[1]);
    const int32_t n = c.count;
    std::vector<float> a(n), b(n);
    uint32_t seed = 777;
    auto next = [&] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    const float kOdd[] = {__builtin_nanf(""), __builtin_inff(), -0.0f, -0.5f, 1e30f};
    for (int32_t i = 0; i < n; ++i) {
      const float u = next();
      a[i] = u * u * ((i / 30) % 3 == 2 ? 1e-5f : 1.0f);
      b[i] = next() * ((i / 21) % 2 == 0 ? 0.04f : 1e-9f);
      if (c.zeroEvery != 0 && i % c.zeroEvery == 1) b[i] = 0.0f;
      if (c.oddValues && i % 29 == 4) a[i] = kOdd[(i / 29) % 5];
    }
    const double start[10] = {0.3, 0.0, __builtin_nan(""), __builtin_nan(""),
                              std::exp(-1.0 / 96.0), std::exp(-1.0 / 960.0),
                              std::exp(-1.0 / 960.0), std::exp(-1.0 / 48.0),
                              -__builtin_huge_val(), 0.0};
    struct Run {
      std::vector<float> a, b, logA, logB;
      double chains[10];
      int32_t due[2];
      Updates updates;
      std::vector<double> seenLevels;
    };
    auto prepare = [&](Run& r) {
      r.a = a;
      r.b = b;
      r.logA.assign(n, 0.0f);
      r.logB.assign(n, 0.0f);
      std::memcpy(r.chains, start, sizeof(start));
      r.due[0] = c.due[0];
      r.due[1] = c.due[1];
      r.seenLevels.assign(2 * n, 0.0);
      r.updates.seen = r.seenLevels.data();
      r.updates.perChain = n;
    };
    Run byPass, inSteps;
    prepare(byPass);
    prepare(inSteps);
    pass(byPass.a.data(), byPass.logA.data(), n, c.offset);
    pass(byPass.b.data(), byPass.logB.data(), n, c.offset);
    steps(byPass.a.data(), byPass.b.data(), byPass.logA.data(), byPass.logB.data(), byPass.chains,
          byPass.due, n, RecordingUpdate, &byPass.updates);
    formed(inSteps.a.data(), inSteps.b.data(), inSteps.logA.data(), inSteps.logB.data(),
           inSteps.chains, inSteps.due, n, c.offset, RecordingUpdate, &inSteps.updates);
    EXPECT_EQ(std::memcmp(inSteps.a.data(), byPass.a.data(), sizeof(float) * n), 0);
    EXPECT_EQ(std::memcmp(inSteps.b.data(), byPass.b.data(), sizeof(float) * n), 0);
    EXPECT_EQ(std::memcmp(inSteps.logA.data(), byPass.logA.data(), sizeof(float) * n), 0);
    EXPECT_EQ(std::memcmp(inSteps.logB.data(), byPass.logB.data(), sizeof(float) * n), 0);
    EXPECT_EQ(std::memcmp(inSteps.chains, byPass.chains, sizeof(start)), 0);
    EXPECT_EQ(std::memcmp(inSteps.due, byPass.due, sizeof(inSteps.due)), 0);
    EXPECT_EQ(std::memcmp(inSteps.updates.calls, byPass.updates.calls,
                          sizeof(inSteps.updates.calls)), 0);
    EXPECT_EQ(std::memcmp(inSteps.seenLevels.data(), byPass.seenLevels.data(),
                          sizeof(double) * 2 * n), 0);
  }
}

TEST(LevelFollowerPowerPairAvx2, FormsItsInputsAsTheirPass) {
  YWIDE_SKIP_BELOW_LEVEL(8);
  ExpectFormedAsByTheirPass(&ykernels::avx2::LevelFollowerPowerPair,
                            &ykernels::avx2::LevelFollowerPair,
                            &ykernels::avx2::PowerAmplitudeLogs);
}

TEST(LevelFollowerPowerPairAvx512, FormsItsInputsAsTheirPass) {
  YWIDE_SKIP_BELOW_LEVEL(9);
  ExpectFormedAsByTheirPass(&ykernels::avx512::LevelFollowerPowerPair,
                            &ykernels::avx512::LevelFollowerPair,
                            &ykernels::avx512::PowerAmplitudeLogs);
}

}  // namespace
