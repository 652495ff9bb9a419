// The product editor's paint costs through the software drawer, headless: one full repaint
// at window scale 1 (600 x 600) and 2 (1200 x 1200, the design size), and one frame in which
// only the two meters changed, which repaints their rectangles alone. A frame of 40 fps lasts
// 25 ms.
#ifdef OMBRIVOX_BENCH_PRODUCT
#include <benchmark/benchmark.h>

#include <memory>

#include "control/ymultiparameter.h"
#include "core/yevent.h"
#include "core/ymoduleregistry.h"
#include "gui/description/yproducteditor.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/yheadlesswindowsystem.h"

#include "plugin/test_host.h"
#include "product/ycustomplugin.h"

namespace {

class EditorBench {
 public:
  // The process keeps one GUI module, whose window manager owns the one window system: the
  // editor is made once and resized for the other scale.
  static EditorBench& Get() {
    static EditorBench bench;
    return bench;
  }
  EditorBench() {
    ygpu::Settings().Enable = 0;
    windows = new YHeadlessWindowSystem();
    windows->workArea = {0, 0, 2559, 1439};
    GetModuleByName(YString("Ombrivox"));
    // Attached to a host as an entry point attaches it: the host's reference to the module
    // lets the module go with the host, before the process's own statics do.
    plugin = CreateProductPlugin(YPluginCreationContext(YString("Ombrivox"), YString()));
    host = std::make_unique<testhost::QuietHost>();
    host->AttachPlugin(plugin, YString("Bench"));
    plugin->SampleRate = 48000;
    plugin->Setup();
    plugin->BuildParameterTable(true);
    if (!plugin->CreateEditor()) return;
    editor = dynamic_cast<CustomPluginEditor*>(plugin->EditorRoot.get());
    if (editor == nullptr) return;
    plugin->SetEditorVisible(true);
    plugin->ShowEditor(0);
    for (int32_t i = 0; i < editor->GetChildCount(); ++i) {
      YControl* child = editor->GetChild(i);
      if (child->name == YString("8")) meters[0] = child;
      if (child->name == YString("9")) meters[1] = child;
    }
  }
  // The editor and the plug-in go before the module that owns the window system.
  ~EditorBench() {
    if (plugin != nullptr) plugin->DestroyPluginWindow();
    host.reset();
  }
  EditorBench(const EditorBench&) = delete;
  EditorBench& operator=(const EditorBench&) = delete;

  // At window scale s the editor is s / 2 of the design size, 1200 x 1200 at 1: the
  // placed controls and the images follow.
  void SetScale(int32_t s) {
    const int32_t side = 600 * s;
    if (editor->size.x == side) return;
    windows->SetRect(editor, YRect{0, 0, side - 1, side - 1});
    editor->RelayoutWindow();
    PaintAll();
  }
  // The whole window marked dirty and painted, as an uncovered or zoomed window is; the
  // window's paint message is called directly.
  void PaintAll() {
    editor->MarkWholeDirty();
    windows->PaintWindow(editor, YRect{0, 0, editor->size.x - 1, editor->size.y - 1});
  }
  // The meters' multiparameters move, their knobs mark themselves dirty and the window
  // paints the dirty rectangle.
  void MeterFrame(double level) {
    for (int32_t m = 0; m < 2; ++m) {
      plugin->MultiParameters[7 + m]->Value.SetNormalized(level);
      meters[m]->Actualise();
    }
    const YRect dirty = editor->dirtyRect;
    editor->dirtyFlag = 0;
    editor->dirtyRect = YRect{};
    windows->PaintWindow(editor, dirty);
    painted = dirty;
  }

  // A 32-bit FNV-1a hash of the window's painted pixels: a change that must not change the
  // picture keeps it (a double counter holds it exactly).
  double PixelHash() const {
    const YHeadlessWindowData* data = YHeadlessWindowSystem::GetWindowData(editor);
    if (data == nullptr) return 0;
    uint32_t hash = 2166136261u;
    for (int32_t y = 0; y < data->backBuffer.GetHeight(); ++y) {
      const uint32_t* row = data->backBuffer.GetRow(y);
      for (int32_t x = 0; x < data->backBuffer.GetWidth(); ++x) hash = (hash ^ row[x]) * 16777619u;
    }
    return hash;
  }

  YHeadlessWindowSystem* windows = nullptr;
  std::unique_ptr<testhost::QuietHost> host;
  // Owned by the host.
  CustomPlugin* plugin = nullptr;
  CustomPluginEditor* editor = nullptr;
  YControl* meters[2] = {};
  YRect painted;
};

void BM_ProductEditorFullRepaint(benchmark::State& state) {
  EditorBench& bench = EditorBench::Get();
  if (bench.editor == nullptr) {
    state.SkipWithError("no editor");
    return;
  }
  bench.SetScale(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) bench.PaintAll();
  state.counters["width"] = bench.editor->size.x;
  state.counters["pixels"] = bench.PixelHash();
}

void BM_ProductEditorMetersOnly(benchmark::State& state) {
  EditorBench& bench = EditorBench::Get();
  if (bench.editor == nullptr || bench.meters[0] == nullptr || bench.meters[1] == nullptr) {
    state.SkipWithError("no editor");
    return;
  }
  bench.SetScale(1);
  double level = 0.25;
  for (auto _ : state) {
    level = level > 0.7 ? 0.25 : level + 0.05;
    bench.MeterFrame(level);
  }
  state.counters["width"] = bench.painted.right - bench.painted.left + 1;
}

}  // namespace

BENCHMARK(BM_ProductEditorFullRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductEditorMetersOnly)->Unit(benchmark::kMillisecond);
#endif
