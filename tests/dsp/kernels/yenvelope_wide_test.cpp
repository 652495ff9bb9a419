// The wide builds of the single- and double-precision envelope segment kernels against their
// baseline builds (harness: ywide_kernel_harness.h), on parameter blocks of the layouts the
// segment objects hand over. The builds fuse their multiply-adds and run the fill positions in chains
// of different lengths, so the polynomial shapes may differ by a few units of their terms'
// size; the power curve and the sines take the vector approximations in the wide lanes.
#include <cstdint>
#include <vector>

#include "dsp/kernels/yenvelope_kernels.h"
#include "dsp/kernels/ywide_kernel_harness.h"

namespace {

using widetest::Arena;
using widetest::Call;
using widetest::Drift;
using widetest::Exact;
using widetest::Fill;
using widetest::Ulps;

// A parameter block: `count` seeded values in [-1, 1) with the given ones put over them.
const double* Block(Arena& m, int32_t count, std::vector<std::pair<int32_t, double>> set = {}) {
  double* const p = m.Doubles(count);
  for (const auto& [index, value] : set) p[index] = value;
  return p;
}

// The repeated shapes: x0 0.1, with rates that put several steps or periods into 0 .. 1.
const double* Repeated(Arena& m, int32_t count, int32_t rateIndex, double rate) {
  return Block(m, count, {{1, 0.1}, {rateIndex, rate}});
}

// A power-curve piece: offset -x0, scale 1 / (x1 - x0), e and its reciprocal.
void PowerPiece(double* p, double x0, double x1, double e) {
  p[0] = -x0;
  p[1] = 1.0 / (x1 - x0);
  p[4] = e;
  p[5] = 1.0 / e;
}

const double* PowerBlock(Arena& m, const Call& c) {
  double* const p = m.Doubles(kPowerSegmentParameters);
  PowerPiece(p, 0.0, 1.0, c.variant == 0 ? 2.7 : 0.45);
  return p;
}

const double* PowerPairBlock(Arena& m, const Call& c) {
  double* const p = m.Doubles(kPairSegmentParameters);
  PowerPiece(p, 0.0, 0.5, c.variant == 0 ? 2.7 : 0.45);
  PowerPiece(p + kPairSecondHalf, 0.5, 1.0, c.variant == 0 ? 0.6 : 1.9);
  p[kPairSplit] = 0.5;
  return p;
}

// Fill positions: a ramp over the segment, one from before it, and steps too small to ramp
// (0, and the first step that ramps).
struct Ramp {
  double start, step;
};
constexpr Ramp kRamps[] = {{0.05, 1e-3}, {-0.2, 1.7e-3}, {0.3, 0.0}, {0.3, 1e-10}};
const std::vector<int32_t> kRampVariants = {0, 1, 2, 3};

// Map inputs: mostly within the segment, some outside it.
float* Positions(Arena& m, int32_t n) { return m.Floats(n, Fill::Noise, -0.1, 1.1); }

#define YENVELOPE_FILL(name, tolerance, parameters)                                           \
  YWIDE_CASE(name, tolerance, ({.variants = kRampVariants}),                                  \
             [](auto kernel, Arena& m, const Call& c) {                                       \
               const double* const p = parameters;                                            \
               kernel(p, m.Floats(c.n), kRamps[c.variant].start, kRamps[c.variant].step,      \
                      c.n);                                                                   \
             })
#define YENVELOPE_MAP(name, tolerance, parameters)                                            \
  YWIDE_CASE(name, tolerance, ({.inPlace = true, .variants = {0, 1}}),                        \
             [](auto kernel, Arena& m, const Call& c) {                                       \
               const double* const p = parameters;                                            \
               float* const out = Positions(m, c.n);                                          \
               kernel(p, out, c.inPlace ? out : Positions(m, c.n), c.n);                      \
             })

const widetest::WideCase kCases[] = {
    YENVELOPE_FILL(FillLinearSegment, Ulps(4, 2), Block(m, kLinearSegmentParameters)),
    YENVELOPE_MAP(MapLinearSegment, Exact(), Block(m, kLinearSegmentParameters)),
    YENVELOPE_FILL(FillQuadraticSegment, Ulps(8, 4), Block(m, kQuadraticSegmentParameters)),
    YENVELOPE_MAP(MapQuadraticSegment, Ulps(4, 4), Block(m, kQuadraticSegmentParameters)),
    YENVELOPE_FILL(FillBezierSegment, Ulps(2, 4), Block(m, kBezierSegmentParameters)),
    YENVELOPE_MAP(MapBezierSegment, Ulps(2, 4), Block(m, kBezierSegmentParameters)),
    YENVELOPE_FILL(FillCubicSegment, Ulps(2, 4), Block(m, kCubicSegmentParameters)),
    YENVELOPE_MAP(MapCubicSegment, Ulps(2, 4), Block(m, kCubicSegmentParameters)),
    YENVELOPE_FILL(FillQuarticSegment, Ulps(2, 8), Block(m, kQuarticSegmentParameters)),
    YENVELOPE_MAP(MapQuarticSegment, Ulps(2, 8), Block(m, kQuarticSegmentParameters)),
    YENVELOPE_MAP(MapQuarticPairSegment, Ulps(2, 8),
                  Block(m, kPairSegmentParameters, {{kPairSplit, 0.5}})),
    YENVELOPE_FILL(FillPowerSegment, Ulps(64, 1), PowerBlock(m, c)),
    YENVELOPE_MAP(MapPowerSegment, Ulps(64, 1), PowerBlock(m, c)),
    YENVELOPE_MAP(MapPowerPairSegment, Ulps(2, 1), PowerPairBlock(m, c)),
    YENVELOPE_FILL(FillStairsSegment, Ulps(2, 2), Repeated(m, kStairsSegmentParameters, 4, 7.3)),
    YENVELOPE_MAP(MapStairsSegment, Ulps(2, 2), Repeated(m, kStairsSegmentParameters, 4, 7.3)),
    YENVELOPE_FILL(FillPulsesSegment, Exact(), Repeated(m, kPulsesSegmentParameters, 5, 9.7)),
    YENVELOPE_MAP(MapPulsesSegment, Exact(), Repeated(m, kPulsesSegmentParameters, 5, 9.7)),
    YENVELOPE_FILL(FillSawSegment, Ulps(4, 2), Repeated(m, kSawSegmentParameters, 4, 5.3)),
    YENVELOPE_MAP(MapSawSegment, Ulps(4, 2), Repeated(m, kSawSegmentParameters, 4, 5.3)),
    YENVELOPE_FILL(FillTrianglesSegment, Ulps(4, 2),
                   Repeated(m, kTrianglesSegmentParameters, 5, 5.3)),
    YENVELOPE_MAP(MapTrianglesSegment, Ulps(4, 2),
                  Repeated(m, kTrianglesSegmentParameters, 5, 5.3)),
    YENVELOPE_FILL(FillSinesSegment, Ulps(64, 2), Repeated(m, kSinesSegmentParameters, 5, 17.0)),
    YENVELOPE_MAP(MapSinesSegment, Ulps(64, 2), Repeated(m, kSinesSegmentParameters, 5, 17.0)),
};

// The double kernels run their fill positions in double throughout, as running sums in the
// wide lanes and from the direct formula in the baseline's tails, so a fill may drift by a
// unit of the position per element.
double* DoublePositions(Arena& m, int32_t n) { return m.Doubles(n, Fill::Noise, -0.1, 1.1); }

#define YENVELOPE_FILL_DOUBLE(name, tolerance, parameters)                                    \
  YWIDE_CASE(name, tolerance, ({.variants = kRampVariants}),                                  \
             [](auto kernel, Arena& m, const Call& c) {                                       \
               const double* const p = parameters;                                            \
               kernel(p, m.Doubles(c.n), kRamps[c.variant].start, kRamps[c.variant].step,     \
                      c.n);                                                                   \
             })
#define YENVELOPE_MAP_DOUBLE(name, tolerance, parameters)                                     \
  YWIDE_CASE(name, tolerance, ({.inPlace = true, .variants = {0, 1}}),                        \
             [](auto kernel, Arena& m, const Call& c) {                                       \
               const double* const p = parameters;                                            \
               double* const out = DoublePositions(m, c.n);                                   \
               kernel(p, out, c.inPlace ? out : DoublePositions(m, c.n), c.n);                \
             })

const widetest::WideCase kDoubleCases[] = {
    YENVELOPE_FILL_DOUBLE(FillLinearSegmentDouble, Drift(4, 2, 1), Block(m, kLinearSegmentParameters)),
    YENVELOPE_MAP_DOUBLE(MapLinearSegmentDouble, Exact(), Block(m, kLinearSegmentParameters)),
    YENVELOPE_FILL_DOUBLE(FillQuadraticSegmentDouble, Drift(4, 4, 1),
                          Block(m, kQuadraticSegmentParameters)),
    YENVELOPE_MAP_DOUBLE(MapQuadraticSegmentDouble, Ulps(4, 4), Block(m, kQuadraticSegmentParameters)),
    YENVELOPE_FILL_DOUBLE(FillBezierSegmentDouble, Drift(4, 4, 1), Block(m, kBezierSegmentParameters)),
    YENVELOPE_MAP_DOUBLE(MapBezierSegmentDouble, Ulps(4, 4), Block(m, kBezierSegmentParameters)),
    YENVELOPE_FILL_DOUBLE(FillCubicSegmentDouble, Drift(4, 4, 1), Block(m, kCubicSegmentParameters)),
    YENVELOPE_MAP_DOUBLE(MapCubicSegmentDouble, Ulps(4, 4), Block(m, kCubicSegmentParameters)),
    YENVELOPE_FILL_DOUBLE(FillQuarticSegmentDouble, Drift(4, 8, 1), Block(m, kQuarticSegmentParameters)),
    YENVELOPE_MAP_DOUBLE(MapQuarticSegmentDouble, Ulps(4, 8), Block(m, kQuarticSegmentParameters)),
    YENVELOPE_MAP_DOUBLE(MapQuarticPairSegmentDouble, Ulps(4, 8),
                         Block(m, kPairSegmentParameters, {{kPairSplit, 0.5}})),
    YENVELOPE_FILL_DOUBLE(FillPowerSegmentDouble, Ulps(64, 1), PowerBlock(m, c)),
    YENVELOPE_MAP_DOUBLE(MapPowerSegmentDouble, Ulps(64, 1), PowerBlock(m, c)),
    YENVELOPE_MAP_DOUBLE(MapPowerPairSegmentDouble, Ulps(2, 1), PowerPairBlock(m, c)),
    YENVELOPE_FILL_DOUBLE(FillStairsSegmentDouble, Ulps(2, 2), Repeated(m, kStairsSegmentParameters, 4, 7.3)),
    YENVELOPE_MAP_DOUBLE(MapStairsSegmentDouble, Ulps(2, 2), Repeated(m, kStairsSegmentParameters, 4, 7.3)),
    YENVELOPE_FILL_DOUBLE(FillPulsesSegmentDouble, Exact(), Repeated(m, kPulsesSegmentParameters, 5, 9.7)),
    YENVELOPE_MAP_DOUBLE(MapPulsesSegmentDouble, Exact(), Repeated(m, kPulsesSegmentParameters, 5, 9.7)),
    YENVELOPE_FILL_DOUBLE(FillSawSegmentDouble, Drift(4, 16, 1), Repeated(m, kSawSegmentParameters, 4, 5.3)),
    YENVELOPE_MAP_DOUBLE(MapSawSegmentDouble, Ulps(4, 2), Repeated(m, kSawSegmentParameters, 4, 5.3)),
    YENVELOPE_FILL_DOUBLE(FillTrianglesSegmentDouble, Drift(4, 16, 1),
                          Repeated(m, kTrianglesSegmentParameters, 5, 5.3)),
    YENVELOPE_MAP_DOUBLE(MapTrianglesSegmentDouble, Ulps(4, 2),
                         Repeated(m, kTrianglesSegmentParameters, 5, 5.3)),
    YENVELOPE_FILL_DOUBLE(FillSinesSegmentDouble, Ulps(16, 2), Repeated(m, kSinesSegmentParameters, 5, 17.0)),
    YENVELOPE_MAP_DOUBLE(MapSinesSegmentDouble, Ulps(16, 2), Repeated(m, kSinesSegmentParameters, 5, 17.0)),
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Envelope, WideKernelTest, ::testing::ValuesIn(kCases),
                         widetest::CaseName);
INSTANTIATE_TEST_SUITE_P(EnvelopeDouble, WideKernelTest, ::testing::ValuesIn(kDoubleCases),
                         widetest::CaseName);
