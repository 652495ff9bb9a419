#pragma once
// Value controls: the base of every control that shows and edits a value object (knobs,
// value buttons, sliders, switchers, XY pads, the skinned controls). The control turns its
// value, or the range of a value and a maximum, into its caption, paints an optional value
// bar, offers the context menu, the menu of all choices of a discrete value and typed
// entry, keeps the values in the window state, and fires its change event after every
// edit so that whatever is bound to it follows.
//
// The drag value control adds direct editing: click-and-drag with the pointer held in
// place, fine dragging, the wheel, the keys, Esc or Backspace restoring the value of the
// drag start, Shift-click or double-click for typed entry and the Alt press-and-release
// tap.
//
// Stepping has one rule for every value control: StepValue hands the units to the value's
// Step, which moves an integer or choice value by one increment per four units (at least
// one) and a double value by units times its increment.
#include <cstdint>

#include "gui/controls/ystatic.h"
#include "gui/style/ystylecontrolhooks.h"

class YDrawer;
class YEditDialogWindow;
class YPopupMenu;
class YValue;
class YXmlItem;
struct YEditDialogTextArgs;

// The keys, cursors and wheel rule the value controls share.
namespace yvalueinput {
constexpr uint8_t kModifierKeys = YControlEvent::kControl | YControlEvent::kAlt | YControlEvent::kShift;
constexpr int32_t kVkBackspace = 8;
constexpr int32_t kVkEnd = 35;
constexpr int32_t kVkHome = 36;
// Cursor codes of the window system.
constexpr int32_t kCursorArrow = 0;
constexpr int32_t kCursorHand = 4;
constexpr int32_t kCursorResizeVertical = 11;
constexpr int32_t kCursorResizeHorizontal = 12;
constexpr int32_t kCursorHidden = 13;
// Home, End and the four arrows.
inline bool IsStepKey(int32_t key) {
  return key == kVkEnd || key == kVkHome || (key >= YControlEvent::kVkLeft && key <= YControlEvent::kVkDown);
}
// A wheel delta of 120 or more is that many whole notches, a smaller one a notch of its sign.
inline int32_t WheelNotches(int32_t delta) {
  if (delta >= 120 || delta <= -120) return delta / 120;
  return delta > 0 ? 1 : (delta < 0 ? -1 : 0);
}
}  // namespace yvalueinput

class YValueControl : public YStaticControl, public YStyleControlHooks {
 public:
  // Option bits.
  static constexpr uint8_t kHorizontal = 0x01;
  static constexpr uint8_t kOwnsValue = 0x02;
  static constexpr uint8_t kOwnsMaximum = 0x04;
  static constexpr uint8_t kChoiceMenu = 0x08;
  static constexpr uint8_t kTextEntry = 0x10;
  // The style paints and measures "tracker" and "vtracker" controls with its slider look.
  static constexpr uint8_t kSliderLook = 0x20;
  // A value above the maximum is not swapped with it.
  static constexpr uint8_t kKeepOrder = 0x40;
  static constexpr uint8_t kGroupedChoice = 0x80;
  static constexpr uint8_t kDefaultOptions =
      kHorizontal | kChoiceMenu | kTextEntry | kSliderLook | kGroupedChoice;

  // Which value an operation addresses.
  static constexpr int32_t kValue = 0;
  static constexpr int32_t kMaximum = 1;

  // The command of a step's button in the grid and grouped menus is its index plus this.
  static constexpr int32_t kStepCommandBase = 100;

  YValueControl(YControl* parent, const YString& name, YValue* value, bool ownsValue,
                YValue* maximum, bool ownsMaximum);
  ~YValueControl() override;

  // The caption control's description, then the sub-items "value" and "maxvalue".
  void LoadDescription(const YXmlItem& element) override;
  YExtent GetMinimalSize() override;
  void UpdateGeometry() override;
  void Paint(YDrawer& drawer) override;
  // Repaints and builds the caption again.
  void Actualise() override;
  bool SaveWindowState(YXmlItem& state) override;
  void LoadWindowState(const YXmlItem& state) override;
  // The children first, then value and maximum back to their defaults.
  void RefreshValues() override;

  // What the style paints: the positions of value and maximum, the bar's origin and the
  // caption's text.
  int32_t GetStyleValueCount() const override;
  double GetStyleValue(int32_t index) const override;
  double GetStyleValueOrigin() const override;
  bool WantsStyleValueButton() const override { return (options & kSliderLook) != 0; }
  YString GetStyleValueText() const override;

  // Replaces the value; an owned old value is deleted.
  virtual void SetValueObject(YValue* newValue, bool owns);
  // The entry title when no label is linked; the base has none.
  virtual YCaptionHandle GetEntryTitleDefault();
  // The linked label's text when it has one, else the default title's text.
  virtual YString GetEntryTitle();

  // The value (kValue) or the maximum (kMaximum); null when absent.
  YValue* GetValueObject(int32_t which) const;
  bool IsDiscreteSingle() const;

  // The caption from the value or the range.
  void UpdateCaption();
  // The stepping rule: the value's Step with the units; repaints when it moved; the change
  // event always. Nothing at all for 0 units.
  void StepValue(int32_t units, int32_t which);
  // Home, End and the arrow keys on the addressed value (Ctrl: finer); false for any other
  // key.
  bool StepByKey(int32_t key, bool ctrl, int32_t which);
  // x limited to 0..1 and applied; repaints when it moved; the change event always.
  void SetNormalizedValue(double x, int32_t which);
  // A press records the tap start; a release applies the time since then to the value.
  void Tap(bool pressed, int32_t which);
  // The right-click rule: Ctrl alone (or no event) resets, any other click opens the
  // context menu. True when anything changed or the menu ran.
  bool OnValueChanged(const YControlEvent* event);
  // Value and maximum to their defaults and the change event; true when either moved.
  bool ResetValues();
  // "Default value" and, with a help text, "Help"; true when either was chosen.
  bool ShowContextMenu();
  // The menu of all steps of the value: grid, grouped or plain.
  void ShowChoiceMenu();
  // Moves a discrete value to the next or previous step, wrapping.
  void CycleStep(int32_t direction);
  // Typed entry through the value-entry dialog, for the value or the maximum.
  void EditValueAsText(bool forMaximum);
  // Sets a step from a menu or window result, fires the change event and relayouts.
  void ApplyStep(int32_t index);

  YValue* value = nullptr;
  YValue* maximum = nullptr;
  YPopupMenu* choicePopup = nullptr;
  uint8_t options = kDefaultOptions;
  // Bit 0: the caption takes its alpha and colour from the settings below.
  uint8_t captionStyle = 1;
  uint16_t valueBar = 0;
  // The alpha with which the style tints the value colour; -1: the style's metric.
  int16_t valueColorStrength = -1;
  uint8_t captionAlpha = 255;
  // Style metrics of the caption alpha and of the value colour mixed into the caption; -1:
  // none.
  int32_t captionAlphaIndex = -1;
  int32_t captionColorIndex = -1;
  // The open value-entry or maximum-entry dialog; owned.
  YControl* entryWindow = nullptr;

  // The millisecond clock of the pending Alt tap, shared by all value controls; 0: none.
  static uint32_t tapStartTime;

 protected:
  void OnChoiceSelected(YEventArgs* args);
  void OnValueEntered(YEditDialogTextArgs* args);
  void OnMaximumEntered(YEditDialogTextArgs* args);
  void OnEntryWindowDestroyed(YEventArgs* args);
  void OnChoicePopupDestroyed(YEventArgs* args);
  // The display caption for the current value or range.
  void BuildCaption();
};

class YDragValueControl : public YValueControl {
 public:
  // Drag state bits.
  static constexpr uint8_t kDragging = 0x01;
  static constexpr uint8_t kClickOpensMenu = 0x02;
  static constexpr uint8_t kClickCycles = 0x04;
  static constexpr uint8_t kCoarseByTwo = 0x08;
  static constexpr uint8_t kDragAlongX = 0x10;

  YDragValueControl(YControl* parent, const YString& name, YValue* value, bool ownsValue);

  int32_t ProcessEvent(YControlEvent& event) override;
  int32_t GetCursorAt(YPoint point, const YCursorImage*& description) override;
  // The usage lines of the drag controls after the base help entry.
  virtual void StoreHelpInfo(YXmlItem& page) const;
  virtual bool HasHelpPage() const { return true; }
  // Whether a click at the point (control coordinates) opens typed entry.
  virtual bool IsEntryZone(YPoint point);
  virtual void StopDrag();

  bool IsDragging() const { return (dragState & kDragging) != 0; }
  // Sets the dragging bit, takes the reference point and records the start value.
  void StartDrag(YPoint point);
  // The choice menu for a discrete stepped value, typed entry otherwise.
  void OpenTextEntry();

  YPoint referencePoint;
  int32_t stepInterval = 1;
  int32_t dragRemainder = 0;
  double startValue = 0;
  uint8_t dragState = 0;

 private:
  int32_t ProcessMouseButton(YControlEvent& event, YPoint local);
  void DragTo(YControlEvent& event, YPoint local);
  int32_t ProcessWheel(YControlEvent& event);
  int32_t ProcessKey(YControlEvent& event);
};

// Help pages: the control's title and description, and one "controlitem" per usage line
// (null lines are left out).
void SetHelpTitle(YXmlItem& page, const char* title, const char* description);
void AddHelpLines(YXmlItem& page, const char* const* lines, int32_t count);
