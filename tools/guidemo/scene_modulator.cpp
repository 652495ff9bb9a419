// The modulator scene: a level follower's meters and time graph after it has followed a drum
// loop at 48 kHz. The loop is the WAV file given with --input (a mono or stereo file at 48 kHz,
// repeated as needed); without one, a loop of decaying clicks made here. The meters show the
// analysed level and the modulator's value, the time graph the level and the range of the
// input's magnitudes. The time graph's plot
// is 400 pixels wide and holds 5 ms per pixel, so 2 s of audio fill it; 1.9 s are fed, which
// leaves the write cursor near the right edge. On stderr: the plot rectangle, the level meter's
// bar rectangle, the number of 240-sample blocks fed, the level meter's held peak and the
// value text.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "control/ylfo.h"
#include "core/yexception.h"
#include "core/ymemorybuffer.h"
#include "generator/audio/ysamples.h"
#include "gui/analysis/ymeterdisplay.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/ystandinwindow.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/yzoomer.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/layout/ysidelayout.h"
#include "gui/style/ytexturedstyle.h"
#include "plugin/ycaption.h"
#include "scenes.h"

namespace {

constexpr double kRate = 48000;
constexpr int32_t kHeight = 260;
constexpr int32_t kMetersWidth = 240;
constexpr int32_t kPlotWidth = 400;
constexpr int32_t kBlock = 480;
// 1.9 s of the loop.
constexpr int32_t kFedSamples = 91200;

YString Name(const char* text) { return YString::ConstructFromAscii(text); }

// A plug-in with one modulator and one stereo input, which the scene drives block by block.
class DemoPlugin : public YAudioPlugin {
 public:
  DemoPlugin() : YAudioPlugin(YPluginCreationContext{nullptr, YString("Demo"), YString()}) {
    ModulatorCount = 1;
    InputBusCount = 1;
  }
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) override {
    static_cast<void>(inputs);
    static_cast<void>(outputs);
    static_cast<void>(n);
  }
};

// The loop's first channel: the file's, or clicks every 0.5 s with a heavier one each second.
std::vector<float> LoadLoop() {
  std::vector<float> loop;
  const std::string& path = DemoInputFile();
  if (!path.empty()) {
    YSamples samples;
    YMediumString name;
    name.AssignUtf8(path.data(), static_cast<int64_t>(path.size()));
    samples.LoadFile(YString(name));
    if (std::fabs(samples.GetSampleRate() - kRate) > 0.5) {
      throw YException(YString(), YString("The drum loop is not at 48 kHz."), 0);
    }
    const float* first = samples.GetChannel(0);
    loop.assign(first, first + samples.GetFrameCount());
    return loop;
  }
  loop.assign(96000, 0.0f);
  for (int32_t hit = 0; hit < 4; ++hit) {
    const float gain = hit % 2 == 0 ? 0.9f : 0.5f;
    for (int32_t i = 0; i < 4800; ++i) {
      loop[hit * 24000 + i] = gain * std::exp(-i / 800.0f) * std::sin(6.283185307f * 80.0f * i / 48000.0f);
    }
  }
  return loop;
}

void Place(YControl* control, int32_t x, int32_t y, int32_t w, int32_t h) {
  control->position = {x, y};
  control->size = {w, h};
  control->contentRect = control->clientRect = {0, 0, w - 1, h - 1};
}

YString DecibelLabel(YGraphEditor& editor, double value) {
  static_cast<void>(editor);
  YString text = YString::FromDouble((value - 1) * 80, 0);
  text.Append(Name(" dB"));
  return text;
}

YString SecondsLabel(YGraphEditor& editor, double value) {
  static_cast<void>(editor);
  YString text = YString::FromDouble(value * kPlotWidth * 0.005, 1);
  text.Append(Name(" s"));
  return text;
}

// The picture at a width; the plot's width is returned, and the picture drawn when bitmap is
// given.
int32_t DrawAtWidth(YTexturedStyle& style, const std::vector<float>& loop, int32_t width, YBitmap* bitmap) {
  DemoPlugin plugin;
  plugin.Initialize();
  plugin.SampleRate = kRate;
  plugin.Setup();
  YAudioPlugin::YLFO& lfo = *plugin.Modulators[0];
  lfo.mode = kModulatorFollower;
  lfo.follower.levelMin.value.Set(-60);
  lfo.follower.levelMax.value.Set(-6);
  lfo.Setup();

  std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
  auto* window = new YControl(root.get(), Name("Modulator"));
  window->controlType = kControlWindow;
  window->style = &style;
  auto* meters = new YControl(window, Name("Meters"));
  new YLinearLayout(meters, YLinearLayout::kRow);
  auto* graph = new YGraphEditor(window, Name("TimeGraph"));
  graph->GridColor = 0x40FFFFFFu;
  graph->SetYFormatter(&DecibelLabel);
  graph->SetXFormatter(&SecondsLabel);
  graph->Options1 = static_cast<uint8_t>(graph->Options1 & ~(YGraphEditor::ShowZoomerX | YGraphEditor::ShowZoomerY));
  graph->ZoomerX->SetVisible(false);
  graph->ZoomerY->SetVisible(false);
  YMeterDisplay* display = ConnectModulatorDisplay(lfo, kModulatorFollower, meters, graph);
  // The modulator's value shows on its meter; the time graph keeps the input's level and range.
  YGraphLayer& value = *display->graphLayers[1];
  value.visible = value.defaultVisible = false;
  window->ApplyStyle();
  Place(meters, 0, 0, kMetersWidth, kHeight);
  Place(graph, kMetersWidth, 0, width - kMetersWidth, kHeight);
  int32_t plotWidth = 0;
  {
    YStandInWindow native(window, width, kHeight);
    native.Layout();
    const YRect& p = graph->PlotRect;
    plotWidth = p.right - p.left + 1;
    if (bitmap != nullptr) {
      // The histories take the plot's width at the first paint; the scene feeds after it.
      display->RefreshGraphs();
      std::vector<float> block(kBlock);
      float* channels[2] = {block.data(), block.data()};
      size_t at = 0;
      for (int32_t fed = 0; fed < kFedSamples; fed += kBlock) {
        for (float& v : block) {
          v = loop[at];
          at = (at + 1) % loop.size();
        }
        lfo.Process(channels, kBlock, 2);
        // The editor's update runs between blocks, as the GUI timer would.
        if ((fed / kBlock) % 8 == 0) lfo.ProcessUpdate();
      }
      lfo.ProcessUpdate();
      const YPoint at0 = graph->windowPosition;
      std::fprintf(stderr, "plot %d %d %d %d\n", at0.x + p.left, at0.y + p.top, at0.x + p.right, at0.y + p.bottom);
      YMeterLayer& level = *display->meterLayers[0];
      if (!level.channelControls.IsEmpty()) {
        const YControl* bar = level.channelControls[0];
        std::fprintf(stderr, "meter %d %d %d %d\n", bar->windowPosition.x, bar->windowPosition.y,
                     bar->windowPosition.x + bar->size.x - 1, bar->windowPosition.y + bar->size.y - 1);
      }
      std::fprintf(stderr, "blocks %d\n", kFedSamples / 240);
      std::fprintf(stderr, "held %.6f\n", level.source->MapLevel(level.source->GetHeld()));
      if (level.contentButton != nullptr) {
        YString caption;
        YSharedCaption::GetText(level.contentButton->GetCaption(), caption);
        YMemoryBuffer text = YString::ToUtf8(caption, true);
        std::fprintf(stderr, "text %s\n", reinterpret_cast<const char*>(text.data));
        text.Clear();
      }
      PaintStandIn(native, *bitmap);
    } else {
      native.Forget();
    }
  }
  delete window;
  return plotWidth;
}

}  // namespace

void DrawModulator(YBitmap& bitmap) {
  YTexturedStyle style;
  LoadDemoStyle(style, 1);
  const std::vector<float> loop = LoadLoop();
  // The plot's margins come from the style: the width follows from a first layout.
  const int32_t trial = kMetersWidth + kPlotWidth + 80;
  DrawAtWidth(style, loop, trial + kPlotWidth - DrawAtWidth(style, loop, trial, nullptr), &bitmap);
}
