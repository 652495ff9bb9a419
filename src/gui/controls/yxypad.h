#pragma once
// The XY pad edits two values at once: the handle's horizontal place is the first value,
// its vertical place the second. As the face of a morph it has corners, and the handle's
// nearness to each gives that corner a weight, which the pad shows as a line of matching
// strength from the corner to the handle.
#include <cstdint>
#include <vector>

#include "gui/controls/yvaluecontrol.h"
#include "gui/image/yalphamask.h"


class YXYPad : public YValueControl {
 public:
  // options: the drag and the values held for it, and the value text.
  static constexpr uint8_t kPadDragging = 0x01;
  static constexpr uint8_t kHoldX = 0x02;
  static constexpr uint8_t kHoldY = 0x04;
  static constexpr uint8_t kShowValueText = 0x08;
  static constexpr uint8_t kNamedValueText = 0x10;
  // shape
  static constexpr uint8_t kInvertY = 0x02;
  static constexpr uint8_t kDisc = 0x04;

  YXYPad(YControl* parent, const YString& name, const YString& xName, YValue* valueX, const YString& yName,
         YValue* valueY, bool ownsX, bool ownsY, int32_t corners);

  void SetCornerCount(int32_t n);
  void SetMorphCornerCount(int32_t n);
  // Control coordinates of the handle; (-1, -1) without both values.
  void GetHandlePosition(double& x, double& y);
  YString GetValueName(int32_t index) const { return index == 0 ? nameX : nameY; }
  virtual YRect GetPadRect() { return clientRect; }
  // Unscaled pixels to pixels at the style's display scale.
  virtual int32_t ScaleLength(int32_t n);
  virtual void PaintGrid(YDrawer& drawer, YColor colour, YRect rect);
  // The weights, lines, dots and value text; the handle's pixel, (0, 0) when nothing showed.
  YPoint PaintOverlay(YDrawer& drawer, YColor colour, bool perCornerColours, bool drawHandleDot);

  // The style's resources, then the cached label.
  void ReleaseStyleResources() override;
  void Paint(YDrawer& drawer) override;
  int32_t ProcessEvent(YControlEvent& event) override;
  int32_t GetCursorAt(YPoint point, const YCursorImage*& description) override;
  void StoreHelpInfo(YXmlItem& page) const;

  YString nameX;
  YString nameY;
  // A rendered axis-name label, kept until the style's resources go.
  YAlphaMask labelMask;
  std::vector<YCaptionHandle> cornerLabels;
  int32_t cornerCount = 0;
  std::vector<uint32_t> cornerColours;
  uint8_t padOptions = 0x38;
  uint8_t shape = 3;
  double ownExponent = 2;
  double* exponent = &ownExponent;
  bool exponentBound = false;
  YPoint pressPoint;
  double startX = 0.5;
  double startY = 0.5;

 private:
  // The normalized handle place after inversion and the disc.
  void MapValues(double& x, double& y);
  // Y in the upper-left half, X in the lower-right one.
  int32_t HalfValue(YPoint p);
  void DragTo(YControlEvent& event, YPoint p);
};

