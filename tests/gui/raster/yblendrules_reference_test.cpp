// The 26 blend rules against an independent numpy model written from their definitions
// (tests/reference/blend_modes.py): every destination value, source value and weight at
// destination alpha 255, and at alphas 0 and 100 where the alpha changes the result, drawn
// through the drawer's pattern fill, byte for byte (compared through 64-bit digests).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "gui/raster/ydrawertoybitmap.h"
#include "reference_script.h"

namespace {

// Turns an index into a well-scattered 64-bit number; the unsigned products are meant to wrap. The
// reference must use the same function for its digests to agree.
uint64_t SplitMix(uint64_t index) {
  uint64_t z = index + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The pixel of value v in a pass: grey, or one function of v per channel.
uint32_t PassPixel(bool colour, uint32_t v, bool source) {
  // Copies v into the three colour bytes, so 100, which is 0x64, becomes 0x646464.
  if (!colour) return v * 0x010101u;
  // The factors are odd, so each channel still runs through all 256 values as v does. Source and
  // destination use different functions: v = 10 gives green 67 in the source and 73 in the
  // destination.
  const uint32_t g = source ? (v * 5 + 17) & 255 : (v * 7 + 3) & 255;
  const uint32_t r = source ? (v * 11 + 200) & 255 : (v * 13 + 101) & 255;
  return v | (g << 8) | (r << 16);
}

struct Job {
  std::string pass;
  int mode;
  int alpha;
  std::vector<int> weights;
};

// Used both for storing the reference's digests and for looking them up, so the two sides cannot
// differ in format.
std::string Key(const std::string& pass, int mode, int alpha, int k) {
  return pass + " " + std::to_string(mode) + " " + std::to_string(alpha) + " " + std::to_string(k);
}

TEST(BlendRulesReference, EveryModeMatchesTheNumpyModelByteForByte) {
  std::vector<int> all, some = {0, 1, 2, 63, 64, 127, 128, 129, 191, 254, 255};
  for (int k = 0; k < 256; ++k) all.push_back(k);
  std::vector<Job> jobs;
  for (int mode = 1; mode <= 26; ++mode) {
    // These three modes get all 256 weights at destination alphas 0 and 100 too; the others make
    // do with the eleven in some.
    const bool alphaMatters = mode == 12 || mode == 13 || mode == 17;
    jobs.push_back({"grey", mode, 255, all});
    for (const int alpha : {0, 100})
      jobs.push_back({"grey", mode, alpha, alphaMatters ? all : some});
    for (const int alpha : {0, 100, 255}) jobs.push_back({"colour", mode, alpha, some});
  }
  std::ostringstream input;
  for (const Job& job : jobs) {
    input << job.pass << ' ' << job.mode << ' ' << job.alpha;
    for (const int k : job.weights) input << ' ' << k;
    input << '\n';
  }
  std::map<std::string, uint64_t> expected;
  std::istringstream lines(testutil::RunReference("blend_modes.py", {}, input.str()));
  std::string pass;
  int mode, alpha, k;
  uint64_t digest;
  while (lines >> pass >> mode >> alpha >> k >> digest)
    expected[Key(pass, mode, alpha, k)] = digest;

  std::vector<uint64_t> weights(65536);
  // Each pixel position has its own factor, so two swapped results change the sum, which a plain
  // total would miss.
  for (uint64_t i = 0; i < 65536; ++i) weights[i] = SplitMix(i);
  YBitmap pattern({256, 256}), target({256, 256});
  YDrawerToYBitmap drawer(&target);
  int compared = 0;
  for (const Job& job : jobs) {
    const bool colour = job.pass == "colour";
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x)
        pattern.PixelAt(x, y) = PassPixel(colour, y, true) | 0xFF000000u;
    }
    std::vector<uint32_t> start(65536);
    for (int i = 0; i < 65536; ++i) {
      start[i] = PassPixel(colour, i & 255, false) | (static_cast<uint32_t>(job.alpha) << 24);
    }
    for (const int weight : job.weights) {
      // The previous weight has changed the target, so each fill starts from a fresh copy.
      std::copy(start.begin(), start.end(), target.GetPixels());
      drawer.PatBlt({0, 0, 255, 255}, &pattern, {0, 0, 255, 255}, static_cast<uint8_t>(weight),
                    job.mode);
      uint64_t sum = 0;
      for (uint64_t i = 0; i < 65536; ++i) sum += target.GetPixels()[i] * weights[i];
      const std::string key = Key(job.pass, job.mode, job.alpha, weight);
      // Stops before the lookup below, where operator[] would add a zero digest for a missing key
      // and raise the final size.
      ASSERT_EQ(expected.count(key), 1u) << key;
      EXPECT_EQ(sum, expected[key]) << "pass, mode, destination alpha, weight: " << key;
      ++compared;
    }
  }
  // Catches digests that the reference printed and no job asked for. The jobs make 311 comparisons
  // for an ordinary mode and 801 for each of the three special ones, 9556 in all.
  EXPECT_EQ(compared, static_cast<int>(expected.size()));
}

}  // namespace
