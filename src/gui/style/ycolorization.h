#pragma once
// How a style's images and shape colours follow the user's five main colours and the
// colorize colour of a control, and the colour adjustments and hue-keeping inversion that a
// style definition asks for (the hue-keeping inversion is InvertColorKeepHue of
// gui/image/ycolorhelpers.h). Everything but the colorize colour runs once per definition
// reading, so none of it is on the paint path.
#include <cstdint>

#include "core/ystring.h"

class YBitmap;
class YXmlItem;

// How the brightness of a recoloured pixel moves towards the target colour.
enum YColorizationAlgorithm : int32_t {
  kFullBrightness = 0,
  kLinearBrightness = 1,
  kBrightnessOnlySaturated = 2,
};

struct YColorization {
  static constexpr int32_t kMainColorCount = 5;

  // Reads the keys, each after prefix, from item into record; absent keys take the values
  // of defaults. The prefix is empty for states and images and names the text part of a
  // knob ("label", "units") otherwise.
  static void Read(YColorization& record, const YXmlItem& item, const YString& prefix,
                   const YColorization& defaults);

  // The colour moved towards each main colour in turn by the amounts of "color"
  // (outline false) or of "rectanglecolor" (outline true).
  static uint32_t ApplyMainColors(uint32_t color, const YColorization& colorization,
                                  bool outline, const uint32_t (&mainColors)[kMainColorCount]);
  // The bitmap recoloured towards each main colour in turn by the amounts of "color".
  static void ApplyMainColors(YBitmap& bitmap, const YColorization& colorization,
                              const uint32_t (&mainColors)[kMainColorCount]);

  // Main colour with its alpha scaled by amount: (amount * (alpha + 1)) >> 8.
  static uint32_t TargetColor(uint32_t mainColor, uint8_t amount);

  uint8_t changecolortomain[kMainColorCount] = {};
  uint8_t changerectcolortomain[kMainColorCount] = {};
  int32_t changecolorbycolorize = 0;
  int32_t changerectcolorbycolorize = 0;
  uint8_t saturation = 1;
  uint8_t saturation2 = 1;
  uint8_t brightness = 1;
  int32_t algorithm = kFullBrightness;
};

// The "changecontrast" / "changebrightness" / "changesaturation" / "multiplysaturation"
// adjustments of a style image, in that order. Contrast and brightness leave a bitmap in
// palette form alone; the saturation change also works on palette entries.
void AdjustStyleImageColors(YBitmap& bitmap, double contrast, double brightness,
                            double changeSaturation, double multiplySaturation);
// One channel under contrast and brightness already multiplied by 255 and truncated.
uint8_t ContrastChannel(int32_t channel, int32_t contrast255, int32_t brightness255);
