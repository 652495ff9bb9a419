/*
 * Checks that the double-precision FFT reuses its setup for an equal size, matches NumPy's packed
 * spectrum and restores its input, working in place.
 */
#include "algorithm/yfft64.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "reference_script.h"

namespace {

TEST(FFT64, SetSizeKeepsAnEqualSize) {
  YFFT64 fft;
  fft.SetSize(1024);
  EXPECT_EQ(fft.order, 10);
  const platform::FftSetupReal64* setup = fft.setup;
  ASSERT_NE(setup, nullptr);
  fft.SetSize(1024);
  EXPECT_EQ(fft.setup, setup);
  // The size is rounded down to a power of two: 1000 gives 512, order 9.
  fft.SetSize(1000);
  EXPECT_EQ(fft.order, 9);
  // Freeing also clears the caller's pointer, which makes the second call one on null.
  uint8_t* block = static_cast<uint8_t*>(platform::IppMalloc(16));
  FreeIppBuffer(block);
  EXPECT_EQ(block, nullptr);
  FreeIppBuffer(block);
}

TEST(FFT64, PackedSpectrumMatchesNumpy) {
  constexpr int32_t n = 64;
  std::vector<double> x(n);
  for (int32_t i = 0; i < n; ++i) x[i] = std::sin(0.3 * i * i) + 0.1 * i;
  const std::string out =
      testutil::RunReference("rfft_packed.py", {testutil::Join(x, ","), std::to_string(n)});
  const std::vector<double> reference = testutil::ParseLines(out)[0];
  ASSERT_EQ(reference.size(), static_cast<size_t>(n));
  YFFT64 fft;
  fft.SetSize(n);
  std::vector<double> data = x;
  fft.Forward(data.data());
  for (int32_t i = 0; i < n; ++i) EXPECT_NEAR(data[i], reference[i], 1e-12) << i;
  // Inverse includes the scaling, so the round trip needs no division by n.
  fft.Inverse(data.data());
  for (int32_t i = 0; i < n; ++i) EXPECT_NEAR(data[i], x[i], 1e-13) << i;
}

}  // namespace
