#pragma once
// The parameter lock's capture and restore around a load: locked parameters keep the values
// they had before it. The lock object (with its links, names and settings) builds on this
// and hands its links over through the two accessors.
#include <cstdint>

class YAudioPluginBase;
class YLockable;

// What the capture keeps of one link of the lock.
struct YLockedLink {
  // Row of the link's parameter in the owner's table; -1 when unresolved.
  int32_t row = -1;
  double storedValue = 0;
  uint8_t changed = 0;
  // The link's range, normalized.
  double lower = 0;
  double upper = 1;
  // "ParameterEnabled": a disabled link is recorded but not restored.
  bool enabled = true;
};

class YParamLockValues {
 public:
  YParamLockValues() = default;
  virtual ~YParamLockValues() = default;
  YParamLockValues(const YParamLockValues&) = delete;
  YParamLockValues& operator=(const YParamLockValues&) = delete;

  virtual int32_t GetLockedLinkCount() = 0;
  virtual YLockedLink& GetLockedLink(int32_t index) = 0;

  // Before a load: records every link's value clamped into its range, once for nested loads.
  void CaptureLockedValues();
  // After it: sets the enabled links back, once, at the end of the outermost capture.
  void RestoreLockedValues();

  YAudioPluginBase* owner = nullptr;
  // Guards the links; not owned; none means no guard.
  YLockable* lock = nullptr;
  // "Enabled" of the "ParamLock" element.
  bool enabled = false;
  // The enabled flag as it was at the outermost capture.
  bool captured = false;
  int32_t captureNesting = 0;
};
