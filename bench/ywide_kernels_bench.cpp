// The AVX2 and AVX-512 builds of the wavetable, shape-transform, element-wise, mixing, stereo, modulation,
// FIR, envelope segment (float and double), resampling, spectral-tilt, scrambler and spectral transformer kernels
// beside their baseline (SSE2) builds, called directly, in elements per second over one
// block; the streaming kernels also beside a memcpy of the same bytes. A processor below the
// AVX2 (AVX-512) level skips the AVX2 (AVX-512) runs, as does a slot without a build of that
// width.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/ysystem.h"
#include "dsp/kernels/ykernels.h"

namespace {

constexpr int32_t kBlock = 1024;

std::vector<float> Noise(size_t count, uint32_t seed) {
  std::vector<float> values(count);
  for (float& v : values) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
  }
  return values;
}

std::vector<float> Unit(size_t count, uint32_t seed) {
  std::vector<float> values = Noise(count, seed);
  for (float& v : values) v = 0.5f * v + 0.5f;
  return values;
}

std::vector<double> NoiseDouble(size_t count, uint32_t seed) {
  const std::vector<float> f = Noise(count, seed);
  return std::vector<double>(f.begin(), f.end());
}

// Blocks that every benchmark may use.
struct Blocks {
  std::vector<float> a = Noise(kBlock, 1), b = Noise(kBlock, 2), c = Noise(kBlock, 3);
  std::vector<float> d = Noise(kBlock, 4), wide = Noise(2 * kBlock, 5);
  std::vector<float> out0 = std::vector<float>(kBlock), out1 = std::vector<float>(kBlock);
  std::vector<double> x = NoiseDouble(2 * kBlock, 6), y = std::vector<double>(2 * kBlock);
  std::vector<uint8_t> bytes = std::vector<uint8_t>(4 * kBlock, 0x5A);
  // A wavetable of noise behind its guard entry, and a sample buffer to resample.
  std::vector<float> table = Noise(8192 + 3, 7), samples = Noise(4 * kBlock, 8);
  const float* t = table.data() + 1;
  // Phases within the cycle and shape parameters within 0 .. 1.
  std::vector<float> phase = Unit(kBlock, 9), param = Unit(kBlock, 10);
};

// Runs body(kernel, blocks) with the baseline or a wide build (null: the processor cannot
// run it).
template <typename Body, typename Kernel>
void Run(benchmark::State& state, Kernel* kernel, int64_t items, Body body) {
  if (kernel == nullptr) {
    state.SkipWithError("this processor cannot run this build");
    return;
  }
  Blocks blocks;
  for (auto _ : state) {
    body(kernel, blocks);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * items);
}

template <typename Fn>
Fn* Avx2OrNull(Fn* build) {
  return GetProcessorLevel() >= 8 ? build : nullptr;
}

template <typename Fn>
Fn* Avx512OrNull(Fn* build) {
  return GetProcessorLevel() >= 9 ? build : nullptr;
}

// BM_Wide<label>_Baseline, BM_Wide<label>_Avx2 and BM_Wide<label>_Avx512 of the kernel
// `name`, each over `items` elements per call; YWIDE_BENCH labels them by the kernel's name.
#define YWIDE_BENCH_AS(label, name, items, ...)                                                \
  void BM_Wide##label##_Baseline(benchmark::State& state) {                                  \
    Run(state, &ykernels::baseline::name, items, __VA_ARGS__);                               \
  }                                                                                          \
  BENCHMARK(BM_Wide##label##_Baseline);                                                       \
  void BM_Wide##label##_Avx2(benchmark::State& state) {                                      \
    Run(state, Avx2OrNull(&ykernels::avx2::name), items, __VA_ARGS__);                       \
  }                                                                                          \
  BENCHMARK(BM_Wide##label##_Avx2);                                                           \
  void BM_Wide##label##_Avx512(benchmark::State& state) {                                    \
    if constexpr (ykernels::kHasAvx512Build[ykernels::slot::name]) {                         \
      Run(state, Avx512OrNull(&ykernels::avx512::name), items, __VA_ARGS__);                 \
    } else {                                                                                 \
      state.SkipWithError("level 9 runs another build of this slot");                        \
    }                                                                                        \
  }                                                                                          \
  BENCHMARK(BM_Wide##label##_Avx512)
#define YWIDE_BENCH(name, items, ...) YWIDE_BENCH_AS(name, name, items, __VA_ARGS__)

// ---- memcpy: the bytes of one block in, one block out ----

void BM_WideMemcpyBlock(benchmark::State& state) {
  Blocks blocks;
  for (auto _ : state) {
    std::memcpy(blocks.out0.data(), blocks.a.data(), kBlock * sizeof(float));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_WideMemcpyBlock);

// ---- wavetable reads and oscillators ----

YWIDE_BENCH(WavetableReadLinear, kBlock, [](auto k, Blocks& x) {
  k(&x.t, x.out0.data(), x.c.data(), kBlock);
});
YWIDE_BENCH(WavetableReadCubic, kBlock, [](auto k, Blocks& x) {
  k(&x.t, x.out0.data(), x.c.data(), kBlock);
});
YWIDE_BENCH(PhaseRamp, kBlock, [](auto k, Blocks& x) {
  benchmark::DoNotOptimize(k(x.out0.data(), 0.25, 0.0123, kBlock));
});
YWIDE_BENCH(WavetableOscillatorLinear, kBlock, [](auto k, Blocks& x) {
  benchmark::DoNotOptimize(k(&x.t, x.out0.data(), 0.25, 0.0123, kBlock));
});
YWIDE_BENCH(WavetableOscillatorCubic, kBlock, [](auto k, Blocks& x) {
  benchmark::DoNotOptimize(k(&x.t, x.out0.data(), 0.25, 0.0123, kBlock));
});

// ---- resampling and spectral tilt ----

// Unit steps (every vector loads consecutive samples) and a rate change (gathered points).
YWIDE_BENCH(ResampleCubic, kBlock, [](auto k, Blocks& x) {
  k(x.out0.data(), kBlock, x.samples.data() + 1, 4 * kBlock - 3, 1.0, 1.0);
});
YWIDE_BENCH_AS(ResampleCubicRate, ResampleCubic, kBlock, [](auto k, Blocks& x) {
  k(x.out0.data(), kBlock, x.samples.data() + 1, 4 * kBlock - 3, 1.0, 0.918367);
});
YWIDE_BENCH(SpectralTilt, kBlock, [](auto k, Blocks& x) {
  k(x.out0.data(), x.a.data(), kBlock, 4.5, 48000.0);
});

// ---- element-wise float ----

YWIDE_BENCH(Negate, kBlock, [](auto k, Blocks& x) { k(x.out0.data(), kBlock); });
YWIDE_BENCH(FillRamp, kBlock, [](auto k, Blocks& x) {
  benchmark::DoNotOptimize(k(x.out0.data(), kBlock, 0.25, 1e-4));
});
YWIDE_BENCH(Clamp, kBlock, [](auto k, Blocks& x) {
  k(x.out0.data(), x.a.data(), kBlock, -0.5f, 0.5f);
});
YWIDE_BENCH(MultiplyAdd, kBlock, [](auto k, Blocks& x) {
  k(x.out0.data(), x.a.data(), kBlock, 1e-3f);
});
YWIDE_BENCH(MultiplyRamp, kBlock, [](auto k, Blocks& x) {
  benchmark::DoNotOptimize(k(x.out0.data(), x.a.data(), kBlock, 0.25, 1e-4));
});
YWIDE_BENCH(ScaleOffset, kBlock, [](auto k, Blocks& x) {
  k(x.out0.data(), x.a.data(), kBlock, 1.5f, -0.25f);
});
YWIDE_BENCH(FractionalPart, kBlock, [](auto k, Blocks& x) {
  k(x.out0.data(), x.a.data(), kBlock);
});
YWIDE_BENCH(GatherStrided, kBlock / 2, [](auto k, Blocks& x) {
  k(x.out0.data(), x.a.data(), kBlock / 2, 2);
});
YWIDE_BENCH(DeinterleavePair, kBlock, [](auto k, Blocks& x) {
  k(x.out0.data(), x.out1.data(), x.wide.data(), 2 * kBlock);
});
YWIDE_BENCH(MultiplyConjugate, kBlock / 2, [](auto k, Blocks& x) {
  k(x.out0.data(), x.a.data(), x.b.data(), kBlock / 2);
});
YWIDE_BENCH(SumOfSquares, kBlock, [](auto k, Blocks& x) {
  const float* channels[] = {x.a.data(), x.b.data()};
  k(x.out0.data(), channels, 2, kBlock);
});
YWIDE_BENCH(AnyAbsAtLeast, kBlock, [](auto k, Blocks& x) {
  benchmark::DoNotOptimize(k(x.a.data(), kBlock, 2.0f));
});

// ---- element-wise double ----

YWIDE_BENCH(ClampDouble, kBlock, [](auto k, Blocks& x) {
  k(x.y.data(), x.x.data(), kBlock, -0.5, 0.5);
});
YWIDE_BENCH(ScaleOffsetDouble, kBlock, [](auto k, Blocks& x) {
  k(x.y.data(), x.x.data(), kBlock, 19.5, -0.25);
});
YWIDE_BENCH(Normalize2D, kBlock, [](auto k, Blocks& x) { k(x.y.data(), x.x.data(), kBlock); });
YWIDE_BENCH(Perpendicular2D, kBlock, [](auto k, Blocks& x) { k(x.y.data(), x.x.data(), kBlock); });

// ---- mixing and mid/side ----

YWIDE_BENCH(CopyScaledToPair, kBlock, [](auto k, Blocks& x) {
  k(x.out0.data(), x.out1.data(), x.a.data(), kBlock, 0.7f);
});
YWIDE_BENCH(MixTwo, kBlock, [](auto k, Blocks& x) {
  k(x.out0.data(), x.a.data(), x.b.data(), kBlock, 0.3f, 0.7f);
});
YWIDE_BENCH(MixTwoRamp, kBlock, [](auto k, Blocks& x) {
  k(x.out0.data(), x.a.data(), x.b.data(), kBlock, 0.0, 1e-3, 1.0, -1e-3);
});
YWIDE_BENCH(Interpolate, kBlock, [](auto k, Blocks& x) {
  k(x.out0.data(), x.a.data(), x.b.data(), kBlock, x.c.data());
});
YWIDE_BENCH(EncodeMidSide, kBlock, [](auto k, Blocks& x) {
  k(x.out0.data(), x.out1.data(), x.a.data(), x.b.data(), kBlock);
});

// ---- stereo pan and width (in place, as the plug-in core calls them) ----

YWIDE_BENCH(Balance, kBlock, [](auto k, Blocks& x) {
  k(x.a.data(), x.b.data(), x.a.data(), x.b.data(), kBlock, 1.0f, 0.3f, false, nullptr);
});
YWIDE_BENCH(BalanceRamp, kBlock, [](auto k, Blocks& x) {
  k(x.a.data(), x.b.data(), x.a.data(), x.b.data(), kBlock, 1.0f, 0.0f, -0.5f, 1e-3f, false,
    nullptr);
});
YWIDE_BENCH(BalanceCompensatedRamp, kBlock, [](auto k, Blocks& x) {
  k(x.a.data(), x.b.data(), x.a.data(), x.b.data(), kBlock, 1.0f, 0.0f, -0.5f, 1e-3f, 0.7f, 0.0f,
    true, x.c.data());
});
YWIDE_BENCH(Width, kBlock, [](auto k, Blocks& x) {
  k(x.a.data(), x.b.data(), x.a.data(), x.b.data(), kBlock, 0.7f, true);
});
YWIDE_BENCH(WidthRamp, kBlock, [](auto k, Blocks& x) {
  k(x.a.data(), x.b.data(), x.a.data(), x.b.data(), kBlock, 0.5, 1e-4, true);
});

// ---- modulation combine ----

YWIDE_BENCH(ModulateMaxConstant, kBlock, [](auto k, Blocks& x) {
  k(x.out0.data(), kBlock, 0.2f, 0.5f);
});
YWIDE_BENCH(ModulateMultiply, kBlock, [](auto k, Blocks& x) {
  k(x.out0.data(), x.a.data(), kBlock, 0.5f);
});
YWIDE_BENCH(ModulateMin, kBlock, [](auto k, Blocks& x) {
  k(x.out0.data(), x.a.data(), kBlock, 0.5f);
});

// ---- FIR head, matrix product, moving average, swap ----

YWIDE_BENCH(FirAccumulate, 256, [](auto k, Blocks& x) {
  // 256 outputs over 256 taps, the history in front of the input.
  k(x.a.data() + 255, x.out0.data(), 256, x.b.data(), 256);
});
YWIDE_BENCH(MatrixMultiply, 32 * 32 * 32, [](auto k, Blocks& x) {
  // Two 32 x 32 matrices, counted in multiply-adds.
  k(x.out0.data(), x.wide.data(), x.wide.data() + 32 * 32, 32);
});
YWIDE_BENCH(MovingAverage, kBlock, [](auto k, Blocks& x) {
  k(x.out0.data(), x.a.data(), kBlock, 9, true);
});
YWIDE_BENCH(Swap, kBlock, [](auto k, Blocks& x) { k(x.a.data(), x.b.data(), kBlock); });

// ---- envelope segments (fills over 0 .. 1, maps of block a) ----

// Parameter blocks of the segment layouts: a quadratic, a cubic, a power curve with e = 2.7,
// stairs and sines from x0 = 0.1.
constexpr double kQuadratic[] = {0.5, -0.25, 0.125};
constexpr double kCubic[] = {0.3, -0.2, 0.7, 0.1};
constexpr double kPower[] = {0.0, 1.0, 0.1, 0.8, 2.7, 1.0 / 2.7};
constexpr double kStairs[] = {1.0, 0.1, 0.0, 0.125, 8.0, 0.1};
constexpr double kSines[] = {1.0, 0.1, 0.5, 0.25, 0.0, 31.4};

YWIDE_BENCH(FillQuadraticSegment, kBlock, [](auto k, Blocks& x) {
  k(kQuadratic, x.out0.data(), 0.0, 1.0 / kBlock, kBlock);
});
YWIDE_BENCH(MapCubicSegment, kBlock, [](auto k, Blocks& x) {
  k(kCubic, x.out0.data(), x.a.data(), kBlock);
});
YWIDE_BENCH(MapPowerSegment, kBlock, [](auto k, Blocks& x) {
  k(kPower, x.out0.data(), x.a.data(), kBlock);
});
YWIDE_BENCH(FillStairsSegment, kBlock, [](auto k, Blocks& x) {
  k(kStairs, x.out0.data(), 0.0, 1.0 / kBlock, kBlock);
});
YWIDE_BENCH(FillSinesSegment, kBlock, [](auto k, Blocks& x) {
  k(kSines, x.out0.data(), 0.0, 1.0 / kBlock, kBlock);
});

// ---- shape transforms (linear reads, one parameter per sample) ----

#define YWIDE_SHAPE(name)                                                              \
  YWIDE_BENCH(name, kBlock, [](auto k, Blocks& x) {                                    \
    k(&x.t, x.out0.data(), x.phase.data(), x.param.data(), 0, kBlock, uint8_t{0});     \
  })

YWIDE_SHAPE(ShapeSkew);
YWIDE_SHAPE(ShapeBend);
YWIDE_SHAPE(ShapeSqueeze);
YWIDE_SHAPE(ShapeMultiply);
YWIDE_SHAPE(ShapeMultiplyEdgeFade);
YWIDE_SHAPE(ShapeMultiplyHann);
YWIDE_SHAPE(ShapeSineRing);
YWIDE_SHAPE(ShapeChirp);
YWIDE_SHAPE(ShapeChirpEdgeFade);
YWIDE_SHAPE(ShapeChirpHann);
YWIDE_SHAPE(ShapeSymmetricBend);
YWIDE_SHAPE(ShapePhaseOffset);
YWIDE_SHAPE(ShapeDoubleSkew);
YWIDE_SHAPE(ShapeMirrorSkew);
YWIDE_SHAPE(ShapeMirrorBend);
YWIDE_SHAPE(ShapeReverseAfter);
YWIDE_SHAPE(ShapeReverseBlend);
YWIDE_SHAPE(ShapeInvertAfter);
YWIDE_SHAPE(ShapeFlipAbove);
YWIDE_SHAPE(ShapeFloor);
YWIDE_SHAPE(ShapeGate);
YWIDE_SHAPE(ShapePower);
YWIDE_SHAPE(ShapeQuantizePhase);
YWIDE_SHAPE(ShapeRingOffset);
YWIDE_SHAPE(ShapeRingReverse);
YWIDE_SHAPE(ShapeSelfLookup);
YWIDE_SHAPE(ShapeSelfLookupTwice);
YWIDE_SHAPE(ShapeSelfModulate);
YWIDE_SHAPE(ShapeSelfModulateTwice);

// ---- double-precision envelope segments (fills over 0 .. 1, maps of block x) ----

constexpr double kBezier[] = {0.4, 0.3, 0.1, 0.0, 0.0, 0.0, 0.2, 0.8, 0.9};
constexpr double kQuartic[] = {0.0, 0.3, -0.2, 0.5, 0.1, 0.2};
constexpr double kPulses[] = {1.0, 0.1, 0.2, 0.9, 0.05, 20.0};
constexpr double kSaw[] = {1.0, 0.1, 0.0, 1.0, 7.0};

#define YWIDE_FILL_DOUBLE(name, parameters)                                            \
  YWIDE_BENCH(name, kBlock, [](auto k, Blocks& x) {                                    \
    k(parameters, x.y.data(), 0.0, 1.0 / kBlock, kBlock);                              \
  })
#define YWIDE_MAP_DOUBLE(name, parameters) \
  YWIDE_BENCH(name, kBlock, [](auto k, Blocks& x) { k(parameters, x.y.data(), x.x.data(), kBlock); })

YWIDE_FILL_DOUBLE(FillQuadraticSegmentDouble, kQuadratic);
YWIDE_MAP_DOUBLE(MapBezierSegmentDouble, kBezier);
YWIDE_MAP_DOUBLE(MapCubicSegmentDouble, kCubic);
YWIDE_FILL_DOUBLE(FillQuarticSegmentDouble, kQuartic);
YWIDE_FILL_DOUBLE(FillPowerSegmentDouble, kPower);
YWIDE_MAP_DOUBLE(MapPowerSegmentDouble, kPower);
YWIDE_FILL_DOUBLE(FillStairsSegmentDouble, kStairs);
YWIDE_FILL_DOUBLE(FillPulsesSegmentDouble, kPulses);
YWIDE_MAP_DOUBLE(MapSawSegmentDouble, kSaw);
YWIDE_FILL_DOUBLE(FillSinesSegmentDouble, kSines);
YWIDE_MAP_DOUBLE(MapSinesSegmentDouble, kSines);

// ---- the spectral transformer's frame: the phases widened, and the smearing's mixed reads ----

YWIDE_BENCH(WidenClearingPlain, kBlock, [](auto k, Blocks& x) {
  benchmark::DoNotOptimize(k(x.x.data(), x.y.data(), x.a.data(), x.phase.data(), kBlock));
});


// 24 rows of a block's length one after another (more than the first-level cache holds, as a
// smearing history is), read through cells of 1024 entries that all give rows (no edge's
// steps) and through whole slots. The reads take about as long from two rows as from 24: the
// loads of the gathered elements bound the kernel, not the cache.
struct SmearRows {
  static constexpr int32_t kRows = 24;
  std::vector<float> rows = Noise(static_cast<size_t>(kRows) * kBlock, 11);
  std::vector<int32_t> cells = std::vector<int32_t>(1024);
  // Bounds of 4 and of 8 evenly spaced edges (sure and possible ones alike, so that no draw
  // takes the edge's steps), as a short smearing has them.
  std::vector<int32_t> four;
  std::vector<int32_t> eight;
  SmearRows() {
    for (size_t k = 0; k < cells.size(); ++k) cells[k] = static_cast<int32_t>(k * kRows / cells.size());
    for (std::vector<int32_t>* bounds : {&four, &eight}) {
      const int32_t count = bounds == &four ? 4 : 8;
      for (int32_t copy = 0; copy < 2; ++copy) {
        for (int32_t e = 0; e < count; ++e) {
          const double at = (e + 0.5) / count * 4294967296.0;
          bounds->push_back(static_cast<int32_t>(static_cast<uint32_t>(at) ^ 0x80000000u));
        }
      }
    }
  }
};
int32_t NoEdge(void*, const uint32_t*, int32_t, int32_t, int32_t cell) { return -1 - cell; }

YWIDE_BENCH_AS(MixGeneratedRowsCells, MixGeneratedRows, kBlock, [](auto k, Blocks& x) {
  static const SmearRows smear;
  benchmark::DoNotOptimize(k(x.out0.data(), x.a.data(), smear.rows.data(), kBlock, 12345, 0, kBlock, 0.4f, 0.6f,
                             nullptr, 0, smear.cells.data(), 22, 0, NoEdge, nullptr));
});
YWIDE_BENCH_AS(MixGeneratedRowsFourBounds, MixGeneratedRows, kBlock, [](auto k, Blocks& x) {
  static const SmearRows smear;
  benchmark::DoNotOptimize(k(x.out0.data(), x.a.data(), smear.rows.data(), kBlock, 12345, 0, kBlock, 0.4f, 0.6f,
                             smear.four.data(), 4, smear.cells.data(), 22, 0, NoEdge, nullptr));
});
YWIDE_BENCH_AS(MixGeneratedRowsEightBounds, MixGeneratedRows, kBlock, [](auto k, Blocks& x) {
  static const SmearRows smear;
  benchmark::DoNotOptimize(k(x.out0.data(), x.a.data(), smear.rows.data(), kBlock, 12345, 0, kBlock, 0.4f, 0.6f,
                             smear.eight.data(), 8, smear.cells.data(), 22, 0, NoEdge, nullptr));
});
YWIDE_BENCH_AS(MixGeneratedRowsWhole, MixGeneratedRows, kBlock, [](auto k, Blocks& x) {
  static const SmearRows smear;
  benchmark::DoNotOptimize(k(x.out0.data(), x.a.data(), smear.rows.data(), kBlock, 12345, 0, kBlock, 0.4f, 0.6f,
                             nullptr, 0, nullptr, 0, SmearRows::kRows - 1, NoEdge, nullptr));
});

// ---- byte scrambler ----

YWIDE_BENCH(ScrambleBytes, 4 * kBlock, [](auto k, Blocks& x) {
  uint8_t key = 0xC3;
  k(x.bytes.data(), 4 * kBlock, &key);
});

}  // namespace
