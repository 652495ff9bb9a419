#pragma once
// The product editor's push button: it looks exactly like a skinned knob but is clicked, not
// dragged, and reports each click through its event. The presets button is built on it: it
// shows the current preset of its section and opens the preset browser.
#include <cstdint>

#include "core/yevent.h"
#include "core/ystring.h"
#include "gui/controls/yskinknob.h"

class YSkinPushButton : public YSkinKnob {
 public:
  // A knob without square frames: a strip given without "count" or "height" holds two
  // frames, the released and the pressed look.
  YSkinPushButton(YControl* parentControl, const YString& controlName, YValue* boundValue,
                  bool ownsValue);

  // The knob's reader, then one frame's height ("height", else half the strip) becomes the
  // control's height. Throws "Height not available." for a frame height of 0 or less.
  void ReadSkin(YXmlItem& item, const YSkinImageSource& images) override;
  // A left press is taken and its release clicks; dragging, the wheel and the value keys do
  // nothing here.
  int32_t ProcessEvent(YControlEvent& event) override;
  // Posts the click event; position in control coordinates.
  virtual void OnClick(YPoint at);

  // Posted at each click with this control and the click position.
  YEvent<YControlPositionArgs> buttonClickEvent;

 private:
  // A release clicks only after a press this button took itself: a release that merely
  // ends over it (the press closed a popup, say) must not change anything.
  bool pressed_ = false;
};

// What the presets button needs of the plug-in whose presets it shows; the product's plug-in
// answers it.
class YPresetsButtonHost {
 public:
  virtual ~YPresetsButtonHost() = default;
  // The descriptor's "presetfoldersshow": the main section's button names the folder too.
  virtual int32_t GetShowPresetFolders() = 0;
  // The active slot's current folder and preset name of the section ("" for the main one).
  virtual YString GetCurrentPresetFolder(const YString& sectionId) = 0;
  virtual YString GetCurrentPresetName(const YString& sectionId) = 0;
  virtual void RandomizePresetSection(const YString& sectionId, bool small) = 0;
  // Opens the browser of the section over the control, or closes the open one.
  virtual void ShowPresetBrowser(YControl* parentControl, const YString& sectionId) = 0;
};

class YSkinPresetsButton : public YSkinPushButton {
 public:
  YSkinPresetsButton(YControl* parentControl, const YString& controlName,
                     YPresetsButtonHost* presetsHost);

  // The push button's reader, the font template, then "presetid".
  void ReadSkin(YXmlItem& item, const YSkinImageSource& images) override;
  // The button's image, then the current preset's name over it.
  bool PaintBackground(YDrawer& drawer) override;
  // The click event, then Alt on a named section randomizes it (Ctrl: by small steps);
  // every other click opens or closes the browser.
  void OnClick(YPoint at) override;

  // The text the button shows: the folder and " / " before the name only for the main
  // section with "presetfoldersshow" on and a current folder.
  YString GetPresetText() const;

  // Empty for the main section.
  YString sectionId;
  // Not owned.
  YPresetsButtonHost* host;
};
