// ombrivox-gui-demo --manual DIR: the control gallery (the value-controls scene's knobs,
// sliders, switchers, zoomer, XY pad, tab set, order control and selector, each with its
// help) as a window of the headless window system, painted by the embedded default style,
// and its HTML manual page written into DIR as control-gallery.html with its pictures in
// DIR/images.
#include <cstdio>
#include <memory>
#include <string>

#include "core/yexception.h"
#include "core/ymemorybuffer.h"
#include "gui/help/ymanualwriter.h"
#include "gui/layout/ysidelayout.h"
#include "gui/style/ytexturedstyle.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "scenes.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 300;

struct Help {
  const char* name;
  const char* text;
};

// What the gallery's controls say of themselves.
constexpr Help kHelp[] = {
    {"Control gallery",
     "<name>Control gallery</name> shows the value controls of the framework, each painted by the default style."},
    {"Gain", "<name><img icon=knob> Gain</name> sets the level in decibels. <img icon=knob> turns from -24 to 24 dB."},
    {"Cutoff", "<name>Cutoff</name> sets the filter frequency on a logarithmic scale from 20 Hz to 20 kHz."},
    {"Pan", "<name>Pan</name> places the sound between the <value>left</value> and the <value>right</value> side."},
    {"Drive", "<name>Drive</name> sets how hard the signal is pushed, shown without a label."},
    {"Level", "<name>Level</name> is a vertical slider for the output level."},
    {"Mix", "<name>Mix</name> blends the dry and the processed signal, in percent."},
    {"Band", "<name>Band</name> chooses a frequency range with its two ends."},
    {"Amount", "<name>Amount</name> is a value button: drag it or click it to type a value."},
    {"Mode", "<name>Mode</name> steps through <value>Clean</value>, <value>Warm</value>, <value>Crunch</value> and "
             "<value>Fuzz</value> with its arrows."},
    {"Plain", "<name>Plain</name> is the same choice without arrows."},
    {"Zoomer", "<name>Zoomer</name> shows which part of a long range is in view and zooms in and out."},
    {"Morph", "<name>Morph</name> moves between five corners in two dimensions."},
    {"Tabs", "<name>Tabs</name> selects one of several pages."},
    {"Order", "<name>Order</name> arranges the processing stages by dragging them."},
    {"Notes", "<name>Notes</name> selects a note length."},
};

void GiveHelp(YControl* control) {
  for (const Help& help : kHelp) {
    if (control->name == YString::ConstructFromAscii(help.name)) control->SetHelp(YString::ConstructFromAscii(help.text));
  }
  for (int32_t i = 0; i < control->GetChildCount(); ++i) GiveHelp(control->GetChild(i));
}

}  // namespace

int RunManual(const std::string& folder) {
  try {
    ygpu::Settings().Enable = 0;
    YHeadlessWindowSystem windows;
    YTexturedStyle style;
    LoadDemoStyle(style, 1);
    auto gallery = std::make_unique<YWindowControl>(nullptr, YString("Control gallery"));
    gallery->controlType = kControlWindow;
    gallery->style = &style;
    gallery->size = {kWidth, kHeight};
    gallery->flags.autoSaveState = 0;
    // Sized from its contents, as the demo's windows are.
    gallery->flags.autoMinimalWidth = 1;
    gallery->flags.autoMinimalHeight = 1;
    gallery->flags.ignorePlasticFlags = 1;
    ycontrolwindow::CreateWindow(gallery.get(), nullptr, YString("Control gallery"), 1, YPoint{}, YExtent{kWidth, kHeight},
                                 false);
    AddValueControls(gallery.get(), new YLinearLayout(gallery.get(), YLinearLayout::kColumn));
    GiveHelp(gallery.get());
    ycontrolwindow::ShowWindow(gallery.get());
    YMediumString path;
    path.AssignUtf8(folder.data(), static_cast<int64_t>(folder.size()));
    const YString page = ExportManualPage(gallery.get(), YString(path), YString("control-gallery"));
    YMemoryBuffer shown = YString::ToUtf8(page, true);
    std::printf("%s\n", reinterpret_cast<const char*>(shown.data));
    shown.Free();
    return 0;
  } catch (const YException& e) {
    YMemoryBuffer message = YString::ToUtf8(e.message, true);
    std::fprintf(stderr, "ombrivox-gui-demo: %s\n", reinterpret_cast<const char*>(message.data));
    message.Free();
    return 1;
  }
}
