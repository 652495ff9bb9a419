#pragma once
// The element record, the unit of a textured style's look: up to seven visual states of one
// part of one kind of control, each with a vector shape and a stack of images, plus the
// margins and offsets the control geometry takes from the style. Everything that depends
// on the definition, the scale, the main colours and the inversion is resolved when the
// definition is read, so painting only looks these records up.
#include <cstdint>
#include <memory>
#include <vector>

#include "gui/draw/yblendmode.h"
#include "gui/image/ybitmap.h"
#include "gui/style/ycolorization.h"

class YBaseStyle;
class YControl;
class YDrawer;
class YXmlItem;
struct YRect;

enum YFillMode : uint8_t { kFillStretch, kFillHPattern, kFillVPattern, kFillPattern, kFillDisabled };

// How a state's images and rectangle follow the style scale.
enum YStyleScaleMode : int32_t {
  kKeepImages = -1,        // no image rescaled here, the rectangle metrics scaled
  kScaleOversampled = 0,   // only images drawn larger than nominal are rescaled
  kScaleAll = 1,           // every image rescaled to the style scale
};

// The head that a state and its images share: the defaults an image starts from.
struct YStyleImageSettings {
  static void Read(YStyleImageSettings& record, const YXmlItem& item,
                   const YStyleImageSettings& defaults);

  YColorization colorization;
  int32_t minw = 0;
  int32_t minh = 0;
  int32_t hcorner = 0;
  int32_t vcorner = 0;
  // 1 or more: a factor below 1 would divide the image size by nothing sensible.
  int32_t Oversampling = 1;
  uint8_t hfill = kFillStretch;
  uint8_t vfill = kFillStretch;
  uint8_t fill = kFillStretch;
};

struct YStyleRectangle {
  static void Read(YStyleRectangle& record, const YXmlItem& item, const YBaseStyle& style,
                   const YStyleRectangle& defaults);

  int32_t width = 0;
  int32_t height = 0;
  uint8_t minimalsizebycorners = 0;
  int32_t cornersize = 0;
  int32_t linewidth = 1;
  YBlendMode op = YBlendMode::AlphaBlend;
  uint8_t alpha = 255;
  uint32_t color = 0;
  uint32_t rectanglecolor = 0;
  int32_t rectangleborderx = 0;
  int32_t rectanglebordery = 0;
  int32_t rectangleofsx = 0;
  int32_t rectangleofsy = 0;
  int32_t gradient = 16;
  int32_t gradienttype = 2;
  int32_t cornertype = 1;
  int32_t inversion = 3;
};

struct YStyleImage {
  // Reads the settings and loads the bitmap of resource "id" with its frame decoding,
  // inversion, adjustments and main-colour recolouring.
  static void Read(YStyleImage& image, const YXmlItem& item, YBaseStyle& style,
                   const YStyleImageSettings& stateSettings);

  struct CachedColorization {
    uint32_t color = 0;
    std::unique_ptr<YBitmap> bitmap;
  };

  YStyleImageSettings settings;
  YBitmap bitmap;
  // Copies of the bitmap colorized for a control's colour, most recently used first;
  // filled while painting, so it changes under a const record.
  static constexpr size_t kColorizeCacheKept = 32;
  mutable std::vector<CachedColorization> colorizeCache;
  // The copy of the bitmap colorized with the colour and amount; made on first use.
  const YBitmap& GetColorized(uint32_t color, const YColorization& colorization) const;
};

enum YInversionMode : int32_t {
  kNotInverted = 0,
  kInverted = 1,
  kInvertedByParent = 2,
  kInvertedAutomatic = 3,
};

struct YStyleState {
  // Reads the rectangle, the head and the images; returns the oversampling factor of the
  // last image rescaled, or 1.
  int32_t Read(const YXmlItem& item, YBaseStyle& style, const YStyleImageSettings& defaultSettings,
               const YStyleRectangle& defaultRectangle, int32_t scaleMode);
  void Finish(const YBaseStyle& style);

  // Paints the images and then the shape into the rectangle; stateAlpha scales every
  // alpha. stretch fills the rectangle, else the image is fitted into it.
  void Paint(YControl* control, YDrawer& drawer, const YRect& rect, uint8_t stateAlpha,
             bool stretch) const;
  // The fill and border colours moved towards the control's colorize colour.
  void GetColors(YControl* control, uint32_t& fill, uint32_t& border) const;
  // Sets the control's inversion by this state's mode; true when the mode follows the
  // parent and there is one. The style gives the limits of the automatic mode.
  bool ApplyInversion(YControl* control, const YBaseStyle& style) const;
  // The end colour of the fill's gradient: the fill made darker or lighter by "gradient".
  uint32_t GetGradientColor(uint32_t fill) const;
  // Replaces the images by deep copies of other's, bitmaps and colorized copies included;
  // the list keeps room for a count of 0, 1 or 2 exactly, else the next power of two.
  void CopyImagesFrom(const YStyleState& other);

  YStyleImageSettings settings;
  YStyleRectangle rectangle;
  uint32_t loaded = 0;
  std::vector<std::unique_ptr<YStyleImage>> images;
  int32_t firstImageSize[2] = {};
  double* valueRef = nullptr;
  double* arcStartRef = nullptr;
  uint8_t arc = 0;
  uint8_t enablerotation = 0;
  double baseangle = 0;
};

struct YStyleElement {
  static constexpr int32_t kStateCount = 7;
  // Sub-element names of the states, by index.
  static constexpr const char* kStateNames[kStateCount] = {
      "normal", "focused", "hl", "focusedhl", "clicked", "clickedhl", "disabled"};

  // Fills the record from one element of the definition; adds an empty "normal"
  // sub-element to the item when it has none.
  void Read(YXmlItem& item, YBaseStyle& style, int32_t scaleMode);
  void Clear();
  void CopyFrom(const YStyleElement& other);
  // A horizontal element turned into a vertical one.
  void Transpose();

  // The index of the state painted for a visual state: absent states fall back to the
  // nearest one present, at last normal.
  int32_t ChooseState(uint8_t visualState) const;
  // The alpha of a visual state, whichever state is painted.
  uint8_t ChooseAlpha(uint8_t visualState) const;
  void PaintState(YControl* control, YDrawer& drawer, const YRect& rect, uint8_t visualState,
                  bool stretch) const;
  const YStyleState& StateFor(uint8_t visualState) const { return states[ChooseState(visualState)]; }

  YStyleState states[kStateCount];
  uint8_t stateAlpha[kStateCount] = {255, 255, 255, 255, 255, 255, 255};
  int32_t borderx = 0;
  int32_t bordery = 0;
  int32_t contentoffsetx = 0;
  int32_t contentoffsety = 0;
  int32_t deflayoutborderx = 0;
  int32_t deflayoutbordery = 0;
  uint8_t invertclicked = 0;
};
