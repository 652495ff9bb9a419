#pragma once
// The demo's scenes: each draws into the bitmap through the software drawer.
#include <string>
#include <vector>

class YBitmap;
class YFlatTestStyle;
class YFont;

struct YDemoScene {
  const char* name;
  const char* description;
  void (*draw)(YBitmap& bitmap);
};

const std::vector<YDemoScene>& DemoScenes();

// Gives the test style the scenes' 11-pixel label font when its face is installed; without
// it the labels stay empty and everything else paints the same.
void UseLabelFont(YFlatTestStyle& style, YFont& font);

// The control-tree scene (scene_controltree.cpp).
void DrawControlTree(YBitmap& bitmap);
// The layouts scene (scene_layouts.cpp).
void DrawLayouts(YBitmap& bitmap);
