#pragma once
// The font template that every text-drawing skinned control of the product editor embeds,
// and the skin images those controls paint.
#include <cstdint>

#include "core/ystring.h"
#include "gui/controls/yskinrules.h"
#include "gui/image/yfont.h"
#include "plugin/ygeometry.h"

class YDrawer;
class YHashedName;
class YImageVariants;
class YXmlItem;

// ReplaceChar of target for each unit of the set in turn, so matched without regard to
// case; the sum of the replacements.
int32_t ReplaceChars(YString& target, const YString& units, const YString& text);

class YFontTemplate {
 public:
  // "fontlayout": every layout centres the block vertically.
  static constexpr uint8_t kLayoutLeft = 8;
  static constexpr uint8_t kLayoutCenter = 9;
  static constexpr uint8_t kLayoutRight = 10;

  YFontTemplate() = default;
  YFontTemplate(const YFontTemplate&) = delete;
  YFontTemplate& operator=(const YFontTemplate&) = delete;

  // The control item's attributes, else those of the template item named by "fonttemplate"
  // ("font" + name, a sibling of the control item), else the defaults.
  void ReadXml(const YXmlItem& item);
  // Rebuilds the font only when the scale changed; a family that is not found falls back
  // to "Roboto" once. The spacing and shifts follow the scale every time.
  void PrepareFont(double sx, double sy);
  // The value text as it is drawn: " # " to a space, '^' to line feeds, then the case,
  // line and unit options.
  YString FormatText(const YString& text) const;
  // Prepares the font and draws the text in the control's width and height, moved by the
  // text offset; a disabled control scales the colour's alpha by the disabled alpha.
  void DrawText(YDrawer& drawer, const YString& text, double sx, double sy, int32_t width,
                int32_t height, bool enabled);
  // Alpha of a colour or image (0 to 255) scaled by a factor of 256, as every skinned
  // control scales its alphas.
  static uint8_t ScaleAlpha(uint32_t alpha, uint32_t factor) {
    return static_cast<uint8_t>(((alpha + 1) * factor) >> 8);
  }

  bool spaceIsNewLine = false;
  bool upperCase = false;
  bool removeUnits = false;
  bool removeDecimals = false;
  YString spaceChars = " ";
  YString family = "Roboto";
  double fontHeight = 20.0;
  double fontWidth = 0.0;
  bool bold = false;
  bool italic = false;
  double letterSpacing = 0.0;
  int32_t verticalShift = 0;
  int32_t verticalSpace = 0;
  YColor color = 0xFF000000u;
  uint8_t layout = kLayoutCenter;
  YPoint offset{0, 0};
  uint8_t disabledAlpha = 30;
  double preparedX = 0.0;
  double preparedY = 0.0;
  YFont font;
};

// The image set a skinned control draws and the factor of its alpha: the normal set while
// enabled, the disabled set when disabled and it has a variant, else the normal set faded
// by the disabled alpha. Null when there is nothing to draw.
YImageVariants* ChooseSkinImage(YImageVariants& normal, YImageVariants& disabled, bool enabled,
                                uint8_t disabledAlpha, uint8_t& factor);

// The chosen set's variant drawn into dest as a nine-part stretch whose corners, given in
// pixels of the largest variant, are scaled to the variant's size. Without a corner width
// the variant is the one for `width`, half-size allowed; with one, the one for the largest
// width times the scale. The alpha is the image alpha scaled by the state's factor and then
// by fade. Returns the scale the corners took (the stretch shrinks it where dest is smaller
// than two corners), or `scale` when nothing was drawn.
double PaintSkinImage(YDrawer& drawer, YImageVariants& normal, YImageVariants& disabled,
                      bool enabled, uint8_t disabledAlpha, YRect dest, int32_t width,
                      YPoint corner, double scale, uint8_t imageAlpha, uint8_t fade = 255);
