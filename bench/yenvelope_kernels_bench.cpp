// Envelope segment kernels: each table kernel over a block of 1024 samples beside a plain
// scalar loop of the same formula, in samples per second. One of each kind: fills evaluated
// in double and in float, a periodic fill, double-precision fill and map, polynomial and pair
// maps, a stepped map and the two shapes that call a library function per element.
#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_util.h"
#include "dsp/kernels/ykernels.h"

namespace {

using benchutil::TimeBlock;

// Evaluates envelope segment formulas over one block, once through YVectorKernels and once in a
// local loop, with the same coefficient array feeding both halves of a pair. Fills compute x from
// a start and a step, while maps read x from a buffer that Positions prepares before timing. Run
// wraps either body in TimeBlock and keeps the output observable. The scalar loops show how the
// coefficient arrays are laid out, so a change to an array's order has to be matched in its loop.
constexpr int32_t kBlock = 1024;

// x values inside every benchmarked segment's range.
template <typename T>
std::vector<T> Positions(double lo, double hi) {
  std::vector<T> x(kBlock);
  // Covers lo up to but not including hi: 0.25 to 1.25 ends at 1.2490234375. The product is
  // already double when it is divided by kBlock, so no integer division takes place.
  for (int32_t i = 0; i < kBlock; ++i) x[i] = static_cast<T>(lo + (hi - lo) * i / kBlock);
  return x;
}

// The buffer is passed to DoNotOptimize after every body, which forces the scalar loops to store
// their results; those loops need no guard of their own.
template <typename T, typename Body>
void Run(benchmark::State& state, std::vector<T>& out, Body body) {
  TimeBlock(state, kBlock, [&] {
    body();
    benchmark::DoNotOptimize(out.data());
  });
}

// ---- fills ----

const double kCubic[] = {0.5, -1.1, 0.7, 0.2};
// Coefficients run from the highest power down, as in kCubic, which suits the nested evaluation.
const double kQuadratic[] = {0.7, -1.3, 0.4};
// The scalar loop reads elements 1 to 4 as origin, base, height and rate; it doesn't use element
// 0.
const double kSaw[] = {0.0, 0.125, -0.5, 1.0, 4.0};

void BM_EnvelopeFillCubic_Table(benchmark::State& state) {
  std::vector<float> out(kBlock);
  Run(state, out, [&] { YVectorKernels::FillCubicSegment(kCubic, out.data(), -1.0, 0.002, kBlock); });
}
void BM_EnvelopeFillCubic_Scalar(benchmark::State& state) {
  std::vector<float> out(kBlock);
  const double* p = kCubic;
  Run(state, out, [&] {
    for (int32_t i = 0; i < kBlock; ++i) {
      // x is computed from i rather than accumulated, so rounding errors don't build up. It runs
      // from -1.0 to 1.046; at -1.0 the polynomial gives -2.1. Only the stored result is narrowed
      // to float.
      const double x = -1.0 + i * 0.002;
      out[i] = static_cast<float>(((p[0] * x + p[1]) * x + p[2]) * x + p[3]);
    }
  });
}

void BM_EnvelopeFillQuadratic_Table(benchmark::State& state) {
  std::vector<float> out(kBlock);
  Run(state, out,
      [&] { YVectorKernels::FillQuadraticSegment(kQuadratic, out.data(), -1.0, 0.002, kBlock); });
}
void BM_EnvelopeFillQuadratic_Scalar(benchmark::State& state) {
  std::vector<float> out(kBlock);
  const float a = static_cast<float>(kQuadratic[0]);
  const float b = static_cast<float>(kQuadratic[1]);
  const float c = static_cast<float>(kQuadratic[2]);
  Run(state, out, [&] {
    for (int32_t i = 0; i < kBlock; ++i) {
      // The position is formed in double and then narrowed, and the polynomial runs wholly in
      // float with coefficients converted before timing. At x = -1 the result is 2.4.
      const float x = static_cast<float>(-1.0 + i * 0.002);
      out[i] = (a * x + b) * x + c;
    }
  });
}

void BM_EnvelopeFillSaw_Table(benchmark::State& state) {
  std::vector<float> out(kBlock);
  Run(state, out, [&] { YVectorKernels::FillSawSegment(kSaw, out.data(), 0.125, 0.001, kBlock); });
}
void BM_EnvelopeFillSaw_Scalar(benchmark::State& state) {
  std::vector<float> out(kBlock);
  const float origin = static_cast<float>(kSaw[1]);
  const float base = static_cast<float>(kSaw[2]);
  const float height = static_cast<float>(kSaw[3]);
  const float rate = static_cast<float>(kSaw[4]);
  Run(state, out, [&] {
    for (int32_t i = 0; i < kBlock; ++i) {
      // v counts periods since the origin. At rate 4 and step 0.001 a period lasts 250 samples, so
      // the block holds just over four.
      const float v = (static_cast<float>(0.125 + i * 0.001) - origin) * rate;
      // Subtracting the floor leaves the fraction in the period: at i = 100, v is 0.4 and the
      // output is 0.4 * 1.0 - 0.5 = -0.1.
      out[i] = (v - std::floor(v)) * height + base;
    }
  });
}

void BM_EnvelopeFillCubicDouble_Table(benchmark::State& state) {
  std::vector<double> out(kBlock);
  Run(state, out,
      [&] { YVectorKernels::FillCubicSegmentDouble(kCubic, out.data(), -1.0, 0.002, kBlock); });
}
void BM_EnvelopeFillCubicDouble_Scalar(benchmark::State& state) {
  std::vector<double> out(kBlock);
  const double* p = kCubic;
  Run(state, out, [&] {
    for (int32_t i = 0; i < kBlock; ++i) {
      const double x = -1.0 + i * 0.002;
      // Same polynomial and positions as the float fill, but stored without narrowing.
      out[i] = ((p[0] * x + p[1]) * x + p[2]) * x + p[3];
    }
  });
}

// ---- maps ----

const double kQuarticPair[] = {-0.2, 0.9, -0.4, 1.2, -0.7, 0.3, -1.0, -0.5, 0.8, 0.1, 0.6, -0.2, 1.0};
// The scalar loop uses elements 1, 2, 4 and 5. Element 3 equals 1 / 8, the width of one step at
// rate 8.
const double kStairs[] = {0.0, 0.25, 0.1, 0.125, 8.0, 0.05};
const double kPower[] = {-0.5, 1 / 1.5, 0.2, 0.6, 2.5, 1.7};
const double kSines[] = {0.0, 0.4, 0.5, 0.3, 0.0, 31.41592653589793};
const double kTriangles[] = {0.0, 0.5, 0.2, 0.6, 0.0, 4.0};

// q[0] is a shift added to x; q[1] to q[5] are the coefficients from the fourth power down to the
// constant.
double Quartic(const double* q, double x) {
  const double u = x + q[0];
  const double u2 = u * u;
  return q[1] * (u2 * u2) + q[2] * (u2 * u) + q[3] * u2 + q[4] * u + q[5];
}

void BM_EnvelopeMapQuarticPair_Table(benchmark::State& state) {
  const std::vector<float> in = Positions<float>(0.0, 2.0);
  std::vector<float> out(kBlock);
  Run(state, out,
      [&] { YVectorKernels::MapQuarticPairSegment(kQuarticPair, out.data(), in.data(), kBlock); });
}
void BM_EnvelopeMapQuarticPair_Scalar(benchmark::State& state) {
  const std::vector<float> in = Positions<float>(0.0, 2.0);
  std::vector<float> out(kBlock);
  Run(state, out, [&] {
    for (int32_t i = 0; i < kBlock; ++i) {
      const double x = in[i];
      // Element 12 is the split point and belongs to the upper piece, whose six values start at
      // element 6. With inputs from 0 to 2, x reaches 1.0 at i = 512, so each piece serves half
      // the block. At x = 1.0 the upper shift makes u zero and the result is -0.2.
      out[i] = static_cast<float>(x >= kQuarticPair[12] ? Quartic(kQuarticPair + 6, x)
                                                         : Quartic(kQuarticPair, x));
    }
  });
}

void BM_EnvelopeMapStairs_Table(benchmark::State& state) {
  const std::vector<float> in = Positions<float>(0.25, 1.25);
  std::vector<float> out(kBlock);
  Run(state, out, [&] { YVectorKernels::MapStairsSegment(kStairs, out.data(), in.data(), kBlock); });
}
void BM_EnvelopeMapStairs_Scalar(benchmark::State& state) {
  const std::vector<float> in = Positions<float>(0.25, 1.25);
  std::vector<float> out(kBlock);
  const float origin = static_cast<float>(kStairs[1]);
  const float y0 = static_cast<float>(kStairs[2]);
  const float rate = static_cast<float>(kStairs[4]);
  const float height = static_cast<float>(kStairs[5]);
  Run(state, out, [&] {
    for (int32_t i = 0; i < kBlock; ++i) {
      // Truncation equals floor here because inputs start at the origin and the product is never
      // negative. An input of 0.5 gives (0.5 - 0.25) * 8 = 2 and an output of 0.2; over the block
      // k runs from 0 to 7. The intrinsic also has a defined result for values outside int32_t,
      // unlike a plain cast.
      const int32_t k = _mm_cvttss_si32(_mm_set_ss((in[i] - origin) * rate));
      out[i] = static_cast<float>(k) * height + y0;
    }
  });
}

void BM_EnvelopeMapPower_Table(benchmark::State& state) {
  const std::vector<float> in = Positions<float>(0.5, 2.3);
  std::vector<float> out(kBlock);
  Run(state, out, [&] { YVectorKernels::MapPowerSegment(kPower, out.data(), in.data(), kBlock); });
}
void BM_EnvelopeMapPower_Scalar(benchmark::State& state) {
  const std::vector<float> in = Positions<float>(0.5, 2.3);
  std::vector<float> out(kBlock);
  float p[6];
  for (int k = 0; k < 6; ++k) p[k] = static_cast<float>(kPower[k]);
  Run(state, out, [&] {
    for (int32_t i = 0; i < kBlock; ++i) {
      // Inputs start at 0.5, which makes t zero. A negative t would turn into NaN in the first
      // pow, since the exponent 2.5 isn't an integer.
      const float t = (in[i] + p[0]) * p[1];
      const float r = 1.0f - std::pow(t, p[4]);
      // Inputs above 2.0 push t past 1 and r below zero, and pow of a negative base with exponent
      // 1.7 would be NaN. The clamp holds the curve at its end value, 0.6 + 0.2 = 0.8. The test
      // range runs to 2.3, so this case is exercised.
      out[i] = (1.0f - std::pow(r < 0.0f ? 0.0f : r, p[5])) * p[3] + p[2];
    }
  });
}

void BM_EnvelopeMapSines_Table(benchmark::State& state) {
  const std::vector<float> in = Positions<float>(0.4, 1.4);
  std::vector<float> out(kBlock);
  Run(state, out, [&] { YVectorKernels::MapSinesSegment(kSines, out.data(), in.data(), kBlock); });
}
void BM_EnvelopeMapSines_Scalar(benchmark::State& state) {
  const std::vector<float> in = Positions<float>(0.4, 1.4);
  std::vector<float> out(kBlock);
  const float origin = static_cast<float>(kSines[1]);
  const float centre = static_cast<float>(kSines[2]);
  const float amplitude = static_cast<float>(kSines[3]);
  const float rate = static_cast<float>(kSines[5]);
  Run(state, out, [&] {
    for (int32_t i = 0; i < kBlock; ++i) {
      // The quarter-turn offset starts the wave at its minimum: 0.5 - 0.3 = 0.2 at the origin 0.4,
      // rising to 0.8 at 0.5. The rate is ten times pi, so a cycle spans 0.2 and the block covers
      // five.
      out[i] = std::sin((in[i] - origin) * rate - 1.5707964f) * amplitude + centre;
    }
  });
}

void BM_EnvelopeMapTrianglesDouble_Table(benchmark::State& state) {
  const std::vector<double> in = Positions<double>(0.5, 1.5);
  std::vector<double> out(kBlock);
  Run(state, out, [&] {
    YVectorKernels::MapTrianglesSegmentDouble(kTriangles, out.data(), in.data(), kBlock);
  });
}
void BM_EnvelopeMapTrianglesDouble_Scalar(benchmark::State& state) {
  const std::vector<double> in = Positions<double>(0.5, 1.5);
  std::vector<double> out(kBlock);
  const double* p = kTriangles;
  Run(state, out, [&] {
    for (int32_t i = 0; i < kBlock; ++i) {
      const double v = (in[i] - p[1]) * p[5];
      // The fraction of the period is folded into a ramp up and down, 0 at the ends and 1 in the
      // middle. For an input of 0.5625, v is 0.25, the fold gives 0.5 and the output is 0.5 * 0.6
      // + 0.2 = 0.5.
      out[i] = (1.0 - std::fabs(2.0 * (v - std::floor(v)) - 1.0)) * p[3] + p[2];
    }
  });
}

// Benchmarks run in registration order, so listing each table version just before its scalar
// version keeps the two results adjacent in the report.
BENCHMARK(BM_EnvelopeFillCubic_Table);
BENCHMARK(BM_EnvelopeFillCubic_Scalar);
BENCHMARK(BM_EnvelopeFillQuadratic_Table);
BENCHMARK(BM_EnvelopeFillQuadratic_Scalar);
BENCHMARK(BM_EnvelopeFillSaw_Table);
BENCHMARK(BM_EnvelopeFillSaw_Scalar);
BENCHMARK(BM_EnvelopeFillCubicDouble_Table);
BENCHMARK(BM_EnvelopeFillCubicDouble_Scalar);
BENCHMARK(BM_EnvelopeMapQuarticPair_Table);
BENCHMARK(BM_EnvelopeMapQuarticPair_Scalar);
BENCHMARK(BM_EnvelopeMapStairs_Table);
BENCHMARK(BM_EnvelopeMapStairs_Scalar);
BENCHMARK(BM_EnvelopeMapPower_Table);
BENCHMARK(BM_EnvelopeMapPower_Scalar);
BENCHMARK(BM_EnvelopeMapSines_Table);
BENCHMARK(BM_EnvelopeMapSines_Scalar);
BENCHMARK(BM_EnvelopeMapTrianglesDouble_Table);
BENCHMARK(BM_EnvelopeMapTrianglesDouble_Scalar);

}  // namespace
