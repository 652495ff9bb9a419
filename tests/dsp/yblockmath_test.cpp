#include "dsp/yblockmath.h"

#include "dsp/kernels/ykernels.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Distance in units in the last place between two finite floats of the same sign.
int64_t UlpDistance(float a, float b) {
  int32_t ia, ib;
  std::memcpy(&ia, &a, 4);
  std::memcpy(&ib, &b, 4);
  if (ia < 0) ia = INT32_MIN - ia;
  if (ib < 0) ib = INT32_MIN - ib;
  return std::abs(int64_t{ia} - int64_t{ib});
}

// Both results the same special value, or finite and at most 2 ulp apart.
void ExpectClose(float got, float want, float input) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << input;
  } else if (!std::isfinite(want) || want == 0.0f) {
    EXPECT_EQ(got, want) << input;
  } else {
    EXPECT_LE(UlpDistance(got, want), 2) << input << " gives " << got << ", runtime " << want;
  }
}

// Distance in units in the last place between two finite doubles of the same sign.
int64_t DoubleUlps(double a, double b) {
  int64_t ia, ib;
  std::memcpy(&ia, &a, 8);
  std::memcpy(&ib, &b, 8);
  return ia > ib ? ia - ib : ib - ia;
}

// The same for doubles: specials exactly as the runtime gives them, the rest within 2 ulp.
void ExpectClose(double got, double want, double input) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << input;
  } else if (!std::isfinite(want) || want == 0.0) {
    EXPECT_EQ(got, want) << input;
  } else {
    EXPECT_LE(DoubleUlps(got, want), 2) << input << " gives " << got << ", runtime " << want;
  }
}

// Every block length up to a few vectors, so that the lanes, the tail and a special value in
// either are all reached; the block runs in place and out of place.
template <typename T, typename Block, typename Reference>
void CheckBlocks(const std::vector<T>& inputs, Block block, Reference reference) {
  for (size_t length : {size_t{1}, size_t{3}, size_t{4}, size_t{7}, inputs.size()}) {
    for (size_t start = 0; start + length <= inputs.size(); start += length) {
      std::vector<T> x(inputs.begin() + long(start), inputs.begin() + long(start + length));
      std::vector<T> out(length);
      block(out.data(), x.data(), int32_t(length));
      block(x.data(), x.data(), int32_t(length));
      for (size_t i = 0; i < length; ++i) {
        const T input = inputs[start + i];
        ExpectClose(out[i], reference(input), input);
        ExpectClose(x[i], reference(input), input);
      }
    }
  }
}

TEST(YBlockMath, LogMatchesTheRuntimeOverTheFloatRange) {
  std::vector<float> inputs;
  for (double e = -38.0; e <= 38.0; e += 0.0137) inputs.push_back(float(std::pow(10.0, e)));
  for (float x = 0.5f; x < 2.0f; x += 0.00091f) inputs.push_back(x);
  const float inf = std::numeric_limits<float>::infinity();
  for (float special : {0.0f, -0.0f, -1.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN(),
                        1e-40f, std::numeric_limits<float>::max(), 1.0f}) {
    inputs.insert(inputs.begin() + long(inputs.size() / 2), special);
    inputs.push_back(special);
  }
  CheckBlocks(inputs, LogFloats, [](float x) { return std::log(x); });
}

// The floored logarithm is the three passes it stands for, bit for bit, at every length (the
// grouping by four of the logarithm included): below the floor the floor's logarithm, NaN kept.
TEST(YBlockMath, FlooredLogIsTheFloorTheLogarithmAndTheProduct) {
  std::vector<float> inputs;
  for (double e = -20.0; e <= 3.0; e += 0.0731) inputs.push_back(float(std::pow(10.0, e)));
  const float inf = std::numeric_limits<float>::infinity();
  for (float special :
       {0.0f, -0.0f, -1.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN(), 1e-40f}) {
    inputs.insert(inputs.begin() + long(inputs.size() / 3), special);
    inputs.push_back(special);
  }
  const float floor = 1e-15f;
  const float scale = 8.68588924f;
  for (size_t length : {size_t{1}, size_t{3}, size_t{4}, size_t{7}, size_t{61}, inputs.size()}) {
    std::vector<float> want(inputs.begin(), inputs.begin() + long(length));
    for (float& v : want) v = v > floor || std::isnan(v) ? v : floor;
    LogFloats(want.data(), want.data(), int32_t(length));
    for (float& v : want) v *= scale;
    std::vector<float> got(inputs.begin(), inputs.begin() + long(length));
    FlooredLogFloats(got.data(), got.data(), int32_t(length), floor, scale);
    for (size_t i = 0; i < length; ++i) {
      EXPECT_TRUE(std::memcmp(&got[i], &want[i], sizeof(float)) == 0 ||
                  (std::isnan(got[i]) && std::isnan(want[i])))
          << inputs[i] << " at length " << length << " gives " << got[i] << ", the passes "
          << want[i];
    }
  }
}

TEST(YBlockMath, ExpMatchesTheRuntimeOverTheFloatRange) {
  std::vector<float> inputs;
  for (float x = -104.0f; x <= 90.0f; x += 0.0173f) inputs.push_back(x);
  for (float x = -1.0f; x <= 1.0f; x += 0.00071f) inputs.push_back(x);
  const float inf = std::numeric_limits<float>::infinity();
  for (float special : {0.0f, -0.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN(), 88.0f,
                        -87.0f, 88.5f, -87.5f, 1e-30f}) {
    inputs.insert(inputs.begin() + long(inputs.size() / 2), special);
    inputs.push_back(special);
  }
  CheckBlocks(inputs, ExpFloats, [](float x) { return std::exp(x); });
}

// The double e^x against the runtime's over the range the lanes take and beyond (where the
// runtime's function answers), in place and out of place, every length to a few vectors.
TEST(YBlockMath, ExpDoublesMatchesTheRuntime) {
  std::vector<double> inputs;
  for (double x = -745.0; x <= 710.0; x += 0.731) inputs.push_back(x);
  for (double x = -1.0; x <= 1.0; x += 0.000173) inputs.push_back(x);
  const double inf = std::numeric_limits<double>::infinity();
  for (double special : {0.0, -0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 700.0,
                         -700.0, 700.5, -700.5, 1e-300, 0.34657359027997264, -0.34657359027997264}) {
    inputs.insert(inputs.begin() + long(inputs.size() / 2), special);
    inputs.push_back(special);
  }
  CheckBlocks(inputs, ExpDoubles, [](double x) { return std::exp(x); });
}

}  // namespace

TEST(YBlockMath, ClipSamplesLimitsAndSilencesNotANumberInEveryLane) {
  constexpr float kLevel = 100000.0f;
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    float in;
    float out;
  };
  const Case cases[] = {{0.5f, 0.5f},          {kLevel, kLevel},     {100001.0f, kLevel},
                        {-3e5f, -kLevel},      {kInf, kLevel},       {-kInf, -kLevel},
                        {std::nanf(""), 0.0f}, {-0.0f, -0.0f},       {-kLevel, -kLevel},
                        {1e-40f, 1e-40f}};
  constexpr int32_t kCases = static_cast<int32_t>(sizeof(cases) / sizeof(cases[0]));
  // 37 samples: each case lands in both halves of the lane groups and in the scalar rest; with
  // the audio thread's flush mode as well, where a denormal sample must still pass unchanged.
  const unsigned int mode = _mm_getcsr();
  for (int32_t shift = 0; shift < 2 * kCases; ++shift) {
    _mm_setcsr(shift < kCases ? (mode & ~0x8040u) : (mode | 0x8040u));
    std::vector<float> x(37);
    for (int32_t i = 0; i < 37; ++i) x[i] = cases[(i + shift) % kCases].in;
    ClipSamples(x.data(), 37, kLevel);
    for (int32_t i = 0; i < 37; ++i) {
      const Case& c = cases[(i + shift) % kCases];
      uint32_t got = 0;
      uint32_t want = 0;
      std::memcpy(&got, &x[i], 4);
      std::memcpy(&want, &c.out, 4);
      EXPECT_EQ(got, want) << "input " << c.in << " at " << i << (shift < kCases ? "" : " flushing");
    }
  }
  _mm_setcsr(mode);
}

// Blocks of ordinary samples (a denormal among them) pass unchanged; one sample that needs the
// clip, at any place of the block (each lane group, each of the wide check's chains and the
// scalar rest), is clipped, and the samples around it keep their bits.
TEST(YBlockMath, ClipSamplesFindsALoneSampleToClipAnywhere) {
  constexpr float kLevel = 100000.0f;
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    float in;
    float out;
  };
  const Case cases[] = {{kLevel, kLevel}, {-2e5f, -kLevel}, {kInf, kLevel}, {std::nanf(""), 0.0f}};
  const unsigned int mode = _mm_getcsr();
  for (const bool flush : {false, true}) {
    _mm_setcsr(flush ? (mode | 0x8040u) : (mode & ~0x8040u));
    for (const int32_t n : {4, 16, 37, 259}) {
      std::vector<float> plain(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) plain[size_t(i)] = i % 5 == 2 ? 1e-40f : 0.01f * static_cast<float>(i - 17);
      std::vector<float> x = plain;
      ClipSamples(x.data(), n, kLevel);
      EXPECT_EQ(std::memcmp(x.data(), plain.data(), plain.size() * sizeof(float)), 0) << n << (flush ? " flushing" : "");
      for (const Case& c : cases) {
        for (int32_t at = 0; at < n; ++at) {
          x = plain;
          x[size_t(at)] = c.in;
          ClipSamples(x.data(), n, kLevel);
          std::vector<float> want = plain;
          want[size_t(at)] = c.out;
          EXPECT_EQ(std::memcmp(x.data(), want.data(), want.size() * sizeof(float)), 0)
              << "input " << c.in << " at " << at << " of " << n << (flush ? " flushing" : "");
        }
      }
    }
  }
  _mm_setcsr(mode);
}

// A NaN or an infinity of either sign, in each place of the block (each lane group and the
// scalar rest), is made 0 and every other sample keeps its bits: denormals, -0 and the largest
// finite floats among them, with and without the flush mode; a finite block is left as it is.
// The copying form gives the same samples in a buffer of its own (over whatever it held) and
// leaves its source as it was, and in place it is the plain form.
TEST(YBlockMath, ZeroNonFiniteSamplesZeroesOnlyNaNAndInfinity) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float specials[] = {std::nanf(""), -std::nanf(""), kInf, -kInf};
  const float ordinary[] = {0.25f, -0.0f, 1e-40f, -1e-40f, 3.40282347e+38f, -3.40282347e+38f, 1e30f};
  enum class Form { InPlace, Copy, CopyInPlace };
  // x's samples as the form leaves them; x itself must stay as it was when copied from.
  const auto run = [](Form form, std::vector<float>& x) {
    if (form == Form::InPlace) {
      ZeroNonFiniteSamples(x.data(), static_cast<int32_t>(x.size()));
    } else if (form == Form::CopyInPlace) {
      CopyFiniteSamples(x.data(), x.data(), static_cast<int32_t>(x.size()));
    } else {
      const std::vector<float> source = x;
      std::vector<float> out(x.size(), std::nanf(""));
      CopyFiniteSamples(out.data(), x.data(), static_cast<int32_t>(x.size()));
      EXPECT_TRUE(x.empty() || std::memcmp(x.data(), source.data(), x.size() * sizeof(float)) == 0);
      x = out;
    }
  };
  const unsigned int mode = _mm_getcsr();
  for (const Form form : {Form::InPlace, Form::Copy, Form::CopyInPlace}) {
    SCOPED_TRACE(static_cast<int>(form));
    for (const bool flush : {false, true}) {
      _mm_setcsr(flush ? (mode | 0x8040u) : (mode & ~0x8040u));
      for (const int32_t n : {0, 3, 16, 37, 70}) {
        std::vector<float> plain(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) plain[size_t(i)] = ordinary[size_t(i) % std::size(ordinary)];
        std::vector<float> x = plain;
        run(form, x);
        if (n > 0) {
          EXPECT_EQ(std::memcmp(x.data(), plain.data(), plain.size() * sizeof(float)), 0) << n << (flush ? " flushing" : "");
        }
        for (const float special : specials) {
          for (int32_t at = 0; at < n; ++at) {
            x = plain;
            x[size_t(at)] = special;
            if (at + 7 < n) x[size_t(at + 7)] = special;
            run(form, x);
            std::vector<float> want = plain;
            want[size_t(at)] = 0.0f;
            if (at + 7 < n) want[size_t(at + 7)] = 0.0f;
            EXPECT_EQ(std::memcmp(x.data(), want.data(), want.size() * sizeof(float)), 0)
                << special << " at " << at << " of " << n << (flush ? " flushing" : "");
          }
        }
      }
    }
  }
  _mm_setcsr(mode);
}

// The clip with its peak gives the samples and the peak of the clip followed by the peak
// meter, for blocks that need no clip and blocks with a sample past the level, a NaN or a
// denormal in each place, in blocks with and without samples after the whole vectors, from
// four start values (a NaN and -0 among them) and among denormals, with and without the flush
// mode.
TEST(YBlockMath, ClipSamplesPeakIsTheClipFollowedByThePeak) {
  const float specials[] = {0.25f, 100000.0f, -2e5f, std::numeric_limits<float>::infinity(), std::nanf(""), 1e-40f};
  const unsigned int mode = _mm_getcsr();
  for (const bool flush : {false, true}) {
    _mm_setcsr(flush ? (mode | 0x8040u) : (mode & ~0x8040u));
    for (const int32_t n : {0, 3, 8, 21, 70, 256}) {
      for (const float special : specials) {
        for (int32_t at = 0; at < n; at += 5) {
          // At the last scale every other sample is a denormal, which the flags may read as 0.
          for (const auto& [start, scale] : {std::pair{0.0f, 1.0f}, std::pair{0.5f, 1.0f}, std::pair{std::nanf(""), 1.0f},
                                             std::pair{-0.0f, 1.0f}, std::pair{0.0f, 1e-38f}}) {
            std::vector<float> want(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i) want[size_t(i)] = (0.03f * static_cast<float>(i % 11) - 0.1f) * scale;
            want[size_t(at)] = special;
            std::vector<float> got = want;
            ClipSamples(want.data(), n, 100000.0f);
            const float peak = PeakMagnitude(want.data(), n, start);
            const float measured = ClipSamplesPeak(got.data(), n, 100000.0f, start);
            EXPECT_EQ(std::memcmp(got.data(), want.data(), want.size() * sizeof(float)), 0)
                << special << " at " << at << " of " << n;
            EXPECT_EQ(std::memcmp(&measured, &peak, sizeof(float)), 0)
                << measured << " for " << peak << ", " << special << " at " << at << " of " << n << " at scale "
                << scale << (flush ? " flushing" : "");
          }
        }
      }
    }
  }
  _mm_setcsr(mode);
}

// The pair's clip gives the samples and the peak of ClipSamplesPeak of the left channel, then
// of the right from the peak that gave, with a sample past the level, a NaN, an infinity or a
// denormal in either channel or a whole lane of denormals in one, in blocks of whole vectors
// at every width and blocks with samples after them, from start values a NaN and -0 among
// them, with and without the flush mode.
TEST(YBlockMath, ClipPairPeakIsTheClipsOfBothChannelsInTurn) {
  const float specials[] = {0.25f, 100000.0f, -2e5f, -std::numeric_limits<float>::infinity(), std::nanf(""), 1e-40f};
  const float starts[] = {0.0f, 0.5f, std::nanf(""), -0.0f, 2.0f};
  const unsigned int mode = _mm_getcsr();
  for (const bool flush : {false, true}) {
    _mm_setcsr(flush ? (mode | 0x8040u) : (mode & ~0x8040u));
    for (const int32_t n : {5, 32, 64, 70, 256}) {
      for (const float special : specials) {
        for (const int32_t side : {0, 1}) {
          for (int32_t at = 0; at < n; at += 7) {
            // Scale 1e-38 makes every other sample a denormal; the lane case leaves one lane
            // of denormals among zeros.
            for (const int32_t shape : {0, 1, 2}) {
              std::vector<float> want[2];
              for (int32_t c = 0; c < 2; ++c) {
                want[c].resize(static_cast<size_t>(n));
                for (int32_t i = 0; i < n; ++i) {
                  const float v = 0.03f * static_cast<float>((i + 3 * c) % 11) - 0.1f;
                  want[c][size_t(i)] = shape == 0 ? v : shape == 1 ? v * 1e-38f : (i % 16 == 5 ? 1e-40f : 0.0f);
                }
              }
              want[side][size_t(at)] = special;
              for (const float start : starts) {
                std::vector<float> left = want[0];
                std::vector<float> right = want[1];
                std::vector<float> wantLeft = want[0];
                std::vector<float> wantRight = want[1];
                const float first = ClipSamplesPeak(wantLeft.data(), n, 100000.0f, start);
                const float peak = ClipSamplesPeak(wantRight.data(), n, 100000.0f, first);
                const float measured = ClipPairPeak(left.data(), right.data(), n, 100000.0f, start);
                const auto where = [&] {
                  return ::testing::Message() << special << " at " << at << " of " << n << " on side " << side
                                              << ", shape " << shape << ", start " << start
                                              << (flush ? " flushing" : "");
                };
                EXPECT_EQ(std::memcmp(left.data(), wantLeft.data(), left.size() * sizeof(float)), 0) << where();
                EXPECT_EQ(std::memcmp(right.data(), wantRight.data(), right.size() * sizeof(float)), 0) << where();
                EXPECT_EQ(std::memcmp(&measured, &peak, sizeof(float)), 0) << measured << " for " << peak << ", " << where();
              }
            }
          }
        }
      }
    }
  }
  _mm_setcsr(mode);
}

TEST(YBlockMath, PeakMagnitudeIsTheScalarChainsResult) {
  // The scalar chain is the reference: a NaN never wins, nor, while denormals count as zero,
  // a denormal; the largest magnitude sits in each lane group and in the rest in turn.
  const float specials[] = {std::nanf(""), -1e-40f, std::numeric_limits<float>::infinity(), -0.75f, 1e-40f};
  const unsigned int mode = _mm_getcsr();
  for (bool flush : {false, true}) {
    _mm_setcsr(flush ? (mode | 0x8040u) : (mode & ~0x8040u));
    for (int32_t n : {0, 3, 8, 21}) {
      for (int32_t at = 0; at < n; ++at) {
        for (float special : specials) {
          std::vector<float> x(static_cast<size_t>(n));
          for (int32_t i = 0; i < n; ++i) x[i] = 0.01f * static_cast<float>((i * 7) % 5) - 0.02f;
          x[at] = special;
          float want = 0.0f;
          for (float v : x) want = want < std::fabs(v) ? std::fabs(v) : want;
          const float got = PeakMagnitude(x.data(), n, 0.0f);
          EXPECT_TRUE(got == want) << got << " " << want << " n " << n << " at " << at << " " << special << " flush " << flush;
        }
      }
    }
    EXPECT_EQ(PeakMagnitude(nullptr, 0, 0.5f), 0.5f);
  }
  _mm_setcsr(mode);
}

// The angles of pairs on every side of both axes and the diagonals, of very different sizes,
// the signed zeros and the specials among them, against the runtime's atan2f: at most 1 ulp
// apart, and the signed zeros, pi and the specials exactly as it gives them.
TEST(YBlockMath, BinAnglesMatchTheRuntime) {
  std::vector<float> pairs;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float parts[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -3.0f, 1e-20f, -1e20f, 1e-40f, inf, -inf, nan};
  for (float re : parts) {
    for (float im : parts) pairs.insert(pairs.end(), {re, im});
  }
  for (int32_t i = 0; i < 4000; ++i) {
    const double a = 0.00157 * i * 3.999;
    const double r = std::pow(10.0, (i % 37) - 18.0);
    pairs.push_back(float(r * std::cos(a)));
    pairs.push_back(float(r * std::sin(a) * (i % 3 == 0 ? 1.0001 : 1.0)));
  }
  const int32_t n = int32_t(pairs.size() / 2);
  for (int32_t length : {1, 3, 7, n}) {
    for (int32_t start = 0; start + length <= n; start += length) {
      std::vector<float> angle(size_t(length), 9.0f);
      BinAngles(angle.data(), pairs.data() + 2 * start, length);
      for (int32_t k = 0; k < length; ++k) {
        const float re = pairs[size_t(2 * (start + k))];
        const float im = pairs[size_t(2 * (start + k) + 1)];
        const float want = std::atan2(im, re);
        if (std::isnan(want) || want == 0.0f) {
          EXPECT_EQ(std::isnan(angle[size_t(k)]), std::isnan(want)) << re << ", " << im;
          if (want == 0.0f) {
            EXPECT_EQ(std::signbit(angle[size_t(k)]), std::signbit(want)) << re << ", " << im;
          }
        } else {
          EXPECT_LE(UlpDistance(angle[size_t(k)], want), 1) << re << ", " << im << " gives " << angle[size_t(k)];
        }
      }
    }
  }
}

// A silent input's spectrum is all zero pairs, which the lanes leave: they get the runtime's
// angles to the bit in every sign combination, in whole vectors of zeros, beside other pairs
// and in the last short vector.
TEST(YBlockMath, BinAnglesOfZeroPairsAreTheRuntimesToTheBit) {
  const auto bits = [](float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
  };
  for (int32_t n : {1, 5, 16, 40, 67}) {
    for (int32_t kind = 0; kind < 3; ++kind) {
      std::vector<float> pairs;
      for (int32_t i = 0; i < n; ++i) {
        const bool other = kind == 2 && i % 7 == 3;
        const float re = other ? 0.25f : ((kind == 1 && (i & 1) != 0) ? -0.0f : 0.0f);
        const float im = other ? -0.5f : ((kind == 1 && (i & 2) != 0) ? -0.0f : 0.0f);
        pairs.insert(pairs.end(), {re, im});
      }
      std::vector<float> angle(size_t(n), 9.0f);
      std::vector<float> joined(size_t(n), 9.0f);
      std::vector<float> magnitude(size_t(n), 9.0f);
      BinAngles(angle.data(), pairs.data(), n);
      BinAnglesMagnitudes(joined.data(), magnitude.data(), pairs.data(), n);
      for (int32_t k = 0; k < n; ++k) {
        const float want = std::atan2(pairs[size_t(2 * k + 1)], pairs[size_t(2 * k)]);
        EXPECT_EQ(bits(angle[size_t(k)]), bits(want)) << "n " << n << " kind " << kind << " at " << k;
        EXPECT_EQ(bits(joined[size_t(k)]), bits(want)) << "n " << n << " kind " << kind << " at " << k;
      }
    }
  }
}

// The one pass gives the bits of the two, and the largest of its magnitudes the bits of
// PeakMagnitude's: every kind of pair the angles leave to the runtime,
// in the lanes and in the last short vector, at lengths about each width.
TEST(YBlockMath, BinAnglesMagnitudesGiveTheBitsOfBothPasses) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float parts[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -3.0f, 1e-20f, -1e20f, 1e-40f, 3e38f, inf, -inf, nan};
  std::vector<float> pairs;
  for (int32_t i = 0; i < 120; ++i) {
    pairs.push_back(float(std::cos(0.37 * i) * std::pow(10.0, (i % 9) - 4.0)));
    pairs.push_back(float(std::sin(0.37 * i)));
  }
  for (float re : parts) {
    for (float im : parts) pairs.insert(pairs.end(), {re, im});
  }
  const int32_t total = int32_t(pairs.size() / 2);
  const auto bits = [](float x) {
    uint32_t b;
    std::memcpy(&b, &x, 4);
    return b;
  };
  for (int32_t length : {1, 3, 4, 7, 8, 9, 15, 16, 17, 33, total}) {
    for (int32_t start = 0; start + length <= total; start += length) {
      const float* from = pairs.data() + 2 * start;
      std::vector<float> angle(size_t(length), 9.0f), magnitude(size_t(length), 9.0f);
      std::vector<float> wantAngle(size_t(length), 7.0f), wantMagnitude(size_t(length), 7.0f);
      const float peak = BinAnglesMagnitudes(angle.data(), magnitude.data(), from, length);
      BinAngles(wantAngle.data(), from, length);
      BinMagnitudes(wantMagnitude.data(), from, length);
      EXPECT_EQ(bits(peak), bits(PeakMagnitude(wantMagnitude.data(), length, 0.0f))) << length;
      for (int32_t k = 0; k < length; ++k) {
        SCOPED_TRACE(testing::Message() << from[2 * k] << ", " << from[2 * k + 1] << " of " << length);
        EXPECT_EQ(bits(angle[size_t(k)]), bits(wantAngle[size_t(k)]));
        EXPECT_EQ(bits(magnitude[size_t(k)]), bits(wantMagnitude[size_t(k)]));
      }
    }
  }
}

// A pair the vector lanes must leave to the runtime (a zero, subnormal, infinite or NaN part,
// x of 1, parts 2^58 or more apart) among pairs they take, at every place of a block, gives the
// bits it gives alone, and leaves those of its neighbours alone; with denormals flushed too.
TEST(YBlockMath, BinAnglesOfAPairDoNotDependOnItsPlace) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float tiny = std::numeric_limits<float>::denorm_min();
  const float least = std::numeric_limits<float>::min();
  const float most = std::numeric_limits<float>::max();
  const float far = std::ldexp(1.0f, 59);
  const float near = std::ldexp(1.0f, 57);
  const std::pair<float, float> odd[] = {
      {0.0f, 0.7f},   {-0.0f, 0.7f},  {0.7f, 0.0f},    {0.7f, -0.0f},   {tiny, 0.7f},      {-0.7f, 1e-39f},
      {1e-39f, 1e-39f}, {inf, 0.7f},  {0.7f, -inf},    {nan, 0.7f},     {0.7f, nan},       {1.0f, 0.3f},
      {1.0f, -2.0f},  {-1.0f, 0.3f},  {least, 0.7f},   {0.7f, least},   {most, 0.7f},      {0.7f, most},
      {far, 1.5f},    {1.5f, -far},   {1.0f / far, 1.9f}, {near, 1.9f}, {-1.9f, near},     {least, far * 4.0f},
      {most, least},  {3e-39f, 0.7f}, {-far * 2.0f, 1.9f / far}};
  const uint32_t mode = _mm_getcsr();
  for (const uint32_t flush : {0u, 0x8040u}) {
    _mm_setcsr((mode & ~0x8040u) | flush);
    std::vector<float> plain;
    for (int32_t k = 0; k < 16; ++k) plain.insert(plain.end(), {0.5f + 0.03f * k, k % 3 == 0 ? -0.4f : 0.9f});
    std::vector<float> plainAngles(16);
    BinAngles(plainAngles.data(), plain.data(), 16);
    for (const auto& [re, im] : odd) {
      const float alone[2] = {re, im};
      float want = 0.0f;
      BinAngles(&want, alone, 1);
      for (int32_t at = 0; at < 16; ++at) {
        std::vector<float> pairs = plain;
        pairs[size_t(2 * at)] = re;
        pairs[size_t(2 * at + 1)] = im;
        std::vector<float> angle(16);
        BinAngles(angle.data(), pairs.data(), 16);
        for (int32_t k = 0; k < 16; ++k) {
          const float expected = k == at ? want : plainAngles[size_t(k)];
          EXPECT_EQ(std::memcmp(&angle[size_t(k)], &expected, 4), 0)
              << re << ", " << im << " at " << at << " bin " << k << " gives " << angle[size_t(k)] << " not "
              << expected << " flush " << flush;
        }
      }
    }
  }
  _mm_setcsr(mode);
}

// Magnitudes of pairs of every size against the runtime's hypot (2 ulp where the squares stay
// normal), the scaled magnitudes exactly as the magnitudes' products, and the pairs scaled by
// their gains exactly as the products, in place too.
TEST(YBlockMath, PairMagnitudesAndScaledPairsMatchTheScalarSteps) {
  std::vector<float> pairs;
  const float parts[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -3.0f, 1e-15f, -1e15f};
  for (float re : parts) {
    for (float im : parts) pairs.insert(pairs.end(), {re, im});
  }
  for (int32_t i = 0; i < 1000; ++i) {
    const double r = std::pow(10.0, (i % 23) - 11.0);
    pairs.push_back(float(r * std::cos(0.01 * i)));
    pairs.push_back(float(r * std::sin(0.01 * i)));
  }
  const int32_t n = int32_t(pairs.size() / 2);
  std::vector<float> gain(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) gain[size_t(k)] = k % 5 == 0 ? 0.0f : 0.37f * float(k % 11) - 1.5f;
  for (int32_t length : {1, 3, 7, n}) {
    for (int32_t start = 0; start + length <= n; start += length) {
      const float* p = pairs.data() + 2 * start;
      std::vector<float> magnitude(size_t(length), 9.0f);
      PairMagnitudes(magnitude.data(), p, length);
      const float normalise = 0.0220970869f * float(1 + start % 3);
      std::vector<float> scaledMagnitude(size_t(length), 9.0f);
      PairMagnitudesScaled(scaledMagnitude.data(), p, length, normalise);
      std::vector<float> scaled(size_t(2 * length));
      ScalePairs(scaled.data(), p, gain.data() + start, length);
      std::vector<float> inPlace(p, p + 2 * length);
      ScalePairs(inPlace.data(), inPlace.data(), gain.data() + start, length);
      for (int32_t k = 0; k < length; ++k) {
        const float re = p[2 * k];
        const float im = p[2 * k + 1];
        const float want = std::hypot(re, im);
        if (want == 0.0f) {
          EXPECT_EQ(magnitude[size_t(k)], 0.0f) << re << ", " << im;
        } else {
          EXPECT_LE(UlpDistance(magnitude[size_t(k)], want), 2) << re << ", " << im;
        }
        EXPECT_EQ(scaledMagnitude[size_t(k)], magnitude[size_t(k)] * normalise) << re << ", " << im;
        const float g = gain[size_t(start + k)];
        for (int32_t part = 0; part < 2; ++part) {
          EXPECT_EQ(scaled[size_t(2 * k + part)], p[2 * k + part] * g);
          EXPECT_EQ(inPlace[size_t(2 * k + part)], p[2 * k + part] * g);
        }
      }
    }
  }
}

// The band shares against the sums and exponentials taken one level at a time: every band
// count, levels on both sides of every edge and far past them (where the exponentials leave
// the lanes' range), NaN, and a slope of 0, whose terms are 0 x infinity (-6 dB each).
TEST(YBlockMath, BandSharesAreTheSoftBandsScaledToOne) {
  const double upper[3] = {-40.0, -20.0, -6.0};
  const double lower[3] = {-50.0, -30.0, -16.0};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> levels = {nan, inf, -inf, -6000.0f, 6000.0f};
  for (int32_t i = 0; i < 140; ++i) levels.push_back(-120.0f + float(i));
  const int32_t n = int32_t(levels.size());
  for (int32_t bands : {1, 2, 4}) {
    for (double slope : {1.35, 10.0, 0.0}) {
      const double* u = upper;
      const double* l = lower;
      // The edges a slope of 0 gives: split + 6 / 0 and split - 6 / 0.
      const double above[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
      const double below[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
      if (slope == 0.0) u = above, l = below;
      std::vector<float> gains(size_t(bands * n), 9.0f);
      BandShares(gains.data(), levels.data(), u, l, n, bands, slope, 0.115129254758358);
      for (int32_t k = 0; k < n; ++k) {
        double e[4];
        double sum = 0.0;
        for (int32_t d = 0; d < bands; ++d) {
          double g = 0.0;
          for (int32_t j = 0; j + 1 < bands; ++j) {
            const double x = j < d ? (levels[size_t(k)] - u[j]) * slope : (l[j] - levels[size_t(k)]) * slope;
            g += std::isnan(x) ? -6.0 : std::min(x, 0.0);
          }
          e[d] = std::exp(g * 0.115129254758358);
          sum += e[d];
        }
        for (int32_t d = 0; d < bands; ++d) {
          const double want = sum > 0.0 ? e[d] / sum : e[d];
          EXPECT_NEAR(gains[size_t(d * n + k)], want, 1e-6 * want + 1e-30)
              << bands << " bands, slope " << slope << ", level " << levels[size_t(k)] << ", band " << d;
        }
      }
    }
  }
}

// The shares into rows of their own are BandShares' rows bit for bit, whichever rows are left
// out (a left-out band still counts in the others' sum, and its row is not touched): every
// band count with a build of its own and one without, lengths with and without a tail of
// fewer than four, levels in the fades, far past them and NaN.
TEST(YBlockMath, BandShareRowsAreTheSharesOfTheRowsAsked) {
  const double upper[5] = {-80.0, -40.0, -20.0, -6.0, 0.0};
  const double lower[5] = {-90.0, -50.0, -30.0, -16.0, -10.0};
  std::vector<float> levels = {std::numeric_limits<float>::quiet_NaN(), -6000.0f, 6000.0f};
  for (int32_t i = 0; i < 300; ++i) levels.push_back(-130.0f + 0.47f * float(i));
  struct Case {
    int32_t bands;
    uint32_t written;  // bit d: band d's row is asked for
  };
  const Case cases[] = {{1, 1u}, {2, 1u}, {2, 2u}, {2, 3u}, {3, 5u}, {3, 2u}, {4, 8u}, {4, 15u}, {6, 0x22u}, {6, 0x3Fu}};
  for (const Case& c : cases) {
    for (const int32_t n : {int32_t(levels.size()), 128, 21, 3}) {
      SCOPED_TRACE(std::to_string(c.bands) + " bands, rows " + std::to_string(c.written) + ", n " + std::to_string(n));
      std::vector<float> all(size_t(c.bands * n), 9.0f);
      BandShares(all.data(), levels.data(), upper, lower, n, c.bands, 1.35, 0.115129254758358);
      std::vector<std::vector<float>> own(size_t(c.bands), std::vector<float>(size_t(n), -3.0f));
      float* rows[16] = {};
      for (int32_t d = 0; d < c.bands; ++d) rows[d] = ((c.written >> d) & 1) != 0 ? own[size_t(d)].data() : nullptr;
      BandShareRows(rows, levels.data(), upper, lower, n, c.bands, 1.35, 0.115129254758358);
      for (int32_t d = 0; d < c.bands; ++d) {
        if (rows[d] == nullptr) {
          EXPECT_EQ(own[size_t(d)], std::vector<float>(size_t(n), -3.0f)) << "band " << d;
        } else {
          EXPECT_EQ(std::memcmp(own[size_t(d)].data(), all.data() + size_t(d * n), sizeof(float) * size_t(n)), 0)
              << "band " << d;
        }
      }
    }
  }
}

// Sines and cosines over a few hundred turns either way, and beyond the lanes' range, in place
// and out of place: within 2 ulp of the runtime's, or 2^-60 where the value is near zero.
TEST(YBlockMath, SineCosineDoublesMatchTheRuntime) {
  std::vector<double> inputs;
  for (double x = -2000.0; x <= 2000.0; x += 0.0731) inputs.push_back(x);
  const double inf = std::numeric_limits<double>::infinity();
  for (double special : {0.0, -0.0, 1.5707963267948966, -3.141592653589793, 1048576.0, 1048577.5, 1e300, inf,
                         -inf, std::numeric_limits<double>::quiet_NaN(), 1e-310}) {
    inputs.insert(inputs.begin() + long(inputs.size() / 2), special);
    inputs.push_back(special);
  }
  const auto close = [](double got, double want) {
    if (std::isnan(want)) return std::isnan(got);
    return DoubleUlps(got, want) <= 2 || std::fabs(got - want) <= 0x1p-60;
  };
  for (size_t length : {size_t{1}, size_t{3}, size_t{7}, inputs.size()}) {
    for (size_t start = 0; start + length <= inputs.size(); start += length) {
      std::vector<double> x(inputs.begin() + long(start), inputs.begin() + long(start + length));
      std::vector<double> sine(length);
      std::vector<double> cosine(length);
      SineCosineDoubles(sine.data(), cosine.data(), x.data(), int32_t(length));
      SineCosineDoubles(x.data(), cosine.data(), x.data(), int32_t(length));
      for (size_t i = 0; i < length; ++i) {
        const double v = inputs[start + i];
        EXPECT_TRUE(close(sine[i], std::sin(v))) << v << " gives " << sine[i];
        EXPECT_TRUE(close(x[i], std::sin(v))) << v << " in place gives " << x[i];
        EXPECT_TRUE(close(cosine[i], std::cos(v))) << v << " gives " << cosine[i];
      }
    }
  }
  double s = 1;
  double c = 0;
  const double minusZero = -0.0;
  SineCosineDoubles(&s, &c, &minusZero, 1);
  EXPECT_TRUE(s == 0.0 && std::signbit(s));
  EXPECT_EQ(c, 1.0);
}

// The double logarithm over the whole range and its specials, within 2 ulp of std::log.
TEST(YBlockMath, LogDoublesMatchesTheRuntime) {
  std::vector<double> inputs;
  for (double e = -307.0; e <= 307.0; e += 0.0619) inputs.push_back(std::pow(10.0, e));
  for (double x = 0.5; x < 2.0; x += 0.000137) inputs.push_back(x);
  const double inf = std::numeric_limits<double>::infinity();
  for (double special : {0.0, -0.0, -1.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 1e-310,
                         std::numeric_limits<double>::max(), 1.0, 2.3283064365386963e-10}) {
    inputs.insert(inputs.begin() + long(inputs.size() / 2), special);
    inputs.push_back(special);
  }
  CheckBlocks(inputs, LogDoubles, [](double x) { return std::log(x); });
}

// The rounding the draws and the crusher take instead of nearbyint: the same whole number, ties
// to even, below 2^51, and past it (infinities too) the same after a clamp to the 32-bit range.
TEST(YBlockMath, RoundToEvenIsNearbyintBelowTwoToTheFiftyOne) {
  for (double x : {0.0, 0.49999999999999994, 0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 3.7, -3.7, 123456.5, 1e15 + 0.5,
                   2251799813685247.5, -2251799813685247.5}) {
    EXPECT_EQ(RoundToEven(x), std::nearbyint(x)) << x;
  }
  const auto clamped = [](double v) { return std::clamp(v, -2147483648.0, 2147483647.0); };
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {2251799813685248.5, 4503599627370497.0, 1e300, -1e300, -6755399441055745.0, inf, -inf}) {
    EXPECT_EQ(clamped(RoundToEven(x)), clamped(std::nearbyint(x))) << x;
  }
  EXPECT_TRUE(std::isnan(RoundToEven(std::numeric_limits<double>::quiet_NaN())));
}

// The frequencies against the phase vocoder's own steps: the phase step beyond k x advance,
// the truncated count of half turns in it plus one, halved, taken off as whole turns; steps
// at odd multiples of pi (where the count changes), of 1e15 and beyond, and the specials.
// The magnitudes against the root formed in double precision, including pairs whose squares
// a float could not hold.
TEST(YBlockMath, BinFrequenciesAndMagnitudesFollowTheirScalarSteps) {
  constexpr double kPi = 3.14159265358979323846;
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> steps = {0.0, -0.0, kPi, -kPi, 3 * kPi, -3 * kPi, 5 * kPi + 1e-9, 0.25, -2.5, 1e15, -1e15,
                               9.9e14, inf, -inf, std::numeric_limits<double>::quiet_NaN()};
  for (int32_t i = 0; i < 300; ++i) steps.push_back(std::sin(i * 1.7) * (i % 5 == 0 ? 1e6 : 40.0));
  const int32_t n = static_cast<int32_t>(steps.size());
  struct Frame {
    int32_t first;
    double advance;
    double binWidth;
  } frames[] = {{0, kPi / 2, 23.4375}, {1, 0.061359231515425647, 5.859375}, {2047, 2 * kPi * 480 / 4096, 11.71875}};
  for (const Frame& f : frames) {
    std::vector<float> phase(static_cast<size_t>(n));
    std::vector<double> previous(static_cast<size_t>(n));
    std::vector<double> want(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      const int32_t k = f.first + i;
      phase[size_t(i)] = static_cast<float>(std::cos(i * 0.37) * 3);
      // The previous phase that gives the step wanted.
      previous[size_t(i)] = phase[size_t(i)] - steps[size_t(i)] - k * f.advance;
      const double d = phase[size_t(i)] - (previous[size_t(i)] + k * f.advance);
      double wrapped = std::numeric_limits<double>::quiet_NaN();
      if (std::fabs(d) < 1e15) {
        const int64_t turns = (static_cast<int64_t>(std::fabs(d) / kPi) + 1) / 2;
        wrapped = d <= 0 ? d + 2 * kPi * static_cast<double>(turns) : d - 2 * kPi * static_cast<double>(turns);
      }
      want[size_t(i)] = (wrapped / f.advance + k) * f.binWidth;
    }
    for (int32_t length : {1, 5, n}) {
      for (int32_t start = 0; start + length <= n; start += length) {
        std::vector<double> before(previous.begin() + start, previous.begin() + start + length);
        std::vector<double> frequency(size_t(length), -1.0);
        BinFrequencies(frequency.data(), before.data(), phase.data() + start, length, f.first + start, f.advance,
                       f.binWidth);
        for (int32_t i = 0; i < length; ++i) {
          const double w = want[size_t(start + i)];
          EXPECT_TRUE(frequency[size_t(i)] == w || (std::isnan(w) && std::isnan(frequency[size_t(i)])))
              << "step " << steps[size_t(start + i)] << " gives " << frequency[size_t(i)] << ", not " << w;
          EXPECT_EQ(before[size_t(i)], double(phase[size_t(start + i)]));
        }
      }
    }
  }
  const float finf = std::numeric_limits<float>::infinity();
  std::vector<float> pairs = {3.0f, 4.0f, 0.0f, -0.0f, 1e30f, -1e30f, 3e-39f, 1e-45f, finf, 1.0f, std::nanf(""), 2.0f,
                              -5.0f, 12.0f};
  for (int32_t i = 0; i < 101; ++i) pairs.insert(pairs.end(), {std::sin(i * 0.9f) * 7.0f, std::cos(i * 1.3f) * 0.01f});
  const int32_t m = static_cast<int32_t>(pairs.size() / 2);
  std::vector<float> magnitude(size_t(m), -1.0f);
  BinMagnitudes(magnitude.data(), pairs.data(), m);
  for (int32_t k = 0; k < m; ++k) {
    const double re = pairs[size_t(2 * k)];
    const double im = pairs[size_t(2 * k + 1)];
    const float w = static_cast<float>(std::sqrt(re * re + im * im));
    EXPECT_TRUE(magnitude[size_t(k)] == w || (std::isnan(w) && std::isnan(magnitude[size_t(k)]))) << re << ", " << im;
  }
  EXPECT_EQ(magnitude[0], 5.0f);
  EXPECT_EQ(magnitude[2], static_cast<float>(std::sqrt(2.0) * 1e30));
}

// The transformer frame's sums, products, cells and whole slots against their scalar steps, at every length
// around the groups the lanes take (the table's build at this machine's width).
// A stand-in for the smearing's edge steps: a row of three from the draw's group of four (as
// far as its eight's count reaches) and its cell, so that the wrong draws, place or count
// handed to it would read another row.
namespace {
int32_t EdgeRowStandIn(void*, const uint32_t* draws, int32_t j, int32_t m, int32_t cell) {
  uint32_t mixed = static_cast<uint32_t>(-1 - cell) * 2654435761u;
  for (int32_t k = j & ~3; k < std::min((j & ~3) + 4, m); ++k) mixed = (mixed ^ draws[k]) * 16777619u;
  return static_cast<int32_t>(mixed % 3u);
}
}  // namespace

TEST(YBlockMath, FrameSumsProductsCellsAndSlotsFollowTheirScalarSteps) {
  std::vector<float> pairs;
  for (int32_t i = 0; i < 300; ++i) {
    const double r = std::pow(10.0, (i % 13) - 6.0);
    pairs.push_back(float(r * std::cos(0.7 * i)));
    pairs.push_back(float(r * std::sin(0.7 * i)));
  }
  const int32_t most = int32_t(pairs.size() / 2);
  for (int32_t n : {0, 1, 2, 4, 5, 6, 9, 12, 13, 31, most}) {
    SCOPED_TRACE(n);
    double sums[12];
    const int32_t end = LagProductSums(sums, pairs.data(), n);
    // The groups of four bins k .. k + 3 while k + 4 < n.
    int32_t groupsEnd = 1;
    while (groupsEnd + 4 < n) groupsEnd += 4;
    double want[12] = {};
    for (int32_t k = 1; k < groupsEnd; ++k) {
      const int32_t p = (k - 1) % 4;
      const double a = pairs[size_t(2 * k)], b = pairs[size_t(2 * k + 1)];
      const double c = pairs[size_t(2 * k + 2)], d = pairs[size_t(2 * k + 3)];
      want[p] += a * a + b * b;
      want[4 + p] += c * a + d * b;
      want[8 + p] += d * a - c * b;
    }
    EXPECT_EQ(end, groupsEnd);
    for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(sums[i], want[i]) << i;

    const size_t count = static_cast<size_t>(n);
    std::vector<double> magnitude(count), cosine(count), sine(count);
    for (int32_t i = 0; i < n; ++i) {
      magnitude[size_t(i)] = i % 7 == 0 ? 0.0 : 1e3 * std::fabs(pairs[size_t(2 * i)]);
      cosine[size_t(i)] = std::cos(0.3 * i);
      sine[size_t(i)] = std::sin(0.3 * i);
    }
    std::vector<float> out(pairs.begin(), pairs.begin() + 2 * n);
    AddPolarPairs(out.data(), magnitude.data(), cosine.data(), sine.data(), n);
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(out[size_t(2 * i)], pairs[size_t(2 * i)] + float(magnitude[size_t(i)] * cosine[size_t(i)]));
      EXPECT_EQ(out[size_t(2 * i + 1)], pairs[size_t(2 * i + 1)] + float(magnitude[size_t(i)] * sine[size_t(i)]));
    }

    // The dry share's product and, where a bin was taken (magnitude above 0), its rotated pair;
    // any other adds +0, which leaves a value but turns -0 into +0, whatever its pair holds (a
    // NaN included). In place over the dry values, and into a copy alike.
    std::vector<double> takenMagnitude(count);
    std::vector<float> takenPairs(2 * count);
    for (int32_t i = 0; i < n; ++i) {
      takenMagnitude[size_t(i)] = i % 4 == 0 ? 0.0 : i % 4 == 1 ? -1.0 : i % 4 == 2 ? std::nan("") : 0.5 * i;
      if (i % 9 == 4) takenMagnitude[size_t(i)] = 1.0;
      takenPairs[size_t(2 * i)] = i % 4 == 0 && i % 9 != 4 ? std::nanf("") : float(0.3 * i - 2.0);
      takenPairs[size_t(2 * i + 1)] = float(1e-3 * i);
    }
    std::vector<float> added(pairs.begin(), pairs.begin() + 2 * n);
    if (n > 1) added[2] = -0.0f;
    const std::vector<float> before(added);
    std::vector<float> copied(size_t(2 * n), 5.0f);
    const float dryScale = 0.75f;
    AddTakenPairs(added.data(), copied.data(), added.data(), dryScale, takenMagnitude.data(), takenPairs.data(), n);
    for (int32_t i = 0; i < n; ++i) {
      const bool taken = takenMagnitude[size_t(i)] > 0;
      for (int32_t part = 0; part < 2; ++part) {
        const size_t j = size_t(2 * i + part);
        const float product = before[j] * dryScale;
        EXPECT_EQ(added[j], product + (taken ? takenPairs[j] : 0.0f)) << i;
      }
    }
    if (n > 0) EXPECT_EQ(std::memcmp(copied.data(), added.data(), sizeof(float) * size_t(2 * n)), 0);
    if (n > 1) {
      EXPECT_FALSE(std::signbit(added[2]));
    }

    // Where the moved magnitude is the larger, a bin takes it, its phase plus the turn and its
    // pair rotated by (c, s); elsewhere all four keep their values.
    std::vector<float> moved(count), movedPhase(count);
    std::vector<double> held(count), heldPhase(count, 9.0), re(count, 7.0), im(count, 7.0);
    for (int32_t i = 0; i < n; ++i) {
      moved[size_t(i)] = std::fabs(pairs[size_t(2 * i)]);
      movedPhase[size_t(i)] = float(0.1 * i);
      held[size_t(i)] = i % 3 == 0 ? 1e30 : 0.0;
    }
    MoveLouderPairs(held.data(), heldPhase.data(), re.data(), im.data(), moved.data(), movedPhase.data(), pairs.data(),
                    2.0, 0.5, 0.6, -0.8, n);
    for (int32_t i = 0; i < n; ++i) {
      const double x = pairs[size_t(2 * i)], y = pairs[size_t(2 * i + 1)];
      const bool taken = moved[size_t(i)] * 2.0 > (i % 3 == 0 ? 1e30 : 0.0);
      EXPECT_EQ(held[size_t(i)], taken ? moved[size_t(i)] * 2.0 : (i % 3 == 0 ? 1e30 : 0.0)) << i;
      EXPECT_EQ(heldPhase[size_t(i)], taken ? movedPhase[size_t(i)] + 0.5 : 9.0) << i;
      EXPECT_EQ(re[size_t(i)], taken ? x * 0.6 - y * -0.8 : 7.0) << i;
      EXPECT_EQ(im[size_t(i)], taken ? x * -0.8 + y * 0.6 : 7.0) << i;
    }

    // A list of moves, some over the same bins as others, makes them in its order: as many
    // single moves would, each meeting what the earlier ones left.
    std::vector<int32_t> moves;
    std::vector<double> levels, turns, cosines, sines;
    for (int32_t i = 0; i < 41 && n > 0; ++i) {
      const int32_t span = 1 + (i * 5) % std::min(n, 11);
      moves.insert(moves.end(), {(i * 5) % (n - span + 1), (i * 7 + 2) % (n - span + 1), span});
      levels.push_back(0.5 + 0.25 * (i % 7));
      turns.push_back(0.3 * i - 2.0);
      cosines.push_back(std::cos(0.7 * i));
      sines.push_back(std::sin(0.7 * i));
    }
    // Its rotated pairs are those values rounded to float, side by side, and a bin that no move
    // takes keeps what its pair held.
    const int32_t moveCount = static_cast<int32_t>(levels.size());
    std::vector<double> listHeld(held), listPhase(heldPhase);
    std::vector<float> listRotated(2 * count);
    for (int32_t i = 0; i < n; ++i) {
      listRotated[size_t(2 * i)] = float(re[size_t(i)]);
      listRotated[size_t(2 * i + 1)] = float(im[size_t(i)]);
    }
    MoveLouderPairList(listHeld.data(), listPhase.data(), listRotated.data(), moved.data(), movedPhase.data(),
                       pairs.data(), moves.data(), levels.data(), turns.data(), cosines.data(), sines.data(),
                       moveCount);
    for (int32_t i = 0; i < moveCount; ++i) {
      const int32_t t = moves[size_t(3 * i)], s = moves[size_t(3 * i + 1)];
      const double level = levels[size_t(i)];
      MoveLouderPairs(held.data() + t, heldPhase.data() + t, re.data() + t, im.data() + t, moved.data() + s,
                      movedPhase.data() + s, pairs.data() + 2 * s, level, turns[size_t(i)], level * cosines[size_t(i)],
                      level * sines[size_t(i)], moves[size_t(3 * i + 2)]);
    }
    EXPECT_EQ(listHeld, held);
    EXPECT_EQ(listPhase, heldPhase);
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(listRotated[size_t(2 * i)], float(re[size_t(i)])) << i;
      EXPECT_EQ(listRotated[size_t(2 * i + 1)], float(im[size_t(i)])) << i;
    }

    std::vector<uint32_t> draws(count);
    for (int32_t i = 0; i < n; ++i) {
      draws[size_t(i)] = i % 5 == 0 ? 4294967295u : i % 5 == 1 ? 0x80000000u : uint32_t(2654435761u * uint32_t(i));
    }
    std::vector<int32_t> table(1024);
    for (int32_t i = 0; i < 1024; ++i) table[size_t(i)] = i % 3 == 0 ? -1 : i / 37;
    std::vector<int32_t> cells(count, 99);
    std::vector<uint32_t> edges(size_t(n + 31) / 32, 0xA5A5A5A5u);
    DrawCells(cells.data(), edges.data(), draws.data(), table.data(), n, 22);
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t d = draws[size_t(i)] == 4294967295u ? 0u : draws[size_t(i)];
      EXPECT_EQ(cells[size_t(i)], table[d >> 22]) << i;
    }
    // One bit a cell, set where it is negative, and none past the last cell.
    for (int32_t word = 0; word < (n + 31) / 32; ++word) {
      uint32_t expected = 0;
      for (int32_t b = 0; b < 32 && 32 * word + b < n; ++b) expected |= uint32_t(cells[size_t(32 * word + b)] < 0) << b;
      EXPECT_EQ(edges[size_t(word)], expected) << word;
    }
    // d x top / 2^32 is exact in double precision, and nearbyint rounds it to even.
    for (int32_t top : {1, 7, 12, 2097152}) {
      std::vector<int32_t> slots(count, -5);
      WholeSlots(slots.data(), draws.data(), n, top);
      for (int32_t i = 0; i < n; ++i) {
        const uint32_t d = draws[size_t(i)] == 4294967295u ? 0u : draws[size_t(i)];
        EXPECT_EQ(slots[size_t(i)], int32_t(std::nearbyint(double(d) * top / 4294967296.0))) << i << " " << top;
      }
    }
    // The smearing's reads from three rows of one block at an offset, rows a few floats longer
    // than the reads apart, into a separate output and into the row the draws read too, whose
    // elements are each read before they are written.
    constexpr int32_t kAt = 5;
    const int32_t stride = kAt + n + 3;
    std::vector<float> rows(size_t(3 * stride));
    for (int32_t r = 0; r < 3; ++r) {
      for (int32_t i = 0; i < stride; ++i) rows[size_t(r * stride + i)] = float(0.25 * i - 3.0 * double(r)) + 0.1f;
    }
    std::vector<float> input(size_t(kAt + n));
    for (int32_t i = 0; i < kAt + n; ++i) input[size_t(i)] = pairs[size_t(i)];
    std::vector<int32_t> picked(count);
    for (int32_t i = 0; i < n; ++i) picked[size_t(i)] = int32_t((draws[size_t(i)] >> 7) % 3);
    const float kept = 1 - 0.6f;
    std::vector<float> expected(size_t(kAt + n), -7.0f);
    for (int32_t i = 0; i < n; ++i) {
      expected[size_t(kAt + i)] = input[size_t(kAt + i)] * kept + rows[size_t(picked[size_t(i)] * stride + kAt + i)] * 0.6f;
    }
    std::vector<float> mixed(size_t(kAt + n), -7.0f);
    MixDrawnRows(mixed.data(), input.data(), rows.data(), stride, picked.data(), kAt, n, kept, 0.6f);
    EXPECT_EQ(mixed, expected);
    for (int32_t i = 0; i < kAt; ++i) expected[size_t(i)] = rows[size_t(stride + i)];
    std::vector<float> after = rows;
    std::copy(expected.begin(), expected.end(), after.begin() + stride);
    MixDrawnRows(rows.data() + stride, input.data(), rows.data(), stride, picked.data(), kAt, n, kept, 0.6f);
    EXPECT_EQ(rows, after);
    // The generator's draws straight to their rows and reads, as the draws, the bounds of two
    // edges (a draw between an edge's possible and sure bounds through the edge, which sees
    // the draws of its eight and the sure count), the cells (the negative ones through the
    // edge) or whole slots, and the reads give them one after another.
    std::vector<int32_t> cellRows(64);
    for (int32_t i = 0; i < 64; ++i) cellRows[size_t(i)] = i % 4 == 0 ? -1 - i / 4 : i % 3;
    const int32_t bounds[4] = {-(1 << 30), 1 << 30, -(1 << 30) - (1 << 26), (1 << 30) - (1 << 26)};
    const uint64_t from = 0x123456789ABCull;
    std::vector<uint32_t> drawn(count);
    const uint64_t last = GeneratorDraws(drawn.data(), from, n);
    for (const char* choice : {"bounds", "cells", "whole"}) {
      const bool bounded = choice[0] == 'b';
      const int32_t* cellTable = choice[0] == 'c' ? cellRows.data() : nullptr;
      std::vector<int32_t> slots(count);
      if (bounded) {
        for (int32_t i = 0; i < n; ++i) {
          const int32_t o = static_cast<int32_t>((drawn[size_t(i)] == 4294967295u ? 0u : drawn[size_t(i)]) ^ 0x80000000u);
          const int32_t sure = int32_t(o > bounds[0]) + int32_t(o > bounds[1]);
          const int32_t may = int32_t(o > bounds[2]) + int32_t(o > bounds[3]);
          const int32_t eight = i & ~7;
          slots[size_t(i)] = sure == may ? sure
                                         : EdgeRowStandIn(nullptr, drawn.data() + eight, i - eight,
                                                          std::min(8, n - eight), -1 - sure);
        }
      } else if (cellTable != nullptr) {
        for (int32_t i = 0; i < n; ++i) {
          const int32_t cell = cellTable[(drawn[size_t(i)] == 4294967295u ? 0u : drawn[size_t(i)]) >> 26];
          const int32_t eight = i & ~7;
          slots[size_t(i)] =
              cell >= 0 ? cell : EdgeRowStandIn(nullptr, drawn.data() + eight, i - eight, std::min(8, n - eight), cell);
        }
      } else {
        WholeSlots(slots.data(), drawn.data(), n, 2);
      }
      std::vector<float> each(size_t(kAt + n), -7.0f);
      MixDrawnRows(each.data(), input.data(), rows.data(), stride, slots.data(), kAt, n, kept, 0.6f);
      std::vector<float> direct(size_t(kAt + n), -7.0f);
      EXPECT_EQ(YVectorKernels::MixGeneratedRows(direct.data(), input.data(), rows.data(), stride, from, kAt, n, kept,
                                                 0.6f, bounded ? bounds : nullptr, 2, cellTable, 26, 2, EdgeRowStandIn,
                                                 nullptr),
                last);
      EXPECT_EQ(direct, each) << choice;
    }
  }
}
