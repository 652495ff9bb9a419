// ombrivox-gui-demo --manual DIR: the control gallery (the value-controls scene's knobs,
// sliders, switchers, zoomer, XY pad, tab set, order control and selector, each with its
// help) as a window of the headless window system, painted by the embedded default style,
// and its HTML manual page written into DIR as control-gallery.html with its pictures in
// DIR/images. --generator-manual DIR writes the signal generator editor's page the same way,
// as signal-generator.html, with the windows its buttons open.
#include <cstdio>
#include <memory>
#include <string>

#include "core/yexception.h"
#include "core/ymemorybuffer.h"
#include "gui/generator/ysignalgeneratoreditor.h"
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

namespace {

// A window of the headless window system that sizes itself from its contents, filled by
// build, shown and exported as file.html into folder.
template <typename Build>
int ExportDemoPage(const std::string& folder, const char* title, const char* file, YExtent size, Build build) {
  try {
    ygpu::Settings().Enable = 0;
    YHeadlessWindowSystem windows;
    YTexturedStyle style;
    LoadDemoStyle(style, 1);
    auto window = std::make_unique<YWindowControl>(nullptr, YString::ConstructFromAscii(title));
    window->controlType = kControlWindow;
    window->style = &style;
    window->size = {size.x, size.y};
    window->flags.autoSaveState = 0;
    // Sized from its contents, as the demo's windows are.
    window->flags.autoMinimalWidth = 1;
    window->flags.autoMinimalHeight = 1;
    window->flags.ignorePlasticFlags = 1;
    ycontrolwindow::CreateWindow(window.get(), nullptr, YString::ConstructFromAscii(title), 1, YPoint{}, size, false);
    build(window.get());
    ycontrolwindow::ShowWindow(window.get());
    YMediumString path;
    path.AssignUtf8(folder.data(), static_cast<int64_t>(folder.size()));
    const YString page = ExportManualPage(window.get(), YString(path), YString::ConstructFromAscii(file));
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

}  // namespace

int RunManual(const std::string& folder) {
  return ExportDemoPage(folder, "Control gallery", "control-gallery", YExtent{kWidth, kHeight}, [](YControl* gallery) {
    AddValueControls(gallery, new YLinearLayout(gallery, YLinearLayout::kColumn));
    GiveHelp(gallery);
  });
}

int RunGeneratorManual(const std::string& folder) {
  return ExportDemoPage(folder, "Signal generator", "signal-generator", YExtent{kWidth, kHeight}, [](YControl* window) {
    window->SetHelp(YString::ConstructFromAscii(
        "<name>Signal generator</name> shows the signal generator editor with its windows."));
    new YLinearLayout(window, YLinearLayout::kColumn);
    auto* editor = new YSignalGeneratorEditor(window, YString("SignalGenerator"));
    editor->SetHelp(YString::ConstructFromAscii(
        "<name>Signal generator</name> designs the periodic shape of a modulator."));
    window->layouts.GetLast()->AddControl(editor);
  });
}
