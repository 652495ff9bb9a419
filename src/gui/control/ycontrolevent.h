#pragma once
// The input event record that travels down the control tree. The plug-in core reads only
// its type: a control reports with it when the user starts and ends an edit.
#include <cstdint>

struct YControlEvent {
  enum Type : int32_t {
    // The user starts editing (mouse down on a control).
    kEditStart = 0,
    kMove = 1,
    kWheel = 2,
    // The edit ends (mouse up).
    kEditEnd = 3,
    // The context button is released.
    kContextRelease = 4,
  };
  // Modifier keys held.
  static constexpr uint32_t kShift = 1 << 0;
  static constexpr uint32_t kControl = 1 << 1;
  static constexpr uint32_t kAlt = 1 << 2;

  bool HasModifiers() const { return (modifiers & (kShift | kControl | kAlt)) != 0; }

  int32_t type = kMove;
  uint32_t modifiers = 0;
  // The control the event happened on; not owned.
  void* sender = nullptr;
};
