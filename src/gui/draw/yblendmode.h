#pragma once
// The blend modes of the drawing interface, apart from the drawer so that the records that
// carry a mode (style shapes, style rectangles) need not see the drawer.
#include <cstdint>

class YString;

// How a drawn colour combines with the pixels below it; the names are also the keywords of
// the "op" attribute of style shapes. The software rasterizer draws nothing for None and for
// any value outside 1 to 26.
enum class YBlendMode : int32_t {
  None = 0,
  AlphaBlend = 1,
  Combine = 2,
  Modulate = 3,
  Screen = 4,
  ModulateScreen = 5,
  ScreenModulate = 6,
  Color = 7,
  ColorWithSaturation = 8,
  ColorMulSaturation = 9,
  CopyS = 10,
  CopyV = 11,
  Copy = 12,
  Overlay = 13,
  Invert = 14,
  Add = 15,
  Subtract = 16,
  Average = 17,
  Min = 18,
  Max = 19,
  Lighten = 20,
  Darken = 21,
  Difference = 22,
  IncContrast = 23,
  DecContrast = 24,
  LightenByContrast = 25,
  DarkenByContrast = 26,
};

// The keyword of a mode ("AlphaBlend"), or null outside 0 to 26.
const char* BlendModeName(int32_t mode);
// The mode of a keyword, compared without regard to case; -1 when none matches.
int32_t FindBlendMode(const YString& name);

// A mode read as a number (style files, stored settings) keeps its value: a value outside 0
// to 26 names no mode, and each drawer treats it as it treats an unknown mode (the software
// rasterizer draws nothing, the OpenGL drawer blends as AlphaBlend).
constexpr YBlendMode ToBlendMode(int32_t mode) { return static_cast<YBlendMode>(mode); }
constexpr int32_t BlendModeValue(YBlendMode mode) { return static_cast<int32_t>(mode); }
