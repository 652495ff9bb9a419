#include "dsp/kernels/ykernels.h"

#include <cstddef>
#include <type_traits>

#include "core/ysystem.h"
#include "ipp/fft.h"

namespace ykernels {
namespace {

// What the binders and the test hooks need of slot S: its function type, its cell in the
// table and the address of each of its builds (null for a wide build that does not exist).
template <int32_t S>
struct SlotTraits;

#define YKERNEL_TRAITS(slot, name, result, params, args)                         \
  template <>                                                                     \
  struct SlotTraits<slot> {                                                       \
    using Fn = name##Fn;                                                          \
    static constexpr const char* kName = #name;                                   \
    static std::atomic<Fn*>& Cell() { return YVectorKernels::slots.name; }        \
    static Fn* Build(YKernelBuild build) {                                        \
      if (build == YKernelBuild::Avx2) {                                          \
        if constexpr (kHasAvx2Build[slot]) return &avx2::name;                    \
        else return nullptr;                                                      \
      }                                                                           \
      if (build == YKernelBuild::Avx512) {                                        \
        if constexpr (kHasAvx512Build[slot]) return &avx512::name;                \
        else return nullptr;                                                      \
      }                                                                           \
      return &baseline::name;                                                     \
    }                                                                             \
  };
YKERNEL_LIST(YKERNEL_TRAITS)
#undef YKERNEL_TRAITS

static_assert(std::is_same_v<SlotTraits<slot::ModulateAdd>::Fn, SlotTraits<slot::MultiplyAdd>::Fn>,
              "ModulateAdd binds the builds of MultiplyAdd, so the signatures must agree");

// The address of the build that the binder of slot S stores at a level.
template <int32_t S>
typename SlotTraits<S>::Fn* Resolve(int32_t level) {
  const YKernelChoice choice = ResolveBuild(S, level);
  if constexpr (S == slot::ModulateAdd) {
    if (choice.sourceSlot == slot::MultiplyAdd) return SlotTraits<slot::MultiplyAdd>::Build(choice.build);
  }
  return SlotTraits<S>::Build(choice.build);
}

// The level the binders bind for: the processor's, or a lower one that a test forced.
std::atomic<int32_t> g_forcedLevel{-1};

int32_t LevelForBinding() {
  const int32_t level = GetProcessorLevel();
  const int32_t forced = g_forcedLevel.load(std::memory_order_relaxed);
  return forced >= 0 && forced < level ? forced : level;
}

template <int32_t S, typename Fn = typename SlotTraits<S>::Fn>
struct Binder;

// The initial value of slot S. Any thread may run it, several at once: they all store the same
// address, and each passes its own call on to that build.
template <int32_t S, typename Result, typename... Args>
struct Binder<S, Result(Args...)> {
  static Result Bind(Args... args) {
    auto* const build = Resolve<S>(LevelForBinding());
    SlotTraits<S>::Cell().store(build, std::memory_order_relaxed);
    return build(args...);
  }
};

// ---- test hooks, one instance per slot ----

template <int32_t S>
std::optional<YKernelChoice> HeldBuildOf() {
  auto* const held = SlotTraits<S>::Cell().load(std::memory_order_relaxed);
  if (held == &Binder<S>::Bind) return std::nullopt;
  for (const YKernelBuild build : {YKernelBuild::Baseline, YKernelBuild::Avx2, YKernelBuild::Avx512}) {
    if (held == SlotTraits<S>::Build(build)) return YKernelChoice{build, S};
    if constexpr (S == slot::ModulateAdd) {
      if (build != YKernelBuild::Baseline && held == SlotTraits<slot::MultiplyAdd>::Build(build)) {
        return YKernelChoice{build, slot::MultiplyAdd};
      }
    }
  }
  return YKernelChoice{YKernelBuild::Baseline, -1};  // nothing a binder could have stored
}

template <int32_t S>
void BindAtLevelOf(int32_t level) {
  SlotTraits<S>::Cell().store(Resolve<S>(level), std::memory_order_relaxed);
}

template <int32_t S>
void UnbindOf() {
  SlotTraits<S>::Cell().store(&Binder<S>::Bind, std::memory_order_relaxed);
}

struct SlotHooks {
  std::optional<YKernelChoice> (*held)();
  void (*bindAtLevel)(int32_t level);
  void (*unbind)();
  const char* name;
};

constexpr SlotHooks kHooks[] = {
#define YKERNEL_HOOKS(slot, name, result, params, args) \
  {&HeldBuildOf<slot>, &BindAtLevelOf<slot>, &UnbindOf<slot>, SlotTraits<slot>::kName},
    YKERNEL_LIST(YKERNEL_HOOKS)
#undef YKERNEL_HOOKS
};
static_assert(sizeof(kHooks) / sizeof(kHooks[0]) == kSlotCount);

const SlotHooks* HooksOf(int32_t slotIndex) {
  if (slotIndex < 0 || slotIndex >= kSlotCount) return nullptr;
  return &kHooks[slotIndex];
}

}  // namespace
}  // namespace ykernels

// The table's whole initial image is the binders' addresses: constant initialisation, so the
// slots hold their binders before any dynamic initialiser of the process runs.
constinit ykernels::YVectorKernelSlots YVectorKernels::slots = {
#define YKERNEL_BINDER(slot, name, result, params, args) &ykernels::Binder<slot>::Bind,
    YKERNEL_LIST(YKERNEL_BINDER)
#undef YKERNEL_BINDER
};

// Slot i sits at offset i pointers, so the record is the fixed-order table that callers (and
// a debugger) index by slot number.
#define YKERNEL_OFFSET_CHECK(slot, name, result, params, args) \
  static_assert(offsetof(ykernels::YVectorKernelSlots, name) == (slot) * sizeof(void*));
YKERNEL_LIST(YKERNEL_OFFSET_CHECK)
#undef YKERNEL_OFFSET_CHECK

namespace ykernels {

void BindPlatformFft() { platform::FftBindLanes(LevelForBinding()); }

}  // namespace ykernels

namespace ykernels::testing {

YKernelChoice SelectBuild(int32_t slotIndex, int32_t level) { return ChooseBuild(slotIndex, level); }

std::optional<YKernelChoice> HeldBuild(int32_t slotIndex) {
  const SlotHooks* hooks = HooksOf(slotIndex);
  return hooks != nullptr ? hooks->held() : std::nullopt;
}

void BindAtLevel(int32_t slotIndex, int32_t level) {
  if (const SlotHooks* hooks = HooksOf(slotIndex)) hooks->bindAtLevel(level);
}

void Unbind(int32_t slotIndex) {
  if (const SlotHooks* hooks = HooksOf(slotIndex)) hooks->unbind();
}

int32_t ForceLevel(int32_t level) {
  g_forcedLevel.store(level < 0 ? -1 : level, std::memory_order_relaxed);
  for (int32_t s = 0; s < kSlotCount; ++s) kHooks[s].unbind();
  BindPlatformFft();
  return LevelForBinding();
}

int32_t BindingLevel() { return LevelForBinding(); }

const char* SlotName(int32_t slotIndex) {
  const SlotHooks* hooks = HooksOf(slotIndex);
  return hooks != nullptr ? hooks->name : nullptr;
}

}  // namespace ykernels::testing
