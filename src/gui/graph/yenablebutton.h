#pragma once
// The "Enable" check button of a panel's or an envelope editor's caption bar: it switches
// the linked control's contents on and off and stays usable itself while they are off.
#include <cstdint>

#include "core/yevent.h"
#include "gui/controlbase/ycaptionbutton.h"

class YEnableButton : public YCaptionButton, public YEventReceiver {
 public:
  // Mode 0 enables or disables the linked control; mode 1 switches only whether its
  // children take input (its EnabledSubControls flag), the control itself staying enabled.
  static constexpr uint8_t kModeEnable = 0;
  static constexpr uint8_t kModeSubControls = 1;
  // The option bit of caption buttons that are usable only while the owner's children are.
  static constexpr uint8_t kFollowsSubControls = 0x10;
  // The flag bit that draws the caption at full alpha.
  static constexpr uint8_t kOpaqueCaption = 0x40;
  // Ahead of the preset buttons in the caption bar.
  static constexpr int8_t kOrder = 10;

  // The state lives in checked (its own when null); it is applied to the linked control
  // (may be null) at once and after every click.
  YEnableButton(bool* checked, YControl* linked, uint8_t buttonMode, const YCaptionHandle& buttonCaption);
  ~YEnableButton() override = default;

  virtual void ApplyToControl();

  YControl* linkedControl;
  uint8_t mode;

 private:
  void OnClick(YEventArgs* args);
};
