#pragma once
// One small button of a control's caption bar (a preset bar's Presets, Previous, Next, ...).
// It is not a control: its owner holds it (AddPart), and the style builds a real button from
// it whenever it lays out the caption bar. A click on that button is reported through
// ClickEvent at once.
#include <cstdint>

#include "core/yevent.h"
#include "core/yintlimits.h"
#include "core/ystring.h"
#include "plugin/ycaption.h"
#include "plugin/ygeometry.h"

class YControl;
class YObject;
class YXmlItem;

// A bool that lives inline or outside: the button shows and changes the bool it points at.
struct YBoolReference {
  bool own = false;
  bool* current = &own;
  bool isSet = true;

  YBoolReference() = default;
  explicit YBoolReference(bool* outside) : current(outside != nullptr ? outside : &own) {}
  YBoolReference(const YBoolReference&) = delete;
  YBoolReference& operator=(const YBoolReference&) = delete;
  bool Get() const { return *current; }
};

class YCaptionButton {
 public:
  // Button flags (flags).
  static constexpr uint8_t kVisible = 0x01;
  static constexpr uint8_t kEnabled = 0x02;
  static constexpr uint8_t kMouseThrough = 0x04;
  static constexpr uint8_t kNoBackground = 0x08;
  static constexpr uint8_t kSwitch = 0x20;
  static constexpr uint8_t kClickSwitches = 0x40;
  // Second flags (flags2).
  static constexpr uint8_t kSpacer = 0x04;
  static constexpr uint8_t kUnswitchable = 0x08;
  static constexpr uint8_t kUseAlternateCaption = 0x10;
  static constexpr uint8_t kUseSwitchedCaption = 0x20;
  // The on/off state goes into its owner's state file.
  static constexpr uint8_t kKeepsState = 0x01;

  // A self-contained state (switchState null, or pointing at initialState) copies
  // initialState into the button; an outside bool stays the one the button changes.
  YCaptionButton(const YString& buttonName, const YCaptionHandle& buttonCaption, bool isSwitch,
                 bool* switchState = nullptr, bool initialState = false);
  virtual ~YCaptionButton();
  YCaptionButton(const YCaptionButton&) = delete;
  YCaptionButton& operator=(const YCaptionButton&) = delete;
  virtual void Reserved() {}

  // The built button was clicked with this switch state: it is stored, then ClickEvent fires
  // at once with the owner as sender and the button as data.
  void OnClicked(bool builtState);
  // Stores a tag (key -1 is free); type 2 hands over an object the button deletes, also when
  // the call fails. False when all eight are taken.
  bool SetTag(int32_t key, int32_t type, int64_t value);

  // A button that keeps its state writes it as the attribute named by its name; false for
  // one that does not (or has no name).
  bool SaveState(YXmlItem& state) const;
  // Takes the kept state back from that attribute (missing: the current state) and repaints
  // the built button when it changed.
  void LoadState(const YXmlItem& state);

  struct Tag {
    int32_t key = -1;
    int32_t type = 0;
    int64_t value = 0;
  };

  void* reserved[2] = {nullptr, nullptr};
  YCaptionHandle caption;
  YCaptionHandle alternateCaption;
  YCaptionHandle extraCaption;
  YCaptionHandle switchedCaption;
  YBoolReference switchState;
  YBoolReference secondState;
  YString name;
  YString helpText;
  Tag tags[8];
  // The control that holds it; not owned.
  YControl* owner = nullptr;
  // The control the caption bar built from it; not owned.
  YControl* control = nullptr;
  YEvent<YEventArgs> ClickEvent;
  YEvent<YEventArgs> SecondEvent;
  YEvent<YEventArgs> ThirdEvent;
  int32_t minWidth = 0;
  int32_t widthLimit = kNoLimit;
  uint8_t flags = 0xD3;
  uint8_t flags2 = 0x01;
  int8_t order = 0;
  // Alpha 0: not set, the owner's colorize colour is taken when the button is added.
  YColor colour = 0x00808080u;
  int32_t layoutRatio = 0;
};
