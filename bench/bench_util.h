#pragma once
// Shared by the benchmarks: the tests' deterministic signals, the audio thread's denormal
// mode, and the timing loop of a block operation.
#include <benchmark/benchmark.h>
#include <pmmintrin.h>
#include <xmmintrin.h>

#include <cstdint>

#include "noise.h"

namespace benchutil {

using testutil::Lcg;
using testutil::Noise;
using testutil::Uniform;

// The audio thread's floating-point mode: denormals flushed to zero.
inline void FlushDenormals() {
  _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
  _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
}

// Times body(), which processes `items` items (samples, elements) into `out`, once per
// iteration.
template <typename T, typename Body>
void TimeBlock(benchmark::State& state, int64_t items, T* out, Body body) {
  for (auto _ : state) {
    body();
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * items);
}

// The same for a body whose results are only in memory the loop does not name: the barrier
// keeps its stores.
template <typename Body>
void TimeBlock(benchmark::State& state, int64_t items, Body body) {
  for (auto _ : state) {
    body();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * items);
}

}  // namespace benchutil
