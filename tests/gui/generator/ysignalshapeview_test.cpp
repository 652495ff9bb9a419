// The shape view's picture and its phase editing, and the shape menu's pictures against the
// shape catalogue.
#include "gui/controlbase/cursor_at.h"
#include "gui/generator/ysignalshapeview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "../graph/graph_test_util.h"
#include "generator/audio/ysamples.h"
#include "generator/yshapecatalogue.h"
#include "generator/ysignalgenerator.h"

namespace {

struct ViewScreen {
  explicit ViewScreen(int32_t width = 109, int32_t height = 60) : tree(width, height) {
    view = new YSignalShapeView(tree.window, YString("Viewer"), &generator);
    controlstest::Place(view, 0, 0, width, height);
    view->target = &generator.EditedSettings.Phase;
  }
  // Hands the event directly to the view, with no window routing in between, and returns the
  // view's own answer.
  int32_t Send(int32_t type, int32_t x, int32_t y = 5, int32_t wheel = 0, uint8_t keys = 0) {
    YControlEvent e;
    e.type = type;
    e.position = {x, y};
    e.wheelDelta = wheel;
    e.modifiers = keys;
    return view->ProcessEvent(e);
  }
  // Paints into a drawer that logs its operations as text, so the tests examine which calls were
  // made rather than pixels.
  std::vector<std::string> Paint() {
    graphtest::StyleDrawer drawer(view->size.x, view->size.y);
    view->Paint(drawer);
    return drawer.GetLog();
  }
  // Matches only at the start of a log entry, so asking for "Line(" is not satisfied by a
  // "PaintHorizontalPolyLine" entry.
  bool Drew(const std::vector<std::string>& log, const char* operation) const {
    return std::any_of(log.begin(), log.end(), [operation](const std::string& l) { return l.rfind(operation, 0) == 0; });
  }

  // Declared before the tree, so it is built first and destroyed last; the view keeps pointers
  // into it.
  YSignalGenerator generator;
  controltest::Tree tree;
  YSignalShapeView* view;
};

TEST(YSignalShapeView, DraggingByTheWholeWidthMovesThePhaseByOneAndTheWheelByHundredths) {
  ViewScreen s;
  double& phase = s.generator.EditedSettings.Phase;
  // Starting at -0.5 leaves room for a full-width drag of +1 to end at 0.5, below the upper limit.
  phase = -0.5;
  EXPECT_EQ(s.Send(YControlEvent::kLeftDown, 10), 1);
  EXPECT_EQ(controltest::CursorAt(*s.view, {10, 5}), 13);
  s.Send(YControlEvent::kMouseMove, 10 + 109);
  EXPECT_NEAR(phase, 0.5, 1e-12);
  // Without a native window the pointer stays, so the next move counts from there.
  s.Send(YControlEvent::kMouseMove, 10 + 2 * 109);
  // Another full width would pass 1, so the phase is held at exactly 1.0.
  EXPECT_EQ(phase, 1.0);
  s.Send(YControlEvent::kLeftUp, 10);
  EXPECT_EQ(controltest::CursorAt(*s.view, {10, 5}), 12);
  s.Send(YControlEvent::kMouseMove, 0);
  EXPECT_EQ(phase, 1.0);

  // Small turns still count as one whole step: -30 moves as far as -120, while -240 moves two
  // steps. The first turns go down because the phase starts at its upper limit, where an upward
  // turn would change nothing.
  const struct {
    int32_t delta;
    double change;
  } wheels[] = {{-120, -0.01}, {-30, -0.01}, {-240, -0.02}, {60, 0.01}};
  for (const auto& w : wheels) {
    const double before = phase;
    s.Send(YControlEvent::kMouseWheel, 5, 5, w.delta);
    EXPECT_NEAR(phase - before, w.change, 1e-12) << w.delta;
  }
  // The wheel with a modifier and a view without a target leave the phase alone.
  const double before = phase;
  // The phase is at about 0.97 here, so an upward step would have room to show if the modifier
  // were ignored.
  s.Send(YControlEvent::kMouseWheel, 5, 5, 120, YControlEvent::kShift);
  EXPECT_EQ(phase, before);
  s.Send(YControlEvent::kLeftDoubleClick, 5);
  EXPECT_EQ(phase, 0.0);
  s.view->target = nullptr;
  s.Send(YControlEvent::kMouseWheel, 5, 5, 120);
  EXPECT_EQ(phase, 0.0);
}

TEST(YSignalShapeView, ThePositionBarAndTheDepthTextFollowTheGenerator) {
  ViewScreen s;
  s.generator.HighlightPosition = -1;
  auto log = s.Paint();
  EXPECT_TRUE(graphtest::Fills(log).empty());
  EXPECT_TRUE(s.Drew(log, "PaintHorizontalPolyLine"));
  // 109 pixels: positions run from x = 5 over 99 pixels.
  s.generator.HighlightPosition = 2.25;
  auto fills = graphtest::Fills(s.Paint());
  ASSERT_EQ(fills.size(), 1u);
  // Only the fraction of the position counts: 5 + 0.25 * 99 = 29.75, which rounds to column 30.
  // The bar is one pixel wide and leaves one row free above and below.
  EXPECT_EQ(fills[0].l, 30);
  EXPECT_EQ(fills[0].r, 30);
  EXPECT_EQ(fills[0].t, 1);
  EXPECT_EQ(fills[0].b, 58);

  // The text keeps three significant digits, hence 0.50% but 25.0%, and a depth close to zero
  // shows no text at all.
  const struct {
    double depth;
    const char* text;
  } depths[] = {{0.005, "Custom sample depth: 0.50%"}, {0.25, "Custom sample depth: 25.0%"}, {1e-9, nullptr}};
  // The render drops the depth of a generator without a sample.
  YSamples sample;
  sample.Setup(1, 48000, 100, true);
  sample.GetChannel(0)[10] = 0.5f;
  s.generator.SetCustomSample(sample);
  for (const auto& d : depths) {
    s.generator.EditedSettings.CustomSampleDepth = d.depth;
    auto innerLog = s.Paint();
    const auto text = std::find_if(innerLog.begin(), innerLog.end(),
                                   [](const std::string& l) { return l.find("Custom sample depth") != std::string::npos; });
    if (d.text == nullptr) {
      EXPECT_EQ(text, innerLog.end());
    } else {
      ASSERT_NE(text, innerLog.end()) << d.depth;
      // The quotes are part of the search, so the logged text must match as a whole.
      EXPECT_NE(text->find(std::string("\"") + d.text + "\""), std::string::npos) << *text;
    }
  }
}

TEST(YSignalShapeView, ASmallViewShowsNoCurve) {
  // One size is too narrow and the other too low; 11 by 12 below is one pixel past both limits and
  // gets its curve.
  for (const auto& size : {std::pair{10, 60}, std::pair{60, 11}}) {
    ViewScreen s(size.first, size.second);
    s.generator.HighlightPosition = 0.5;
    auto log = s.Paint();
    EXPECT_FALSE(s.Drew(log, "PaintHorizontalPolyLine")) << size.first << "x" << size.second;
    EXPECT_TRUE(s.Drew(log, "Line(")) << size.first;
    // The position bar is still painted when the curve is left out.
    EXPECT_EQ(graphtest::Fills(log).size(), 1u);
  }
  ViewScreen wide(11, 12);
  EXPECT_TRUE(wide.Drew(wide.Paint(), "PaintHorizontalPolyLine"));
}

// Each column of a picture is covered from the centre row to the wave's row and clear beyond
// the wave's rows at that column and its neighbours (where the trace joins them).
TEST(PaintShapePicture, ColumnsReachFromTheCentreToTheCatalogueWave) {
  constexpr int32_t kW = 61, kH = 41;
  for (int32_t shape = 0; shape < shapecatalogue::kWaveCount; ++shape) {
    YBitmap picture;
    PaintShapePicture(picture, shape, kW, kH, 0xFF40A0E0u);
    ASSERT_EQ(picture.GetWidth(), kW);
    ASSERT_EQ(picture.GetHeight(), kH);
    const float* t = shapecatalogue::GetWave(shape);
    auto row = [t](int32_t x) {
      // Spreads the 8192 samples of a wave over the picture's width: column 30 reads sample 4029,
      // since 30 * 8192 / 61 is about 4028.9.
      const int32_t k = static_cast<int32_t>(std::nearbyint(x * 8192.0 / kW)) % 8192;
      // Row 20 is the centre of 41 rows, so a sample of 1 lands on row 0 and one of -1 on row 40.
      return static_cast<int32_t>(std::nearbyint(20 - t[k] * 20.0));
    };
    const uint32_t* pixels = picture.GetPixels();
    // The outermost columns are skipped because each lacks a neighbour on one side.
    for (int32_t x = 1; x < kW - 1; ++x) {
      const int32_t y = row(x);
      // One row of slack on each side is left unchecked. With the wave at row 5 and its neighbours
      // at 3 and 8, rows 5 to 20 must be covered, rows 0, 1 and 22 to 40 must be clear, and rows 2
      // to 4 and 21 may be either.
      int32_t low = std::min({20, y, row(x - 1), row(x + 1)}) - 1;
      int32_t high = std::max({20, y, row(x - 1), row(x + 1)}) + 1;
      for (int32_t r = 0; r < kH; ++r) {
        const uint32_t alpha = pixels[r * kW + x] >> 24;
        if (r >= std::min(20, y) && r <= std::max(20, y)) {
          EXPECT_GT(alpha, 0u) << "shape " << shape << " column " << x << " row " << r;
        } else if (r < low || r > high) {
          EXPECT_EQ(alpha, 0u) << "shape " << shape << " column " << x << " row " << r;
        }
      }
    }
  }
}

}  // namespace
