// The real FFTs of the platform layer against numpy.fft, in both precisions, both directions
// and both scaling modes, on every power-of-two size from 1 to 2^20 (the sizes the frame
// engines, the convolution stages, the FIR filters and the analysers use), with aligned and
// misaligned data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/ysystem.h"
#include "dsp/yblockmath.h"
#include "ipp/fft.h"
#include "ipp/memory.h"
#include "noise.h"
#include "reference_script.h"

namespace {

constexpr int32_t kLargestTestedOrder = 20;

// The platform calls of one precision.
template <typename T>
struct Api;

template <>
struct Api<float> {
  using Setup = platform::FftSetupReal32;
  static constexpr const char* kDtype = "float32";
  // The largest error allowed, as a fraction of the RMS of the reference result; the worst
  // seen up to 2^20 is about 1.2e-6 for float and 2.3e-15 for double.
  static constexpr double kTolerance = 5e-6;
  static platform::FftStatus GetSize(int32_t order, platform::FftScaling s, int32_t* a, int32_t* b,
                                     int32_t* c) {
    return platform::FftGetSizeReal32(order, s, platform::FftHint::kAccurate, a, b, c);
  }
  static platform::FftStatus Init(Setup** setup, int32_t order,
                                  platform::FftScaling s, uint8_t* m) {
    return platform::FftInitReal32(setup, order, s, platform::FftHint::kAccurate, m,
                                   nullptr);
  }
};

template <>
struct Api<double> {
  using Setup = platform::FftSetupReal64;
  static constexpr const char* kDtype = "float64";
  static constexpr double kTolerance = 2e-14;
  static platform::FftStatus GetSize(int32_t order, platform::FftScaling s, int32_t* a, int32_t* b,
                                     int32_t* c) {
    return platform::FftGetSizeReal64(order, s, platform::FftHint::kAccurate, a, b, c);
  }
  static platform::FftStatus Init(Setup** setup, int32_t order,
                                  platform::FftScaling s, uint8_t* m) {
    return platform::FftInitReal64(setup, order, s, platform::FftHint::kAccurate, m,
                                   nullptr);
  }
};

// A setup with its memory and work buffer.
template <typename T>
class Transform {
 public:
  Transform(int32_t order, platform::FftScaling scaling) {
    int32_t setupSize = 0, initSize = 0;
    EXPECT_EQ(Api<T>::GetSize(order, scaling, &setupSize, &initSize, &workSize),
              platform::FftStatus::kOk);
    memory = static_cast<uint8_t*>(platform::IppMalloc(setupSize));
    work = static_cast<uint8_t*>(platform::IppMalloc(workSize));
    EXPECT_EQ(Api<T>::Init(&setup, order, scaling, memory), platform::FftStatus::kOk);
  }
  ~Transform() {
    platform::IppFree(memory);
    platform::IppFree(work);
  }
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  typename Api<T>::Setup* setup = nullptr;
  uint8_t* memory = nullptr;
  uint8_t* work = nullptr;
  int32_t workSize = 0;
};

// An aligned block with room for one extra value, so data can also start one value off.
template <typename T>
class Block {
 public:
  explicit Block(size_t n) : base(static_cast<T*>(platform::IppMalloc(sizeof(T) * (n + 1)))) {}
  ~Block() { platform::IppFree(base); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  T* At(bool misaligned) const { return base + (misaligned ? 1 : 0); }

 private:
  T* base;
};

// The largest difference relative to the RMS of the reference.
template <typename T>
double RelativeError(const T* ours, const double* reference, size_t n) {
  double squares = 0.0;
  double worst = 0.0;
  for (size_t i = 0; i < n; ++i) {
    squares += reference[i] * reference[i];
    worst = std::max(worst, std::abs(static_cast<double>(ours[i]) - reference[i]));
  }
  const double rms = std::sqrt(squares / static_cast<double>(n));
  return worst / std::max(rms, 1e-300);
}

template <typename T>
void CheckAgainstNumpy() {
  std::vector<int32_t> orders;
  std::string orderText;
  size_t total = 0;
  for (int32_t o = 0; o <= kLargestTestedOrder; ++o) {
    orders.push_back(o);
    orderText += (o == 0 ? "" : ",") + std::to_string(o);
    total += size_t{2} << o;
  }
  const std::vector<T> input = testutil::Noise<T>(total, 12345u);
  const std::vector<double> reference =
      testutil::RunReferenceOnArrays<T>("fft_packed.py", {input}, {Api<T>::kDtype, orderText});
  ASSERT_EQ(reference.size(), total / 2 * 3);

  size_t inPos = 0, refPos = 0;
  for (int32_t order : orders) {
    const size_t n = size_t{1} << order;
    const T* forwardIn = input.data() + inPos;
    const T* inverseIn = forwardIn + n;
    const double* forwardRef = reference.data() + refPos;
    const double* dividedRef = forwardRef + n;
    const double* undividedRef = dividedRef + n;
    inPos += 2 * n;
    refPos += 3 * n;
    Transform<T> divided(order, platform::FftScaling::kDivideInverseByN);
    Transform<T> undivided(order, platform::FftScaling::kNoScaling);
    Block<T> block(n);
    for (bool misaligned : {false, true}) {
      SCOPED_TRACE("N = " + std::to_string(n) + (misaligned ? ", misaligned" : ", aligned"));
      T* data = block.At(misaligned);
      for (Transform<T>* t : {&divided, &undivided}) {
        std::copy(forwardIn, forwardIn + n, data);
        ASSERT_EQ(platform::FftForwardPacked(data, t->setup, t->work),
                  platform::FftStatus::kOk);
        EXPECT_LE(RelativeError(data, forwardRef, n), Api<T>::kTolerance) << "forward";
      }
      std::copy(inverseIn, inverseIn + n, data);
      ASSERT_EQ(platform::FftInversePacked(data, divided.setup, divided.work),
                platform::FftStatus::kOk);
      EXPECT_LE(RelativeError(data, dividedRef, n), Api<T>::kTolerance) << "inverse / N";
      std::copy(inverseIn, inverseIn + n, data);
      ASSERT_EQ(platform::FftInversePacked(data, undivided.setup, undivided.work),
                platform::FftStatus::kOk);
      EXPECT_LE(RelativeError(data, undividedRef, n), Api<T>::kTolerance) << "inverse unscaled";
    }
  }
}

TEST(PlatformFftTest, SinglePrecisionAgreesWithNumpy) { CheckAgainstNumpy<float>(); }

// The AVX2 build of the passes between the halves against the baseline's, bit for bit, in
// both precisions (double's baseline is the scalar steps alone): every tested size, aligned and
// one value off, both directions and scalings, and data of noise or (in double) of zeros of
// both signs, whose spectra hold pairs of equal values, where an operation that only looks the
// same would give a zero of the other sign. The smallest sizes, where the wide loop does no whole vector
// (N up to 16) or one (N = 32) before the scalar steps finish, are among them.
template <typename T>
void CheckWideBuildAgainstBaseline() {
  if (GetProcessorLevel() < 8) GTEST_SKIP() << "the processor has no AVX2";
  const int32_t before = platform::FftLanesLevel();
  struct Case {
    int32_t order;
    bool misaligned;
    platform::FftScaling scaling;
    bool zeros;
  };
  std::vector<Case> cases;
  for (int32_t o = 0; o <= kLargestTestedOrder; ++o) {
    for (bool misaligned : {false, true}) {
      for (auto scaling : {platform::FftScaling::kDivideInverseByN, platform::FftScaling::kNoScaling}) {
        // The single-precision lanes form some differences negated where the scalar steps
        // subtract the other way round, which agrees in every bit but a zero's sign.
        for (bool zeros : {false, true}) {
          if (!zeros || sizeof(T) == sizeof(double)) cases.push_back({o, misaligned, scaling, zeros});
        }
      }
    }
  }
  for (const Case& c : cases) {
    const size_t n = size_t{1} << c.order;
    SCOPED_TRACE("N = " + std::to_string(n) + (c.misaligned ? ", misaligned" : ", aligned") +
                 (c.scaling == platform::FftScaling::kNoScaling ? ", unscaled" : ", inverse / N") +
                 (c.zeros ? ", zeros" : ""));
    Transform<T> t(c.order, c.scaling);
    Block<T> block(n);
    T* data = block.At(c.misaligned);
    // Made afresh for each run, so that both builds start from the same values.
    auto fill = [&] {
      testutil::Lcg lcg(99u + static_cast<uint32_t>(c.order));
      for (size_t i = 0; i < n; ++i) {
        data[i] = c.zeros ? (i % 3 == 1 ? T(-0.0) : T(0)) : static_cast<T>(lcg.Signed());
      }
    };
    std::vector<T> baseline(n);
    for (const bool inverse : {false, true}) {
      for (const int32_t level : {platform::kFftBaselineLevel, 8}) {
        platform::FftBindLanes(level);
        ASSERT_EQ(platform::FftLanesLevel(), level);
        fill();
        ASSERT_EQ(inverse ? platform::FftInversePacked(data, t.setup, t.work)
                          : platform::FftForwardPacked(data, t.setup, t.work),
                  platform::FftStatus::kOk);
        if (level == platform::kFftBaselineLevel) {
          std::copy(data, data + n, baseline.begin());
        } else {
          EXPECT_EQ(std::memcmp(data, baseline.data(), sizeof(T) * n), 0)
              << (inverse ? "inverse" : "forward");
        }
      }
    }
  }
  platform::FftBindLanes(before);
}

TEST(PlatformFftTest, WideBuildGivesTheBaselinesBits) {
  CheckWideBuildAgainstBaseline<float>();
  CheckWideBuildAgainstBaseline<double>();
}

// The weighted inverse against a scaling pass followed by the plain inverse in place at the
// same alignment, bit for bit: every size up to 2^16, both scalings, both builds of the
// passes, aligned and one value off, with
// the gains apart from the output and lying in its upper half (as the band split keeps them).
// The gains include 0, 1, negative and tiny ones, so a product that the merge rounds on its own
// would show; the pairs are left as they were.
TEST(PlatformFftTest, WeightedInverseIsTheScaledSpectrumsInverse) {
  const int32_t before = platform::FftLanesLevel();
  std::vector<int32_t> levels = {platform::kFftBaselineLevel};
  if (GetProcessorLevel() >= 8) levels.push_back(8);
  for (int32_t order = 0; order <= 16; ++order) {
    const size_t n = size_t{1} << order;
    const size_t half = std::max<size_t>(n / 2, 1);
    const std::vector<float> pairs = testutil::Noise<float>(n, 31u + static_cast<uint32_t>(order));
    std::vector<float> gains = testutil::Noise<float>(half, 57u + static_cast<uint32_t>(order));
    const float special[] = {0.0f, 1.0f, -0.5f, 1e-30f, 3.0f};
    for (size_t i = 0; i < half; i += 3) gains[i] = special[(i / 3) % 5];
    // The scaling pass: pair i (DC and Nyquist the first) times gain i.
    std::vector<float> scaled(pairs);
    if (n >= 2) {
      for (size_t i = 0; i < n; ++i) scaled[i] = pairs[i] * gains[i / 2];
    }
    for (auto scaling : {platform::FftScaling::kDivideInverseByN, platform::FftScaling::kNoScaling}) {
      Transform<float> t(order, scaling);
      Block<float> block(n);
      Block<float> reference(n);
      for (const int32_t level : levels) {
        platform::FftBindLanes(level);
        for (bool misaligned : {false, true}) {
          for (bool inOutput : {false, true}) {
            if (inOutput && n < 2) continue;
            SCOPED_TRACE("N = " + std::to_string(n) + ", level " + std::to_string(level) +
                         (misaligned ? ", misaligned" : ", aligned") +
                         (scaling == platform::FftScaling::kNoScaling ? ", unscaled" : ", inverse / N") +
                         (inOutput ? ", gains in the output" : ""));
            // In place at the output's alignment, which chooses FFTW's plan for both.
            float* expected = reference.At(misaligned);
            std::copy(scaled.begin(), scaled.end(), expected);
            ASSERT_EQ(platform::FftInversePacked(expected, t.setup, t.work), platform::FftStatus::kOk);
            float* out = block.At(misaligned);
            std::fill(out, out + n, 7.0f);
            std::vector<float> apart(gains);
            const float* g = apart.data();
            if (inOutput) {
              std::copy(gains.begin(), gains.end(), out + n / 2);
              g = out + n / 2;
            }
            const std::vector<float> given(pairs);
            ASSERT_EQ(platform::FftInversePackedWeighted(given.data(), g, out, t.setup, t.work),
                      platform::FftStatus::kOk);
            EXPECT_EQ(std::memcmp(out, expected, sizeof(float) * n), 0);
            EXPECT_EQ(given, pairs);
          }
        }
      }
    }
  }
  platform::FftBindLanes(before);
  Transform<float> t(4, platform::FftScaling::kNoScaling);
  float data[16] = {};
  EXPECT_EQ(platform::FftInversePackedWeighted(nullptr, data, data, t.setup, t.work),
            platform::FftStatus::kNullPointer);
  EXPECT_EQ(platform::FftInversePackedWeighted(data, nullptr, data, t.setup, t.work),
            platform::FftStatus::kNullPointer);
  EXPECT_EQ(platform::FftInversePackedWeighted(data, data, nullptr, t.setup, t.work),
            platform::FftStatus::kNullPointer);
  EXPECT_EQ(platform::FftInversePackedWeighted(data, data, data, nullptr, t.work),
            platform::FftStatus::kNullPointer);
}

// The inverse with the product on its way in against the product kernel followed by the
// in-place inverse at the same alignment, bit for bit: both builds of the passes, sizes from the
// smallest that takes seven given bins up, aligned and one value off, both scalings, the given
// values taken from the kernel's product, x in out and apart. Noise gives products whose fused
// and separate roundings differ, so a step that fused them would show.
TEST(PlatformFftTest, ProductInverseIsTheMultipliedSpectrumsInverse) {
  constexpr int32_t kGiven = 7;
  const int32_t before = platform::FftLanesLevel();
  std::vector<int32_t> levels = {platform::kFftBaselineLevel};
  if (GetProcessorLevel() >= 8) levels.push_back(8);
  for (int32_t order = 5; order <= 14; ++order) {
    const size_t n = size_t{1} << order;
    const int32_t half = static_cast<int32_t>(n / 2);
    const std::vector<double> x = testutil::Noise<double>(n, 61u + static_cast<uint32_t>(order));
    const std::vector<double> h = testutil::Noise<double>(n, 83u + static_cast<uint32_t>(order));
    std::vector<double> product(x);
    MultiplyPackedSpectraDouble(product.data(), h.data(), half);
    std::vector<double> given = {product[0], product[1]};
    given.insert(given.end(), product.end() - 2 * kGiven, product.end());
    for (auto scaling : {platform::FftScaling::kDivideInverseByN, platform::FftScaling::kNoScaling}) {
      Transform<double> t(order, scaling);
      Block<double> block(n);
      Block<double> reference(n);
      for (const int32_t level : levels) {
        platform::FftBindLanes(level);
        for (bool misaligned : {false, true}) {
          for (bool inOutput : {false, true}) {
            SCOPED_TRACE("N = " + std::to_string(n) + ", level " + std::to_string(level) +
                         (misaligned ? ", misaligned" : ", aligned") +
                         (scaling == platform::FftScaling::kNoScaling ? ", unscaled" : ", inverse / N") +
                         (inOutput ? ", x in the output" : ""));
            double* expected = reference.At(misaligned);
            std::copy(product.begin(), product.end(), expected);
            ASSERT_EQ(platform::FftInversePacked(expected, t.setup, t.work), platform::FftStatus::kOk);
            double* out = block.At(misaligned);
            std::fill(out, out + n, 7.0);
            const double* from = x.data();
            if (inOutput) {
              std::copy(x.begin(), x.end(), out);
              from = out;
            }
            ASSERT_EQ(platform::FftInversePackedProduct(from, h.data(), given.data(), kGiven, out, t.setup, t.work),
                      platform::FftStatus::kOk);
            EXPECT_EQ(std::memcmp(out, expected, sizeof(double) * n), 0);
          }
        }
      }
    }
  }
  platform::FftBindLanes(before);
  Transform<double> t(4, platform::FftScaling::kNoScaling);
  double data[16] = {};
  EXPECT_EQ(platform::FftInversePackedProduct(data, data, data, 4, data, t.setup, t.work),
            platform::FftStatus::kOrderError);
  EXPECT_EQ(platform::FftInversePackedProduct(nullptr, data, data, 1, data, t.setup, t.work),
            platform::FftStatus::kNullPointer);
  EXPECT_EQ(platform::FftInversePackedProduct(data, data, data, 1, data, nullptr, t.work),
            platform::FftStatus::kNullPointer);
}

TEST(PlatformFftTest, DoublePrecisionAgreesWithNumpy) { CheckAgainstNumpy<double>(); }

// The complex transforms against numpy.fft on every size up to 2^16 points: out of place on
// aligned and misaligned arrays (the input left as it was), in place through the work buffer
// or, without one, through a temporary one; the inverse divided by N or not.
TEST(PlatformFftTest, ComplexTransformsAgreeWithNumpy) {
  constexpr int32_t kLargestOrder = 16;
  std::string orderText;
  size_t total = 0;
  for (int32_t o = 0; o <= kLargestOrder; ++o) {
    orderText += (o == 0 ? "" : ",") + std::to_string(o);
    total += size_t{4} << o;  // two transforms of 2^o points, two floats each
  }
  const std::vector<float> input = testutil::Noise<float>(total, 4321u);
  const std::vector<double> reference =
      testutil::RunReferenceOnArrays<float>("fft_complex.py", {input}, {orderText});
  ASSERT_EQ(reference.size(), total);
  using platform::FftScaling;
  using platform::FftStatus;
  size_t pos = 0;
  for (int32_t order = 0; order <= kLargestOrder; ++order) {
    const size_t values = size_t{2} << order;
    const float* forwardIn = input.data() + pos;
    const float* inverseIn = forwardIn + values;
    const double* forwardRef = reference.data() + pos;
    const double* inverseRef = forwardRef + values;
    pos += 2 * values;
    platform::FftSetupComplex32* setups[2] = {};
    uint8_t* memory[2] = {};
    int32_t workSize = 0;
    for (int32_t s = 0; s < 2; ++s) {
      const FftScaling scaling = s == 0 ? FftScaling::kDivideInverseByN : FftScaling::kNoScaling;
      int32_t setupSize = 0, initSize = 0;
      ASSERT_EQ(platform::FftGetSizeComplex32(order, scaling, platform::FftHint::kAccurate,
                                              &setupSize, &initSize, &workSize),
                FftStatus::kOk);
      memory[s] = static_cast<uint8_t*>(platform::IppMalloc(setupSize));
      ASSERT_EQ(platform::FftInitComplex32(&setups[s], order, scaling,
                                           platform::FftHint::kAccurate, memory[s], nullptr),
                FftStatus::kOk);
    }
    Block<float> source(values);
    Block<float> target(values);
    uint8_t* work = static_cast<uint8_t*>(platform::IppMalloc(workSize));
    // The unscaled inverse is N times the divided one.
    std::vector<double> undividedRef(inverseRef, inverseRef + values);
    for (double& v : undividedRef) v *= static_cast<double>(values / 2);
    enum Where { kAligned, kMisaligned, kInPlace, kInPlaceNoWork };
    for (Where where : {kAligned, kMisaligned, kInPlace, kInPlaceNoWork}) {
      SCOPED_TRACE("N = " + std::to_string(values / 2) + ", case " + std::to_string(where));
      const bool misaligned = where == kMisaligned;
      float* src = source.At(misaligned);
      float* dst = where >= kInPlace ? src : target.At(misaligned);
      uint8_t* buffer = where == kInPlaceNoWork ? nullptr : work;
      std::copy(forwardIn, forwardIn + values, src);
      ASSERT_EQ(platform::FftForwardComplex(src, dst, setups[0], buffer), FftStatus::kOk);
      EXPECT_LE(RelativeError(dst, forwardRef, values), Api<float>::kTolerance) << "forward";
      if (dst != src) {
        EXPECT_TRUE(std::equal(src, src + values, forwardIn));
      }
      for (int32_t s = 0; s < 2; ++s) {
        std::copy(inverseIn, inverseIn + values, src);
        ASSERT_EQ(platform::FftInverseComplex(src, dst, setups[s], buffer), FftStatus::kOk);
        EXPECT_LE(RelativeError(dst, s == 0 ? inverseRef : undividedRef.data(), values),
                  Api<float>::kTolerance)
            << (s == 0 ? "inverse / N" : "inverse unscaled");
      }
    }
    platform::IppFree(work);
    for (uint8_t* m : memory) platform::IppFree(m);
  }
  // A real setup is not a complex one, and the complex sizes stop an order short.
  Transform<float> real(4, FftScaling::kNoScaling);
  float data[32] = {};
  EXPECT_EQ(platform::FftForwardComplex(
                data, data, reinterpret_cast<const platform::FftSetupComplex32*>(real.setup),
                real.work),
            FftStatus::kBadSetup);
  int32_t a = 0, b = 0, c = 0;
  EXPECT_EQ(platform::FftGetSizeComplex32(platform::kFftMaxOrder, FftScaling::kNoScaling,
                                          platform::FftHint::kFast, &a, &b, &c),
            FftStatus::kOrderError);
}

TEST(PlatformFftTest, SmallestSizesFollowThePackedLayout) {
  // N = 1: the one value is its own spectrum; N = 2: DC and Nyquist; N = 4 shows where bin 1
  // and the Nyquist value sit.
  Transform<float> one(0, platform::FftScaling::kDivideInverseByN);
  float x1[1] = {3.5f};
  EXPECT_EQ(platform::FftForwardPacked(x1, one.setup, one.work), platform::FftStatus::kOk);
  EXPECT_EQ(x1[0], 3.5f);
  EXPECT_EQ(platform::FftInversePacked(x1, one.setup, one.work), platform::FftStatus::kOk);
  EXPECT_EQ(x1[0], 3.5f);

  Transform<float> two(1, platform::FftScaling::kNoScaling);
  float x2[2] = {1.0f, 3.0f};
  platform::FftForwardPacked(x2, two.setup, two.work);
  EXPECT_EQ(x2[0], 4.0f);
  EXPECT_EQ(x2[1], -2.0f);
  platform::FftInversePacked(x2, two.setup, two.work);
  EXPECT_EQ(x2[0], 2.0f);  // unscaled: N times the input
  EXPECT_EQ(x2[1], 6.0f);

  Transform<double> four(2, platform::FftScaling::kDivideInverseByN);
  double x4[4] = {1.0, 2.0, 3.0, 4.0};
  platform::FftForwardPacked(x4, four.setup, four.work);
  // X0 = 10, X2 = -2, X1 = -2 + 2i.
  EXPECT_DOUBLE_EQ(x4[0], 10.0);
  EXPECT_DOUBLE_EQ(x4[1], -2.0);
  EXPECT_DOUBLE_EQ(x4[2], -2.0);
  EXPECT_DOUBLE_EQ(x4[3], 2.0);
  platform::FftInversePacked(x4, four.setup, four.work);
  EXPECT_DOUBLE_EQ(x4[0], 1.0);
  EXPECT_DOUBLE_EQ(x4[3], 4.0);
}

TEST(PlatformFftTest, NullWorkBufferGivesTheSameResult) {
  Transform<float> t(10, platform::FftScaling::kDivideInverseByN);
  const std::vector<float> input = testutil::Noise<float>(1024, 7u);
  std::vector<float> a = input, b = input;
  platform::FftForwardPacked(a.data(), t.setup, t.work);
  EXPECT_EQ(platform::FftForwardPacked(b.data(), t.setup, nullptr),
            platform::FftStatus::kOk);
  EXPECT_EQ(a, b);
  platform::FftInversePacked(a.data(), t.setup, t.work);
  platform::FftInversePacked(b.data(), t.setup, nullptr);
  EXPECT_EQ(a, b);
}

TEST(PlatformFftTest, BadArgumentsAreReportedAndTouchNothing) {
  using platform::FftScaling;
  using platform::FftStatus;
  int32_t a = -7, b = -7, c = -7;
  EXPECT_EQ(
      platform::FftGetSizeReal32(-1, FftScaling::kNoScaling, platform::FftHint::kFast, &a, &b, &c),
      FftStatus::kOrderError);
  EXPECT_EQ(platform::FftGetSizeReal64(platform::kFftMaxOrder + 1, FftScaling::kNoScaling,
                                       platform::FftHint::kFast, &a, &b, &c),
            FftStatus::kOrderError);
  EXPECT_EQ(platform::FftGetSizeReal32(4, static_cast<FftScaling>(5), platform::FftHint::kFast, &a,
                                       &b, &c),
            FftStatus::kFlagError);
  EXPECT_EQ(platform::FftGetSizeReal32(4, FftScaling::kNoScaling, platform::FftHint::kFast, nullptr,
                                       &b, &c),
            FftStatus::kNullPointer);
  EXPECT_EQ(a, -7);

  platform::FftSetupReal32* setup =
      reinterpret_cast<platform::FftSetupReal32*>(&a);
  EXPECT_EQ(platform::FftInitReal32(&setup, 4, FftScaling::kNoScaling,
                                    platform::FftHint::kFast, nullptr, nullptr),
            FftStatus::kNullPointer);
  EXPECT_EQ(setup, nullptr);

  // Memory that was never initialised as a setup is refused, and so is a double
  // setup handed to the float transform's memory layout.
  alignas(64) uint8_t zeros[256] = {};
  float data[16] = {};
  EXPECT_EQ(platform::FftForwardPacked(
                data, reinterpret_cast<platform::FftSetupReal32*>(zeros), nullptr),
            FftStatus::kBadSetup);
  Transform<double> twice(4, FftScaling::kNoScaling);
  EXPECT_EQ(
      platform::FftForwardPacked(
          data, reinterpret_cast<const platform::FftSetupReal32*>(twice.setup),
          twice.work),
      FftStatus::kBadSetup);
  EXPECT_EQ(platform::FftInversePacked(
                data, static_cast<platform::FftSetupReal32*>(nullptr), nullptr),
            FftStatus::kNullPointer);
  Transform<float> single(4, FftScaling::kNoScaling);
  EXPECT_EQ(
      platform::FftForwardPacked(static_cast<float*>(nullptr), single.setup, single.work),
      FftStatus::kNullPointer);
  EXPECT_EQ(platform::FftGetOrder(single.setup), 4);
  EXPECT_EQ(platform::FftGetScaling(single.setup), FftScaling::kNoScaling);
}

TEST(PlatformFftTest, SetupsMadeAndUsedOnManyThreadsAtOnce) {
  // Planning is serialised inside the layer and execution is shared, so threads that set up
  // and run the same and different sizes at once get exactly the results of one thread.
  constexpr int32_t kThreads = 8;
  const std::vector<float> input = testutil::Noise<float>(size_t{1} << 14, 99u);
  std::vector<std::vector<float>> expected(15);
  for (int32_t order = 0; order <= 14; ++order) {
    Transform<float> t(order, platform::FftScaling::kDivideInverseByN);
    expected[order].assign(input.begin(), input.begin() + (int64_t{1} << order));
    platform::FftForwardPacked(expected[order].data(), t.setup, t.work);
  }
  std::vector<int32_t> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int32_t k = 0; k < kThreads; ++k) {
    threads.emplace_back([&, k] {
      for (int32_t round = 0; round < 30; ++round) {
        const int32_t order = (k * 5 + round * 3) % 15;
        const platform::FftScaling scaling = (round & 1) ? platform::FftScaling::kNoScaling
                                                         : platform::FftScaling::kDivideInverseByN;
        int32_t setupSize = 0, initSize = 0, workSize = 0;
        platform::FftGetSizeReal32(order, scaling, platform::FftHint::kFast, &setupSize,
                                   &initSize, &workSize);
        auto* memory = static_cast<uint8_t*>(platform::IppMalloc(setupSize));
        auto* work = static_cast<uint8_t*>(platform::IppMalloc(workSize));
        platform::FftSetupReal32* setup = nullptr;
        platform::FftInitReal32(&setup, order, scaling, platform::FftHint::kAccurate,
                                memory, nullptr);
        std::vector<float> data(input.begin(), input.begin() + (int64_t{1} << order));
        platform::FftForwardPacked(data.data(), setup, work);
        if (data != expected[order]) ++failures[k];
        platform::IppFree(memory);
        platform::IppFree(work);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures, std::vector<int32_t>(kThreads, 0));
}

TEST(PlatformDenormalTest, SwitchesSetAndClearTheirBits) {
  const uint32_t saved = _mm_getcsr();
  platform::SetFlushToZero(true);
  platform::SetDenormalsAreZero(true);
  EXPECT_EQ(_mm_getcsr() & (platform::kMxcsrFlushToZero | platform::kMxcsrDenormalsAreZero),
            platform::kMxcsrFlushToZero | platform::kMxcsrDenormalsAreZero);
  volatile float tiny = 1e-30f;
  volatile float scaled = tiny * 1e-10f;  // a denormal result, flushed
  EXPECT_EQ(scaled, 0.0f);
  platform::SetFlushToZero(false);
  platform::SetDenormalsAreZero(false);
  EXPECT_EQ(_mm_getcsr() & (platform::kMxcsrFlushToZero | platform::kMxcsrDenormalsAreZero), 0u);
  scaled = tiny * 1e-10f;
  EXPECT_GT(scaled, 0.0f);
  _mm_setcsr(saved);
}

TEST(PlatformMemoryTest, BlocksAreAlignedAndEmptyRequestsGiveNull) {
  for (int64_t bytes : {1, 3, 64, 1000, 1 << 20}) {
    void* block = platform::IppMalloc(bytes);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % platform::kIppAlignment, 0u);
    platform::IppFree(block);
  }
  EXPECT_EQ(platform::IppMalloc(0), nullptr);
  EXPECT_EQ(platform::IppMalloc(-5), nullptr);
  platform::IppFree(nullptr);
}

}  // namespace
