// The value-controls scene: knobs (a gain, a frequency and a bipolar pan), a rotator,
// value buttons, a tracker and an interval tracker, a vertical slider, switchers with and
// without arrows and a zoomed-in zoomer, painted by the embedded default style into a
// stand-in window.
#include <memory>

#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/ystandinwindow.h"
#include "gui/controls/yscrollbar.h"
#include "gui/controls/yswitcher.h"
#include "gui/controls/ytracker.h"
#include "gui/controls/yzoomer.h"
#include "gui/layout/ysidelayout.h"
#include "gui/style/ytexturedstyle.h"
#include "plugin/yvalue.h"
#include "scenes.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 340;

YString Name(const char* text) { return YString::ConstructFromAscii(text); }

// The control and its parts (arrows, zoom buttons) take their minimal sizes from what they
// show.
void SizeFromContent(YControl* control) {
  control->flags.autoMinimalWidth = 1;
  control->flags.autoMinimalHeight = 1;
  for (YControl* child : control->children) SizeFromContent(child);
}

template <typename C>
C* Sized(C* control, int32_t width, int32_t height) {
  control->minimalClientSize = {width, height};
  SizeFromContent(control);
  return control;
}

// The style centres a knob's name in its upper half and the knob in the middle: at this
// height the name clears the knob.
constexpr int32_t kKnobHeight = 72;

const char* const kModes[] = {"Clean", "Warm", "Crunch", "Fuzz"};

}  // namespace

void AddValueControls(YControl* parent, YLayout* layout) {
  // Each row is a strip of its own, laid out from left to right.
  YControl* row = nullptr;
  const auto newRow = [&row, parent, layout](const char* rowName) {
    row = new YControl(parent, Name(rowName));
    row->controlType = kControlNoBackground;
    row->flags.autoMinimalWidth = 1;
    row->flags.autoMinimalHeight = 1;
    row->layoutRatio = {100, 0};
    new YLinearLayout(row, YLinearLayout::kRow);
    layout->AddControl(row);
  };
  const auto add = [&row](YControl* control) { row->layouts.GetLast()->AddControl(control); };

  newRow("Knobs");
  auto* gain = new YDoubleValue(nullptr, 0, -24, 24);
  YDoubleValue::ConstructGain(*gain, -24, 24);
  gain->Set(6);
  auto* knob = Sized(new YKnob(row, Name("Gain"), gain, true), 110, kKnobHeight);
  knob->SetLabel(YCaptionHandle(Name("Gain"), YCaptionHandle::kValueFlags));
  add(knob);
  auto* cutoff =
      Sized(new YKnob(row, Name("Cutoff"), new YLogValue(nullptr, 1000, 20, 20000), true), 110, kKnobHeight);
  cutoff->SetLabel(YCaptionHandle(Name("Cutoff"), YCaptionHandle::kValueFlags));
  add(cutoff);
  auto* pan = new YPanoramaValue(nullptr, 0, -1, 1);
  pan->SetOrigin(0.5);
  pan->Set(-0.4);
  auto* panKnob = Sized(new YKnob(row, Name("Pan"), pan, true), 110, kKnobHeight);
  panKnob->SetLabel(YCaptionHandle(Name("Pan"), YCaptionHandle::kValueFlags));
  add(panKnob);
  add(Sized(new YKnob(row, Name("Drive"), new YDoubleValue(nullptr, 0.7, 0, 1), true, true), 60, kKnobHeight));

  newRow("Sliders");
  add(Sized(new YVerticalSlider(row, Name("Level"), new YDoubleValue(nullptr, 0.3, 0, 1), true), 30, 80));
  add(Sized(new YTracker(row, Name("Mix"), new YPercentValue(nullptr, 0.6, 0, 1), true, nullptr, false), 200, 18));
  // The interval's text ("80.00 Hz .. 8000 Hz") fits between its two handles.
  add(Sized(new YTracker(row, Name("Band"), new YLogValue(nullptr, 80, 20, 20000), true,
                         new YLogValue(nullptr, 8000, 20, 20000), true),
            200, 18));

  newRow("Steps");
  add(Sized(new YValueButton(row, Name("Amount"), new YPercentValue(nullptr, 0.25, 0, 1), true), 80, 18));
  add(Sized(new YSwitcher(row, Name("Mode"), new YChoiceValue(nullptr, kModes, 4, 1), true, true), 110, 18));
  add(Sized(new YSwitcher(row, Name("Plain"), new YChoiceValue(nullptr, kModes, 4, 2), true, false), 80, 18));

  newRow("View");
  auto* zoomer = Sized(new YZoomer(row, Name("Zoomer"), 1, 0, 100, YZoomer::kAllButtons, 1), 300, 14);
  zoomer->scrollBar->minimalClientSize.x = 240;
  zoomer->SetView(0, 100, 30, 25, false);
  add(zoomer);

  AddPickerControls(parent, layout);
}

void DrawValueControls(YBitmap& bitmap) {
  YTexturedStyle style;
  LoadDemoStyle(style, 1);

  std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
  auto* window = MakeDemoWindow(root.get(), Name("Value controls"), &style);
  {
    YStandInWindow native(window, kWidth, kHeight);
    AddValueControls(window, new YLinearLayout(window, YLinearLayout::kColumn));
    PaintStandIn(native, bitmap);
  }
  delete window;
}
