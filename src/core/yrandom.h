#pragma once
// The process-wide random generator and the other values set when the library is loaded:
// the default bounds of the logarithmic frequency axis and the band palette of the graphs.
#include <array>
#include <atomic>
#include <cstdint>

// The linear congruential generator of the drand48 family on a 48-bit state kept in a
// 64-bit word: state = (state * 0x5DEECE66D + 11) mod 2^48. A draw is the upper 32 of the
// 48 bits after the step. The operations exist for a caller's own state and for the shared
// one, which every random feature of the system advances.
class YRandom {
 public:
  static constexpr uint64_t kMultiplier = 0x5DEECE66DULL;  // 25214903917
  static constexpr uint64_t kIncrement = 11;
  static constexpr uint64_t kStateMask = (uint64_t{1} << 48) - 1;
  static constexpr uint32_t kLargestDraw = 4294967295u;

  // One step of the generator; bits of the state above the 48th do not matter.
  static constexpr uint64_t Step(uint64_t state) {
    return (state * kMultiplier + kIncrement) & kStateMask;
  }
  // The draw that a state (after its step) gives.
  static constexpr uint32_t DrawOf(uint64_t state) { return static_cast<uint32_t>(state >> 16); }

  // The three forms a draw x is used in.
  // Uniform real in [0, range): the largest draw gives 0, never range itself.
  static constexpr double ToUniform(uint32_t x, double range) {
    return x == kLargestDraw ? 0.0 : x * (1.0 / 4294967295.0) * range;
  }
  // Integer in [lo, hi]: lo + x mod (hi - lo + 1), in 32-bit wrapping arithmetic, so that the
  // full int32 range takes the draw as it is. hi below lo is no range; the result is then
  // some int32, never a fault.
  static constexpr int32_t ToInteger(uint32_t x, int32_t lo, int32_t hi) {
    const uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
    const uint32_t offset = span == 0 ? x : x % span;
    return static_cast<int32_t>(static_cast<uint32_t>(lo) + offset);
  }
  // Seed for an object's own generator: the largest draw becomes 0.
  static constexpr uint32_t ToSeed(uint32_t x) { return x == kLargestDraw ? 0 : x; }

  // ---- on a caller's own state ----
  static uint32_t Next(uint64_t& state) {
    state = Step(state);
    return DrawOf(state);
  }
  static double Uniform(uint64_t& state, double range) { return ToUniform(Next(state), range); }
  static int32_t Integer(uint64_t& state, int32_t lo, int32_t hi) {
    return ToInteger(Next(state), lo, hi);
  }
  static uint32_t Seed(uint64_t& state) { return ToSeed(Next(state)); }

  // ---- on the shared state ----
  // Draws from several threads need no lock: each is one relaxed load and one relaxed store
  // of the state, so two draws at once may give the same value, which nothing relies on.
  static uint64_t GetSharedState() { return shared_.load(std::memory_order_relaxed); }
  static void SetSharedState(uint64_t state) { shared_.store(state, std::memory_order_relaxed); }
  // Advances the shared state and returns the new one (for callers that take bit ranges).
  static uint64_t AdvanceShared() {
    const uint64_t state = Step(shared_.load(std::memory_order_relaxed));
    shared_.store(state, std::memory_order_relaxed);
    return state;
  }
  static uint32_t Next() { return DrawOf(AdvanceShared()); }
  static double Uniform(double range) { return ToUniform(Next(), range); }
  static int32_t Integer(int32_t lo, int32_t hi) { return ToInteger(Next(), lo, hi); }
  static uint32_t Seed() { return ToSeed(Next()); }

 private:
  // Seeded at load with the millisecond counter.
  static std::atomic<uint64_t> shared_;
};

// The default horizontal range of the EQ and curve graphs, log10 of 20 Hz and of 20 kHz.
inline constexpr double kMinLogFrequency = 1.3010299956639813;
inline constexpr double kMaxLogFrequency = 4.301029995663981;

// The colours of the EQ graph's bands, built at load time.
extern const std::array<uint32_t, 10> g_bandPalette;
