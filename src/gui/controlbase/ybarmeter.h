#pragma once
// The level meter of the editor and of the modulators' channel panels: a segmented bar per
// meter layer over a dimmed bar that spans the whole range. The layers belong to the owner,
// which keeps them alive as long as the meter.
#include <cstdint>

#include "core/yarray.h"
#include "gui/controlbase/ycontrol.h"

class YBarMeter;
class YButton;
struct YControlPositionArgs;

// One layer of a meter: it takes its values in Update and paints them with PaintBar.
class YBarMeterLayer {
 public:
  virtual ~YBarMeterLayer() = default;
  virtual void Paint(YBarMeter& meter, YDrawer& drawer) = 0;
  virtual void Update() = 0;

  bool visible = true;
};

class YBarMeter : public YControl {
 public:
  // Not a tab stop; the style paints no background for it.
  YBarMeter(YControl* parent, const YString& name);
  // With a text button: a frameless child button "text" showing a short text in the font,
  // at the right of the bar (as wide as buttonWidth at least) or below it (as high as
  // buttonHeight at least); its clicks reach meterClickEvent.
  YBarMeter(YControl* parent, const YString& name, bool withTextButton, bool buttonAtRight, int32_t fontId,
            int32_t buttonWidth, int32_t buttonHeight);
  ~YBarMeter() override;

  // 10 x 10 pixels, whatever the layers.
  YExtent GetMinimalSize() override { return {10, 10}; }
  // The whole range dimmed, then every visible layer's Update, then their Paint.
  void Paint(YDrawer& drawer) override;
  // Paints the stretch [from, to] (value units) of the bar in the colour, cut into segments
  // of the line size; the colour's alpha as the style scales it is written back.
  void PaintBar(YDrawer& drawer, double from, double to, YColor& colour);

  YArray<YBarMeterLayer*> layers;
  // A child, destroyed with the meter; null without one.
  YButton* textButton = nullptr;
  YEvent<YEventArgs> meterClickEvent;
  double minimum = 0.0;
  double maximum = 1.0;
  // Style units; 0 or less takes the style's metric.
  int32_t lineSize = 0;
  // 0 automatic (horizontal when wider than high), 1 horizontal, any other value vertical.
  int32_t orientation = 0;

  // The style metrics the meter reads.
  static constexpr int32_t kMetricLineSize = 29;
  static constexpr int32_t kMetricBarAlpha = 30;
  static constexpr int32_t kMetricBackgroundAlpha = 31;

 private:
  void OnTextButtonClick(YControlPositionArgs* args);
};
