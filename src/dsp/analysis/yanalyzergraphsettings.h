#pragma once
// How one analyzer curve looks (fill and line opacity, line width, peak labels, colour
// strips, two colours), and the transfers of the stored comparison curve and of the
// sonogram's five colours.
#include <cstdint>

#include "io/yxmlitem.h"

struct YArchive;

struct AnalyzerGraphSettings {
  float Fill = 1.0f;
  float Line = 1.0f;
  int32_t LineWidth = 1;
  bool Peaks = false;
  bool ShowColorValues = false;
  bool ShowColorValuesFill = false;
  uint32_t Color0 = 0;
  uint32_t Color1 = 0;
  uint32_t DefaultColor0 = 0;
  uint32_t DefaultColor1 = 0;

  // Writes only what differs from the defaults; reading sets every field. Line width is
  // kept between 1 and 64 and the opacities between 0 and 1, whatever a state holds.
  void Store(YArchive& archive);
};

// A float attribute, written when it is 1e-10 or more from fallback; absent loads fallback.
void StoreFloatAttribute(YArchive& archive, const YXmlKey& key, float& value, float fallback);

// The 1024 floats as the item's binary value (little-endian IEEE single precision). A stored
// value of another length of at least 4 bytes is stretched to 1024 points; fewer than 4 bytes
// leave the curve as it is.
void StoreSpectrumCurve(float* curve, YArchive& archive);
// "Color0" to "Color4": all five written; read where present.
void StoreAnalyzerColors(uint32_t* colors, YArchive& archive);
// Fills the 1024-point curve from n stored values (n >= 1) by linear interpolation. source
// may be the curve itself; it must hold max(n, 1024) floats then.
void StretchCurveTo1024(float* source, int32_t n, float* curve);
