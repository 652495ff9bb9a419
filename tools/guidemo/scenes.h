#pragma once
// The demo's scenes: each draws into the bitmap through the software drawer.
#include <cstdint>
#include <string>
#include <vector>

class YBitmap;
class YFlatTestStyle;
class YFont;
class YControl;
class YStandInWindow;
class YString;
class YStyle;
class YTexturedStyle;

struct YDemoScene {
  const char* name;
  const char* description;
  void (*draw)(YBitmap& bitmap);
  // A scene drawn at the scale itself instead of enlarged afterwards; null for none.
  void (*drawScaled)(YBitmap& bitmap, int32_t scale) = nullptr;
};

const std::vector<YDemoScene>& DemoScenes();
// The scene at a whole scale: drawn at it where the scene can, else enlarged afterwards.
void DrawScene(const YDemoScene& scene, YBitmap& bitmap, int32_t scale);

// The control-tree scene (scene_controltree.cpp), laid out at the scale.
void DrawControlTree(YBitmap& bitmap, int32_t scale);
// The same paints through the OpenGL drawer; an empty bitmap, with the reason on stderr, when
// the system has no OpenGL.
void DrawControlTreeOpenGL(YBitmap& bitmap);
// Lays the stand-in's window out, paints it, copies its pixels into bitmap and lets the
// window go.
void PaintStandIn(YStandInWindow& native, YBitmap& bitmap);
// A window control of the demo's size under root, painted by style and sized from its
// contents.
YControl* MakeDemoWindow(YControl* root, const YString& name, YStyle* style);
// The style-gallery scene (scene_stylegallery.cpp), drawn by the style at the scale.
void DrawStyleGallery(YBitmap& bitmap, int32_t scale);
// The product's embedded default style, read for the scale.
void LoadDemoStyle(YTexturedStyle& style, int32_t scale);
// The layouts scene (scene_layouts.cpp).
void DrawLayouts(YBitmap& bitmap);

// The lists-and-menus scene (scene_listsmenus.cpp).
void DrawListsAndMenus(YBitmap& bitmap);
// The buttons-and-edits scene (scene_buttonsedits.cpp).
void DrawButtonsEdits(YBitmap& bitmap);
// DejaVu Sans at 11 pixels times the scale as the style's font, or none when it is not
// installed.
void SetDemoFont(YFlatTestStyle& style, YFont& font, int32_t scale = 1);
// The trees-and-colours scene (scene_treescolours.cpp).
void DrawTreesColours(YBitmap& bitmap);
// The presets-window scene (scene_presetswindow.cpp).
void DrawPresetsWindow(YBitmap& bitmap);
// The picture a scene painted, copied into the bitmap at its size.
void CopyPicture(const YBitmap& picture, YBitmap& bitmap);

class YControl;
class YLayout;
// The value-controls scene (scene_valuecontrols.cpp): the builder adds its controls under
// parent through layout, so other scenes and windows can show them.
void AddValueControls(YControl* parent, YLayout* layout);
// The XY pad, tab set, order control and selector of that scene (scene_pickers.cpp).
void AddPickerControls(YControl* parent, YLayout* layout);
void DrawValueControls(YBitmap& bitmap);
// The skins scene (scene_skins.cpp): the editor's skinned controls at 0 %, 50 % and 100 %,
// at half the editor's size times the scale.
void DrawSkins(YBitmap& bitmap, int32_t scale);
// The envelope-editor scene (scene_envelopeeditor.cpp).
void DrawEnvelopeEditor(YBitmap& bitmap);
// The tuner scene (scene_tuner.cpp): tuner displays fed with generated tones, and a sonogram.
void DrawTuner(YBitmap& bitmap);
// The modulator scene (scene_modulator.cpp): a follower's meters and time graph after a drum
// loop.
void DrawModulator(YBitmap& bitmap);
// The audio file given with --input; empty without one.
std::string& DemoInputFile();
// The analyzer scene (scene_analyzer.cpp).
void DrawAnalyzer(YBitmap& bitmap);
// The step-sequencer scene (scene_stepsequencer.cpp).
void DrawStepSequencer(YBitmap& bitmap);
// The EQ scene (scene_eq.cpp): the EQ display of a six-band side-chain EQ.
void DrawEq(YBitmap& bitmap);
// The signal-generator scene (scene_signalgenerator.cpp).
void DrawSignalGenerator(YBitmap& bitmap);
// Its advanced settings and harmonics generator windows (scene_signalgenerator.cpp).
void DrawSignalGeneratorWindows(YBitmap& bitmap);
