#pragma once
// Three small controls of the product editor: the needle of a meter, an invisible click area
// that sets a parameter to a fixed value, and a fixed text.
#include <cstdint>

#include "gui/controlbase/ycontrol.h"
#include "gui/controls/yfonttemplate.h"
#include "gui/controls/yskinvaluetext.h"

class YParameter;
class YValue;

// A line from a centre point that turns from the "min" towards the "max" direction as the
// bound value goes from 0 to 1, always as long as the centre is from "min".
class YSkinNeedle : public YControl {
 public:
  // The value is not owned.
  YSkinNeedle(YControl* parentControl, const YString& controlName, YValue* boundValue);

  // "size", "center", "min" and "max" are required; the points are given in the editor's
  // coordinates and kept relative to the control, so its position must be set first.
  virtual void ReadSkin(YXmlItem& item, const YSkinImageSource& images);
  bool PaintBackground(YDrawer& drawer) override;

  // The two ends of the needle at the value, in control pixels.
  YPointF GetCentre() const;
  YPointF GetTip() const;

  YValue* value;
  YPoint centre{0, 0};
  YPoint minimumPoint{0, 0};
  YPoint maximumPoint{0, 0};
  YColor color = 0xFF000000u;
  int32_t lineWidth = 4;
  double scaleX = 1.0;
  double scaleY = 1.0;
  uint8_t disabledAlpha = 30;
};

// Sets its parameter to the ratio, or to the value text as the parameter reads it, on each
// press, as an edit the host sees.
class YSkinRatio : public YControl {
 public:
  // The parameter is not owned.
  YSkinRatio(YControl* parentControl, const YString& controlName, YParameter* boundParameter);

  // "value" and "size" are required, "ratio" optional.
  virtual void ReadSkin(YXmlItem& item, const YSkinImageSource& images);
  // Draws nothing: the editor's background shows through.
  bool PaintBackground(YDrawer& drawer) override;
  int32_t ProcessEvent(YControlEvent& event) override;
  int32_t GetCursorAt(YPoint point, const YCursorImage*& description) override;

  YParameter* parameter;
  // In the parameter's display form; parsed again at every press.
  YString valueText;
  // A negative ratio means the value text is used.
  double ratio = -1;
};

class YSkinLabel : public YControl {
 public:
  YSkinLabel(YControl* parentControl, const YString& controlName);

  // The font template, "text" (formatted once here) and the required "size".
  virtual void ReadSkin(YXmlItem& item, const YSkinImageSource& images);
  bool PaintBackground(YDrawer& drawer) override;

  YFontTemplate font;
  YString text;
  double scaleX = 1.0;
  double scaleY = 1.0;
};
