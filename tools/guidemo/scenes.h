#pragma once
// The demo's scenes: each draws into the bitmap through the software drawer.
#include <cstdint>
#include <string>
#include <vector>

class YBitmap;
class YFlatTestStyle;
class YFont;
class YStandInWindow;
class YTexturedStyle;

struct YDemoScene {
  const char* name;
  const char* description;
  void (*draw)(YBitmap& bitmap);
  // A scene drawn at the scale itself instead of enlarged afterwards; null for none.
  void (*drawScaled)(YBitmap& bitmap, int32_t scale) = nullptr;
};

const std::vector<YDemoScene>& DemoScenes();

// The control-tree scene (scene_controltree.cpp).
void DrawControlTree(YBitmap& bitmap);
// The same paints through the OpenGL drawer; an empty bitmap, with the reason on stderr, when
// the system has no OpenGL.
void DrawControlTreeOpenGL(YBitmap& bitmap);
// The embedded default style read for a scale (scene_stylegallery.cpp).
void LoadEmbeddedStyle(YTexturedStyle& style, int32_t scale);
// Lays the stand-in's window out, paints it, copies its pixels into bitmap and lets the
// window go.
void PaintStandIn(YStandInWindow& native, YBitmap& bitmap);
// The style-gallery scene (scene_stylegallery.cpp), drawn by the style at the scale.
void DrawStyleGallery(YBitmap& bitmap, int32_t scale);
// The layouts scene (scene_layouts.cpp).
void DrawLayouts(YBitmap& bitmap);

// The lists-and-menus scene (scene_listsmenus.cpp).
void DrawListsAndMenus(YBitmap& bitmap);
// The buttons-and-edits scene (scene_buttonsedits.cpp).
void DrawButtonsEdits(YBitmap& bitmap);
// DejaVu Sans at 11 pixels as the style's font, or none when it is not installed.
void SetDemoFont(YFlatTestStyle& style, YFont& font);

class YControl;
class YLayout;
// The value-controls scene (scene_valuecontrols.cpp): the builder adds its controls under
// parent through layout, so other scenes and windows can show them.
void AddValueControls(YControl* parent, YLayout* layout);
// The XY pad, tab set, order control and selector of that scene (scene_pickers.cpp).
void AddPickerControls(YControl* parent, YLayout* layout);
void DrawValueControls(YBitmap& bitmap);
