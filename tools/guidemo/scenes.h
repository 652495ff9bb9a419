#pragma once
// The demo's scenes: each draws into the bitmap through the software drawer.
#include <string>
#include <vector>

class YBitmap;

struct YDemoScene {
  const char* name;
  const char* description;
  void (*draw)(YBitmap& bitmap);
};

const std::vector<YDemoScene>& DemoScenes();

// The control-tree scene (scene_controltree.cpp).
void DrawControlTree(YBitmap& bitmap);
// The same paints through the OpenGL drawer; an empty bitmap, with the reason on stderr, when
// the system has no OpenGL.
void DrawControlTreeOpenGL(YBitmap& bitmap);
// The same paints through the OpenGL drawer; an empty bitmap, with the reason on stderr, when
// the system has no OpenGL.
void DrawControlTreeOpenGL(YBitmap& bitmap);
