#include "gui/graph/yexpressionwindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../window/dialog_test_util.h"
#include "dsp/envelope/yenvelope.h"
#include "gui/graph/yenvelopegraph.h"

namespace {

struct ChangeLog : YEventReceiver {
  void OnChanged(YEnvelopeChangeArgs* args) { indices.push_back(args->pointIndex); }
  std::vector<int32_t> indices;
};

struct ExpressionScreen {
  ExpressionScreen() : window(&screen.owner, &graph) {
    graph.SetEnvelope(&envelope, false);
    envelope.Changed.AddHandler(&changes, &ChangeLog::OnChanged);
  }
  void Run(const char* text) {
    window.SetEditText(YString::ConstructFromAscii(text));
    window.Rebuild();
  }
  std::vector<std::pair<double, double>> Points() const {
    std::vector<std::pair<double, double>> out;
    for (int32_t i = 0; i < envelope.GetPointCount(); ++i) out.push_back({envelope.GetPoint(i).x, envelope.GetPoint(i).y});
    return out;
  }

  dialogtest::Screen screen;
  YEnvelope envelope;
  ChangeLog changes;
  YEnvelopeGraph graph;
  YExpressionWindow window;
};

}  // namespace

TEST(YExpressionWindow, TheFormulaIsSampledEvenlyAcrossTheXRangeAndClampedIntoTheYRange) {
  struct Case {
    const char* text;
    int32_t count;
    double minX, maxX, minY, maxY;
  };
  const Case cases[] = {
      {"x", 16, 0, 1, 0, 1},       {"2*x", 16, 0, 1, 0, 1},   {"x", 2, 0, 1, 0, 1},
      {"x-3", 5, 2, 4, -1, 1},     {"-x*10", 3, 0, 1, -2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " with " << c.count << " points");
    ExpressionScreen s;
    s.envelope.MinX = c.minX;
    s.envelope.MaxX = c.maxX;
    s.envelope.MinY = c.minY;
    s.envelope.MaxY = c.maxY;
    s.window.pointCount = c.count;
    s.Run(c.text);
    const auto points = s.Points();
    ASSERT_EQ(static_cast<int32_t>(points.size()), c.count);
    for (int32_t i = 0; i < c.count; ++i) {
      const double x = c.minX + (c.maxX - c.minX) * i / (c.count - 1);
      double y = std::string(c.text) == "x"     ? x
                 : std::string(c.text) == "2*x" ? 2 * x
                 : std::string(c.text) == "x-3" ? x - 3
                                                : -10 * x;
      y = std::fmax(c.minY, std::fmin(c.maxY, y));
      EXPECT_NEAR(points[i].first, x, 1e-12) << i;
      EXPECT_NEAR(points[i].second, y, 1e-12) << i;
    }
    EXPECT_EQ(s.changes.indices.back(), -1);
  }
}

TEST(YExpressionWindow, TextThatDoesNotParseLeavesThePointsAsTheyWere) {
  ExpressionScreen s;
  s.Run("x*x");
  const auto before = s.Points();
  ASSERT_EQ(before.size(), 16u);
  const int32_t counter = s.envelope.ChangeCounter;
  s.changes.indices.clear();
  for (const char* text : {"", "x+", "x*", "*", "pow(x"}) {
    SCOPED_TRACE(text);
    EXPECT_NO_THROW(s.Run(text));
    EXPECT_EQ(s.Points(), before);
  }
  EXPECT_EQ(s.envelope.ChangeCounter, counter);
  EXPECT_TRUE(s.changes.indices.empty());
}

TEST(YExpressionWindow, EveryOldPointGoesAndAResultThatIsNoNumberLiesAtTheBottom) {
  ExpressionScreen s;
  for (int32_t i = 0; i < 40; ++i) s.envelope.AddPoint(YEnvelopePoint(i / 40.0, 0.5, 0));
  s.window.pointCount = 3;
  s.envelope.MinY = -1;
  s.Run("asin(2)+x");
  const auto points = s.Points();
  ASSERT_EQ(points.size(), 3u);
  for (const auto& p : points) EXPECT_EQ(p.second, -1.0);
  EXPECT_EQ(s.window.pointCountValue.def, 16);
  EXPECT_EQ(s.window.pointCountValue.min, 2);
  EXPECT_EQ(s.window.pointCountValue.max, 256);
}
