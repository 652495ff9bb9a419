// Element-wise kernels through the table beside plain scalar loops of the same formulas,
// in samples (elements) per second over one block.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_util.h"
#include "dsp/kernels/ykernels.h"

namespace {

using benchutil::TimeBlock;

// Times YVectorKernels calls and hand-written loops in pairs; both halves of a pair build
// identical inputs, so their rates can be compared. Buffers are allocated and filled before timing
// starts, then a lambda over them goes to TimeBlock with the item count for one pass. The silence
// pair instead drives the state loop itself and reports through Finish. The scalar loops hand
// their pointers to DoNotOptimize, so the compiler can't drop stores that nothing else reads.
constexpr int32_t kBlock = 1024;

std::vector<float> Noise(size_t count, uint32_t seed) {
  return benchutil::Noise<float>(count, seed);
}

// Call it after the state loop, when iterations() holds the final count; the product is the total
// from which the library derives items per second.
void Finish(benchmark::State& state, int64_t perIteration) {
  state.SetItemsProcessed(state.iterations() * perIteration);
}

// ---- MultiplyAdd: y = x * g + y ----

void BM_ElementwiseMultiplyAdd(benchmark::State& state) {
  const std::vector<float> x = Noise(kBlock, 1);
  // y is both input and output, so each pass adds another x * 1e-3 to the previous result rather
  // than starting from fresh noise.
  std::vector<float> y = Noise(kBlock, 2);
  TimeBlock(state, kBlock, [&] { YVectorKernels::MultiplyAdd(y.data(), x.data(), kBlock, 1e-3f); });
}
BENCHMARK(BM_ElementwiseMultiplyAdd);

void BM_ElementwiseMultiplyAddScalar(benchmark::State& state) {
  const std::vector<float> x = Noise(kBlock, 1);
  std::vector<float> y = Noise(kBlock, 2);
  TimeBlock(state, kBlock, [&] {
    float* const py = y.data();
    const float* const px = x.data();
    // Exposes the buffer's address, so the compiler must assume that the sums are read and has to
    // store them.
    benchmark::DoNotOptimize(py);
    for (int32_t i = 0; i < kBlock; ++i) py[i] = px[i] * 1e-3f + py[i];
  });
}
BENCHMARK(BM_ElementwiseMultiplyAddScalar);

// ---- MultiplyRamp: out = x * float(start + i * step) ----

void BM_ElementwiseMultiplyRamp(benchmark::State& state) {
  const std::vector<float> x = Noise(kBlock, 3);
  std::vector<float> out(kBlock);
  TimeBlock(state, kBlock, [&] {
    benchmark::DoNotOptimize(
        YVectorKernels::MultiplyRamp(out.data(), x.data(), kBlock, 0.25, 1e-4));
  });
}
BENCHMARK(BM_ElementwiseMultiplyRamp);

void BM_ElementwiseMultiplyRampScalar(benchmark::State& state) {
  const std::vector<float> x = Noise(kBlock, 3);
  std::vector<float> out(kBlock);
  TimeBlock(state, kBlock, [&] {
    float* const po = out.data();
    benchmark::DoNotOptimize(po);
    // The gain is kept in double and narrowed per sample, so rounding in the running sum stays far
    // below float precision. It goes from 0.25 at i = 0 to 0.3523 at i = 1023, and g ends at
    // 0.3524.
    double g = 0.25;
    for (int32_t i = 0; i < kBlock; ++i) {
      po[i] = x[static_cast<size_t>(i)] * static_cast<float>(g);
      g += 1e-4;
    }
    // Gives the final gain a reader; otherwise the last addition could be removed.
    benchmark::DoNotOptimize(g);
  });
}
BENCHMARK(BM_ElementwiseMultiplyRampScalar);

// ---- Clamp: max(min(x, hi), lo) ----

void BM_ElementwiseClamp(benchmark::State& state) {
  const std::vector<float> x = Noise(kBlock, 4);
  std::vector<float> out(kBlock);
  TimeBlock(state, kBlock,
            [&] { YVectorKernels::Clamp(out.data(), x.data(), kBlock, -0.5f, 0.5f); });
}
BENCHMARK(BM_ElementwiseClamp);

void BM_ElementwiseClampScalar(benchmark::State& state) {
  const std::vector<float> x = Noise(kBlock, 4);
  std::vector<float> out(kBlock);
  TimeBlock(state, kBlock, [&] {
    float* const po = out.data();
    benchmark::DoNotOptimize(po);
    for (int32_t i = 0; i < kBlock; ++i) {
      const float v = x[static_cast<size_t>(i)];
      // The upper bound comes first: 0.7 becomes 0.5, while -0.8 passes this test and becomes -0.5
      // in the next. A NaN fails the comparison and comes out as 0.5.
      const float m = v < 0.5f ? v : 0.5f;
      po[i] = m > -0.5f ? m : -0.5f;
    }
  });
}
BENCHMARK(BM_ElementwiseClampScalar);

// ---- GatherStrided: the oversampler's decimation, outputs per second ----

void BM_ElementwiseGatherStrided(benchmark::State& state) {
  const int32_t stride = static_cast<int32_t>(state.range(0));
  // Holds a full stride per output: with stride 4 that is 4096 floats, and the last one read is at
  // 1023 * 4 = 4092. Items count outputs, so a larger stride walks more memory for the same item
  // count.
  const std::vector<float> in = Noise(static_cast<size_t>(kBlock * stride), 5);
  std::vector<float> out(kBlock);
  TimeBlock(state, kBlock,
            [&] { YVectorKernels::GatherStrided(out.data(), in.data(), kBlock, stride); });
}
BENCHMARK(BM_ElementwiseGatherStrided)->Arg(2)->Arg(3)->Arg(4);

void BM_ElementwiseGatherStridedScalar(benchmark::State& state) {
  int32_t stride = static_cast<int32_t>(state.range(0));
  const std::vector<float> in = Noise(static_cast<size_t>(kBlock * stride), 5);
  std::vector<float> out(kBlock);
  TimeBlock(state, kBlock, [&] {
    // Makes stride an unknown value again on every pass, so nothing computed from it carries over.
    // The call may modify its argument, hence a non-const stride here.
    benchmark::DoNotOptimize(stride);
    float* const po = out.data();
    benchmark::DoNotOptimize(po);
    for (int32_t i = 0; i < kBlock; ++i) po[i] = in[static_cast<size_t>(i * stride)];
  });
}
BENCHMARK(BM_ElementwiseGatherStridedScalar)->Arg(2)->Arg(3)->Arg(4);

// ---- AnyAbsAtLeast: the silence test over a silent block (a full scan) ----

void BM_ElementwiseAnyAbsAtLeast(benchmark::State& state) {
  // Zeros never reach the 1e-8 threshold, so no scan stops early. The count of kBlock elements per
  // iteration depends on that.
  const std::vector<float> x(kBlock, 0.0f);
  for (auto _ : state) {
    benchmark::DoNotOptimize(YVectorKernels::AnyAbsAtLeast(x.data(), kBlock, 1e-8f));
  }
  Finish(state, kBlock);
}
BENCHMARK(BM_ElementwiseAnyAbsAtLeast);

void BM_ElementwiseAnyAbsAtLeastScalar(benchmark::State& state) {
  const std::vector<float> x(kBlock, 0.0f);
  for (auto _ : state) {
    const float* px = x.data();
    // Hides where px points; otherwise the compiler could use the known zeros and skip the scan.
    benchmark::DoNotOptimize(px);
    bool any = false;
    for (int32_t i = 0; i < kBlock; ++i) {
      // A NaN compares false here and doesn't count as a hit.
      if (1e-8f <= std::fabs(px[i])) {
        any = true;
        break;
      }
    }
    benchmark::DoNotOptimize(any);
  }
  Finish(state, kBlock);
}
BENCHMARK(BM_ElementwiseAnyAbsAtLeastScalar);

// ---- SumOfSquaresScaled: the detectors' mean square over the channels ----

// Argument: the channel count.
template <bool kPlain>
void SumOfSquaresScaled(benchmark::State& state) {
  const int32_t c = static_cast<int32_t>(state.range(0));
  std::vector<std::vector<float>> data;
  std::vector<const float*> channels;
  // A different seed per channel gives each its own data. The vectors must stay alive and
  // unresized during timing, because channels holds bare pointers into them.
  for (int32_t k = 0; k < c; ++k) data.push_back(Noise(kBlock, 10u + static_cast<uint32_t>(k)));
  for (const auto& d : data) channels.push_back(d.data());
  std::vector<float> out(kBlock);
  // Turns the sum into a mean: 0.5 for two channels. The count must be at least 1, both for this
  // division and for the read of channels[0] below.
  const float g = 1.0f / static_cast<float>(c);
  TimeBlock(state, kBlock, [&] {
    if constexpr (!kPlain) {
      YVectorKernels::SumOfSquaresScaled(out.data(), channels.data(), c, kBlock, g);
    } else {
      float* const po = out.data();
      benchmark::DoNotOptimize(po);
      for (int32_t i = 0; i < kBlock; ++i) {
        // Starting from channel 0 saves an addition to zero. Items are output samples, so six
        // channels read 6144 inputs for 1024 items.
        float s = channels[0][i] * channels[0][i];
        for (int32_t k = 1; k < c; ++k)
          s = s + channels[static_cast<size_t>(k)][i] * channels[static_cast<size_t>(k)][i];
        po[i] = s * g;
      }
    }
  });
}

void BM_ElementwiseSumOfSquaresScaled(benchmark::State& state) { SumOfSquaresScaled<false>(state); }
BENCHMARK(BM_ElementwiseSumOfSquaresScaled)->Arg(2)->Arg(6);

void BM_ElementwiseSumOfSquaresScaledScalar(benchmark::State& state) {
  SumOfSquaresScaled<true>(state);
}
BENCHMARK(BM_ElementwiseSumOfSquaresScaledScalar)->Arg(2)->Arg(6);

// ---- MultiplyConjugate: the pitch tracker's power spectrum, pairs per second ----

void BM_ElementwiseMultiplyConjugate(benchmark::State& state) {
  // Holds kBlock interleaved real and imaginary pairs. z is also the destination, so each pass
  // multiplies the result of the pass before.
  std::vector<float> z = Noise(2 * kBlock, 6);
  const std::vector<float> y = Noise(2 * kBlock, 7);
  TimeBlock(state, kBlock,
            [&] { YVectorKernels::MultiplyConjugate(z.data(), z.data(), y.data(), kBlock); });
}
BENCHMARK(BM_ElementwiseMultiplyConjugate);

void BM_ElementwiseMultiplyConjugateScalar(benchmark::State& state) {
  std::vector<float> z = Noise(2 * kBlock, 6);
  const std::vector<float> y = Noise(2 * kBlock, 7);
  TimeBlock(state, kBlock, [&] {
    float* const out = z.data();
    benchmark::DoNotOptimize(out);
    for (int32_t k = 0; k < kBlock; ++k) {
      // Both parts are copied before any store, because out is source and destination: writing
      // out[2 * k] first would spoil the imaginary result.
      const float xr = out[2 * k];
      const float xi = out[2 * k + 1];
      const float yr = y[static_cast<size_t>(2 * k)];
      const float yi = y[static_cast<size_t>(2 * k + 1)];
      // This is x times the conjugate of y: for x = 1 + 2i and y = 3 + 4i it gives 4 * 2 + 3 * 1 =
      // 11 and 3 * 2 - 4 * 1 = 2.
      out[2 * k] = yi * xi + yr * xr;
      out[2 * k + 1] = yr * xi - yi * xr;
    }
  });
}
BENCHMARK(BM_ElementwiseMultiplyConjugateScalar);

// ---- Normalize2D: the rasteriser's unit edge directions, pairs per second ----

void BM_ElementwiseNormalize2D(benchmark::State& state) {
  const std::vector<float> noise = Noise(2 * kBlock, 8);
  const std::vector<double> in(noise.begin(), noise.end());
  std::vector<double> out(2 * kBlock);
  TimeBlock(state, kBlock, [&] { YVectorKernels::Normalize2D(out.data(), in.data(), kBlock); });
}
BENCHMARK(BM_ElementwiseNormalize2D);

void BM_ElementwiseNormalize2DScalar(benchmark::State& state) {
  const std::vector<float> noise = Noise(2 * kBlock, 8);
  const std::vector<double> in(noise.begin(), noise.end());
  std::vector<double> out(2 * kBlock);
  TimeBlock(state, kBlock, [&] {
    double* const po = out.data();
    benchmark::DoNotOptimize(po);
    for (int32_t k = 0; k < kBlock; ++k) {
      const double x = in[static_cast<size_t>(2 * k)];
      const double y = in[static_cast<size_t>(2 * k + 1)];
      const double s = x * x + y * y;
      // The floor on the squared length avoids a division by zero, so a zero vector stays zero.
      // (3, 4) gives r = 0.2 and (0.6, 0.8); vectors shorter than 1e-5 are scaled by 1e5 and stay
      // shorter than one.
      const double r = 1.0 / std::sqrt(s > 1e-10 ? s : 1e-10);
      po[2 * k] = x * r;
      po[2 * k + 1] = y * r;
    }
  });
}
BENCHMARK(BM_ElementwiseNormalize2DScalar);

}  // namespace
