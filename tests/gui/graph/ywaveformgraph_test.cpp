/*
 * Checks the waveform graph by painting it into a recording drawer and comparing its cached
 * picture, pixel by pixel, with one drawn directly by RenderWaveform or YSpectrogramRenderer from
 * hand-computed frames and value ranges. Screen joins an editor, a sample buffer and the graph: a
 * test fills the buffer, sets graph fields, may choose a view, then paints and examines the
 * picture and the drawer's log. Since the picture is cached, a field changed after a paint needs
 * MarkDirty or UpdateTransform before the next paint shows it. Further tests cover the defaults,
 * the duration text and input that leaves nothing to draw.
 */
#include "gui/graph/ywaveformgraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/ycolor.h"
#include "generator/audio/ysamples.h"
#include "graph_test_util.h"
#include "gui/graph/ywaveformrenderer.h"
#include "gui/image/ycolorhelpers.h"
#include "text_util.h"

namespace {

// Alpha is 0, so the alpha test in ExpectSamePixels counts pixels still in this colour as
// unpainted.
constexpr uint32_t kClear = 0x00FFFFFFu;
// The style colour 1 of the test drawer is white: hue 0 and hue 96 at full value.
constexpr uint32_t kStyleRed = 0xFFFF0000u;
constexpr uint32_t kStyleGreen = 0xFF00FF40u;
constexpr double kPi = 3.14159265358979323846;

// Channel 0 a sine of four periods, channel 1 (when asked) a square of full amplitude.
void Signal(YSamples& samples, int32_t channels, int32_t frames, double rate = 48000) {
  samples.Setup(channels, rate, frames, true);
  for (int32_t i = 0; i < frames; ++i) {
    // The period follows the buffer length, not the rate: 1000 frames give 250 frames a period.
    // With no frames the loop never runs, so nothing is divided by zero.
    samples.GetChannel(0)[i] = static_cast<float>(std::sin(2 * kPi * 4 * i / frames));
    // Integer division cuts the buffer into eighths with alternating sign: of 1000 frames, 0 to
    // 124 are +1, 125 to 249 are -1, and so on.
    if (channels > 1) samples.GetChannel(1)[i] = (i * 8 / frames) % 2 == 0 ? 1.0f : -1.0f;
  }
}

// The edges of PlotRect are inclusive, hence the + 1: left 10 and right 9 give width 0, an empty
// plot.
YSize PlotSize(const YGraphEditor& e) {
  return {e.PlotRect.right - e.PlotRect.left + 1, e.PlotRect.bottom - e.PlotRect.top + 1};
}

YBitmap Reference(const YSamples& samples, YSize size, bool vertical, int32_t first, int32_t last, double ymin,
                  double ymax, uint32_t colour0, uint32_t colour1, int32_t scale) {
  YBitmap b(size);
  // The fill must come before the render, because the renderer mixes translucent colours with what
  // the bitmap already holds.
  b.Fill(kClear);
  RenderWaveform(samples, b, vertical, first, last, ymin, ymax, colour0, colour1, scale);
  return b;
}

void ExpectSamePixels(const YBitmap& got, const YBitmap& want) {
  // The sizes are compared first so that the loops below stay inside both bitmaps. A failed ASSERT
  // leaves only this helper; the calling test carries on.
  ASSERT_EQ(got.GetWidth(), want.GetWidth());
  ASSERT_EQ(got.GetHeight(), want.GetHeight());
  int32_t painted = 0;
  for (int32_t y = 0; y < want.GetHeight(); ++y) {
    for (int32_t x = 0; x < want.GetWidth(); ++x) {
      ASSERT_EQ(got.PixelAt(x, y), want.PixelAt(x, y)) << x << "," << y;
      if ((want.PixelAt(x, y) >> 24) != 0) ++painted;
    }
  }
  EXPECT_GT(painted, 0) << "the reference shows nothing, so the comparison proves nothing";
}

// Members are destroyed in reverse order, so the graph goes before the buffer and the editor it
// works with. The graph is handed the buffer's address while it is still empty; tests fill it
// afterwards.
struct Screen {
  Screen() : s(300, 200) {
    graph.SetSamples(&samples);
    s.editor->AddGraph(&graph, false);
  }
  // View limits are fractions of the whole range, so 0 to 1 shows everything. UpdateTransform
  // comes last because it makes the graph take up the new limits and marks the picture out of
  // date.
  void View(double x0, double x1, double y0, double y1) {
    s.editor->XStart.Put(x0);
    s.editor->XEnd.Put(x1);
    s.editor->YStart.Put(y0);
    s.editor->YEnd.Put(y1);
    graph.UpdateTransform(*s.editor);
  }
  std::vector<std::string> Paint() {
    // A new drawer for each call keeps the log to this one paint, so counts don't add up over
    // repeated paints.
    graphtest::StyleDrawer drawer(s.editor->size.x, s.editor->size.y);
    drawer.font = font;
    graph.Paint(*s.editor, drawer);
    return drawer.GetLog();
  }
  static int32_t Count(const std::vector<std::string>& log, const char* prefix) {
    int32_t n = 0;
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    for (const std::string& line : log) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  graphtest::EditorScreen s;
  YSamples samples;
  YWaveformGraph graph;
  YFont* font = nullptr;
};

}  // namespace

TEST(YWaveformGraph, TheDefaultsAreThoseOfAWaveformWaitingForItsFirstRender) {
  YWaveformGraph g;
  EXPECT_EQ(g.ColorId, 1);
  EXPECT_EQ(g.Color, 0x00FFFFFFu);
  EXPECT_FLOAT_EQ(g.AlphaFactor, 0.75f);
  // The mask limits the check to the low seven bits; higher flag bits may hold anything.
  EXPECT_EQ(g.Flags & 0x7F, 0x73);
  EXPECT_EQ(g.WaveformFlags, YWaveformGraph::WaveformDirty);
  EXPECT_EQ(g.Picture, &g.OwnPicture);
  EXPECT_EQ(g.Channel, -1);
  EXPECT_EQ(g.DurationFont, 4);
  EXPECT_EQ(g.DbFloor, -140.0);
  EXPECT_EQ(g.DbCeiling, 0.0);
}

// The picture is exactly what the renderer draws for the view's frames and value range.
TEST(YWaveformGraph, ThePictureIsTheRenderOfTheVisibleFramesAtPlotSize) {
  struct Case {
    double x0, x1, y0, y1;
    int32_t scale;
    bool vertical;
    int32_t first, last;
    double ymin, ymax;
  };
  // With 1000 frames, 0.25 to 0.5 gives frames 250 to 500, while 1 gives 1000, held to the last
  // frame, 999. A value fraction y stands for 2y - 1 on the plain scale, so 0.5 to 1 becomes 0 to
  // 1; with a magnitude scale it stands for itself.
  const Case cases[] = {
      {0, 1, 0, 1, 0, false, 0, 999, -1, 1},             // full view: values -1..1
      {0.25, 0.5, 0, 1, 0, false, 250, 500, -1, 1},      // zoomed X view
      {0, 1, 0.5, 1, 0, false, 0, 999, 0, 1},            // the upper half of the values
      {0, 1, 0, 1, 1, false, 0, 999, 0, 1},              // magnitudes 0..1
      {0, 1, 0.25, 0.5, 0, true, 250, 500, -1, 1},       // time from the Y view
      {-0.5, 2, 0, 1, 0, false, 0, 999, -1, 1},          // a view beyond the buffer is held to it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << ".." << c.x1 << " scale " << c.scale << " vertical " << c.vertical);
    Screen w;
    Signal(w.samples, 2, 1000);
    w.graph.AmplitudeScale = c.scale;
    // Or-ing the bit in keeps the default WaveformDirty flag.
    if (c.vertical) w.graph.WaveformFlags |= YWaveformGraph::WaveformVertical;
    w.View(c.x0, c.x1, c.y0, c.y1);
    const std::vector<std::string> log = w.Paint();
    ExpectSamePixels(*w.graph.Picture, Reference(w.samples, PlotSize(*w.s.editor), c.vertical, c.first, c.last,
                                                 c.ymin, c.ymax, kStyleRed, kStyleGreen, c.scale));
    EXPECT_TRUE(w.graph.Picture->IsChanged());
    EXPECT_EQ(Screen::Count(log, "StretchBlt("), 1);
  }
}

TEST(YWaveformGraph, AFullAmplitudeSquareTouchesTheTopAndTheBottomOfThePlot) {
  Screen w;
  Signal(w.samples, 2, 1000);
  w.graph.Channel = 1;
  w.Paint();
  const YBitmap& p = *w.graph.Picture;
  bool top = false, bottom = false;
  for (int32_t x = 0; x < p.GetWidth(); ++x) {
    top = top || (p.PixelAt(x, 0) >> 24) != 0;
    // At full view -1 falls one row below the plot and is clipped to the last row, so that row
    // must be painted too.
    bottom = bottom || (p.PixelAt(x, p.GetHeight() - 1) >> 24) != 0;
  }
  EXPECT_TRUE(top);
  EXPECT_TRUE(bottom);
}

TEST(YWaveformGraph, AnOwnColourDrawsItselfAndItsHueTurnedBy40) {
  Screen w;
  Signal(w.samples, 2, 1000);
  w.graph.Color = 0xFF2080C0u;
  w.Paint();
  uint32_t second = 0xFF2080C0u;
  uint8_t h = 0, s = 0, v = 0;
  RGBToHSV(second, h, s, v);
  // The cast wraps the hue round its 256 steps: 230 + 40 = 270 becomes 14.
  HSVToRGB(&second, static_cast<uint8_t>(h + 40), s, v);
  ExpectSamePixels(*w.graph.Picture, Reference(w.samples, PlotSize(*w.s.editor), false, 0, 999, -1, 1,
                                               0xFF2080C0u, second, 0));
}

TEST(YWaveformGraph, OneChannelIsShownAloneAndAMissingOneShowsNothing) {
  Screen w;
  Signal(w.samples, 2, 1000);
  w.graph.Channel = 1;
  w.Paint();
  YSamples square;
  square.Setup(1, 48000, 1000, true);
  // Copying channel 1 into a mono buffer makes the reference draw it in the first colour, so a
  // match shows that a channel shown alone takes red, not the green it has as the second of two.
  for (int32_t i = 0; i < 1000; ++i) square.GetChannel(0)[i] = w.samples.GetChannel(1)[i];
  ExpectSamePixels(*w.graph.Picture,
                   Reference(square, PlotSize(*w.s.editor), false, 0, 999, -1, 1, kStyleRed, kStyleGreen, 0));

  w.graph.Channel = 2;
  // Assigning Channel doesn't invalidate the picture by itself; without this call the next paint
  // would reuse the old one.
  w.graph.MarkDirty();
  EXPECT_EQ(Screen::Count(w.Paint(), "StretchBlt("), 0);
  EXPECT_TRUE(w.graph.Picture->IsEmpty());
}

TEST(YWaveformGraph, ThePictureIsRenderedAgainOnlyWhenOutOfDateOrResized) {
  Screen w;
  Signal(w.samples, 1, 1000);
  w.Paint();
  // A marker pixel survives a repaint only when nothing was rendered.
  w.graph.Picture->PixelAt(0, 0) = 0x12345678u;
  // Clearing the mark lets the IsChanged check below tell whether the second paint rendered.
  w.graph.Picture->ClearChanged();
  w.Paint();
  EXPECT_EQ(w.graph.Picture->PixelAt(0, 0), 0x12345678u);
  EXPECT_FALSE(w.graph.Picture->IsChanged());

  // The view is the same as before, yet UpdateTransform alone is enough to force a new render.
  w.graph.UpdateTransform(*w.s.editor);
  w.Paint();
  EXPECT_NE(w.graph.Picture->PixelAt(0, 0), 0x12345678u);

  w.s.Resize(220, 150);
  w.graph.Picture->ClearChanged();
  w.Paint();
  EXPECT_EQ(w.graph.Picture->GetSize(), PlotSize(*w.s.editor));
  EXPECT_TRUE(w.graph.Picture->IsChanged());

  w.graph.SetSamples(nullptr);
  // The picture is already dropped by SetSamples, before any further paint.
  EXPECT_TRUE(w.graph.Picture->IsEmpty());
  EXPECT_EQ(Screen::Count(w.Paint(), "StretchBlt("), 0);
}

TEST(YWaveformGraph, TheSpectrogramIsTheRendererOutputForTheGraphSettings) {
  Screen w;
  const int32_t frames = 24000;
  w.samples.Setup(1, 48000, frames, true);
  for (int32_t i = 0; i < frames; ++i) w.samples.GetChannel(0)[i] = static_cast<float>(0.5 * std::sin(2 * kPi * 1000.0 * i / 48000));
  w.graph.WaveformFlags |= YWaveformGraph::WaveformSpectrogram;
  w.graph.DbFloor = -100;
  w.graph.DbCeiling = -6;
  w.View(0.25, 0.75, 0.1, 0.9);
  w.Paint();

  YSpectrogramRenderer reference;
  // The view 0.25 to 0.75 of 24000 frames gives 6000 to 18000; the Y view passes unchanged into
  // the low and high edges.
  reference.FirstFrame = 6000;
  reference.LastFrame = 18000;
  reference.LowEdge = 0.1f;
  reference.HighEdge = 0.9f;
  reference.FloorLevel = -100;
  reference.TopLevel = -6;
  YBitmap want(PlotSize(*w.s.editor));
  want.Fill(kClear);
  reference.Render(w.samples, want);
  EXPECT_EQ(w.graph.Spectrogram.FirstFrame, 6000);
  EXPECT_EQ(w.graph.Spectrogram.LastFrame, 18000);
  ExpectSamePixels(*w.graph.Picture, want);
}

TEST(YWaveformGraph, TheDurationIsRoundedToMillisecondsAndNeedsARate) {
  struct Case {
    int32_t frames;
    double rate;
    const char* text;
  };
  // 3 frames at 2000 Hz last 1.5 ms and round to 2, while 0.5 ms rounds to 0. A rate of zero,
  // below zero or NaN gives an empty text; NaN fails every ordered comparison, so a bare "rate <=
  // 0" test would let it through.
  const Case cases[] = {
      {44100, 44100, "1.000"}, {66150, 44100, "1.500"}, {1, 2000, "0.000"},  // 0.5 ms: halves to even
      {3, 2000, "0.002"},      {0, 48000, "0.000"},     {90000000, 48000, "1875.000"},
      {44100, 0, ""},          {44100, -1, ""},         {44100, std::numeric_limits<double>::quiet_NaN(), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testutil::S(WaveformDurationText(c.frames, c.rate)), c.text) << c.frames << " at " << c.rate;
  }

  controlstest::MonoFont mono;
  Screen w;
  w.font = &mono.font;
  Signal(w.samples, 1, 44100, 44100);
  w.graph.WaveformFlags |= YWaveformGraph::WaveformShowDuration;
  const std::vector<graphtest::Label> texts = graphtest::Texts(w.Paint());
  // Calling back() on an empty vector is undefined, so the test must stop here if no label was
  // drawn.
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back().text, "1.000");
}

// Buffers and views that leave nothing to show paint nothing, or what little there is, and
// never throw out of the paint.
TEST(YWaveformGraph, BadBuffersViewsAndPlotsPaintNothingAndNeverThrow) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    int32_t frames;
    double rate;
    double x0, x1;
    bool emptyPlot;
    bool spectrogram;
  };
  const Case cases[] = {
      {"empty buffer", 0, 48000, 0, 1, false, false},
      {"empty buffer, spectrogram", 0, 48000, 0, 1, false, true},
      {"zero-width view", 1000, 48000, 0.5, 0.5, false, false},
      {"zero-width view, spectrogram", 1000, 48000, 0.5, 0.5, false, true},
      {"reversed view", 1000, 48000, 0.75, 0.25, false, false},
      {"view not a number", 1000, 48000, nan, nan, false, false},
      {"rate 0, spectrogram", 1000, 0, 0, 1, false, true},
      {"empty plot", 1000, 48000, 0, 1, true, false},
      {"empty plot, spectrogram", 1000, 48000, 0, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen w;
    if (c.frames > 0) Signal(w.samples, 1, c.frames, c.rate);
    // The empty buffer skips Signal and gets its rate only here.
    w.samples.SetSampleRate(c.rate);
    if (c.spectrogram) w.graph.WaveformFlags |= YWaveformGraph::WaveformSpectrogram;
    w.graph.WaveformFlags |= YWaveformGraph::WaveformShowDuration;
    w.View(c.x0, c.x1, 0, 1);
    if (c.emptyPlot) w.s.editor->PlotRect = YRect{10, 10, 9, 9};
    EXPECT_NO_THROW(w.Paint());
    if (c.emptyPlot) {
      EXPECT_TRUE(w.graph.Picture->IsEmpty());
    } else {
      // Even when the view or buffer leaves nothing to draw, the picture is still allocated at
      // plot size; only an empty plot leaves it empty.
      EXPECT_EQ(w.graph.Picture->GetSize(), PlotSize(*w.s.editor));
    }
  }
  // This graph has no samples and was never added to an editor; painting it must leave the log
  // untouched.
  YWaveformGraph detached;
  graphtest::EditorScreen s(100, 100);
  graphtest::StyleDrawer drawer(100, 100);
  detached.Paint(*s.editor, drawer);
  EXPECT_TRUE(drawer.GetLog().empty());
}
