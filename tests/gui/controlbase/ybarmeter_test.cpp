/*
 * Checks the bar meter's painting, the immediate change notification and the caption button's
 * switch. The meter is painted through a forwarding drawer that carries a test style into a
 * recording drawer, so the expected values are logged calls with exact rectangles and colours.
 * Layers add their entries to a shared log, which shows the order of updating and painting. The
 * notification and button tests attach small receivers that count calls and keep what the event
 * arguments carried.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "control_test_util.h"
#include "gui/controlbase/ybarmeter.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "gui/draw/yforwardingdrawer.h"
#include "gui/draw/yrecordingdrawer.h"
#include "text_util.h"

using testutil::T;
using controltest::Tree;

namespace {

// A style whose bar metrics and colour a test sets.
class MeterStyle : public YFlatTestStyle {
 public:
  // The alpha is forced to full here, so a lower alpha in the recorded calls comes from the meter.
  YColor GetColor(YControl*, uint8_t, int32_t) override { return 0xFF000000u | rgb; }
  int32_t GetMetric(int32_t index) const override {
    if (index == YBarMeter::kMetricLineSize) return lineSize;
    if (index == YBarMeter::kMetricBarAlpha) return barAlpha;
    if (index == YBarMeter::kMetricBackgroundAlpha) return backgroundAlpha;
    return 0;
  }
  YColor rgb = 0x204080;
  int32_t lineSize = 1;
  int32_t barAlpha = 0;
  int32_t backgroundAlpha = 0;
};

class Layer : public YBarMeterLayer {
 public:
  explicit Layer(std::vector<std::string>* sharedLog, const char* layerName)
      : log(sharedLog), name(layerName) {}
  void Update() override { log->push_back(std::string("update ") + name); }
  void Paint(YBarMeter& meter, YDrawer& drawer) override {
    log->push_back(std::string("paint ") + name);
    YColor c = 0xFFFF0000u;
    // One bar from 0 to level for a painted layer, so with one-pixel lines a layer adds a single
    // FillRectangle.
    meter.PaintBar(drawer, 0.0, level, c);
  }
  std::vector<std::string>* log;
  const char* name;
  double level = 0.5;
};

struct MeterFixture {
  MeterFixture() : meter(window.window, T("meter")) {
    meter.clientRect = {0, 0, 99, 9};
  }
  void PaintInto(YRecordingDrawer& target) {
    // The meter gets its metrics and colours from the style passed here and not from the window's
    // own flat style.
    YForwardingDrawer d(&target, 0, 0, 100, 10, &meter, 1, &style);
    meter.Paint(d);
  }
  // The meter is a child of this window but held by value, so it is declared later and destroyed
  // before the Tree deletes the window.
  Tree window;
  MeterStyle style;
  YBarMeter meter;
};

TEST(BarMeter, AMeterWithoutLayersPaintsTheDimmedRangeOnly) {
  MeterFixture f;
  EXPECT_EQ(f.meter.GetMinimalSize(), (YExtent{10, 10}));
  EXPECT_EQ(f.meter.controlType, kControlNoBackground);
  EXPECT_FALSE(f.meter.flags.tabStop);
  YRecordingDrawer target(100, 10);
  f.PaintInto(target);
  // Background alpha (255 + 1) * 32 / 256 = 32, then a one-pixel line scales it by 200/256.
  const std::vector<std::string> expected{"FillRectangle({0,0,99,9},0x19204080,1)"};
  // 32 * 200 / 256 = 25 is the 0x19 at the front of the logged colour; the rest is the style's
  // rgb.
  EXPECT_EQ(target.GetLog(), expected);
}

TEST(BarMeter, VisibleLayersAreUpdatedThenPaintedInOrder) {
  MeterFixture f;
  std::vector<std::string> log;
  Layer a(&log, "a"), b(&log, "b"), hidden(&log, "hidden");
  hidden.visible = false;
  f.meter.layers.Add(&a);
  f.meter.layers.Add(&hidden);
  f.meter.layers.Add(&b);
  YRecordingDrawer target(100, 10);
  f.PaintInto(target);
  // Both updates come before the first paint, and the hidden layer gets neither call.
  EXPECT_EQ(log, (std::vector<std::string>{"update a", "update b", "paint a", "paint b"}));
  // One call for the background and one for the bar of a and of b.
  EXPECT_EQ(target.Count("FillRectangle"), 3);
  // The layers are locals declared after the fixture and are destroyed before it, so the list has
  // to be released while they still exist.
  f.meter.layers.Free();
}

TEST(BarMeter, StretchesOutsideTheRangePaintNothingAndSegmentsFollowTheLineSize) {
  MeterFixture f;
  YRecordingDrawer target(100, 10);
  YForwardingDrawer d(&target, 0, 0, 100, 10, &f.meter, 1, &f.style);
  struct Case {
    double from, to;
  };
  const double nan = std::nan("");
  for (const Case& k : {Case{0.5, 0.5}, Case{-1.0, 0.0}, Case{1.5, 2.0}, Case{0.6, 0.4},
                        Case{0.0, nan}, Case{nan, 1.0}}) {
    YColor c = 0xFF808080u;
    f.meter.PaintBar(d, k.from, k.to, c);
  }
  // The pairs cover an empty stretch, one ending exactly at 0, one beyond 1, a reversed one and a
  // NaN at either end.
  EXPECT_TRUE(target.GetLog().empty());
  // Segments of 4 pixels: 99 / 4 = 24 cells, x0 = 0, x1 = 4 * 12 = 48; 3-pixel gradients.
  f.style.lineSize = 4;
  YColor c = 0xFF000000u;
  f.meter.PaintBar(d, 0.0, 0.5, c);
  // Both ends count: starting points 0, 4, up to 48 make 48 / 4 + 1 = 13 segments. A gradient
  // covers three of the four pixels and leaves the last as a gap.
  EXPECT_EQ(target.Count("FillRectangleGradient"), 13);
  EXPECT_EQ(target.GetLog()[0], "FillRectangleGradient({0,0,2,9},0xff000000,0xff202020,1,1)");
  EXPECT_EQ(target.GetLog()[12], "FillRectangleGradient({48,0,50,9},0xff000000,0xff202020,1,1)");
}

TEST(ChangeNotification, ExecuteOnChangeRunsTheHandlersAtOnceAndNeverThrows) {
  struct Handlers : YEventReceiver {
    void Count(YEventArgs* args) {
      ++calls;
      sender = args->sender;
    }
    void Throw(YEventArgs*) { throw std::runtime_error("handler"); }
    int32_t calls = 0;
    void* sender = nullptr;
  } h;
  Tree t;
  YControl* c = t.Add(t.window, "c", 0, 0, 1, 1);
  // Without a handler there is nothing to run, and the answer is false.
  EXPECT_FALSE(ExecuteOnChange(c));
  // The throwing handler is added ahead of the counting one, so the count of 1 shows that its
  // exception neither leaves the call nor stops the other handler.
  c->changeEvent.AddHandler(&h, &Handlers::Throw);
  c->changeEvent.AddHandler(&h, &Handlers::Count);
  EXPECT_TRUE(ExecuteOnChange(c));
  EXPECT_EQ(h.calls, 1);
  EXPECT_EQ(h.sender, c);
}

TEST(CaptionButton, TakesTheOwnersColourAndChangesTheBoolItWasGiven) {
  struct Clicks : YEventReceiver {
    void On(YEventArgs* args) {
      ++calls;
      data = args->data;
    }
    int32_t calls = 0;
    void* data = nullptr;
  } clicks;
  Tree t;
  YControl* owner = t.Add(t.window, "owner", 0, 0, 1, 1);
  // The owner's colour is set before the parts are added; shared has none of its own and takes it,
  // while own keeps the one it was given.
  owner->colorize = 0xFF112233u;
  bool outside = false;
  // This button writes to the caller's bool, so outside must live as long as the button can be
  // clicked. The other one gets null and keeps its state in itself.
  auto* shared = new YCaptionButton(T("Presets"), YCaptionHandle(), true, &outside);
  auto* own = new YCaptionButton(T("Next"), YCaptionHandle(), false, nullptr, true);
  own->colour = 0x80445566u;
  EXPECT_EQ(shared->flags, 0xF3);
  EXPECT_EQ(own->flags, 0xD3);
  owner->AddPart(shared);
  owner->AddPart(own);
  EXPECT_EQ(shared->owner, owner);
  EXPECT_EQ(shared->colour, 0xFF112233u);
  EXPECT_EQ(own->colour, 0x80445566u);
  shared->ClickEvent.AddHandler(&clicks, &Clicks::On);
  shared->OnClicked(true);
  EXPECT_TRUE(outside);
  EXPECT_EQ(clicks.calls, 1);
  EXPECT_EQ(clicks.data, shared);
  EXPECT_TRUE(own->switchState.Get());
  own->OnClicked(false);
  EXPECT_FALSE(own->switchState.Get());
  // The click on own must not reach the bool that was given to shared.
  EXPECT_TRUE(outside);
}

}  // namespace
