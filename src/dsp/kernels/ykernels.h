#pragma once
// The vector kernel table: one process-wide record of 220 function pointers, one slot per
// operation, through which every block operation of the system runs.
//
// A slot starts out holding its binder, a function with exactly the slot's signature, in the
// table's static image (no constructor code), so the table works before any static
// constructor has run. The first call through a slot reaches the binder, which asks
// GetProcessorLevel, stores the address of the matching build into the slot and passes the
// call on; later calls go straight to that build. A slot is bound once and never reset (only
// the test hooks at the end put binders back, or lower the level the binders bind for).
//
// Calling: YVectorKernels::MultiplyAdd(y, x, n, g) loads the slot and calls whatever it holds.
// A caller that picks one of two neighbouring operations by a flag takes the slot's address,
//   auto* slot = add ? &YVectorKernels::slots.GatherStridedAdd : &YVectorKernels::slots.GatherStrided;
//   ykernels::CallSlot(slot, out, in, n, stride);
// and the call goes to what the chosen slot holds at that moment, binder or build.
//
// Builds: ykernels::baseline::<name> (SSE2, every slot), ykernels::avx2::<name> and
// ykernels::avx512::<name>, all with the slot's signature. Which wide builds exist is listed in
// ykernel_builds.h. Build selection by level L: L > 8 the AVX-512 build, L = 8 the AVX2 build,
// L < 8 the baseline build, except
//   86  ModulateAdd             AVX2 and AVX-512 are the builds of slot 45 MultiplyAdd
//   91  MapLinearSegment        level 9 takes the AVX2 build
//   125 MapLinearSegmentDouble  level 9 takes the AVX2 build
//   148 FixedPositionRamp       one build at every level
//   151 ScrambleBytes           level 9 takes the baseline build
//   159 ComputeBiquadMatrix     level 9 takes the AVX2 build
//   181 LagProductSums          level 9 takes the AVX2 build
//   182 AddPolarPairs           level 9 takes the AVX2 build
//   183 DrawCells               level 9 takes the AVX2 build
//   184 WholeSlots              level 9 takes the AVX2 build
//   189 MoveLouderPairs         level 9 takes the AVX2 build
//   197 AmpLoopPair             level 9 takes the AVX2 build
//   199 GeneratorDraws          level 9 takes the AVX2 build
//   203 DestroyerTailPair       level 9 takes the AVX2 build
//   204 StraightGains           level 9 takes the AVX2 build
//   207 PeakLevels              level 9 takes the AVX2 build
//   208 GateDetector            level 9 takes the AVX2 build
//   209 RoughLagSums            level 9 takes the AVX2 build
//   211 PeakFrequencies         level 9 takes the AVX2 build
//   213 PeakValleys             level 9 takes the AVX2 build
//   218 MixDrawnRows            level 9 takes the AVX2 build
//   219 MixGeneratedRows        level 9 takes the AVX2 build
// and a chosen AVX-512 build that does not exist yet falls back to the slot's level-8 choice when
// that is an AVX2 build that exists; any other missing build falls back to the baseline build.
//
// Everything here is internal to each translation unit or pure data, so that the wide-build
// files, which include this header under their own instruction-set flags, never hand the
// linker a copy of a shared inline function compiled for a wider processor.
#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <type_traits>

#include "core/yassert.h"
#include "dsp/kernels/ykernel_builds.h"
#include "dsp/kernels/ykernel_list.h"

namespace ykernels {

inline constexpr int32_t kSlotCount = 220;

// The function type of each slot: ykernels::MultiplyAddFn and so on.
#define YKERNEL_FUNCTION_TYPE(slot, name, result, params, args) using name##Fn = result params;
YKERNEL_LIST(YKERNEL_FUNCTION_TYPE)
#undef YKERNEL_FUNCTION_TYPE

// Slot numbers by name: ykernels::slot::MultiplyAdd == 45.
namespace slot {
#define YKERNEL_SLOT_NUMBER(slot, name, result, params, args) inline constexpr int32_t name = slot;
YKERNEL_LIST(YKERNEL_SLOT_NUMBER)
#undef YKERNEL_SLOT_NUMBER
}  // namespace slot

// The builds' prototypes. Only the baseline builds must all be defined.
#define YKERNEL_PROTOTYPE(slot, name, result, params, args) result name params;
namespace baseline {
YKERNEL_LIST(YKERNEL_PROTOTYPE)
}
namespace avx2 {
YKERNEL_LIST(YKERNEL_PROTOTYPE)
}
namespace avx512 {
YKERNEL_LIST(YKERNEL_PROTOTYPE)
}
#undef YKERNEL_PROTOTYPE

// The table record: the slots in slot order, each a pointer-sized atomic read and written
// with relaxed ordering.
struct YVectorKernelSlots {
#define YKERNEL_SLOT_MEMBER(slot, name, result, params, args) std::atomic<name##Fn*> name;
  YKERNEL_LIST(YKERNEL_SLOT_MEMBER)
#undef YKERNEL_SLOT_MEMBER
};
static_assert(sizeof(YVectorKernelSlots) == kSlotCount * sizeof(void*));

enum class YKernelBuild : int8_t { Baseline, Avx2, Avx512 };

// A build of an operation: which kind, and whose (the slot's own, or slot 45's for slot 86).
struct YKernelChoice {
  YKernelBuild build = YKernelBuild::Baseline;
  int32_t sourceSlot = 0;
  bool operator==(const YKernelChoice&) const = default;
};

namespace detail {

static constexpr std::array<bool, kSlotCount> MarkSlots(std::initializer_list<int32_t> listed) {
  std::array<bool, kSlotCount> marks{};
  for (const int32_t s : listed) marks[static_cast<size_t>(s)] = true;
  return marks;
}

static constexpr bool IsInSlotOrder() {
  constexpr int32_t numbers[] = {
#define YKERNEL_LISTED_NUMBER(slot, name, result, params, args) slot,
      YKERNEL_LIST(YKERNEL_LISTED_NUMBER)
#undef YKERNEL_LISTED_NUMBER
  };
  if (sizeof(numbers) / sizeof(numbers[0]) != kSlotCount) return false;
  for (int32_t i = 0; i < kSlotCount; ++i) {
    if (numbers[i] != i) return false;
  }
  return true;
}
static_assert(IsInSlotOrder(), "the kernel list holds slots 0 to 167 in order");

}  // namespace detail

#define YKERNEL_BUILT_SLOT(name) slot::name,
static constexpr std::array<bool, kSlotCount> kHasAvx2Build =
    detail::MarkSlots({YKERNEL_AVX2_BUILDS(YKERNEL_BUILT_SLOT)});
static constexpr std::array<bool, kSlotCount> kHasAvx512Build =
    detail::MarkSlots({YKERNEL_AVX512_BUILDS(YKERNEL_BUILT_SLOT)});
#undef YKERNEL_BUILT_SLOT

static_assert(!kHasAvx2Build[slot::ModulateAdd] && !kHasAvx512Build[slot::ModulateAdd],
              "ModulateAdd binds the wide builds of MultiplyAdd");
static_assert(!kHasAvx2Build[slot::FixedPositionRamp] && !kHasAvx512Build[slot::FixedPositionRamp],
              "FixedPositionRamp has one build for every level");
static_assert(!kHasAvx512Build[slot::MapLinearSegment] &&
                  !kHasAvx512Build[slot::MapLinearSegmentDouble] &&
                  !kHasAvx512Build[slot::ComputeBiquadMatrix] &&
                  !kHasAvx512Build[slot::LagProductSums] &&
                  !kHasAvx512Build[slot::AddPolarPairs] &&
                  !kHasAvx512Build[slot::DrawCells] &&
                  !kHasAvx512Build[slot::WholeSlots] &&
                  !kHasAvx512Build[slot::MoveLouderPairs] &&
                  !kHasAvx512Build[slot::AmpLoopPair] &&
                  !kHasAvx512Build[slot::GeneratorDraws] &&
                  !kHasAvx512Build[slot::DestroyerTailPair] &&
                  !kHasAvx512Build[slot::StraightGains] &&
                  !kHasAvx512Build[slot::PeakLevels] &&
                  !kHasAvx512Build[slot::GateDetector] &&
                  !kHasAvx512Build[slot::RoughLagSums] &&
                  !kHasAvx512Build[slot::PeakFrequencies] &&
                  !kHasAvx512Build[slot::PeakValleys] &&
                  !kHasAvx512Build[slot::MixDrawnRows] &&
                  !kHasAvx512Build[slot::MixGeneratedRows] &&
                  !kHasAvx512Build[slot::ScrambleBytes],
              "these slots have no AVX-512 build");

// Whether the slot has a build of that kind of its own.
static constexpr bool HasOwnBuild(int32_t slotIndex, YKernelBuild build) {
  if (slotIndex < 0 || slotIndex >= kSlotCount) return false;
  switch (build) {
    case YKernelBuild::Baseline:
      return true;
    case YKernelBuild::Avx2:
      return kHasAvx2Build[static_cast<size_t>(slotIndex)];
    case YKernelBuild::Avx512:
      return kHasAvx512Build[static_cast<size_t>(slotIndex)];
  }
  return false;
}

// The binding rule: the build that level L asks for, with the exceptions applied and before
// any fallback for a build that does not exist yet.
static constexpr YKernelChoice ChooseBuild(int32_t slotIndex, int32_t level) {
  YKernelBuild build = level > 8    ? YKernelBuild::Avx512
                       : level == 8 ? YKernelBuild::Avx2
                                    : YKernelBuild::Baseline;
  switch (slotIndex) {
    case slot::ModulateAdd:
      if (build != YKernelBuild::Baseline) return {build, slot::MultiplyAdd};
      break;
    case slot::MapLinearSegment:
    case slot::MapLinearSegmentDouble:
    case slot::ComputeBiquadMatrix:
    case slot::LagProductSums:
    case slot::AddPolarPairs:
    case slot::DrawCells:
    case slot::WholeSlots:
    case slot::MoveLouderPairs:
    case slot::AmpLoopPair:
    case slot::GeneratorDraws:
    case slot::DestroyerTailPair:
    case slot::StraightGains:
    case slot::PeakLevels:
    case slot::GateDetector:
    case slot::RoughLagSums:
    case slot::PeakFrequencies:
    case slot::PeakValleys:
    case slot::MixDrawnRows:
    case slot::MixGeneratedRows:
      if (build == YKernelBuild::Avx512) build = YKernelBuild::Avx2;
      break;
    case slot::FixedPositionRamp:
      build = YKernelBuild::Baseline;
      break;
    case slot::ScrambleBytes:
      if (build == YKernelBuild::Avx512) build = YKernelBuild::Baseline;
      break;
    default:
      break;
  }
  return {build, slotIndex};
}

// The build the binder stores at level L: the rule's choice when that build exists; for an
// AVX-512 choice without one, the slot's level-8 choice when that is an AVX2 build that exists
// (every level-9 processor runs AVX2); else the slot's own baseline build.
static constexpr YKernelChoice ResolveBuild(int32_t slotIndex, int32_t level) {
  const YKernelChoice choice = ChooseBuild(slotIndex, level);
  if (HasOwnBuild(choice.sourceSlot, choice.build)) return choice;
  if (choice.build == YKernelBuild::Avx512) {
    const YKernelChoice narrower = ChooseBuild(slotIndex, 8);
    if (narrower.build == YKernelBuild::Avx2 && HasOwnBuild(narrower.sourceSlot, narrower.build)) {
      return narrower;
    }
  }
  return {YKernelBuild::Baseline, slotIndex};
}

// Calls through a slot whose address the caller holds.
template <typename Fn, typename... Args>
static inline auto CallSlot(const std::atomic<Fn*>* slotAddress, Args... args) {
  return slotAddress->load(std::memory_order_relaxed)(args...);
}

// ---- the caller's side of a call ----
//
// A count of 0 or less is a valid call that touches nothing, so the one caller's bug the
// table can see is a null array in a call whose counts ask for elements. Which counts govern
// which array is read from the parameter names of ykernel_list.h: every array is governed by
// the call's element count (`count`, `n` or `length`), the filter and state arrays of the
// cascades also by `stageCount`, the FIR's `h` by `taps`, the channel list by `channelCount`
// and the resampler's `source` by `limit`; an array is needed when all its counts are
// positive, and always in a call that has none. Only the balance kernels' per-sample gain `v`,
// the stereo pairs of the level matcher and the gate's detector (`pairLeft`, `pairRight`) and
// the amplitudes' offset copies (`offsets`) and the smearing's edge bounds and cells
// (`edgeBounds`, `cells`: the cells without bounds, whole slots without both) may be null.
namespace arguments {

inline constexpr int32_t kMaxArguments = 16;
// The governor set of an argument that may be null whatever the counts.
inline constexpr uint32_t kOptional = 0xFFFFFFFFu;

// Per argument, the bit set of the arguments whose counts must all be positive for it to be
// needed (meaningful for pointer arguments only).
struct YArgumentRoles {
  uint32_t governors[kMaxArguments] = {};
};

static constexpr int32_t SplitNames(std::string_view list, std::string_view (&names)[kMaxArguments]) {
  int32_t n = 0;
  std::size_t i = 0;
  const auto separator = [](char c) { return c == '(' || c == ')' || c == ',' || c == ' '; };
  while (i < list.size()) {
    if (separator(list[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < list.size() && !separator(list[j])) ++j;
    if (n < kMaxArguments) names[n] = list.substr(i, j - i);
    ++n;
    i = j;
  }
  return n;
}

// The bit of the named argument, or none when the call has no argument of that name.
static constexpr uint32_t BitOf(const std::string_view (&names)[kMaxArguments], int32_t n,
                                std::string_view name) {
  for (int32_t i = 0; i < n; ++i) {
    if (names[i] == name) return uint32_t{1} << i;
  }
  return 0;
}

// The roles of a parenthesised argument list such as "(out, x, n)".
static constexpr YArgumentRoles RolesOf(std::string_view list) {
  std::string_view names[kMaxArguments] = {};
  const int32_t n = SplitNames(list, names);
  if (n > kMaxArguments) throw "a kernel takes at most 16 arguments";
  uint32_t elements = BitOf(names, n, "count");
  if (elements == 0) elements = BitOf(names, n, "n");
  if (elements == 0) elements = BitOf(names, n, "length");
  struct YSecondCount {
    std::string_view array;
    std::string_view count;
  };
  constexpr YSecondCount kSecondCounts[] = {{"filters", "stageCount"}, {"states", "stageCount"},
                                            {"pairedStates", "stageCount"},
                                            {"h", "taps"},
                                            {"channels", "channelCount"},
                                            {"source", "limit"}};
  YArgumentRoles roles;
  for (int32_t i = 0; i < n; ++i) {
    if (names[i] == "v" || names[i] == "pairLeft" || names[i] == "pairRight" || names[i] == "offsets" ||
        names[i] == "cells" || names[i] == "edgeBounds" || names[i] == "update" || names[i] == "context") {
      roles.governors[i] = kOptional;
      continue;
    }
    roles.governors[i] = elements;
    for (const YSecondCount& second : kSecondCounts) {
      if (names[i] == second.array) roles.governors[i] |= BitOf(names, n, second.count);
    }
  }
  return roles;
}

template <typename T>
static inline bool IsPositiveCount(T value) {
  if constexpr (std::is_same_v<T, int32_t>) {
    return value > 0;
  } else {
    static_cast<void>(value);
    return false;
  }
}

template <typename T>
static inline bool IsPresent(T value, uint32_t governors, uint32_t positive) {
  if constexpr (std::is_pointer_v<T>) {
    if (governors == kOptional || (governors & positive) != governors) return true;
    return value != nullptr;
  } else {
    static_cast<void>(value);
    static_cast<void>(governors);
    static_cast<void>(positive);
    return true;
  }
}

// Whether no needed array of the call is null.
template <YArgumentRoles Roles, typename... Args>
static inline bool ArraysPresent(Args... args) {
  static_assert(sizeof...(Args) <= kMaxArguments);
  uint32_t positive = 0;
  int32_t i = 0;
  ((positive |= IsPositiveCount(args) ? uint32_t{1} << i : 0, ++i), ...);
  bool present = true;
  i = 0;
  ((present = present && IsPresent(args, Roles.governors[i], positive), ++i), ...);
  return present;
}

}  // namespace arguments

}  // namespace ykernels

namespace YVectorKernels {

// The one table of the process.
extern ykernels::YVectorKernelSlots slots;

// YVectorKernels::<name>(...) calls through the slot of that name.
#define YKERNEL_FORWARD(slot, name, result, params, args)                                  \
  static inline result name params {                                                     \
    YASSERT(ykernels::arguments::ArraysPresent<ykernels::arguments::RolesOf(#args)> args); \
    return slots.name.load(std::memory_order_relaxed) args;                              \
  }
YKERNEL_LIST(YKERNEL_FORWARD)
#undef YKERNEL_FORWARD

}  // namespace YVectorKernels

namespace ykernels {

// Gives the platform FFT (ipp/fft.h: FftBindLanes) the level the slots bind at, so that its
// passes between the halves, which cannot reach this table from below, run the instruction set
// the table does. The FFT's set-up (YFFT) calls it; ForceLevel passes its level on as well.
void BindPlatformFft();

}  // namespace ykernels

// For tests only: the binding rule at any level, a way to put slots back to their binders and
// a way to make them bind for a lower level than the processor's.
// Nothing in the product calls these; the product never resets a slot.
namespace ykernels::testing {

// The rule's choice for a slot at a level (ChooseBuild).
YKernelChoice SelectBuild(int32_t slotIndex, int32_t level);
// The build a slot holds now; empty while it holds its binder.
std::optional<YKernelChoice> HeldBuild(int32_t slotIndex);
// Stores what the slot's binder would store at that level, without calling anything. A build
// the machine cannot run may end up in the slot: put the binder back before calling it.
void BindAtLevel(int32_t slotIndex, int32_t level);
// Puts the slot's binder back.
void Unbind(int32_t slotIndex);
// Makes the binders bind for the given level, or for the processor's own when that is lower
// (so a forced level never installs a build the machine cannot run), and puts every slot's
// binder back so that the next call through each slot binds again. A negative level returns
// to the processor's level. Returns the level the binders now use. Not for use while other
// threads call through the table.
int32_t ForceLevel(int32_t level);
// The level the binders bind for now: the processor's, or the lower one that was forced.
int32_t BindingLevel();
// The operation's name, or null for a number outside 0 to kSlotCount - 1.
const char* SlotName(int32_t slotIndex);

}  // namespace ykernels::testing
