/*
 * Checks how each kernel slot chooses, stores and runs its build, and which null arrays the
 * forwarding calls accept. A slot starts out holding a binder; the first call through it picks a
 * build for the processor's level, stores that build in the slot and gives its result. SelectBuild
 * states the rule alone, ResolveBuild also takes account of which builds exist, and HeldBuild
 * reports what a slot holds now, with nullopt for a binder. The slots are shared by the whole
 * program, so tests that bind them hold a SlotRestorer, which unbinds them on entry and on exit.
 */
#include "dsp/kernels/ykernels.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <latch>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/ysystem.h"
#include "dsp/kernels/yresample_kernels.h"
#include "dsp/ybiquad.h"

namespace ykernels {

// Found by argument-dependent lookup, which is why it sits in the namespace of YKernelChoice and
// not in the unnamed one below; a failed comparison then prints, for example, "AVX2 build of slot
// 45".
void PrintTo(const YKernelChoice& choice, std::ostream* os) {
  // Indexed by the enumerator's value without a range check, so the order here must follow
  // YKernelBuild, and a new build needs a name here too.
  static const char* const kNames[] = {"baseline", "AVX2", "AVX-512"};
  *os << kNames[static_cast<int>(choice.build)] << " build of slot " << choice.sourceSlot;
}

}  // namespace ykernels

namespace {

using ykernels::YKernelBuild;
using ykernels::YKernelChoice;
namespace slot = ykernels::slot;
namespace kt = ykernels::testing;

constexpr YKernelBuild kBase = YKernelBuild::Baseline;
constexpr YKernelBuild kAvx2 = YKernelBuild::Avx2;
constexpr YKernelBuild kAvx512 = YKernelBuild::Avx512;

// Puts the binders of the slots a test touches back when it ends, so that no test leaves a
// slot holding a build chosen for a level that the machine may not have.
class SlotRestorer {
 public:
  // Unbinds on entry as well, so that the test's first call meets the binder even when an earlier
  // test or the start-up code has already bound the slot.
  explicit SlotRestorer(std::vector<int32_t> slots) : slots_(std::move(slots)) {
    for (const int32_t s : slots_) kt::Unbind(s);
  }
  // Runs on a fatal assertion too, since ASSERT_* returns from the test body and the local
  // restorer is then destroyed.
  ~SlotRestorer() {
    for (const int32_t s : slots_) kt::Unbind(s);
  }

 private:
  std::vector<int32_t> slots_;
};

// Scrambling runs the table during the program's dynamic initialisation: the slots must
// already hold their binders then.
std::array<uint8_t, 4> ScrambledAtStartUp() {
  // The input is fixed, and so is the key, so the result can be compared with literal bytes once
  // the tests run.
  std::array<uint8_t, 4> data = {0, 0, 0, 0};
  uint8_t key = kScrambleInitialKey;
  YVectorKernels::ScrambleBytes(data.data(), 4, &key);
  return data;
}
// The initialiser calls a function that is not constexpr, so it runs before main. It must stay at
// namespace scope: a local static would be initialised only when a test reached it, long after the
// slots were ready.
const std::array<uint8_t, 4> g_scrambledAtStartUp = ScrambledAtStartUp();

// ---- the rule ----

TEST(KernelBindingRuleTest, LevelsPickTheBuildOfTheirWidthWithTheExceptions) {
  // For each slot the build (and whose build) at levels 0-7, 8 and 9, as the table's rules
  // state them.
  struct Row {
    int32_t slot;
    // Each choice is a build and the slot that owns it. The below8 choice has to hold at each
    // level from 0 to 7.
    YKernelChoice below8, at8, at9;
  };
  // Most rows name their own slot as owner. ModulateAdd (86) is mixed: its own baseline below
  // level 8, but slot 45's builds from there on. ScrambleBytes goes back to the baseline at level
  // 9, and a row with kAvx2 in its last place is held to AVX2 by the rule itself, not because an
  // AVX-512 build is absent.
  const Row rows[] = {
      {slot::WavetableReadLinear, {kBase, 0}, {kAvx2, 0}, {kAvx512, 0}},
      {slot::MultiplyAdd, {kBase, 45}, {kAvx2, 45}, {kAvx512, 45}},
      {slot::ModulateAdd, {kBase, 86}, {kAvx2, 45}, {kAvx512, 45}},
      {slot::MapLinearSegment, {kBase, 91}, {kAvx2, 91}, {kAvx2, 91}},
      {slot::FillLinearSegment, {kBase, 90}, {kAvx2, 90}, {kAvx512, 90}},
      {slot::MapLinearSegmentDouble, {kBase, 125}, {kAvx2, 125}, {kAvx2, 125}},
      {slot::FixedPositionRamp, {kBase, 148}, {kBase, 148}, {kBase, 148}},
      {slot::ResampleCubic, {kBase, 149}, {kAvx2, 149}, {kAvx512, 149}},
      {slot::ScrambleBytes, {kBase, 151}, {kAvx2, 151}, {kBase, 151}},
      {slot::ComputeBiquadMatrix, {kBase, 159}, {kAvx2, 159}, {kAvx2, 159}},
      {slot::ProcessBiquadCascadeIndirectDouble, {kBase, 164}, {kAvx2, 164}, {kAvx512, 164}},
      {slot::LagProductSums, {kBase, 181}, {kAvx2, 181}, {kAvx2, 181}},
      {slot::AddPolarPairs, {kBase, 182}, {kAvx2, 182}, {kAvx2, 182}},
      {slot::DrawCells, {kBase, 183}, {kAvx2, 183}, {kAvx2, 183}},
      {slot::WholeSlots, {kBase, 184}, {kAvx2, 184}, {kAvx2, 184}},
      {slot::MoveLouderPairs, {kBase, 189}, {kAvx2, 189}, {kAvx2, 189}},
      {slot::AmpLoopPair, {kBase, 197}, {kAvx2, 197}, {kAvx2, 197}},
      {slot::GeneratorDraws, {kBase, 199}, {kAvx2, 199}, {kAvx2, 199}},
      {slot::PeakGroups, {kBase, 200}, {kAvx2, 200}, {kAvx512, 200}},
      {slot::DestroyerTailPair, {kBase, 203}, {kAvx2, 203}, {kAvx2, 203}},
      {slot::StraightGains, {kBase, 204}, {kAvx2, 204}, {kAvx2, 204}},
      {slot::PeakMoves, {kBase, 205}, {kAvx2, 205}, {kAvx512, 205}},
      {slot::PeakLevels, {kBase, 207}, {kAvx2, 207}, {kAvx2, 207}},
      {slot::GateDetector, {kBase, 208}, {kAvx2, 208}, {kAvx2, 208}},
      {slot::RoughLagSums, {kBase, 209}, {kAvx2, 209}, {kAvx2, 209}},
      {slot::WidenClearingPlain, {kBase, 210}, {kAvx2, 210}, {kAvx512, 210}},
      {slot::PeakFrequencies, {kBase, 211}, {kAvx2, 211}, {kAvx2, 211}},
      {slot::PeakValleys, {kBase, 213}, {kAvx2, 213}, {kAvx2, 213}},
      {slot::GeneratorSlots, {kBase, 214}, {kAvx2, 214}, {kAvx512, 214}},
      {slot::MixDrawnRows, {kBase, 218}, {kAvx2, 218}, {kAvx2, 218}},
      {slot::MixGeneratedRows, {kBase, 219}, {kAvx2, 219}, {kAvx2, 219}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(kt::SlotName(row.slot));
    for (int32_t level = 0; level <= 9; ++level) {
      // Level 7 reads below8, level 8 reads at8 and level 9 reads at9.
      const YKernelChoice expected = level < 8 ? row.below8 : level == 8 ? row.at8 : row.at9;
      // SelectBuild only states the rule: the build it names need not exist, which is why the
      // binding tests below ask HasOwnBuild as well.
      const YKernelChoice got = kt::SelectBuild(row.slot, level);
      EXPECT_EQ(got.build, expected.build) << "level " << level;
      EXPECT_EQ(got.sourceSlot, expected.sourceSlot) << "level " << level;
    }
  }
  // Slot 86's wide builds are the very builds slot 45 binds at the same level.
  for (const int32_t level : {8, 9}) {
    EXPECT_EQ(kt::SelectBuild(slot::ModulateAdd, level), kt::SelectBuild(slot::MultiplyAdd, level));
  }
}

// Recomputes the fallback from SelectBuild and HasOwnBuild and compares it with what BindAtLevel
// really stored, so it holds whichever wide builds this program was built with.
TEST(KernelBindingRuleTest, EverySlotBindsAndUnbindsAtEveryLevel) {
  // Every slot's binder machinery, without calling any build: the slot stores what the rule
  // picks when that build exists; an AVX-512 pick without its build takes the slot's level-8
  // pick when that is an AVX2 build that exists; anything else takes the slot's own baseline
  // build. The slot then takes its binder back.
  std::vector<int32_t> all;
  for (int32_t s = 0; s < ykernels::kSlotCount; ++s) all.push_back(s);
  // Covers the whole table, because the ASSERT in the loop can leave the test with a slot still
  // bound.
  SlotRestorer restore(all);
  for (int32_t s = 0; s < ykernels::kSlotCount; ++s) {
    ASSERT_NE(kt::SlotName(s), nullptr);
    SCOPED_TRACE(kt::SlotName(s));
    EXPECT_EQ(kt::HeldBuild(s), std::nullopt);
    for (int32_t level = 0; level <= 9; ++level) {
      // The slot is not unbound between levels, so from level 1 on each binding must replace the
      // build that the previous level left.
      kt::BindAtLevel(s, level);
      const YKernelChoice rule = kt::SelectBuild(s, level);
      const YKernelChoice narrower = kt::SelectBuild(s, 8);
      // The default owner is s itself, not rule.sourceSlot. For slot 86 at level 9 the rule is
      // AVX-512 of slot 45; without that build the choice is AVX2 of slot 45, and without either
      // it is the baseline of slot 86.
      YKernelChoice expected{kBase, s};
      // Existence is asked of the slot that owns the build, since a slot may bind a build it does
      // not own itself.
      if (ykernels::HasOwnBuild(rule.sourceSlot, rule.build)) {
        expected = rule;
      } else if (rule.build == kAvx512 && narrower.build == kAvx2 &&
                 ykernels::HasOwnBuild(narrower.sourceSlot, kAvx2)) {
        expected = narrower;
      }
      EXPECT_EQ(kt::HeldBuild(s), expected) << "level " << level;
    }
    kt::Unbind(s);
    EXPECT_EQ(kt::HeldBuild(s), std::nullopt);
  }
  // The numbers are written out on purpose: a slot inserted into or removed from the middle of the
  // list shifts the names after it and fails here, while the named constants would shift along
  // with the list.
  EXPECT_EQ(kt::SlotName(0), std::string("WavetableReadLinear"));
  EXPECT_EQ(kt::SlotName(164), std::string("ProcessBiquadCascadeIndirectDouble"));
  EXPECT_EQ(kt::SlotName(165), std::string("LogFloats"));
  EXPECT_EQ(kt::SlotName(167), std::string("ExpDoubles"));
  EXPECT_EQ(kt::SlotName(168), std::string("ClipSamples"));
  EXPECT_EQ(kt::SlotName(169), std::string("PeakMagnitude"));
  EXPECT_EQ(kt::SlotName(170), std::string("BinAngles"));
  EXPECT_EQ(kt::SlotName(172), std::string("LogDoubles"));
  EXPECT_EQ(kt::SlotName(173), std::string("BinFrequencies"));
  EXPECT_EQ(kt::SlotName(174), std::string("BinMagnitudes"));
  EXPECT_EQ(kt::SlotName(175), std::string("PairMagnitudes"));
  EXPECT_EQ(kt::SlotName(176), std::string("ScalePairs"));
  EXPECT_EQ(kt::SlotName(177), std::string("BandShares"));
  EXPECT_EQ(kt::SlotName(178), std::string("TransientRise"));
  EXPECT_EQ(kt::SlotName(179), std::string("MultiplyPackedSpectraDouble"));
  EXPECT_EQ(kt::SlotName(180), std::string("ClipSamplesPeak"));
  EXPECT_EQ(kt::SlotName(182), std::string("AddPolarPairs"));
  EXPECT_EQ(kt::SlotName(183), std::string("DrawCells"));
  EXPECT_EQ(kt::SlotName(184), std::string("WholeSlots"));
  EXPECT_EQ(kt::SlotName(185), std::string("ZeroNonFiniteSamples"));
  EXPECT_EQ(kt::SlotName(186), std::string("ProcessBiquadCascadeIndirectPair"));
  EXPECT_EQ(kt::SlotName(187), std::string("LevelFollowerPair"));
  EXPECT_EQ(kt::SlotName(188), std::string("MoveLouderBins"));
  EXPECT_EQ(kt::SlotName(189), std::string("MoveLouderPairs"));
  EXPECT_EQ(kt::SlotName(190), std::string("OverlapAddFrame"));
  EXPECT_EQ(kt::SlotName(191), std::string("LevelMatchGains"));
  EXPECT_EQ(kt::SlotName(192), std::string("MeanSquarePair"));
  EXPECT_EQ(kt::SlotName(193), std::string("PowerAmplitudes"));
  EXPECT_EQ(kt::SlotName(194), std::string("MoveLouderPairList"));
  EXPECT_EQ(kt::SlotName(195), std::string("AddTakenPairs"));
  EXPECT_EQ(kt::SlotName(196), std::string("FlooredLogFloats"));
  EXPECT_EQ(kt::SlotName(197), std::string("AmpLoopPair"));
  EXPECT_EQ(kt::SlotName(198), std::string("BandShareRows"));
  EXPECT_EQ(kt::SlotName(199), std::string("GeneratorDraws"));
  EXPECT_EQ(kt::SlotName(200), std::string("PeakGroups"));
  EXPECT_EQ(kt::SlotName(201), std::string("ClipPairPeak"));
  EXPECT_EQ(kt::SlotName(202), std::string("PowerAmplitudeLogs"));
  EXPECT_EQ(kt::SlotName(203), std::string("DestroyerTailPair"));
  EXPECT_EQ(kt::SlotName(204), std::string("StraightGains"));
  EXPECT_EQ(kt::SlotName(205), std::string("PeakMoves"));
  EXPECT_EQ(kt::SlotName(206), std::string("LevelFollowerPowerPair"));
  EXPECT_EQ(kt::SlotName(207), std::string("PeakLevels"));
  EXPECT_EQ(kt::SlotName(208), std::string("GateDetector"));
  EXPECT_EQ(kt::SlotName(209), std::string("RoughLagSums"));
  EXPECT_EQ(kt::SlotName(210), std::string("WidenClearingPlain"));
  EXPECT_EQ(kt::SlotName(211), std::string("PeakFrequencies"));
  EXPECT_EQ(kt::SlotName(212), std::string("TransientRiseLogs"));
  EXPECT_EQ(kt::SlotName(213), std::string("PeakValleys"));
  EXPECT_EQ(kt::SlotName(214), std::string("GeneratorSlots"));
  EXPECT_EQ(kt::SlotName(215), std::string("BinAnglesMagnitudes"));
  EXPECT_EQ(kt::SlotName(216), std::string("CopyFiniteSamples"));
  EXPECT_EQ(kt::SlotName(217), std::string("PairMagnitudesScaled"));
  EXPECT_EQ(kt::SlotName(218), std::string("MixDrawnRows"));
  EXPECT_EQ(kt::SlotName(219), std::string("MixGeneratedRows"));
  // One past the last name, so a slot appended to the list must also move this line and get a line
  // of its own above.
  EXPECT_EQ(kt::SlotName(220), nullptr);
  // A number that is no slot gives nullopt just as an unbound slot does, so nullopt alone does not
  // prove that the slot exists.
  EXPECT_EQ(kt::HeldBuild(-1), std::nullopt);
}

TEST(KernelBindingRuleTest, AMissingWideBuildFallsBackToTheBaseline) {
  // Only these two slots are put back, so nothing else may be bound in this test; the loop over
  // the whole table below therefore only resolves and never binds.
  SlotRestorer restore({slot::ScrambleBytes, slot::ModulateAdd});
  for (const int32_t level : {8, 9}) {
    kt::BindAtLevel(slot::ScrambleBytes, level);
    if (!ykernels::HasOwnBuild(slot::ScrambleBytes, kAvx2)) {
      // Compares the stored function pointer itself, which does not depend on how HeldBuild maps a
      // pointer back to a choice.
      EXPECT_EQ(YVectorKernels::slots.ScrambleBytes.load(), &ykernels::baseline::ScrambleBytes);
    }
    kt::BindAtLevel(slot::ModulateAdd, level);
    const YKernelChoice rule = kt::SelectBuild(slot::ModulateAdd, level);
    // Asked of slot 45 because the rule gives slot 86 that slot's builds at both of these levels.
    if (ykernels::HasOwnBuild(slot::MultiplyAdd, rule.build)) {
      EXPECT_EQ(kt::HeldBuild(slot::ModulateAdd), rule);
    } else if (ykernels::HasOwnBuild(slot::MultiplyAdd, kAvx2)) {
      // A missing AVX-512 build of slot 45 leaves slot 86 on slot 45's AVX2 build.
      EXPECT_EQ(kt::HeldBuild(slot::ModulateAdd), (YKernelChoice{kAvx2, slot::MultiplyAdd}));
    } else {
      // Its own baseline build, not slot 45's.
      EXPECT_EQ(YVectorKernels::slots.ModulateAdd.load(), &ykernels::baseline::ModulateAdd);
    }
  }
  // Level 9 on a slot with an AVX2 build and no AVX-512 build yet runs the AVX2 build: the
  // processor that reports level 9 runs AVX2 as well.
  for (int32_t s = 0; s < ykernels::kSlotCount; ++s) {
    // The rule gives these two the baseline at level 9, so they would not fall back to an AVX2
    // build even if they had one.
    if (s == slot::ScrambleBytes || s == slot::FixedPositionRamp) continue;
    // Leaves just the slots where the fallback shows: an AVX2 build of their own and no AVX-512
    // one.
    if (!ykernels::HasOwnBuild(s, kAvx2) || ykernels::HasOwnBuild(s, kAvx512)) continue;
    SCOPED_TRACE(kt::SlotName(s));
    EXPECT_EQ(ykernels::ResolveBuild(s, 9), (YKernelChoice{kAvx2, s}));
  }
  // Level 9 on slot 151 is the baseline build whatever exists.
  kt::BindAtLevel(slot::ScrambleBytes, 9);
  EXPECT_EQ(YVectorKernels::slots.ScrambleBytes.load(), &ykernels::baseline::ScrambleBytes);
}

// ---- binding by the first call ----

// A call through the scrambler's slot on fresh data.
std::array<uint8_t, 37> ScrambleThroughTheTable(uint8_t& key) {
  // Left uninitialised because the loop fills it whole. The largest value is 36 * 7 = 252, which
  // fits in a byte, so the 37 inputs all differ and a misplaced byte would show.
  std::array<uint8_t, 37> data;
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  // The key goes in by address and may come back changed, so a caller that wants the same output
  // again must start from the same key.
  YVectorKernels::ScrambleBytes(data.data(), static_cast<int32_t>(data.size()), &key);
  return data;
}

TEST(KernelBindingTest, TheFirstCallBindsAndEqualsTheSecond) {
  // The constructor unbinds these four, without which the first calls below might run an already
  // bound build and the comparison would prove nothing about the binder.
  SlotRestorer restore({slot::FixedPositionRamp, slot::ResampleCubic, slot::SpectralTilt,
                        slot::ScrambleBytes});
  const int32_t level = kt::BindingLevel();

  uint8_t firstKey = 0x11;
  const auto first = ScrambleThroughTheTable(firstKey);
  // Read straight after the first call and before the second, so it shows that one call is enough
  // to bind.
  EXPECT_EQ(kt::HeldBuild(slot::ScrambleBytes), ykernels::ResolveBuild(slot::ScrambleBytes, level));
  uint8_t secondKey = 0x11;
  EXPECT_EQ(ScrambleThroughTheTable(secondKey), first);
  // The key left behind must match too: a binder that dropped the updated key would return the
  // right bytes and still spoil the next block.
  EXPECT_EQ(secondKey, firstKey);

  std::array<int64_t, 8> positions1{};
  std::array<int64_t, 8> positions2{};
  int32_t written1 = -1;
  int32_t written2 = -1;
  // The last number is shifted as an int64_t because 1 << 31 does not fit in a 32-bit int, while 1
  // << 30 = 1073741824 does.
  const int64_t next1 = YVectorKernels::FixedPositionRamp(positions1.data(), 8, 3, 1 << 30,
                                                          int64_t{1} << 31, &written1);
  // Named outright instead of resolved, since the rule gives this slot its own baseline at every
  // level.
  EXPECT_EQ(kt::HeldBuild(slot::FixedPositionRamp), (YKernelChoice{kBase, slot::FixedPositionRamp}));
  const int64_t next2 = YVectorKernels::FixedPositionRamp(positions2.data(), 8, 3, 1 << 30,
                                                          int64_t{1} << 31, &written2);
  EXPECT_EQ(next1, next2);
  EXPECT_EQ(written1, written2);
  EXPECT_EQ(positions1, positions2);

  std::vector<float> source(40);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<float>(i % 5) - 2.0f;
  std::vector<float> resampled1(30);
  std::vector<float> resampled2(30);
  // Starting one float in and passing 37 of the 40 samples leaves one readable sample in front and
  // two behind.
  YVectorKernels::ResampleCubic(resampled1.data(), 30, source.data() + 1, 37, 1.0, 0.77);
  EXPECT_TRUE(kt::HeldBuild(slot::ResampleCubic).has_value());
  YVectorKernels::ResampleCubic(resampled2.data(), 30, source.data() + 1, 37, 1.0, 0.77);
  EXPECT_EQ(resampled1, resampled2);

  std::vector<float> tilted1(source);
  std::vector<float> tilted2(source);
  // Runs in place, with the output also the input, so each call needs its own copy of the source;
  // a second call on tilted1 would tilt it twice.
  YVectorKernels::SpectralTilt(tilted1.data(), tilted1.data(), 40, 4.5, 48000.0);
  EXPECT_TRUE(kt::HeldBuild(slot::SpectralTilt).has_value());
  YVectorKernels::SpectralTilt(tilted2.data(), tilted2.data(), 40, 4.5, 48000.0);
  EXPECT_EQ(tilted1, tilted2);
}

TEST(KernelBindingTest, ConcurrentFirstCallsAllGetTheResultAndTheSlotEndsBound) {
  constexpr int kThreads = 16;
  std::vector<float> in(300);
  // Values run from 1 to 5 in quarters, all exact in a float, so each thread reads the same
  // finite, positive input.
  for (size_t i = 0; i < in.size(); ++i) in[i] = 1.0f + static_cast<float>(i % 17) * 0.25f;
  SlotRestorer restore({slot::SpectralTilt});
  // What the build that this machine's level binds computes.
  std::vector<float> expected(in.size());
  // Binds directly, so the reference result comes from the build itself and not by way of the
  // binder under test.
  kt::BindAtLevel(slot::SpectralTilt, kt::BindingLevel());
  YVectorKernels::SpectralTilt(expected.data(), in.data(), 300, -3.0, 44100.0);
  for (int round = 0; round < 20; ++round) {
    // No other thread is running here: those of the previous round have been joined, so the slot
    // is not taken back under a call.
    kt::Unbind(slot::SpectralTilt);
    // Sized before the threads start, so that each thread writes only to its own vector and the
    // outer one is never reallocated meanwhile.
    std::vector<std::vector<float>> outs(kThreads, std::vector<float>(in.size()));
    // Holds each thread until all 16 have arrived, so their first calls overlap. Without it the
    // early threads could bind the slot before the later ones had even started.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // The index is captured by value because the loop goes on changing t; the rest is captured
      // by reference and outlives the threads, which are joined within the round.
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        YVectorKernels::SpectralTilt(outs[t].data(), in.data(), 300, -3.0, 44100.0);
      });
    }
    // Must come before the ASSERT below: leaving the test with a joinable thread would end the
    // program through std::terminate, and the outputs may be read only once their writers are
    // done.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) ASSERT_EQ(outs[t], expected) << "round " << round;
    EXPECT_EQ(kt::HeldBuild(slot::SpectralTilt),
              ykernels::ResolveBuild(slot::SpectralTilt, kt::BindingLevel()));
  }
}

TEST(KernelBindingTest, AHeldSlotAddressGivesTheSameResultBeforeAndAfterBinding) {
  SlotRestorer restore({slot::ScrambleBytes});
  // A caller keeps the address of the slot, not its value.
  const std::atomic<ykernels::ScrambleBytesFn*>* const held = &YVectorKernels::slots.ScrambleBytes;
  // Starts from fresh data and a fresh key on each call, so any two results can be compared
  // whatever was called in between.
  const auto callThroughHeld = [&] {
    std::array<uint8_t, 9> data = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    uint8_t key = kScrambleInitialKey;
    ykernels::CallSlot(held, data.data(), 9, &key);
    return data;
  };

  // Must be read before the first call. The restorer has just unbound the slot, so this is the
  // binder; one call later the slot would give a build.
  ykernels::ScrambleBytesFn* const binder = held->load();
  const auto beforeBinding = callThroughHeld();  // reaches the binder, which binds
  ASSERT_TRUE(kt::HeldBuild(slot::ScrambleBytes).has_value());

  kt::Unbind(slot::ScrambleBytes);
  std::thread other([] {
    uint8_t key = 0;
    std::array<uint8_t, 3> data{};
    YVectorKernels::ScrambleBytes(data.data(), 3, &key);
  });
  // The join orders the other thread's store before the load that follows, so the load must see
  // the bound build.
  other.join();
  ykernels::ScrambleBytesFn* const bound = held->load();
  EXPECT_NE(bound, binder);
  EXPECT_EQ(callThroughHeld(), beforeBinding);

  // A caller that loaded the binder before the other thread bound the slot still gets the
  // same result, and its late binding stores the same build again.
  std::array<uint8_t, 9> late = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  uint8_t key = kScrambleInitialKey;
  // Calls the saved pointer and not the slot, which stands for a thread that read the slot just
  // before another one bound it.
  binder(late.data(), 9, &key);
  EXPECT_EQ(late, beforeBinding);
  EXPECT_EQ(held->load(), bound);
}

TEST(KernelBindingTest, TheTableWorksDuringStaticInitialisation) {
  // Compares the bytes saved before main. Scrambling again here would pass even if the slots had
  // been unusable during initialisation.
  EXPECT_EQ(g_scrambledAtStartUp, (std::array<uint8_t, 4>{0xC3, 0x3A, 0x8D, 0x70}));
}

// ---- the arguments the forwarding calls check ----

// The roles of every slot, read from the same list the forwarding calls are made from.
#define YKERNEL_ROLES(slot, name, result, params, args) ykernels::arguments::RolesOf(#args),
// The macro turns each argument list into text, and RolesOf works the roles out from that text at
// compile time, so how an argument is spelt in the list matters. The entries must be in slot
// order, because Present indexes them by slot number.
constexpr ykernels::arguments::YArgumentRoles kRoles[] = {YKERNEL_LIST(YKERNEL_ROLES)};
#undef YKERNEL_ROLES

// The slot is a template parameter because its roles are passed on as a template argument and must
// be constant. The arguments are deduced by value, so an array arrives as a pointer, and a null
// has to carry its type: a bare nullptr would be deduced as std::nullptr_t.
template <int32_t S, typename... Args>
bool Present(Args... args) {
  // Only the check runs, not the kernel, so the null arrays in the cases below are never handed to
  // a build.
  return ykernels::arguments::ArraysPresent<kRoles[S]>(args...);
}

TEST(KernelArgumentsTest, OnlyANullArrayThatTheCountsAskForIsACallersBug) {
  float a[8] = {};
  float* const none = nullptr;
  YBiquad filters[2];
  YBiquadState states[2];
  struct Case {
    const char* call;
    // Already evaluated when the table is built; the loop at the end only compares, so one wrong
    // case does not hide the others.
    bool present;
    bool expected;
  };
  // Each array is judged by its own count: with 8 samples and a null response, FirAccumulate
  // passes for 0 taps and fails for 4, and a cascade may lack filters for 0 stages but not for 2.
  // A count of 0 or -3 asks for nothing. Some arrays may be null at any count, such as the
  // per-sample gains of Balance, and a pointer in a call without counts must be there.
  const Case cases[] = {
      {"MultiplyAdd, null output, no elements", Present<slot::MultiplyAdd>(none, a, 0, 1.0f), true},
      {"MultiplyAdd, null output, negative count", Present<slot::MultiplyAdd>(none, a, -3, 1.0f), true},
      {"MultiplyAdd, null output, 8 elements", Present<slot::MultiplyAdd>(none, a, 8, 1.0f), false},
      {"MultiplyAdd, null input, 8 elements", Present<slot::MultiplyAdd>(a, none, 8, 1.0f), false},
      {"Balance without per-sample gains",
       Present<slot::Balance>(a, a, a, a, 8, 1.0f, 0.0f, false, none), true},
      {"Balance, null left output", Present<slot::Balance>(none, a, a, a, 8, 1.0f, 0.0f, false, a), false},
      {"LevelMatchGains without a stereo pair",
       Present<slot::LevelMatchGains>(a, a, none, none, 8, 0, 0.5, 2.0, 1.0), true},
      {"LevelMatchGains, null gains", Present<slot::LevelMatchGains>(none, a, a, a, 8, 0, 0.5, 2.0, 1.0), false},
      {"PowerAmplitudes without offset copies", Present<slot::PowerAmplitudes>(a, none, 8, 1e-15f), true},
      {"PowerAmplitudes, null amplitudes", Present<slot::PowerAmplitudes>(none, a, 8, 1e-15f), false},
      {"PowerAmplitudeLogs, null logarithms", Present<slot::PowerAmplitudeLogs>(a, none, 8, 1e-15f), false},
      {"cascade of no stages copies without filters",
       Present<slot::ProcessBiquadCascade>(static_cast<YBiquad*>(nullptr), static_cast<YBiquadState*>(nullptr), 0,
                                           a, a, 8, true),
       true},
      {"cascade of two stages without filters",
       Present<slot::ProcessBiquadCascade>(static_cast<YBiquad*>(nullptr), states, 2, a, a, 8, true), false},
      {"cascade with filters, null input",
       Present<slot::ProcessBiquadCascade>(filters, states, 2, none, a, 8, true), false},
      {"FIR without taps", Present<slot::FirAccumulate>(a, a, 8, none, 0), true},
      {"FIR with taps, null response", Present<slot::FirAccumulate>(a, a, 8, none, 4), false},
      {"resampling an empty source", Present<slot::ResampleCubic>(a, 8, none, 0, 0.0, 1.0), true},
      {"resampling a null source", Present<slot::ResampleCubic>(a, 8, none, 16, 0.0, 1.0), false},
      {"a call without counts needs its record",
       Present<slot::ComputeBiquadMatrix>(static_cast<YBiquad*>(nullptr)), false},
      {"a call without counts with its record", Present<slot::ComputeBiquadMatrix>(filters), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.present, c.expected) << c.call;
}

}  // namespace
