#pragma once
// The colour-editing panel: a grey ramp and a palette of fixed colours, the HSV field, a
// slider for each of red, green, blue, alpha, hue, saturation and value, a hexadecimal
// entry, swatches of the current and the previous colour and two random-colour buttons. It
// edits one colour 0xAARRGGBB, its own or an integer of its owner's.
//
// The colour presets need the presets module, which builds on the GUI and not the other
// way round: the editor offers the preset operations, and the presets module installs a
// maker that gives each new editor its preset manager and bar.
#include <cstdint>
#include <memory>

#include "gui/controls/ycheckbox.h"
#include "gui/controls/ycolorselectbutton.h"
#include "gui/controls/ystatic.h"
#include "plugin/yvalue.h"

class YCaptionButton;
class YColorField;
class YEdit;
class YGuiTypeCreator;
class YObject;
class YTracker;
class YXmlItem;

// A colour swatch; the previous-colour swatch takes clicks and shows the hand cursor.
class YColorSwatch : public YColorPreview {
 public:
  YColorSwatch(YControl* parent, const YString& name, bool clickable);
  int32_t GetCursorAt(YPoint point, const YCursorImage*& description) override;
  void SetColor(uint32_t colour);
  uint32_t GetColor() const { return fixedColor; }
};

class YColorEditor : public YPanel {
 public:
  enum Channel : int32_t { kRed = 0, kGreen, kBlue, kAlpha, kHue, kSaturation, kValue, kChannelCount };

  YColorEditor(YControl* parent, const YString& name, const YBoundInt& colour);
  // The presets go first: their bar's buttons must not outlive the manager they call.
  ~YColorEditor() override;

  uint32_t GetColor() const { return static_cast<uint32_t>(colour.Get()); }
  // Takes the colour into the channels, the sliders, the hex entry and the swatches (the
  // previous one with setPrevious) and, with updateField, the HSV field. Black keeps hue
  // and saturation, a grey keeps the hue. Posts nothing.
  void SetColor(const YBoundInt& newColour, bool updateField, bool setPrevious);
  void SetColorValue(uint32_t value, bool updateField, bool setPrevious) {
    SetColor(YBoundInt::Value(static_cast<int32_t>(value)), updateField, setPrevious);
  }
  // The colour the channel values make: alpha, red, green, blue.
  uint32_t GetChannelColor() const;
  int32_t GetChannel(int32_t channel) const { return channels[channel]; }

  // The "Random" button: three of four draws of the shared generator give blue, green and
  // red; alpha stays. "Random with alpha" takes alpha from the first draw too.
  void OnRandom();
  void OnRandomWithAlpha();

  // The control attributes, then "color".
  void LoadDescription(const YXmlItem& element) override;
  YExtent GetMinimalSize() override;
  bool SaveWindowState(YXmlItem& state) override;
  void LoadWindowState(const YXmlItem& state) override;
  // A preset is the colour's hexadecimal text in "value".
  bool GetPresetCaption(const YXmlItem& element, YCaptionHandle& caption) override;
  bool SavePreset(YXmlItem& element, int32_t number, YControl* owner, bool skipPrompt,
                  const YString& presetName) override;
  bool LoadPreset(YXmlItem& tree, YControl* owner) override;

  int32_t channels[kChannelCount] = {};
  // The sliders' values, each over 0 to 255 and kept in its channel.
  YIntValue channelValues[kChannelCount];
  YBoundInt colour;
  YColorField* field = nullptr;
  YControlGroup hsvChoice;
  YCheckBox* hsvBoxes[3] = {};
  YTracker* sliders[kChannelCount] = {};
  YEdit* hex = nullptr;
  YColorSwatch* currentSwatch = nullptr;
  YColorSwatch* previousSwatch = nullptr;
  YCaptionButton* randomButton = nullptr;
  YCaptionButton* randomWithAlphaButton = nullptr;
  // What the installed presets maker made for this editor (its preset manager), or null.
  std::unique_ptr<YObject> presets;

 private:
  void PostChange();
  void OnPaletteClick(YControlPositionArgs* args);
  void OnFieldChanged(YEventArgs* args);
  void OnSliderChanged(YEventArgs* args);
  void OnHsvChoice(YEventArgs* args);
  void OnHexEntered(YEventArgs* args);
  void OnPreviousClicked(YControlPositionArgs* args);
  void OnRandomClicked(YEventArgs* args);
  void OnRandomWithAlphaClicked(YEventArgs* args);
  // The strip channel that the ticked HSV box names.
  void ApplyHsvChoice();
};

YGuiTypeCreator* MakeColorEditorCreator();

// Binds colour presets to a new editor and adds their buttons to it; the editor owns the
// result. Without a maker (the presets module installs one) editors have no presets.
using YColorPresetsMaker = std::unique_ptr<YObject> (*)(YColorEditor* editor);
void SetColorPresetsMaker(YColorPresetsMaker maker);
