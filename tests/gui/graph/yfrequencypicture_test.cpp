#include "gui/graph/yfrequencypicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>

#include "core/yexception.h"
#include "core/yglobals.h"
#include "core/ythread.h"
#include "generator/audio/ysamples.h"
#include "gui/image/ybitmap.h"
#include "reference_script.h"
#include "text_util.h"

namespace {

// A sine of the amplitude in every channel for the first `length` seconds, silence after.
void Sine(YSamples& samples, int32_t channels, double rate, double seconds, double frequency,
          double amplitude, double length) {
  const int32_t frames = static_cast<int32_t>(rate * seconds);
  samples.Setup(channels, rate, frames, true);
  for (int32_t c = 0; c < channels; ++c) {
    float* channel = samples.GetChannel(c);
    for (int32_t i = 0; i < frames && i < rate * length; ++i) {
      channel[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate));
    }
  }
}

void Prepare(YSpectrogramRenderer& renderer, const YSamples& samples, double floor, double ceiling) {
  renderer.FirstFrame = 0;
  renderer.LastFrame = samples.GetFrameCount() - 1;
  renderer.FloorLevel = floor;
  renderer.TopLevel = ceiling;
}

// sox's two seconds of a 1 kHz sine at 44.1 kHz, as "tone.wav" in the folder and in samples.
bool SoxTone(const testutil::TempFolder& folder, YSamples& samples) {
  bool ok = false;
  testutil::RunCommand("sox -D -n -r 44100 -c 1 -b 32 -e floating-point " +
                           testutil::ShellQuote(folder / "tone.wav") + " synth 2 sine 1000 2>&1",
                       ok);
  if (ok) samples.LoadFile(testutil::U(folder / "tone.wav"));
  return ok;
}

bool Same(const YBitmap& a, const YBitmap& b) {
  if (a.GetSize() != b.GetSize()) return false;
  for (int32_t y = 0; y < a.GetHeight(); ++y) {
    for (int32_t x = 0; x < a.GetWidth(); ++x) {
      if (a.PixelAt(x, y) != b.PixelAt(x, y)) return false;
    }
  }
  return true;
}

}  // namespace

// Sizes from the nearest power of two to round(0.0853333 * rate), as numpy computes them.
TEST(SpectrogramRenderer, FftSizeIsTheNearestPowerOfTwo) {
  const std::pair<double, int32_t> cases[] = {{8000, 512},    {22050, 2048}, {44100, 4096},
                                              {48000, 4096},  {96000, 8192}, {192000, 16384},
                                              {1, 64},        {1e9, 65536}};
  for (const auto& [rate, size] : cases) EXPECT_EQ(SpectrogramFftSize(rate), size) << rate;
}

TEST(SpectrogramRenderer, EmptyInputs) {
  YSpectrogramRenderer renderer;
  YSamples samples;
  Sine(samples, 1, 44100, 0.1, 1000, 1, 1);
  YBitmap empty;
  try {
    renderer.Render(samples, empty);
    FAIL() << "no exception";
  } catch (const YException& e) {
    EXPECT_EQ(e.message, YString("Bitmap is not initialized."));
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(renderer.Tasks.GetCount(), 0);
  // No frames, or a rate without a frequency scale: a transparent picture.
  YSamples none;
  YSamples rateless;
  Sine(rateless, 1, 44100, 0.1, 1000, 1, 1);
  rateless.SetSampleRate(0);
  for (const YSamples* input : {&none, &rateless}) {
    YBitmap bitmap(YSize{4, 4});
    renderer.Render(*input, bitmap);
    for (int32_t y = 0; y < 4; ++y) {
      for (int32_t x = 0; x < 4; ++x) ASSERT_EQ(bitmap.PixelAt(x, y), 0u);
    }
  }
}

// The row of sox's 1 kHz sine's peak lies at F * log(1000 / 20) / log(1000) on the 20 Hz to 20 kHz
// scale, within a pixel, in every column and on several tasks at once. One pixel per point
// of the scale keeps the narrow peak from falling between pixels, and a wide level range
// keeps it below white. Along the ramp the sum of a colour's four bytes only grows, so it
// ranks the levels.
TEST(SpectrogramRenderer, SineRowPeakAtItsFrequencyPixel) {
  testutil::TempFolder folder;
  YSamples samples;
  ASSERT_TRUE(SoxTone(folder, samples));
  ASSERT_EQ(samples.GetFrameCount(), 88200);
  YSpectrogramRenderer renderer;
  Prepare(renderer, samples, -140, 60);
  constexpr int32_t kRows = 1024;
  YBitmap bitmap(YSize{24, kRows});
  renderer.Render(samples, bitmap);
  const double expected = kRows * std::log(1000.0 / 20) / std::log(1000.0);
  for (int32_t x = 0; x < 24; ++x) {
    int32_t best = -1;
    uint32_t bestRank = 0;
    for (int32_t j = 0; j < kRows; ++j) {
      const uint32_t px = bitmap.PixelAt(x, kRows - 1 - j);
      const uint32_t rank = (px & 0xFF) + (px >> 8 & 0xFF) + (px >> 16 & 0xFF) + (px >> 24);
      EXPECT_NE(px, 0xFFFFFFFFu);
      if (rank > bestRank) {
        bestRank = rank;
        best = j;
      }
    }
    EXPECT_NEAR(best, expected, 1.0) << x;
  }
  const int32_t hardware = GetHardwareThreadCount();
  EXPECT_EQ(renderer.Tasks.GetCount(), hardware < 3 ? 1 : hardware - 1);
}

// With the range -140..0 dB a peak at -25 dB or louder is white (levels from 0.8 up, which is
// -28 dB), one at -31 dB is not; the silent second half is transparent.
TEST(SpectrogramRenderer, LevelsFromMinus28DecibelsShowWhite) {
  for (const double peak : {-25.0, -31.0}) {
    YSamples samples;
    // A Hann-windowed sine of amplitude a peaks at a / 2 in the normalised magnitudes.
    Sine(samples, 1, 44100, 2, 1000, 2 * std::pow(10.0, peak / 20), 1);
    YSpectrogramRenderer renderer;
    Prepare(renderer, samples, -140, 0);
    YBitmap bitmap(YSize{8, 1024});
    renderer.Render(samples, bitmap);
    bool white = false;
    for (int32_t y = 0; y < 1024; ++y) white |= bitmap.PixelAt(1, y) == 0xFFFFFFFFu;
    EXPECT_EQ(white, peak > -28) << peak;
    for (int32_t y = 0; y < 1024; ++y) ASSERT_EQ(bitmap.PixelAt(7, y), 0u) << y;
  }
}

// Only the first channel is analysed; a ceiling below floor + 1 is floor + 1; the vertical
// picture is the horizontal one turned, time rising from the bottom row.
TEST(SpectrogramRenderer, FirstChannelCeilingAndOrientation) {
  YSamples mono;
  YSamples stereo;
  Sine(mono, 1, 48000, 0.5, 3000, 0.5, 0.3);
  Sine(stereo, 2, 48000, 0.5, 3000, 0.5, 0.3);
  float* second = stereo.GetChannel(1);
  for (int32_t i = 0; i < stereo.GetFrameCount(); ++i) second[i] = (i % 7) * 0.1f - 0.3f;

  YSpectrogramRenderer renderer;
  Prepare(renderer, mono, -60, -200);
  YBitmap reference(YSize{20, 30});
  renderer.Render(mono, reference);
  YBitmap other(YSize{20, 30});
  renderer.Render(stereo, other);
  EXPECT_TRUE(Same(reference, other));
  renderer.TopLevel = -59;
  renderer.Render(mono, other);
  EXPECT_TRUE(Same(reference, other));

  renderer.Vertical = 1;
  YBitmap turned(YSize{30, 20});
  renderer.Render(mono, turned);
  for (int32_t i = 0; i < 20; ++i) {
    for (int32_t j = 0; j < 30; ++j) {
      ASSERT_EQ(turned.PixelAt(j, 19 - i), reference.PixelAt(i, 29 - j)) << i << "," << j;
    }
  }
}

// A picture narrower than the task count uses as many tasks as it has lines; the pool keeps
// the size it had, and the tasks are reused by the next render.
TEST(SpectrogramRenderer, NarrowPictureUsesOneTaskPerLineAndLeavesThePoolSize) {
  YThreadPool& pool = GetGlobals().workerPool;
  if (pool.GetThreadCount() == 0) pool.SetThreadCount(2);
  const int32_t threads = pool.GetThreadCount();
  YSamples samples;
  Sine(samples, 1, 44100, 0.2, 440, 0.5, 1);
  YSpectrogramRenderer renderer;
  Prepare(renderer, samples, -140, 0);
  YBitmap wide(YSize{64, 16});
  renderer.Render(samples, wide);
  const int32_t count = renderer.Tasks.GetCount();
  ASSERT_GE(count, 1);
  YBitmap narrow(YSize{1, 16});
  renderer.Render(samples, narrow);
  EXPECT_EQ(renderer.Tasks.GetCount(), count);
  EXPECT_EQ(static_cast<YSpectrogramTask*>(renderer.Tasks[0])->bitmap, &narrow);
  for (int32_t i = 1; i < count; ++i) {
    EXPECT_EQ(static_cast<YSpectrogramTask*>(renderer.Tasks[i])->bitmap, &wide) << i;
  }
  EXPECT_EQ(pool.GetThreadCount(), threads);
  // A stopped pool gets workers again instead of leaving the render waiting.
  pool.Stop();
  renderer.Render(samples, narrow);
  EXPECT_GT(pool.GetThreadCount(), 0);
  // One line centres its frame on the first frame: the wide picture's first column.
  for (int32_t y = 0; y < 16; ++y) EXPECT_EQ(narrow.PixelAt(0, y), wide.PixelAt(0, y)) << y;
}

// A record left at its construction values (last frame 2147483647) shows the whole buffer,
// as if the last frame had been set to the buffer's end.
TEST(SpectrogramRenderer, UnsetLastFrameMeansTheBuffersEnd) {
  YSamples samples;
  Sine(samples, 1, 22050, 0.3, 2000, 0.5, 0.2);
  YSpectrogramRenderer unset;
  YBitmap picture(YSize{9, 40});
  unset.Render(samples, picture);
  YSpectrogramRenderer set;
  Prepare(set, samples, -140, 0);
  YBitmap reference(YSize{9, 40});
  set.Render(samples, reference);
  EXPECT_TRUE(Same(picture, reference));
}

// The middle line of a picture of sox's 1 kHz tone against numpy's model of the same line:
// FFT, mapping onto the log-spaced points, levels and ramp agree within one step of the
// blend in every byte. The floor of -100 dB lies well above the single-precision FFT's
// own noise.
TEST(SpectrogramRenderer, ToneLineAgreesWithNumpy) {
  testutil::TempFolder folder;
  YSamples samples;
  ASSERT_TRUE(SoxTone(folder, samples));
  YSpectrogramRenderer renderer;
  Prepare(renderer, samples, -100, 0);
  YBitmap bitmap(YSize{3, 1024});
  renderer.Render(samples, bitmap);
  const int64_t centre = static_cast<int64_t>(std::nearbyint((samples.GetFrameCount() - 1) * 0.5));
  std::istringstream expected(testutil::RunReference(
      "frequency_picture_column.py",
      {folder / "tone.wav", std::to_string(centre), "4096", "-100", "0"}));
  int32_t exact = 0;
  for (int32_t j = 0; j < 1024; ++j) {
    uint32_t colour = 0;
    ASSERT_TRUE(expected >> colour);
    const uint32_t px = bitmap.PixelAt(1, 1023 - j);
    exact += px == colour ? 1 : 0;
    for (int32_t shift = 0; shift < 32; shift += 8) {
      const int32_t d = std::abs(int32_t(px >> shift & 0xFF) - int32_t(colour >> shift & 0xFF));
      EXPECT_LE(d, 1) << j << " " << std::hex << px << " " << colour;
    }
  }
  // Most pixels, the white top of the peak and the transparent silence among them, agree to
  // the bit.
  EXPECT_GT(exact, 900);
}
