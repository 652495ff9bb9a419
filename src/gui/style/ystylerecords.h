/*
 * Declares plain data filled by static Read functions, which take the record by reference and can
 * fill the same one again. Elements are held by value, so a record owns its pictures and states.
 * Painting code needs only the finished records, except that a knob also carries two live numbers
 * its states point at. In-class defaults give a record defined contents before it is read.
 */
#pragma once
// The records of the kinds of control in a textured style, each made of element records
// and a few keys of its own, with their readers.
#include <cstdint>

#include "gui/style/ycolorization.h"
#include "gui/style/ystyleelement.h"

class YBaseStyle;
class YXmlItem;

struct YStyleCaption {
  // k: the oversampling factor of the frame's background.
  static void Read(YStyleCaption& record, YXmlItem& item, YBaseStyle& style, int32_t k);

  YStyleElement element;
  uint8_t captiontextcolorbw = 1;
  int32_t captionfont = 0;
  int32_t captionheight = 0;
  int32_t topborder = 0;
  int32_t captionimageheight = 0;
  int32_t contenttopborder = 0;
  int32_t contentbottomborder = 0;
  int32_t contentleftborder = 0;
  int32_t contentrightborder = 0;
  int32_t captiontextoffset = 0;
  uint8_t backgroundundercaption = 0;
  uint8_t painthighcaption = 1;
  uint8_t centertext = 1;
};

struct YStyleFrame {
  static void Read(YStyleFrame& record, YXmlItem& item, YBaseStyle& style);
  // Sizes 1, 2 and 3 pick a caption and any other number gives null, which the caller has to test
  // for. The pointer leads into this frame and lives no longer than it does.
  const YStyleCaption* Caption(int32_t captionSize) const {
    return captionSize == 1 ? &smallcaption : captionSize == 2 ? &normalcaption
                                            : captionSize == 3 ? &largecaption : nullptr;
  }

  // The oversampling of its first normal image sets the scaling of all three captions.
  YStyleElement background;
  YStyleCaption smallcaption;
  YStyleCaption normalcaption;
  YStyleCaption largecaption;
};

struct YStyleButton {
  static void Read(YStyleButton& record, YXmlItem& item, YBaseStyle& style);

  YStyleElement face;
  // Shift of the content in unscaled units.
  int32_t contentmovex = 0;
  int32_t contentmovey = 0;
};

struct YStyleCheckBox {
  static void Read(YStyleCheckBox& record, YXmlItem& item, YBaseStyle& style);

  YStyleElement image;
  YStyleElement on;
  YStyleElement off;
  YStyleElement grayed;
  int32_t contentspace = 2;
};

struct YStyleTracker {
  static void Read(YStyleTracker& record, YXmlItem& item, YBaseStyle& style);

  // Not read from the item: whoever owns the record sets it, and Read leaves it alone.
  uint8_t vertical = 0;
  YStyleElement image;
  YStyleElement selector;
  YStyleElement valuebutton;
  YStyleElement pointer;
  int32_t selectoroverlay = 0;
  int32_t bordersize = 0;
  int32_t valuebordersize = 0;
  // Read only for an enabled pointer; otherwise both are 1.
  int32_t resizepointerx = 1;
  int32_t resizepointery = 1;
  uint8_t enablevaluebutton = 0;
  uint8_t enablepointer = 0;
};

struct YStyleKnob {
  // The kind passed to Read; there it decides the fallback for the label font.
  static constexpr int32_t kKnob = 0;
  static constexpr int32_t kRotator = 1;

  static void Read(YStyleKnob& record, YXmlItem& item, YBaseStyle& style, int32_t kind);
  // Reduces the oversampled images of a state to their nominal size.
  static void ScaleImages(YStyleState& state);

  YStyleKnob() = default;
  // The states point into the record, so a record is not copied.
  YStyleKnob(const YStyleKnob&) = delete;
  // Declaring the copy operations also suppresses the implicit moves, so a knob must be built
  // where it will stay, for instance behind a pointer.
  YStyleKnob& operator=(const YStyleKnob&) = delete;

  int32_t enabled = 0;
  YStyleElement image;
  YStyleElement imagecenter;
  YStyleElement selector;
  YStyleElement imagearc;
  YStyleElement imagebackground;
  YStyleElement valuebutton;
  // Half of the gap left open in the turn, in radians; pi/4 leaves a sweep of 3pi/2.
  double baseangle = 0.7853981633974483;
  double selectorratio = 0.5;
  int32_t valuebuttonoffsetx = 0;
  int32_t valuebuttonoffsety = 0;
  // 1 only after the centre image was really found, not merely asked for in the definition.
  uint8_t hascenterimage = 0;
  uint8_t hasarc = 0;
  uint8_t hasbackground = 0;
  uint8_t enablevaluebutton = 0;
  uint8_t enablepointer = 0;
  uint8_t enablemultiimage = 0;
  uint8_t centertext = 1;
  uint8_t uppercasename = 1;
  // Written by the painter before the states that point at them are painted.
  mutable double value = 0;
  // Start of the arc as a share of the sweep, on the same 0 to 1 range as value. Both are mutable
  // so that a painter holding a const record can set them.
  mutable double arcStart = 0;
  int32_t fontlabel = 1;
  int32_t fontunits = 0;
  YColorization labelColorization;
  YColorization unitsColorization;
  uint8_t valuealpha = 255;
  int32_t valuelightness = 0;
};

struct YStyleScrollBar {
  static void Read(YStyleScrollBar& record, YXmlItem& item, YBaseStyle& style);

  YStyleElement image;
  YStyleElement locator;
  // After Read both dark elements can be painted without a test, as they repeat the light ones
  // where the style has none.
  YStyleElement imagedark;
  YStyleElement locatordark;
  // Index 0 holds the horizontally scaled size and index 1 the vertically scaled one, here and in
  // minLocatorSize.
  int32_t arrowSize[2] = {};
  int32_t minLocatorSize[2] = {};
  // Already scaled; an absent key gives 12 units at the current scale.
  int32_t scrollbarsize = 0;
};

struct YStyleList {
  static void Read(YStyleList& record, YXmlItem& item, YBaseStyle& style);

  YStyleElement image;
  YStyleElement item;
  YStyleElement selecteditem;
};
