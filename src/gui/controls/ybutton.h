#pragma once
// Push buttons: a caption control the user presses with the left mouse button or the Enter
// key, which then runs its click event. The same class is a toggle button, a member of a
// radio group (an integer shared by several buttons), a dialog button that closes its window
// with a result, and, without a frame, a flat icon button that only tints its area. The
// repeat button clicks on the press and then faster and faster while it is held.
//
// A release clicks only when the matching press was taken by the same button, so the key-up
// of an Enter that opened a dialog never presses that dialog's default button.
#include <cstdint>
#include <memory>

#include "core/ytimer.h"
#include "gui/controls/ybound.h"
#include "gui/controls/ystatic.h"

class YXmlItem;

// The standard dialog buttons.
enum class YStandardButton : int32_t { kOk = 0, kCancel, kClose, kYes, kNo, kProcess };

class YButtonBase : public YStaticControl {
 public:
  YButtonBase(YControl* parent, const YString& name);
  // The base preparation, then the prepare event at once.
  void PrepareForManual() override;
  // The manual event at once, the writer as its data, so a button that opens a window can
  // export it.
  void WriteManualSection(YManualWriter& writer) override;

  YEvent<YEventArgs> prepareEvent;
  YEvent<YEventArgs> manualEvent;
  int32_t counter = 0;
  void* pointer = nullptr;
};

// What a button runs at each click, beside its click event: shared by whoever bound it and
// freed with its last reference. It holds the callable in an event so that a receiver that
// dies first drops out instead of being called.
struct YButtonAction {
  explicit YButtonAction(const YEventHandler& handler) { clickEvent.AddHandler(handler); }
  YEvent<YControlPositionArgs> clickEvent;
};
using YButtonActionRef = std::shared_ptr<YButtonAction>;

class YButton : public YButtonBase {
 public:
  // Flag bits.
  static constexpr uint8_t kSwitchedCaption = 0x01;
  static constexpr uint8_t kPressedByMouse = 0x02;
  static constexpr uint8_t kPressedByKey = 0x04;
  static constexpr uint8_t kSwitchable = 0x10;
  static constexpr uint8_t kTogglesOnClick = 0x20;
  static constexpr uint8_t kUnswitchable = 0x40;
  static constexpr uint8_t kWideCaption = 0x80;
  // Second flag bits.
  static constexpr uint8_t kColoredByState = 0x01;
  static constexpr uint8_t kDefaultButton = 0x04;

  // A push button; the handler, when it has one, joins the click event.
  YButton(YControl* parent, const YString& name, const YCaptionHandle& caption,
          const YEventHandler& handler = {});
  // One of the standard dialog buttons.
  YButton(YControl* parent, const YString& name, YStandardButton kind);
  ~YButton() override;

  void ResetSettings();
  // Bold, and pressed by the window on the Enter key no other control took.
  void SetDefaultButton();

  void LoadDescription(const YXmlItem& element) override;
  bool SaveWindowState(YXmlItem& state) override;
  void LoadWindowState(const YXmlItem& state) override;

  void SetSwitched(bool on);
  void SetSwitchedValue(int32_t value);
  void SetUnswitchedValue(int32_t value);
  void SetGroupVariable(int32_t* variable);
  void SetFramed(bool framed);
  void SetSwitchedCaption(const YCaptionHandle& caption);
  void SetAlternateCaption(const YCaptionHandle& caption);
  void SetWideCaption(const YCaptionHandle& caption);
  void ClearSwitchedCaption();
  // In a group: the variable holds the switched value; else the switched flag.
  bool IsOn() const;
  // Under the button's lock the current action is let go (its last reference frees it) and
  // the new one is shared; then OnActionChanged. An empty reference leaves no action.
  void SetAction(const YButtonActionRef& newAction);
  // A new reference to the action, taken under the lock.
  YButtonActionRef GetAction();
  // Run after SetAction replaced the action; the base does nothing.
  virtual void OnActionChanged() {}

  void OnCaptionChanged(YCaptionHandle& caption) override;
  YCaptionHandle GetCaptionToPaint(YDrawer* drawer, int32_t width, int32_t height) override;
  void GetVisualState(uint8_t& state) override;
  bool PaintBackground(YDrawer& drawer) override;
  int32_t ProcessGlobalEvent(YControlEvent& event) override;
  int32_t ProcessEvent(YControlEvent& event) override;
  int32_t GetCursorAt(YPoint point, const YCursorImage*& description) override;
  // Drops both pressed states after the geometry changed.
  void UpdateGeometry() override;

  virtual void Click(YPoint position);
  virtual bool OnPress(YPoint position);
  virtual void OnRelease(YPoint position);
  virtual void OnKeyPress(YPoint position);
  virtual void OnKeyRelease(YPoint position);

  int32_t modalValue = 0;
  YCaptionHandle switchedCaption;
  YCaptionHandle alternateCaption;
  YCaptionHandle wideCaption;
  YBoundBool switched;
  YBoundBool alternate;
  int32_t* groupVariable = nullptr;
  int32_t switchedValue = 0;
  int32_t unswitchedValue = -1;
  int32_t colorIndex = -1;
  // Runs at each click with the press position: posted, or at once for a dialog button.
  YEvent<YControlPositionArgs> buttonClickEvent;
  uint8_t onAlpha = 255;
  uint8_t backgroundAlpha = 255;
  uint8_t buttonFlags = kTogglesOnClick;
  uint8_t buttonFlags2 = 0;

 protected:
  YPoint LocalPoint(const YControlEvent& event) const {
    return {event.position.x - windowPosition.x, event.position.y - windowPosition.y};
  }
  void Repress();

 private:
  YButtonActionRef action;
  YCriticalSection actionLock;
  void SwitchInGroup();
  void ReplaceCaption(YCaptionHandle& slot, const YCaptionHandle& caption);
};

// Clicks when pressed, then again after 500 ms and every 0.9 of the last delay, never faster
// than every 40 ms, until released.
class YRepeaterButton : public YButton {
 public:
  YRepeaterButton(YControl* parent, const YString& name, const YCaptionHandle& caption);

  void UpdateGeometry() override;
  bool OnPress(YPoint position) override;
  void OnRelease(YPoint /*position*/) override { StopRepeat(); }
  void OnKeyPress(YPoint position) override;
  void OnKeyRelease(YPoint /*position*/) override { StopRepeat(); }
  void StopRepeat();
  void OnTimer();

  YTimer timer;
  int32_t period = 500;
  int32_t minimumPeriod = 40;
  int32_t initialPeriod = 500;

 private:
  void StartRepeat(YPoint position);
};

// The position of "none", "ok", "cancel", "yes", "no" (case and accents ignored), else 0.
int32_t ParseModalValue(const YString& text);
