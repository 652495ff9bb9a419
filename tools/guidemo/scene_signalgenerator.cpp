// The signal-generator scene: the generator editor twice, on its Normal page (a shape between
// sine and harmonics blended with the custom shape and steps, the owner's position and the
// custom sample's depth) and on its Harmonics page (a seeded draw of the harmonics
// generator), and below them the sixteen pictures of the shape menu, painted by the
// embedded default style.
#include <algorithm>
#include <memory>

#include "generator/audio/ysamples.h"
#include "generator/yshapecatalogue.h"
#include "generator/ysignalgenerator.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/ystandinwindow.h"
#include "gui/draw/ydrawer.h"
#include "gui/generator/ysignalgeneratoreditor.h"
#include "gui/generator/ygeneratorsubwindows.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "gui/style/ytexturedstyle.h"
#include "scenes.h"

namespace {

constexpr int32_t kWidth = 1200;
constexpr int32_t kHeight = 720;

YString Name(const char* text) { return YString::ConstructFromAscii(text); }

// The shape menu's pictures in one row, as the editor drew them for its menu.
class PictureStrip : public YControl {
 public:
  PictureStrip(YControl* parentControl, YSignalGeneratorEditor* source) : YControl(parentControl, Name("Pictures")), editor(source) {
    controlType = kControlNoBackground;
    // The room is written for sixteen cells of 60 pixels, 960 in all, while Paint runs to
    // kShapeCount, so the two have to change together.
    minimalClientSize = {16 * 60, 60};
    layoutRatio = {100, 0};
  }
  YExtent GetMinimalSize() override { return {16 * 60, 50}; }
  void Paint(YDrawer& drawer) override {
    for (int32_t i = 0; i < YSignalGeneratorEditor::kShapeCount; ++i) {
      const YBitmap& picture = editor->GetShapePicture(i);
      // Right and bottom edges are inclusive, hence the -1: a picture 48 wide at index 2 covers x
      // 120 to 167.
      const YRect to{i * 60, 4, i * 60 + picture.GetWidth() - 1, 4 + picture.GetHeight() - 1};
      drawer.BitBlt(to, &picture, YPoint{}, 255, YBlendMode::AlphaBlend);
    }
  }
  // Borrowed, not owned: Paint reads the pictures from this editor, so it must still exist
  // whenever the strip is painted.
  YSignalGeneratorEditor* editor;
};

}  // namespace

void DrawSignalGenerator(YBitmap& bitmap) {
  YTexturedStyle style;
  LoadDemoStyle(style, 1);
  std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
  auto* window = MakeDemoWindow(root.get(), Name("Signal generator"), &style);
  {
    YStandInWindow native(window, kWidth, kHeight);
    auto* bottom = new YSideLayout(window, YSideLayout::kBottom);
    auto* row = new YControl(window, Name("Editors"));
    row->controlType = kControlNoBackground;
    auto* editors = new YLinearLayout(row, YLinearLayout::kRow);
    window->SetClientControl(row);

    auto* normal = new YSignalGeneratorEditor(row, Name("Normal"));
    YSignalGenerator& shape = *normal->generator;
    YSamples sample;
    sample.Setup(1, 48000, 480, true);
    // One square cycle, 240 samples up and 240 down; 480 samples at 48000 Hz last 10 ms, which
    // makes it 100 Hz.
    for (int32_t i = 0; i < 480; ++i) sample.GetChannel(0)[i] = i < 240 ? 0.8f : -0.8f;
    shape.SetCustomSample(sample);
    shape.EditedSettings.Shape = 5.4;
    shape.EditedSettings.EnvelopeDepth = 0.25;
    shape.EditedSettings.StepDepth = 0.2;
    shape.EditedSettings.CustomSampleDepth = 0.1;
    shape.HighlightPosition = 0.3;
    // The fields above were set behind the editor's back, so this comes after the last of them.
    normal->ApplyEdit();
    editors->AddControl(normal);

    auto* harmonics = new YSignalGeneratorEditor(row, Name("Harmonics"));
    YSignalGenerator& additive = *harmonics->generator;
    additive.Mode = 1;
    additive.Seed = 1234567;
    additive.HarmonicCount = 24;
    // The draw depends on the seed and count, so both are set first; the editor's controls are
    // refreshed only once the harmonics exist.
    additive.GenerateHarmonics(additive.EditedHarmonics);
    harmonics->OnHarmonicsCount();
    harmonics->RefreshModeControls();
    editors->AddControl(harmonics);

    bottom->AddControl(new PictureStrip(window, normal));
    row->flags.autoMinimalWidth = 1;
    row->flags.autoMinimalHeight = 1;
    row->flags.layoutSaveRatioX = 0;
    // The strip was added without keeping a pointer and is fetched back as the window's last
    // child. Another control created in the window in between would be picked up instead.
    YControl* strip = window->GetChild(window->GetChildCount() - 1);
    strip->flags.autoMinimalHeight = 1;
    strip->flags.autoMinimalWidth = 1;
    PaintStandIn(native, bitmap);

  }
  delete window;
}

void DrawSignalGeneratorWindows(YBitmap& bitmap) {
  ygpu::Settings().Enable = 0;
  YHeadlessWindowSystem windows;
  YTexturedStyle style;
  LoadDemoStyle(style, 1);
  std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
  auto* window = MakeDemoWindow(root.get(), Name("Signal generator"), &style);
  auto* editor = new YSignalGeneratorEditor(window, Name("Editor"));
  YSignalGenerator& generator = *editor->generator;
  generator.HighlightPosition = 0.25;
  generator.TransformEnable = true;
  generator.EditedSettings.Skew = 0.3;
  editor->ToggleAdvancedWindow();
  editor->ToggleHarmonicsGenerator();
  YWindowControl* shown[2] = {editor->advancedWindow, editor->harmonicsWindow};
  constexpr int32_t kPane = 720;
  bitmap.SetSize({2 * kPane, kPane});
  // A pane whose screenshot fails or is smaller than 720 pixels keeps this opaque grey.
  std::fill(bitmap.GetPixels(), bitmap.GetPixels() + 2 * kPane * kPane, 0xFF202020u);
  for (int32_t i = 0; i < 2; ++i) {
    YWindowControl* w = shown[i];
    w->SetStyle(&style);
    w->Restyle();
    windows.SetRect(w, {0, 0, kPane - 1, kPane - 1});
    w->RelayoutWindow();
    windows.PaintWindow(w, {0, 0, kPane - 1, kPane - 1});
    YBitmap shot;
    if (!windows.GetScreenShot(w, shot)) continue;
    for (int32_t y = 0; y < std::min(kPane, shot.GetHeight()); ++y) {
      for (int32_t x = 0; x < std::min(kPane, shot.GetWidth()); ++x) {
        // The target row spans both panes, 1440 pixels, while the shot has its own width: for pane
        // 1, y 2 and x 5 the target index is 2880 + 720 + 5 = 3605.
        bitmap.GetPixels()[y * 2 * kPane + i * kPane + x] = shot.GetPixels()[y * shot.GetWidth() + x];
      }
    }
  }
  delete window;
}
