#pragma once
// Sliders and knobs. The tracker is the horizontal slider: its handle follows the pointer
// along the track, a Ctrl or middle-button drag moves it finely, and an interval tracker
// edits the bottom and top of a range with the left and right buttons. The knob, the value
// button and the vertical slider are drag value controls that differ in their look, the
// zone where a click opens typed entry and their help page. The style paints all of them
// and gives their geometry.
#include <cstdint>

#include "gui/controls/yvaluecontrol.h"

class YXmlItem;

class YTracker : public YValueControl {
 public:
  // Drag state bits.
  static constexpr uint8_t kFineDrag = 0x01;
  static constexpr uint8_t kAbsoluteDrag = 0x02;

  // Style metrics of the unit text.
  static constexpr int32_t kMetricUnitAlpha = 45;
  static constexpr int32_t kMetricUnitColorize = 49;

  // With a second value the tracker is an interval tracker (bottom and top of a range).
  YTracker(YControl* parent, const YString& name, YValue* value, bool ownsValue, YValue* top,
           bool ownsTop);

  int32_t ProcessEvent(YControlEvent& event) override;
  int32_t GetCursorAt(YPoint point, const YCursorImage*& description) override;
  void StoreHelpInfo(YXmlItem& page) const;

  bool IsInterval() const { return maximum != nullptr; }
  // The normalized value under an x position along the track.
  double ValueAt(int32_t x);
  // Whether the point lies in the style's value-text rectangle.
  bool IsOnValueText(YPoint point);

  YPoint dragAnchor;
  uint8_t dragState = 0;
  // The normalized value of the dragged value when its drag began, and which value that was.
  double savedValue = 0;
  int32_t savedWhich = kValue;

 private:
  int32_t ProcessButton(YControlEvent& event, YPoint local);
  int32_t ProcessKey(YControlEvent& event);
  void StartFineDrag(YPoint local, int32_t which);
  void StartAbsoluteDrag(int32_t which, int32_t x);
  void Save(int32_t which);
  void EndFineDrag() { dragState &= static_cast<uint8_t>(~kFineDrag); }
  // Value 1 of an interval tracker while Alt is held, else value 0.
  int32_t SecondValue(uint8_t modifiers) const;
};

class YKnob : public YDragValueControl {
 public:
  // A rotator is a knob with the style's rotator look.
  YKnob(YControl* parent, const YString& name, YValue* value, bool ownsValue, bool rotator = false);

  // The value control's description, then the attribute "label".
  void LoadDescription(const YXmlItem& element) override;
  // The style measures the knob around the label and value texts.
  YExtent GetMinimalSize() override;
  // The style paints the knob, its label and its value.
  void Paint(YDrawer& drawer) override;
  bool IsEntryZone(YPoint point) override;
  void StoreHelpInfo(YXmlItem& page) const override;

  // The label shown above the value, one line and vertically centred; the knob keeps its
  // own copy, with the given text flags.
  void SetLabel(const YCaptionHandle& label, uint8_t textFlags = YCaptionHandle::kValueFlags);
  YCaptionHandle GetLabel();

 private:
  YCaptionHandle labelCaption;
};

// The helpers that build knobs in code, for panels without a description.
// The knob shows its own copy of caption, centred on one line.
void SetKnobCaption(YKnob* knob, const YCaptionHandle& caption);
// A knob under parent captioned with text.
YKnob* CreateKnob(YControl* parent, const char* text, const YString& name, YValue* value, bool ownsValue);
// CreateKnob under control, placed by its last layout (a new two-column grid when it has none).
YKnob* AddKnobToLastLayout(YControl* control, const char* text, const YString& name, YValue* value,
                           bool ownsValue);
// A knob under control with caption, spanning both columns of the last layout (a new
// two-column grid when it has none).
YKnob* AddKnob(YControl* control, const YCaptionHandle& caption, const YString& name, YValue* value,
               bool ownsValue);

class YValueButton : public YDragValueControl {
 public:
  static constexpr int32_t kMetricUnitAlpha = 43;
  static constexpr int32_t kMetricUnitColorize = 47;

  YValueButton(YControl* parent, const YString& name, YValue* value, bool ownsValue);

  // Over the caption's text.
  bool IsEntryZone(YPoint point) override;
  void StoreHelpInfo(YXmlItem& page) const override;
};

class YVerticalSlider : public YDragValueControl {
 public:
  YVerticalSlider(YControl* parent, const YString& name, YValue* value, bool ownsValue);

  // Over the style's value-text rectangle of the slider.
  bool IsEntryZone(YPoint point) override;
  void StoreHelpInfo(YXmlItem& page) const override;
};
