#pragma once
// The control that shows a tuner: either the single pitch (its note name, the deviation in
// cents, the frequency and a deviation bar) or one cell per string of the string tuner with
// the string's note name, coloured by string, and a bar while the string sounds. A left
// click switches the shown tuner on or off, a right click opens the settings panel, and
// while the shown tuner is on the display repaints at every GUI tick.
//
// The display owns the one settings record in use: whoever builds it together with its
// engines points both engines' settings at that record, so the engines, the panel, the
// click and the painting all read and write the same values.
#include <cstdint>

#include "dsp/analysis/ytunersettings.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/image/yfont.h"

class YTuner;
class YTunerPitchTracker;
class YTunerSettingsPanel;

// The colour of an index (a tuner string, a multiparameter): the hue 255 - 47 * index taken
// round the circle, with the given saturation and value, opaque. A negative index counts as 0.
uint32_t MakeIndexColour(int32_t index, uint8_t saturation, uint8_t value);

class YTunerDisplay : public YControl {
 public:
  // Option bits.
  static constexpr uint8_t kColumns = 0x01;
  static constexpr uint8_t kOwnFonts = 0x02;
  static constexpr uint8_t kLargeStyleFonts = 0x04;
  static constexpr uint8_t kFallBackToTuner = 0x08;
  static constexpr uint8_t kNoStringView = 0x10;

  // Either engine may be null: the display then has no view of it. Neither is owned.
  YTunerDisplay(YControl* parent, const YString& name, YTuner* strings, YTunerPitchTracker* pitch);
  ~YTunerDisplay() override;

  void Paint(YDrawer& drawer) override;
  void Actualise() override;
  int32_t ProcessEvent(YControlEvent& event) override;

  // The switch of the shown tuner: the single pitch's when there is a single-pitch engine,
  // else the string tuner's.
  bool IsTunerOn() const;
  void ToggleTuner();
  // The panel of the first right click, kept from then on; null before it (or without a
  // window system).
  YTunerSettingsPanel* OpenSettingsPanel();
  // How many used strings the string tuner has found.
  int32_t CountFoundStrings() const;
  // Whether a paint of the switched-on tuner draws the strings rather than the single pitch:
  // with the fall-back option and a single-pitch engine only while more than four are found.
  bool ShowsStrings() const;

  YTuner* stringTuner = nullptr;
  YTunerPitchTracker* pitchTracker = nullptr;
  YTunerSettings ownSettings;
  YTunerSettings* settings = &ownSettings;
  YTunerSettingsPanel* panel = nullptr;
  uint8_t options = kColumns | kFallBackToTuner;
  // The fonts of the own-fonts option: the big and small texts of the single pitch and the
  // string names.
  YFont bigFont;
  YFont smallFont;
  YFont stringFont;

 private:
  void PaintPitch(YDrawer& drawer, int32_t w);
  void PaintStrings(YDrawer& drawer, int32_t w, int32_t h, int32_t used);
};
