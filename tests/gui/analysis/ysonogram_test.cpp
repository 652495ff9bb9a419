// The sonogram: the ring of rows and their 64-row bitmaps, the order of the blits, the colour
// map, the change check, and switching off and on while frames arrive.
#include "gui/analysis/ysonogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <string>
#include <thread>

#include "gui/draw/yrecordingdrawer.h"

namespace {

// Answers every colour index with opaque white, so results do not hang on the recording drawer's
// own palette.
class OpaqueDrawer : public YRecordingDrawer {
 public:
  OpaqueDrawer() : YRecordingDrawer(800, 600) {}
  YColor GetColor(int32_t) override { return 0xFFFFFFFFu; }
};

// Every row a flat spectrum whose level (with the -120 dB floor) is given.
class FlatSonogram : public Sonogram {
 public:
  void FetchValues(float* out) override {
    // Turns the level back into a linear magnitude, with 1.0 at 0 dB and 0.0 at -120 dB. The
    // default 0.4 is -72 dB, or 10^-3.6, about 0.00025.
    const float magnitude = static_cast<float>(std::pow(10.0, (level - 1.0) * 120.0 / 20.0));
    for (int32_t i = 0; i < kPoints; ++i) out[i] = magnitude;
  }
  void Frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) OnFrame();
  }
  double level = 0.4;
};

// A plot of w by h pixels with its corner at (10, 20) and inclusive edges. The ring gets one row
// per pixel of height, so h is also the row count.
SonogramView Plot(int32_t w, int32_t h) { return {{10, 20, 10 + w - 1, 20 + h - 1}, 0.0, 1.0}; }

TEST(Sonogram, QueuesNothingUntilItIsPainted) {
  FlatSonogram sonogram;
  sonogram.Frames(10);
  EXPECT_EQ(sonogram.GetPendingCount(), 0);
  OpaqueDrawer drawer;
  // The first paint creates the ring; until then there is nowhere to queue a frame, so the ten
  // above are lost.
  sonogram.Paint(Plot(200, 300), drawer);
  EXPECT_EQ(sonogram.GetRowCount(), 300);
  EXPECT_EQ(sonogram.GetBitmapCount(), 5) << "the last bitmap uses 44 of its 64 rows";
  sonogram.Frames(300);
  EXPECT_EQ(sonogram.GetPendingCount(), 256) << "frames beyond 256 are dropped";
}

TEST(Sonogram, RowsScrollOldestAtTheTop) {
  FlatSonogram sonogram;
  OpaqueDrawer drawer;
  const SonogramView view = Plot(200, 300);
  sonogram.Paint(view, drawer);
  sonogram.Frames(200);
  sonogram.Paint(view, drawer);
  // The 305 frames come in two batches with a paint between, because the queue holds 256 and would
  // drop the rest of a single batch. The write index wraps to 305 - 300 = 5, which is now the
  // oldest row.
  sonogram.Frames(105);
  drawer.Clear();
  sonogram.Paint(view, drawer);
  ASSERT_EQ(sonogram.GetWriteIndex(), 5);
  // Rows 5 to 299 from the top, then the newest rows 0 to 4 at the bottom, one blit per run
  // within a bitmap.
  const std::vector<std::string> expected = {
      "BitBlt({10,20,208,78},ptr,(0,5),255,1)",    "BitBlt({10,79,208,142},ptr,(0,0),255,1)",
      "BitBlt({10,143,208,206},ptr,(0,0),255,1)",  "BitBlt({10,207,208,270},ptr,(0,0),255,1)",
      "BitBlt({10,271,208,314},ptr,(0,0),255,1)",  "BitBlt({10,315,208,319},ptr,(0,0),255,1)",
  };
  // The first blit takes rows 5 to 63 of bitmap 0, 59 rows for y 20 to 78. The last returns to the
  // same bitmap for rows 0 to 4.
  EXPECT_EQ(drawer.GetLog(), expected);
}

TEST(Sonogram, LevelsMapOntoTheFiveColours) {
  const uint32_t map[5] = {0x00000000u, 0xFF143C78u, 0xFFBE6E00u, 0xFFFFBE00u, 0xFFFFFFFFu};
  struct Case {
    float level;
    uint32_t colour;
  };
  // 0.5: G = 2.5, f = 128 of the way from colour 2 to colour 3, byte by byte.
  const uint32_t half = (((0xFFu * 128 + 0xFFu * 127) / 256) << 24) | (((0xFFu * 128 + 0xBEu * 127) / 256) << 16) |
                        (((0xBEu * 128 + 0x6Eu * 127) / 256) << 8) | 0;
  // The level times 5 picks the colour pair and its fraction the blend, clamped at both ends, so
  // 0.8 already gives the last colour. The weights 128 and 127 add up to 255 of 256, which is why
  // blending two opaque colours gives alpha 254.
  const Case cases[] = {{-1.0f, map[0]}, {0.0f, map[0]}, {0.2f, map[1]}, {0.4f, map[2]}, {0.5f, half},
                        {0.6f, map[3]},  {0.8f, map[4]}, {1.0f, map[4]}, {3.0f, map[4]}};
  for (const Case& c : cases) EXPECT_EQ(Sonogram::MapColour(map, c.level), c.colour) << c.level;
}

TEST(Sonogram, ASpectrumAtTheFloorIsTransparent) {
  FlatSonogram sonogram;
  sonogram.level = 0.0;
  OpaqueDrawer drawer;
  const SonogramView view = Plot(50, 64);
  sonogram.Paint(view, drawer);
  sonogram.Frames(1);
  sonogram.Paint(view, drawer);
  for (int32_t x = 0; x < 50; ++x) ASSERT_EQ(sonogram.GetBitmap(0)->PixelAt(x, 0), 0u) << x;
}

TEST(Sonogram, OneChangedColourRedrawsEveryRow) {
  FlatSonogram sonogram;
  OpaqueDrawer drawer;
  const SonogramView view = Plot(40, 100);
  sonogram.Paint(view, drawer);
  sonogram.Frames(100);
  sonogram.Paint(view, drawer);
  EXPECT_EQ(sonogram.GetBitmap(0)->PixelAt(3, 0), 0xFFBE6E00u) << "a full turn of the ring renders every row";
  // Level 0.4 falls exactly on colour 2, so the new value shows up unblended. No frame arrives in
  // between, so the repaint must notice the colour itself and map the stored levels again.
  sonogram.colours[2] = 0xFF00FF00u;
  sonogram.Paint(view, drawer);
  EXPECT_EQ(sonogram.GetBitmap(0)->PixelAt(3, 0), 0xFF00FF00u);
  // Bitmap 1 starts at row 64, so this is row 64 + 35 = 99, the last of the ring, in the last of
  // 40 columns.
  EXPECT_EQ(sonogram.GetBitmap(1)->PixelAt(39, 35), 0xFF00FF00u) << "the oldest row too";
}

TEST(Sonogram, SwitchingOffAndOnWhileFramesArriveStartsOver) {
  FlatSonogram sonogram;
  OpaqueDrawer drawer;
  const SonogramView view = Plot(40, 100);
  sonogram.Paint(view, drawer);
  sonogram.Frames(30);
  // Drops the ring along with the 30 frames still queued. The final index of 7 shows that neither
  // these nor the next 30 reached the new ring.
  sonogram.Clear();
  sonogram.Frames(30);
  EXPECT_EQ(sonogram.GetPendingCount(), 0) << "no ring, no queue";
  sonogram.Paint(view, drawer);
  EXPECT_EQ(sonogram.GetRowCount(), 100);
  sonogram.Frames(7);
  sonogram.Paint(view, drawer);
  EXPECT_EQ(sonogram.GetWriteIndex(), 7);
}

TEST(Sonogram, SwitchingWhileAnotherThreadSendsFramesIsClean) {
  FlatSonogram sonogram;
  OpaqueDrawer drawer;
  std::atomic<bool> stop{false};
  std::atomic<int64_t> sent{0};
  std::thread audio([&] {
    while (!stop.load()) {
      sonogram.OnFrame();
      sent.fetch_add(1);
    }
  });
  // Painting, resizing and clearing in turn, each with frames arriving meanwhile; the
  // sanitizer build sees any ring used after it went.
  for (int32_t i = 0; i < 300; ++i) {
    // Waiting for three more frames makes sure the audio thread really runs between two steps,
    // whatever the scheduler does.
    const int64_t before = sent.load();
    while (sent.load() < before + 3) std::this_thread::yield();
    if (i % 3 == 2) {
      sonogram.Clear();
    } else {
      // The height differs from that of the previous paint every time, so each paint has to
      // rebuild the ring while frames come in.
      sonogram.Paint(Plot(30, 20 + i % 7), drawer);
      drawer.Clear();
    }
  }
  // Must come before the join, as the thread loops until it sees the flag.
  stop.store(true);
  audio.join();
  EXPECT_LE(sonogram.GetPendingCount(), Sonogram::kMaximumPending);
}

TEST(Sonogram, ResizingKeepsRowsAndRestartsTheRing) {
  FlatSonogram sonogram;
  OpaqueDrawer drawer;
  sonogram.Paint(Plot(40, 100), drawer);
  sonogram.Frames(10);
  // Moves the ten queued frames into rows 0 to 9, so that the resize has values to keep.
  sonogram.Paint(Plot(40, 100), drawer);
  sonogram.Paint(Plot(40, 130), drawer);
  EXPECT_EQ(sonogram.GetRowCount(), 130);
  // 130 rows need two full bitmaps of 64 and a third for the last 2.
  EXPECT_EQ(sonogram.GetBitmapCount(), 3);
  EXPECT_EQ(sonogram.GetWriteIndex(), 0);
  EXPECT_GT(sonogram.GetRow(9)[0], 0.0f) << "kept rows keep their values";
  EXPECT_EQ(sonogram.GetRow(120)[0], 0.0f) << "new rows start empty";
}

TEST(Sonogram, OddSizesAndFactorsStayDrawable) {
  struct Case {
    int32_t w;
    float alphaFactor;
    uint8_t opacity;
  };
  // A factor above 1 stays opaque instead of wrapping round to almost nothing.
  const Case cases[] = {{1, 1.0f, 255}, {40, 1.5f, 255}, {40, 0.5f, 127}, {40, -1.0f, 0}};
  // The opacity is 255 times the factor, cut to a whole number and held within 0 to 255: 0.5 gives
  // 127. It applies to the blit alone, so the bitmap's pixel is the same in every case, even at
  // opacity 0.
  for (const Case& c : cases) {
    FlatSonogram sonogram;
    sonogram.alphaFactor = c.alphaFactor;
    OpaqueDrawer drawer;
    sonogram.Paint(Plot(c.w, 10), drawer);
    sonogram.Frames(1);
    drawer.Clear();
    sonogram.Paint(Plot(c.w, 10), drawer);
    ASSERT_FALSE(drawer.GetLog().empty());
    EXPECT_NE(drawer.GetLog()[0].find("," + std::to_string(c.opacity) + ",1)"), std::string::npos)
        << drawer.GetLog()[0];
    EXPECT_EQ(sonogram.GetBitmap(0)->PixelAt(0, 0), 0xFFBE6E00u) << c.w;
  }
}

TEST(Sonogram, SamplersFollowTheDisplayPoints) {
  float levels[Sonogram::kPoints];
  for (int32_t i = 0; i < Sonogram::kPoints; ++i) levels[i] = static_cast<float>(i % 7);
  // Lands a quarter of the way from point 100 to 101, whose levels are 100 % 7 = 2 and 3: linear
  // gives 2.25, the larger of two 3. A window of 3 reaches back to point 97, where the level is 6.
  const double p = 100.25 / 1023;
  EXPECT_NEAR(Sonogram::SampleLinear(levels, p), 2.25f, 1e-4);
  EXPECT_EQ(Sonogram::SampleMaxOfTwo(levels, p), 3.0f);
  EXPECT_EQ(Sonogram::SampleMaxOfWindow(levels, p, 3), 6.0f);
  // The last point has no right-hand neighbour, so interpolation must not read past the array
  // here.
  EXPECT_EQ(Sonogram::SampleLinear(levels, 1.0), levels[1023]) << "the last point";
  EXPECT_EQ(Sonogram::SampleMaxOfWindow(levels, 0.0, 2), 2.0f) << "clipped at the first point";
}

}  // namespace
