#include "dsp/yfft.h"
#include "dsp/yfft_test_peer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "noise.h"
#include "resident_pages.h"

namespace {

// ---- YFFT ----

TEST(YFFTTest, OrderIsTheFloorOfLog2) {
  struct Case {
    int32_t n, order;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 1}, Case{1000, 9},
                        Case{1024, 10}, Case{1 << 17, 17}}) {
    YFFT fft;
    fft.SetSize(c.n);
    EXPECT_EQ(fft.order, c.order) << c.n;
    EXPECT_EQ(fft.size, c.n);
    EXPECT_EQ(platform::FftGetOrder(fft.setup), c.order) << c.n;
  }
}

TEST(YFFTTest, SetSizeKeepsTheSetupUntilTheSizeOrTheModeChanges) {
  YFFT fft;
  fft.SetSize(1024);
  ASSERT_NE(fft.setup, nullptr);
  ASSERT_TRUE(fft.AllocateWorkBuffer());
  platform::FftSetupReal32* setup = fft.setup;
  const uint8_t* work = YFFTTestPeer::WorkBuffer(fft);
  fft.SetSize(1024);
  EXPECT_EQ(fft.setup, setup);
  EXPECT_EQ(YFFTTestPeer::WorkBuffer(fft), work);

  // A new size frees the work buffer; it is made again on first use.
  fft.SetSize(512);
  EXPECT_EQ(YFFTTestPeer::WorkBuffer(fft), nullptr);
  EXPECT_EQ(YFFTTestPeer::WorkSize(fft), static_cast<int32_t>(sizeof(float)) * (512 + 2));
  EXPECT_EQ(platform::FftGetScaling(fft.setup), platform::FftScaling::kDivideInverseByN);

  // Turning division off after the setup was built takes effect at the next
  // SetSize, even with the same size.
  fft.divideInverse = false;
  fft.SetSize(512);
  EXPECT_EQ(platform::FftGetScaling(fft.setup), platform::FftScaling::kNoScaling);
}

TEST(YFFTTest, RoundTripInBothModes) {
  const std::vector<float> input = testutil::Noise<float>(256, 3u);
  for (bool divide : {true, false}) {
    YFFT fft;
    fft.divideInverse = divide;
    fft.SetSize(256);
    std::vector<float> data = input;
    fft.Forward(data.data());
    EXPECT_NE(YFFTTestPeer::WorkBuffer(fft), nullptr);  // made on first use
    fft.Inverse(data.data());
    const float gain = divide ? 1.0f : 256.0f;
    for (size_t i = 0; i < data.size(); ++i) {
      ASSERT_NEAR(data[i], input[i] * gain, 1e-5f * gain) << i;
    }
  }
}

TEST(YFFTTest, ReleaseFreesEverythingButKeepsTheSize) {
  YFFT fft;
  fft.SetSize(64);
  fft.AllocateWorkBuffer();
  fft.Release();
  EXPECT_EQ(fft.setup, nullptr);
  EXPECT_EQ(fft.setupMemory, nullptr);
  EXPECT_EQ(YFFTTestPeer::WorkBuffer(fft), nullptr);
  EXPECT_EQ(YFFTTestPeer::WorkSize(fft), 0);
  EXPECT_EQ(fft.size, 64);
  // Without a setup the transforms do nothing.
  std::vector<float> data(64, 1.0f);
  fft.Forward(data.data());
  EXPECT_EQ(data, std::vector<float>(64, 1.0f));
  // Setting the size again builds a new one.
  fft.SetSize(64);
  EXPECT_NE(fft.setup, nullptr);
}

// A work buffer made ahead (as set-up does) stays out of the resident memory until the first
// transform, and the transforms in it give the bits of one made on first use, small or large;
// the buffer keeps the kit's 64-byte alignment, which the aligned plans need.
TEST(YFFTTest, AWorkBufferMadeAheadTakesNoMemoryUntilTheFirstTransform) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  for (const int32_t n : {64, 1024, 4096, 1 << 15}) {
    SCOPED_TRACE(n);
    const std::vector<float> input = testutil::Noise<float>(static_cast<size_t>(n), 7u);
    YFFT ahead;
    ahead.SetSize(n);
    ASSERT_TRUE(ahead.AllocateWorkBuffer());
    const uint8_t* work = YFFTTestPeer::WorkBuffer(ahead);
    const auto bytes = static_cast<std::size_t>(YFFTTestPeer::WorkSize(ahead));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(work) % 64, 0u);
    if (bytes >= page) EXPECT_EQ(ResidentPages(work, bytes), 0);

    YFFT lazy;
    lazy.SetSize(n);
    std::vector<float> a = input, b = input;
    for (int round = 0; round < 2; ++round) {
      ahead.Forward(a.data());
      lazy.Forward(b.data());
      ASSERT_EQ(a, b);
      ahead.Inverse(a.data());
      lazy.Inverse(b.data());
      ASSERT_EQ(a, b);
    }
    EXPECT_EQ(YFFTTestPeer::WorkBuffer(ahead), work);
  }
}

// ---- YOverlapFrame ----

// Records every hook call with the buffer it saw.
class RecordingFrame : public YOverlapFrame {
 public:
  struct Call {
    int hook;  // 0 OnFrame, 1 OnWindowed, 2 OnSpectrum
    std::vector<float> buffer;
  };

  void OnFrame(int32_t n, float* frame) override { Record(0, n, frame); }
  void OnWindowed(int32_t n, float* frame) override { Record(1, n, frame); }
  void OnSpectrum(int32_t n, float* spectrum) override { Record(2, n, spectrum); }

  std::vector<Call> calls;

 private:
  void Record(int hook, int32_t n, const float* buffer) {
    calls.push_back({hook, std::vector<float>(buffer, buffer + n)});
  }
};

TEST(YOverlapFrameTest, KeptSamplesAndHop) {
  struct Case {
    int32_t n;
    double overlap;
    int32_t kept;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case& c :
       {Case{1024, 0.875, 896}, Case{1024, 0.5, 512}, Case{1024, 0.75, 768}, Case{1024, 1.0, 1023},
        Case{1024, 2.0, 1023}, Case{1024, 1e30, 1023}, Case{1024, -0.5, 0}, Case{1024, nan, 0},
        Case{1000, 0.3333, 333}, Case{1, 0.875, 0}, Case{0, 0.875, 0}}) {
    YOverlapFrame frame;
    frame.frameSize = c.n;
    frame.overlap = c.overlap;
    frame.Setup();
    EXPECT_EQ(frame.keptSamples, c.kept) << c.n << " " << c.overlap;
    EXPECT_EQ(frame.GetHop(), c.n - c.kept);
    if (c.n > 0) {
      EXPECT_DOUBLE_EQ(frame.overlapFraction, static_cast<double>(c.kept) / c.n);
    }
  }
  YOverlapFrame frame;
  frame.frameSize = 1024;
  frame.Setup();
  EXPECT_EQ(frame.GetHop(), 128);
  EXPECT_DOUBLE_EQ(frame.hopFraction, 0.125);
  EXPECT_EQ(frame.window.type, kWindowHann);
  EXPECT_EQ(frame.window.length, 1024);
  EXPECT_EQ(frame.window.parameter, 170.0);
  EXPECT_GE(frame.inputFrame.count, 1024);
  EXPECT_GE(frame.workFrame.count, 1024);
  // Set-up makes the FFT ready, so the first frame does not plan.
  EXPECT_EQ(frame.fft.size, 1024);
  EXPECT_NE(YFFTTestPeer::WorkBuffer(frame.fft), nullptr);
}

// A direct DFT in double of the windowed frame, in the packed layout.
std::vector<double> PackedDft(const std::vector<float>& x) {
  const size_t n = x.size();
  std::vector<double> packed(n);
  for (size_t k = 0; k <= n / 2; ++k) {
    double re = 0.0, im = 0.0;
    for (size_t t = 0; t < n; ++t) {
      const double a = -2.0 * std::numbers::pi * static_cast<double>(k * t % n) / n;
      re += x[t] * std::cos(a);
      im += x[t] * std::sin(a);
    }
    if (k == 0) {
      packed[0] = re;
    } else if (k == n / 2) {
      packed[1] = re;
    } else {
      packed[2 * k] = re;
      packed[2 * k + 1] = im;
    }
  }
  return packed;
}

TEST(YOverlapFrameTest, ThreeFramesOfInputAtHalfOverlapGiveFiveFrames) {
  constexpr int32_t kN = 64;
  const std::vector<float> stream = testutil::Noise<float>(3 * kN, 11u);
  RecordingFrame frame;
  frame.frameSize = kN;
  frame.overlap = 0.5;
  frame.Setup();
  frame.Reset();
  // Frames complete at N, 1.5N, 2N, 2.5N and 3N samples: feeding one sample at a time shows
  // exactly when each frame's three hooks run.
  std::vector<int64_t> completedAt;
  for (int32_t i = 0; i < 3 * kN; ++i) {
    const size_t before = frame.calls.size();
    frame.AddSamples(&stream[i], 1);
    if (frame.calls.size() != before) {
      ASSERT_EQ(frame.calls.size(), before + 3);
      completedAt.push_back(i + 1);
    }
  }
  EXPECT_EQ(completedAt, (std::vector<int64_t>{64, 96, 128, 160, 192}));
  ASSERT_EQ(frame.calls.size(), 15u);
  for (size_t f = 0; f < 5; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const RecordingFrame::Call& raw = frame.calls[3 * f];
    const RecordingFrame::Call& windowed = frame.calls[3 * f + 1];
    const RecordingFrame::Call& spectrum = frame.calls[3 * f + 2];
    EXPECT_EQ(raw.hook, 0);
    EXPECT_EQ(windowed.hook, 1);
    EXPECT_EQ(spectrum.hook, 2);
    const size_t start = f * (kN / 2);
    EXPECT_EQ(raw.buffer, std::vector<float>(stream.begin() + start, stream.begin() + start + kN));
    for (int32_t i = 0; i < kN; ++i) {
      const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (kN - 1));
      EXPECT_NEAR(windowed.buffer[i], raw.buffer[i] * hann, 1e-6) << i;
    }
    const std::vector<double> dft = PackedDft(windowed.buffer);
    for (int32_t i = 0; i < kN; ++i) EXPECT_NEAR(spectrum.buffer[i], dft[i], 1e-5) << i;
  }
}

TEST(YOverlapFrameTest, BlockSizesDoNotChangeTheFrames) {
  constexpr int32_t kN = 128;
  const std::vector<float> stream = testutil::Noise<float>(1000, 5u);
  struct Outcome {
    std::vector<RecordingFrame::Call> calls;
    int32_t fill;
  };
  auto run = [&](int32_t block) {
    RecordingFrame frame;
    frame.frameSize = kN;
    frame.overlap = 0.875;
    frame.Setup();
    frame.Reset();
    for (int32_t pos = 0; pos < 1000; pos += block) {
      frame.AddSamples(stream.data() + pos, std::min(block, 1000 - pos));
    }
    return Outcome{frame.calls, frame.fill};
  };
  const Outcome whole = run(1000);
  // (1000 - 128) / 16 + 1 frames, the last block ending inside a frame.
  EXPECT_EQ(whole.calls.size(), 3u * 55);
  EXPECT_EQ(whole.fill, 112 + (1000 - 128) % 16);
  for (int32_t block : {1, 7, 16, 129, 500}) {
    const Outcome split = run(block);
    ASSERT_EQ(split.calls.size(), whole.calls.size()) << block;
    EXPECT_EQ(split.fill, whole.fill);
    for (size_t i = 0; i < whole.calls.size(); ++i) {
      ASSERT_EQ(split.calls[i].buffer, whole.calls[i].buffer) << block << " call " << i;
    }
  }
}

TEST(YOverlapFrameTest, ResetEmptiesTheFrameAndSetupKeepsTheFillWithinN) {
  RecordingFrame frame;
  frame.frameSize = 32;
  frame.overlap = 0.5;
  frame.Setup();
  frame.Reset();
  const std::vector<float> stream = testutil::Noise<float>(40, 2u);
  frame.AddSamples(stream.data(), 40);  // one frame, then 16 kept + 8 new
  EXPECT_EQ(frame.fill, 24);
  frame.frameSize = 16;
  frame.Setup();
  EXPECT_EQ(frame.fill, 16);
  EXPECT_EQ(frame.keptSamples, 8);
  frame.Reset();
  EXPECT_EQ(frame.fill, 0);
  for (float v : frame.inputFrame) EXPECT_EQ(v, 0.0f);
  for (float v : frame.workFrame) EXPECT_EQ(v, 0.0f);
  // After Reset a whole fresh frame is needed.
  frame.calls.clear();
  frame.AddSamples(stream.data(), 15);
  EXPECT_TRUE(frame.calls.empty());
  frame.AddSamples(stream.data(), 1);
  EXPECT_EQ(frame.calls.size(), 3u);
}

TEST(YOverlapFrameTest, SamplesBeforeSetUpAreIgnored) {
  const std::vector<float> stream(4096, 0.5f);
  RecordingFrame frame;
  frame.AddSamples(stream.data(), 4096);  // N = 0
  frame.Reset();                          // a no-op at N = 0
  EXPECT_EQ(frame.fill, 0);
  frame.frameSize = 256;  // set, but Setup not run
  frame.AddSamples(stream.data(), 4096);
  EXPECT_TRUE(frame.calls.empty());
  frame.Setup();
  frame.Reset();
  frame.AddSamples(nullptr, 100);
  frame.AddSamples(stream.data(), -3);
  EXPECT_EQ(frame.fill, 0);
  frame.AddSamples(stream.data(), 4096);
  EXPECT_EQ(frame.calls.size(), 3u * ((4096 - 256) / 32 + 1));
}

}  // namespace
