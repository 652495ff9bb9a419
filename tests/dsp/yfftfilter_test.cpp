#include "dsp/yfftfilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "noise.h"
#include "reference_script.h"

namespace {

// ---- helpers ----

// Deterministic sizes 0 .. limit.
class Sizes {
 public:
  explicit Sizes(uint32_t seed) : lcg(seed) {}
  int32_t Next(int32_t limit) {
    return static_cast<int32_t>(lcg.Next24() % static_cast<uint32_t>(limit + 1));
  }

 private:
  testutil::Lcg lcg;
};

void SetKernel(YFFTFilter& filter, const std::vector<float>& taps) {
  filter.SetKernelLength(static_cast<int32_t>(taps.size()));
  std::copy(taps.begin(), taps.end(), filter.kernel.data);
  filter.ComputeSpectrum();
}

std::vector<float> KernelOf(const YFFTFilter& filter) {
  return std::vector<float>(filter.kernel.begin(), filter.kernel.end());
}

// Runs x through a fresh state in blocks of the given sizes, repeated until x is used up.
std::vector<float> FilterAll(YFFTFilter& filter, const std::vector<float>& x,
                             const std::vector<int32_t>& blocks) {
  YFFTFilterState state;
  std::vector<float> y(x.size());
  size_t at = 0;
  for (size_t b = 0; at < x.size(); b = (b + 1) % blocks.size()) {
    const int32_t n = std::min<int32_t>(blocks[b], static_cast<int32_t>(x.size() - at));
    filter.Process(state, x.data() + at, y.data() + at, n);
    at += static_cast<size_t>(n);
  }
  return y;
}

std::vector<int32_t> UnevenBlocks(uint32_t seed, int32_t limit, size_t count) {
  Sizes sizes(seed);
  std::vector<int32_t> blocks;
  while (blocks.size() < count) blocks.push_back(sizes.Next(limit));
  blocks.push_back(1);  // no sequence of zeros alone
  return blocks;
}

// The bound on |y - reference| for inputs in -1..1: 5e-7 x (1 + sum |h|), with the largest
// sum of the kernels involved. It covers the round-off of single-precision FFTs up to 4096
// points (the errors seen are below a sixth of it).
double Tolerance(const std::vector<std::vector<float>>& kernels) {
  double largest = 0.0;
  for (const std::vector<float>& taps : kernels) {
    double sum = 0.0;
    for (float v : taps) sum += std::abs(static_cast<double>(v));
    largest = std::max(largest, sum);
  }
  return 5e-7 * (1.0 + largest);
}

// One convolution for numpy: kernel k over x[start:end].
struct Segment {
  int32_t kernel, start, end;
};

std::vector<std::vector<double>> NumpyConvolve(const std::vector<float>& x,
                                               const std::vector<std::vector<float>>& kernels,
                                               const std::vector<Segment>& segments) {
  std::vector<double> data(x.begin(), x.end());
  std::string lengths;
  for (const auto& k : kernels) {
    data.insert(data.end(), k.begin(), k.end());
    lengths += (lengths.empty() ? "" : ",") + std::to_string(k.size());
  }
  std::string items;
  for (const Segment& p : segments) {
    items += (items.empty() ? "" : ";") + std::to_string(p.kernel) + "," + std::to_string(p.start) +
             "," + std::to_string(p.end);
  }
  const std::vector<double> all = testutil::RunReferenceOnArrays<double>(
      "fft_filter_convolve.py", {data}, {std::to_string(x.size()), lengths, items});
  std::vector<std::vector<double>> results;
  size_t at = 0;
  for (const Segment& p : segments) {
    const size_t n = static_cast<size_t>(p.end - p.start) + kernels[p.kernel].size() - 1;
    if (at + n > all.size()) break;
    results.emplace_back(all.begin() + static_cast<ptrdiff_t>(at),
                         all.begin() + static_cast<ptrdiff_t>(at + n));
    at += n;
  }
  EXPECT_EQ(results.size(), segments.size());
  results.resize(segments.size());
  return results;
}

// Adds a convolution result that starts at input index start and comes out delay samples
// later into the expected output.
void Place(std::vector<double>& expected, const std::vector<double>& segment, int32_t start,
           int32_t delay) {
  for (size_t i = 0; i < segment.size(); ++i) {
    const size_t t = static_cast<size_t>(start + delay) + i;
    if (t < expected.size()) expected[t] += segment[i];
  }
}

// The largest |y - expected| over [from, to).
double MaxError(const std::vector<float>& y, const std::vector<double>& expected, size_t from,
                size_t to) {
  double worst = 0.0;
  for (size_t t = from; t < to && t < y.size(); ++t) {
    const double e = std::abs(static_cast<double>(y[t]) - expected[t]);
    worst = std::isnan(e) ? std::numeric_limits<double>::infinity() : std::max(worst, e);
  }
  return worst;
}

// ---- YFloatFifo ----

// The ring keeps its invariants: data inside the ring, the wrapped data below the read
// position, the ring inside the storage.
void ExpectRingInvariants(const YFloatFifo& fifo) {
  ASSERT_GE(fifo.fill, 0);
  ASSERT_LE(fifo.ringLength, fifo.capacity);
  ASSERT_GE(fifo.readPosition, 0);
  if (fifo.wrapped) {
    const int32_t head = fifo.readPosition + fifo.fill - fifo.ringLength;
    ASSERT_GT(head, 0);
    ASSERT_LE(head, fifo.readPosition);
  } else {
    ASSERT_LE(fifo.readPosition + fifo.fill, fifo.ringLength);
  }
}

TEST(YFloatFifoTest, MatchesAReferenceQueueUnderRandomTraffic) {
  for (uint32_t seed : {1u, 7u, 1234u}) {
    YFloatFifo fifo;
    std::deque<float> reference;
    Sizes sizes(seed);
    float next = 0.0f;
    for (int step = 0; step < 6000; ++step) {
      const int32_t op = sizes.Next(9);
      if (op <= 3) {
        const int32_t n = sizes.Next(300);
        std::vector<float> block(static_cast<size_t>(n));
        for (float& v : block) v = next++;
        fifo.Push(block.data(), n);
        reference.insert(reference.end(), block.begin(), block.end());
      } else if (op == 4) {
        const int32_t n = sizes.Next(40);
        const float value = -(next++);
        fifo.PushValue(value, n);
        reference.insert(reference.end(), static_cast<size_t>(n), value);
      } else if (op <= 7) {
        // Pops keep the queue below about 1500 samples, which bounds the ring.
        const int32_t most = static_cast<int32_t>(reference.size());
        const int32_t n = most > 1500 ? most - 1200 : sizes.Next(most);
        std::vector<float> out(static_cast<size_t>(n), 99.0f);
        fifo.Pop(out.data(), n);
        for (int32_t i = 0; i < n; ++i) {
          ASSERT_EQ(out[static_cast<size_t>(i)], reference.front()) << "seed " << seed;
          reference.pop_front();
        }
      } else if (op == 8) {
        const int32_t n = sizes.Next(50);
        fifo.Skip(n);
        reference.erase(reference.begin(),
                        reference.begin() + std::min<ptrdiff_t>(n, std::ssize(reference)));
      } else {
        fifo.Straighten();
        ASSERT_EQ(fifo.readPosition, 0);
        ASSERT_FALSE(fifo.wrapped);
        ASSERT_TRUE(std::equal(reference.begin(), reference.end(), fifo.storage));
      }
      ASSERT_EQ(fifo.GetFill(), static_cast<int32_t>(reference.size()));
      ExpectRingInvariants(fifo);
    }
    // At most 1500 queued and blocks of at most 300: the ring settles well inside 8192.
    EXPECT_LE(fifo.capacity, 8192) << "seed " << seed;
  }
}

TEST(YFloatFifoTest, WrapsStraightensAndPadsAnOverlongPop) {
  YFloatFifo fifo;
  const float a[6] = {1, 2, 3, 4, 5, 6};
  fifo.Push(a, 6);
  EXPECT_EQ(fifo.ringLength, 6);
  EXPECT_EQ(fifo.capacity, 8);
  float out[8];
  fifo.Pop(out, 4);
  // Room after the data is gone, but four samples fit in front of the read position.
  const float b[3] = {7, 8, 9};
  fifo.Push(b, 3);
  EXPECT_TRUE(fifo.wrapped);
  EXPECT_EQ(fifo.ringLength, 6);
  EXPECT_EQ(fifo.readPosition, 4);
  fifo.PushValue(10.0f, 1);  // the gap in front of the read position takes it
  EXPECT_TRUE(fifo.wrapped);
  EXPECT_EQ(fifo.GetFill(), 6);
  fifo.Straighten();
  EXPECT_FALSE(fifo.wrapped);
  EXPECT_EQ(fifo.readPosition, 0);
  const float straight[6] = {5, 6, 7, 8, 9, 10};
  EXPECT_TRUE(std::equal(straight, straight + 6, fifo.storage));

  std::fill(out, out + 8, 99.0f);
  fifo.Pop(out, 8);  // two more than there are
  const float padded[8] = {5, 6, 7, 8, 9, 10, 0, 0};
  EXPECT_TRUE(std::equal(padded, padded + 8, out));
  EXPECT_EQ(fifo.GetFill(), 0);
  EXPECT_EQ(fifo.readPosition, 0);

  fifo.Push(a, 0);
  fifo.Push(a, -3);
  EXPECT_EQ(fifo.GetFill(), 0);
  fifo.Free();
  EXPECT_EQ(fifo.storage, nullptr);
  EXPECT_EQ(fifo.capacity, 0);
  EXPECT_EQ(fifo.ringLength, 0);
}

// ---- design ----

TEST(YFFTFilterTest, NewFilterDefaultsAndKernelLength) {
  YFFTFilter filter;
  EXPECT_EQ(filter.GetKernelLength(), 0);
  EXPECT_EQ(filter.effectiveLength, 0);
  EXPECT_EQ(filter.fftSize, 0);
  EXPECT_EQ(filter.spectrum.count, 0);
  EXPECT_EQ(filter.window.type, kWindowHann);
  EXPECT_EQ(filter.window.parameter, 170.0);
  EXPECT_TRUE(filter.fft.divideInverse);
  EXPECT_EQ(filter.fft.scale, 1.0f);

  filter.SetKernelLength(3);
  filter.kernel.data[0] = 1.0f;
  filter.kernel.data[2] = 3.0f;
  filter.SetKernelLength(5);
  EXPECT_EQ(KernelOf(filter), (std::vector<float>{1, 0, 3, 0, 0}));
  filter.SetKernelLength(2);
  EXPECT_EQ(KernelOf(filter), (std::vector<float>{1, 0}));
  filter.SetKernelLength(-4);
  EXPECT_EQ(filter.GetKernelLength(), 0);
}

TEST(YFFTFilterTest, DesignLowPassLengths) {
  struct Case {
    int32_t maxLength;
    double cutoff, rate, width;
    int32_t length, effective;
  };
  const Case cases[] = {
      {1024, 1000, 48000, -1.0, 1025, 1025},  // no width: every tap
      {1024, 1000, 48000, 0.0, 1025, 1025},
      {1024, 1000, 48000, 1000, 1025, 601},  // Kaiser's estimate 601.8
      {1024, 5000, 48000, 5000, 1025, 121},
      {1024, 20000, 48000, 20000, 1025, 31},
      {1024, 20, 48000, 20, 1025, 1025},   // estimate above the length
      {513, 1000, 48000, -1.0, 513, 513},  // already odd
      {0, 1000, 48000, -1.0, 1, 1},
      {-8, 1000, 48000, -1.0, 1, 1},
      {64, 1000, std::nan(""), 1000, 65, 65},  // a NaN estimate keeps every tap
  };
  for (const Case& c : cases) {
    YFFTFilter filter;
    filter.DesignLowPass(c.cutoff, c.rate, c.maxLength, c.width, true);
    EXPECT_EQ(filter.GetKernelLength(), c.length) << c.maxLength << " " << c.width;
    EXPECT_EQ(filter.effectiveLength, c.effective) << c.maxLength << " " << c.width;
    EXPECT_EQ(filter.fftSize, 0);  // the design leaves the spectrum to the caller
  }
}

// The designs against numpy's windowed sinc. Tolerance 2e-7: the taps are stored as floats
// of magnitude at most w.
TEST(YFFTFilterTest, DesignLowPassMatchesWindowedSinc) {
  struct Case {
    double cutoff, rate;
    int32_t maxLength;
    double width;
    bool window;
  };
  const Case cases[] = {
      {21609, 88200, 512, -1.0, true},  // the oversampler's anti-image filter at 44.1 kHz x 2
      {1000, 48000, 1024, 1000, true},  // a "Hybrid" split: 601 of 1025 taps
      {5000, 48000, 64, -1.0, false},
  };
  std::string items;
  std::vector<YFFTFilter> filters(std::size(cases));
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    filters[k].DesignLowPass(c.cutoff, c.rate, c.maxLength, c.width, c.window);
    std::ostringstream item;
    item.precision(17);
    item << c.cutoff << "," << c.rate << "," << filters[k].GetKernelLength() << ","
         << filters[k].effectiveLength << "," << (c.window ? 1 : 0);
    items += (items.empty() ? "" : ";") + item.str();
  }
  const std::string text = testutil::RunReference("low_pass_design.py", {items});
  std::istringstream lines(text);
  for (size_t k = 0; k < std::size(cases); ++k) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    std::istringstream values(line);
    const std::vector<float> taps = KernelOf(filters[k]);
    const size_t length = taps.size();
    for (size_t i = 0; i < length; ++i) {
      double expected = 0.0;
      ASSERT_TRUE(values >> expected);
      ASSERT_NEAR(taps[i], expected, 2e-7) << "case " << k << " tap " << i;
      // Exactly symmetric about the centre, exactly zero outside the effective taps.
      ASSERT_EQ(taps[i], taps[length - 1 - i]) << "case " << k << " tap " << i;
      const size_t first = (length - static_cast<size_t>(filters[k].effectiveLength)) / 2;
      if (i < first || i >= length - first) {
        ASSERT_EQ(taps[i], 0.0f) << "case " << k << " tap " << i;
      }
    }
  }
  // The hybrid design of the 1 kHz split has its 601 taps centred at 512.
  EXPECT_NE(filters[1].kernel.data[512 - 300], 0.0f);
  EXPECT_EQ(filters[1].kernel.data[512 - 301], 0.0f);
}

TEST(YFFTFilterTest, HighPassIsTheComplementOfTheLowPass) {
  for (double width : {-1.0, 1000.0}) {
    YFFTFilter low, high;
    low.DesignLowPass(1000, 48000, 1024, width, true);
    high.DesignLowPass(1000, 48000, 1024, width, true);
    high.InvertToHighPass();
    for (int32_t i = 0; i < 1025; ++i) {
      const float sum = low.kernel.data[i] + high.kernel.data[i];
      if (i == 512) {
        EXPECT_NEAR(sum, 1.0f, 6e-8f);
      } else {
        ASSERT_EQ(sum, 0.0f) << i;
      }
    }
  }
}

TEST(YFFTFilterTest, FftSizeFollowsTheKernelLength) {
  struct Case {
    int32_t length, fftSize;
  };
  // Up to two taps the FFT has two points; a kernel of 2^k + 1 taps and one of 2^k taps both
  // get 2^(k+1).
  for (const Case& c : {Case{0, 2}, Case{1, 2}, Case{2, 2}, Case{3, 4}, Case{4, 8}, Case{5, 8},
                        Case{6, 16}, Case{513, 1024}, Case{1025, 2048}, Case{2048, 4096}}) {
    YFFTFilter filter;
    filter.SetKernelLength(c.length);
    filter.ComputeSpectrum();
    EXPECT_EQ(filter.fftSize, c.fftSize) << c.length;
    EXPECT_EQ(filter.spectrum.count, c.fftSize) << c.length;
    EXPECT_EQ(filter.fft.size, c.fftSize) << c.length;
    EXPECT_EQ(filter.GetLatency(), (c.length + c.fftSize) / 2);
  }
}

// The kernel spectrum against numpy.fft.rfft of the zero-padded kernel, in the packed layout
// (DC, Nyquist, then re and im of bins 1 .. N/2 - 1). Tolerance 1e-5 for a kernel of sum 1.
TEST(YFFTFilterTest, SpectrumIsThePackedTransformOfThePaddedKernel) {
  YFFTFilter filter;
  filter.DesignLowPass(3000, 48000, 256, -1.0, true);
  filter.ComputeSpectrum();
  ASSERT_EQ(filter.fftSize, 512);
  std::ostringstream taps;
  taps.precision(9);
  for (int32_t i = 0; i < filter.GetKernelLength(); ++i) {
    taps << (i == 0 ? "" : ",") << filter.kernel.data[i];
  }
  std::istringstream values(testutil::RunReference("rfft_packed.py", {taps.str()}));
  for (int32_t i = 0; i < 512; ++i) {
    double expected = 0.0;
    ASSERT_TRUE(values >> expected);
    ASSERT_NEAR(filter.spectrum.data[i], expected, 1e-5) << i;
  }
}

// ---- processing ----

// A kernel of 2^k + 1 taps that is 1 at index 0: the output is the input 2^k samples later,
// and the first 2^k samples are silence.
TEST(YFFTFilterTest, UnitImpulseAtTheStartDelaysByTheHop) {
  const std::vector<float> x = testutil::Noise<float>(5000, 11u);
  for (int32_t k : {0, 1, 3, 6, 10}) {
    const int32_t hop = 1 << k;
    YFFTFilter filter;
    std::vector<float> taps(static_cast<size_t>(hop + 1), 0.0f);
    taps[0] = 1.0f;
    SetKernel(filter, taps);
    ASSERT_EQ(filter.fftSize, 2 * hop);
    const std::vector<float> y = FilterAll(filter, x, {7, 1, 300});
    for (int32_t t = 0; t < static_cast<int32_t>(y.size()); ++t) {
      if (t < hop) {
        ASSERT_EQ(y[static_cast<size_t>(t)], 0.0f) << "k " << k << " t " << t;
      } else {
        ASSERT_NEAR(y[static_cast<size_t>(t)], x[static_cast<size_t>(t - hop)], 2e-6)
            << "k " << k << " t " << t;
      }
    }
  }
}

// The kernels of the convolution tests: designed filters as their users build them, random
// kernels of 2^k + 1 and 2^k taps, and the smallest kernels.
struct TestKernel {
  std::string name;
  YFFTFilter filter;
};

// kernels holds eight entries.
void BuildTestKernels(std::vector<TestKernel>& kernels) {
  kernels[0].name = "oversampler low-pass, 513 taps";
  kernels[0].filter.DesignLowPass(0.49 * 44100, 88200, 512, -1.0, true);
  kernels[0].filter.ComputeSpectrum();
  kernels[1].name = "hybrid high-pass, 601 of 1025 taps";
  kernels[1].filter.DesignLowPass(1000, 48000, 1024, 1000, true);
  kernels[1].filter.InvertToHighPass();
  kernels[1].filter.ComputeSpectrum();
  {
    // A crossover band: the 4 kHz low-pass lengthened to 2048 taps, times the complement of
    // the 1 kHz low-pass, both of 1025 taps.
    kernels[2].name = "band-pass 1 to 4 kHz";
    YFFTFilter& band = kernels[2].filter;
    band.DesignLowPass(4000, 48000, 1024, -1.0, true);
    band.SetKernelLength(2048);
    band.ComputeSpectrum();
    YFFTFilter lower;
    lower.DesignLowPass(1000, 48000, 1024, -1.0, true);
    band.MultiplyByComplementOf(lower);
  }
  kernels[3].name = "random, 65 taps";
  SetKernel(kernels[3].filter, testutil::Noise<float>(65, 5u));
  kernels[4].name = "random, 64 taps";
  SetKernel(kernels[4].filter, testutil::Noise<float>(64, 6u));
  kernels[5].name = "one tap";
  SetKernel(kernels[5].filter, {-0.75f});
  kernels[6].name = "two taps";
  SetKernel(kernels[6].filter, {0.5f, 0.25f});
  kernels[7].name = "three taps";
  SetKernel(kernels[7].filter, {0.25f, 0.5f, -0.25f});
}

// The time-domain kernel each filter convolves with: its own kernel, or for the band-pass the
// lengthened 4 kHz low-pass convolved with (impulse at 512 minus the 1 kHz low-pass), which
// ends at index 2048 and so fits the 4096-point FFT without wrap-around.
std::vector<std::vector<float>> TimeDomainKernels(std::vector<TestKernel>& kernels) {
  std::vector<std::vector<float>> taps;
  for (TestKernel& k : kernels) taps.push_back(KernelOf(k.filter));
  YFFTFilter lower;
  lower.DesignLowPass(1000, 48000, 1024, -1.0, true);
  std::vector<double> complement(1025);
  for (size_t i = 0; i < complement.size(); ++i) complement[i] = -lower.kernel.data[i];
  complement[512] += 1.0;
  std::vector<double> band(2049, 0.0);
  const std::vector<float>& high = taps[2];
  for (size_t i = 0; i < 1025; ++i) {
    for (size_t j = 0; j < complement.size(); ++j) band[i + j] += high[i] * complement[j];
  }
  taps[2].assign(band.begin(), band.end());
  return taps;
}

// Process against numpy.convolve in float64 for every kernel and many block sequences: fixed
// sizes from 1 to 4096 and uneven sequences with empty blocks. The output is the convolution
// delayed by the hop N / 2, so a kernel symmetric about L / 2 has the latency (L + N) / 2.
// Tolerance: |y - reference| <= 5e-7 x (1 + sum |h|) (Tolerance above). Every block sequence
// gives bit-identical output, because the hops see the same samples however the blocks cut
// the stream.
TEST(YFFTFilterTest, ProcessEqualsDirectConvolutionForAnyBlockSequence) {
  std::vector<TestKernel> kernels(8);
  BuildTestKernels(kernels);
  const std::vector<std::vector<float>> taps = TimeDomainKernels(kernels);
  const std::vector<float> x = testutil::Noise<float>(20000, 99u);
  const int32_t length = static_cast<int32_t>(x.size());
  std::vector<Segment> segments;
  for (int32_t k = 0; k < static_cast<int32_t>(kernels.size()); ++k) {
    segments.push_back({k, 0, length});
  }
  const std::vector<std::vector<double>> references = NumpyConvolve(x, taps, segments);
  ASSERT_EQ(references.size(), kernels.size());

  // clang-format off
  const std::vector<std::vector<int32_t>> sequences = {
      {1}, {2}, {3}, {31}, {64}, {511}, {512}, {513}, {1000}, {1024}, {2047}, {4096},
      UnevenBlocks(3u, 700, 200), UnevenBlocks(8u, 4096, 40), {0, 5, 0, 4096, 1, 0, 333}};
  // clang-format on
  for (size_t k = 0; k < kernels.size(); ++k) {
    YFFTFilter& filter = kernels[k].filter;
    const int32_t hop = filter.fftSize / 2;
    std::vector<double> expected(x.size(), 0.0);
    Place(expected, references[k], 0, hop);
    const double tolerance = Tolerance({taps[k]});
    std::vector<float> first;
    for (const std::vector<int32_t>& blocks : sequences) {
      const std::vector<float> y = FilterAll(filter, x, blocks);
      EXPECT_LE(MaxError(y, expected, 0, y.size()), tolerance)
          << kernels[k].name << ", first block " << blocks[0];
      if (first.empty()) {
        first = y;
      } else {
        ASSERT_TRUE(y == first) << kernels[k].name << ", first block " << blocks[0];
      }
    }
  }
}

// Every block size from 1 to 4096 with a 33-tap kernel (a 64-point FFT, so most sizes cut the
// hops unevenly): the output is bit-identical to the one of single-sample blocks, which is
// checked against numpy.convolve with the tolerance above.
TEST(YFFTFilterTest, EveryBlockSizeUpTo4096GivesTheSameOutput) {
  YFFTFilter filter;
  const std::vector<float> taps = testutil::Noise<float>(33, 21u);
  SetKernel(filter, taps);
  ASSERT_EQ(filter.fftSize, 64);
  const std::vector<float> x = testutil::Noise<float>(2 * 4096 + 100, 22u);
  const std::vector<float> single = FilterAll(filter, x, {1});
  const std::vector<std::vector<double>> reference =
      NumpyConvolve(x, {taps}, {{0, 0, static_cast<int32_t>(x.size())}});
  ASSERT_EQ(reference.size(), 1u);
  std::vector<double> expected(x.size(), 0.0);
  Place(expected, reference[0], 0, 32);
  EXPECT_LE(MaxError(single, expected, 0, x.size()), Tolerance({taps}));

  for (int32_t size = 2; size <= 4096; ++size) {
    // Two whole blocks and some of the next.
    const std::vector<float> prefix(x.begin(), x.begin() + 2 * size + 97);
    const std::vector<float> y = FilterAll(filter, prefix, {size});
    ASSERT_TRUE(std::equal(y.begin(), y.end(), single.begin())) << "block size " << size;
  }
}

TEST(YFFTFilterTest, SymmetricKernelsDelayByHalfTheirLengthPlusTheHop) {
  struct Case {
    int32_t maxLength;
    double width;
    int32_t latency;
  };
  // 1025 taps and 2048 points: 1536; 513 and 1024: 768; a hybrid 121 of 1025 taps keeps the
  // latency of its full kernel.
  for (const Case& c : {Case{1024, -1.0, 1536}, Case{512, -1.0, 768}, Case{1024, 5000, 1536}}) {
    YFFTFilter filter;
    filter.DesignLowPass(5000, 48000, c.maxLength, c.width, true);
    filter.ComputeSpectrum();
    ASSERT_EQ(filter.GetLatency(), c.latency);
    std::vector<float> x(6000, 0.0f);
    x[100] = 1.0f;
    const std::vector<float> y = FilterAll(filter, x, {128});
    const size_t peak = static_cast<size_t>(std::max_element(y.begin(), y.end()) - y.begin());
    EXPECT_EQ(peak, static_cast<size_t>(100 + c.latency)) << c.maxLength;
    for (size_t i = 1; i < 500; ++i) {
      ASSERT_NEAR(y[peak - i], y[peak + i], 1e-6) << c.maxLength << " " << i;
    }
  }
}

TEST(YFFTFilterTest, InPlaceEqualsSeparateBuffers) {
  YFFTFilter filter;
  filter.DesignLowPass(2000, 48000, 256, -1.0, true);
  filter.ComputeSpectrum();
  const std::vector<float> x = testutil::Noise<float>(7000, 4u);
  const std::vector<int32_t> blocks = UnevenBlocks(17u, 900, 30);
  const std::vector<float> separate = FilterAll(filter, x, blocks);
  YFFTFilterState state;
  std::vector<float> buffer = x;
  size_t at = 0;
  for (size_t b = 0; at < buffer.size(); b = (b + 1) % blocks.size()) {
    const int32_t n = std::min<int32_t>(blocks[b], static_cast<int32_t>(buffer.size() - at));
    filter.Process(state, buffer.data() + at, buffer.data() + at, n);
    at += static_cast<size_t>(n);
  }
  EXPECT_TRUE(buffer == separate);
}

TEST(YFFTFilterTest, EmptyAndShortBlocks) {
  YFFTFilter filter;
  filter.DesignLowPass(2000, 48000, 128, -1.0, true);  // 129 taps, hop 128
  filter.ComputeSpectrum();
  YFFTFilterState state;
  const std::vector<float> x = testutil::Noise<float>(300, 2u);
  std::vector<float> y(300, 5.0f);

  // A short first block comes out at once, from the primed silence.
  filter.Process(state, x.data(), y.data(), 3);
  EXPECT_EQ(y[0], 0.0f);
  EXPECT_EQ(y[2], 0.0f);
  EXPECT_EQ(y[3], 5.0f);
  EXPECT_EQ(state.reset, 0);
  EXPECT_EQ(state.tail.count, 128);
  EXPECT_EQ(state.input.GetFill(), 3);
  EXPECT_EQ(state.output.GetFill(), 125);

  filter.Process(state, x.data() + 3, y.data() + 3, 200);
  const std::vector<float> tail(state.tail.begin(), state.tail.end());
  const int32_t inputFill = state.input.GetFill();
  const int32_t outputFill = state.output.GetFill();
  // Empty, negative and null blocks change nothing.
  filter.Process(state, x.data(), y.data() + 250, 0);
  filter.Process(state, x.data(), y.data() + 250, -7);
  filter.Process(state, x.data(), nullptr, 10);
  EXPECT_EQ(y[250], 5.0f);
  EXPECT_EQ(state.input.GetFill(), inputFill);
  EXPECT_EQ(state.output.GetFill(), outputFill);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), state.tail.data));
}

TEST(YFFTFilterTest, AFilterWithoutSpectrumGivesSilence) {
  YFFTFilter filter;
  filter.DesignLowPass(2000, 48000, 128, -1.0, true);  // no ComputeSpectrum
  YFFTFilterState state;
  std::vector<float> x(64, 1.0f), y(64, 5.0f);
  filter.Process(state, x.data(), y.data(), 64);
  EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](float v) { return v == 0.0f; }));
  EXPECT_EQ(state.reset, 1);
}

// NaN and infinity at the input spoil only the hops they reach; once the input is silent
// again, so is the output.
TEST(YFFTFilterTest, RecoversFromNaNAndInfinity) {
  YFFTFilter filter;
  filter.DesignLowPass(2000, 48000, 256, -1.0, true);
  filter.ComputeSpectrum();
  const int32_t latency = filter.GetLatency();
  std::vector<float> x(4000, 0.0f);
  x[10] = std::numeric_limits<float>::quiet_NaN();
  x[11] = std::numeric_limits<float>::infinity();
  x[12] = -std::numeric_limits<float>::infinity();
  const std::vector<float> y = FilterAll(filter, x, {100});
  for (size_t t = 10 + static_cast<size_t>(latency) + 1024; t < y.size(); ++t) {
    ASSERT_EQ(y[t], 0.0f) << t;
  }
}

TEST(YFFTFilterTest, ExtraScaleMultipliesTheOutput) {
  YFFTFilter filter;
  SetKernel(filter, testutil::Noise<float>(17, 3u));
  const std::vector<float> x = testutil::Noise<float>(500, 4u);
  const std::vector<float> plain = FilterAll(filter, x, {50});
  filter.fft.scale = 2.0f;
  const std::vector<float> doubled = FilterAll(filter, x, {50});
  for (size_t t = 0; t < x.size(); ++t) ASSERT_EQ(doubled[t], 2.0f * plain[t]) << t;
}

// A new kernel of the same FFT size applies from the next hop on; the states carry on with
// their queued samples and the tail of the old kernel, with no added delay. The reference is
// the old kernel over the hops completed before the change plus the new kernel over the rest.
TEST(YFFTFilterTest, RedesignBetweenBlocksKeepsTheState) {
  YFFTFilter filter;
  filter.DesignLowPass(1000, 48000, 512, -1.0, true);
  filter.ComputeSpectrum();
  const std::vector<float> oldTaps = KernelOf(filter);
  const std::vector<float> x = testutil::Noise<float>(8000, 31u);
  const int32_t hop = filter.fftSize / 2;  // 512
  YFFTFilterState state;
  std::vector<float> y(x.size());
  const int32_t change = 2900;  // 5 hops of 512 completed, 340 samples waiting
  filter.Process(state, x.data(), y.data(), 1700);
  filter.Process(state, x.data() + 1700, y.data() + 1700, change - 1700);
  filter.DesignLowPass(6000, 48000, 512, -1.0, true);
  filter.InvertToHighPass();
  filter.ComputeSpectrum();
  ASSERT_EQ(filter.fftSize, 2 * hop);
  const std::vector<float> newTaps = KernelOf(filter);
  for (int32_t at = change; at < static_cast<int32_t>(x.size()); at += 333) {
    const int32_t n = std::min<int32_t>(333, static_cast<int32_t>(x.size()) - at);
    filter.Process(state, x.data() + at, y.data() + at, n);
  }
  const int32_t cut = change / hop * hop;
  const std::vector<std::vector<double>> segments =
      NumpyConvolve(x, {oldTaps, newTaps}, {{0, 0, cut}, {1, cut, static_cast<int32_t>(x.size())}});
  ASSERT_EQ(segments.size(), 2u);
  std::vector<double> expected(x.size(), 0.0);
  Place(expected, segments[0], 0, hop);
  Place(expected, segments[1], cut, hop);
  EXPECT_LE(MaxError(y, expected, 0, y.size()), Tolerance({oldTaps, newTaps}));
}

// A redesign to another FFT size moves a running state to the new hop without a gap in its
// queued output: growing, it plays out everything of the old kernel and continues with the
// new one at the new latency; shrinking, it drops the excess of queued output and then runs
// at the new latency. It never reads past its data.
TEST(YFFTFilterTest, RedesignToAnotherFftSizeMovesTheStateToTheNewHop) {
  const std::vector<float> x = testutil::Noise<float>(20000, 41u);
  const int32_t length = static_cast<int32_t>(x.size());
  YFFTFilter filter;
  filter.DesignLowPass(3000, 48000, 256, -1.0, true);  // 257 taps, hop 256
  filter.ComputeSpectrum();
  const std::vector<float> small = KernelOf(filter);
  YFFTFilter big;
  big.DesignLowPass(8000, 48000, 2048, -1.0, true);  // 2049 taps, hop 2048
  const std::vector<float> large = KernelOf(big);

  YFFTFilterState state;
  std::vector<float> y(x.size());
  const int32_t grow = 3000;     // 11 hops of 256 done, 184 samples waiting
  const int32_t shrink = 11208;  // 4 hops of 2048 after the first cut, 200 samples waiting
  int32_t at = 0;
  auto run = [&](int32_t until) {
    while (at < until) {
      const int32_t n = std::min(until - at, 100);
      filter.Process(state, x.data() + at, y.data() + at, n);
      at += n;
    }
  };
  run(grow);
  filter.DesignLowPass(8000, 48000, 2048, -1.0, true);
  filter.ComputeSpectrum();
  run(shrink);
  filter.DesignLowPass(3000, 48000, 256, -1.0, true);
  filter.ComputeSpectrum();
  run(length);
  EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](float v) { return std::isfinite(v); }));

  const int32_t firstCut = grow / 256 * 256;                               // 2816
  const int32_t secondCut = firstCut + (shrink - firstCut) / 2048 * 2048;  // 11008
  const std::vector<std::vector<double>> segments = NumpyConvolve(
      x, {small, large}, {{0, 0, firstCut}, {1, firstCut, secondCut}, {0, secondCut, length}});
  ASSERT_EQ(segments.size(), 3u);
  // Up to the shrink: the old kernel at hop 256, then the new one at hop 2048, exactly.
  std::vector<double> expected(x.size(), 0.0);
  Place(expected, segments[0], 0, 256);
  Place(expected, segments[1], firstCut, 2048);
  EXPECT_LE(MaxError(y, expected, 0, static_cast<size_t>(shrink)), Tolerance({small, large}));
  // After the shrink has played out: the small kernel at hop 256.
  std::vector<double> after(x.size(), 0.0);
  Place(after, segments[2], secondCut, 256);
  EXPECT_LE(MaxError(y, after, static_cast<size_t>(secondCut + 2 * 256), y.size()),
            Tolerance({small}));
}

// ---- states ----

TEST(YFFTFilterStateTest, ResetStartsAgainFromSilenceWithTheFullLatency) {
  YFFTFilter filter;
  filter.DesignLowPass(2000, 48000, 256, -1.0, true);
  filter.ComputeSpectrum();
  const std::vector<float> x = testutil::Noise<float>(3000, 8u);
  const std::vector<float> fresh = FilterAll(filter, x, {200});

  YFFTFilterState state;
  std::vector<float> y(x.size());
  filter.Process(state, x.data(), y.data(), 1234);
  state.Reset();
  EXPECT_EQ(state.reset, 1);
  EXPECT_EQ(state.input.storage, nullptr);
  EXPECT_EQ(state.output.storage, nullptr);
  EXPECT_EQ(state.input.GetFill() + state.output.GetFill(), 0);
  EXPECT_EQ(state.tail.count, 256);
  EXPECT_TRUE(std::all_of(state.tail.begin(), state.tail.end(), [](float v) { return v == 0; }));
  for (size_t at = 0; at < x.size(); at += 200) {
    filter.Process(state, x.data() + at, y.data() + at, 200);
  }
  EXPECT_TRUE(y == fresh);

  // The flag alone also restarts from silence, with the latency unchanged.
  filter.Process(state, x.data(), y.data(), 77);
  state.reset = 1;
  for (size_t at = 0; at < x.size(); at += 200) {
    filter.Process(state, x.data() + at, y.data() + at, 200);
  }
  EXPECT_TRUE(y == fresh);
}

TEST(YFFTFilterStateTest, ArrayResizeAndClear) {
  YFFTFilterStateArray states;
  states.Resize(3, false);
  ASSERT_EQ(states.GetCount(), 3);
  for (YFFTFilterState* s : states) {
    EXPECT_EQ(s->reset, 1);
    EXPECT_EQ(s->input.GetFill(), 0);
    EXPECT_EQ(s->tail.count, 0);
  }
  YFFTFilterState* first = states[0];
  states.Resize(5, false);
  EXPECT_EQ(states.GetCount(), 5);
  EXPECT_EQ(states[0], first);  // existing states stay
  states.Resize(2, false);      // nothing deleted without deleteExtra
  EXPECT_EQ(states.GetCount(), 5);
  states.Resize(1, true);
  EXPECT_EQ(states.GetCount(), 1);
  EXPECT_EQ(states.GetCapacity(), 1);
  EXPECT_EQ(states[0], first);
  states.Resize(-1, true);
  EXPECT_EQ(states.GetCount(), 0);

  states.Resize(2, false);
  YFFTFilterState* taken[2] = {states[0], states[1]};
  states.Clear(true, false);  // the caller takes the states
  EXPECT_EQ(states.GetCount(), 0);
  EXPECT_GT(states.GetCapacity(), 0);
  delete taken[0];
  delete taken[1];
  states.Resize(2, false);
  states.Clear(false, true);
  EXPECT_EQ(states.GetCount(), 0);
  EXPECT_EQ(states.GetCapacity(), 0);
}

}  // namespace
