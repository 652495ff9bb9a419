#pragma once
// The preset bar's Presets button: a caption button that knows its manager and tells it when
// it goes, so that the manager never touches the buttons of a panel that was closed.
#include "core/yevent.h"
#include "gui/controlbase/ycaptionbutton.h"

class YPresetManager;

class YPresetsCaptionButton : public YCaptionButton {
 public:
  YPresetsCaptionButton(const YString& buttonName, const YCaptionHandle& buttonCaption,
                        YPresetManager* owningManager);
  // Fires Destroyed at once, before the button's own members go.
  ~YPresetsCaptionButton() override;

  YPresetManager* manager;
  YEvent<> Destroyed;
};
