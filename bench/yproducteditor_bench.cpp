// The product editor's paint costs through the software drawer, headless: one full repaint
// at window scale 1 (600 x 600) and 2 (1200 x 1200), and one frame in which only the two
// meters changed, once as the window repaints today (a back buffer repaints wholly) and
// once through the dirty rectangles alone. A frame of 40 fps lasts 25 ms.
#ifdef OMBRIVOX_BENCH_PRODUCT
#include <benchmark/benchmark.h>

#include <memory>

#include "control/ymultiparameter.h"
#include "core/yevent.h"
#include "core/ymoduleregistry.h"
#include "gui/description/yproducteditor.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "product/ycustomplugin.h"

namespace {

class EditorBench {
 public:
  explicit EditorBench(double scale) {
    ygpu::Settings().Enable = 0;
    // The GUI module's window manager owns the system once the editor starts the GUI.
    windows = new YHeadlessWindowSystem();
    // One monitor of the scale; a DPI-aware process takes it as its windows' scale.
    ygpu::Settings().HDPI = 1;
    windows->monitors = {{YRect{0, 0, 2559, 1439}, YRect{0, 0, 2559, 1439}, scale}};
    GetModuleByName(YString("Ombrivox"));
    plugin = std::unique_ptr<CustomPlugin>(CreateProductPlugin(YPluginCreationContext(YString("Ombrivox"), YString())));
    plugin->Initialize();
    plugin->SampleRate = 48000;
    plugin->Setup();
    plugin->BuildParameterTable(true);
    if (!plugin->CreateEditor()) return;
    editor = dynamic_cast<CustomPluginEditor*>(plugin->EditorRoot.get());
    windows->RequestSize(editor, editor->size.x, editor->size.y);
    plugin->SetEditorVisible(true);
    plugin->ShowEditor(0);
    editor->RelayoutWindow();
    for (int32_t i = 0; i < editor->GetChildCount(); ++i) {
      YControl* child = editor->GetChild(i);
      if (child->name == YString("8")) meters[0] = child;
      if (child->name == YString("9")) meters[1] = child;
    }
  }
  ~EditorBench() {
    plugin->DestroyPluginWindow();
    plugin.reset();
  }
  void PaintAll() {
    windows->PaintWindow(editor, YRect{0, 0, editor->size.x - 1, editor->size.y - 1});
  }
  // The meters' multiparameters move, their knobs mark themselves dirty and the window
  // paints what is dirty.
  void MeterFrame(double level) {
    for (int32_t m = 0; m < 2; ++m) {
      plugin->MultiParameters[7 + m]->Value.SetNormalized(level);
      meters[m]->Actualise();
    }
    editor->FlushPendingPaint();
    windows->PumpMessages();
  }

  YHeadlessWindowSystem* windows = nullptr;
  std::unique_ptr<CustomPlugin> plugin;
  CustomPluginEditor* editor = nullptr;
  YControl* meters[2] = {};
};

void BM_ProductEditorFullRepaint(benchmark::State& state) {
  EditorBench bench(static_cast<double>(state.range(0)));
  if (bench.editor == nullptr) {
    state.SkipWithError("no editor");
    return;
  }
  for (auto _ : state) bench.PaintAll();
  state.counters["width"] = bench.editor->size.x;
}

void BM_ProductEditorMetersOnly(benchmark::State& state) {
  EditorBench bench(1.0);
  if (bench.editor == nullptr || bench.meters[0] == nullptr || bench.meters[1] == nullptr) {
    state.SkipWithError("no editor");
    return;
  }
  // 1: only the dirty rectangles repaint into the kept back buffer.
  if (state.range(0) == 1) bench.editor->flags.fullRepaint = 0;
  double level = 0.25;
  for (auto _ : state) {
    level = level > 0.7 ? 0.25 : level + 0.05;
    bench.MeterFrame(level);
  }
}

}  // namespace

BENCHMARK(BM_ProductEditorFullRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductEditorMetersOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif
