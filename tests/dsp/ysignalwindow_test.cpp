/*
 * Checks the window functions, the Bessel series behind the Kaiser window and the 10 ms sample
 * count. Coefficients and their sums are compared with SciPy, whose script gets the cases in one
 * call and answers line by line in the same order. Complementary windows must have halves that add
 * up to exactly 1. Long windows with equal settings share one block of values, so some checks
 * compare data pointers and make sure that the block survives its first owner.
 */
#include "dsp/ysignalwindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/yexception.h"
#include "reference_script.h"
#include "text_util.h"

namespace {

using testutil::ParseLines;

constexpr double kKaiserBeta = 0.1102 * 170.0 - 0.95874;

TEST(YSignalWindowTest, EveryTypeAgreesWithScipy) {
  // Values within 1e-6 (float storage of values computed in double); sums within 1e-6 of the
  // reference relative to max(1, sum).
  const int32_t lengths[] = {2, 3, 4, 5, 8, 17, 64, 255, 256, 1024, 4097};
  std::string cases;
  std::vector<std::pair<int32_t, int32_t>> list;
  for (int32_t type = 0; type <= 8; ++type) {
    for (int32_t n : lengths) {
      cases += (cases.empty() ? "" : ";") + std::to_string(type) + "," + std::to_string(n);
      list.emplace_back(type, n);
    }
  }
  // The windows keep their default parameter, which has to match the Kaiser beta of 17.77526 given
  // to the script. All 9 * 11 = 99 cases go out in one run, and row c of the answer belongs to
  // list[c].
  const std::string out = testutil::RunReference("signal_windows.py", {cases, "17.77526"});
  const std::vector<std::vector<double>> reference = ParseLines(out);
  ASSERT_EQ(reference.size(), list.size());
  for (size_t c = 0; c < list.size(); ++c) {
    const auto [type, n] = list[c];
    SCOPED_TRACE("type " + std::to_string(type) + ", N " + std::to_string(n));
    YSignalWindow window;
    window.Create(n, type, false);
    ASSERT_EQ(window.coefficients.count, n);
    ASSERT_EQ(reference[c].size(), static_cast<size_t>(n));
    double sum = 0.0, squares = 0.0;
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_NEAR(window.coefficients[i], reference[c][i], 1e-6) << i;
      sum += reference[c][i];
      squares += reference[c][i] * reference[c][i];
    }
    EXPECT_NEAR(window.sum, sum, 1e-6 * std::max(1.0, sum));
    EXPECT_NEAR(window.sumOfSquares, squares, 1e-6 * std::max(1.0, squares));
  }
}

TEST(YSignalWindowTest, ComplementaryHannHalvesAddToExactlyOne) {
  YSignalWindow window;
  window.Create(8, kWindowHann, true);
  for (int32_t n = 0; n < 4; ++n)
    EXPECT_EQ(window.coefficients[n] + window.coefficients[n + 4], 1.0f);
  EXPECT_EQ(window.sum, 4.0f);
  // The same holds for every length and the other types.
  for (int32_t type : {kWindowHann, kWindowBlackman, kWindowKaiser, kWindowHamming}) {
    for (int32_t n : {16, 255, 1024, 4096}) {
      window.Create(n, type, true);
      // An odd length leaves its last sample without a partner: 255 pairs i with i + 127, up to
      // 126 + 127 = 253, so sample 254 is not compared.
      for (int32_t i = 0; i < n / 2; ++i) {
        ASSERT_EQ(window.coefficients[i] + window.coefficients[i + n / 2], 1.0f)
            << type << " " << n << " " << i;
      }
    }
  }
}

TEST(YSignalWindowTest, KaiserBetaFollowsTheAttenuation) {
  YSignalWindow window;
  // For a Kaiser window the parameter is the attenuation in dB. Create reads it, so it has to be
  // set first.
  window.parameter = 10.0;  // below 20 dB: beta 0, a flat window
  window.Create(64, kWindowKaiser, false);
  for (float v : window.coefficients) EXPECT_EQ(v, 1.0f);
  window.parameter = 170.0;
  window.Create(64, kWindowKaiser, false);
  // 170 dB gives beta 0.1102 * (170 - 8.7) = 17.77526. At the edge the window is I0(0) / I0(beta),
  // about 2e-7, hence the tight tolerance. An even length peaks at n / 2, here 32, so its first
  // sample has no mirror image at the end.
  EXPECT_NEAR(window.coefficients[0], 1.0 / BesselI0(17.77526), 1e-12);
  EXPECT_EQ(window.coefficients[32], 1.0f);
  // Odd lengths stay symmetric around the middle sample.
  window.Create(1025, kWindowKaiser, false);
  EXPECT_EQ(window.coefficients[512], 1.0f);
  for (int32_t i = 0; i < 512; ++i)
    ASSERT_EQ(window.coefficients[i], window.coefficients[1024 - i]);
}

// A long window made before is copied rather than made again (every spectral module of
// every chain makes the same few): only for the same length, type, form and parameter.
TEST(YSignalWindowTest, AWindowMadeBeforeIsTakenOnlyForTheSameSettings) {
  constexpr int32_t n = 2048;
  YSignalWindow plain;
  plain.Create(n, kWindowHann, false);
  YSignalWindow halves;
  halves.Create(n, kWindowHann, true);
  for (int32_t i = 0; i < n / 2; ++i) ASSERT_EQ(halves.coefficients[i] + halves.coefficients[i + n / 2], 1.0f) << i;
  YSignalWindow kaiser;
  kaiser.Create(n, kWindowKaiser, false);
  ASSERT_LT(kaiser.coefficients[0], 1e-6f);
  YSignalWindow flat;
  // Only the parameter differs from the window before. If it were left out of the comparison,
  // values near 0 at the edges would come back here instead of 1.
  flat.parameter = 10.0;
  flat.Create(n, kWindowKaiser, false);
  for (float v : flat.coefficients) ASSERT_EQ(v, 1.0f);
  EXPECT_EQ(flat.sum, static_cast<float>(n));
  // Three other windows of this length have been made since plain, and its values and both sums
  // must still come back exactly.
  YSignalWindow again;
  again.Create(n, kWindowHann, false);
  for (int32_t i = 0; i < n; ++i) ASSERT_EQ(again.coefficients[i], plain.coefficients[i]) << i;
  EXPECT_EQ(again.sum, plain.sum);
  EXPECT_EQ(again.sumOfSquares, plain.sumOfSquares);
}

// Windows of the same long settings hold one copy of the values; short ones and other
// settings keep their own. The copy outlives the window that made it and its leaving the list
// of windows made before (many other long windows push it out), and windows made at once on
// several threads agree.
TEST(YSignalWindowTest, LongWindowsOfTheSameSettingsShareOneCopy) {
  struct Case {
    int32_t n;
    int32_t type;
    bool complementary;
    bool shared;
  };
  // Length decides the sharing in these cases: 300 and longer share, 255 and shorter do not.
  for (const Case& c : {Case{4096, kWindowHann, true, true}, Case{1024, kWindowKaiser, false, true},
                        Case{300, kWindowSine, false, true}, Case{255, kWindowHann, true, false},
                        Case{64, kWindowBlackman, false, false}}) {
    YSignalWindow a;
    YSignalWindow b;
    a.Create(c.n, c.type, c.complementary);
    b.Create(c.n, c.type, c.complementary);
    ASSERT_EQ(b.coefficients.count, c.n);
    EXPECT_EQ(a.GetData() == b.GetData(), c.shared) << c.n;
    for (int32_t i = 0; i < c.n; ++i) ASSERT_EQ(a.coefficients[i], b.coefficients[i]) << c.n << " " << i;
    YSignalWindow other;
    other.Create(c.n, c.type, !c.complementary);
    EXPECT_NE(other.GetData(), a.GetData());
  }

  // Nothing else in these tests uses the parameter 123, so first is the window that makes the copy
  // and holder joins it.
  auto first = std::make_unique<YSignalWindow>(kWindowKaiser, 123.0);
  first->Create(4096, kWindowKaiser, false);
  const std::vector<float> values(first->coefficients.begin(), first->coefficients.end());
  YSignalWindow holder(kWindowKaiser, 123.0);
  holder.Create(4096, kWindowKaiser, false);
  EXPECT_EQ(holder.GetData(), first->GetData());
  first.reset();
  // The parameters 40 to 119 leave out 123, so these are 80 different windows competing with it
  // for a place in the list. holder must keep its values all the same, and remade must get equal
  // ones whether they are found or computed again.
  for (int32_t k = 0; k < 80; ++k) {
    YSignalWindow pushing(kWindowKaiser, 40.0 + k);
    pushing.Create(4096, kWindowKaiser, false);
  }
  for (int32_t i = 0; i < 4096; ++i) ASSERT_EQ(holder.coefficients[i], values[static_cast<size_t>(i)]) << i;
  YSignalWindow remade(kWindowKaiser, 123.0);
  remade.Create(4096, kWindowKaiser, false);
  for (int32_t i = 0; i < 4096; ++i) ASSERT_EQ(remade.coefficients[i], values[static_cast<size_t>(i)]) << i;
  // Made short again, the window fills its own array again.
  remade.Create(100, kWindowHann, false);
  EXPECT_EQ(remade.coefficients.capacity, 128);
  // Length 0 leaves no data at all, not even a pointer to the values used before.
  remade.Create(0, kWindowHann, false);
  EXPECT_EQ(remade.coefficients.count, 0);
  EXPECT_EQ(remade.GetData(), nullptr);

  std::vector<std::unique_ptr<YSignalWindow>> made;
  // Each thread fills its own window, so what they have in common is the store of shared values.
  // The vector is complete before the threads start, because each lambda holds a reference to one
  // of its elements.
  for (int32_t t = 0; t < 4; ++t) made.push_back(std::make_unique<YSignalWindow>(kWindowKaiser, 77.0));
  std::vector<std::thread> threads;
  for (auto& w : made) threads.emplace_back([&w] { w->Create(2048, kWindowKaiser, true); });
  for (auto& t : threads) t.join();
  for (auto& w : made) {
    ASSERT_EQ(w->coefficients.count, 2048);
    for (int32_t i = 0; i < 2048; ++i) ASSERT_EQ(w->coefficients[i], made[0]->coefficients[i]) << i;
  }
}

// One sample is 1 for every type, although the usual Hann formula starts at 0.
TEST(YSignalWindowTest, LengthOneIsOneForEveryType) {
  for (int32_t type = 0; type <= 8; ++type) {
    YSignalWindow window;
    window.Create(1, type, false);
    ASSERT_EQ(window.coefficients.count, 1);
    EXPECT_EQ(window.coefficients[0], 1.0f) << type;
    EXPECT_EQ(window.sum, 1.0f);
    EXPECT_EQ(window.sumOfSquares, 1.0f);
  }
}

// Create takes over length and type and resizes the array before it rejects the type, so after the
// exception the object no longer describes its earlier window.
TEST(YSignalWindowTest, UnknownTypeThrowsAfterResizing) {
  for (int32_t type : {9, -1, 1000}) {
    YSignalWindow window;
    try {
      window.Create(16, type, false);
      ADD_FAILURE() << "no exception for type " << type;
    } catch (const YException& e) {
      EXPECT_EQ(testutil::S(e.message), "Unknown signal window type.");
      EXPECT_EQ(e.code, 0);
    }
    EXPECT_EQ(window.coefficients.count, 16);
    EXPECT_EQ(window.length, 16);
    EXPECT_EQ(window.type, type);
  }
  // Nothing to fill: no exception.
  YSignalWindow empty;
  empty.Create(0, 9, false);
  EXPECT_EQ(empty.coefficients.count, 0);
}

// The capacity is the next power of two, 128 for 100 and 16 for 10, and it shrinks as well as
// grows. Length 0 also clears the sum.
TEST(YSignalWindowTest, CapacityFollowsTheLengthBothWays) {
  YSignalWindow window;
  window.Create(100, kWindowHann, false);
  EXPECT_EQ(window.coefficients.capacity, 128);
  window.Create(10, kWindowHann, false);
  EXPECT_EQ(window.coefficients.capacity, 16);
  EXPECT_EQ(window.coefficients.count, 10);
  window.Create(0, kWindowHann, false);
  EXPECT_EQ(window.coefficients.capacity, 0);
  EXPECT_EQ(window.sum, 0.0f);
}

TEST(YSignalWindowTest, EnsureRebuildsOnlyForANewTypeOrLength) {
  YSignalWindow window;
  window.Ensure(8, kWindowHann, true);
  const float complementaryFirst = window.coefficients[0];
  EXPECT_EQ(complementaryFirst, 1.0f - window.coefficients[4]);
  // Ensure looks at type and length only, so a caller who needs the other form of the same window
  // has to use Create.
  window.Ensure(8, kWindowHann, false);  // the flag alone: kept
  EXPECT_EQ(window.coefficients[0], complementaryFirst);
  window.Ensure(8, kWindowBlackman, false);
  EXPECT_EQ(window.type, kWindowBlackman);
  // The first Blackman value, 0.42 - 0.5 + 0.08, is 0 only up to rounding.
  EXPECT_NEAR(window.coefficients[0], 0.0f, 1e-7);
  window.Ensure(16, kWindowBlackman, false);
  EXPECT_EQ(window.length, 16);
}

TEST(BesselI0Test, AgreesWithScipy) {
  // Relative 1e-7: the series stops once a term is below 1e-8 of the sum.
  const double xs[] = {0.0, 0.1, 1.0, 2.5, -4.0, 5.0, 10.0, 15.0, 17.77526, 20.0};
  std::string args;
  for (double x : xs) args += (args.empty() ? "" : ",") + std::to_string(x);
  const std::string out = testutil::RunReference("bessel_i0.py", {args});
  const std::vector<std::vector<double>> reference = ParseLines(out);
  ASSERT_EQ(reference.size(), 1u);
  ASSERT_EQ(reference[0].size(), std::size(xs));
  for (size_t i = 0; i < std::size(xs); ++i) {
    // to_string keeps six decimals, so x is read back from the same text the script gets and both
    // sides use one argument.
    const double x = std::stod(std::to_string(xs[i]));
    EXPECT_NEAR(BesselI0(x), reference[0][i], 1e-7 * reference[0][i]) << x;
  }
  EXPECT_EQ(BesselI0(0.0), 1.0);
}

// The result is a hundredth of the rate, rounded up: 44101 gives 441.01 and so 442, 22050 gives
// 220.5 and so 221, and a rate of 1 still gives one sample.
TEST(SamplesIn10msTest, RoundsUp) {
  struct Case {
    double rate;
    int32_t samples;
  };
  for (const Case& c : {Case{44100, 441}, Case{44101, 442}, Case{48000, 480}, Case{22050, 221},
                        Case{8000, 80}, Case{384000, 3840}, Case{0, 0}, Case{1, 1}}) {
    EXPECT_EQ(SamplesIn10ms(c.rate), c.samples) << c.rate;
  }
  // NaN and results too large for int32_t come back as INT32_MIN, a negative count that callers
  // must not use as a length.
  EXPECT_EQ(SamplesIn10ms(std::numeric_limits<double>::quiet_NaN()), INT32_MIN);
  EXPECT_EQ(SamplesIn10ms(1e300), INT32_MIN);
}

}  // namespace
