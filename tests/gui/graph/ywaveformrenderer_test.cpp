#include "gui/graph/ywaveformrenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "core/yexception.h"
#include "generator/audio/ysamples.h"
#include "gui/image/ybitmap.h"
#include "gui/image/ysmoothline.h"
#include "reference_script.h"
#include "text_util.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kClear = 0x00FFFFFFu;

void Fill(YSamples& samples, const std::vector<std::vector<float>>& channels) {
  samples.Setup(static_cast<int32_t>(channels.size()), 48000, static_cast<int32_t>(channels[0].size()),
                true);
  for (size_t c = 0; c < channels.size(); ++c) {
    for (size_t i = 0; i < channels[c].size(); ++i) samples.GetChannel(int32_t(c))[i] = channels[c][i];
  }
}

YBitmap Clear(int32_t width, int32_t height) {
  YBitmap bitmap(YSize{width, height});
  bitmap.Fill(kClear);
  return bitmap;
}

// The painted rows of a column (or columns of a row, transposed) as first..last; -1, -1 when
// nothing is painted there.
std::pair<int32_t, int32_t> Painted(const YBitmap& b, int32_t index, bool row) {
  int32_t first = -1, last = -1;
  const int32_t size = row ? b.GetWidth() : b.GetHeight();
  for (int32_t i = 0; i < size; ++i) {
    const uint32_t px = row ? b.PixelAt(i, index) : b.PixelAt(index, i);
    if ((px >> 24) == 0) continue;
    if (first < 0) first = i;
    last = i;
  }
  return {first, last};
}

void Pen(uint32_t colour, uint8_t pen[5]) {
  for (int32_t i = 0; i < 4; ++i) pen[i] = uint8_t(colour >> (8 * i));
  pen[4] = 240;
}

}  // namespace

TEST(WaveformRenderer, BitmapWithoutPixelsThrowsAndEmptyBufferDrawsNothing) {
  YSamples samples;
  Fill(samples, {{0.5f, -0.5f}});
  YBitmap empty;
  try {
    RenderWaveform(samples, empty, false, 0, 1, -1, 1, kRed, kGreen, 0);
    FAIL() << "no exception";
  } catch (const YException& e) {
    EXPECT_EQ(e.message, YString("Bitmap is not initialized."));
    EXPECT_EQ(e.code, 0);
  }
  YSamples none;
  YBitmap bitmap = Clear(8, 8);
  RenderWaveform(none, bitmap, false, 0, 5, -1, 1, kRed, kGreen, 0);
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(bitmap.PixelAt(x, y), kClear);
  }
}

// Reference values from Python's math.log on the single-precision inputs.
TEST(WaveformRenderer, AmplitudeScales) {
  struct Case {
    int32_t scale;
    float x;
    double v;
  };
  const Case cases[] = {
      {1, -0.75f, 0.75},
      {2, -0.5f, 0.25},
      {3, 1.0f, 1.0},
      {3, 0.01f, 0.49999999757319036},
      {3, -0.25f, 0.8494850021680094},
      {3, 0.0001f, -2.742800653265931e-09},  // the threshold still takes the logarithm
      {3, 0.0000999f, 0.0},
      {4, 0.000001f, 0.0},  // the single-precision threshold lies just below 1e-6
      {4, 0.0000009f, 0.0},
      {4, 0.001f, 0.5},
  };
  for (const Case& c : cases) {
    const double v = WaveformAmplitudeScales[c.scale - 1](c.x);
    if (c.v == 0.0 && c.x < 0.000001f) {
      EXPECT_EQ(v, 0.0) << c.scale << " " << c.x;
    } else {
      EXPECT_NEAR(v, c.v, 1e-7) << c.scale << " " << c.x;
    }
  }
}

// Five samples over 40 columns: a polyline from the middle of the left edge through the
// samples, drawn by the smooth line, the first sample skipped because it lies on the start;
// the second channel draws over the first in its own colour.
TEST(WaveformRenderer, FewSamplesDrawAPolylineFromTheLeftMiddle) {
  YSamples samples;
  Fill(samples, {{0.0f, 1.0f, -1.0f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}});
  YBitmap bitmap = Clear(40, 20);
  bitmap.currentPoint = YPoint{7, 7};
  RenderWaveform(samples, bitmap, false, 0, 4, -1.0, 1.0, kRed, kGreen, 0);

  YBitmap expected = Clear(40, 20);
  uint8_t pen[5];
  Pen(kRed, pen);
  const YPoint first[] = {{0, 10}, {10, 0}, {20, 20}, {30, 5}, {40, 10}};
  for (int32_t i = 0; i + 1 < 5; ++i) DrawSmoothLine(expected, first[i], first[i + 1], pen);
  Pen(kGreen, pen);
  const YPoint second[] = {{0, 10}, {0, 5}, {10, 5}, {20, 5}, {30, 5}, {40, 5}};
  for (int32_t i = 0; i + 1 < 6; ++i) DrawSmoothLine(expected, second[i], second[i + 1], pen);
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 40; ++x) {
      ASSERT_EQ(bitmap.PixelAt(x, y), expected.PixelAt(x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(bitmap.currentPoint, (YPoint{40, 5}));
  // Green over red where the flat second trace crosses the first.
  EXPECT_NE(bitmap.PixelAt(25, 5) & 0x00FF00u, 0u);
}

// One sample: a flat line across the whole time axis at its level, whatever line position
// earlier drawing left; vertically the line runs from the top row to the bottom one.
TEST(WaveformRenderer, OneSampleIsAFlatLineAcrossTheTimeAxis) {
  YSamples samples;
  Fill(samples, {{0.9f, 0.5f, 0.1f}});
  for (const bool vertical : {false, true}) {
    YBitmap bitmap = Clear(10, 10);
    bitmap.currentPoint = YPoint{3, 3};
    RenderWaveform(samples, bitmap, vertical, 1, 1, -1.0, 1.0, kRed, kGreen, 0);
    EXPECT_EQ(bitmap.currentPoint, (YPoint{3, 3}));
    // Value 0.5 lies at trunc(0.5 * 10 / 2) = 2: row 2, or column 2 when vertical.
    for (int32_t t = 0; t < 10; ++t) {
      const uint32_t px = vertical ? bitmap.PixelAt(2, t) : bitmap.PixelAt(t, 2);
      EXPECT_EQ(px & 0xFFFFFFu, 0xFF0000u) << vertical << " " << t;
      EXPECT_EQ(Painted(bitmap, t, vertical), std::make_pair(2, 2)) << vertical << " " << t;
    }
  }
}

TEST(WaveformRenderer, ReversedRangeDrawsNothingAndResetsTheLinePosition) {
  YSamples samples;
  Fill(samples, {{0.9f, 0.5f, 0.1f}});
  for (const bool vertical : {false, true}) {
    YBitmap bitmap = Clear(10, 8);
    RenderWaveform(samples, bitmap, vertical, 2, 1, -1.0, 1.0, kRed, kGreen, 0);
    EXPECT_EQ(bitmap.currentPoint, (vertical ? YPoint{5, 7} : YPoint{0, 4}));
    for (int32_t y = 0; y < 8; ++y) {
      for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(bitmap.PixelAt(x, y), kClear);
    }
  }
}

// A full-scale square wave, 10 samples a column over 8 columns of 16 rows: each span joins
// the previous one, so the flanks are closed. Rows worked out by hand from e(p) = p * 80 / 8.
TEST(WaveformRenderer, SquareWaveSpansJoinTheirNeighbours) {
  std::vector<float> square(80);
  for (int32_t i = 0; i < 80; ++i) square[size_t(i)] = (i / 10) % 2 == 0 ? 1.0f : -1.0f;
  YSamples samples;
  Fill(samples, {square});
  YBitmap bitmap = Clear(8, 16);
  RenderWaveform(samples, bitmap, false, 0, 79, -1.0, 1.0, kRed, kGreen, 0);
  // +1 lies at row 0, 0 at row 8, -1 at row 16 (clipped to 15).
  const std::pair<int32_t, int32_t> expected[] = {{0, 8}, {8, 15}, {0, 8}, {8, 15},
                                                  {0, 8}, {8, 15}, {0, 8}, {8, 15}};
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(Painted(bitmap, x, false), expected[x]) << x;
  EXPECT_EQ(bitmap.PixelAt(0, 0), kRed);
}

// Exactly as many sample intervals as columns already takes the span drawing: columns of one
// sample each, joined, where the lines through the 9 samples would spread over neighbours.
TEST(WaveformRenderer, AsManyIntervalsAsColumnsUsesSpans) {
  YSamples samples;
  Fill(samples, {{1, -1, 1, -1, 1, -1, 1, -1, 1}});
  YBitmap bitmap = Clear(8, 4);
  RenderWaveform(samples, bitmap, false, 0, 8, -1.0, 1.0, kRed, kGreen, 0);
  // The first span joins the silent start (0 at row 2); -1 lies at row 4, clipped to 3; the
  // last column holds the last two samples, e(7) = 7 to e(8) = 9.
  const std::pair<int32_t, int32_t> expected[] = {{0, 2}, {2, 3}, {0, 2}, {2, 3},
                                                  {0, 2}, {2, 3}, {0, 2}, {0, 3}};
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(Painted(bitmap, x, false), expected[x]) << x;
}

// The 80 dB scale over 0..1: a column whose joined span is -0.5 to 0.25 paints from the
// bottom edge up to the position of f(0.5); the colours mix as the spans overlap.
TEST(WaveformRenderer, MagnitudeScaleSpanAcrossZeroStartsAtTheBottom) {
  std::vector<float> first(40, -0.5f), second(40, 0.25f);
  first[0] = 0.25f;
  YSamples samples;
  Fill(samples, {first, second});
  YBitmap bitmap = Clear(4, 100);
  const uint32_t halfRed = 0x80FF0000u;
  RenderWaveform(samples, bitmap, false, 0, 39, 0.0, 1.0, kGreen, halfRed, 3);
  const int32_t top = int32_t((1.0 - (std::log(0.5) * 0.10857362047581297 + 1.0)) * 100.0);
  EXPECT_EQ(Painted(bitmap, 0, false), std::make_pair(top, 99));
  // The second channel's half-transparent red (alpha (128 * 255 + 255) >> 8 = 128) mixes
  // towards the average with green where the first channel painted: green 255 gives
  // (255 * 127 + 127 * 128) >> 8 = 190, red (127 * 128) >> 8 = 63; on its own it takes the
  // colour with its alpha raised to 240. Its 0.25 spans from row 15 down to 0 (row 100).
  const int32_t quarter = int32_t((1.0 - (std::log(0.25) * 0.10857362047581297 + 1.0)) * 100.0);
  ASSERT_EQ(quarter, 15);
  EXPECT_EQ(bitmap.PixelAt(0, 10), kGreen);
  EXPECT_EQ(bitmap.PixelAt(0, 50), 0xFF3FBE00u);
  EXPECT_EQ(bitmap.PixelAt(1, 15), 0xF0FF0000u);
  EXPECT_EQ(Painted(bitmap, 1, false), std::make_pair(top, quarter));
}

// Vertically the first samples fill the bottom row and the last ones the top row; values
// grow to the left.
TEST(WaveformRenderer, VerticalSpansRunUpwards) {
  std::vector<float> ramp(40);
  for (int32_t i = 0; i < 40; ++i) ramp[size_t(i)] = i < 20 ? -1.0f : 1.0f;
  YSamples samples;
  Fill(samples, {ramp});
  YBitmap bitmap = Clear(10, 4);
  RenderWaveform(samples, bitmap, true, 0, 39, -1.0, 1.0, kRed, kGreen, 0);
  EXPECT_EQ(Painted(bitmap, 3, true), std::make_pair(5, 9));
  // Only -1 again: its position lies just outside the right edge.
  EXPECT_EQ(Painted(bitmap, 2, true), std::make_pair(-1, -1));
  EXPECT_EQ(Painted(bitmap, 1, true), std::make_pair(0, 9));
  EXPECT_EQ(Painted(bitmap, 0, true), std::make_pair(0, 0));
}

// A range beyond the buffer is held to its frames instead of reading past them.
TEST(WaveformRenderer, RangeIsHeldToTheBuffer) {
  std::vector<float> wave(30);
  for (int32_t i = 0; i < 30; ++i) wave[size_t(i)] = float(std::sin(i * 0.7));
  YSamples samples;
  Fill(samples, {wave});
  for (const int32_t width : {8, 64}) {
    YBitmap held = Clear(width, 12);
    RenderWaveform(samples, held, false, -5, 100, -1.0, 1.0, kRed, kGreen, 0);
    YBitmap reference = Clear(width, 12);
    RenderWaveform(samples, reference, false, 0, 29, -1.0, 1.0, kRed, kGreen, 0);
    for (int32_t y = 0; y < 12; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        ASSERT_EQ(held.PixelAt(x, y), reference.PixelAt(x, y)) << width << " " << x << "," << y;
      }
    }
  }
}

// A stereo chord written by sox, drawn as spans: the rows of every column agree with numpy's
// model over libsndfile's reading of the same file.
TEST(WaveformRenderer, SoxChordSpansAgreeWithNumpy) {
  testutil::TempFolder folder;
  bool ok = false;
  testutil::RunCommand("sox -D -n -r 48000 -c 2 -b 32 -e floating-point " +
                           testutil::ShellQuote(folder / "chord.wav") +
                           " synth 1 sine 440 sine 660 2>&1",
                       ok);
  ASSERT_TRUE(ok);
  YSamples samples;
  samples.LoadFile(testutil::U(folder / "chord.wav"));
  ASSERT_EQ(samples.GetChannelCount(), 2);
  constexpr int32_t kWidth = 96, kHeight = 40;
  YBitmap bitmap = Clear(kWidth, kHeight);
  // About 21 samples a column, a fifth of the lower tone's period: the spans follow the curves.
  RenderWaveform(samples, bitmap, false, 1000, 3000, -1.0, 1.0, kRed, kGreen, 0);
  std::istringstream expected(testutil::RunReference(
      "waveform_spans.py",
      {folder / "chord.wav", "1000", "3000", std::to_string(kWidth), std::to_string(kHeight)}));
  for (int32_t x = 0; x < kWidth; ++x) {
    std::pair<int32_t, int32_t> rows;
    ASSERT_TRUE(expected >> rows.first >> rows.second);
    EXPECT_EQ(Painted(bitmap, x, false), rows) << x;
  }
}
