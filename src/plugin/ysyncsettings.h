#pragma once
// The base of the tempo-synchronisation object that every modulator owns: the
// "Synchronization" switch that heads the group of synchronisation parameters, and the
// duration the concrete class computes from the note settings and the host tempo.
#include <cstdint>
#include <memory>

#include "core/yevent.h"
#include "core/yobject.h"
#include "core/ystring.h"
#include "plugin/yparameterclasses.h"

class YAudioPlugin;

// The switch, with the colour its control is drawn in (alpha in the top byte).
class YSyncSwitchParameter : public YOnOffParameter {
 public:
  uint32_t colour = 0;
};

class YSyncSettings : public YEventReceiver {
 public:
  static constexpr uint32_t kSwitchColour = 0xFF4F6C7F;

  YSyncSettings() = default;
  ~YSyncSettings() override;
  YSyncSettings(const YSyncSettings&) = delete;
  YSyncSettings& operator=(const YSyncSettings&) = delete;

  // The synchronised duration from the settings and the tempo.
  virtual double ComputeSyncDuration() = 0;
  virtual double GetSyncValue() = 0;

  // "Synchronization" (+ " " + name) with the key "sync" + name; called first when the
  // modulator creates its synchronisation parameters.
  void InitializeSwitch(YAudioPlugin* owner);

  // -1 while none has been computed.
  double syncDuration = -1.0;
  YSyncSwitchParameter Switch;
  YShortString shortText;
  int32_t counter = 0;
  // The group's name, which the switch's name and key end with.
  YString name;
  std::unique_ptr<YObject> subObject;
  YEvent<YEventArgs> changed;
};
