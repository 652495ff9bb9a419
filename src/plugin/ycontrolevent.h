#pragma once
// The input event record that travels down the control tree. The window procedure makes one
// for every mouse, wheel, key, character, focus and activation input and hands it to the
// window's DispatchEvent; synthetic events (hover, focus) use the same record. The plug-in
// core reads only its type and modifiers: a control reports with it when the user starts and
// ends an edit.
#include <cstdint>

#include "plugin/ygeometry.h"

struct YControlEvent {
  enum Type : int32_t {
    // Set by a raw-input handler that swallowed the event.
    kSwallowed = -1,
    kLeftDown = 0,
    kRightDown = 1,
    kMiddleDown = 2,
    kLeftUp = 3,
    kRightUp = 4,
    kMiddleUp = 5,
    kLeftDoubleClick = 6,
    kRightDoubleClick = 7,
    kMiddleDoubleClick = 8,
    kMouseMove = 9,
    // wheelDelta holds the movement (120 per notch); position is the pointer's.
    kMouseWheel = 10,
    kMouseEnter = 11,
    kMouseLeave = 12,
    kKeyDown = 13,
    kKeyUp = 14,
    kCharacter = 15,
    kFocusGained = 16,
    kFocusLost = 17,
    kActivation = 18,
    kHidden = 19,
    kWindowActivated = 21,

    // What the plug-in core calls them: a press starts an edit, the release ends it, and the
    // context button's release may open the parameter menu.
    kEditStart = kLeftDown,
    kEditEnd = kLeftUp,
    kContextRelease = kRightUp,
    kMove = kMouseMove,
    kWheel = kMouseWheel,
  };

  // Modifier bits: the three mouse buttons, then the keys.
  static constexpr uint8_t kLeftButton = 1 << 0;
  static constexpr uint8_t kMiddleButton = 1 << 1;
  static constexpr uint8_t kRightButton = 1 << 2;
  static constexpr uint8_t kControl = 1 << 4;
  static constexpr uint8_t kAlt = 1 << 5;
  static constexpr uint8_t kShift = 1 << 6;
  static constexpr uint8_t kButtons = kLeftButton | kMiddleButton | kRightButton;

  // Virtual key codes (the Windows numbering the key tables use).
  static constexpr int32_t kVkTab = 9;
  static constexpr int32_t kVkEnter = 13;
  static constexpr int32_t kVkEscape = 27;
  static constexpr int32_t kVkLeft = 37;
  static constexpr int32_t kVkUp = 38;
  static constexpr int32_t kVkRight = 39;
  static constexpr int32_t kVkDown = 40;
  static constexpr int32_t kVkH = 72;
  static constexpr int32_t kVkF1 = 112;

  bool HasModifiers() const { return (modifiers & (kShift | kControl | kAlt)) != 0; }
  bool IsMouse() const { return type >= kLeftDown && type <= kMouseLeave; }
  bool IsKey() const { return type >= kKeyDown && type <= kCharacter; }

  // The window the input arose in, or the control that sends a synthetic event; not owned.
  void* sender = nullptr;
  int32_t type = kMouseMove;
  // In window coordinates of the window that received the input.
  YPoint position;
  uint8_t modifiers = 0;
  int32_t key = 0;
  char16_t character = 0;
  int32_t wheelDelta = 0;
  // 1 and up for a touch contact; 0 for the mouse.
  int32_t contact = 0;
  // Activation events: 1 when the window becomes active, 0 when it loses activation, and
  // the other window involved.
  uint8_t activated = 0;
  void* relatedWindow = nullptr;
};
