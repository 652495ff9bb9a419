#include "dsp/kernels/yenvelope_kernels.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "dsp/kernels/ykernels.h"
#include "noise.h"
#include "reference_script.h"

namespace {

namespace slot = ykernels::slot;

template <typename T>
using FillFn = void(const double*, T*, double, double, int32_t);
template <typename T>
using MapFn = void(const double*, T*, const T*, int32_t);

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTwoPi = 6.283185307179586;
constexpr float kSentinel = 12345.0f;

class EnvelopeKernelsTest : public ::testing::Test {};

// Whether the slot holds a wide build, which fuses the multiply-adds that the baseline rounds
// twice (the slot must have been called, so that it is bound).
bool FusesMultiplyAdds(int32_t slotIndex) {
  const std::optional<ykernels::YKernelChoice> bound = ykernels::testing::HeldBuild(slotIndex);
  EXPECT_TRUE(bound.has_value()) << ykernels::testing::SlotName(slotIndex);
  return bound.has_value() && bound->build != ykernels::YKernelBuild::Baseline;
}

// ---- the shapes under test ----

// One row per shape: its kernels, a parameter block (NaN in every slot the kernels must not
// read), the x range that random map inputs come from, a fill over kFillCount elements and map
// inputs at the shape's corners.
struct Shape {
  const char* name;
  FillFn<float>* fill;  // null for the pair shapes
  MapFn<float>* map;
  FillFn<double>* fillDouble;
  MapFn<double>* mapDouble;
  bool singleInFloat;  // the float kernels evaluate in single precision
  std::vector<double> params;
  double lo, hi;
  double fillX0, fillDx;
  std::vector<double> corners;
};

constexpr int32_t kFillCount = 1001;

// The fills of the stepped and periodic shapes start a 64th of a period past x0 and advance by
// a 32nd: every x and every (x - x0) * rate is exact in float, and none lands on a step.
const std::vector<Shape>& Shapes() {
  namespace k = YVectorKernels;
  static const std::vector<Shape> shapes = {
      {"linear", &k::FillLinearSegment, &k::MapLinearSegment, &k::FillLinearSegmentDouble,
       &k::MapLinearSegmentDouble, false, {kNaN, 0.3, -1.7}, -2, 2, -2, 0.004, {1e30, -1e30}},
      {"quadratic", &k::FillQuadraticSegment, &k::MapQuadraticSegment,
       &k::FillQuadraticSegmentDouble, &k::MapQuadraticSegmentDouble, true, {0.7, -1.3, 0.4}, -2,
       2, -2, 0.004, {1e20, -1e20}},
      {"bezier", &k::FillBezierSegment, &k::MapBezierSegment, &k::FillBezierSegmentDouble,
       &k::MapBezierSegmentDouble, false, {0.6, -0.2, 0.1, kNaN, kNaN, 0.05, 0.3, 1.9, 0.8},
       -0.5, 2, -0.5, 0.0025, {-0.3, -0.3 / 1.9}},
      {"cubic", &k::FillCubicSegment, &k::MapCubicSegment, &k::FillCubicSegmentDouble,
       &k::MapCubicSegmentDouble, false, {0.5, -1.1, 0.7, 0.2}, -2, 2, -2, 0.004, {}},
      {"quartic", &k::FillQuarticSegment, &k::MapQuarticSegment, &k::FillQuarticSegmentDouble,
       &k::MapQuarticSegmentDouble, false, {-0.5, 0.9, -0.4, 1.2, -0.7, 0.3}, -1, 2, -1, 0.003,
       {0.5}},
      {"quarticpair", nullptr, &k::MapQuarticPairSegment, nullptr,
       &k::MapQuarticPairSegmentDouble, false,
       {-0.2, 0.9, -0.4, 1.2, -0.7, 0.3, -1.0, -0.5, 0.8, 0.1, 0.6, -0.2, 1.0}, 0, 2, 0, 0.002,
       {1.0, std::nextafter(1.0, 0.0)}},
      {"power", &k::FillPowerSegment, &k::MapPowerSegment, &k::FillPowerSegmentDouble,
       &k::MapPowerSegmentDouble, true, {-0.5, 1 / 1.5, 0.2, 0.6, 2.5, 1.7}, 0.5, 2.3, 0.5,
       0.0018, {0.5, 2.0, 0.4}},
      {"powerpair", nullptr, &k::MapPowerPairSegment, nullptr, &k::MapPowerPairSegmentDouble,
       false, {-0.5, 2.0, 0.2, 0.3, 2.5, 1.7, -1.0, 1.0, 0.5, 0.4, 0.5, 3.0, 1.0}, 0.5, 2, 0.5,
       0.0015, {1.0, std::nextafter(1.0, 0.0)}},
      {"stairs", &k::FillStairsSegment, &k::MapStairsSegment, &k::FillStairsSegmentDouble,
       &k::MapStairsSegmentDouble, true, {kNaN, 0.25, 0.1, kNaN, 8, 0.05}, 0.25, 1.25,
       0.25 + 1.0 / 512, 1.0 / 256, {0.2499, 0.25, 1e12, -1e12}},
      {"pulses", &k::FillPulsesSegment, &k::MapPulsesSegment, &k::FillPulsesSegmentDouble,
       &k::MapPulsesSegmentDouble, true, {kNaN, 0.375, 0.1, 0.9, kNaN, 8}, 0.375, 1.375,
       0.375 + 1.0 / 512, 1.0 / 256, {0.3, 0.375, 1e12}},
      {"saw", &k::FillSawSegment, &k::MapSawSegment, &k::FillSawSegmentDouble,
       &k::MapSawSegmentDouble, true, {kNaN, 0.125, -0.5, 1.0, 4}, 0.125, 1.125,
       0.125 + 1.0 / 256, 1.0 / 128, {0.125, 0.375, -1.3, 1e9}},
      {"triangles", &k::FillTrianglesSegment, &k::MapTrianglesSegment,
       &k::FillTrianglesSegmentDouble, &k::MapTrianglesSegmentDouble, true,
       {kNaN, 0.5, 0.2, 0.6, kNaN, 4}, 0.5, 1.5, 0.5 + 1.0 / 256, 1.0 / 128, {0.5, 0.625, -1.3, 1e9}},
      {"sines", &k::FillSinesSegment, &k::MapSinesSegment, &k::FillSinesSegmentDouble,
       &k::MapSinesSegmentDouble, true, {kNaN, 0.4, 0.5, 0.3, kNaN, kTwoPi * 5}, 0.4, 1.4, 0.4,
       0.001, {0.4, 0.5}},
  };
  return shapes;
}

template <typename T>
FillFn<T>* FillOf(const Shape& s) {
  if constexpr (std::is_same_v<T, float>) {
    return s.fill;
  } else {
    return s.fillDouble;
  }
}
template <typename T>
MapFn<T>* MapOf(const Shape& s) {
  if constexpr (std::is_same_v<T, float>) {
    return s.map;
  } else {
    return s.mapDouble;
  }
}

// Relative to max(1, |reference|): double kernels agree with the float64 reference to double
// rounding (1e-12); float kernels that evaluate in double hold the reference rounded once to
// float (1.5e-7, about one float step); float kernels that evaluate in single precision (and
// the single-precision linear map) within a few float roundings of intermediate terms (2e-6).
template <typename T>
double Tolerance(const Shape& s, bool map) {
  if constexpr (std::is_same_v<T, double>) {
    return 1e-12;
  } else {
    const bool linearMap = map && std::string(s.name) == "linear";
    return s.singleInFloat || linearMap ? 2e-6 : 1.5e-7;
  }
}

bool Matches(double got, double want, double tolerance) {
  if (std::isnan(want)) return std::isnan(got);
  if (std::isinf(want)) return got == want;
  return std::fabs(got - want) <= tolerance * std::max(1.0, std::fabs(want));
}

// 1001 random x values, the non-finite ones, signed zeros and the shape's corners, in T (an
// odd count in all).
template <typename T>
std::vector<T> MapInputs(const Shape& s, uint32_t seed) {
  std::vector<double> x = testutil::Uniform<double>(1001, seed, s.lo, s.hi);
  for (const double v : {kNaN, kInf, -kInf, 0.0, -0.0}) x.push_back(v);
  x.insert(x.end(), s.corners.begin(), s.corners.end());
  if (x.size() % 2 == 0) x.push_back((s.lo + s.hi) / 2);
  return std::vector<T>(x.begin(), x.end());
}

// ---- the reference ----

std::string Numbers(const std::vector<double>& values) { return testutil::Join(values, ","); }

// Collects reference requests and answers them with one run of the reference script.
class ReferenceBatch {
 public:
  size_t AddFill(const Shape& s, char precision, double x0, double dx, int32_t count) {
    return Add(s, precision, "fill", Numbers({x0}) + " " + Numbers({dx}) + " " +
                                         std::to_string(count));
  }
  size_t AddMap(const Shape& s, char precision, const std::vector<double>& x) {
    return Add(s, precision, "map", Numbers(x));
  }

  // Runs the script; false (with the reason in error) when it answers oddly.
  bool Run(std::string& error) {
    results_ = testutil::ParseLines(testutil::RunReferenceOnText("envelope_shapes.py", input_));
    if (results_.size() != lines_) {
      error = "reference answered " + std::to_string(results_.size()) + " of " +
              std::to_string(lines_) + " requests";
      return false;
    }
    return true;
  }

  const std::vector<double>& Result(size_t index) const { return results_[index]; }

 private:
  size_t Add(const Shape& s, char precision, const char* kind, const std::string& rest) {
    input_ += std::string(s.name) + " " + precision + " " + kind + " " + Numbers(s.params) + " " +
              rest + "\n";
    return lines_++;
  }

  std::string input_;
  size_t lines_ = 0;
  std::vector<std::vector<double>> results_;
};

// An element that differs from the reference but is still right: its index and value.
using AlsoAccept = std::function<bool(int32_t, double)>;

// Compares got[0..count) with the first count reference values; reports the first mismatch.
template <typename T>
void ExpectMatches(const char* what, const T* got, int32_t count, const std::vector<double>& want,
                   double tolerance, const AlsoAccept& alsoAccept = {}) {
  ASSERT_LE(static_cast<size_t>(count), want.size()) << what;
  int32_t bad = 0;
  for (int32_t i = 0; i < count; ++i) {
    const double w = want[static_cast<size_t>(i)];
    if (Matches(got[i], w, tolerance)) continue;
    if (alsoAccept && alsoAccept(i, static_cast<double>(got[i]))) continue;
    if (bad++ == 0) {
      ADD_FAILURE() << what << ": element " << i << " is " << got[i] << ", reference "
                    << w;
    }
  }
  EXPECT_EQ(bad, 0) << what << ": elements off the reference";
}

template <typename T>
void ExpectUntouched(const char* what, const T* p, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (p[i] != static_cast<T>(kSentinel)) {
      ADD_FAILURE() << what << ": element " << i << " outside the count was written";
      return;
    }
  }
}

// Where the fills with steps around the ramp threshold start. For floats one double step below
// the midpoint between the floats 2^20 and 2^20 + 1/8: ramped x values cross into the upper
// float after a few steps of 5e-11, while x0 held in every element stays on the lower. Doubles
// see the steps anyway, and start inside the segment (where the lanes' accumulated x stays
// within double rounding of the direct formula on the reference's scale).
const double kNearMidpoint = std::nextafter(1048576.0625, 0.0);

// Every kernel of precision T against the reference: long blocks from unaligned addresses,
// short odd blocks (which must not write past their count), dx 0, steps just below and at
// the ramp threshold, a backward fill, a NaN start; maps out of place and in place over
// random, non-finite and corner inputs.
template <typename T>
void CheckAgainstReference(char precision) {
  struct Pending {
    const Shape* shape = nullptr;
    size_t fill = 0, still = 0, tiny = 0, threshold = 0, backward = 0, nanStart = 0, map = 0;
    std::vector<T> inputs;
  };
  ReferenceBatch batch;
  std::vector<Pending> pending;
  uint32_t seed = precision == 'f' ? 11 : 23;
  const auto tinyX0 = [](const Shape& s) {
    return std::is_same_v<T, float> ? kNearMidpoint : s.lo + 0.3;
  };
  for (const Shape& s : Shapes()) {
    Pending p;
    p.shape = &s;
    if (FillOf<T>(s) != nullptr) {
      p.fill = batch.AddFill(s, precision, s.fillX0, s.fillDx, kFillCount);
      p.still = batch.AddFill(s, precision, s.lo + 0.3, 0.0, 7);
      p.tiny = batch.AddFill(s, precision, tinyX0(s), 5e-11, 9);
      p.threshold = batch.AddFill(s, precision, tinyX0(s), 1e-10, 9);
      p.backward = batch.AddFill(s, precision, s.hi, -s.fillDx, 333);
      p.nanStart = batch.AddFill(s, precision, kNaN, s.fillDx, 5);
    }
    p.inputs = MapInputs<T>(s, seed++);
    p.map = batch.AddMap(s, precision, std::vector<double>(p.inputs.begin(), p.inputs.end()));
    pending.push_back(std::move(p));
  }
  std::string error;
  ASSERT_TRUE(batch.Run(error)) << error;

  const bool wide = ykernels::testing::BindingLevel() >= 8;
  for (const Pending& p : pending) {
    const Shape& s = *p.shape;
    SCOPED_TRACE(s.name);
    const double* const params = s.params.data();
    if (FillOf<T>(s) != nullptr) {
      FillFn<T>* const fill = FillOf<T>(s);
      const double tolerance = Tolerance<T>(s, false);
      // One element on each side of the block holds the sentinel; out starts one element
      // past the allocation, so it is not 16-byte aligned.
      std::vector<T> buffer(kFillCount + 2, kSentinel);
      fill(params, buffer.data() + 1, s.fillX0, s.fillDx, kFillCount);
      ExpectMatches("fill", buffer.data() + 1, kFillCount, batch.Result(p.fill), tolerance);
      ExpectUntouched("fill", buffer.data(), 1);
      ExpectUntouched("fill", buffer.data() + kFillCount + 1, 1);
      for (const int32_t count : {1, 3, 5, 7, 17}) {
        SCOPED_TRACE(count);
        std::vector<T> out(24, kSentinel);
        fill(params, out.data() + 1, s.fillX0, s.fillDx, count);
        ExpectMatches("short fill", out.data() + 1, count, batch.Result(p.fill), tolerance);
        ExpectUntouched("short fill", out.data(), 1);
        ExpectUntouched("short fill", out.data() + 1 + count, out.size() - 1 - count);
      }
      struct Other {
        const char* what;
        double x0, dx;
        int32_t count;
        size_t result;
      };
      const Other others[] = {
          {"dx 0", s.lo + 0.3, 0.0, 7, p.still},
          {"dx 5e-11", tinyX0(s), 5e-11, 9, p.tiny},
          {"dx 1e-10", tinyX0(s), 1e-10, 9, p.threshold},
          {"backward", s.hi, -s.fillDx, 333, p.backward},
          {"NaN start", kNaN, s.fillDx, 5, p.nanStart},
      };
      for (const Other& o : others) {
        std::vector<T> out(static_cast<size_t>(o.count));
        fill(params, out.data(), o.x0, o.dx, o.count);
        const std::vector<double>& result = batch.Result(o.result);
        // The wide builds' ramps run a longer tail as a running sum, which holds steps this
        // small at a position where the reference's start + i step moves on: a position by
        // the float midpoint may round to the float of another position in the block.
        AlsoAccept neighbour;
        if (wide && o.dx != 0 && std::fabs(o.dx) < 1e-9) {
          neighbour = [&](int32_t, double v) {
            for (int32_t j = 0; j < o.count; ++j) {
              if (Matches(v, result[static_cast<size_t>(j)], tolerance)) return true;
            }
            return false;
          };
        }
        ExpectMatches(o.what, out.data(), o.count, result, tolerance, neighbour);
      }
    }

    MapFn<T>* const map = MapOf<T>(s);
    const double tolerance = Tolerance<T>(s, true);
    const std::vector<double>& want = batch.Result(p.map);
    const int32_t n = static_cast<int32_t>(p.inputs.size());
    // Two results of the wide builds that differ from the reference and are right all the
    // same: -inf lies before a power curve's start, where every finite input gives NaN (the
    // reference's pow special-cases it to +inf); and at the Bezier curve's zero radicand the
    // square root turns the one rounding of a fused multiply-add into about 1e-9.
    AlsoAccept mapAccept;
    if (wide) {
      const bool power = std::string(s.name).rfind("power", 0) == 0;
      const bool bezier = std::string(s.name) == "bezier";
      mapAccept = [&, power, bezier](int32_t i, double v) {
        const double x = static_cast<double>(p.inputs[static_cast<size_t>(i)]);
        if (power && x == -kInf) return std::isnan(v);
        if (bezier && std::fabs(s.params[7] * x + s.params[6]) < 1e-7) {
          return std::fabs(v - want[static_cast<size_t>(i)]) <= 1e-8;
        }
        return false;
      };
    }
    // Unaligned input and output.
    std::vector<T> in(p.inputs.size() + 1);
    std::copy(p.inputs.begin(), p.inputs.end(), in.begin() + 1);
    std::vector<T> out(p.inputs.size() + 2, kSentinel);
    map(params, out.data() + 1, in.data() + 1, n);
    ExpectMatches("map", out.data() + 1, n, want, tolerance, mapAccept);
    ExpectUntouched("map", out.data(), 1);
    ExpectUntouched("map", out.data() + n + 1, 1);
    EXPECT_TRUE(std::equal(p.inputs.begin(), p.inputs.end(), in.begin() + 1,
                           [](T a, T b) { return a == b || (std::isnan(a) && std::isnan(b)); }))
        << "map changed its input";
    // In place.
    std::vector<T> work = p.inputs;
    map(params, work.data(), work.data(), n);
    ExpectMatches("map in place", work.data(), n, want, tolerance, mapAccept);
    for (const int32_t count : {1, 3, 5, 7, 17}) {
      SCOPED_TRACE(count);
      std::vector<T> shortOut(24, kSentinel);
      map(params, shortOut.data(), in.data() + 1, count);
      ExpectMatches("short map", shortOut.data(), count, want, tolerance);
      ExpectUntouched("short map", shortOut.data() + count, shortOut.size() - count);
    }
  }
}

TEST_F(EnvelopeKernelsTest, FloatKernelsMatchTheReference) { CheckAgainstReference<float>('f'); }

TEST_F(EnvelopeKernelsTest, DoubleKernelsMatchTheReference) {
  CheckAgainstReference<double>('d');
}

// ---- the shapes' corners, by hand ----

template <typename T>
void CheckCorners() {
  struct Corner {
    const char* what;
    MapFn<float>* map;
    MapFn<double>* mapDouble;
    std::vector<double> params;
    double x;
    double want;
  };
  namespace k = YVectorKernels;
  const std::vector<double> stairs = {kNaN, 0.25, 0.1, kNaN, 8, 0.05};
  const std::vector<double> pulses = {kNaN, 0.375, 0.1, 0.9, kNaN, 8};
  const std::vector<double> saw = {kNaN, 0.125, -0.5, 1.0, 4};
  const std::vector<double> triangles = {kNaN, 0.5, 0.2, 0.6, kNaN, 4};
  const std::vector<double> sines = {kNaN, 0.4, 0.5, 0.3, kNaN, kTwoPi * 5};
  const std::vector<double> power = {-0.5, 0.5, 0.2, 0.6, 2.5, 1.7};
  const std::vector<double> bezier = {0.6, -0.2, 0.1, kNaN, kNaN, 0.05, 0.3, 1.9, 0.8};
  // Constant halves (all coefficients but the last zero, height 0) show which half answers.
  const std::vector<double> quarticPair = {0, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 0, 0.75, 1.0};
  const std::vector<double> powerPair = {0, 1, 0.25, 0, 1, 1, 0, 1, 0.75, 0, 1, 1, 1.0};
  const Corner corners[] = {
      {"stairs at x0", &k::MapStairsSegment, &k::MapStairsSegmentDouble, stairs, 0.25, 0.1},
      {"stairs just below x0 truncates to the first step", &k::MapStairsSegment,
       &k::MapStairsSegmentDouble, stairs, 0.2499, 0.1},
      {"stairs one and a half steps on", &k::MapStairsSegment, &k::MapStairsSegmentDouble,
       stairs, 0.25 + 1.5 / 8, 0.15},
      {"stairs one and a half steps back", &k::MapStairsSegment, &k::MapStairsSegmentDouble,
       stairs, 0.25 - 1.5 / 8, 0.05},
      {"pulses at x0: first level", &k::MapPulsesSegment, &k::MapPulsesSegmentDouble, pulses,
       0.375, 0.1},
      {"pulses half a pulse on: first level", &k::MapPulsesSegment, &k::MapPulsesSegmentDouble,
       pulses, 0.375 + 0.5 / 8, 0.1},
      {"pulses in the second pulse: second level", &k::MapPulsesSegment,
       &k::MapPulsesSegmentDouble, pulses, 0.375 + 1.5 / 8, 0.9},
      {"pulses in the third pulse: first level", &k::MapPulsesSegment,
       &k::MapPulsesSegmentDouble, pulses, 0.375 + 2.5 / 8, 0.1},
      {"saw at x0: base", &k::MapSawSegment, &k::MapSawSegmentDouble, saw, 0.125, -0.5},
      {"saw one tooth on: base", &k::MapSawSegment, &k::MapSawSegmentDouble, saw, 0.375, -0.5},
      {"saw just before a tooth: near base + height", &k::MapSawSegment,
       &k::MapSawSegmentDouble, saw, 0.375 - 1e-6, 0.5 - 4e-6},
      {"triangles at x0: base", &k::MapTrianglesSegment, &k::MapTrianglesSegmentDouble,
       triangles, 0.5, 0.2},
      {"triangles half a period on: base + height", &k::MapTrianglesSegment,
       &k::MapTrianglesSegmentDouble, triangles, 0.625, 0.8},
      {"triangles a period on: base", &k::MapTrianglesSegment, &k::MapTrianglesSegmentDouble,
       triangles, 0.75, 0.2},
      {"sines at x0: centre - amplitude", &k::MapSinesSegment, &k::MapSinesSegmentDouble, sines,
       0.4, 0.2},
      {"sines half a period on: centre + amplitude", &k::MapSinesSegment,
       &k::MapSinesSegmentDouble, sines, 0.5, 0.8},
      {"power t = 0: base", &k::MapPowerSegment, &k::MapPowerSegmentDouble, power, 0.5, 0.2},
      {"power t = 1: base + height", &k::MapPowerSegment, &k::MapPowerSegmentDouble, power, 2.5,
       0.8},
      {"power t above 1: base + height", &k::MapPowerSegment, &k::MapPowerSegmentDouble, power,
       3.5, 0.8},
      {"power before the start: NaN", &k::MapPowerSegment, &k::MapPowerSegmentDouble, power, 0.4,
       kNaN},
      {"Bezier with a negative radicand: t = t0", &k::MapBezierSegment,
       &k::MapBezierSegmentDouble, bezier, -1.0, (0.6 * 0.05 - 0.2) * 0.05 + 0.1},
      {"quartic pair at the split: second", &k::MapQuarticPairSegment,
       &k::MapQuarticPairSegmentDouble, quarticPair, 1.0, 0.75},
      {"quartic pair below the split: first", &k::MapQuarticPairSegment,
       &k::MapQuarticPairSegmentDouble, quarticPair, 0.999, 0.25},
      {"power pair at the split: second", &k::MapPowerPairSegment,
       &k::MapPowerPairSegmentDouble, powerPair, 1.0, 0.75},
      {"power pair below the split: first", &k::MapPowerPairSegment,
       &k::MapPowerPairSegmentDouble, powerPair, 0.999, 0.25},
  };
  // Single-precision evaluation of values near 1, or double.
  const double kTolerance = std::is_same_v<T, float> ? 2e-6 : 1e-12;
  for (const Corner& c : corners) {
    SCOPED_TRACE(c.what);
    // Five copies: four through the lanes, one through the scalar tail.
    std::vector<T> x(5, static_cast<T>(c.x));
    MapFn<T>* const map = [&] {
      if constexpr (std::is_same_v<T, float>) {
        return c.map;
      } else {
        return c.mapDouble;
      }
    }();
    map(c.params.data(), x.data(), x.data(), 5);
    for (const T y : x) {
      if (std::isnan(c.want)) {
        EXPECT_TRUE(std::isnan(y)) << y;
      } else {
        EXPECT_NEAR(y, c.want, kTolerance);
      }
    }
  }
}

TEST_F(EnvelopeKernelsTest, FloatShapesHoldTheirCorners) { CheckCorners<float>(); }
TEST_F(EnvelopeKernelsTest, DoubleShapesHoldTheirCorners) { CheckCorners<double>(); }

// ---- precision of the linear shape ----

TEST_F(EnvelopeKernelsTest, FloatLinearMapRoundsItsCoefficientsWhileTheFillStaysInDouble) {
  // A slope that float cannot hold: the map multiplies and adds in float with the slope and
  // offset rounded, the fill evaluates in double and rounds once.
  const double params[] = {kNaN, 0.3, 0.1};
  const float c0 = 0.3f;
  const float c1 = 0.1f;
  bool anyDiffers = false;
  for (const float x : {3.0f, 7.0f, 11.0f, 123.0f, 0.7f, -5.5f, 1000.25f}) {
    SCOPED_TRACE(x);
    float mapped[5];
    std::fill(mapped, mapped + 5, x);
    YVectorKernels::MapLinearSegment(params, mapped, mapped, 5);
    float filled[5];
    YVectorKernels::FillLinearSegment(params, filled, x, 0.0, 5);
    const float inFloat =
        FusesMultiplyAdds(slot::MapLinearSegment) ? std::fma(x, c1, c0) : x * c1 + c0;
    const float inDouble = static_cast<float>(0.3 + 0.1 * static_cast<double>(x));
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(mapped[i], inFloat);
      EXPECT_EQ(filled[i], inDouble);
    }
    anyDiffers = anyDiffers || inFloat != inDouble;
  }
  EXPECT_TRUE(anyDiffers) << "the cases no longer tell the two precisions apart";

  const double x[3] = {3.0, -7.25, 1e-3};
  double y[3];
  YVectorKernels::MapLinearSegmentDouble(params, y, x, 3);
  const bool fused = FusesMultiplyAdds(slot::MapLinearSegmentDouble);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(y[i], fused ? std::fma(x[i], 0.1, 0.3) : x[i] * 0.1 + 0.3);
}

TEST_F(EnvelopeKernelsTest, FloatQuadraticEvaluatesInFloatAndFloatCubicInDouble) {
  // (x - 1000.1)^2 and (x - 1000.1)^3 expanded, at x = 1000: the terms cancel to 0.01 and
  // -0.001, which double keeps and float loses entirely; the quadratic must give the float
  // evaluation (with its coefficients rounded to float), the cubic the double one.
  const double quadratic[] = {1.0, -2000.2, 1000200.01};
  const double cubic[] = {1.0, -3000.3, 3000600.03, -1000300030.001};
  const float x = 1000.0f;
  // Each product and sum rounded, or each multiply-add rounded once as the wide builds do.
  const float inFloat = (1.0f * x + -2000.2f) * x + 1000200.01f;
  const float inFloatFused = std::fma(std::fma(1.0f, x, -2000.2f), x, 1000200.01f);
  const double inDouble = ((1.0 * x + -3000.3) * x + 3000600.03) * x + -1000300030.001;
  const double inDoubleFused =
      std::fma(std::fma(std::fma(1.0, x, -3000.3), x, 3000600.03), x, -1000300030.001);
  ASSERT_GT(std::fabs(inFloat - 0.01), 1e-3);
  ASSERT_GT(std::fabs(inFloatFused - 0.01), 1e-3);
  ASSERT_NEAR(inDouble, -0.001, 1e-6);
  ASSERT_NEAR(inDoubleFused, -0.001, 1e-6);
  for (const int32_t count : {1, 4}) {  // the scalar tail and the lanes
    SCOPED_TRACE(count);
    float y[4];
    std::fill(y, y + 4, x);
    YVectorKernels::MapQuadraticSegment(quadratic, y, y, count);
    EXPECT_EQ(y[0], FusesMultiplyAdds(slot::MapQuadraticSegment) ? inFloatFused : inFloat);
    YVectorKernels::FillQuadraticSegment(quadratic, y, x, 0.0, count);
    EXPECT_EQ(y[count - 1],
              FusesMultiplyAdds(slot::FillQuadraticSegment) ? inFloatFused : inFloat);
    std::fill(y, y + 4, x);
    YVectorKernels::MapCubicSegment(cubic, y, y, count);
    EXPECT_NEAR(y[0], FusesMultiplyAdds(slot::MapCubicSegment) ? inDoubleFused : inDouble, 1e-9);
    YVectorKernels::FillCubicSegment(cubic, y, x, 0.0, count);
    EXPECT_NEAR(y[count - 1],
                FusesMultiplyAdds(slot::FillCubicSegment) ? inDoubleFused : inDouble, 1e-9);
  }
}

// ---- fills continued across blocks ----

template <typename T>
void CheckContinuation() {
  for (const Shape& s : Shapes()) {
    FillFn<T>* const fill = FillOf<T>(s);
    if (fill == nullptr) continue;
    SCOPED_TRACE(s.name);
    std::vector<T> whole(kFillCount);
    fill(s.params.data(), whole.data(), s.fillX0, s.fillDx, kFillCount);
    // The second block starts where the first one's next x would be; 333 is odd, so the
    // second block starts off the lanes' grid.
    std::vector<T> parts(kFillCount);
    fill(s.params.data(), parts.data(), s.fillX0, s.fillDx, 333);
    fill(s.params.data(), parts.data() + 333, s.fillX0 + 333 * s.fillDx, s.fillDx,
         kFillCount - 333);
    std::vector<double> reference(whole.begin(), whole.end());
    ExpectMatches("two blocks", parts.data(), kFillCount, reference, Tolerance<T>(s, false));
  }
}

TEST_F(EnvelopeKernelsTest, FloatFillsContinueAcrossBlocks) { CheckContinuation<float>(); }
TEST_F(EnvelopeKernelsTest, DoubleFillsContinueAcrossBlocks) { CheckContinuation<double>(); }

// ---- counts of 0 and less ----

template <typename T>
void CheckNothingWritten() {
  for (const Shape& s : Shapes()) {
    SCOPED_TRACE(s.name);
    for (const int32_t count : {0, -1, -1000}) {
      std::vector<T> in(8, kSentinel);
      std::vector<T> out(8, kSentinel);
      if (FillOf<T>(s) != nullptr) {
        FillOf<T>(s)(s.params.data(), out.data(), 0.5, 0.25, count);
        ExpectUntouched("fill", out.data(), out.size());
      }
      MapOf<T>(s)(s.params.data(), out.data(), in.data(), count);
      ExpectUntouched("map", out.data(), out.size());
      MapOf<T>(s)(s.params.data(), in.data(), in.data(), count);
      ExpectUntouched("map in place", in.data(), in.size());
    }
  }
}

TEST_F(EnvelopeKernelsTest, FloatKernelsWriteNothingForCountZeroOrLess) {
  CheckNothingWritten<float>();
}
TEST_F(EnvelopeKernelsTest, DoubleKernelsWriteNothingForCountZeroOrLess) {
  CheckNothingWritten<double>();
}

}  // namespace
